// The handler of the plug-ins built on the framework's classes: the library selectors
// here, every other one to the library object. It lives apart from main_long so that a
// plug-in without filter classes can supply its own handler instead; the linker then
// leaves this one out.
#include "lbf_library.h"

int32_t library_user_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8)
{
    if (selector == LBF_SELECTOR_LIBD) {
        delete lbc_libray_obj;
        lbc_libray_obj = nullptr;
        return LBF_NOT_HANDLED;
    }
    if (selector == LBF_SELECTOR_LIBS) return LBF_DONE;
    if (selector == LBF_SELECTOR_CBIN) {
        ecb_external_callback_initialize(reinterpret_cast<ecb_lookup_function_type>(a1),
                                         reinterpret_cast<void*>(a2), nullptr);
        lbf_static_initialize();
        return LBF_DONE;
    }
    if (!lbc_libray_obj) lbc_libray_obj = new_library_object_f();
    if (!lbc_libray_obj) return LBF_NOT_HANDLED;
    return lbc_libray_obj->dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
}
