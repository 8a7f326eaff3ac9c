// The framework's entry: main_long, the two handlers and the library object.
#include "lbf_library.h"

#include <exception>

// Each host call enters through main_long, which offers it to the plug-in's handler first and
// falls back to the default handler only on answer 5. The callback lookup has to be bound at
// 'CBIN' before the library object can be made, because its memory comes from the host through a
// bound pointer. The object and the default handler each keep the host's library record, so 'LIBR'
// has to pass through both.
lbc_library_base_class* lbc_libray_obj = nullptr;
void* lbf_library_reference_ptr = nullptr;

void* bcl_base_class::operator new(size_t size) noexcept
{
    // Being noexcept, a null return makes the new expression yield null without running the
    // constructor, so callers must test the result.
    if (!mm_pointer_create_clear_f) return nullptr;
    return reinterpret_cast<void*>(mm_pointer_create_clear_f(int32_t(size)));
}

void bcl_base_class::operator delete(void* block) noexcept
{
    if (block && mm_pointer_dispose) mm_pointer_dispose(reinterpret_cast<intptr_t>(block));
}

lbc_library_base_class::~lbc_library_base_class() = default;

int32_t lbc_library_base_class::object_count_get_f()
{
    return 1;
}

lbc_library_base_class* lbc_library_base_class::object_create_by_index_f(int32_t)
{
    return nullptr;
}

lbc_library_base_class* lbc_library_base_class::object_create_by_function_and_parameters_f(
    int32_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return nullptr;
}

void lbc_library_base_class::instance_variables_copy(lbc_library_base_class* other)
{
    if (!other) return;
    // Only the pointer is copied: both objects then refer to the same host record, and neither
    // frees it.
    other->library_record_ = library_record_;
    other->resource_module_ = resource_module_;
}

int32_t lbc_library_base_class::dispatch_function_f(int32_t selector, intptr_t a1, intptr_t, intptr_t, intptr_t,
                                                    intptr_t, intptr_t, intptr_t, intptr_t)
{
    if (selector == LBF_SELECTOR_LIBR) {
        library_record_ = reinterpret_cast<void*>(a1);
        resource_module_ = lbc_resource_module_get_f(library_record_);
    }
    // 'LIBR' also ends here: answering 5 lets main_long go on to the default handler, which stores
    // the record in lbf_library_reference_ptr.
    return LBF_NOT_HANDLED;
}

void lbc_library_base_class::string_get_f(char* buffer, int32_t id)
{
    if (!buffer) return;
    // Emptied first, so the caller still gets a valid string when the host's function is not
    // bound.
    buffer[0] = 0;
    if (st_string_get_from_resource_module_f)
        st_string_get_from_resource_module_f(reinterpret_cast<intptr_t>(buffer), id, resource_module_);
}

int32_t lbc_resource_module_get_f(void* library_record)
{
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(lib_resource_module_get_f)))
        return lib_resource_module_get_f(reinterpret_cast<intptr_t>(library_record));
    if (!library_record) return 0;
    // The record begins with the entry's address; the module follows as a 16-bit value.
    int16_t module = 0;
    const char* field = static_cast<const char*>(library_record) + sizeof(void*);
    // Copying the bytes makes no demand on the field's alignment. The value is signed, so 0xFFFF
    // comes back as -1.
    __builtin_memcpy(&module, field, sizeof module);
    return module;
}

void lbf_static_initialize()
{
}

void lbf_static_dispose()
{
}

namespace {

void bind(intptr_t lookup, intptr_t list)
{
    ecb_external_callback_initialize(reinterpret_cast<ecb_lookup_function_type>(lookup),
                                     reinterpret_cast<void*>(list), nullptr);
}

// Posts a failure that escaped the plug-in's code, when the host can be told.
void failure_post(const char* what)
{
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(em_error_report_with_string)))
        em_error_report_with_string(reinterpret_cast<intptr_t>("Plug-in failure: %s"),
                                    reinterpret_cast<intptr_t>(what ? what : "unknown"));
}

} // namespace

int32_t lbf_library_function_default_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t, intptr_t, intptr_t,
                                       intptr_t, intptr_t, intptr_t)
{
    if (selector == LBF_SELECTOR_CBIN) {
        bind(a1, a2);
        return LBF_DONE;
    }
    // The framework's own handler deletes the library object and answers 5 at 'LIBD', so this
    // tear-down runs after the object is gone.
    if (selector == LBF_SELECTOR_LIBD) {
        lbf_static_dispose();
        return LBF_DONE;
    }
    if (selector == LBF_SELECTOR_LIBR) {
        lbf_library_reference_ptr = reinterpret_cast<void*>(a1);
        return LBF_DONE;
    }
    if (selector == LBF_SELECTOR_LIBS) {
        lbf_static_initialize();
        return LBF_DONE;
    }
    return LBF_NOT_HANDLED;
}

extern "C" int32_t main_long(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                             intptr_t a6, intptr_t a7, intptr_t a8) noexcept
{
    try {
        int32_t answer = library_user_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
        if (answer != LBF_NOT_HANDLED) return answer;
        return lbf_library_function_default_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    } catch (const std::exception& e) {
        // Posted inside the catch block, while the exception that owns the text is still alive.
        failure_post(e.what());
    } catch (...) {
        failure_post(nullptr);
    }
    // Reached only after a catch, since both paths through the try block return.
    return LBF_FAILED;
}
