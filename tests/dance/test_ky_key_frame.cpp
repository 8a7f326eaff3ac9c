// The key-frame store: turns, searches over all key arrays (deleted keys never count),
// making keys, writing a pose for some joints, the skeleton that stands in for a figure
// that cannot be had, remembered model names, and the disk image of the key records.
#include <cstring>
#include <vector>

#include <cstdio>
#include <filesystem>
#include <stdlib.h>

#include "dt_image.h"
#include "sdc_skeleton_document.h"
#include "st_strings.h"
#include "tv_test_support.h"
#include "mm_memory_mgr.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "jat_dancer_attributes.h"
#include "pix_pixmap.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "skj_joint_data.h"

#include "dn_test_dance.h"

using namespace dn_test;

namespace {

// Used by tests that need no figure files on disk; those that resolve models by file use
// FigureResolution, which adds private folders.
class KeyFrameStore : public DanceTest {};

// Components are 16-bit fixed point with 16384 as 1.0, so q(16384, 0, 0, 0) is no turn. A quarter
// turn has cos 45 = sin 45 = 0.7071, and 0.7071 * 16384 gives the 11585 used in the tests.
UQ_QUATERNION q(int16_t w, int16_t x, int16_t y, int16_t z)
{
    return UQ_QUATERNION{w, {x, y, z}};
}

void add_model_path(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* name)
{
    DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_create_f(DT_DATA_KIND_FILE_PATH, 0, 0);
    ASSERT_NE(path, nullptr);
    std::strncpy(reinterpret_cast<FP_FILE_PATH_TYPE*>(*path)->file_name, name, 31);
    ASSERT_FALSE(dt_data_element_hndl_insert_e(dancer, path, -1));
}

std::string joint_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // Zeroed first, so the result is an empty string if the call writes nothing.
    char name[SKJ_JOINT_NAME_SIZE] = {};
    skj_joint_name_get_e(skeleton, joint, name);
    return name;
}

// Big-endian image builder for hand-computed record images.
struct image {
    std::vector<unsigned char> bytes;
    // Appends the high byte first whatever the byte order of the host: 0x3FC00000 becomes 3F C0 00
    // 00. Each builder method returns the image itself so that fields can be chained in file
    // order.
    image& be32(uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<unsigned char>(v >> s));
        return *this;
    }
    image& be16(uint16_t v)
    {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    image& zeros(int n)
    {
        bytes.insert(bytes.end(), size_t(n), 0);
        return *this;
    }
    // The stored header (less its 12 memory-only bytes) of a record with the full header.
    image& header(uint32_t size, int16_t element_kind, int32_t kind, int32_t id, int32_t fixed_size,
                  int32_t element_size, int32_t element_count)
    {
        // Sizes are passed as they are in memory and lowered by 12 here, so a turn array of 84 +
        // 18 = 102 bytes is stored as 90. The element kind is written negated: 3 becomes 0xFFFD.
        be32(size - 12).be16(1).be16(72).be16(1).be16(uint16_t(-element_kind));
        // The fixed size loses the same 12 bytes, but the element size and count are written as
        // given.
        be32(uint32_t(kind)).be32(uint32_t(id)).be32(uint32_t(fixed_size - 12));
        be32(uint32_t(element_size)).be32(uint32_t(element_count));
        // These 40 bytes bring the header to 72, which is 84 - 12. Elements of a record with a
        // fixed size of 84 therefore follow directly.
        return zeros(8 + 32);  // stamps and both selections
    }
};

// Gives the bytes a record has on disk, for comparison with a hand-built image. The write is
// checked with EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
std::vector<unsigned char> image_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    char** handle = mm_handle_create_f(0);
    EXPECT_FALSE(dt_data_handle_write_e(record, handle));
    const unsigned char* data = reinterpret_cast<const unsigned char*>(*handle);
    // The bytes are copied out before the handle is disposed, since data points into the handle's
    // own block.
    std::vector<unsigned char> out(data, data + mm_handle_size_get_f(handle));
    mm_handle_dispose(handle);
    return out;
}

} // namespace

TEST_F(KeyFrameStore, TurnsInDegrees)
{
    // A turn fills 16 unsigned bits. The results fall just short of the exact value: 90 degrees
    // gives 16383, not 16384, and 360 gives 65535 instead of wrapping to 0. Coming back therefore
    // yields 89.994 and 359.9945.
    struct Case {
        float degrees;
        uint16_t angle;
        float back;
    };
    const Case cases[] = {{90.0f, 16383, 89.994f}, {360.0f, 65535, 359.9945f}, {0.0f, 0, 0.0f},
                          {350.0f, 63715, 349.9967f}, {10.0f, 1820, 9.9976f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(ky_turn_degrees_to_angle_f(c.degrees), c.angle);
        // One angle unit is about 0.0055 degrees, so a tolerance of 0.001 still catches a result
        // that is off by a single unit.
        EXPECT_NEAR(ky_turn_angle_to_degrees_f(c.angle), c.back, 1e-3);
    }
}

TEST_F(KeyFrameStore, SearchesSkipDeletedKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(2);
    EXPECT_EQ(ky_key_frame_last_key_get_f(dancer), 0) << "a new dancer's location key at 0";
    // The location key at 0 is the new dancer's only key, so deleting it leaves no live key. The
    // delete is undoable, recorded under number 2, and the searches have to pass over it.
    dt_data_undoable_element_delete_e(keys_of(dancer, KY_DATA_KIND_LOCATIONS), 2, 0);
    EXPECT_EQ(ky_key_frame_last_key_get_f(dancer), -1);
    // Without a live key the two calls differ: the last key is -1, meaning none, while the last
    // frame is still 0.
    EXPECT_EQ(ky_key_frame_last_get_f(dancer), 0);
    EXPECT_EQ(ky_key_frame_previous_key_id_get_f(dancer, 5, nullptr), -1);
    EXPECT_EQ(ky_key_frame_next_key_id_get_f(dancer, 5, nullptr), -1);

    // The live keys end up as turns at 3 and 9 and a height at 6; the turn at 30 is deleted below.
    // The height lies between the turns so that a search must merge several key arrays to find it.
    put_turn(dancer, 3, 10);
    put_turn(dancer, 9, 20);
    put_turn(dancer, 30, 30);
    const float height = 2.75f;
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_HEIGHTS), 6, &height), 0);
    dt_data_undoable_element_delete_e(keys_of(dancer, DT_DATA_KIND_KEY_TURNS), 4, 30);
    EXPECT_EQ(ky_key_frame_last_key_get_f(dancer), 9);
    // The search is strict: from 9 it skips the turn at 9 itself and finds the height at 6. Going
    // forward from 6 likewise gives 9, and from 9 gives -1 because the key at 30 is deleted.
    EXPECT_EQ(ky_key_frame_previous_key_id_get_f(dancer, 9, nullptr), 6);
    EXPECT_EQ(ky_key_frame_next_key_id_get_f(dancer, 6, nullptr), 9);
    EXPECT_EQ(ky_key_frame_next_key_id_get_f(dancer, 9, nullptr), -1);
    // The active array limits which kinds are searched. With heights switched off, the key before
    // 9 is the turn at 3 instead of the height at 6; a null array lets heights count.
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    ac_data_active_set_e(active, KY_DATA_KIND_HEIGHTS, 0);
    EXPECT_EQ(ky_key_frame_previous_key_id_get_f(dancer, 9, active), 3);
    dt_data_dispose(active);
    // The maximum is a whole number with the fraction dropped: 2.75 gives 2.
    EXPECT_EQ(ky_key_frame_height_max_get_f(dancer), 2);

    // The frame whose only key is deleted gets a key of its own value.
    ASSERT_FALSE(ky_key_frame_key_frame_e(dancer, 30, DT_DATA_KIND_KEY_TURNS, 5));
    // Starts at 0, which is neither the deleted key's 30 nor the expected 20, so a read that fills
    // in nothing cannot pass.
    uint16_t angle = 0;
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(keys_of(dancer, DT_DATA_KIND_KEY_TURNS), 30, &angle,
                                                   sizeof angle));
    EXPECT_EQ(angle, 20) << "held after the last live key";
    // Undoes only what was recorded under number 5, the key just made at 30. The earlier deletion
    // under 4 stays in force, so the last key is 9 again.
    ky_key_frame_undo(dancer, 5);
    EXPECT_EQ(ky_key_frame_last_key_get_f(dancer), 9);
    dt_data_dispose(dancer);
}

TEST_F(KeyFrameStore, AssumingOneJointKeepsTheOthersInterpolated)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(3);
    // With no turn at frame 0 and half a turn at 10, frame 5 lies midway. Its interpolated pose
    // differs from both keys and from a default pose, so a joint that takes the wrong source shows
    // up.
    const UQ_QUATERNION id = q(16384, 0, 0, 0);
    const UQ_QUATERNION turned = q(0, 16384, 0, 0);  // half a turn about x
    put_angles(dancer, 0, {id, id, id});
    put_angles(dancer, 10, {turned, turned, turned});
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    ASSERT_NE(pose, nullptr);
    const UQ_QUATERNION given = q(11585, 0, 11585, 0);
    // Joints 0 and 2 of the given pose hold defaults, not the interpolated turn. If the selection
    // were ignored, those defaults would be written into the key and the comparison below would
    // fail.
    sjv_joints_values_default_set(pose, nullptr);
    sjv_joint_orientation_set(pose, 1, &given);
    DT_DATA_HEADER_TYPE_STRUCT** selection =
        dt_data_create_without_template_f(int32_t(fourcc("JTS ")), 84, 1, DT_ELEMENT_KIND_GENERIC);
    // One byte per joint, in joint order; only joint 1 is to be taken from the given pose.
    const char flags[3] = {0, 1, 0};
    dt_data_elements_insert_e(selection, flags, 0, 3);

    // Must be read before the key is written, because afterwards frame 5 has a key of its own and
    // no longer shows the interpolation.
    DT_DATA_HEADER_TYPE_STRUCT** before = ky_key_frame_joints_values_get_f(dancer, 5);
    ASSERT_FALSE(ky_key_frame_angles_assume_e(dancer, 5, 7, pose, selection));
    DT_DATA_HEADER_TYPE_STRUCT** after = ky_key_frame_joints_values_get_f(dancer, 5);
    UQ_QUATERNION a, b;
    for (int16_t j = 0; j < 3; ++j) {
        sjv_joint_orientation_get(before, j, &a);
        sjv_joint_orientation_get(after, j, &b);
        if (j == 1) {
            EXPECT_EQ(b.w, given.w);
            EXPECT_EQ(b.axis.y, given.axis.y);
        } else {
            // Compared byte for byte: the new key must store exactly what interpolation gave for
            // the joints that were not selected, without a rounding step.
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "joint " << j;
        }
    }
    // The dancer had keys at 0 and 10, and the one at 5 makes three. Undoing number 7 brings the
    // count of live keys back to two.
    EXPECT_EQ(dt_data_element_count_real_get_f(keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES)), 3);
    ky_key_frame_undo(dancer, 7);
    EXPECT_EQ(dt_data_element_count_real_get_f(keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES)), 2);
    sjv_joints_values_dispose(before);
    sjv_joints_values_dispose(after);
    sjv_joints_values_dispose(pose);
    dt_data_dispose(selection);
    dt_data_dispose(dancer);
}

namespace {

// Figure files in a private folder, with empty figures folders (no reference figure).
class FigureResolution : public DanceTest {
protected:
    // The base fixture is set up first. File formats and the skeleton document kind are registered
    // before a test writes or loads a figure file.
    void SetUp() override
    {
        DanceTest::SetUp();
        ffr_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        root_ = tv_test_temp_dir();
        std::filesystem::create_directories(root_ + "/shipped");
        // The last argument replaces a value already set, so figures installed on the machine
        // running the tests cannot be found and change a result.
        setenv("TERVALY_FIGURES_DIR", (root_ + "/shipped").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    }
    void TearDown() override
    {
        // Documents that a test leaves open are closed here, while the base fixture is still set
        // up. DancersAddedFromFigureFiles relies on this, as it does not dispose of its dance.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
        DanceTest::TearDown();
    }

    // A figure file of a chain of n joints.
    FM_FILE_IDENTIFIER_TYPE figure_file(const std::string& name, int16_t joints)
    {
        // The name may include a subfolder that exists: "shipped/Six.ovs" places the figure in the
        // figures folder that SetUp made.
        return chain_figure_file(root_ + "/" + name, joints);
    }

    // A dancer whose keys hold n quaternions, with or without a skeleton of its own,
    // remembering the file as its model, not bound yet (as a dancer read from a file).
    DT_DATA_HEADER_TYPE_STRUCT** dancer_of(int16_t joints, bool own, FM_FILE_IDENTIFIER_TYPE file)
    {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(joints);
        // Without a stored skeleton the dancer has nothing to fall back on, so binding must use
        // the model file or make a placeholder.
        if (!own) dt_data_element_data_hndl_delete(dancer, keys_of(dancer, DT_DATA_KIND_SKELETON));
        auto** path = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(fp_file_path_create_f());
        EXPECT_FALSE(fp_file_path_set_e(reinterpret_cast<fp_file_path_hndl>(path), &file));
        // The path record becomes part of the dancer and goes away with it, so it is not disposed
        // of here.
        EXPECT_FALSE(dt_data_element_hndl_insert_e(dancer, path, -1));
        // The bound figure is kept in a memory-only field. Clearing it drops a figure that is
        // already bound, so that the test's own bind call has to resolve the model.
        dtm_data_memory_only_field_set_f(dancer, 0, DT_MEMORY_ONLY_FIELD_KIND_NULL);
        return dancer;
    }

    std::string root_;
};

} // namespace

TEST_F(FigureResolution, FigureOfAnotherJointCountGivesAPlaceholderOfTheStoredJoints)
{
    // The keys hold 20 quaternions but the file's figure has 21 joints, and the dancer has no
    // skeleton of its own. The figure cannot be used, and the placeholder must follow the keys
    // with 20.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(20, false, figure_file("Tall Dancer.ovs", 21));
    dr_dancer_name_set(dancer, "Tall");
    // Bound all the same, and the stand-in is told, naming the dancer.
    EXPECT_TRUE(ky_key_frame_skeleton_bind_e(dancer));
    ASSERT_EQ(em_error_count_get_f(), 1);
    char message[256] = "";
    EXPECT_NE(std::string(em_error_message_get(message, int16_t(sizeof message))).find("Tall"), std::string::npos)
        << message;
    // Cleared so that the later check sees only errors raised by reading the figure, not the
    // message from binding.
    em_error_reset();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 20);
    // The placeholder carries its explanation in its joint names: the missing model's file name on
    // joint 0 and the reason on joint 1. Other tests recognise a placeholder by the name of joint
    // 1.
    EXPECT_EQ(joint_name(skeleton, 0), "Tall Dancer.ovs");
    EXPECT_EQ(joint_name(skeleton, 1), "not in Models Folder");
    EXPECT_EQ(ky_key_frame_skeleton_get_f(dancer), skeleton) << "resolved once";
    EXPECT_FALSE(em_error_occurred_f()) << "reading the bound figure tells nothing";
    dt_data_dispose(dancer);

    // The same mismatch of 20 against 21, but now the dancer keeps a stored skeleton with 20
    // joints. That one is bound, and bind returns false because no message is needed.
    DT_DATA_HEADER_TYPE_STRUCT** own = dancer_of(20, true, figure_file("Tall Dancer.ovs", 21));
    EXPECT_FALSE(ky_key_frame_skeleton_bind_e(own)) << "its own skeleton fits: nothing to tell";
    EXPECT_EQ(ky_key_frame_skeleton_get_f(own), keys_of(own, DT_DATA_KIND_SKELETON));
    dt_data_dispose(own);
}

TEST_F(FigureResolution, FittingModelFigureIsKeptAsTheDancersCopy)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(6, false, figure_file("Six.ovs", 6));
    EXPECT_FALSE(ky_key_frame_skeleton_bind_e(dancer));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 6);
    // The stored skeleton was deleted in dancer_of, so finding one now shows that bind put a copy
    // of the model into the dancer. The copy lets the dancer be shown later if the file moves.
    DT_DATA_HEADER_TYPE_STRUCT** stored = keys_of(dancer, DT_DATA_KIND_SKELETON);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(skj_joint_count_get_f(stored), 6);
    dt_data_dispose(dancer);
}

TEST_F(FigureResolution, OldModelNameFindsTheFigureUnderItsNewName)
{
    // The old name is gone from the dance's folder; the figures folder has the new one.
    FM_FILE_IDENTIFIER_TYPE file = figure_file("shipped/male ballet.ovs", 5);
    // The file is written only to get a valid identifier and is then removed, leaving a remembered
    // model that no longer exists under its old name.
    FM_FILE_IDENTIFIER_TYPE missing = figure_file("M_BALLET.OVS", 5);
    std::filesystem::remove(root_ + "/M_BALLET.OVS");
    file = missing;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(5, false, file);
    EXPECT_FALSE(ky_key_frame_skeleton_bind_e(dancer)) << "found under the new name: nothing to tell";
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    ASSERT_NE(skeleton, nullptr);
    // The joint count alone proves nothing here, since a placeholder would also have the 5 joints
    // of the keys. The name of joint 1 tells the two apart.
    EXPECT_NE(joint_name(skeleton, 1), "not in Models Folder") << "not the placeholder";
    EXPECT_EQ(skj_joint_count_get_f(skeleton), 5);
    EXPECT_NE(keys_of(dancer, DT_DATA_KIND_SKELETON), nullptr);
    dt_data_dispose(dancer);
}

TEST_F(FigureResolution, ModelNameThatLeavesItsFolderIsNotFollowed)
{
    // This figure has exactly the 5 joints the dancer needs, so if the name were followed the bind
    // would succeed. Only refusing the name can lead to the placeholder.
    FM_FILE_IDENTIFIER_TYPE file = figure_file("Five.ovs", 5);
    std::filesystem::create_directories(root_ + "/inner");
    FM_FILE_IDENTIFIER_TYPE inner{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&inner, (root_ + "/inner/x.ovs").c_str()));
    // The name is replaced after the identifier has been made, so the folder stays "inner" while
    // the name climbs out of it to the real Five.ovs.
    st_str_copy_f(inner.file_name, "../Five.ovs", int16_t(sizeof inner.file_name));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(5, false, inner);
    EXPECT_TRUE(ky_key_frame_skeleton_bind_e(dancer)) << "the model is told as not found";
    em_error_reset();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    ASSERT_NE(skeleton, nullptr);
    // A model that was loaded and fitted would have left a stored copy, as in
    // FittingModelFigureIsKeptAsTheDancersCopy.
    EXPECT_EQ(keys_of(dancer, DT_DATA_KIND_SKELETON), nullptr) << "the figure beside was not loaded";
    EXPECT_EQ(joint_name(skeleton, 1), "not in Models Folder");
    dt_data_dispose(dancer);
    (void)file;
}

TEST_F(FigureResolution, DancerWearsItsModelsTexturesWhereItHasNoneOfItsOwn)
{
    const FM_FILE_IDENTIFIER_TYPE file = figure_file("Six.ovs", 6);
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = hms_human_skeleton_get_by_file_identifier_f(&file);
    ASSERT_NE(figure, nullptr);
    jat_joint_attrib_array_hndl_type figure_array = jat_skeleton_attributes_array_get_or_create_f(figure);
    // Indexed by joint number, so slot 0 stays null; the figure has textures on joints 1 to 3
    // only.
    pix_pixmap_hndl pictures[4] = {};
    for (int16_t joint : {1, 2, 3}) {
        pictures[joint] = pix_pixmap_create_f();
        ASSERT_NE(pictures[joint], nullptr);
        ASSERT_TRUE(jot_texture_create_and_add_f(figure_array, pictures[joint], joint));
    }
    auto* picture_1 = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pictures[1]);
    // Taken after the figure holds the picture and before the dancer is bound, so the difference
    // later is what the dancer adds.
    const int32_t holds_before = dt_data_reference_count_get_f(picture_1);

    // Joint 2 keeps a texture stored with the dance; joint 3 has a stale memory-only one.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(6, false, file);
    jat_joint_attrib_array_hndl_type dancer_array = jat_attributes_array_get_or_create_f(dancer);
    pix_pixmap_hndl kept_picture = pix_pixmap_create_f();
    ASSERT_TRUE(jot_texture_create_and_add_f(dancer_array, kept_picture, 2));
    jot_joint_texture_hndl kept = jot_joint_texture_get_from_dancer_f(dancer, 2);
    ASSERT_TRUE(jot_texture_create_and_add_f(dancer_array, pix_pixmap_create_f(), 3));
    // The memory-only mark separates a worn copy from a texture stored with the dance. Bind may
    // replace a marked one, as on joint 3, but must leave an unmarked one alone, as on joint 2.
    dt_data_memory_only_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(jot_joint_texture_get_from_dancer_f(dancer, 3)),
                            1);

    EXPECT_FALSE(ky_key_frame_skeleton_bind_e(dancer));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    ASSERT_EQ(skeleton, figure) << "the model's figure, not the dancer's stored copy";
    EXPECT_FALSE(em_error_occurred_f());

    // Joint 1 had no texture and joint 3 had a stale one; both must now show the figure's picture.
    for (int16_t joint : {1, 3}) {
        SCOPED_TRACE(joint);
        jot_joint_texture_hndl worn = jot_joint_texture_get_from_dancer_f(dancer, joint);
        ASSERT_NE(worn, nullptr);
        EXPECT_NE(worn, jot_joint_texture_get_from_skeleton_f(figure, joint)) << "a copy, not the figure's record";
        EXPECT_TRUE(dt_data_memory_only_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(worn)));
        EXPECT_EQ(pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(worn)), pictures[joint])
            << "the figure's picture is shared, not copied";
    }
    // The worn copy on joint 1 holds one reference to the shared picture, which is released when
    // the dancer is disposed of.
    EXPECT_EQ(dt_data_reference_count_get_f(picture_1), holds_before + 1);
    EXPECT_EQ(jot_joint_texture_get_from_dancer_f(dancer, 2), kept) << "a stored texture stays";
    EXPECT_EQ(pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(kept)), kept_picture);
    EXPECT_FALSE(dt_data_memory_only_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(kept)));
    // The figure has no texture on these joints, so none may appear on the dancer.
    for (int16_t joint : {0, 4, 5}) EXPECT_EQ(jot_joint_texture_get_from_dancer_f(dancer, joint), nullptr) << joint;

    dt_data_dispose(dancer);
    EXPECT_EQ(dt_data_reference_count_get_f(picture_1), holds_before) << "the copy let go of the picture";
}

TEST_F(FigureResolution, DancerShownWithItsOwnSkeletonGetsNoCopies)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = lone_dancer(4);
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = keys_of(dancer, DT_DATA_KIND_SKELETON);
    // The texture sits on the dancer's own skeleton. As that skeleton is the one bound, copying it
    // into the dancer's attributes would only duplicate it.
    ASSERT_TRUE(jot_texture_create_and_add_f(jat_skeleton_attributes_array_get_or_create_f(own),
                                             pix_pixmap_create_f(), 1));
    EXPECT_FALSE(ky_key_frame_skeleton_bind_e(dancer));
    ASSERT_EQ(ky_key_frame_skeleton_get_f(dancer), own);
    EXPECT_EQ(jot_joint_texture_get_from_dancer_f(dancer, 1), nullptr);
    // Not even an empty attributes array may be created.
    EXPECT_EQ(jat_attributes_array_get_f(dancer), nullptr) << "nothing was added to the dancer";
    dt_data_dispose(dancer);
}

TEST_F(KeyFrameStore, RememberedModelNames)
{
    // An old name is found whether written in capitals or small letters, and a name without a
    // newer one gives null.
    EXPECT_STREQ(ky_model_file_new_name_get_f("M_BALLET.OVS"), "male ballet.ovs");
    EXPECT_STREQ(ky_model_file_new_name_get_f("f_modern.ovs"), "female modern.ovs");
    EXPECT_EQ(ky_model_file_new_name_get_f("dancer.ovs"), nullptr);
    struct Case {
        const char* name;
        bool usable;
    };
    // Only a plain file name is usable: separators, "..", an empty name and control characters
    // such as a tab are refused, while spaces are allowed.
    const Case cases[] = {{"male ballet.ovs", true}, {"../male.ovs", false}, {"a/b.ovs", false},
                          {"..", false},             {"", false},            {"x\ty", false}};
    for (const Case& c : cases) EXPECT_EQ(ky_model_file_leaf_name_valid_f(c.name), c.usable) << c.name;
}

TEST_F(KeyFrameStore, KeyRecordsWriteTheirHandComputedBigEndianImage)
{
    const int32_t doc = new_dance();
    // A single joint keeps the body-angles element to one quaternion: 16 bytes before it and 8 for
    // its four components make 24.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, chain_skeleton(1));
    ASSERT_NE(dancer, nullptr);
    put_angles(dancer, 0, {q(0x2D41, 0, 0x2D41, 0)});
    put_turn(dancer, 0, ky_turn_degrees_to_angle_f(90.0f));

    image angles;
    angles.header(84 + 24, 3, DT_DATA_KIND_KEY_BODY_ANGLES, 0, 84, 24, 1);
    angles.be32(0).be32(0).be32(0).be32(0).be16(0x2D41).be16(0).be16(0x2D41).be16(0);
    EXPECT_EQ(image_of(keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES)), angles.bytes);

    image turns;
    turns.header(84 + 18, 3, DT_DATA_KIND_KEY_TURNS, 0, 84, 18, 1);
    // The turn element has the same 16 leading bytes, then the 2-byte angle: 90 degrees is 16383,
    // or 0x3FFF.
    turns.be32(0).be32(0).be32(0).be32(0).be16(0x3FFF);
    EXPECT_EQ(image_of(keys_of(dancer, DT_DATA_KIND_KEY_TURNS)), turns.bytes);

    dn_dance_tempo_set(doc, 1.5f);
    image info;
    // This record has no elements; everything is in its fixed part. Of the 114 bytes 12 are not
    // stored, the header takes 72, and the fields below fill the remaining 30.
    info.header(114, 0, DT_DATA_KIND_DANCE_INFO, 0, 114, 0, 0);
    // The tempo of 1.5 is stored as an IEEE single, 0x3FC00000.
    info.be32(100).be16(0).be32(180).zeros(4).be32(0x3FC00000).zeros(12);
    EXPECT_EQ(image_of(dt_data_field_hndl_get_f(dn_dance_data_hndl_get_f(doc), DT_DATA_KIND_DANCE_INFO)),
              info.bytes);

    // The two widths differ, and so do the two bytes of the mode, so swapped fields or a wrong
    // byte order would show in the image.
    dr_dancer_line_width_set(dancer, 2, 3);
    dr_dancer_transfer_mode_set(dancer, 0x0102);
    image dancer_info;
    dancer_info.header(188, 0, DT_DATA_KIND_DANCER_INFO, 0, 188, 0, 0);
    dancer_info.be16(0).be16(65535).zeros(6).be16(5).zeros(8).be16(0);
    // The name field has a fixed 60 bytes, padded with zeros after the 8 letters.
    std::vector<unsigned char> name(60, 0);
    std::memcpy(name.data(), "Dancer A", 8);
    dancer_info.bytes.insert(dancer_info.bytes.end(), name.begin(), name.end());
    dancer_info.bytes.insert(dancer_info.bytes.end(), {'A', 0, 0, 0, 0, 0});
    dancer_info.be16(2).be16(3).be16(1).be16(0x0102);
    std::vector<unsigned char> tail = image_of(dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO));
    // The stored record is 188 - 12 = 176 bytes and the image built here has 168. The last 8 are
    // cut off before comparing, so their values are not checked.
    ASSERT_EQ(tail.size(), dancer_info.bytes.size() + 8) << "height and the three modes follow";
    tail.resize(dancer_info.bytes.size());
    for (size_t i = 0; i < tail.size(); ++i)
        ASSERT_EQ(int(tail[i]), int(dancer_info.bytes[i])) << "dancer info byte " << i;

    // The whole dance comes back from its image unchanged.
    char** handle = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(dn_dance_data_hndl_get_f(doc), handle));
    // Reading starts at this offset, so it must be 0 to take the record from the start of the
    // handle.
    int32_t offset = 0;
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_handle_read_f(handle, &offset);
    ASSERT_NE(read, nullptr);
    // The two dances are compared through their disk images, which leaves out the parts that exist
    // only in memory.
    EXPECT_EQ(image_of(read), image_of(dn_dance_data_hndl_get_f(doc)));
    dt_data_dispose(read);
    mm_handle_dispose(handle);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(FigureResolution, DancersAddedFromFigureFiles)
{
    const int32_t doc = new_dance();
    figure_file("shipped/Six.ovs", 6);
    // The name is given without its extension, and the figure is found as Six.ovs in the figures
    // folder. The dancer takes the name "Six" and remembers the full file name.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_by_name_f(doc, "Six");
    ASSERT_NE(dancer, nullptr);
    EXPECT_EQ(dn_dancer_hndl_get_by_name_f(doc, "Six"), dancer);
    EXPECT_EQ(ky_key_frame_joint_count_get_f(dancer), 6);
    EXPECT_NE(keys_of(dancer, DT_DATA_KIND_SKELETON), nullptr);
    FM_FILE_IDENTIFIER_TYPE remembered{};
    ASSERT_TRUE(ky_keyframe_skeleton_file_identifier_get_f(dancer, &remembered));
    EXPECT_STREQ(remembered.file_name, "Six.ovs");

    DT_DATA_HEADER_TYPE_STRUCT** second = dn_dancer_add_from_skeleton_file_f(doc, &remembered);
    ASSERT_NE(second, nullptr);
    char name[256];
    dr_dancer_name_get(second, name);
    // "Six" is already taken in this dance, so the second dancer made from the same file gets a
    // letter added.
    EXPECT_STREQ(name, "Six B");
    EXPECT_EQ(dn_dancer_add_by_name_f(doc, "Nobody"), nullptr);
    // Cleared so that the error expected after the next call can only come from that call.
    em_error_reset();
    EXPECT_EQ(dn_dancer_add_f(doc, nullptr), nullptr) << "no reference figure in these folders";
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
}
