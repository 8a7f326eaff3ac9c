// The file panel's own part: the file it was last given.
#include "fpn_file_panel.h"

bool fpn_file_panel_class::file_panel_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                             int16_t left, int16_t bottom, int16_t right)
{
    return init_panel_e(parent, id, kind, top, left, bottom, right, nullptr);
}

uint8_t fpn_file_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (file) file_identifier_ = *file;
    return 0;
}
