// A test plug-in on the framework: an import library of two formats made by index, the
// recognition of their files, an options record, a binding report and a failure.
#include <cstring>
#include <stdexcept>

#include "fbc_filter_base.h"
#include "tv_test_framework_plugin.h"

const uint32_t ecb_binding_family = TVH_BIND_OTHER;

namespace {

// Seen while the plug-in is opened, before the host sends anything.
struct before_binding {
    bool late_lookup_null = false;
    bool bound_pointer_null = false;
    before_binding()
    {
        late_lookup_null = ecb_external_callback_function_ptr_get_f("em_error_occurred_f") == nullptr;
        bound_pointer_null = em_error_occurred_f == nullptr &&
                             !ect_external_callback_function_implemented_f(
                                 reinterpret_cast<const void*>(em_error_occurred_f));
    }
} g_before;

void note(int32_t what, intptr_t value)
{
    auto found = reinterpret_cast<test_note_type>(ecb_external_callback_function_ptr_get_f(kTestNoteName));
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(found))) found(what, value);
}

class test_import_filter : public imb_import_filter_base_class {
public:
    explicit test_import_filter(int32_t index) : index_(index) {}
    ~test_import_filter() override { note(TEST_NOTE_OBJECT_GONE, index_); }

    int32_t kind_get_f() override { return FBC_KIND_ANIMATION_IMPORT; }
    int32_t format_get_f() override { return index_ == 0 ? kTestFormatA : kTestFormatB; }
    void extension_get(char* buffer) override { std::strcpy(buffer, index_ == 0 ? "tvfa" : ""); }
    int32_t object_count_get_f() override { return index_ < 0 ? 2 : 1; }
    lbc_library_base_class* object_create_by_index_f(int32_t index) override
    {
        return new test_import_filter(index);
    }
    int32_t register_f(FM_FILE_IDENTIFIER_TYPE* file) override
    {
        if (index_ >= 0) note(TEST_NOTE_REGISTER, format_get_f());
        return imb_import_filter_base_class::register_f(file);
    }
    int32_t file_format_get_f(FM_FILE_IDENTIFIER_TYPE* file) override
    {
        char name[FBC_STRING_SIZE] = "";
        fmi_file_identifier_name_get_f(reinterpret_cast<intptr_t>(file), reinterpret_cast<intptr_t>(name),
                                       FBC_STRING_SIZE);
        size_t length = std::strlen(name);
        return length > 5 && std::strcmp(name + length - 5, ".tvfa") == 0 ? kTestFormatA : 0;
    }

    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override
    {
        if (!first_selector_) {
            first_selector_ = selector;
            note(TEST_NOTE_OBJECT_MADE, selector);
        }
        if (selector == kTestSelectorBindingReport) {
            report(reinterpret_cast<test_binding_report*>(a1));
            return LBF_DONE;
        }
        if (selector == kTestSelectorOptions) {
            *reinterpret_cast<intptr_t*>(a2) = options_hndl_get_f(a1);
            return LBF_DONE;
        }
        if (selector == kTestSelectorThrow) throw std::runtime_error("the test plug-in gave up");
        if (selector == kTestSelectorAnimation) {
            animate(a1, reinterpret_cast<test_animation_report*>(a2));
            return LBF_DONE;
        }
        if (selector == kTestSelectorSkeleton) return skeleton_build(a1);
        if (selector == kTestSelectorDuet) {
            duet(a1, reinterpret_cast<test_duet_report*>(a2));
            return LBF_DONE;
        }
        return imb_import_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    }

private:
    static void animate(intptr_t file, test_animation_report* r)
    {
        const intptr_t made = anm_animation_create_f();
        r->created = made;
        anm_animation_frame_rate_set(made, 24.0f);
        r->saved = anm_animation_save_as_f(made, file, int32_t(0x44414E32), 0);   // 'DAN2'
        anm_animation_dispose(made);
        const intptr_t opened = anm_animation_open_f(file, 0);
        r->reopened = opened;
        r->reopened_rate = anm_animation_frame_rate_get_f(opened);
        r->reopened_figures = anm_animation_figure_count_get_f(opened);
        r->unknown_format_answer = anm_animation_save_as_f(opened, file, int32_t(0x3F3F3F3F), 0);   // '????'
        r->unknown_format_error = em_error_occurred_f() ? 1 : 0;
        em_error_reset();
        anm_animation_dispose(opened);
    }

    // The calling order of an importer: joints, links, a part object, offsets, the root,
    // completion; the skeleton is disposed of when a step fails (0 then).
    static intptr_t skeleton_make()
    {
        char name[] = "pair", hip[] = "hip", top[] = "top";
        intptr_t skeleton = skl_skeleton_skel_create_f(reinterpret_cast<intptr_t>(name));
        if (!skeleton) return 3;
        const int16_t root = skl_skeleton_joint_create_f(skeleton, reinterpret_cast<intptr_t>(hip));
        skl_skeleton_parent_set(skeleton, root, -1);
        const int16_t child = skl_skeleton_joint_create_f(skeleton, reinterpret_cast<intptr_t>(top));
        skl_skeleton_parent_set(skeleton, child, root);
        intptr_t object = pob_part_object_obj_create_f(0);
        const bool built = object && pob_part_object_cube_add(object, 0.1f, 0.5f, 0.1f, 0) == 1 &&
                           skl_skeleton_part_object_attach_f(skeleton, root, object) == 1;
        if (object && !built) pob_part_object_obj_free(object);
        skl_skeleton_offset_set(skeleton, child, tvh_coord3{0.0f, 1.0f, 0.0f});
        skl_skeleton_root_set(skeleton, root);
        char unused[] = "";
        if (!built || em_error_occurred_f() || !skl_skeleton_skel_completed_f(skeleton, reinterpret_cast<intptr_t>(unused))) {
            skl_skeleton_dispose(skeleton);
            return 0;
        }
        return skeleton;
    }

    static int32_t skeleton_build(intptr_t list)
    {
        const intptr_t skeleton = skeleton_make();
        if (!skeleton) return 3;
        if (!skl_skeleton_list_add_f(list, skeleton)) {
            skl_skeleton_dispose(skeleton);
            return 3;
        }
        return 0;
    }

    // Two figures on skeletons of their own, each with its keys and a note; the values
    // differ between the figures so that a mix-up shows.
    static bool duet_figure_make(intptr_t dance, int32_t index)
    {
        const intptr_t skeleton = skeleton_make();
        if (!skeleton) return false;
        const intptr_t figure = anm_animation_figure_add_f(dance, skeleton, 0);
        if (!figure) return false;
        char name[2][8] = {"Ann", "Ben"};
        fig_figure_name_set(figure, reinterpret_cast<intptr_t>(name[index]));
        fig_figure_pin_to_floor_set(figure, 0);
        fgf_frame_value_set_f(figure, 0, 1, index == 0 ? 0.0f : 1.0f);         // X
        fgf_frame_value_set_f(figure, 10, 1, index == 0 ? 2.0f : -3.0f);
        fgf_frame_value_set_f(figure, 10, 1000000, index == 0 ? 90.0f : 45.0f); // turn
        // A quarter turn about Z for Ann, a half turn about X for Ben.
        const float h = 0.70710678f;
        float q[2][4] = {{h, 0, 0, h}, {0, 1, 0, 0}};
        fgf_frame_joint_orientation_set(figure, 5, 1, reinterpret_cast<intptr_t>(q[index]));
        char note[2][8] = {"step", "leap"};
        fgf_frame_note_set(figure, 3, reinterpret_cast<intptr_t>(note[index]), index == 0 ? 7 : -8);
        return !em_error_occurred_f();
    }

    static void duet(intptr_t file, test_duet_report* r)
    {
        if (r->share_only) {
            r->reopened = anm_animation_open_f(file, 0);
            r->figures = anm_animation_figure_count_get_f(r->reopened);
            anm_animation_dispose(r->reopened);
            return;
        }
        const intptr_t made = anm_animation_create_f();
        if (made < 0) return;
        anm_animation_frame_rate_set(made, 30.0f);
        r->built = duet_figure_make(made, 0) && duet_figure_make(made, 1) ? 1 : 0;
        r->saved = anm_animation_save_as_f(made, file, int32_t(0x44414E32), 0);   // 'DAN2'
        anm_animation_dispose(made);

        const intptr_t opened = anm_animation_open_f(file, 0);
        r->reopened = opened;
        if (opened < 0) return;
        r->figures = anm_animation_figure_count_get_f(opened);
        r->rate = anm_animation_frame_rate_get_f(opened);
        for (int32_t i = 0; i < 2 && i < r->figures; ++i) {
            const intptr_t figure = anm_animation_figure_get_by_index_f(opened, i);
            test_duet_figure& f = r->figure[i];
            char name[256] = "";
            fig_figure_name_get(figure, reinterpret_cast<intptr_t>(name));
            std::memcpy(f.name, name, sizeof f.name - 1);
            f.joints = skl_skeleton_joint_count_get_f(fig_figure_get_skel(figure));
            f.x0 = fgf_frame_value_get_f(figure, 0, 1);
            f.x10 = fgf_frame_value_get_f(figure, 10, 1);
            f.turn10 = fgf_frame_value_get_f(figure, 10, 1000000);
            fgf_frame_joint_orientation_get(figure, 5, 1, reinterpret_cast<intptr_t>(f.orientation5), 0);
            char note[256] = "";
            f.note_found = fgf_frame_note_get_f(figure, 3, reinterpret_cast<intptr_t>(note),
                                                reinterpret_cast<intptr_t>(&f.note_value));
            std::memcpy(f.note, note, sizeof f.note - 1);
        }
        anm_animation_dispose(opened);
    }

    void report(test_binding_report* r)
    {
        r->late_lookup_null_before = g_before.late_lookup_null;
        r->bound_pointer_null_before = g_before.bound_pointer_null;
        r->em_error_occurred = reinterpret_cast<intptr_t>(em_error_occurred_f);
        r->mm_handle_lock_permenent = reinterpret_cast<intptr_t>(mm_handle_lock_permenent);
        r->bcopy = reinterpret_cast<intptr_t>(tv::bcopy);
        r->pending = reinterpret_cast<intptr_t>(cm_command_view_item_execute);
        r->marker = reinterpret_cast<intptr_t>(ecb_external_callback_null_function_ptr);
        r->em_implemented = ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(em_error_occurred_f));
        r->pending_implemented =
            ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(cm_command_view_item_execute));
        r->dialog_do_answer_zero = dialog_do_f(0, 0, nullptr, 0) == 0;
        r->job_pointer = reinterpret_cast<intptr_t>(job_job_create_f);
        r->resource_module = resource_module_get_f();
        intptr_t before[3] = {r->em_error_occurred, r->mm_handle_lock_permenent, r->pending};
        ecb_external_callback_initialize(ecb_export_function_ptr_get_f, ecb_external_callback_table_ptr, nullptr);
        r->rebinding_same = before[0] == reinterpret_cast<intptr_t>(em_error_occurred_f) &&
                            before[1] == reinterpret_cast<intptr_t>(mm_handle_lock_permenent) &&
                            before[2] == reinterpret_cast<intptr_t>(cm_command_view_item_execute);
    }

    int32_t index_;
    int32_t first_selector_ = 0;
};

} // namespace

// The library object itself serves format A; its registration makes both formats.
lbc_library_base_class* new_library_object_f()
{
    class library : public test_import_filter {
    public:
        library() : test_import_filter(-1) {}
        int32_t format_get_f() override { return kTestFormatA; }
    };
    return new library;
}
