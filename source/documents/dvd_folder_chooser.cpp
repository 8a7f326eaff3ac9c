// The folder chooser over the window layer's file-dialog presenters.
#include "dvd_folder_chooser.h"

#include <string>

#include "pl_presenters.h"

uint8_t dvd_disk_or_directory_or_file_choose_f(FM_FILE_IDENTIFIER_TYPE* out, FM_FILE_IDENTIFIER_TYPE*,
                                               const char* text, uint8_t, uint8_t folders, uint8_t files, uint8_t)
{
    if (!folders || !out) return 0;
    pl::FileDialogRequest request;
    request.title = text ? text : "";
    request.prompt = request.title;
    std::string chosen;
    bool ok = files ? pl::present_choose_item(request, &chosen) : pl::present_choose_folder(request, &chosen);
    if (!ok || chosen.empty()) return 0;
    // The out identifier changes only when the chosen item could be named.
    FM_FILE_IDENTIFIER_TYPE item = *out;
    if (!fm_file_identifier_from_path_f(&item, chosen.c_str())) return 0;
    *out = item;
    return 1;
}
