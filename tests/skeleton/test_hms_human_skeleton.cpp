// The generated reference figure read back through the program's lookups, the figures
// folders and their fallbacks, and the sharing of the reference figure's joint maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "dc_documents.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "lib_host_functions.h"
#include "mm_memory_mgr.h"
#include "rm_resources.h"
#include "pob_part_object.h"
#include "sdc_skeleton_document.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "ub_unit_body.h"

namespace fs = std::filesystem;

namespace {

int16_t parent_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t parent = -2;
    skj_joint_parent_get_e(skeleton, joint, &parent);
    return parent;
}

std::vector<int16_t> children_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    std::vector<int16_t> children;
    for (int16_t c = skj_first_child_get_f(skeleton, joint); c != -1; c = skj_next_sibling_get_f(skeleton, c))
        children.push_back(c);
    return children;
}

} // namespace

TEST_F(FiguresTest, GeneratedFigureReadsBackAsTheHumanLayout)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr) << error_message();
    EXPECT_EQ(skj_joint_count_get_f(human), 51);
    EXPECT_EQ(sk_skeleton_verify_e(human), 0);
    EXPECT_TRUE(hms_human_skeleton_check_f(human));
    EXPECT_EQ(sk_skeleton_version_get_f(human), 3);
    for (int16_t j = 0; j < 51; ++j) {
        UN_COORD3 units {};
        coord3 offset {};
        skj_joint_offset_units_get_e(human, j, &units);
        skj_joint_offset_get_e(human, j, &offset);
        EXPECT_EQ(units.x, ub_joints[j].offset.x) << j;
        EXPECT_EQ(units.y, ub_joints[j].offset.y) << j;
        EXPECT_EQ(units.z, ub_joints[j].offset.z) << j;
        EXPECT_EQ(offset.y * 16384.0f, float(ub_joints[j].offset.y)) << j;
        EXPECT_EQ(parent_of(human, j), ub_joints[j].parent) << j;
        uq_quaternion q {};
        skj_joint_orientation_default_get_e(human, j, &q);
        EXPECT_EQ(q.w, 16384) << j;
        EXPECT_EQ(q.axis.x | q.axis.y | q.axis.z, 0) << j;
        EXPECT_EQ(skj_joint_mirror_get_f(human, skj_joint_mirror_get_f(human, j)), j) << j;
    }
    // Hand-read rows of the table: the right hip and the left ankle's heel.
    coord3 hip {};
    skj_joint_offset_get_e(human, 36, &hip);
    EXPECT_FLOAT_EQ(hip.x, -824.0f / 16384.0f);
    EXPECT_EQ(skj_joint_mirror_get_f(human, 10), 15);
    EXPECT_EQ(skj_joint_mirror_get_f(human, 48), 50);
    EXPECT_EQ(skj_joint_mirror_get_f(human, 19), 19);
    EXPECT_EQ(children_of(human, 0), (std::vector<int16_t> {35, 36, 40}));
    EXPECT_EQ(children_of(human, 19), (std::vector<int16_t> {8, 9, 14}));
}

TEST_F(FiguresTest, ConsumersOfTheReferenceFigureFindWhatTheyNeed)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    // The walk generator's names.
    const char* walk_names[] = {"pelvis", "right shoulder", "left shoulder", "right elbow", "left elbow",
                                "right hip", "left hip", "right knee", "left knee", "right ankle",
                                "left ankle", "right toes", "left toes"};
    for (const char* name : walk_names) EXPECT_NE(skj_joint_id_get_by_internal_name_f(human, const_cast<char*>(name)), -1) << name;
    int found = 13;
    for (const char* stem : {"cervical_", "thorax_", "lumbar_"}) {
        int last = std::string(stem) == "cervical_" ? 7 : std::string(stem) == "thorax_" ? 12 : 5;
        for (int k = 1; k <= last; ++k) {
            std::string name = stem + std::to_string(k);
            EXPECT_NE(skj_joint_id_get_by_internal_name_f(human, name.data()), -1) << name;
            ++found;
        }
    }
    EXPECT_EQ(found, 37);
    // The three spine ranges start at the lower back, the chest and the neck.
    struct range_case {
        int16_t joint, start, end;
    } cases[] = {{33, 35, 31}, {25, 30, 19}, {5, 8, 2}, {35, 35, 31}, {19, 30, 19}};
    for (const range_case& c : cases) {
        JTR_JOINT_RANGE_TYPE range {};
        ASSERT_TRUE(sjr_skeleton_joint_range_find_f(human, c.joint, &range)) << c.joint;
        EXPECT_EQ(range.start_joint, c.start) << c.joint;
        EXPECT_EQ(range.end_joint, c.end) << c.joint;
    }
    JTR_JOINT_RANGE_TYPE none {};
    EXPECT_FALSE(sjr_skeleton_joint_range_find_f(human, 36, &none));
    // The BVH exporter's default map: each entry's joints lie on one chain of the figure.
    const int16_t bvh_entries[][2] = {{0, 0},   {1, 1},   {8, 2},   {9, 9},   {14, 14}, {10, 10},
                                      {15, 15}, {11, 11}, {16, 16}, {12, 12}, {17, 17}, {35, 19},
                                      {36, 36}, {40, 40}, {37, 37}, {41, 41}, {38, 38}, {42, 42}};
    for (const auto& entry : bvh_entries) {
        JTR_JOINT_RANGE_TYPE range {};
        EXPECT_TRUE(jtr_joint_range_set_f(human, &range, entry[0], entry[1])) << entry[0];
        EXPECT_EQ(range.start_joint, entry[0]);
    }
    // Toe tips point forward (toward -z), so snapping to them lands in front of the foot.
    for (int16_t toes : {39, 43}) {
        coord3 tip {};
        skj_joint_offset_from_geometry_get(human, toes, &tip);
        EXPECT_LT(tip.z, 0.0f) << toes;
    }
    // Part objects on the root and on the chain heads of the neck and the back.
    for (int16_t joint : {0, 8, 35, 1, 37, 41}) {
        auto** object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(human, joint));
        ASSERT_NE(object, nullptr) << joint;
        EXPECT_TRUE(o3_object_contours_exists_f(object)) << joint;
    }
    for (int16_t end_point = 44; end_point < 51; ++end_point) EXPECT_EQ(skj_joint_object_3d_get_f(human, end_point), nullptr);
}

TEST_F(FiguresTest, OutlineDotsLieNearTheirJointsPartObjects)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    // At the rest pose every shown dot of the built-in outline lies on the frontal outline
    // of its joint's part object. Across (x) the sections are exactly as wide as the dots:
    // only the collar bones, whose sections run along x, stop 49 short of the shoulder's
    // outermost dot, so a 64th of a body height is room enough. Along the limbs (y) the
    // sections run from joint to joint while the outline goes on past them: the chin
    // hangs 581 below the head joint and the waist dots stand 566 above the end of the
    // pelvis section; a 25th of a body height (655) allows that and nothing like a
    // misplaced or shortened section. The dots give no depth, so z is not checked.
    constexpr int kAcross = UB_UNITS_PER_HEIGHT / 64;
    constexpr int kAlong = UB_UNITS_PER_HEIGHT / 25;
    int checked = 0;
    for (const ub_body_dot& dot : ub_parts_dot) {
        if (!dot.shown) continue;
        auto** object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(human, dot.joint));
        ASSERT_NE(object, nullptr) << "a shown dot of joint " << dot.joint << " has no part to lie on";
        UN_COORD3 box[2];
        o3_object_unit_bounds_get(object, box);
        EXPECT_GE(dot.offset.x, box[0].x - kAcross) << dot.joint;
        EXPECT_LE(dot.offset.x, box[1].x + kAcross) << dot.joint;
        EXPECT_GE(dot.offset.y, box[0].y - kAlong) << dot.joint;
        EXPECT_LE(dot.offset.y, box[1].y + kAlong) << dot.joint;
        ++checked;
    }
    EXPECT_EQ(checked, 102);
}

TEST_F(FiguresTest, FigureStandsOnTheFloorOneBodyHeightTall)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    // At the rest pose every orientation is the identity, so a joint stands at the sum of
    // the table offsets up its chain, the root at its own offset. Pinned to the floor the
    // figure must not move: its lowest part reaches y 0 (the heels stand at 1) and no
    // part dips below, and its highest is the vertex at 16368, so a height measured
    // from the parts is the one body height the figure is stored with.
    int lowest = INT32_MAX, highest = INT32_MIN;
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j) {
        auto** object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(human, j));
        if (!object) continue;
        int height = 0;
        for (int16_t k = j; k >= 0; k = ub_joints[k].parent) height += ub_joints[k].offset.y;
        UN_COORD3 box[2];
        o3_object_unit_bounds_get(object, box);
        lowest = std::min(lowest, height + box[0].y);
        highest = std::max(highest, height + box[1].y);
    }
    // A few units of rounding from float to the stored fixed point, no more.
    EXPECT_NEAR(lowest, 0, 4);
    EXPECT_NEAR(highest, 16368, 4);
}

TEST_F(FiguresTest, OpenReferenceDocumentIsFoundAgainWithoutTheFile)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = hms_human_skeleton_get_f();
    ASSERT_NE(first, nullptr);
    fs::remove(shipped_ + "/" + kReferenceFileName);
    em_error_reset();
    EXPECT_EQ(hms_human_skeleton_get_f(), first);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(FiguresTest, FallbackFigureStandsInForAMissingReference)
{
    reference_ship(HMS_FALLBACK_FIGURE_NAME);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(skj_joint_count_get_f(human), 51);
    // Its maps are shared through the user's skeleton-info file.
    EXPECT_TRUE(fs::exists(user_ + "/Human Joint Maps.ovi"));
}

TEST_F(FiguresTest, NoFigureGivesNullAndExactlyOneErrorNamingTheFolder)
{
    em_error_report(1, EM_CLASS_DOCUMENT);   // an older error is replaced, not added to
    EXPECT_EQ(hms_human_skeleton_get_f(), nullptr);
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_NE(error_message().find("Figures"), std::string::npos) << error_message();
}

TEST_F(FiguresTest, DamagedReferenceWithoutFallbackIsRefused)
{
    std::string path = shipped_ + "/" + kReferenceFileName;
    fs::copy_file(generated_figure_path(), path);
    fs::resize_file(path, fs::file_size(path) / 2);
    EXPECT_EQ(hms_human_skeleton_get_f(), nullptr);
    EXPECT_EQ(em_error_count_get_f(), 1);
}

TEST_F(FiguresTest, NamesGetTheFigureExtensionUnlessTheyHaveOne)
{
    struct name_case {
        const char* given;
        const char* file;
    } cases[] = {{"Bob", "Bob.ovs"}, {"Bob.fig", "Bob.fig"}, {"Female.ovs", "Female.ovs"}};
    for (const name_case& c : cases) {
        FM_FILE_IDENTIFIER_TYPE file {};
        ASSERT_TRUE(hms_human_skeleton_file_identifier_get_given_name_f(&file, c.given)) << c.given;
        EXPECT_STREQ(file.file_name, c.file);
    }
    FM_FILE_IDENTIFIER_TYPE file {};
    EXPECT_FALSE(hms_human_skeleton_file_identifier_get_given_name_f(&file, "../escape"));
    char name[256];
    FM_FILE_IDENTIFIER_TYPE female = file_at(shipped_ + "/Female.ovs");
    EXPECT_TRUE(hms_human_skeleton_name_get_from_file_id_f(&female, name));
    EXPECT_STREQ(name, "Female");
}

TEST_F(FiguresTest, UserFolderIsSearchedBeforeTheShippedOne)
{
    reference_ship(kReferenceFileName);
    reference_ship("Dancer.ovs");
    fs::create_directories(user_);
    fs::copy_file(generated_figure_path(), user_ + "/Dancer.ovs");
    FM_FILE_IDENTIFIER_TYPE file {};
    ASSERT_TRUE(hms_human_skeleton_file_identifier_get_given_name_f(&file, "Dancer"));
    FM_FILE_IDENTIFIER_TYPE user_file = file_at(user_ + "/Dancer.ovs");
    EXPECT_TRUE(fm_file_identifiers_equal(&file, &user_file));
    // Only in the shipped folder: found there.
    ASSERT_TRUE(hms_human_skeleton_file_identifier_get_given_name_f(&file, "Human"));
    FM_FILE_IDENTIFIER_TYPE shipped_file = file_at(shipped_ + "/" + kReferenceFileName);
    EXPECT_TRUE(fm_file_identifiers_equal(&file, &shipped_file));
    EXPECT_NE(hms_human_skeleton_get_by_name_f("Dancer"), nullptr);
    EXPECT_EQ(hms_human_skeleton_get_by_name_f("Nobody"), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(FiguresTest, SearchFindsTheFileWhoseHierarchyMatches)
{
    reference_ship(kReferenceFileName);
    fs::create_directories(user_);
    std::ofstream(user_ + "/notes.txt") << "not a figure";
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    FM_FILE_IDENTIFIER_TYPE found {};
    ASSERT_TRUE(hms_human_skeleton_file_search_f(human, &found));
    EXPECT_STREQ(found.file_name, kReferenceFileName);
    EXPECT_FALSE(em_error_occurred_f());

    DT_DATA_DIRECTORY_TYPE_STRUCT** small = sk_skeleton_hndl_create_f();
    skj_joint_create_f(small);
    EXPECT_FALSE(hms_human_skeleton_file_search_f(small, &found));
    dt_data_dispose(small);

    FM_FILE_IDENTIFIER_TYPE figure = file_at(shipped_ + "/" + kReferenceFileName);
    FM_FILE_IDENTIFIER_TYPE text = file_at(user_ + "/notes.txt");
    EXPECT_TRUE(hms_human_skeleton_file_check_f(&figure));
    EXPECT_FALSE(hms_human_skeleton_file_check_f(&text));
}

TEST_F(FiguresTest, SharedSkeletonInfoFileHoldsNoGeometry)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    FM_FILE_IDENTIFIER_TYPE shared = file_at(user_ + "/Human Joint Maps.ovi");
    int32_t type = 0, creator = 0;
    ASSERT_FALSE(fm_file_type_and_creator_get_e(&shared, &type, &creator));
    EXPECT_EQ(type, int32_t(fourcc("OVI ")));
    EXPECT_EQ(creator, int32_t(fourcc("PLVT")));
    int32_t id = dc_document_find_by_file_idenitier_f(&shared);
    ASSERT_NE(id, DC_DOCUMENT_NONE);
    auto** data = dt_data_hndl(dc_document_data_hndl_get_f(id));
    for (int32_t kind : {int32_t(fourcc("03MP")), int32_t(fourcc("O3UP")), int32_t(fourcc("O3CP")),
                         int32_t(fourcc("O3OP")), int32_t(fourcc("JATA"))}) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** found = dts_data_search_f(data, kind, 0);
        EXPECT_EQ(dt_data_element_count_get_f(found), 0) << kind;
        dt_data_dispose(found);
    }
    // The reference skeleton's map lists are the shared document's own records.
    DT_DATA_DIRECTORY_TYPE_STRUCT** shared_skeleton = dts_data_search_f(data, DT_DATA_KIND_SKELETON, 0);
    ASSERT_EQ(dt_data_element_count_get_f(shared_skeleton), 1);
    auto** theirs = dt_data_element_hndl_find_f(dt_data_element_hndl_get_f(shared_skeleton, 0),
                                                 int32_t(fourcc("SKDM")), int32_t(fourcc("DEST")));
    dt_data_dispose(shared_skeleton);
    EXPECT_NE(theirs, nullptr);
    EXPECT_EQ(dt_data_element_hndl_find_f(human, int32_t(fourcc("SKDM")), int32_t(fourcc("DEST"))), theirs);
}

TEST_F(FiguresTest, OtherFiguresDoNotShareMaps)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = sk_skeleton_hndl_create_f();
    skj_joint_create_f(other);
    EXPECT_TRUE(hms_human_skeleton_joint_maps_unify_f(other));
    EXPECT_FALSE(fs::exists(user_ + "/Human Joint Maps.ovi"));
    dt_data_dispose(other);
}

TEST_F(FiguresTest, ShirtColourChangesTheTwentyThreeShirtJoints)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_duplicate_f(skj_skeleton_joints_color_table_get_f(human));
    ASSERT_NE(table, nullptr);
    uint16_t before[51][4] = {};
    for (int16_t j = 0; j < 51; ++j) dt_data_element_get_f(table, before[j], j, 8);
    uint16_t red[4] = {65535, 0, 0, 0};
    EXPECT_EQ(hms_human_skeleton_color_shirt_set(human, table, reinterpret_cast<gm_color_type*>(red)), table);
    std::set<int16_t> changed;
    for (int16_t j = 0; j < dt_data_element_count_get_f(table); ++j) {
        uint16_t now[4] = {};
        dt_data_element_get_f(table, now, j, 8);
        if (std::memcmp(now, before[j], 8) != 0) changed.insert(j);
    }
    std::set<int16_t> shirt = {9, 10, 11, 14, 15, 16};
    for (int16_t j = 19; j <= 35; ++j) shirt.insert(j);
    EXPECT_EQ(changed, shirt);
    EXPECT_EQ(hms_human_skeleton_color_shirt_set(human, nullptr, reinterpret_cast<gm_color_type*>(red)), nullptr);
    dt_data_dispose(table);
    // The default colours: the hips blue, the ankles brown, the head skin-coloured.
    uint16_t color[4] = {};
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(human, 36, SKJ_DATA_KIND_COLOR, color, 8));
    EXPECT_EQ(color[2], 48000);
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(human, 42, SKJ_DATA_KIND_COLOR, color, 8));
    EXPECT_EQ(color[0], 28000);
    ASSERT_TRUE(skj_skeleton_joint_data_get_f(human, 1, SKJ_DATA_KIND_COLOR, color, 8));
    EXPECT_EQ(color[1], 50000);
}

TEST_F(FiguresTest, StartUpTable)
{
    struct startup_case {
        const char* what;
        const char* shipped_name;   // null: no figure shipped
        bool user_folder_blocked;   // a plain file where the user's data folder goes
        uint8_t starts;
        int16_t errors;
        bool shared_file;
    } cases[] = {
        {"no figure", nullptr, false, 0, 1, false},
        {"only the fallback", HMS_FALLBACK_FIGURE_NAME, false, 1, 0, true},
        {"the reference", kReferenceFileName, false, 1, 0, true},
        {"user folder cannot be made", kReferenceFileName, true, 1, 1, false},
    };
    for (const startup_case& c : cases) {
        TearDown();
        SetUp();
        if (c.shipped_name) reference_ship(c.shipped_name);
        if (c.user_folder_blocked) std::ofstream(data_) << "in the way";
        EXPECT_EQ(hms_human_skeleton_startup_f(), c.starts) << c.what;
        EXPECT_EQ(em_error_count_get_f(), c.errors) << c.what << ": " << error_message();
        EXPECT_EQ(fs::exists(user_ + "/Human Joint Maps.ovi"), c.shared_file) << c.what;
    }
}

TEST_F(FiguresTest, BodyPartsContainerIsGeneratedBesideTheResources)
{
    char** body = rm_get_resource_f(fourcc("BODY"), 1000);
    ASSERT_NE(body, nullptr) << error_message();
    ASSERT_EQ(mm_handle_size_get_f(body), 26820);
    auto be16 = [&](int32_t at) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(*body);
        return int16_t(uint16_t(bytes[at] << 8 | bytes[at + 1]));
    };
    // Part 31 is the right hip's: three rings of twelve points from the hip down to the
    // knee, 3877 units below it.
    constexpr int32_t kPart = 31 * 596;
    EXPECT_EQ(be16(kPart), 3);
    EXPECT_EQ(be16(kPart + 2), 36);
    EXPECT_EQ(be16(kPart + 4), 12);
    constexpr int32_t kContour = 2 + 12 * 6;
    EXPECT_EQ(be16(kPart + 4 + 2 + 2), 0);                        // first ring: y of the hip
    EXPECT_EQ(be16(kPart + 4 + 2 * kContour + 2 + 2), -3877);     // last ring: y of the knee
    EXPECT_EQ(be16(kPart + 4 + 3 * kContour), 0);                 // no fourth contour
    // Parts past the table's 39 are empty.
    EXPECT_EQ(be16(44 * 596 + 2), -1);
    mm_handle_dispose(body);
}

TEST_F(FiguresTest, TorsoAndNeckAreEachOneMeshCutIntoSectionsDownTheirChains)
{
    reference_ship(kReferenceFileName);
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    // The meshes on lumbar_5 and cervical_7 reach from just below their joint to the top
    // of their chain: the sums of the table's y offsets up to thorax_1's and cervical_1's
    // main children, 4352 and 1207.
    struct mesh_case {
        int16_t joint;
        int top;
    } meshes[] = {{35, 4352}, {8, 1207}};
    for (const mesh_case& c : meshes) {
        auto** object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(human, c.joint));
        ASSERT_NE(object, nullptr) << c.joint;
        int32_t n = o3_object_points_count_get_f(object);
        o3_object_unit_points_lock(object);
        const UN_COORD3* points = o3_object_unit_points_get_f(object);
        int low = INT32_MAX, high = INT32_MIN;
        for (int32_t i = 0; i < n; ++i) {
            low = std::min(low, int(points[i].y));
            high = std::max(high, int(points[i].y));
        }
        o3_object_unit_points_unlock(object);
        EXPECT_LE(low, 0) << c.joint;
        EXPECT_NEAR(high, c.top, 2) << c.joint;
    }
    // Every other joint of the chains carries one closed ring cut flat through its own
    // position; where the joint has outline dots the ring is as wide as they are (hand-read
    // from the dot table; the mesh tapers between the joints, hence a little room).
    struct section_case {
        int16_t joint;
        int half_width;  // 0: the joint has no dots
    } sections[] = {{34, 0},    {33, 1357}, {32, 1405}, {31, 1454}, {30, 1454}, {29, 1502}, {28, 1502},
                    {27, 1551}, {26, 1551}, {25, 1551}, {24, 1551}, {23, 1551}, {22, 1551}, {21, 1551},
                    {20, 0},    {19, 1551}, {7, 0},     {6, 581},   {5, 581},   {4, 581},   {3, 581},
                    {2, 581}};
    for (const section_case& c : sections) {
        auto** object = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(human, c.joint));
        ASSERT_NE(object, nullptr) << c.joint;
        int32_t n = o3_object_points_count_get_f(object);
        ASSERT_GE(n, 4) << c.joint;
        o3_object_unit_points_lock(object);
        const UN_COORD3* points = o3_object_unit_points_get_f(object);
        int widest = 0;
        bool flat = true;
        for (int32_t i = 0; i < n; ++i) {
            flat = flat && points[i].y == 0;
            widest = std::max(widest, std::abs(int(points[i].x)));
        }
        bool closed = points[0].x == points[n - 1].x && points[0].y == points[n - 1].y && points[0].z == points[n - 1].z;
        o3_object_unit_points_unlock(object);
        EXPECT_TRUE(flat) << c.joint;
        EXPECT_TRUE(closed) << c.joint;
        // The section's box is its ring's, not the whole mesh's it was cut from.
        UN_COORD3 box[2];
        o3_object_unit_bounds_get(object, box);
        EXPECT_EQ(box[0].y, 0) << c.joint;
        EXPECT_EQ(box[1].y, 0) << c.joint;
        EXPECT_EQ(std::max(std::abs(int(box[0].x)), std::abs(int(box[1].x))), widest) << c.joint;
        if (c.half_width > 0) EXPECT_NEAR(widest, c.half_width, 32) << c.joint;
        else EXPECT_GT(widest, 0) << c.joint;
    }
}

namespace {

void documents_close_all()
{
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
}

bool reference_document_open(const FM_FILE_IDENTIFIER_TYPE& file)
{
    return dc_document_find_by_file_idenitier_f(&file) != DC_DOCUMENT_NONE;
}

} // namespace

TEST_F(FiguresTest, TheReferenceFigureReadIsKeptUntilItsFileChanges)
{
    reference_ship(kReferenceFileName);
    const std::string path = shipped_ + "/" + kReferenceFileName;
    const FM_FILE_IDENTIFIER_TYPE file = file_at(path);
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = hms_human_skeleton_get_f();
    ASSERT_NE(first, nullptr) << error_message();
    ASSERT_TRUE(reference_document_open(file));

    // Every document closed, as a session does that closes all it opened: the skeleton
    // read is still the reference, and the file is not opened again for it.
    documents_close_all();
    EXPECT_TRUE(mm_handle_valid_f(dt_data_mm_hndl(first)));
    EXPECT_EQ(hms_human_skeleton_get_f(), first);
    EXPECT_FALSE(reference_document_open(file));
    EXPECT_FALSE(em_error_occurred_f()) << error_message();

    // Another file put in its place, and the same bytes written again (a later time):
    // both are read anew, and the skeleton kept before is let go.
    struct change {
        const char* what;
        void (*make)(const std::string& path, const std::string& source);
    } changes[] = {
        {"another file put in its place",
         [](const std::string& p, const std::string& source) {
             fs::copy_file(source, p + ".new");
             fs::rename(p + ".new", p);
         }},
        {"the same bytes written again",
         [](const std::string& p, const std::string& source) {
             fs::copy_file(source, p, fs::copy_options::overwrite_existing);
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
         }},
    };
    DT_DATA_DIRECTORY_TYPE_STRUCT** kept = first;
    for (const change& c : changes) {
        documents_close_all();
        c.make(path, generated_figure_path());
        DT_DATA_DIRECTORY_TYPE_STRUCT** again = hms_human_skeleton_get_f();
        ASSERT_NE(again, nullptr) << c.what << ": " << error_message();
        EXPECT_NE(again, kept) << c.what;
        EXPECT_FALSE(mm_handle_valid_f(dt_data_mm_hndl(kept))) << c.what;
        EXPECT_TRUE(reference_document_open(file)) << c.what;
        EXPECT_EQ(skj_joint_count_get_f(again), 51) << c.what;
        kept = again;
    }
}

TEST_F(FiguresTest, ClosingADanceLeavesTheReferenceFigureOpenUntilItsFileChanges)
{
    reference_ship(kReferenceFileName);
    reference_ship("Dancer.ovs");
    const std::string path = shipped_ + "/" + kReferenceFileName;
    const FM_FILE_IDENTIFIER_TYPE file = file_at(path);
    const FM_FILE_IDENTIFIER_TYPE dancer = file_at(shipped_ + "/Dancer.ovs");
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr) << error_message();
    ASSERT_NE(hms_human_skeleton_get_by_name_f("Dancer"), nullptr);
    ASSERT_TRUE(reference_document_open(dancer));

    // What a closing dance does: figures nobody holds close; the reference stays.
    sdc_skeleton_documents_unused_purge();
    EXPECT_FALSE(reference_document_open(dancer));
    EXPECT_TRUE(reference_document_open(file));
    EXPECT_EQ(hms_human_skeleton_get_f(), human);

    // Once its file changed, the open document is still the reference until it closes
    // as any unused figure does; the file is read again after that.
    fs::copy_file(generated_figure_path(), path + ".new");
    fs::rename(path + ".new", path);
    EXPECT_EQ(hms_human_skeleton_get_f(), human);
    sdc_skeleton_documents_unused_purge();
    EXPECT_FALSE(reference_document_open(file));
    DT_DATA_DIRECTORY_TYPE_STRUCT** read_again = hms_human_skeleton_get_f();
    ASSERT_NE(read_again, nullptr) << error_message();
    EXPECT_TRUE(reference_document_open(file));
}
