// The FBX export formats as the host sees them: one export format per writer of the FBX
// layer, all served by this class and told apart by their format codes ('FBX0' + the
// writer's number). It keeps the export options as typed variables of one record per
// format in the options directory the host passes, runs their option panel in the
// export dialog, and routes the export request (selector 6) to export_do_f.
#pragma once

#include "exb_export_filter_base.h"

constexpr int32_t FOB_FORMAT_BASE = lbf_fourcc("FBX0");
// The panel template and icon of the formats.
constexpr int16_t FOB_DIALOG_TEMPLATE_ID = 2703;
// The panel's group border around the take-mode items.
constexpr int16_t FOB_GROUP_BORDER_OFFSET = 100;

// The option variables of a format's options record.
enum fob_option_variable : int32_t {
    FOB_OPTION_STORED_ONLY = 0,      // char, kept for the panel only
    FOB_OPTION_KEYS_ONLY = 2,        // char, default 1: keys only at the dance's key frames
    FOB_OPTION_MERGE = 3,            // char, default 0: add to the file instead of replacing it
    FOB_OPTION_SECOND_WRITER = 4,    // char, default 0: write with writer 1 (text)
    FOB_OPTION_EMBED_MEDIA = 5,      // char, default 1
    FOB_OPTION_MERGE_TAKE_MODE = 8,  // long, default 0
    FOB_OPTION_TAKE_MODE = 9,        // long, default 0
    FOB_OPTION_TAKE_NAME = 10,       // name property: take name of take mode 2
    FOB_OPTION_OTHER_TAKE_NAME = 11, // name property: take name of take mode 3
    FOB_OPTION_SCALE = 16,           // float, default 1.0
    FOB_OPTION_GROUP_NODES = 18,     // char, default 0
    FOB_OPTION_CHANNEL_X = 19,       // char, default 1
    FOB_OPTION_CHANNEL_Y = 20,       // char, default 1
    FOB_OPTION_CHANNEL_Z = 21,       // char, default 1
};

class fob_fbx_output_base_class : public exb_export_filter_base_class {
public:
    int32_t kind_get_f() override { return FBC_KIND_ANIMATION_EXPORT; }
    int32_t format_get_f() override { return format_; }
    int16_t icon_id_get_f() override { return FOB_DIALOG_TEMPLATE_ID; }
    int16_t dialog_template_id_get_f() override { return FOB_DIALOG_TEMPLATE_ID; }
    void extension_get(char* buffer) override;
    void name_get(FM_FILE_IDENTIFIER_TYPE* plug_in_file, char* buffer) override;
    int32_t options_size_get_f() override { return 4; }
    intptr_t options_hndl_create_f(intptr_t options_directory) override;
    // The format's options record, made when missing. The record keeps its options as
    // variables and has no fixed part, so a found record is never thrown away as short.
    intptr_t options_hndl_get_f(intptr_t options_directory) override;
    bool dialog_item_hit_f(intptr_t options, intptr_t panel, int16_t first_item, int16_t* item) override;
    bool dialog_dimensions_visable_f() override { return false; }
    bool dialog_inbetween_frames_visable_f() override { return false; }
    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override;

    using exb_export_filter_base_class::dialog_initialize_f;
    // The export step of the request; the final class supplies it.
    virtual int32_t export_do_f(intptr_t options_directory, intptr_t document, FM_FILE_IDENTIFIER_TYPE* file) = 0;
    // Fills the panel; answers 1 in every case.
    virtual int32_t dialog_initialize_f(intptr_t options, intptr_t panel, int16_t first_item, int32_t a4);
    // The data id of the merge marker.
    virtual int32_t merge_file_data_id_get_f() { return lbf_fourcc("fbxm"); }

    // Shows, hides and sets the panel's items from the options record.
    void dialog_items_set(intptr_t options, intptr_t panel, int16_t first_item);

    static int32_t fbx_format_base_get_f() { return FOB_FORMAT_BASE; }
    static int32_t format_from_fbx_format(int32_t writer) { return FOB_FORMAT_BASE + writer; }
    static int32_t format_to_fbx_format(int32_t format) { return format - FOB_FORMAT_BASE; }
    // The writer number of the kept format code.
    int32_t fbx_format_get_f() const { return format_to_fbx_format(format_); }
    void format_set(int32_t format) { format_ = format; }

protected:
    int32_t format_ = FOB_FORMAT_BASE;
};
