// The animation API: rates at the boundary, figures added and found, the altitude fix of
// imported figures, saving natively or through an output filter, opening (shared with
// an open document), the skeleton search, and key arrays that an importer fills a frame
// at a time.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "anm_animation_api.h"
#include "chn_channels.h"
#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "dnd_dance_document.h"
#include "drf_dancer_frame.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "mdh_model_file_hooks.h"
#include "mm_handle_growth.h"
#include "sdc_skeleton_document.h"
#include "tv_test_support.h"

using namespace dn_test;

namespace {

// No filter is registered for this format at the start of a test, so the saving test can try the
// same code first without a filter and then with one.
const int32_t kMotion = int32_t(fourcc("MOTx"));
int g_output_calls = 0;
// A filter that writes nothing: it answers the output selector with 3, which differs from the 1
// that a native save gives, so a caller that passed on its own answer instead of the filter's
// would be noticed.
int32_t output_filter(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    // Other selectors are declined before the count goes up, so g_output_calls counts requests to
    // write and not queries.
    if (selector != EF_SELECTOR_OUTPUT) return FLT_NOT_HANDLED;
    ++g_output_calls;
    return 3;
}

// The open documents, the registered filters and the pending error are shared by the whole
// process, so the fixture clears them around each test; files go into a temporary directory of the
// test's own.
class AnimationApi : public DanceTest {
protected:
    void SetUp() override
    {
        dc_test_reset();
        DanceTest::SetUp();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        dnd_dance_document_kind_install();
        flt_test_reset();
        mdh_model_file_hooks_install();
        efo_export_file_options_types_register();
        root_ = tv_test_temp_dir();
        g_output_calls = 0;
    }
    void TearDown() override
    {
        // A document can have several users, and one dispose gives up one of them. The loop
        // repeats until the handle is gone or the dispose answers 0 or less, which also ends it
        // for a document that refuses to close.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        flt_test_reset();
        dc_test_reset();
        // An error left pending would make the next test fail far from its cause, since adding a
        // figure is refused while one is pending.
        em_error_reset();
        DanceTest::TearDown();
    }
    // The file need not exist yet: the saving test names its targets this way before writing them.
    // A path that cannot be turned into an identifier is recorded as a failure, but the test goes
    // on.
    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name) const
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str()));
        return file;
    }
    // Gives an empty string when no error is pending, so it can be appended to any assertion to
    // show why a call failed.
    static std::string pending_error()
    {
        char text[256] = "";
        if (em_error_occurred_f()) em_error_message_get(text, sizeof text);
        return text;
    }
    std::string root_;
};

// The setter multiplies by 60 and drops the fraction, and the reader divides the stored whole
// number by 60, so a rate can come back slightly lower than it was set.
TEST_F(AnimationApi, RatesCrossInFramesASecondAndAreKeptInFramesAMinute)
{
    const intptr_t animation = anm_animation_create_f();
    ASSERT_NE(animation, ANM_ANIMATION_NONE);
    struct Case {
        float set;
        int32_t stored;
        float read;
    };
    // 23.976 is the case that tells truncation from rounding: 23.976 * 60 = 1438.56 is stored as
    // 1438, where rounding would give 1439, and 1438 / 60 reads back as 23.966667. 29.97 * 60 =
    // 1798.2 gives 1798 either way.
    const Case cases[] = {
        {30.0f, 1800, 30.0f},
        {23.976f, 1438, 23.966667f},   // truncated, not rounded
        {29.97f, 1798, 29.966667f},
        {3.0f, 180, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        anm_animation_frame_rate_set(animation, c.set);
        // An animation is the id of its dance document in a wider integer, so the cast is enough
        // to call the dance functions on it.
        EXPECT_EQ(dn_dance_frame_rate_get_f(int32_t(animation)), c.stored);
        EXPECT_NEAR(anm_animation_frame_rate_get_f(animation), c.read, 1e-5f);
    }
    // No dance: the rate reader's 1 a minute, and the setter does nothing.
    anm_animation_frame_rate_set(ANM_ANIMATION_NONE, 12.0f);
    EXPECT_NEAR(anm_animation_frame_rate_get_f(ANM_ANIMATION_NONE), 1.0f / 60.0f, 1e-7f);
    EXPECT_EQ(anm_animation_number_of_frames_get_f(ANM_ANIMATION_NONE), 0);
    EXPECT_EQ(anm_animation_figure_count_get_f(ANM_ANIMATION_NONE), 0);
    EXPECT_EQ(anm_animation_figure_get_by_index_f(ANM_ANIMATION_NONE, 0), nullptr);
    anm_animation_dispose(animation);
    // The animation was the document's only user, so a single dispose closes it; compare the
    // shared document further down.
    EXPECT_EQ(dc_document_hndl_get_f(int32_t(animation)), nullptr);
}

TEST_F(AnimationApi, FiguresAreAddedInOrderAndFoundByIndexAndName)
{
    const intptr_t animation = anm_animation_create_f();
    // The dance takes over the skeleton, which is why the test never disposes it. The last
    // argument marks the figure as imported and decides how its joints are keyed.
    DT_DATA_HEADER_TYPE_STRUCT** first = anm_animation_figure_add_f(animation, chain_skeleton(3), 1);
    ASSERT_NE(first, nullptr) << pending_error();
    DT_DATA_HEADER_TYPE_STRUCT** second = anm_animation_figure_add_f(animation, chain_skeleton(2), 0);
    ASSERT_NE(second, nullptr) << pending_error();
    EXPECT_EQ(anm_animation_figure_count_get_f(animation), 2);
    EXPECT_EQ(anm_animation_figure_get_by_index_f(animation, 0), first);
    EXPECT_EQ(anm_animation_figure_get_by_index_f(animation, 1), second);
    EXPECT_EQ(anm_animation_figure_get_by_index_f(animation, 2), nullptr);   // the count
    EXPECT_EQ(anm_animation_figure_get_by_index_f(animation, -1), nullptr);
    // Ids count from 0 in the order of adding, so the second figure has id 1.
    EXPECT_EQ(dr_dancer_id_get_f(second), 1);
    // Imported figures key their joints one channel each.
    EXPECT_TRUE(chn_channels_orientation_separate_check_f(first));
    EXPECT_FALSE(chn_channels_orientation_separate_check_f(second));
    char name[DR_DANCER_NAME_SIZE];
    // The name was given by the dance, not by the test, so it is read back before it is searched
    // for.
    dr_dancer_name_get(second, name);
    EXPECT_EQ(anm_animation_figure_get_by_name_f(animation, name), second);
    EXPECT_EQ(anm_animation_figure_get_by_name_f(animation, "Nobody"), nullptr);

    // With an error pending nothing is added and the skeleton stays the caller's.
    DT_DATA_DIRECTORY_TYPE_STRUCT** kept = chain_skeleton(2);
    // The skeleton above was made while no error was pending, so the null below can only come from
    // the refusal to add.
    em_error_report_with_string("earlier failure");
    EXPECT_EQ(anm_animation_figure_add_f(animation, kept, 0), nullptr);
    // Cleared before the next add, whose null must come from the missing dance and not from this
    // error.
    em_error_reset();
    EXPECT_EQ(anm_animation_figure_count_get_f(animation), 2);
    // Still being of the skeleton kind shows that the refused add did not dispose it.
    EXPECT_EQ(dt_data_kind_get_f(kept), DT_DATA_KIND_SKELETON);
    // Handed to no dance, the skeleton is given up.
    EXPECT_EQ(anm_animation_figure_add_f(ANM_ANIMATION_NONE, kept, 0), nullptr);
    EXPECT_NE(dt_data_kind_get_f(kept), DT_DATA_KIND_SKELETON);
    anm_animation_dispose(animation);
}

TEST_F(AnimationApi, AFigureNamedAfterAFigureFileIsAddedFromThatFile)
{
    std::filesystem::create_directories(root_ + "/shipped");
    // The environment leads the search by name to the test's own folders, so the result does not
    // depend on figures installed on the machine.
    setenv("TERVALY_FIGURES_DIR", (root_ + "/shipped").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    const std::string path = root_ + "/shipped/Six.ovs";
    std::fclose(std::fopen(path.c_str(), "w"));
    FM_FILE_IDENTIFIER_TYPE figure{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&figure, path.c_str()));
    DT_DATA_DIRECTORY_TYPE_STRUCT** six = chain_skeleton(6);
    // Functions ending in _e answer true on failure, so ASSERT_FALSE here means that the save
    // worked.
    ASSERT_FALSE(sdc_skeleton_file_save_e(six, &figure));
    // Saving leaves the skeleton with the caller, unlike adding it to a dance.
    dt_data_dispose(six);

    const intptr_t animation = anm_animation_create_f();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = anm_animation_figure_add_by_name_f(animation, "Six", 1);
    ASSERT_NE(dancer, nullptr) << pending_error();
    EXPECT_EQ(anm_animation_figure_get_by_name_f(animation, "Six"), dancer);
    // Six joints show that the skeleton came from the file, not from some default figure that
    // merely took the name.
    EXPECT_EQ(skj_joint_count_get_f(dr_dancer_skeleton_get_f(dancer)), 6);
    EXPECT_TRUE(chn_channels_orientation_separate_check_f(dancer));
    EXPECT_EQ(anm_animation_figure_add_by_name_f(animation, "Nobody", 1), nullptr);
    EXPECT_EQ(anm_animation_figure_count_get_f(animation), 1);
    em_error_reset();
    anm_animation_dispose(animation);
    // The environment belongs to the process, so the variables are removed for the tests that
    // follow.
    unsetenv("TERVALY_FIGURES_DIR");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(AnimationApi, TheChannelsImportersWriteKeepTheirUnitsAndNeighbours)
{
    const intptr_t animation = anm_animation_create_f();
    DT_DATA_HEADER_TYPE_STRUCT** figure = anm_animation_figure_add_f(animation, chain_skeleton(3), 1);
    ASSERT_NE(figure, nullptr);
    dr_dancer_pin_to_floor_set(figure, false);
    // Turns in degrees are kept as 16-bit angles, truncated: 90 degrees is 16383.
    struct Turn {
        float degrees;
        uint16_t stored;
    };
    // The stored numbers fit a scale of 65535 a turn with the fraction dropped: 90 / 360 * 65535 =
    // 16383.75 gives 16383, and 45 degrees, 8191.875, gives 8191. A scale of 65536 would store
    // 16384 for 90 degrees.
    for (const Turn& t : {Turn{90.0f, 16383}, Turn{180.0f, 32767}, Turn{45.0f, 8191}}) {
        ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(figure, 20, DRF_CHANNEL_TURN, t.degrees));
        uint16_t angle = 0;
        // Reads the raw key at frame 20 instead of the channel's value, so that a conversion back
        // to degrees cannot hide the truncation. The 2 is the size of the angle in bytes.
        ASSERT_TRUE(sdt_sparse_data_element_data_get_f(keys_of(figure, DT_DATA_KIND_KEY_TURNS), 20, &angle, 2));
        EXPECT_EQ(angle, t.stored) << t.degrees;
    }
    // X written between two location keys keys the location there, Z as interpolated.
    ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(figure, 0, DRF_CHANNEL_Z, 1.0f));
    ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(figure, 10, DRF_CHANNEL_Z, 3.0f));
    // Taken before X is written, as the value that Z must keep afterwards. The checks ask only
    // that it lies between the two keys, so they do not depend on the shape of the interpolation.
    const float z_between = drf_dancer_frame_value_get_f(figure, 5.0f, DRF_CHANNEL_Z);
    ASSERT_GT(z_between, 1.0f);
    ASSERT_LT(z_between, 3.0f);
    // X and Z share one location key, so keying X at frame 5 also fixes Z there. Were Z not filled
    // with its interpolated value, the figure would jump sideways at that frame.
    ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(figure, 5, DRF_CHANNEL_X, -2.0f));
    EXPECT_TRUE(drf_dancer_frame_value_is_key_f(figure, 5, DRF_CHANNEL_Z));
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(figure, 5.0f, DRF_CHANNEL_X), -2.0f);
    EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(figure, 5.0f, DRF_CHANNEL_Z), z_between);
    // Unpinned, the height shown is the altitude.
    ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(figure, 3, DRF_CHANNEL_HEIGHT, 0.75f));
    // Only frame 3 was written here; frames 0 and 7.5 check that the two channels also agree away
    // from that key.
    for (float frame : {0.0f, 3.0f, 7.5f})
        EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(figure, frame, DRF_CHANNEL_VERTICAL),
                        drf_dancer_frame_value_get_f(figure, frame, DRF_CHANNEL_HEIGHT));
    anm_animation_dispose(animation);
}

TEST_F(AnimationApi, TheAltitudeFixMakesAPinnedFigureShowTheHeightsTheImporterWrote)
{
    const intptr_t animation = anm_animation_create_f();
    // The root's box reaches 0.1 below it, so a pinned figure is lifted by 0.1.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks(-1638);
    // Read before the skeleton is handed over to the dance in the next call.
    const float height = sk_skeleton_default_height_get_f(skeleton);
    DT_DATA_HEADER_TYPE_STRUCT** pinned = anm_animation_figure_add_f(animation, skeleton, 1);
    ASSERT_NE(pinned, nullptr) << pending_error();
    dr_dancer_height_set(pinned, height);
    DT_DATA_HEADER_TYPE_STRUCT** loose = anm_animation_figure_add_f(animation, two_sticks(-1638), 1);
    ASSERT_NE(loose, nullptr);
    dr_dancer_height_set(loose, height);
    // The unpinned figure gets the same keys as the pinned one and serves as the control: the fix
    // must leave its values alone.
    dr_dancer_pin_to_floor_set(loose, false);

    struct Key {
        int32_t frame;
        float height;
    };
    const Key keys[] = {{0, 0.5f}, {4, 1.25f}, {9, 0.0f}};
    for (const Key& k : keys) {
        ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(pinned, k.frame, DRF_CHANNEL_HEIGHT, k.height));
        ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(loose, k.frame, DRF_CHANNEL_HEIGHT, k.height));
    }
    ASSERT_NEAR(drf_dancer_frame_floor_y_get_f(pinned, 0.0f), 0.1f, 1e-4f);
    // A pinned figure shows its height key plus the lift from the floor, here 1.25 + 0.1 = 1.35,
    // which is not what the importer wrote.
    ASSERT_NEAR(drf_dancer_frame_value_get_f(pinned, 4.0f, DRF_CHANNEL_VERTICAL), 1.35f, 1e-3f);

    // The answer counts both figures, including the unpinned one whose keys do not change.
    EXPECT_EQ(anm_animation_altitudes_fix(animation), 2);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.frame);
        EXPECT_NEAR(drf_dancer_frame_value_get_f(pinned, float(k.frame), DRF_CHANNEL_VERTICAL), k.height, 1e-3f);
        // The fix takes the lift out of each key: 1.25 becomes 1.15, and 1.15 + 0.1 shows 1.25
        // again. The key of 0 at frame 9 becomes -0.1, so stored heights may go below zero and
        // must not be clamped.
        EXPECT_NEAR(drf_dancer_frame_value_get_f(pinned, float(k.frame), DRF_CHANNEL_HEIGHT), k.height - 0.1f, 1e-3f);
        // Unpinned, what is shown is the altitude itself: nothing changes.
        EXPECT_NEAR(drf_dancer_frame_value_get_f(loose, float(k.frame), DRF_CHANNEL_VERTICAL), k.height, 1e-5f);
        EXPECT_FLOAT_EQ(drf_dancer_frame_value_get_f(loose, float(k.frame), DRF_CHANNEL_HEIGHT),
                        drf_dancer_frame_value_get_f(loose, float(k.frame), DRF_CHANNEL_VERTICAL));
    }
    // Frames between keys get no key of their own.
    EXPECT_FALSE(drf_dancer_frame_value_is_key_f(pinned, 2, DRF_CHANNEL_HEIGHT));
    EXPECT_EQ(anm_animation_altitudes_fix(ANM_ANIMATION_NONE), 0);
    anm_animation_dispose(animation);
}

TEST_F(AnimationApi, ImportersKeyingEveryFrameGrowTheKeyArrayWithRoomToSpare)
{
    const intptr_t animation = anm_animation_create_f();
    DT_DATA_HEADER_TYPE_STRUCT** figure = anm_animation_figure_add_f(animation, chain_skeleton(3), 1);
    ASSERT_NE(figure, nullptr);
    constexpr int32_t kFrames = 5000;
    DT_DATA_HEADER_TYPE_STRUCT** heights = nullptr;
    int32_t moves = 0;
    // No real capacity is -1, so the first key's allocation counts as a move too.
    int32_t capacity = -1;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        ASSERT_FALSE(drf_dancer_frame_value_set_without_undo_e(figure, frame, DRF_CHANNEL_HEIGHT, 0.01f * frame));
        heights = keys_of(figure, KY_DATA_KIND_HEIGHTS);
        const int32_t now = mm_handle_capacity_get_f(dt_data_mm_hndl(heights));
        // The block must hold at least the size its header states, whatever room was added to
        // spare.
        ASSERT_GE(now, (*heights)->size);
        // A changed capacity stands for one reallocation; keys written into the spare room leave
        // it as it was.
        if (now != capacity) ++moves;
        capacity = now;
    }
    EXPECT_EQ(dt_data_element_count_real_get_f(heights), kFrames);
    // Growing by half again, 5000 keys take some twenty steps, not one per key.
    EXPECT_LT(moves, 40);
    // 0.01 * 4321 = 43.21: a key from late in the run is still right after all the moves.
    EXPECT_NEAR(drf_dancer_frame_value_get_f(figure, 4321.0f, DRF_CHANNEL_HEIGHT), 43.21f, 1e-3f);
    anm_animation_dispose(animation);
}

TEST_F(AnimationApi, SavingNativelyOrThroughAnOutputFilter)
{
    const intptr_t animation = anm_animation_create_f();
    ASSERT_NE(anm_animation_figure_add_f(animation, chain_skeleton(4), 0), nullptr);
    anm_animation_frame_rate_set(animation, 25.0f);
    struct Case {
        const char* name;
        int32_t format;
    };
    // Format 0 and the native format must both write the program's own file, without asking a
    // filter.
    for (const Case& c : {Case{"plain.ova", 0}, Case{"native.ova", EF_FORMAT_NATIVE}}) {
        SCOPED_TRACE(c.name);
        FM_FILE_IDENTIFIER_TYPE file = file_at(c.name);
        EXPECT_EQ(anm_animation_save_as_f(animation, &file, c.format, nullptr), 1) << pending_error();
        EXPECT_TRUE(std::filesystem::exists(root_ + "/" + c.name));
        // A native file must open the same way whether or not filters may be tried.
        for (uint8_t use_filters : {0, 1}) {
            const intptr_t reopened = anm_animation_open_f(&file, use_filters);
            ASSERT_NE(reopened, ANM_ANIMATION_NONE) << pending_error();
            EXPECT_EQ(anm_animation_figure_count_get_f(reopened), 1);
            EXPECT_FLOAT_EQ(anm_animation_frame_rate_get_f(reopened), 25.0f);
            EXPECT_EQ(skj_joint_count_get_f(dr_dancer_skeleton_get_f(anm_animation_figure_get_by_index_f(reopened, 0))),
                      4);
            // Opening may answer the animation that is already open. That one is still needed for
            // the next case, so it is not disposed here, and any extra users are dropped by the
            // loop in TearDown.
            if (reopened != animation) anm_animation_dispose(reopened);
        }
    }

    // A format that no output filter writes: the answer stays 1, nothing is written, and
    // the error says why.
    FM_FILE_IDENTIFIER_TYPE motion = file_at("walk.mot");
    // The answer is 1 even though the save failed, so a caller has to look at the pending error to
    // learn of it.
    EXPECT_EQ(anm_animation_save_as_f(animation, &motion, kMotion, nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/walk.mot"));
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_NE(pending_error().find("MOTx"), std::string::npos) << pending_error();
    em_error_reset();
    // With a filter, its answer comes back as it is, and the dance's options name the format.
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, kMotion, 0, 0, "Motion", output_filter, 0, 0, nullptr);
    EXPECT_EQ(anm_animation_save_as_f(animation, &motion, kMotion, nullptr), 3);
    // One save must ask the filter to write exactly once.
    EXPECT_EQ(g_output_calls, 1);
    // Without options from the caller, the save records the format in the options kept with the
    // dance document, and these are read back here.
    efo_options_hndl options =
        ef_export_file_options_hndl_get_f(ef_export_file_options_directory_get_f(int32_t(animation)));
    ASSERT_NE(options, nullptr);
    // The unary plus makes a plain value of the field, since the macro takes its arguments by
    // reference.
    EXPECT_EQ(+(*options)->file_format, kMotion);
    // Options of the caller's own are used instead.
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = ef_export_file_options_directory_create_f();
    EXPECT_EQ(anm_animation_save_as_f(animation, &motion, kMotion, own), 3);
    EXPECT_EQ(+(*ef_export_file_options_hndl_get_f(own))->file_format, kMotion);
    // The save only uses the caller's options and does not take them over, so they are disposed
    // here.
    dt_data_dispose(own);
    anm_animation_dispose(animation);
}

TEST_F(AnimationApi, OpeningADocumentThatIsOpenSharesItAndOneDisposeLeavesItOpen)
{
    // Created through the document layer, as if a user had the dance open before the API came to
    // it.
    int32_t users = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &users));
    ASSERT_NE(dn_dancer_add_f(users, chain_skeleton(2)), nullptr);
    FM_FILE_IDENTIFIER_TYPE file = file_at("shared.ova");
    ASSERT_FALSE(dc_document_save_as_file_e(users, &file)) << pending_error();

    const intptr_t animation = anm_animation_open_f(&file, 0);
    // The same id means that no second copy was loaded, so changes made through the API appear in
    // the user's document.
    EXPECT_EQ(animation, users);
    // Gives up only the use that the opening added; the first user's document and its figure must
    // remain.
    anm_animation_dispose(animation);
    ASSERT_NE(dc_document_hndl_get_f(users), nullptr);
    EXPECT_EQ(dn_dancer_count_get_f(users), 1);
    // A file that is no dance opens nothing.
    std::ofstream(root_ + "/notes.txt") << "hello";
    FM_FILE_IDENTIFIER_TYPE text = file_at("notes.txt");
    EXPECT_EQ(anm_animation_open_f(&text, 0), ANM_ANIMATION_NONE);
    em_error_reset();
}

TEST_F(AnimationApi, TheSkeletonSearchOffersACopyFromAnotherOpenDance)
{
    const intptr_t holder = anm_animation_create_f();
    ASSERT_NE(anm_animation_figure_add_f(holder, chain_skeleton(5), 0), nullptr);
    const intptr_t importing = anm_animation_create_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** wanted = chain_skeleton(5);

    // The second argument is the dance to leave out, so the match can only come from the holder.
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = anm_animations_skeleton_search_f(wanted, importing);
    ASSERT_NE(found, nullptr);
    // A copy belongs to the caller, who may dispose it or hand it to another dance without
    // touching the holder's figure.
    EXPECT_NE(found, dr_dancer_skeleton_get_f(anm_animation_figure_get_by_index_f(holder, 0)));   // a copy
    EXPECT_EQ(skj_joint_count_get_f(found), 5);
    dt_data_dispose(found);
    // The holder's own dance is not searched.
    EXPECT_EQ(anm_animations_skeleton_search_f(wanted, holder), nullptr);
    dt_data_dispose(wanted);
    anm_animation_dispose(importing);
    anm_animation_dispose(holder);
}

} // namespace
