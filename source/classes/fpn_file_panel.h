// The file panel: the base of every file preview panel. It remembers one file and
// answers what the code hosting it asks: show this file, let go of what you show, step
// aside while the program itself opens or changes the file, and which document you
// hold.
#pragma once

#include <cstdint>

#include "fm_files.h"
#include "pnl_panel.h"

class fpn_file_panel_class : public pnl_panel_class {
public:
    // A panel without template and without title, added to the parent and its items
    // made; whether an error is pending.
    bool file_panel_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                           int16_t bottom, int16_t right);

    void file_identifier_get(FM_FILE_IDENTIFIER_TYPE* out) const { *out = file_identifier_; }
    // Stores the file without opening anything.
    void file_identifier_set(const FM_FILE_IDENTIFIER_TYPE* file) { file_identifier_ = *file; }

    // Stores the file; 1 when the panel shows something for it. The base shows nothing.
    virtual uint8_t open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // Lets go of what the panel shows.
    virtual void close() {}
    // Around the program's own opening or changing of the file shown.
    virtual void file_open_begin() {}
    virtual void file_open_end() {}
    // The document shown, -1 for none.
    virtual int32_t document_id_get_f() { return -1; }

protected:
    // All zero (empty name, volume 0, folder 0) until a file is given.
    FM_FILE_IDENTIFIER_TYPE file_identifier_{};
};
