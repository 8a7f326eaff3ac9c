// The import- and export-filter interfaces of components ('inpf' and 'otpf'). Both
// continue the component interface directly after error_string_get_f, in this order.
// The places marked unused belong to the interface, but the host never calls them; a
// component still provides them, so that every other operation keeps its place.
#pragma once

#include <cstdint>

#include "kca_component_intf.h"

constexpr int32_t KCA_FILTER_EXTENSION_SIZE = 10;
constexpr int32_t KCA_FILTER_FORMAT_NAME_SIZE = 256;

class ifi_input_filter_intf : public kca_component_intf {
public:
    // The component's format code.
    virtual int32_t format_get_f() = 0;
    // The format's file extension into a buffer of 10 characters; the buffer.
    virtual char* extension_get_f(char* buffer) = 0;
    virtual int32_t unused_3_f() = 0;
    // The format's display name into a buffer of 256 characters; the buffer.
    virtual char* format_name_get_f(char* buffer) = 0;
    // The filter kind: 2, 3, 4 or 5.
    virtual int32_t import_kind_get_f() = 0;
    virtual int32_t unused_6_f() = 0;
    virtual int32_t dialog_initialize_f(void* options, void* panel, int16_t first_item) = 0;
    virtual int32_t dialog_cleanup_f(void* options, void* panel, int16_t first_item) = 0;
    virtual int32_t dialog_item_hit_f(void* options, void* panel, int16_t first_item, int16_t* item) = 0;
    virtual int32_t dimensions_visable_f() = 0;
    // The import itself, words 1 to 3 as the import selectors carry them.
    virtual int32_t import_do_f(void* w1, void* w2, void* w3) = 0;
    // An image import ('IMPI').
    virtual int32_t image_import_do_f(void* w1, void* w2, void* w3) = 0;

protected:
    ~ifi_input_filter_intf() = default;
};

class ofi_output_filter_intf : public kca_component_intf {
public:
    virtual int32_t format_get_f() = 0;
    virtual char* extension_get_f(char* buffer) = 0;
    virtual int32_t unused_3_f() = 0;
    virtual char* format_name_get_f(char* buffer) = 0;
    virtual int32_t unused_5_f() = 0;
    // The filter kind.
    virtual int32_t export_kind_get_f() = 0;
    virtual int32_t dialog_initialize_f(void* options, void* panel, int16_t first_item) = 0;
    virtual int32_t dialog_cleanup_f(void* options, void* panel, int16_t first_item) = 0;
    virtual int32_t dialog_item_hit_f(void* options, void* panel, int16_t first_item, int16_t* item) = 0;
    virtual int32_t unused_10_f() = 0;
    // The export itself (output message 6), words 1 to 3 as that message carries them.
    virtual int32_t export_do_f(void* w1, void* w2, void* w3) = 0;
    virtual int32_t unused_12_f() = 0;

protected:
    ~ofi_output_filter_intf() = default;
};
