// The entry side of every plug-in: main_long, the plug-in's handler and the default
// handler behind it, the one library object each plug-in makes on demand, and the two
// root classes of every plug-in object. The host calls main_long with a selector and
// eight words; 'LIBS', 'CBIN' and 'LIBR' come first, 'LIBD' last. Answers: 0 done,
// 2 not this format, 5 not handled, anything else a failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ecb_external_callback.h"

constexpr int32_t lbf_fourcc(const char (&code)[5])
{
    return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                   uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}

constexpr int32_t LBF_SELECTOR_LIBS = lbf_fourcc("LIBS");
constexpr int32_t LBF_SELECTOR_CBIN = lbf_fourcc("CBIN");
constexpr int32_t LBF_SELECTOR_LIBR = lbf_fourcc("LIBR");
constexpr int32_t LBF_SELECTOR_LIBD = lbf_fourcc("LIBD");
constexpr int32_t LBF_SELECTOR_FREG = lbf_fourcc("FREG");
constexpr int32_t LBF_SELECTOR_FFFG = lbf_fourcc("FFFG");
constexpr int32_t LBF_SELECTOR_IMPA = lbf_fourcc("IMPA");

constexpr int32_t LBF_DONE = 0;
constexpr int32_t LBF_NOT_THIS_FORMAT = 2;
constexpr int32_t LBF_FAILED = 3;
constexpr int32_t LBF_NOT_HANDLED = 5;

// The root of every plug-in object: objects live in host memory, zero-filled, and are
// given back to the host. Without the host's allocator (before 'CBIN') new yields null.
class bcl_base_class {
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

// The library object's base: the host's library record and the plug-in's resource
// module, both kept at 'LIBR'. Subclasses handle their own selectors in
// dispatch_function_f and pass every other one, words unchanged, to their base.
class lbc_library_base_class : public bcl_base_class {
public:
    virtual ~lbc_library_base_class();
    // How many objects the library makes by index (more than 1: one per format).
    virtual int32_t object_count_get_f();
    virtual lbc_library_base_class* object_create_by_index_f(int32_t index);
    virtual lbc_library_base_class* object_create_by_function_and_parameters_f(int32_t selector, intptr_t a1,
                                                                              intptr_t a2, intptr_t a3, intptr_t a4,
                                                                              intptr_t a5, intptr_t a6, intptr_t a7,
                                                                              intptr_t a8);
    // Gives `other` this object's library record and resource module.
    virtual void instance_variables_copy(lbc_library_base_class* other);
    // 'LIBR' keeps the record; every selector answers 5 here.
    virtual int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                        intptr_t a5, intptr_t a6, intptr_t a7, intptr_t a8);

    // String `id` of the plug-in's own resources into buffer (256 bytes).
    void string_get_f(char* buffer, int32_t id);
    int32_t resource_module_get_f() const { return resource_module_; }
    void* library_record_get_f() const { return library_record_; }

protected:
    void* library_record_ = nullptr;
    int32_t resource_module_ = 0;
};

// What each plug-in supplies: its library object (null when it cannot be made).
lbc_library_base_class* new_library_object_f();

// The library object, null until the first object selector and again after 'LIBD'.
extern lbc_library_base_class* lbc_libray_obj;
// The host's library record, kept by the default handler at 'LIBR'.
extern void* lbf_library_reference_ptr;

// The plug-in's handler and the default handler (main_long runs the default when the
// first answers 5).
int32_t library_user_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8);
int32_t lbf_library_function_default_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4,
                                       intptr_t a5, intptr_t a6, intptr_t a7, intptr_t a8);
// Module-wide set-up and tear-down; nothing to do in our plug-ins.
void lbf_static_initialize();
void lbf_static_dispose();

// The resource module of a host library record: the host's function when it has one,
// otherwise the record's own field (a 16-bit value after the entry pointer).
int32_t lbc_resource_module_get_f(void* library_record);

// The one exported function of a plug-in. Never lets an exception out: one is posted on
// the host's error stack and answered 3.
extern "C" __attribute__((visibility("default"))) int32_t main_long(int32_t selector, intptr_t a1, intptr_t a2,
                                                                    intptr_t a3, intptr_t a4, intptr_t a5,
                                                                    intptr_t a6, intptr_t a7, intptr_t a8) noexcept;
