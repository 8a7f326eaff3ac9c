// Filter objects: the library object of a plug-in that offers a format. A filter says
// which filter kind and format it serves, registers the format with the host at 'FREG',
// keeps its options record (by default in the host's preferences document) and routes
// the option-panel selectors 1, 2 and 4 to dialog hooks. Import filters add the file
// recognition of 'FFFG'. Records and files are host handles carried as intptr_t.
#pragma once

#include "lbf_library.h"

struct FM_FILE_IDENTIFIER_TYPE;

// Filter kinds a plug-in may serve.
constexpr int32_t FBC_KIND_ANIMATION_EXPORT = 1;
constexpr int32_t FBC_KIND_FILES_OPENED = 3;
constexpr int32_t FBC_KIND_ANIMATION_IMPORT = 4;

// Size of the name, path and text buffers the filters pass to the host.
constexpr int32_t FBC_STRING_SIZE = 256;
// The record kind of a remembered file path.
constexpr int32_t FBC_FILE_PATH_KIND = 26;

class fbc_filter_base_class : public lbc_library_base_class {
public:
    // The filter kind (4 animation import, 1 animation export, ...).
    virtual int32_t kind_get_f() = 0;
    // The word shown after the format's name ("Import"); empty here.
    virtual void kind_name_get(char* buffer);
    // The format's four-char code.
    virtual int32_t format_get_f() = 0;
    virtual int16_t icon_id_get_f();
    // The file-name extension without the dot, or an empty string.
    virtual void extension_get(char* buffer) = 0;
    // The display name (256 bytes), with the kind word when asked.
    virtual void filter_name_get(char* buffer, unsigned char with_kind);
    // The plug-in file's name without its extensions (two are removed).
    virtual void name_get(FM_FILE_IDENTIFIER_TYPE* plug_in_file, char* buffer);
    // The size of the options record's fixed part.
    virtual int32_t options_size_get_f();
    // A new, zero-filled options record in the directory (null: the preferences').
    virtual intptr_t options_hndl_create_f(intptr_t directory);
    // The options record, made anew when missing or shorter than options_size_get_f().
    virtual intptr_t options_hndl_get_f(intptr_t directory);
    // Registers the format (or, for a library of several objects, each object's).
    virtual int32_t register_f(FM_FILE_IDENTIFIER_TYPE* plug_in_file);
    // The option panel's template, 0 for none.
    virtual int16_t dialog_template_id_get_f();
    virtual bool dialog_initialize_f(intptr_t options, intptr_t panel, int16_t first_item, int32_t a4,
                                     FM_FILE_IDENTIFIER_TYPE* file, int32_t a6);
    virtual bool dialog_cleanup_f(intptr_t options, intptr_t panel);
    virtual bool dialog_item_hit_f(intptr_t options, intptr_t panel, int16_t first_item, int16_t* item);
    // The host's filter dialog for this format; 0 when the host has none.
    virtual int32_t dialog_do_f(intptr_t options, int32_t a2, FM_FILE_IDENTIFIER_TYPE* file, int32_t a4);

    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override;

    // Typed elements of the options record: one child per (element kind, id).
    intptr_t options_element_hndl_get_f(intptr_t directory, int32_t kind, int32_t id);
    // Stores a copy of the element (the caller keeps its own); the stored child, or 0.
    intptr_t options_element_hndl_set(intptr_t directory, intptr_t element);
    // Remembered files, by id.
    intptr_t options_file_path_get_f(intptr_t directory, int32_t id);
    bool options_file_path_string_get_f(intptr_t directory, int32_t id, char* buffer);
    bool options_file_id_get_f(intptr_t directory, int32_t id, FM_FILE_IDENTIFIER_TYPE* file);
    void options_file_id_set(intptr_t directory, int32_t id, FM_FILE_IDENTIFIER_TYPE* file);
    // The host's status window for a long operation, titled with the display name.
    void status_dialog_begin(unsigned char with_kind);
    void status_dialog_end();
};

// Import filters: file recognition ('FFFG').
class imb_import_filter_base_class : public fbc_filter_base_class {
public:
    void kind_name_get(char* buffer) override;
    // The file's format when the filter reads it, else 0.
    virtual int32_t file_format_get_f(FM_FILE_IDENTIFIER_TYPE* file) = 0;

    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override;
};

// The data record of the open preferences document, or 0 when none is open.
intptr_t preferences_directory_hndl_get_f();
