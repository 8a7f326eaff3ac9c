// Model files and skeleton-info files: figures read through the program's documents and
// the model-import filters, the sidecar applied to them, the model-file path, images as
// flat figures, and skeleton-info files written for a dance and applied to it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dnd_dance_document.h"
#include "dr_dancer.h"
#include "dsk_document_skeletons.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "fuzz_model_file.h"
#include "lib_host_functions.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "sk_test_figure.h"
#include "ski_skeleton_info.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"
#include "um_matrix.h"

namespace fs = std::filesystem;

namespace {

// The format of the tests' own model files. SetUp registers it, with the extension "xyz" and
// model_filter.
const int32_t kXyzFormat = int32_t(fourcc("XYZM"));
// Registered by just one test, because a failed model of this format is handed on to a hook.
const int32_t kSwivelFormat = int32_t(fourcc("SMDL"));

// The model-import filter of the tests: counts its calls; adds the figure it is given, or
// fails with an error.
int g_filter_calls = 0;
// While set, the filter reports an error and adds no figure. SetUp clears it, and a test may
// switch it on midway.
bool g_filter_fails = false;
// The name passed with each import call, in call order; a null name is kept as an empty string.
std::vector<std::string> g_filter_names;
// Any selector but the import one returns 5 and is not counted. The arguments used are a1, the
// skeleton list to fill, and a4, the wanted skeleton's name. It returns 0 for success and 2 for
// failure, and it does not open the model file, so the content of the tests' models does not
// matter.
int32_t model_filter(int32_t selector, void* a1, void*, void*, void* a4, void*, void*, void*, void*)
{
    if (selector != MDF_SELECTOR_IMPORT_MODEL) return 5;
    ++g_filter_calls;
    g_filter_names.push_back(a4 ? static_cast<const char*>(a4) : "");
    if (g_filter_fails) {
        // The message is reported before the failure is returned, so the tests can check that the
        // importer keeps it.
        em_error_report_with_string("the model cannot be read");
        return 2;
    }
    auto** list = static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(a1);
    // The new figure is handed to the list; the tests that receive the list dispose just the list.
    sk_skeleton_list_add_e(list, sk_test::make_figure(false));
    return 0;
}

// The text of the latest error. The buffer starts empty, so the result is an empty string if no
// message is written to it.
std::string newest_error()
{
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    return message;
}

// Whether any record of the tree has one of the kinds.
bool tree_holds_kind(DT_DATA_HEADER_TYPE_STRUCT** record, const std::vector<int32_t>& kinds, int depth = 0)
{
    // The depth bound ends the walk after 41 levels, 0 to 40, so a tree that is nested too deeply
    // or loops back cannot recurse without end.
    if (!record || depth > 40) return false;
    for (int32_t kind : kinds)
        if (dt_data_kind_get_f(record) == kind) return true;
    // Only elements that are handles to records can be walked. Elements of another kind are plain
    // data and must not be read as handles.
    if (dt_data_element_kind_get_f(record) != DT_ELEMENT_KIND_DATA_HNDL) return false;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i)
        if (tree_holds_kind(dt_data_element_hndl_get_f(record, i), kinds, depth + 1)) return true;
    return false;
}

// Hooks, formats and filters are global to the program, so SetUp installs them for each test and
// TearDown takes away what a test may have changed. Files are written under root_, the base
// fixture's directory.
class ModelFilesTest : public FiguresTest {
protected:
    void SetUp() override
    {
        FiguresTest::SetUp();
        um_initialize();
        // The filters are reset before the registrations below, and again in TearDown, so a filter
        // added by one test, such as the Swivel one, is not carried into the next.
        flt_test_reset();
        dn_dance_types_register();
        dnd_dance_document_kind_install();
        mdh_model_file_hooks_install();
        flr_filters_register_e();
        ffr_file_format_add_f(kXyzFormat, "XYZ model");
        // file_with writes plain bytes and sets no file type, so the extension is what leads
        // "Robot.xyz" to this format and its filter.
        ffr_file_format_extension_set_f(kXyzFormat, "xyz");
        flt_filter_format_register_e(MDF_FILTER_KIND_MODEL_IMPORT, kXyzFormat, 0, 0, "XYZ", model_filter, 0, 0,
                                     nullptr);
        // These are globals and keep their values between tests, while the tests check exact call
        // counts.
        g_filter_calls = 0;
        g_filter_fails = false;
        g_filter_names.clear();
    }
    void TearDown() override
    {
        // Empty hooks replace the lambdas that tests put there. This comes before the base fixture
        // is torn down.
        mdf_hooks = mdf_hooks_type {};
        sdc_hooks = sdc_hooks_type {};
        flt_test_reset();
        FiguresTest::TearDown();
    }
    // Writes the bytes unchanged, zeros included, since the length comes from the string and the
    // file is opened in binary mode. An existing file of the name is replaced, which the loops
    // over damaged files rely on.
    FM_FILE_IDENTIFIER_TYPE file_with(const std::string& name, const std::string& bytes)
    {
        std::string path = root_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return file_at(path);
    }
    // The tests work on a copy under root_, so nothing they do to the file reaches the one in the
    // source tree.
    FM_FILE_IDENTIFIER_TYPE fixture(const std::string& name)
    {
        std::string path = root_ + "/" + name;
        fs::copy_file(tv_test_source_dir() + "/skeleton/data/model_files/" + name, path,
                      fs::copy_options::overwrite_existing);
        return file_at(path);
    }
    int32_t dance_create()
    {
        int32_t dance = DC_DOCUMENT_NONE;
        // EXPECT is used because ASSERT cannot return from a function with a result. If creation
        // fails, the caller gets the initial DC_DOCUMENT_NONE.
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
        return dance;
    }
    // A dance whose dancers hold the skeletons (the dance takes the holds).
    int32_t dance_with(const std::vector<DT_DATA_DIRECTORY_TYPE_STRUCT**>& skeletons)
    {
        int32_t dance = dance_create();
        for (auto** skeleton : skeletons) EXPECT_NE(dn_dancer_add_f(dance, skeleton), nullptr);
        return dance;
    }
    // An info skeleton equal to the test figure whose copied properties all differ from it.
    static DT_DATA_DIRECTORY_TYPE_STRUCT** info_figure()
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_test::make_figure(true);
        // A turn in fixed point with 16384 as one: w is 8192 / 16384 = 0.5 and y is 14189 / 16384
        // = 0.866, the cosine and sine of 60 degrees, which makes a turn of 120 degrees about y.
        uq_quaternion turned {8192, {0, 14189, 0}};
        skj_joint_orientation_default_set_e(skeleton, sk_test::SPINE, &turned);
        skj_joint_axis_set_e(skeleton, sk_test::SPINE, 2);
        // One call sets the pair in both directions; the sidecar test finds each hip as the mirror
        // of the other.
        skj_joint_mirror_set_e(skeleton, sk_test::L_HIP, sk_test::R_HIP);
        // The maximum comes before the minimum, here and in the getter.
        skj_joint_limits_set(skeleton, sk_test::SPINE, 0, 45.0f, -30.0f);
        return skeleton;
    }
};

} // namespace

TEST_F(ModelFilesTest, AFigureFileGivesItsSkeletonWithoutAnyFilter)
{
    reference_ship(kReferenceFileName);
    FM_FILE_IDENTIFIER_TYPE figure = file_at(shipped_ + "/" + kReferenceFileName);
    // The returned list belongs to the caller. For a figure file it comes from the program's own
    // reader, so the filter count must stay 0.
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&figure, 1, nullptr, 1);
    ASSERT_NE(list, nullptr) << newest_error();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    EXPECT_EQ(skj_joint_count_get_f(sk_skeleton_list_skeleton_get_f(list, 0)), 51);
    EXPECT_EQ(g_filter_calls, 0);
    dt_data_dispose(list);
}

TEST_F(ModelFilesTest, AModelFileTakesWhatItsSidecarCarries)
{
    int32_t dance = dance_with({info_figure()});
    // The sidecar is found by name: "Robot.ovi" lies beside "Robot.xyz" and shares its base name.
    // Nothing in the read call mentions it.
    FM_FILE_IDENTIFIER_TYPE sidecar = file_at(root_ + "/Robot.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(dance, &sidecar)) << newest_error();
    FM_FILE_IDENTIFIER_TYPE model = file_with("Robot.xyz", "robot");

    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&model, 1, nullptr, 1);
    ASSERT_NE(list, nullptr) << newest_error();
    // Taking over the sidecar must not leave an error behind, even though the read itself
    // succeeded.
    EXPECT_FALSE(em_error_occurred_f()) << newest_error();
    EXPECT_EQ(g_filter_calls, 1);
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** robot = sk_skeleton_list_skeleton_get_f(list, 0);
    uq_quaternion orientation {};
    skj_joint_orientation_default_get_e(robot, sk_test::SPINE, &orientation);
    // The filter made a plain figure, so this value and the axis, mirrors and limits below can
    // have come only from the sidecar.
    EXPECT_EQ(orientation.w, 8192);
    EXPECT_EQ(orientation.axis.y, 14189);
    EXPECT_EQ(skj_joint_axis_get_f(robot, sk_test::SPINE), 2);
    EXPECT_EQ(skj_joint_mirror_get_f(robot, sk_test::L_HIP), sk_test::R_HIP);
    EXPECT_EQ(skj_joint_mirror_get_f(robot, sk_test::R_HIP), sk_test::L_HIP);
    float max = 0.0f, min = 0.0f;
    ASSERT_TRUE(skj_joint_limits_get_f(robot, sk_test::SPINE, 0, &max, &min));
    EXPECT_EQ(max, 45.0f);
    EXPECT_EQ(min, -30.0f);
    // It remembers its model file and the file's format.
    EXPECT_EQ(sk_skeleton_model_creator_get_f(robot), kXyzFormat);
    auto** path = reinterpret_cast<fp_file_path_hndl>(sk_skeleton_model_file_path_get_f(robot));
    ASSERT_NE(path, nullptr);
    char name[256] = "";
    fp_file_path_file_name_get(path, name, sizeof name);
    EXPECT_STREQ(name, "Robot.xyz");
    // Read again for its name, the file still holds it; a moved joint is no longer in it.
    EXPECT_TRUE(sk_skeleton_in_model_file_f(robot, 0)) << newest_error();
    // The second read passes the skeleton's name to the filter, so that a file with several
    // figures can be asked for one.
    EXPECT_STREQ(g_filter_names.back().c_str(), "Pelvis");
    coord3 moved {0.0f, 0.3f, 0.0f};
    skj_joint_offset_set_e(robot, sk_test::SPINE, &moved);
    UN_COORD3 moved_units = sk_test::units_of(moved);
    // An offset is stored twice, as floats and as units. Both are changed, so the two agree
    // whichever of them a comparison reads.
    skj_joint_offset_units_set_e(robot, sk_test::SPINE, &moved_units);
    // The filter still gives the figure with its spine unmoved, so the changed skeleton no longer
    // matches the file.
    EXPECT_FALSE(sk_skeleton_in_model_file_f(robot, 0));
    dt_data_dispose(list);
}

TEST_F(ModelFilesTest, ASidecarOfAnotherSkeletonOrALockedTargetChangesNothing)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = info_figure();
    coord3 offset {0.0f, 0.25f, 0.0f};
    // Moving the neck makes this another skeleton, although its joint count and the properties to
    // be copied are those of the info figure.
    skj_joint_offset_set_e(other, sk_test::NECK, &offset);
    UN_COORD3 units = sk_test::units_of(offset);
    skj_joint_offset_units_set_e(other, sk_test::NECK, &units);
    int32_t dance = dance_with({other});
    FM_FILE_IDENTIFIER_TYPE sidecar = file_at(root_ + "/Robot.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(dance, &sidecar));
    FM_FILE_IDENTIFIER_TYPE model = file_with("Robot.xyz", "robot");
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&model, 1, nullptr, 1);
    ASSERT_NE(list, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** robot = sk_skeleton_list_skeleton_get_f(list, 0);
    // The model was read all the same; the sidecar that does not fit is just left unused.
    EXPECT_NE(skj_joint_axis_get_f(robot, sk_test::SPINE), 2);
    EXPECT_NE(skj_joint_mirror_get_f(robot, sk_test::L_HIP), sk_test::R_HIP);

    // An equal info skeleton does not change a locked target either.
    DT_DATA_HEADER_TYPE_STRUCT** infos = sk_skeleton_list_create_f();
    sk_skeleton_list_add_e(infos, info_figure());
    DT_DATA_DIRECTORY_TYPE_STRUCT** target = sk_test::make_figure(false);
    sk_skeleton_lock_set(target, 1);
    // The same call succeeds below once the target is unlocked, so the lock alone is what stops it
    // here.
    EXPECT_FALSE(ski_skeleton_info_copy_f(infos, target, SKI_COPY_ALL));
    EXPECT_NE(skj_joint_axis_get_f(target, sk_test::SPINE), 2);
    sk_skeleton_lock_set(target, 0);
    EXPECT_TRUE(ski_skeleton_info_copy_f(infos, target, SKI_COPY_ALL));
    EXPECT_EQ(skj_joint_axis_get_f(target, sk_test::SPINE), 2);
    dt_data_dispose(target);
    dt_data_dispose(infos);
    dt_data_dispose(list);
}

TEST_F(ModelFilesTest, ASkeletonInfoFileIsNoModel)
{
    int32_t dance = dance_with({info_figure()});
    FM_FILE_IDENTIFIER_TYPE info = file_at(root_ + "/Robot.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(dance, &info));
    // Null without an error means that the file holds no model, which is not a failure. A caller
    // has to look at the error state to tell the two apart.
    EXPECT_EQ(mdf_model_file_read_e(&info, 1, nullptr, 1), nullptr);
    EXPECT_FALSE(em_error_occurred_f()) << newest_error();
    EXPECT_EQ(g_filter_calls, 0);
}

TEST_F(ModelFilesTest, AFailedFilterLeavesItsErrorExceptForASwivelModel)
{
    // Stays set for the whole test, so the filter registered for the Swivel format fails as well.
    g_filter_fails = true;
    FM_FILE_IDENTIFIER_TYPE model = file_with("Broken.xyz", "broken");
    EXPECT_EQ(mdf_model_file_read_e(&model, 1, nullptr, 1), nullptr);
    EXPECT_EQ(newest_error(), "the model cannot be read");
    em_error_reset();

    flt_filter_format_register_e(MDF_FILTER_KIND_MODEL_IMPORT, kSwivelFormat, 0, 0, "Swivel", model_filter, 0, 0,
                                 nullptr);
    // The return type is spelled out because a lambda that just returns nullptr would otherwise
    // have the type std::nullptr_t.
    mdf_hooks.swivel_file_read = [](const FM_FILE_IDENTIFIER_TYPE*, unsigned char,
                                    const char*) -> DT_DATA_HEADER_TYPE_STRUCT** {
        em_error_report_with_string("the model has no resource fork");
        return nullptr;
    };
    FM_FILE_IDENTIFIER_TYPE swivel = file_with("Castle", "swivel");
    // "Castle" has no extension, so its format has to come from the type set on the file.
    ASSERT_FALSE(fm_file_type_and_creator_set_e(&swivel, kSwivelFormat, int32_t(fourcc("SWVL"))));
    EXPECT_EQ(mdf_model_file_read_e(&swivel, 1, nullptr, 1), nullptr);
    // The one error left is the hook's: for this format the filter's message must not remain
    // beside it.
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(newest_error(), "the model has no resource fork");
}

TEST_F(ModelFilesTest, AModelFileBecomesADanceOfItsFigures)
{
    FM_FILE_IDENTIFIER_TYPE model = file_with("Robot.xyz", "robot");
    // Returns the id of a new dance with one dancer for each figure read, or DC_DOCUMENT_NONE.
    int32_t dance = mdf_model_file_document_read_f(&model);
    ASSERT_NE(dance, DC_DOCUMENT_NONE) << newest_error();
    ASSERT_EQ(dn_dancer_count_get_f(dance), 1);
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0));
    EXPECT_EQ(skj_joint_count_get_f(skeleton), sk_test::JOINT_COUNT);
    // Nothing to read: no document is left.
    g_filter_fails = true;
    FM_FILE_IDENTIFIER_TYPE broken = file_with("Broken.xyz", "broken");
    EXPECT_EQ(mdf_model_file_document_read_f(&broken), DC_DOCUMENT_NONE);
    em_error_reset();
    int32_t open = 0;
    // Looks at every document slot, each open one adding 1. The total of 1 is the dance made
    // above, so the failed read left no half-made document open.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) open += dc_document_hndl_get_f(id) != nullptr;
    EXPECT_EQ(open, 1);
}

TEST_F(ModelFilesTest, AnImageBecomesAFlatFigureOfItsSize)
{
    FM_FILE_IDENTIFIER_TYPE image = fixture("image_200x100.png");
    int32_t dance = dance_create();
    // This first import runs with no texture hook set, and the figure is still made.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = mdl_model_texture_figure_import_f(&image, dance, 12);
    ASSERT_NE(dancer, nullptr) << newest_error();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dancer);
    ASSERT_EQ(skj_joint_count_get_f(skeleton), 1);
    EXPECT_EQ(sk_test::name_of(skeleton, 0), "Joint1");
    auto** object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(skeleton, 0));
    ASSERT_NE(object, nullptr);
    // The rectangle in model units: the unit box times the figure's unitize factor.
    UN_COORD3 box[2] {};
    o3_object_unit_bounds_get(object, box);
    // The scale factor is fixed point with 16384 as one, so it is divided before it multiplies the
    // box.
    const float scale = sk_skeleton_unitize_scale_factor_get_f(skeleton) / 16384.0f;
    // The 200 x 100 image becomes a rectangle of 4 x 2 units centred on the origin, from -2 to 2
    // and from -1 to 1. The tolerance allows for the rounding of the whole-number units.
    EXPECT_NEAR(box[0].x * scale, -2.0f, 1e-3f);
    EXPECT_NEAR(box[0].y * scale, -1.0f, 1e-3f);
    EXPECT_NEAR(box[1].x * scale, 2.0f, 1e-3f);
    EXPECT_NEAR(box[1].y * scale, 1.0f, 1e-3f);
    EXPECT_EQ(box[0].z, 0);
    EXPECT_EQ(box[1].z, 0);
    EXPECT_EQ(o3_object_geom_count_get_f(object), 1);
    // It remembers the image as its model file; the texture's arguments reach the hook.
    EXPECT_NE(sk_skeleton_model_file_path_get_f(skeleton), nullptr);

    // Static, because the lambda below captures nothing and can still write to static variables.
    // The starting values differ from those expected, so a hook that is not called would show.
    static int32_t texture_width = 0, texture_frame = -1;
    static int16_t texture_mapping = -1, texture_joint = -1;
    mdf_hooks.joint_texture_set = [](DT_DATA_HEADER_TYPE_STRUCT**, int16_t joint, const MDL_IMAGE_TYPE* image,
                                     int32_t frame, int16_t mapping) {
        texture_width = image->width;
        texture_joint = joint;
        texture_frame = frame;
        texture_mapping = mapping;
        return true;
    };
    // This adds a second dancer to the same dance, which the count at the end includes.
    ASSERT_NE(mdl_model_texture_figure_import_f(&image, dance, 12), nullptr);
    EXPECT_EQ(texture_width, 200);
    EXPECT_EQ(texture_joint, 0);
    EXPECT_EQ(texture_frame, 12);
    EXPECT_EQ(texture_mapping, MDL_IMAGE_MAPPING_TYPE);
    // A texture that cannot be set takes its dancer away again.
    mdf_hooks.joint_texture_set = [](DT_DATA_HEADER_TYPE_STRUCT**, int16_t, const MDL_IMAGE_TYPE*, int32_t,
                                     int16_t) {
        em_error_report_with_string("no texture");
        return false;
    };
    // The figure can be built, but the hook refuses its texture, so the import as a whole fails.
    EXPECT_EQ(mdl_model_texture_figure_import_f(&image, dance, 0), nullptr);
    em_error_reset();
    // The two dancers of the successful imports remain; the third was removed again.
    EXPECT_EQ(dn_dancer_count_get_f(dance), 2);
}

TEST_F(ModelFilesTest, AnImageThatCannotBeReadMakesNoDancer)
{
    int32_t dance = dance_create();
    // Three ways to fail: a PNG cut short, a text under an image's name, and a path with no file.
    FM_FILE_IDENTIFIER_TYPE cut = fixture("image_cut.png");
    FM_FILE_IDENTIFIER_TYPE text = file_with("notes.png", "this is no image");
    FM_FILE_IDENTIFIER_TYPE missing = file_at(root_ + "/missing.png");
    for (FM_FILE_IDENTIFIER_TYPE* file : {&cut, &text, &missing}) {
        EXPECT_EQ(mdl_model_texture_figure_import_f(file, dance, 0), nullptr) << file->file_name;
        EXPECT_TRUE(em_error_occurred_f()) << file->file_name;
        // Cleared on each pass, so an error from one file cannot stand in for a missing one on the
        // next.
        em_error_reset();
    }
    EXPECT_EQ(dn_dancer_count_get_f(dance), 0);
}

TEST(ModelImage, SizeMustAgreeWithThePixels)
{
    // A size is valid when width and height are positive, row_bytes is 4 x width and height x
    // row_bytes is no more than pixel_bytes: for 200 x 100 that is 800 and 80000. In 32 bits 4 x
    // 0x40000000 would wrap to 0 and agree with the row bytes given, and the last case's product
    // is close to 2^62, so both need 64-bit arithmetic.
    struct size_case {
        int32_t width, height, row_bytes;
        int64_t pixel_bytes;
        bool valid;
    } cases[] = {
        {200, 100, 800, 80000, true},
        {200, 100, 800, 79999, false},            // the last row reaches past the pixels
        {200, 100, 804, 80400, false},            // rows are exactly 4 x width
        {0, 100, 0, 0, false},
        {200, -1, 800, 80000, false},
        {0x40000000, 2, 0, 0, false},             // 4 x width does not fit 32 bits
        {0x1FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFC, int64_t(1) << 40, false},   // the product exceeds the pixels
    };
    for (const size_case& c : cases)
        EXPECT_EQ(mdl_image_size_valid_f(c.width, c.height, c.row_bytes, c.pixel_bytes), c.valid)
            << c.width << " x " << c.height;
}

TEST_F(ModelFilesTest, CopyKindsCopyOnlyBetweenSkeletonsOfOneJointCount)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** info = info_figure();
    DT_DATA_DIRECTORY_TYPE_STRUCT** same = sk_test::make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** bigger = sk_test::make_figure(false);
    // One more joint under the head is enough to make the joint counts differ.
    sk_test::add_joint(bigger, sk_test::HEAD, {0.0f, 0.1f, 0.0f});
    struct copy_case {
        int16_t kind;
        bool bigger_target;
        bool copied;
    } cases[] = {
        {SKI_COPY_JOINT_MAPS, true, false}, {SKI_COPY_ALL, true, false}, {SKI_COPY_AXES, true, false},
        {SKI_COPY_ALL, false, true},        {SKI_COPY_ORIENTATIONS, false, true},
        {SKI_COPY_AXES, false, true},       {SKI_COPY_MIRRORS, false, true},
        {SKI_COPY_LIMITS, false, true},     {9, false, false},
    };
    // Copies into `same` add up over the loop, so each case checks just the returned result; the
    // axis is looked at afterwards. Kind 9 is refused although the joint counts agree.
    for (const copy_case& c : cases)
        EXPECT_EQ(ski_skeleton_info_copy_from_skeleton_f(info, c.bigger_target ? bigger : same, c.kind) != 0,
                  c.copied)
            << c.kind << (c.bigger_target ? " to a bigger skeleton" : "");
    // The refused copies must not have changed the bigger skeleton in part.
    EXPECT_NE(skj_joint_axis_get_f(bigger, sk_test::SPINE), 2);
    EXPECT_EQ(skj_joint_axis_get_f(same, sk_test::SPINE), 2);
    dt_data_dispose(info);
    dt_data_dispose(same);
    dt_data_dispose(bigger);
}

TEST_F(ModelFilesTest, AnInfoFileOfThreeDancersHoldsNoGeometry)
{
    int32_t dance = dance_with({info_figure(), sk_test::make_figure(true), sk_test::make_figure(true)});
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0));
    // The record kinds that hold a figure's shape; none of them may appear in a saved info file.
    const std::vector<int32_t> geometry = {
        O3_DATA_KIND_GEOM_INFO,         O3_DATA_KIND_POINTS,           O3_DATA_KIND_UNIT_POINTS,
        O3_DATA_KIND_CONTOUR_POINTS,    O3_DATA_KIND_CONTOUR_GEOM_INFO, O3_DATA_KIND_OUTLINE_POINTS,
        O3_DATA_KIND_OUTLINE_GEOM_INFO, int32_t(fourcc("JATA"))};
    // Shows that the source does have geometry. Otherwise its absence from the file would prove
    // nothing.
    ASSERT_TRUE(tree_holds_kind(first, geometry));
    FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/Three.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(dance, &file)) << newest_error();
    int32_t type = 0, creator = 0;
    fm_file_type_and_creator_get_e(&file, &type, &creator);
    // Saving also marks the file with its type, which has to be the skeleton-info format.
    EXPECT_EQ(type, SKI_SKELETON_INFO_FORMAT);
    DT_DATA_HEADER_TYPE_STRUCT** skeletons = dsk_document_file_skeletons_get_f(&file);
    ASSERT_NE(skeletons, nullptr);
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(skeletons), 3);
    for (int32_t i = 0; i < 3; ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(skeletons, i);
        EXPECT_EQ(skj_joint_count_get_f(skeleton), sk_test::JOINT_COUNT);
        // The skeletons keep all their joints; just the geometry below them is gone.
        EXPECT_FALSE(tree_holds_kind(skeleton, geometry)) << i;
    }
    dt_data_dispose(skeletons);
}

TEST_F(ModelFilesTest, AnInfoFileReachesOnlyTheSelectedDancers)
{
    int32_t source = dance_with({info_figure()});
    FM_FILE_IDENTIFIER_TYPE file = file_at(root_ + "/Info.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(source, &file));
    int32_t dance = dance_with({sk_test::make_figure(false), sk_test::make_figure(false)});
    // An empty selection is not the same as a null one: it picks no dancer, so the call copies
    // nothing and returns false. The second dancer is added to this same selection further down.
    DT_DATA_HEADER_TYPE_STRUCT** none = dn_dance_selection_create_f();
    EXPECT_FALSE(ski_skeleton_info_get_from_file_to_document_f(dance, &file, none, SKI_COPY_ALL));
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_NE(skj_joint_axis_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, i)),
                                       sk_test::SPINE),
                  2);
    // The selection names dancers by their record id, not by their position in the dance.
    const int32_t second = dt_data_id_get_f(dn_dancer_hndl_indexed_get_f(dance, 1));
    dn_dance_selection_insert_e(none, second, 0, 10);
    // The result is true as soon as one dancer has taken the info, though the first is passed
    // over.
    EXPECT_TRUE(ski_skeleton_info_get_from_file_to_document_f(dance, &file, none, SKI_COPY_AXES));
    EXPECT_NE(skj_joint_axis_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0)), sk_test::SPINE),
              2);
    EXPECT_EQ(skj_joint_axis_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 1)), sk_test::SPINE),
              2);
    dn_dance_selection_dispose(none);
    // Without a selection every dancer takes it.
    EXPECT_TRUE(ski_skeleton_info_get_from_file_to_document_f(dance, &file, nullptr, SKI_COPY_AXES));
    EXPECT_EQ(skj_joint_axis_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0)), sk_test::SPINE),
              2);
}

TEST_F(ModelFilesTest, TheModelFilePathIsReplacedAndOfferedToPlugins)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_test::make_figure(false);
    // A new skeleton has no model file path, so it is in no file and there is nothing to locate.
    EXPECT_FALSE(sk_skeleton_in_model_file_f(skeleton, 0));
    EXPECT_EQ(sk_skeleton_model_file_locate_f(skeleton, 0, 0), 0);
    FM_FILE_IDENTIFIER_TYPE first = file_with("First.xyz", "1");
    FM_FILE_IDENTIFIER_TYPE second = file_with("Second.xyz", "2");
    sk_skeleton_model_file_set_e(skeleton, &first);
    // The second call replaces the path of the first; the name read back below is that of the file
    // set last.
    sk_skeleton_model_file_set_e(skeleton, &second);
    auto** path = reinterpret_cast<fp_file_path_hndl>(sk_skeleton_model_file_path_get_f(skeleton));
    ASSERT_NE(path, nullptr);
    char name[256] = "";
    fp_file_path_file_name_get(path, name, sizeof name);
    EXPECT_STREQ(name, "Second.xyz");
    EXPECT_EQ(sk_skeleton_model_file_locate_f(skeleton, 0, 0), FP_FOUND);
    dt_data_dispose(skeleton);

}

// The fuzz target's rules over its corpus, and over a written info file and the image
// fixture cut at many lengths.
TEST_F(ModelFilesTest, FuzzTargetRulesHoldForTheCorpusAndCutFiles)
{
    std::vector<std::string> inputs;
    for (const auto& entry : fs::directory_iterator(tv_test_source_dir() + "/skeleton/data/fuzz_model")) {
        FILE* f = std::fopen(entry.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::string bytes;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
        inputs.push_back(bytes);
    }
    ASSERT_FALSE(inputs.empty());
    // A real sidecar body and a real image, cut short at many places.
    int32_t dance = dance_with({info_figure()});
    FM_FILE_IDENTIFIER_TYPE info = file_at(root_ + "/Seed.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(dance, &info));
    std::string sidecar;
    {
        FILE* f = std::fopen((root_ + "/Seed.ovi").c_str(), "rb");
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) sidecar.append(buffer, n);
        std::fclose(f);
    }
    // The fuzz target starts at the document body, so the file header is left out.
    std::string body = sidecar.substr(DC_FILE_HEADER_SIZE);
    // The step makes about 40 cuts whatever the size: a body of 4000 bytes is cut every 101 bytes,
    // at 0, 101, 202 and so on up to 3939. The added 1 keeps the loop moving when the body is
    // shorter than 40 bytes.
    for (size_t cut = 0; cut < body.size(); cut += 1 + body.size() / 40) {
        inputs.push_back(std::string(1, '\x01') + body.substr(0, cut));
        // Every cut is tried with both leading bytes, 1 and 0. The zero is built with a count,
        // since a string made from a literal would end before it.
        inputs.push_back(std::string(1, '\x00') + body.substr(0, cut));
    }
    for (const std::string& input : inputs) {
        fuzz_model_file_one(reinterpret_cast<const uint8_t*>(input.data()), input.size());
        // Installed again after each input, so the next one starts with the same hooks whatever
        // the last run did to them.
        mdh_model_file_hooks_install();
    }

    // The skeleton-info target: its corpus, and the real info file whole and cut short.
    // With TV_FUZZ_SEEDS_WRITE set, the info file's body becomes the corpus's seed.
    const std::string info_corpus = tv_test_source_dir() + "/skeleton/data/fuzz_skeleton_info";
    // Writes into the source tree, so it happens only on request. It comes before the corpus is
    // listed, so the new seed is already among the inputs of this run.
    if (getenv("TV_FUZZ_SEEDS_WRITE")) std::ofstream(info_corpus + "/info_figure.bin", std::ios::binary) << body;
    std::vector<std::string> info_inputs;
    for (size_t cut = 0; cut <= body.size(); cut += 1 + body.size() / 40) info_inputs.push_back(body.substr(0, cut));
    // The steps usually jump past the end of the body, so the whole of it is added separately.
    info_inputs.push_back(body);
    for (const auto& entry : fs::directory_iterator(info_corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        info_inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const std::string& input : info_inputs)
        fuzz_skeleton_info_one(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

namespace {

// Gives an empty string if the file cannot be opened; the tests that damage a saved file therefore
// check its size first.
std::string file_bytes_read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A hostile input and the words its refusal must hold.
struct hostile_case {
    const char* what;
    // The size of these bytes also sets how much memory the reader may use.
    std::string bytes;
    // Looked for anywhere within the newest error, so part of the wording is enough.
    const char* message;
};

// The bytes with a big-endian 32-bit value written at `at`.
std::string with_word(std::string bytes, size_t at, uint32_t value)
{
    // The highest byte goes first: 0x7f000000 puts 0x7f at `at` and zeros in the next three. The
    // four bytes must already exist, as nothing is appended. `bytes` is a copy, so the caller's
    // data stays whole.
    for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char(uint8_t(value >> (24 - 8 * k)));
    return bytes;
}

// The CRC-32 that PNG uses, one bit at a time, over the bytes from `from` to the end. A header
// with a wrong checksum could be refused for that instead of for its size.
uint32_t png_crc(const std::string& bytes, size_t from)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) {
        crc ^= uint8_t(bytes[i]);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A PNG signature and its header chunk declaring the size, and no pixels after it.
std::string png_header(uint32_t width, uint32_t height)
{
    // 8 bytes of signature, 4 of chunk length (13) and 4 of chunk type. The length 16 is given
    // because the literal contains zeros, which would end it early.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    png = with_word(png + std::string(8, '\0'), 16, width);
    png = with_word(png, 20, height);
    // Bit depth 8 and colour type 6, which is RGBA, then three zero bytes for compression, filter
    // and interlace. With the two sizes this makes the 13 bytes declared.
    png += std::string("\x08\x06\0\0\0", 5);
    // A chunk's checksum covers its type and data but not its length, so it starts at the type,
    // byte 12.
    const uint32_t crc = png_crc(png, 12);
    // `png` itself has not grown, so its size, 29, is where the four added bytes begin. The result
    // is 33 bytes long.
    return with_word(png + std::string(4, '\0'), png.size(), crc);
}

// Reads a hostile case through `read` (true when it was refused) within a memory ceiling
// tied to its size (a reader that asked for more would be refused for memory instead):
// refused with the case's words, and nothing left behind.
template <typename Read> void expect_refused_within_a_ceiling(const hostile_case& c, Read read)
{
    SCOPED_TRACE(c.what);
    em_error_reset();
    // Taken after the errors are cleared, as the second measurement is, so both are made in the
    // same state.
    const int64_t live = mm_test_live_bytes_get();
    // For the 33-byte PNG header the reader gets 16 x 33 + 262144 = 262672 bytes above what is in
    // use, far less than the pixels it declares would take.
    mm_test_byte_limit_set(live + 16 * int64_t(c.bytes.size()) + 256 * 1024);
    const bool refused = read();
    // The limit is lifted before anything is checked, so that it applies to the reader alone.
    mm_test_byte_limit_set(-1);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(em_error_occurred_f());
    // A reader that ran into the ceiling would report another reason, so the words also show that
    // the sizes were checked before memory was asked for.
    EXPECT_NE(newest_error().find(c.message), std::string::npos) << newest_error();
    em_error_reset();
    EXPECT_EQ(mm_test_live_bytes_get(), live);
}

} // namespace

// Small hostile model files: a document of the program damaged in its sizes or cut short,
// and images that declare more than they hold. Each is refused with its reason, within a
// memory ceiling tied to its size, and leaves nothing behind.
TEST_F(ModelFilesTest, HostileModelFilesAreRefusedWithinAMemoryCeiling)
{
    FM_FILE_IDENTIFIER_TYPE figure_file = file_at(root_ + "/Good.ovs");
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = info_figure();
    ASSERT_FALSE(sdc_skeleton_file_save_e(figure, &figure_file)) << newest_error();
    dt_data_dispose(figure);
    const std::string good = file_bytes_read(root_ + "/Good.ovs");
    // The damage below reaches byte 31 after the file header, as with_word writes four bytes at
    // offset 28. The file must be longer than that.
    ASSERT_GT(good.size(), size_t(DC_FILE_HEADER_SIZE + 32));
    const std::string png = file_bytes_read(tv_test_source_dir() + "/skeleton/data/model_files/image_200x100.png");
    // A damaged document of this program goes on to the model-import filters (here they
    // refuse every file); the reasons of the attempts stay.
    const hostile_case documents[] = {
        {"a figure file cut in half", good.substr(0, good.size() / 2), "the model cannot be read"},
        {"an absurd element count in the root", with_word(good, DC_FILE_HEADER_SIZE + 28, 0x7f000000),
         "its sizes do not describe its bytes"},
        {"a root of two gigabytes", with_word(good, DC_FILE_HEADER_SIZE, 0x7ffffff0), "does not fit in the"},
    };
    // The signature and header chunk take 33 bytes, so the cut at 60 leaves a proper header with
    // hardly anything after it. The other two have a correct checksum, so just their sizes are at
    // odds.
    const hostile_case images[] = {
        {"an image cut after its header", png.substr(0, 60), "The image “Image.png” could not be read"},
        {"an image of 2^31 by 2^31 pixels", png_header(0x7fffffff, 0x7fffffff),
         "The image “Image.png” could not be read"},
        {"an image of no pixels", png_header(0, 0), "The image “Image.png” could not be read"},
    };
    g_filter_fails = true;
    for (const hostile_case& c : documents) {
        FM_FILE_IDENTIFIER_TYPE file = file_with("Model.ovs", c.bytes);
        expect_refused_within_a_ceiling(c, [&] {
            DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&file, 1, nullptr, 1);
            // Disposed even though null is expected: a list returned by mistake then fails the
            // refusal check without also counting as a leak.
            dt_data_dispose(list);
            return list == nullptr;
        });
    }
    for (const hostile_case& c : images) {
        FM_FILE_IDENTIFIER_TYPE file = file_with("Image.png", c.bytes);
        expect_refused_within_a_ceiling(c, [&] {
            MDL_IMAGE_TYPE image;
            // A refused image must also come back without pixels. `image` is local to the lambda,
            // so its memory is gone before the live bytes are compared.
            return !mdl_image_file_read_f(&file, &image) && image.pixels.empty();
        });
    }
}

// Small hostile skeleton-info files: refused with their reason within a memory ceiling,
// and a figure they are applied to stays as it was.
TEST_F(ModelFilesTest, HostileSkeletonInfoFilesAreRefusedWithinAMemoryCeiling)
{
    int32_t dance = dance_with({info_figure()});
    FM_FILE_IDENTIFIER_TYPE seed = file_at(root_ + "/Seed.ovi");
    ASSERT_TRUE(ski_skeleton_info_save_to_file_f(dance, &seed));
    const std::string good = file_bytes_read(root_ + "/Seed.ovi");
    ASSERT_GT(good.size(), size_t(DC_FILE_HEADER_SIZE + 32));
    // The spine's axis of a plain figure after the file is applied to it.
    auto spine_axis_after = [](FM_FILE_IDENTIFIER_TYPE& file) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** figures = sk_skeleton_list_create_f();
        EXPECT_FALSE(sk_skeleton_list_add_e(figures, sk_test::make_figure(true)));
        // The result is not checked here, because the callers pass both good and damaged files and
        // judge by the axis.
        ski_skeleton_info_get_from_file_to_skeleton_list_f(figures, &file, SKI_COPY_ALL);
        const char axis = skj_joint_axis_get_f(sk_skeleton_list_skeleton_get_f(figures, 0), sk_test::SPINE);
        dt_data_dispose(figures);
        return axis;
    };
    DT_DATA_DIRECTORY_TYPE_STRUCT** plain = sk_test::make_figure(true);
    const char plain_axis = skj_joint_axis_get_f(plain, sk_test::SPINE);
    dt_data_dispose(plain);
    ASSERT_NE(plain_axis, 2);
    // The undamaged file does change the axis to 2, and a plain figure has another one. An
    // unchanged axis in the loop below therefore means that the file was not applied.
    ASSERT_EQ(spine_axis_after(seed), 2) << newest_error();
    em_error_reset();
    // The cut at 6 bytes ends within the file header, before any record. The others keep the
    // header and fail in the records behind it.
    const hostile_case cases[] = {
        {"cut in half", good.substr(0, good.size() / 2), "more than the data can hold"},
        {"cut inside its header", good.substr(0, 6), "(end of file)"},
        {"an absurd element count in the root", with_word(good, DC_FILE_HEADER_SIZE + 28, 0x7f000000),
         "its sizes do not describe its bytes"},
        {"a root of two gigabytes", with_word(good, DC_FILE_HEADER_SIZE, 0x7ffffff0), "does not fit"},
    };
    for (const hostile_case& c : cases) {
        FM_FILE_IDENTIFIER_TYPE file = file_with("Robot.ovi", c.bytes);
        expect_refused_within_a_ceiling(c, [&] {
            DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_file_skeletons_get_f(&file);
            dt_data_dispose(list);
            return list == nullptr;
        });
        // Applied to the figure it was written for, it changes nothing (the whole file
        // gives the spine its axis).
        const int64_t live = mm_test_live_bytes_get();
        EXPECT_EQ(spine_axis_after(file), plain_axis) << c.what;
        em_error_reset();
        EXPECT_EQ(mm_test_live_bytes_get(), live) << c.what;
    }
    dc_document_dispose(dance);
}

TEST_F(ModelFilesTest, TheClosestOpenSkeletonIsTheFirstFoundOnATie)
{
    // Figure documents 0 to 5: equal skeletons in 2 and 5 (told apart by a limit, which the
    // comparison does not look at), a figure with another joint count in 3, none elsewhere.
    std::vector<int32_t> ids;
    for (int i = 0; i < 6; ++i) {
        int32_t id = DC_DOCUMENT_NONE;
        ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_SKELETON, &id));
        ids.push_back(id);
    }
    // The search reports ties by document order and skips by document id, so the ids have to equal
    // the positions used here.
    ASSERT_EQ(ids[2], 2);
    ASSERT_EQ(ids[5], 5);
    for (int i : {2, 5}) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** figure = sk_test::make_figure(false);
        // The maximum marks the document: 20 in document 2 and 50 in document 5. It can differ
        // because limits play no part in the comparison.
        skj_joint_limits_set(figure, sk_test::NECK, 0, float(10 * i), -1.0f);
        sdc_skeleton_document_skeleton_set(ids[size_t(i)], figure);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = sk_test::make_figure(false);
    sk_test::add_joint(other, sk_test::HEAD, {0.0f, 0.1f, 0.0f});
    sdc_skeleton_document_skeleton_set(ids[3], other);

    DT_DATA_DIRECTORY_TYPE_STRUCT** probe = sk_test::make_figure(false);
    // DC_DOCUMENT_NONE skips no document. Documents 2 and 5 match equally well, and the one with
    // the lower id is returned. The result is the caller's to dispose.
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dsk_documents_skeleton_search_f(probe, DC_DOCUMENT_NONE, 1);
    ASSERT_NE(found, nullptr);
    float max = 0.0f, min = 0.0f;
    skj_joint_limits_get_f(found, sk_test::NECK, 0, &max, &min);
    EXPECT_EQ(max, 20.0f);
    dt_data_dispose(found);
    // Skipping document 2 finds document 5's.
    found = dsk_documents_skeleton_search_f(probe, 2, 1);
    ASSERT_NE(found, nullptr);
    skj_joint_limits_get_f(found, sk_test::NECK, 0, &max, &min);
    EXPECT_EQ(max, 50.0f);
    dt_data_dispose(found);
    // With limit 1 only an equal skeleton is taken: a moved joint finds none.
    coord3 moved {0.0f, 0.4f, 0.0f};
    skj_joint_offset_set_e(probe, sk_test::NECK, &moved);
    UN_COORD3 units = sk_test::units_of(moved);
    skj_joint_offset_units_set_e(probe, sk_test::NECK, &units);
    // The probe now differs from every open skeleton, and the search returns null instead of the
    // nearest one.
    EXPECT_EQ(dsk_documents_skeleton_search_f(probe, DC_DOCUMENT_NONE, 1), nullptr);
    dt_data_dispose(probe);
}
