// The renderer interface's table: renderers built apart from the program implement
// the same slots, so each operation must sit in its published slot. Checked on the
// interface itself (through the C++ ABI's pointer-to-member form, which holds a
// virtual function's place in the table) and on the tests' recording renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mm_memory_mgr.h"
#include "recording_renderer.h"

namespace {

// Under the Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte
// offset of its entry in the table.
template <typename F>
int32_t slot_of(F member)
{
    // The form read here is two machine words, the function word and an adjustment to the object
    // pointer. Where a pointer to member has another size, the build stops instead of giving wrong
    // slots.
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t));
    uintptr_t words[2];
    // Copied as bytes because the language allows no cast from a pointer to member to an integer.
    std::memcpy(words, &member, sizeof words);
    if ((words[0] & 1) == 0) return -1;   // not virtual
    // Worked through for slot 12 with 8-byte pointers: the entry lies at byte 96, the word holds
    // 97, and (97 - 1) / 8 gives 12. The -1 for a non-virtual function matches no row, so such an
    // operation fails the test by name.
    return int32_t((words[0] - 1) / sizeof(void*));
}

using I = llri_low_level_renderer_intf;

} // namespace

TEST(RendererInterface, EveryOperationSitsInItsPublishedSlot)
{
// Writes each name once and uses it for both the printed text and the member looked up, so a row
// cannot report one operation while testing another.
#define SLOT(n, name) {n, #name, slot_of(&I::name)}
    struct row {
        int32_t slot;
        const char* name;
        int32_t found;
    };
    const row rows[] = {
        SLOT(0, interface_ptr_get_f), SLOT(1, reference_add_f), SLOT(2, reference_release_f), SLOT(3, type_get_f),
        SLOT(4, id_get_f), SLOT(5, name_get), SLOT(6, icon_id_get_f), SLOT(7, version_get_f), SLOT(8, is_error_f),
        SLOT(9, error_get_f), SLOT(10, error_string_get_f), SLOT(11, view_set_f), SLOT(12, id_set),
        SLOT(13, id_clear), SLOT(14, initialize_f), SLOT(15, exit_f), SLOT(16, parameter_set_f),
        SLOT(17, parameter_get_f), SLOT(18, num_parameters_get_f), SLOT(19, parameter_name_get_f),
        SLOT(20, parameters_set_f), SLOT(21, current_renderer_name_get_f), SLOT(22, rendering_start_f),
        SLOT(23, rendering_stop_f), SLOT(24, resize), SLOT(25, moved), SLOT(26, click_f),
        SLOT(27, color_background_set), SLOT(28, color_diffuse_set), SLOT(29, color_ambient_set),
        SLOT(30, color_specular_set), SLOT(31, color_emission_set), SLOT(32, color_shininess_set),
        SLOT(33, point_submit_f), SLOT(34, point_list_submit_f), SLOT(35, line_submit_f),
        SLOT(36, line_list_submit_f), SLOT(37, polygon_submit_f), SLOT(38, triangle_submit_f),
        SLOT(39, box_submit_f), SLOT(40, bounding_box_submit_f), SLOT(41, object_3d_submit_f),
        SLOT(42, indexed_face_set_submit_f), SLOT(43, ambient_light_create_f), SLOT(44, spot_light_create_f),
        SLOT(45, point_light_create_f), SLOT(46, dir_light_create_f), SLOT(47, light_group_create_f),
        SLOT(48, light_group_dispose_f), SLOT(49, light_group_set_f), SLOT(50, group_stack_top_f),
        SLOT(51, group_begin_f), SLOT(52, group_end_f), SLOT(53, group_submit_f), SLOT(54, quaternion_transform_f),
        SLOT(55, translate_f), SLOT(56, scale_f), SLOT(57, rotate_f), SLOT(58, rotate_about_point_f),
        SLOT(59, rotate_about_axis_f), SLOT(60, matrix_transform_f), SLOT(61, camera_rotate_f),
        SLOT(62, camera_translate_f), SLOT(63, selection_end_f), SLOT(64, selection_start_f),
        SLOT(65, retained_objects_clear_f), SLOT(66, offscreen_pixmap_use), SLOT(67, offscreen_pixmap_release),
        SLOT(68, pixmap_lock_f), SLOT(69, pixmap_get_f), SLOT(70, pixmap_unlock_f), SLOT(71, pixmap_set_f),
        SLOT(72, has_modal_configure_f), SLOT(73, modal_configure_f), SLOT(74, get_configuration_data_f),
        SLOT(75, set_configuration_data_f), SLOT(76, get_configuration_data_size_f), SLOT(77, pixmap_release_f),
    };
#undef SLOT
    // The rows number the slots 0 to 77 without a gap. An operation added to the interface needs
    // its own row and a new count here.
    ASSERT_EQ(std::size(rows), 78u);
    for (const row& r : rows) {
        EXPECT_EQ(r.found, r.slot) << r.name;
        // The recorder's name table is indexed by the same slot numbers, so it has to be changed
        // together with the interface.
        EXPECT_STREQ(recording_renderer::slot_names[r.slot], r.name);
    }
}

TEST(RecordingRenderer, LogsEachCallUnderItsSlotThroughTheInterface)
{
    recording_renderer recorder;
    // Calls go through a reference to the interface, so each is dispatched by the virtual table as
    // it would be in the program.
    I& renderer = recorder;
    coord3 offset{1, 2, 3};
    renderer.id_set(64003);
    renderer.group_begin_f();
    renderer.translate_f(&offset);
    renderer.group_end_f();
    renderer.id_clear();
    ASSERT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(recorder.names(), "id_set group_begin_f translate_f group_end_f id_clear");
    EXPECT_EQ(recorder.calls[0].slot, 12);
    // Arguments are logged as doubles whatever their type: the integer id becomes one number, and
    // the offset behind the pointer becomes three.
    EXPECT_EQ(recorder.calls[0].numbers, std::vector<double>{64003});
    EXPECT_EQ(recorder.calls[2].slot, 55);
    EXPECT_EQ(recorder.calls[2].numbers, (std::vector<double>{1, 2, 3}));
    EXPECT_TRUE(renderer.group_stack_top_f());

    // Scripted results are handed out one per call; once the list is used up, rendering_stop_f
    // answers 0.
    recorder.stop_statuses = {2, 0};
    EXPECT_EQ(renderer.rendering_stop_f(), 2);
    EXPECT_EQ(renderer.rendering_stop_f(), 0);
    EXPECT_EQ(renderer.rendering_stop_f(), 0);
    recorder.pick_hit = true;
    recorder.pick_name = 96010;
    int32_t count = 0;
    int32_t* names = nullptr;
    EXPECT_EQ(renderer.selection_end_f(&count, &names), 0);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(names[0], 96010);
    // The name list comes from the memory manager and belongs to the caller, who must dispose it
    // there.
    mm_pointer_dispose(reinterpret_cast<char*>(names));
}
