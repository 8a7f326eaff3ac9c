// The skeleton edit window over a dancer of the reference figure: which items a joint
// selection enables, one undo step for a run of edits through one item, the joint
// property edits with mirror mode, the parent and offset refusals, the axis widgets and
// Zero Orientation, the mesh figure and joint geometry read from files, and Cancel
// putting the skeleton record back byte for byte.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "aew_axis_edit_widget.h"
#include "amf_animation_file.h"
#include "anw_angle_widget.h"
#include "dc_documents.h"
#include "drf_dancer_frame.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "pl_presenters.h"
#include "qt_quaternion.h"
#include "rav_reference_axes_view.h"
#include "recording_renderer.h"
#include "sew_figure_joint_selection_view.h"
#include "sjv_joints_values.h"
#include "st_strings.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "jsc_joint_selection_combo.h"
#include "ky_key_frame.h"
#include "jsv_joint_selection_view.h"
#include "scene_dialog_fixture.h"
#include "sdc_skeleton_document.h"
#include "sew_skeleton_edit_window.h"
#include "sk_joint_geometry.h"
#include "skd_skeleton_draw.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"
#include "dt_image.h"

namespace {

// The record's disk image, children included.
std::string record_image(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The writer calls back with a piece of data and an integer user value, so the string's
    // address travels in that integer and the pieces are joined in the order they arrive. Tests
    // compare two such images to find out whether an edit changed anything that would be written
    // to disk.
    std::string image;
    auto append = [](const void* data, int32_t length, intptr_t user) -> int32_t {
        reinterpret_cast<std::string*>(user)->append(static_cast<const char*>(data), size_t(length));
        return 0;
    };
    // The writer refuses to start over a pending error; the caller's stays as it was.
    const int16_t errors = em_error_count_get_f();
    em_error_count_set(0);
    EXPECT_FALSE(dt_data_write_e(record, append, reinterpret_cast<intptr_t>(&image)));
    // Putting the count back matters to callers that look for an error after taking an image. The
    // offset test compares images right after a refused edit and then asks whether the refusal
    // raised an error.
    em_error_count_set(errors);
    return image;
}

// Adds the reference figure as the last dancer of the base fixture's document and picks one joint
// of it to edit. The tests drive the window as a user would, by setting an item's value and then
// sending that item's message, and read the result back from the skeleton record.
class SkeletonEditWindow : public SceneDialogTest {
protected:
    void SetUp() override
    {
        SceneDialogTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be asked for here before the document is used.
        if (HasFatalFailure()) return;
        // The skeleton drawing keeps a points buffer across draws, the filter registry its
        // tables (asked for by the figure-import dialog): each test starts afresh.
        skd_test_reset();
        flt_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        // Set before the reference figure is asked for below. The data folder on the next line
        // points into the test's temporary folder, so data kept there stays apart from the user's
        // own.
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", (tv_test_temp_dir() + "/data").c_str(), 1);
        DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
        ASSERT_NE(human, nullptr);
        // The document gets a duplicate, so edits made by the tests land in the dancer's record
        // and not in the reference figure that other code asks for.
        ASSERT_FALSE(dn_dancer_add_e(document, dt_data_duplicate_f(human)));
        // A new dancer goes to the end of the list: with two dancers now in the document, index 1
        // is the one just added.
        figure = dn_dancer_hndl_indexed_get_f(document, dn_dancer_count_get_f(document) - 1);
        ASSERT_NE(figure, nullptr);
        // A joint with geometry and a mirror partner.
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(figure);
        // Setting sided ends the loop, so the first joint that fits is taken. A joint that is its
        // own mirror image is passed over, because a mirrored edit would have no second joint to
        // show up in. The length must be above 0 for the length edits to have something to scale,
        // and the tests also need a joint below the root.
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton) && sided == -1; ++j) {
            const int16_t partner = skj_joint_mirror_get_f(skeleton, j);
            if (partner != -1 && partner != j && skj_joint_length_from_geometry_get_f(skeleton, j) > 0.0f &&
                skj_joint_ancestor_check_f(skeleton, j, sk_skeleton_root_joint_get_f(skeleton)) > 1)
                sided = j;
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests can use sided as
        // a joint index without checking it.
        ASSERT_NE(sided, -1);
    }
    // Environment variables belong to the process and would carry over into the next test, so the
    // two set in SetUp are removed here.
    void TearDown() override
    {
        flt_test_reset();
        SceneDialogTest::TearDown();
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
    }

    // Gives the dancer a skeleton of its own before the window is made, which may replace the
    // record the dancer used until then. A skeleton handle fetched before this call can therefore
    // be the wrong one; tests ask the window or the dancer again afterwards. EXPECT is used
    // throughout because ASSERT cannot be used in a function that returns a value.
    sew_skeleton_edit_window_class* open(DT_DATA_HEADER_TYPE_STRUCT** dancer)
    {
        char pending[256] = "";
        if (em_error_occurred_f()) em_error_message_get(pending, sizeof pending);
        // An error left over from the test's setup would otherwise be blamed on the window by the
        // same check at the end.
        EXPECT_FALSE(em_error_occurred_f()) << "before opening: " << pending;
        EXPECT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, dancer));
        auto* window = new sew_skeleton_edit_window_class(document, dancer, nullptr);
        EXPECT_NE(window->skeleton_edit_window_init_e(), -1);
        char message[256] = "";
        if (em_error_occurred_f()) em_error_message_get(message, sizeof message);
        EXPECT_FALSE(em_error_occurred_f()) << message;
        return window;
    }
    // Goes through the window's own handler with the chooser named as the sender, the way a choice
    // in the list arrives. A failed ASSERT leaves this helper, not the test that called it.
    static void select(sew_skeleton_edit_window_class* window, int16_t joint)
    {
        window->joint_selected_change(joint, window->joint_chooser_get_f());
        ASSERT_EQ(window->joint_selected_get_f(), joint);
    }
    // Types the text into the item and sends the item's message, as an edit does.
    static void type(sew_skeleton_edit_window_class* window, int16_t item, const char* text)
    {
        ve_view_class* view = window->child_find_f(item);
        ASSERT_NE(view, nullptr) << item;
        // The item takes a writable string, hence the copy. The array starts as zeros and at most
        // 255 characters are copied, so the last byte stays 0 and longer text is cut short.
        char copy[256] = "";
        std::strncpy(copy, text, sizeof copy - 1);
        // Setting the text does not count as an edit by itself; the message on the next line makes
        // the window read the item and store the value.
        window->item_string_set_e(item, copy);
        window->childs_message_f(view, 0, 0);
    }
    // Sends the item's message with its value as it stands. For an item with a state, such as the
    // mesh's Show, the test sets the value first and then presses.
    static void press(sew_skeleton_edit_window_class* window, int16_t item)
    {
        window->childs_message_f(window->child_find_f(item), 0, 0);
    }
    static float length_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        return skj_joint_length_from_geometry_get_f(skeleton, joint);
    }
    static std::string name_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        char name[64] = "";
        skj_joint_name_get_e(skeleton, joint, name);
        return name;
    }
    static coord3 offset_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
    {
        coord3 offset{};
        skj_joint_offset_get_e(skeleton, joint, &offset);
        return offset;
    }

    // Saves the dance document as a file in the test folder; its path.
    static std::string saved(int32_t document, const std::string& name)
    {
        const std::string path = tv_test_temp_dir() + "/" + name;
        // An empty file is put at the path first, so the identifier is made for a file that
        // exists; the save then fills it.
        std::fclose(std::fopen(path.c_str(), "w"));
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
        EXPECT_FALSE(dc_document_save_as_file_e(document, &file));
        return path;
    }
    // The next file dialog chooses the file (cancelled with an empty path).
    static void answer(const std::string& path)
    {
        // Answers are queued ahead, so this must come before the press that opens the dialog, and
        // the test must have switched the presenters to the script. Tests check at the end that no
        // answer is left over, which shows that the expected dialogs did come up.
        pl::PresenterAnswer answer;
        answer.ok = !path.empty();
        if (answer.ok) answer.files = {path};
        pl::presenter_answer_next(answer);
    }
    // A file of one dancer on the reference figure, which has geometry to draw.
    std::string one_dancer_file()
    {
        // A local document hides the fixture's member of the same name, so the dance under test
        // does not gain a dancer.
        const int32_t document = dn_test::dance_document_new(0);
        EXPECT_FALSE(dn_dancer_add_e(document, dt_data_duplicate_f(hms_human_skeleton_get_f())));
        return saved(document, "sew_one_dancer.ova");
    }
    // A file of one dancer of one joint, whose geometry is the reference figure's joint
    // `joint` (-1: the first joint with geometry other than `sided`).
    std::string one_joint_file(int16_t* joint)
    {
        // The joint number goes in and comes out: with -1 the loop looks for a joint and reports
        // it, with another value the loop does not run and that joint is used. Leaving out sided
        // makes sure the shape in the file comes from a different joint than the one it is later
        // given to.
        DT_DATA_DIRECTORY_TYPE_STRUCT** human = dr_dancer_skeleton_get_f(figure);
        for (int16_t j = 0; j < skj_joint_count_get_f(human) && *joint == -1; ++j)
            if (j != sided && skj_joint_object_3d_get_f(human, j)) *joint = j;
        EXPECT_NE(*joint, -1);
        const int32_t document = dn_test::dance_document_new(0);
        DT_DATA_DIRECTORY_TYPE_STRUCT** chain = dn_test::chain_skeleton(1);
        // The chain gets its own duplicate of the geometry, so the figure and the new document do
        // not share one record.
        EXPECT_FALSE(skj_joint_object_3d_set_e(chain, 0, dt_data_duplicate_f(skj_joint_object_3d_get_f(human, *joint))));
        EXPECT_FALSE(dn_dancer_add_e(document, chain));
        return saved(document, "sew_one_joint.ova");
    }
    static quaternion turn(float degrees, coord3 axis)
    {
        quaternion q{1, {0, 0, 0}};
        // Callers may give an axis of any length but zero. For {1, 1, 0} the length is about
        // 1.414, and the axis handed on is about {0.707, 0.707, 0}.
        const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        axis = coord3{axis.x / length, axis.y / length, axis.z / length};
        // The factor turns degrees into radians: 90 becomes about 1.5708.
        qt_rotate(&q, float(degrees * 0.01745329252133956), &axis);
        return q;
    }
    static coord3 turned(quaternion q, coord3 v)
    {
        coord3 out{};
        qt_xform(&q, &out, 1, &v);
        return out;
    }
    static void expect_near(const coord3& a, const coord3& b, float tolerance, const std::string& what)
    {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
        EXPECT_NEAR(a.z, b.z, tolerance) << what;
    }
    // Two rotations alike (a quaternion and its negation are one rotation).
    static void expect_same_turn(const quaternion& a, const quaternion& b, float tolerance, const std::string& what)
    {
        // A negative dot product means the two lie on opposite sides, so b is compared negated.
        // With a = (1, 0, 0, 0) and b = (-1, 0, 0, 0) the product is -1, the sign is -1, and w is
        // compared as 1 against 1.
        const float sign = a.w * b.w + a.axis.x * b.axis.x + a.axis.y * b.axis.y + a.axis.z * b.axis.z < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(a.w, sign * b.w, tolerance) << what;
        EXPECT_NEAR(a.axis.x, sign * b.axis.x, tolerance) << what;
        EXPECT_NEAR(a.axis.y, sign * b.axis.y, tolerance) << what;
        EXPECT_NEAR(a.axis.z, sign * b.axis.z, tolerance) << what;
    }
    // The documents open: a file read for the window is closed again.
    static int32_t documents_open()
    {
        // Walks from one open document to the next until none is left. The number means little
        // alone; tests take it before and after an action and compare.
        int32_t n = 0;
        for (int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, -1); id != DC_DOCUMENT_NONE;
             id = dc_document_find_f(id, -1))
            ++n;
        return n;
    }
    static std::string text_of(sew_skeleton_edit_window_class* window, int16_t item)
    {
        // One byte more than the limit passed below, so text of the full 256 characters still has
        // room for its ending zero.
        char text[257] = "";
        window->item_string_get(item, text, 256);
        return text;
    }

    // The dancer being edited. Its handle stays the same through a test, while the skeleton it
    // leads to can be replaced when the dancer is given its own copy.
    DT_DATA_HEADER_TYPE_STRUCT** figure = nullptr;
    // The joint most edits are made on: it has geometry, a length above 0 and a mirror partner. It
    // starts at -1, which the search in SetUp also uses to tell that nothing has been found yet.
    int16_t sided = -1;
};

// Goes through one table of items twice, before and after a joint is selected, and then opens
// further windows for what depends on the figure itself: who made its model, and whether the joint
// has a length.
TEST_F(SkeletonEditWindow, WithoutASelectedJointOnlyTheChooserAndItsFrameAreEnabled)
{
    auto* window = open(figure);
    ASSERT_EQ(window->joint_selected_get_f(), -1);
    // The two views keep their places in the template, one above the other.
    ASSERT_NE(window->rendered_view_get_f(), nullptr);
    gm_2d_rect_type above{}, below{};
    window->skeleton_view_get_f()->bounds_get(&above);
    window->rendered_view_get_f()->bounds_get(&below);
    // Window coordinates grow downward, so the upper view's bottom edge must not be greater than
    // the lower view's top edge.
    EXPECT_LE(above.bottom, below.top);
    // The two flags are the expected state without and with a selected joint. An item number plus
    // 1000 is expected to follow the item it is built from, as the length and its counterpart do
    // here and again in the chain figure below.
    struct Case {
        int16_t item;
        bool without, with;
    } cases[] = {
        {SEW_ITEM_JOINT_FRAME, true, true},   {SEW_ITEM_JOINT_CHOOSER, true, true},
        {SEW_ITEM_NAME, false, true},         {SEW_ITEM_LENGTH, false, true},
        {SEW_ITEM_OFFSET_Z, false, true},     {SEW_ITEM_OFFSET_Z + 1, false, true},
        // The mesh items follow the mesh figure, of which there is none; Choose always works.
        {SEW_ITEM_MESH_ORIGIN_LAST, false, false}, {SEW_ITEM_MESH_REMOVE, false, false},
        {SEW_ITEM_MESH_CHOOSE, true, true},   {SEW_ITEM_MESH_FRAME, true, true},
        {SEW_ITEM_LENGTH + 1000, false, true}, {SEW_ITEM_OFFSET_X + 1000, false, true},
        {SEW_ITEM_PARENT_CHOOSER, false, true}, {SEW_ITEM_PARENT_FIRST, false, true},
        {SEW_ITEM_JOINT_ID, false, true},
    };
    for (const Case& c : cases) EXPECT_EQ(window->item_is_enabled_f(c.item) != 0, c.without) << c.item;
    select(window, sided);
    for (const Case& c : cases) EXPECT_EQ(window->item_is_enabled_f(c.item) != 0, c.with) << c.item;
    vw_view_window_dispose(window->window_id_get_f());

    // Only the built-in body's figure shows the internal names.
    for (int32_t creator : {SK_MODEL_CREATOR_MALE, int32_t(fourcc("OVFG"))}) {
        // The creator is written before the window opens, since the window decides from the figure
        // whether to show the two items. The second value in the list stands for a figure by
        // another creator.
        sk_skeleton_model_creator_set(dr_dancer_skeleton_get_f(figure), creator);
        auto* shown = open(figure);
        const bool male = creator == SK_MODEL_CREATOR_MALE;
        for (int16_t item : {SEW_ITEM_INTERNAL_LABEL, SEW_ITEM_INTERNAL_NAME}) {
            ve_view_class* view = shown->child_find_f(item);
            ASSERT_NE(view, nullptr) << item;
            EXPECT_EQ(view->visable_get_f() != 0, male) << item;
        }
        vw_view_window_dispose(shown->window_id_get_f());
    }

    // A chain figure has no joint length to scale by.
    auto* chain = open(dn_dancer_hndl_indexed_get_f(document, 0));
    select(chain, 1);
    EXPECT_TRUE(chain->item_is_enabled_f(SEW_ITEM_NAME));
    EXPECT_FALSE(chain->item_is_enabled_f(SEW_ITEM_LENGTH)) << "a joint of length 0";
    EXPECT_FALSE(chain->item_is_enabled_f(SEW_ITEM_LENGTH + 1000));
}

// Follows the length through a fixed run: the start value, 1.5 times, 2 times, then Undo to the
// start, Undo to 2 times, and Undo to the start again. Had each typed value been its own step, the
// first Undo would have stopped at 1.5 times.
TEST_F(SkeletonEditWindow, EditsThroughOneItemAreOneUndoStepAndAnotherItemStartsTheNext)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    select(window, sided);
    // The window shows lengths multiplied by this scale, so text to be typed is the stored length
    // times s, while results read from the skeleton are compared without it.
    const float s = window->scale_get_f();
    const float before = length_of(skeleton, sided);
    const std::string name = name_of(skeleton, sided);
    char text[32] = "";
    std::snprintf(text, sizeof text, "%.3f", double(before * s * 1.5f));
    type(window, SEW_ITEM_LENGTH, text);
    std::snprintf(text, sizeof text, "%.3f", double(before * s * 2.0f));
    type(window, SEW_ITEM_LENGTH, text);
    // The typed text has three decimals, so the stored length can be off by the rounding; hence a
    // tolerance of one percent of the length.
    EXPECT_NEAR(length_of(skeleton, sided), 2.0f * before, 0.01f * before);
    press(window, SEW_ITEM_UNDO);
    EXPECT_NEAR(length_of(skeleton, sided), before, 1e-4f) << "both length edits undone at once";
    press(window, SEW_ITEM_UNDO);
    EXPECT_NEAR(length_of(skeleton, sided), 2.0f * before, 0.01f * before) << "a second Undo redoes";
    // Leaves the joint at its unedited length, so the next part starts from the same point as the
    // first.
    press(window, SEW_ITEM_UNDO);

    // A length edit, then a name edit: Undo gives back only the name.
    std::snprintf(text, sizeof text, "%.3f", double(before * s * 1.5f));
    type(window, SEW_ITEM_LENGTH, text);
    // A different item than the one before, so a new snapshot is taken here that already holds the
    // edited length. Undo then brings back the old name but leaves the length at 1.5 times.
    type(window, SEW_ITEM_NAME, "Renamed");
    EXPECT_EQ(name_of(skeleton, sided), "Renamed");
    press(window, SEW_ITEM_UNDO);
    EXPECT_EQ(name_of(skeleton, sided), name);
    EXPECT_NEAR(length_of(skeleton, sided), 1.5f * before, 0.01f * before);

    // Typing 0, or a length beyond three times the unedited one, changes nothing.
    const float now = length_of(skeleton, sided);
    // The lower limit is 0.01, or the joint's own length if that is smaller: a length of 0.2 gives
    // 0.01, a length of 0.004 gives 0.004. The upper limit counts from the unedited length,
    // although the joint is now 1.5 times as long; with a length of 0.2 and a scale of 1 it is
    // 0.6.
    EXPECT_FLOAT_EQ(window->length_minimum_get_f(), std::min(0.01f, before));
    EXPECT_NEAR(window->length_maximum_get_f(), 3.0f * s * before, 1e-5f);
    for (const char* refused : {"0", "100000", "abc"}) {
        type(window, SEW_ITEM_LENGTH, refused);
        EXPECT_FLOAT_EQ(length_of(skeleton, sided), now) << refused;
    }
    // Refused input may leave an error pending, which is cleared before the test ends.
    em_error_count_set(0);
}

// Works on the joint and its mirror partner together: an accepted offset must reach both, and a
// refused one must leave the record of the entire skeleton unchanged.
TEST_F(SkeletonEditWindow, OffsetsGoMirroredToThePartnerAndOffsetsThatCannotBeStoredAreRefused)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    select(window, sided);
    const int16_t partner = skj_joint_mirror_get_f(skeleton, sided);
    const float s = window->scale_get_f();
    // Mirror mode is just the value of this item. No message is sent; the value is looked up when
    // an edit is made.
    window->item_value_set_e(SEW_ITEM_MIRROR, 1);
    // Display units: the stored offset is the typed one divided by the display scale.
    auto put = [&](const char* x, const char* y, const char* z) {
        // The texts must be shorter than 31 characters: strncpy then fills the rest of the buffer
        // with zeros, which ends the string.
        char cx[32], cy[32], cz[32];
        std::strncpy(cx, x, 31);
        std::strncpy(cy, y, 31);
        std::strncpy(cz, z, 31);
        window->item_string_set_e(SEW_ITEM_OFFSET_X, cx);
        window->item_string_set_e(SEW_ITEM_OFFSET_Y, cy);
        window->item_string_set_e(SEW_ITEM_OFFSET_Z, cz);
        // One message from the X field is enough, because the window reads the three fields
        // together when any part of the offset is edited. They are filled in first so that no
        // half-typed offset is stored.
        window->childs_message_f(window->child_find_f(SEW_ITEM_OFFSET_X), 0, 0);
    };
    put("0.5", "0.25", "0");
    // The mirror plane lies across x, so x changes its sign and y and z are kept: (0.5, 0.25, 0)
    // on the joint becomes (-0.5, 0.25, 0) on the partner, both in display units.
    const coord3 mine = offset_of(skeleton, sided), theirs = offset_of(skeleton, partner);
    EXPECT_NEAR(mine.x * s, 0.5f, 1e-4f);
    EXPECT_NEAR(mine.y * s, 0.25f, 1e-4f);
    EXPECT_NEAR(theirs.x * s, -0.5f, 1e-4f);
    EXPECT_NEAR(theirs.y * s, 0.25f, 1e-4f);
    EXPECT_NEAR(theirs.z, 0.0f, 1e-6f);
    EXPECT_FALSE(em_error_occurred_f());

    // A field that does not read as a number, and a component beyond what the stored
    // fixed-point offset holds, store nothing; the second says why.
    struct Case {
        std::string x;
        // The numbers are multiplied by s because the window divides by it again: the offsets it
        // would have to store are 2.5 and -2.25, one out of range on either side.
        bool error;
    } cases[] = {{"abc", false}, {std::to_string(2.5 * s), true}, {std::to_string(-2.25 * s), true}};
    for (const Case& c : cases) {
        const std::string before = record_image(skeleton);
        // Cleared for each case, so the error seen afterwards can only come from this entry.
        em_error_count_set(0);
        put(c.x.c_str(), "0.25", "0");
        // Comparing inside EXPECT_TRUE makes a failure print the typed text and not two long
        // binary strings.
        EXPECT_TRUE(record_image(skeleton) == before) << c.x;
        EXPECT_EQ(em_error_occurred_f() != 0, c.error) << c.x;
        if (c.error) {
            char message[256] = "";
            em_error_message_get(message, sizeof message);
            EXPECT_NE(std::string(message).find("offset"), std::string::npos) << message;
        }
    }
    em_error_count_set(0);
}

// The refusal is tried on the root, which has the other joints of the figure below it: once with
// itself as the parent and once with sided, a joint further down. Either choice would close the
// parent chain into a loop.
TEST_F(SkeletonEditWindow, AJointCannotBecomeItsOwnOrItsDescendantsChild)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    select(window, root);
    const std::string before = record_image(skeleton);
    for (int16_t parent : {root, sided}) {
        em_error_count_set(0);
        // Changes what the chooser shows but not the skeleton; the press on the next line asks the
        // window to carry it out.
        window->parent_chooser_get_f()->joint_selected_set(parent);
        press(window, SEW_ITEM_PARENT_CHOOSER);
        char message[256] = "";
        ASSERT_TRUE(em_error_occurred_f()) << parent;
        em_error_message_get(message, sizeof message);
        EXPECT_STREQ(message, "Can't make joint the parent of itself or one of its descendents");
        // The root has no parent, so going back to the old parent means the chooser shows -1.
        EXPECT_EQ(window->parent_chooser_get_f()->joint_selected_get_f(), -1) << "the old parent again";
        EXPECT_TRUE(record_image(skeleton) == before);
    }
    em_error_count_set(0);
    // Detaching a joint keeps where it stands.
    select(window, sided);
    // A joint's offset counts from its parent, and the total adds up the chain. Clearing the
    // parent alone would drop the ancestors' share, so the window must fold it into the joint's
    // own offset. For example, with the parent at (0, 1, 0) and an offset of (0.2, 0, 0), the
    // detached joint needs an offset of (0.2, 1, 0).
    coord3 total_before{}, total_after{};
    skj_joint_total_offset_get(skeleton, sided, &total_before);
    window->parent_chooser_get_f()->joint_selected_set(-1);
    press(window, SEW_ITEM_PARENT_CHOOSER);
    EXPECT_EQ(skj_joint_ptr_get_f(skeleton, sided)->parent_id, -1);
    skj_joint_total_offset_get(skeleton, sided, &total_after);
    EXPECT_NEAR(total_after.x, total_before.x, 1e-5f);
    EXPECT_NEAR(total_after.y, total_before.y, 1e-5f);
    EXPECT_NEAR(total_after.z, total_before.z, 1e-5f);
}

TEST_F(SkeletonEditWindow, RevertLeavesUnselectedJointsAloneAndCancelRestoresTheRecord)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(figure);
    // Done before the image is taken, because it may put another record in place of the one just
    // fetched; the handle is read again for the same reason. The image must also come before the
    // window opens, since the window adds its unedited copy to the record.
    ASSERT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, figure));
    skeleton = dr_dancer_skeleton_get_f(figure);
    const std::string before = record_image(skeleton);
    auto* window = open(figure);
    const int16_t partner = skj_joint_mirror_get_f(skeleton, sided);
    select(window, sided);
    window->item_value_set_e(SEW_ITEM_MIRROR, 1);
    type(window, SEW_ITEM_NAME, "Renamed");
    window->item_string_set_e(SEW_ITEM_OFFSET_X, const_cast<char*>("0.1"));
    window->childs_message_f(window->child_find_f(SEW_ITEM_OFFSET_X), 0, 0);
    // Kept after the mirrored edit, so the check below can tell a partner left alone from one that
    // was reverted along with the selected joint.
    const coord3 partner_moved = offset_of(skeleton, partner);
    // Revert acts on the selected joint only: the partner keeps its mirrored offset.
    press(window, SEW_ITEM_REVERT);
    EXPECT_NEAR(offset_of(skeleton, partner).x, partner_moved.x, 1e-6f);
    // Revert and Reset take their values from different copies: Revert from the revert copy, Reset
    // further down from the unedited skeleton. Each check reads the copy that belongs to the
    // button pressed.
    coord3 original{};
    skj_joint_offset_get_e(window->revert_copy_get_f(), sided, &original);
    EXPECT_NEAR(offset_of(skeleton, sided).x, original.x, 1e-6f);
    // Reset likewise: back to the unedited copy for the selected joint alone.
    window->item_string_set_e(SEW_ITEM_OFFSET_X, const_cast<char*>("0.2"));
    window->childs_message_f(window->child_find_f(SEW_ITEM_OFFSET_X), 0, 0);
    const coord3 partner_again = offset_of(skeleton, partner);
    press(window, SEW_ITEM_RESET);
    EXPECT_NEAR(offset_of(skeleton, partner).x, partner_again.x, 1e-6f);
    skj_joint_offset_get_e(window->original_skeleton_get_f(), sided, &original);
    EXPECT_NEAR(offset_of(skeleton, sided).x, original.x, 1e-6f);

    // Cancel (Escape) puts the whole record back.
    EXPECT_TRUE(record_image(skeleton) != before);
    // The key is posted before the modal run starts, because that call returns once the window is
    // closed and nothing else would end it.
    post_key(27, pl::key_escape);
    EXPECT_FALSE(window->modal_ok_run_f());
    EXPECT_TRUE(record_image(skeleton) == before);
}

// Calls the command function directly, with the last argument choosing what is asked of it: 0
// whether the command can be used, 1 to run it. The selection of the stage window decides the
// first answer and names the dancer for the second.
TEST_F(SkeletonEditWindow, EditSkeletonNeedsAFirstDancerAndRunsTheWindowUntilOkOrCancel)
{
    const int32_t window = stage_window(document);
    ASSERT_NE(window, -1);
    DS_DANCE_SELECTION_TYPE_STRUCT** none = dn_dance_selection_create_f();
    dn_dance_window_selection_set(window, none);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 0), 0) << "no first dancer";
    dn_dance_selection_dispose(none);
    DS_DANCE_SELECTION_TYPE_STRUCT** mine = dn_dance_selection_create_f();
    ASSERT_FALSE(dn_dance_selection_insert_e(mine, dt_data_id_get_f(figure), 0, 1));
    dn_dance_window_selection_set(window, mine);
    // The selection can be disposed of at once, while the window goes on using what it was given
    // in the calls below.
    dn_dance_selection_dispose(mine);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 0), 1);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 2), 255);

    // The window runs modally until Escape (Cancel) or Return (OK) ends it. Cancel leaves
    // the record as it was; OK keeps what the window made in it (its unedited copy).
    ASSERT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, figure));
    const std::string before = record_image(dr_dancer_skeleton_get_f(figure));
    post_key(27, pl::key_escape);
    // Does not return until the window is closed, so the key that closes it is already waiting.
    // The result is 1 for Cancel as well as for OK; the difference shows in the record alone.
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 1), 1);
    EXPECT_TRUE(record_image(dr_dancer_skeleton_get_f(figure)) == before);
    post_key(13, pl::key_return);
    EXPECT_EQ(drc_command_function_edit_skeleton_f(SEW_COMMAND_EDIT_SKELETON, 0, window, 1), 1);
    EXPECT_TRUE(record_image(dr_dancer_skeleton_get_f(figure)) != before);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(SkeletonEditWindow, ADancerOnTheSharedFigureGetsItsOwnCopyThatStaysAfterCancel)
{
    // A new dancer stands on the shared reference figure, which no edit may touch.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
    ASSERT_NE(dancer, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** shared = dr_dancer_skeleton_get_f(dancer);
    ASSERT_NE(shared, nullptr);
    // No skeleton is stored inside the dancer yet, so the one found above must come from outside
    // it. That makes the checks for a separate copy below meaningful.
    ASSERT_EQ(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON), nullptr);
    const std::string reference = record_image(shared);

    auto* window = open(dancer);
    // Asked for again after opening, since opening is what gives the dancer its copy. The three
    // checks that follow look at it from different sides: it is not the shared record, it is
    // stored in the dancer, and the window edits it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = dr_dancer_skeleton_get_f(dancer);
    EXPECT_NE(own, shared);
    EXPECT_EQ(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON), own);
    EXPECT_EQ(window->skeleton_get_f(), own);
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_FALSE(ky_keyframe_skeleton_file_identifier_get_f(dancer, &file)) << "no file reference left";
    select(window, sided);
    type(window, SEW_ITEM_NAME, "Renamed");
    post_key(27, pl::key_escape);
    EXPECT_FALSE(window->modal_ok_run_f());
    // The copy stays with the dancer; the shared figure never changed.
    EXPECT_EQ(dr_dancer_skeleton_get_f(dancer), own);
    EXPECT_NE(name_of(own, sided), "Renamed");
    EXPECT_TRUE(record_image(shared) == reference);
}

// Keeps the two records apart: the axis widgets change the pose held by the skeleton view, while
// the skeleton with its limits and locks must stay as it is. Images of the skeleton taken around
// the widget messages prove the second half.
TEST_F(SkeletonEditWindow, TheAxisWidgetsShowTheTwistAboutEachAxisAndTurnThePoseOnly)
{
    // The readout: the twist about each axis, within ±180.
    struct Reading {
        // The angle the turn is made with, which may lie outside the range shown. A turn of 200
        // degrees about x reads as 200 - 360 = -160, and the other two axes read 0.
        float degrees;
        coord3 about;
        float shown[3];
    } readings[] = {
        {90, {0, 1, 0}, {0, 90, 0}},
        {200, {1, 0, 0}, {-160, 0, 0}},
        {-45, {0, 0, 1}, {0, 0, -45}},
        {0, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Reading& r : readings)
        for (int16_t axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(sew_twist_angle_get_f(turn(r.degrees, r.about), axis), r.shown[axis], 1e-3f)
                << r.degrees << " axis " << axis;

    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    // Opens the full range and removes the locks on the three axes, so that the readings below are
    // not held back by whatever limits the figure came with.
    for (int16_t axis = 0; axis < 3; ++axis) {
        skj_joint_limits_set(skeleton, sided, char(axis), 180.0f, -180.0f);
        skj_joint_angle_axis_lock_set(skeleton, sided, char(axis), 0);
    }
    jsv_joint_selection_view* view = window->skeleton_view_get_f();
    const quaternion about_y = turn(90, {0, 1, 0});
    // Posed before the joint is selected, so the widgets have to pick up the 90 degrees from the
    // selection itself.
    view->joint_orientation_float_set(sided, &about_y);
    select(window, sided);
    for (int16_t axis = 0; axis < 3; ++axis) {
        aew_axis_edit_widget* widget = window->axis_widget_get_f(axis);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->dial_get_f()->enable_get_f()) << axis;
        EXPECT_NEAR(widget->float_value_get_f(), axis == 1 ? 90.0f : 0.0f, 0.05f) << axis;
    }
    // A twist beyond the joint's limits shows at the nearer one.
    skj_joint_limits_set(skeleton, sided, 1, 45.0f, -10.0f);
    window->update_axes_edit_widgets();
    EXPECT_NEAR(window->axis_widget_get_f(1)->float_value_get_f(), 45.0f, 0.05f);
    skj_joint_limits_set(skeleton, sided, 1, 180.0f, -180.0f);

    // Y set to 30 on a joint turned 90 degrees about x: only the turn about y changes, so
    // the y axis goes where it went; the skeleton record is not touched.
    const quaternion about_x = turn(90, {1, 0, 0});
    view->joint_orientation_float_set(sided, &about_x);
    window->update_axes_edit_widgets();
    // Taken after the limits were put back, so a later difference could only come from the widget
    // messages.
    const std::string image = record_image(skeleton);
    aew_axis_edit_widget* y = window->axis_widget_get_f(1);
    // Sets the number in the widget without telling the window; the message on the next line does
    // that.
    y->float_value_set(30.0f);
    window->childs_message_f(y, SEW_AXIS_MESSAGE_CHANGED, 0);
    quaternion now{};
    view->joint_orientation_float_get(sided, &now);
    EXPECT_NEAR(sew_twist_angle_get_f(now, 1), 30.0f, 0.05f);
    // A turn about y made before the turn about x cannot move the y axis, so the new pose must
    // carry it to the same place as the old one. Setting the angle by replacing the entire pose
    // with 30 degrees about y would fail here.
    expect_near(turned(now, {0, 1, 0}), turned(about_x, {0, 1, 0}), 1e-3f, "the y axis");
    EXPECT_TRUE(record_image(skeleton) == image);
    // The limit handles and the lock leave the skeleton's limits and locks alone.
    for (int32_t message : {0, 1, 2, 3, 4, 5, AEW_MESSAGE_LOCK}) window->childs_message_f(y, message, 1);
    EXPECT_TRUE(record_image(skeleton) == image);
    quaternion after{};
    view->joint_orientation_float_get(sided, &after);
    expect_same_turn(after, now, 1e-6f, "limit and lock messages");

    // The end of a change goes mirrored to the partner, unless it is selected too, and
    // the rendered view takes the pose.
    const int16_t partner = skj_joint_mirror_get_f(skeleton, sided);
    quaternion partner_before{};
    view->joint_orientation_float_get(partner, &partner_before);
    window->item_value_set_e(SEW_ITEM_MIRROR, 1);
    window->childs_message_f(y, SEW_AXIS_MESSAGE_ENDED, 0);
    quaternion mirrored{};
    view->joint_orientation_float_get(partner, &mirrored);
    // Mirroring across x keeps w and the x part and negates the y and z parts. A turn of 30
    // degrees about y becomes -30 for the partner, while a turn about x stays as it is.
    expect_same_turn(mirrored, quaternion{now.w, {now.axis.x, -now.axis.y, -now.axis.z}}, 2e-4f, "the partner");
    if (sew_figure_joint_selection_view_class* rendered = window->rendered_view_get_f()) {
        ASSERT_NE(rendered->pose_copy_get_f(), nullptr);
        quaternion shown{};
        sjv_joint_orientation_float_get(rendered->pose_copy_get_f(), sided, &shown);
        expect_same_turn(shown, now, 1e-6f, "the rendered view's pose");
    } else {
        ADD_FAILURE() << "no rendered view";
    }
    // The partner gets its old pose back, so that a mirrored write in the next step would show up
    // as a difference.
    view->joint_orientation_float_set(partner, &partner_before);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** both = jts_joint_selection_create_f(skeleton);
    jts_joint_selection_set(both, sided, 1);
    jts_joint_selection_set(both, partner, 1);
    view->joints_selection_set_e(both);
    jts_joint_selection_dispose(both);
    window->childs_message_f(y, SEW_AXIS_MESSAGE_ENDED, 0);
    view->joint_orientation_float_get(partner, &after);
    expect_same_turn(after, partner_before, 1e-6f, "a selected partner");

    // Two joints selected: the widgets are off, angle changes are ignored and the axes
    // view shows the view's own frame under its general title.
    window->childs_selection_changed(view, view, 0);
    EXPECT_FALSE(window->axis_widget_get_f(0)->dial_get_f()->enable_get_f());
    char title[ST_STRING_SIZE] = "";
    st_string_get_f(title, SEW_TEXT_AXES_VIEW_TITLE);
    // If the text could not be found, both titles might be empty and the comparison would prove
    // nothing.
    ASSERT_NE(title[0], 0);
    EXPECT_STREQ(window->axes_view_get_f()->title_get_f(), title);
    view->joint_orientation_float_get(sided, &now);
    window->handle_axis_angles_changed(2, 60.0f);
    view->joint_orientation_float_get(sided, &after);
    expect_same_turn(after, now, 1e-6f, "with two joints selected");
}

// The edit moves a joint's turn out of the pose and into the skeleton's rest orientation. Its
// facing is pose times rest: with pose q and rest r it is q times r, and afterwards the pose is no
// turn and the rest is q times r, which gives the same facing. The test records place and facing
// for the joints of the figure and compares them after the press.
TEST_F(SkeletonEditWindow, ZeroOrientationKeepsTheFigureWhereItStandsAndZeroesThePoseOfItsJoints)
{
    auto* window = open(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    jsv_joint_selection_view* view = window->skeleton_view_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = view->joints_values_get_f();
    ASSERT_NE(pose, nullptr);
    const int16_t count = skj_joint_count_get_f(skeleton);
    // Every joint turned, each its own way, by turns that the pose's fixed point holds
    // exactly (of quarters and thirds of a turn), so that only the edit is measured.
    const quaternion turns[] = {{0.5f, {0.5f, 0.5f, 0.5f}}, {0.5f, {-0.5f, 0.5f, -0.5f}}, {0.0f, {1.0f, 0.0f, 0.0f}},
                                {0.5f, {0.5f, -0.5f, 0.5f}}, {0.0f, {0.0f, 0.0f, 1.0f}}, {0.5f, {-0.5f, -0.5f, -0.5f}}};
    // The six turns repeat along the joint list, so joint 7 gets the turn at index 1 and joints
    // next to each other in the list differ.
    for (int16_t j = 0; j < count; ++j) view->joint_orientation_float_set(j, &turns[j % 6]);
    select(window, sided);
    // What the figure shows: where each joint stands and which way its geometry faces.
    auto place = [&](int16_t joint) {
        // The joint's own origin, carried through the pose, is the place where the joint stands.
        coord3 origin{0, 0, 0}, out{};
        sjv_joint_coord_transform(pose, joint, &origin, &out, 1);
        return out;
    };
    auto facing = [&](int16_t joint) {
        // The rest orientation starts as no turn, so a joint without one counts as unturned in the
        // product below. The order of that product matters: the rest turn acts on the geometry
        // first and the pose's turn on the result.
        quaternion world{1, {0, 0, 0}}, zero{1, {0, 0, 0}}, out{1, {0, 0, 0}};
        sjv_joint_total_xfms_get(pose, joint, &world);
        skj_joint_zero_orientation_get_f(skeleton, joint, &zero);
        qt_multiply(&out, &world, &zero);
        return out;
    };
    std::vector<coord3> places;
    std::vector<quaternion> facings, poses;
    for (int16_t j = 0; j < count; ++j) {
        places.push_back(place(j));
        facings.push_back(facing(j));
        quaternion q{};
        sjv_joint_orientation_float_get(pose, j, &q);
        poses.push_back(q);
    }
    // Builds the same set of joints the button works on, the selected one and those below it, to
    // know later which poses should have become zero.
    JTS_JOINTS_SELECTION_TYPE_STRUCT** set = jts_joint_selection_create_f(skeleton);
    jts_joint_selection_set(set, sided, 1);
    jts_selection_decendents_set_f(skeleton, set, set, 1);
    // The expected set includes the descendants, so the window's option for them has to be on
    // without the test setting it.
    ASSERT_TRUE(window->item_value_get_f(SEW_ITEM_ZERO_DESCENDANTS));

    press(window, SEW_ITEM_ZERO_ORIENTATION);
    EXPECT_FALSE(em_error_occurred_f());
    for (int16_t j = 0; j < count; ++j) {
        const std::string what = "joint " + std::to_string(j);
        expect_near(place(j), places[size_t(j)], 1e-4f, what);
        expect_same_turn(facing(j), facings[size_t(j)], 1e-4f, what);
        quaternion q{};
        sjv_joint_orientation_float_get(pose, j, &q);
        // A joint outside the set but attached to one inside it may have to take a different pose
        // to go on facing the same way. Such a joint is therefore not held to its old pose; the
        // rest are.
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton, j, &parent);
        if (jts_joint_selection_get_f(set, j))
            expect_same_turn(q, quaternion{1, {0, 0, 0}}, 1e-4f, what + " of the set");
        else if (parent == -1 || !jts_joint_selection_get_f(set, parent))
            expect_same_turn(q, poses[size_t(j)], 1e-6f, what + " outside the set");
    }
    jts_joint_selection_dispose(set);
    // It was one edit of the record: Undo takes the rest orientations back.
    quaternion zero{1, {0, 0, 0}};
    ASSERT_TRUE(skj_joint_zero_orientation_get_f(skeleton, sided, &zero));
    // A w of 1 or -1 means no turn. Below 0.9999 the rest orientation is a turn of more than about
    // 1.6 degrees, so the Undo that follows has something to take back.
    EXPECT_LT(std::fabs(zero.w), 0.9999f);
    press(window, SEW_ITEM_UNDO);
    // Set back to no turn before reading, so the value from before Undo cannot remain in it if the
    // joint has no rest orientation any more.
    zero = quaternion{1, {0, 0, 0}};
    skj_joint_zero_orientation_get_f(skeleton, sided, &zero);
    expect_same_turn(zero, quaternion{1, {0, 0, 0}}, 1e-6f, "after Undo");
}

TEST_F(SkeletonEditWindow, AMeshFromAOneDancerFileNeedsNoDialogAndItsOriginTakesNoUndoStep)
{
    pl::presenters_use_script();
    const std::string one = one_dancer_file();
    const std::string none = saved(dn_test::dance_document_new(0), "sew_no_dancer.ova");
    auto* window = open(figure);
    // Counted after the two files were made, so documents left open by making them are part of
    // both counts and only those opened for the window can make a difference.
    const int32_t documents_before_files = documents_open();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    EXPECT_FALSE(window->item_is_enabled_f(SEW_ITEM_MESH_REMOVE));
    EXPECT_TRUE(window->item_is_enabled_f(SEW_ITEM_MESH_CHOOSE));

    answer(one);
    press(window, SEW_ITEM_MESH_CHOOSE);
    // One answer was queued and one was used, so the file dialog came up.
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    EXPECT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** mesh = window->mesh_figure_get_f();
    ASSERT_NE(mesh, nullptr);
    // The mesh figure is stored inside the skeleton record as an element of the dancer kind.
    // Counting those shows whether a new mesh replaced the old one or was added beside it.
    auto meshes = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < dt_data_element_count_get_f(skeleton); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** element = dt_data_element_hndl_get_f(skeleton, i);
            n += element && dt_data_kind_get_f(element) == DT_DATA_KIND_DANCER ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(meshes(), 1);
    // At the origin, unpinned, every joint at transparency 0.3.
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh_skeleton = dr_dancer_skeleton_get_f(mesh);
    ASSERT_NE(mesh_skeleton, nullptr);
    for (int16_t j = 0; j < skj_joint_count_get_f(mesh_skeleton); ++j) {
        jom_joint_material_hndl material = jom_joint_material_get_from_dancer_f(mesh, j);
        ASSERT_NE(material, nullptr) << j;
        EXPECT_FLOAT_EQ((*material)->transparency, SEW_MESH_TRANSPARENCY) << j;
    }
    EXPECT_FALSE(dr_dancer_pin_to_floor_get_f(mesh));
    for (int32_t channel : {DRF_CHANNEL_X, DRF_CHANNEL_VERTICAL, DRF_CHANNEL_Z})
        EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(mesh, 0.0f, channel), 0.0f) << channel;
    for (int16_t item : {int16_t(SEW_ITEM_MESH_REMOVE), int16_t(SEW_ITEM_MESH_SHOW), int16_t(SEW_ITEM_MESH_X),
                         int16_t(SEW_ITEM_MESH_Z + 1000)})
        EXPECT_TRUE(window->item_is_enabled_f(item)) << item;
    EXPECT_TRUE(window->item_value_get_f(SEW_ITEM_MESH_SHOW));
    EXPECT_FALSE(text_of(window, SEW_ITEM_MESH_NAME).empty());

    // The rendered view draws it as a second figure at the mesh's transparency, and only
    // while it is shown.
    sew_figure_joint_selection_view_class* rendered = window->rendered_view_get_f();
    ASSERT_NE(rendered, nullptr);
    auto translucent_draws = [&] {
        // Draws once into a recorder in place of the real renderer. The real one is put back
        // before the function returns, because the recorder ends with the function and the view
        // would be left pointing at it.
        recording_renderer recorder;
        llri_low_level_renderer_intf* real = rendered->renderer_get_f();
        rendered->renderer_set(&recorder);
        EXPECT_TRUE(rendered->objects_submit_f());
        rendered->renderer_set(real);
        int32_t n = 0;
        // The fourth number of the colour is its opacity, and the size is checked before it is
        // read. A float of 0.3 differs from the double 0.3 by about 0.00000001, well inside the
        // tolerance.
        for (const recording_renderer::call& c : recorder.calls)
            if (c.name == "color_diffuse_set" && c.numbers.size() == 4 && std::fabs(c.numbers[3] - 0.3) < 1e-6) ++n;
        return n;
    };
    EXPECT_GT(translucent_draws(), 0);
    window->item_value_set_e(SEW_ITEM_MESH_SHOW, 0);
    press(window, SEW_ITEM_MESH_SHOW);
    EXPECT_FALSE(rendered->mesh_visable_get_f());
    EXPECT_EQ(translucent_draws(), 0);

    // The origin fields move it without an undo step: Undo goes back past them to the
    // skeleton without a mesh.
    DT_DATA_HEADER_TYPE_STRUCT** snapshot = window->undo_snapshot_get_f();
    type(window, SEW_ITEM_MESH_X, "0.5");
    type(window, SEW_ITEM_MESH_HEIGHT, "0.25");
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(window->mesh_figure_get_f(), 0.0f, DRF_CHANNEL_X), 0.5f);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(window->mesh_figure_get_f(), 0.0f, DRF_CHANNEL_VERTICAL), 0.25f);
    EXPECT_EQ(window->undo_snapshot_get_f(), snapshot);
    // The snapshot dates from before the mesh was chosen, so one Undo removes the mesh along with
    // its new origin. The next Undo swaps back and must return the mesh at 0.5, where the origin
    // edit had put it. The mesh is asked for again each time, since its record comes and goes.
    press(window, SEW_ITEM_UNDO);
    EXPECT_EQ(window->mesh_figure_get_f(), nullptr);
    press(window, SEW_ITEM_UNDO);
    ASSERT_NE(window->mesh_figure_get_f(), nullptr);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(window->mesh_figure_get_f(), 0.0f, DRF_CHANNEL_X), 0.5f);

    // Another mesh replaces it; Remove leaves none, with the origin fields off.
    answer(one);
    press(window, SEW_ITEM_MESH_CHOOSE);
    EXPECT_EQ(meshes(), 1);
    // The new mesh starts at the origin and does not take over the 0.5 of the one it replaces.
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(window->mesh_figure_get_f(), 0.0f, DRF_CHANNEL_X), 0.0f);
    EXPECT_TRUE(rendered->mesh_visable_get_f()) << "a new mesh is shown";
    press(window, SEW_ITEM_MESH_REMOVE);
    EXPECT_EQ(meshes(), 0);
    EXPECT_FALSE(window->item_is_enabled_f(SEW_ITEM_MESH_X));
    EXPECT_TRUE(text_of(window, SEW_ITEM_MESH_NAME).empty());

    // A file without figures says so and changes nothing; so does a cancelled choice.
    const std::string before = record_image(skeleton);
    answer(none);
    press(window, SEW_ITEM_MESH_CHOOSE);
    ASSERT_TRUE(em_error_occurred_f());
    char message[256] = "", expected[ST_STRING_SIZE] = "";
    em_error_message_get(message, sizeof message);
    st_string_get_f(expected, SEW_TEXT_NO_FIGURE);
    EXPECT_STREQ(message, expected);
    em_error_count_set(0);
    EXPECT_TRUE(record_image(skeleton) == before);
    answer("");
    press(window, SEW_ITEM_MESH_CHOOSE);
    // Cancelling is not a failure, so unlike the two unusable files it raises no error.
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(record_image(skeleton) == before);
    // Nor does a file that is neither a dance nor a model.
    const std::string text = tv_test_temp_dir() + "/sew_not_a_figure.ova";
    if (FILE* f = std::fopen(text.c_str(), "w")) {
        std::fputs("not a figure\n", f);
        std::fclose(f);
    }
    answer(text);
    press(window, SEW_ITEM_MESH_CHOOSE);
    ASSERT_TRUE(em_error_occurred_f());
    em_error_message_get(message, sizeof message);
    // A file that cannot be read as a figure gives the same message as a dance without one.
    EXPECT_STREQ(message, expected);
    em_error_count_set(0);
    EXPECT_TRUE(record_image(skeleton) == before);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    // The files' documents are closed again.
    EXPECT_EQ(documents_open(), documents_before_files);
}

TEST_F(SkeletonEditWindow, AOneJointFileGivesTheSelectedJointItsGeometryAtScaleOneWithoutARestTurn)
{
    pl::presenters_use_script();
    int16_t source = -1;
    const std::string file = one_joint_file(&source);
    auto* window = open(figure);
    const int32_t documents_before_files = documents_open();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = window->skeleton_get_f();
    // The file holds a duplicate of this joint's geometry, so the image taken here is what the
    // selected joint must have afterwards.
    const std::string shape = record_image(skj_joint_object_3d_get_f(skeleton, source));
    select(window, sided);
    // The joint is given a scale of 1.5 and a rest turn of 30 degrees first. Had they been at 1
    // and no turn from the start, the checks at the end would pass without the window resetting
    // them.
    type(window, SEW_ITEM_UNIFORM_SCALE, "1.5");
    quaternion rest = turn(30, {0, 0, 1});
    skj_joint_zero_orientation_set_e(skeleton, sided, &rest);

    answer(file);
    press(window, SEW_ITEM_GEOMETRY);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(record_image(skj_joint_object_3d_get_f(skeleton, sided)) == shape);
    EXPECT_TRUE(record_image(skj_joint_object_3d_get_f(window->original_skeleton_get_f(), sided)) == shape)
        << "scales start from the new shape";
    coord3 scale{};
    float uniform = 0.0f;
    quaternion zero{};
    ASSERT_TRUE(skj_joint_scale_get_f(skeleton, sided, &scale));
    // A tolerance of 0: the scale is set to 1 outright and not worked out, so no rounding is
    // allowed for.
    expect_near(scale, coord3{1, 1, 1}, 0.0f, "scale");
    ASSERT_TRUE(skj_joint_uniform_scale_get_f(skeleton, sided, &uniform));
    EXPECT_EQ(uniform, 1.0f);
    ASSERT_TRUE(skj_joint_zero_orientation_get_f(skeleton, sided, &zero));
    expect_same_turn(zero, quaternion{1, {0, 0, 0}}, 0.0f, "rest turn");
    // The length field shows the new shape's length.
    float shown = 0.0f;
    ASSERT_TRUE(window->item_float_get_f(SEW_ITEM_LENGTH, &shown));
    // The field is in display units, so the stored length is multiplied by the window's scale
    // before the two are compared.
    EXPECT_NEAR(shown, length_of(skeleton, sided) * window->scale_get_f(), 1e-3f);
    EXPECT_EQ(documents_open(), documents_before_files);
}

// Runs one edit of each kind in a row on the same window, so Cancel has to undo their combined
// effect and not just the last step. The edits build on each other, and their order is part of the
// test.
TEST_F(SkeletonEditWindow, CancelAfterEveryKindOfEditPutsTheRecordBackByteForByte)
{
    pl::presenters_use_script();
    const std::string mesh = one_dancer_file();
    int16_t source = -1;
    const std::string geometry = one_joint_file(&source);
    ASSERT_TRUE(sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(document, figure));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(figure);
    const std::string before = record_image(skeleton);
    auto* window = open(figure);
    select(window, sided);
    window->item_value_set_e(SEW_ITEM_MIRROR, 1);
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    // Zero Orientation changes the record only if the joint is turned in the pose, so this turn is
    // set just before that button is pressed.
    const quaternion posed = turn(40, {1, 1, 0});
    // A slider works like a text item: the value is set first, and the slider's message makes the
    // window store it.
    auto set_slider = [&](int16_t slider, float value) {
        window->slider_float_set(slider, value);
        window->childs_message_f(window->child_find_f(slider), 0, 0);
    };
    const std::vector<std::pair<std::string, std::function<void()>>> edits = {
        {"name", [&] { type(window, SEW_ITEM_NAME, "Renamed"); }},
        {"internal name", [&] { type(window, SEW_ITEM_INTERNAL_NAME, "Inner"); }},
        {"length", [&] { set_slider(SEW_ITEM_LENGTH_SLIDER, window->length_maximum_get_f() * 0.6f); }},
        {"uniform scale", [&] { type(window, SEW_ITEM_UNIFORM_SCALE, "1.25"); }},
        {"scale", [&] { set_slider(21, 2.0f); }},
        {"pivot point", [&] { type(window, SEW_ITEM_PIVOT_Y, "0.05"); }},
        {"offset", [&] { type(window, SEW_ITEM_OFFSET_Z, "0.1"); }},
        {"zero orientation",
         [&] {
             window->skeleton_view_get_f()->joint_orientation_float_set(sided, &posed);
             press(window, SEW_ITEM_ZERO_ORIENTATION);
         }},
        {"mesh",
         [&] {
             answer(mesh);
             press(window, SEW_ITEM_MESH_CHOOSE);
             type(window, SEW_ITEM_MESH_Z, "0.75");
         }},
        {"geometry",
         [&] {
             answer(geometry);
             press(window, SEW_ITEM_GEOMETRY);
         }},
        {"reset", [&] { press(window, SEW_ITEM_RESET); }},
        {"parent",
         [&] {
             // This step needs a joint that does not already have the root as its parent;
             // otherwise the record would stay the same and the loop below would report it.
             window->parent_chooser_get_f()->joint_selected_set(root);
             press(window, SEW_ITEM_PARENT_CHOOSER);
         }},
        {"revert", [&] { press(window, SEW_ITEM_REVERT); }},
        {"undo", [&] { press(window, SEW_ITEM_UNDO); }},
    };
    for (const auto& [what, edit] : edits) {
        // Taken anew for each edit, so a step is compared with the one before it and not with the
        // start. The last step, Undo, passes because it takes back the Revert made just before.
        const std::string image = record_image(skeleton);
        edit();
        EXPECT_FALSE(em_error_occurred_f()) << what;
        EXPECT_TRUE(record_image(skeleton) != image) << what << " changed nothing";
    }
    post_key(27, pl::key_escape);
    EXPECT_FALSE(window->modal_ok_run_f());
    EXPECT_TRUE(record_image(skeleton) == before);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

// Follows the mesh through its full path: chosen in the window, kept by OK, written with the dance
// and found again in the document read from that file.
TEST_F(SkeletonEditWindow, AMeshKeptInTheFigureIsSavedWithTheDanceAndDrawnAgainWhenItIsRead)
{
    pl::presenters_use_script();
    const std::string mesh = one_dancer_file();
    auto* window = open(figure);
    answer(mesh);
    press(window, SEW_ITEM_MESH_CHOOSE);
    type(window, SEW_ITEM_MESH_Z, "0.75");
    ASSERT_NE(window->mesh_figure_get_f(), nullptr);
    post_key(13, pl::key_return);
    ASSERT_TRUE(window->modal_ok_run_f());

    const std::string path = saved(document, "sew_with_mesh.ova");
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    const int32_t read = amf_animation_file_read_f(&file, 1, 0);
    ASSERT_GE(read, 0);
    EXPECT_FALSE(em_error_occurred_f());
    // The edited figure was the last dancer when the dance was saved, so it is looked for at the
    // end of the list here too.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(read, dn_dancer_count_get_f(read) - 1);
    ASSERT_NE(dancer, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** kept = sew_skeleton_mesh_figure_get_f(dr_dancer_skeleton_get_f(dancer));
    ASSERT_NE(kept, nullptr);
    // An origin of 0.75 shows that the edit made after choosing the mesh was saved too, since a
    // newly chosen mesh stands at 0.
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(kept, 0.0f, DRF_CHANNEL_Z), 0.75f);
    ASSERT_NE(dr_dancer_skeleton_get_f(kept), nullptr);
    // The mesh came from a file with the full reference figure, so more than one joint shows that
    // its skeleton was saved inside it.
    EXPECT_GT(skj_joint_count_get_f(dr_dancer_skeleton_get_f(kept)), 1);
    dc_document_dispose_f(read, 0);
}

} // namespace
