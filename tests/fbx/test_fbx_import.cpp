// The FBX import plug-in, loaded from a plug-ins folder of the test's own and called as
// the open command calls it ('IMPA' to the filter of the file's format), on scenes our
// own FBX layer writes and on hand-written files: figures and skeletons, part objects,
// skin, materials and texture coordinates, the keys of the takes, and the refusals,
// each checked through the new dance itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chn_channels.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fbx.h"
#include "fbx_import_host.h"
#include "fbx_test_files.h"
#include "fbx_hostile_files.h"
#include "fbx_memory_peak.h"
#include "fuzz_fbx_import.h"
#include "fm_files.h"
#include "fgf_frame_api.h"
#include "fig_figure_api.h"
#include "flt_filters.h"
#include "gmt_geometry.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "map_mapped_array.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"
#include "pob_part_object_api.h"
#include "skg_skeleton_geometry.h"
#include "skj_joint_data.h"
#include "skl_skeleton_api.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

const int32_t kBinary = int32_t(fourcc("FBX0"));
const int32_t kText = int32_t(fourcc("FBX1"));
const int64_t kSecond = fbx::ticks_per_second;

int64_t seconds(double s)
{
    return fbx::seconds_to_ticks(s);
}

// A scene built in code and written by our FBX layer.
struct SceneFile {
    fbx::Scene scene;

    fbx::SceneNode* node(const std::string& name, fbx::SceneNode* parent = nullptr, bool bone = true)
    {
        fbx::SceneNode* n = scene.create_node(name);
        if (bone) n->attribute = scene.create_skeleton("");
        (parent ? parent : scene.root())->add_child(n);
        return n;
    }
    // A quad over four control points, corners in the order given.
    fbx::Mesh* quad(fbx::SceneNode* n, std::vector<double> points = {100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0},
                    std::vector<int32_t> corners = {0, 1, 2, 3})
    {
        fbx::Mesh* mesh = scene.create_mesh("");
        mesh->control_points = std::move(points);
        mesh->begin_polygon();
        for (int32_t c : corners) mesh->add_polygon_vertex(c);
        n->attribute = mesh;
        return mesh;
    }
    fbx::Material* material(fbx::SceneNode* n, const std::string& name, bool phong)
    {
        fbx::Material* m = scene.create_material(name, phong);
        n->materials.push_back(m);
        return m;
    }
    void skin(fbx::Mesh* mesh, fbx::SceneNode* link, std::vector<int32_t> indices, bool weights = true)
    {
        fbx::Skin* s = mesh->skins.empty() ? scene.create_skin("") : mesh->skins[0];
        if (mesh->skins.empty()) mesh->skins.push_back(s);
        fbx::Cluster* cluster = scene.create_cluster("");
        cluster->link = link;
        cluster->indices = std::move(indices);
        if (weights) cluster->weights.assign(cluster->indices.size(), 1.0);
        s->clusters.push_back(cluster);
    }
    fbx::Curve* curve(fbx::SceneNode* n, const std::string& take, bool rotation, const std::string& axis)
    {
        if (!scene.find_take(take)) scene.create_take(take);
        fbx::TakeCurves* curves = n->take_curves(take, true);
        return (rotation ? curves->rotation : curves->translation).curve(axis, true);
    }
    std::string save(const std::string& name, bool binary = false)
    {
        const std::string path = tv_test_temp_dir() + "/" + name;
        fbx::Exporter exporter;
        exporter.set_file_format(binary ? 0 : 1);
        EXPECT_TRUE(exporter.initialize(path));
        EXPECT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
        return path;
    }
};

std::string message()
{
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    return text;
}

std::string joint_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    char name[256] = "";
    skj_joint_name_get_e(skeleton, joint, name);
    return name;
}

void expect_quat(const QUATERNION& q, float w, float x, float y, float z, const std::string& what)
{
    const float s = (q.w * w + q.axis.x * x + q.axis.y * y + q.axis.z * z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(s * q.w, w, 2e-3) << what;
    EXPECT_NEAR(s * q.axis.x, x, 2e-3) << what;
    EXPECT_NEAR(s * q.axis.y, y, 2e-3) << what;
    EXPECT_NEAR(s * q.axis.z, z, 2e-3) << what;
}

const float kHalf = float(std::sqrt(0.5));

class FbxImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(fbx_import_host_start(root_)) << message();
    }
    void TearDown() override { fbx_import_host_stop(); }

    // Imports and expects a dance.
    int32_t import(const std::string& path, int32_t format = kText, bool figures = true, bool animation = true)
    {
        int32_t document = -99;
        const int32_t answer = fbx_import_file(path, format, &document, figures, animation);
        EXPECT_EQ(answer, 0) << path << ": " << message();
        EXPECT_GE(document, 0) << path;
        return document;
    }
    static fig_figure_hndl figure(int32_t document, int32_t index = 0)
    {
        return dn_dancer_hndl_indexed_get_f(document, index);
    }
    static DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton(int32_t document, int32_t index = 0)
    {
        return fig_figure_get_skel(figure(document, index));
    }
    static std::vector<std::string> joints(int32_t document, int32_t index = 0)
    {
        std::vector<std::string> names;
        DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document, index);
        for (int16_t j = 0; j < skj_joint_count_get_f(s); ++j) names.push_back(joint_name(s, j));
        return names;
    }
    // The part object's points (in the skeleton's units, metres) and faces.
    static std::vector<std::vector<int32_t>> faces(int32_t document, int16_t joint, std::vector<COORD3>* points,
                                                   int32_t index = 0)
    {
        std::vector<std::vector<int32_t>> out;
        O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton(document, index), joint);
        if (!object) return out;
        auto* set = reinterpret_cast<pob_indexed_face_set_type*>(
            mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
        if (!pob_part_object_indexed_faces_get_f(object, figure(document, index), set)) return out;
        for (int32_t f = 0; f < set->num_faces; ++f)
            out.emplace_back(set->faces[f].indices, set->faces[f].indices + set->faces[f].num_indices);
        if (points) points->assign(set->points, set->points + set->num_points);
        pob_delete_indexed_face_set(set);
        return out;
    }
    static std::vector<COORD2> coordinates(int32_t document, int16_t joint, int32_t index = 0)
    {
        int32_t count = 0;
        COORD2* got = nullptr;
        std::vector<COORD2> out;
        if (fig_figure_joint_texture_coordinates_get_f(figure(document, index), joint, &count, &got) && got) {
            out.assign(got, got + count);
            mm_pointer_dispose(reinterpret_cast<char*>(got));
        }
        return out;
    }

    std::string root_;
};

// ---- registration and recognition ----

TEST_F(FbxImport, EachReaderIsOneFormatWithItsDescriptionAndExtension)
{
    fbx::Registry registry;
    for (int32_t i = 0; i < flt_filter_count_get_f(11); ++i) {
        char n[256] = "";
        flt_filter_name_get(11, i, n, 0);
        fprintf(stderr, "FAILED LOAD %d %s\n", i, n);
    }
    ASSERT_EQ(flt_filter_count_get_f(4), registry.reader_count());
    for (int32_t i = 0; i < registry.reader_count(); ++i) {
        const int32_t code = kBinary + i;
        char name[256] = "";
        ffr_file_format_name_get_f(code, name, sizeof name);
        EXPECT_STREQ(name, registry.reader_description(i)) << i;
        char extension[256] = "";
        EXPECT_TRUE(ffr_file_format_extension_get_f(code, 0, extension)) << i;
        EXPECT_STREQ(extension, registry.reader_extension(i)) << i;
    }
    // The file's own reader is what recognition answers.
    SceneFile text, binary;
    text.node("Hips");
    binary.node("Hips");
    const struct {
        std::string path;
        int32_t format;
    } cases[] = {{text.save("text.fbx"), kText}, {binary.save("binary.fbx", true), kBinary}};
    for (const auto& c : cases) {
        FM_FILE_IDENTIFIER_TYPE file {};
        ASSERT_TRUE(fm_file_identifier_from_path_f(&file, c.path.c_str()));
        int32_t format = 0;
        EXPECT_EQ(flt_filter_load_and_call_f(4, kBinary, int32_t(fourcc("FFFG")), &file, &format, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(format, c.format) << c.path;
    }
}

TEST_F(FbxImport, OptionPanelSelectorsAreNotHandled)
{
    for (int32_t selector : {1, 2, 4})
        EXPECT_EQ(flt_filter_load_and_call_f(4, kBinary, selector, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr),
                  5)
            << selector;
}

// ---- figures and skeletons ----

TEST_F(FbxImport, NodeOffsetsAreMetresWithZMirrored)
{
    SceneFile f;
    fbx::SceneNode* root = f.node("Root");
    const struct {
        double file[3];
        COORD3 ours;
    } cases[] = {
        {{100, 0, 50}, {1, 0, -0.5f}},
        {{100, 200, 300}, {1, 2, -3}},
        {{-25, 0.5, -100}, {-0.25f, 0.005f, 1}},
    };
    int i = 0;
    for (const auto& c : cases) f.node("J" + std::to_string(i++), root)->set_default_translation(c.file[0], c.file[1], c.file[2]);
    const int32_t document = import(f.save("offsets.fbx"));
    for (int16_t j = 1; j <= 3; ++j) {
        COORD3 offset {};
        fig_figure_joint_offset_get(figure(document), j, &offset);
        const COORD3& want = cases[j - 1].ours;
        EXPECT_NEAR(offset.x, want.x, 1e-5) << j;
        EXPECT_NEAR(offset.y, want.y, 1e-5) << j;
        EXPECT_NEAR(offset.z, want.z, 1e-5) << j;
    }
}

// A file in another unit than centimetres says so in its global settings; its lengths
// are scaled by that unit: a file in metres gives a dancer as tall as one in
// centimetres.
TEST_F(FbxImport, LengthsFollowTheFilesUnit)
{
    const struct {
        const char* what;
        const char* block;  // "" for no global settings at all
        fbx::Value factor;
        double metres_per_unit;
    } cases[] = {
        {"no settings", "", fbx::Value::of_double(0), 0.01},
        {"centimetres", "Properties70", fbx::Value::of_double(1), 0.01},
        {"metres", "Properties70", fbx::Value::of_double(100), 1.0},
        {"inches", "Properties70", fbx::Value::of_double(2.54), 0.0254},
        {"metres, old settings", "Properties60", fbx::Value::of_double(100), 1.0},
        {"a whole number", "Properties70", fbx::Value::of_int(100), 1.0},
        {"zero", "Properties70", fbx::Value::of_double(0), 0.01},
        {"negative", "Properties70", fbx::Value::of_double(-100), 0.01},
        {"beyond any unit", "Properties70", fbx::Value::of_double(1e30), 0.01},
        {"not a number", "Properties70", fbx::Value::of_double(NAN), 0.01},
        {"a word", "Properties70", fbx::Value::of_string("100"), 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        f.node("Spine", hips)->set_default_translation(0, 90, 20);
        f.curve(hips, "Walk", false, "Z")->add_key(seconds(1), 250);
        f.quad(f.node("Prop", nullptr, false));
        if (c.block[0]) {
            fbx::Node settings("GlobalSettings");
            settings.add("Version").values.push_back(fbx::Value::of_int(1000));
            fbx::Node& p = settings.add(c.block).add(c.block[10] == '7' ? "P" : "Property");
            p.values = {fbx::Value::of_string("UnitScaleFactor"), fbx::Value::of_string("double")};
            if (c.block[10] == '7') p.values.push_back(fbx::Value::of_string("Number"));
            p.values.push_back(fbx::Value::of_string(""));
            p.values.push_back(c.factor);
            f.scene.global_settings = settings;
        }
        const int32_t document = import(f.save("units.fbx"));
        const double m = c.metres_per_unit;
        COORD3 offset {};
        fig_figure_joint_offset_get(figure(document), 1, &offset);
        EXPECT_NEAR(offset.y, 90 * m, 1e-4 * m);
        EXPECT_NEAR(offset.z, -20 * m, 1e-4 * m);
        EXPECT_NEAR(fgf_frame_value_get_f(figure(document), 30, FGF_CHANNEL_POSITION_Z), -250 * m, 1e-4 * m);
        std::vector<COORD3> points;
        ASSERT_EQ(faces(document, 0, &points, 1).size(), 1u);
        ASSERT_EQ(points.size(), 4u);
        EXPECT_NEAR(points[0].x, 100 * m, 1e-4 * m);
        EXPECT_NEAR(points[2].z, -100 * m, 1e-4 * m);
        fbx_import_documents_dispose();
    }
}

// Tools that give joints a rest orientation write it as pre- and post-rotation, pivots,
// offsets and scaling. A joint here keeps the default orientation, so its offset is
// where the file's transforms put it, with the rotation the keys animate left out.
TEST_F(FbxImport, OffsetsFollowTheNodesPivotsPreRotationAndScaling)
{
    struct prop {
        const char* name;
        double v[3];
    };
    const struct {
        const char* what;
        std::vector<prop> mid;        // properties of the middle joint, lying at (0, 20, 0) cm
        bool active;                  // its rotation is active
        double mid_at[3], tip_at[3];  // offsets of the middle joint and of the two below it, cm
    } cases[] = {
        {"nothing", {}, true, {0, 20, 0}, {10, 0, 0}},
        {"pre-rotation", {{"PreRotation", {0, 0, 90}}}, true, {0, 20, 0}, {0, 10, 0}},
        {"pre-rotation of an inactive rotation", {{"PreRotation", {0, 0, 90}}}, false, {0, 20, 0}, {10, 0, 0}},
        {"pre-rotation in two axes", {{"PreRotation", {90, 0, 90}}}, true, {0, 20, 0}, {0, 10, 0}},
        {"post-rotation", {{"PostRotation", {0, 0, 90}}}, true, {0, 20, 0}, {0, -10, 0}},
        {"scaling", {{"Lcl Scaling", {2, 2, 2}}}, true, {0, 20, 0}, {20, 0, 0}},
        {"rotation, which the keys carry", {{"Lcl Rotation", {0, 0, 90}}}, true, {0, 20, 0}, {10, 0, 0}},
        {"rotation and scaling offsets", {{"RotationOffset", {5, 0, 0}}, {"ScalingOffset", {0, 0, 4}}}, true,
         {5, 20, 4}, {10, 0, 0}},
        {"rotation pivot", {{"RotationPivot", {0, 3, 0}}, {"PreRotation", {0, 0, 90}}}, true, {3, 23, 0}, {0, 10, 0}},
        {"scaling pivot", {{"ScalingPivot", {0, 4, 0}}, {"Lcl Scaling", {2, 2, 2}}}, true, {0, 16, 0}, {20, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneFile f;
        fbx::SceneNode* root = f.node("Root");
        fbx::SceneNode* mid = f.node("Mid", root);
        mid->set_default_translation(0, 20, 0);
        for (const prop& p : c.mid)
            mid->create_property(p.name, p.name[0] == 'L' ? p.name : "Vector3D", false).set_vector(p.v[0], p.v[1], p.v[2]);
        mid->create_property("RotationActive", "bool", false).set_integer(c.active ? 1 : 0);
        fbx::SceneNode* tip = f.node("Tip", mid);
        tip->set_default_translation(10, 0, 0);
        f.node("End", tip)->set_default_translation(10, 0, 0);
        const int32_t document = import(f.save("rest.fbx"));
        auto expect = [&](int16_t joint, const double cm[3]) {
            COORD3 offset {};
            fig_figure_joint_offset_get(figure(document), joint, &offset);
            EXPECT_NEAR(offset.x, cm[0] / 100, 1e-5) << joint_name(skeleton(document), joint);
            EXPECT_NEAR(offset.y, cm[1] / 100, 1e-5) << joint_name(skeleton(document), joint);
            EXPECT_NEAR(offset.z, -cm[2] / 100, 1e-5) << joint_name(skeleton(document), joint);
        };
        expect(1, c.mid_at);
        expect(2, c.tip_at);
        expect(3, c.tip_at);
        fbx_import_documents_dispose();
    }
}

TEST_F(FbxImport, JointsAreMadeInTheFileOrderDepthFirst)
{
    SceneFile f;
    fbx::SceneNode* r = f.node("R");
    fbx::SceneNode* a = f.node("A", r);
    f.node("A1", a);
    f.node("B", r);
    f.node("C", r);
    const int32_t document = import(f.save("order.fbx"));
    EXPECT_EQ(joints(document), (std::vector<std::string>{"R", "A", "A1", "B", "C"}));
    DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document);
    std::vector<std::string> children;
    for (int16_t c = skj_first_child_get_f(s, 0); c >= 0; c = skj_next_sibling_get_f(s, c))
        children.push_back(joint_name(s, c));
    EXPECT_EQ(children, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(FbxImport, ASkinnedMeshBelongsToItsSkeletonAndIsNoFigure)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    fbx::SceneNode* spine = f.node("Spine", hips);
    fbx::SceneNode* body = f.node("Body", nullptr, false);
    fbx::Mesh* mesh = f.quad(body);
    f.skin(mesh, hips, {0, 1});
    f.skin(mesh, spine, {2, 3});
    const int32_t document = import(f.save("skinned.fbx"));
    ASSERT_EQ(dn_dancer_count_get_f(document), 1);
    EXPECT_EQ(joints(document), (std::vector<std::string>{"Hips", "Spine"}));
    DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document);
    ASSERT_EQ(skg_skeleton_geometry_count_get_f(s), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** geometry = skg_skeleton_geometry_get_by_index_f(s, 0);
    EXPECT_EQ(gmt_geometry_control_points_count_get_f(geometry), 4);
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(geometry), 2);
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_joint_id_f(geometry, 1);
    ASSERT_NE(group, nullptr);
    GMT_INDEX_ARRAY_TYPE_STRUCT** indices = gmt_geometry_joint_link_index_array_get_f(group);
    ASSERT_NE(indices, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(indices), 2);
    int32_t got[2] = {};
    dt_data_element_get_f(indices, reinterpret_cast<char*>(&got[0]), 0, 4);
    dt_data_element_get_f(indices, reinterpret_cast<char*>(&got[1]), 1, 4);
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], 3);
}

TEST_F(FbxImport, AnUnskinnedMeshAloneIsAOneJointFigureHoldingIt)
{
    SceneFile f;
    f.quad(f.node("Box", nullptr, false));
    const int32_t document = import(f.save("box.fbx"));
    ASSERT_EQ(dn_dancer_count_get_f(document), 1);
    EXPECT_EQ(joints(document), std::vector<std::string>{"Box"});
    std::vector<COORD3> points;
    const auto got = faces(document, 0, &points);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 4u);
    // The quad's corners (100, 0, 0), (0, 100, 0), (0, 0, 100), (0, 0, 0) in metres, Z mirrored.
    const COORD3 want[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}};
    ASSERT_EQ(points.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const COORD3& p = points[size_t(got[0][size_t(k)])];
        EXPECT_NEAR(p.x, want[k].x, 1e-3) << k;
        EXPECT_NEAR(p.y, want[k].y, 1e-3) << k;
        EXPECT_NEAR(p.z, want[k].z, 1e-3) << k;
    }
}

TEST_F(FbxImport, ANamedSkeletonUsesTheProgramsFigure)
{
    SceneFile f;
    fbx::SceneNode* node = f.node("Dancer");
    f.node("NotBuilt", node);
    node->create_property("Orvanta.Skeleton_Name", "KString", true).set_string("Human");
    const int32_t document = import(f.save("named.fbx"));
    ASSERT_EQ(dn_dancer_count_get_f(document), 1);
    const std::vector<std::string> names = joints(document);
    EXPECT_GT(names.size(), 2u);
    for (const std::string& name : names) EXPECT_NE(name, "NotBuilt");

    // A name the program has no figure of: the import is refused and says which.
    node->find_property("Orvanta.Skeleton_Name")->set_string("Nobody Here");
    int32_t refused = -99;
    EXPECT_EQ(fbx_import_file(f.save("unknown.fbx"), kText, &refused), 3);
    EXPECT_EQ(refused, -1);
    EXPECT_NE(message().find("Nobody Here"), std::string::npos) << message();
}

// ---- materials, texture coordinates and skin ----

TEST_F(FbxImport, MaterialsGiveTransparencyShininessSurfaceAndColour)
{
    SceneFile f;
    fbx::SceneNode* root = f.node("Root");
    fbx::Material* lambert = f.material(f.node("Matte", root), "Matte_Material", false);
    lambert->create_property("TransparencyFactor", "double", false).set_double(25);
    lambert->create_property("DiffuseColor", "Color", false).set_vector(0.5, 0.25, 1.0);
    fbx::Material* phong = f.material(f.node("Shiny", root), "Shiny_Material", true);
    phong->create_property("Shininess", "double", false).set_double(2);
    const int32_t document = import(f.save("materials.fbx"));
    const struct {
        int16_t joint;
        float transparency, shininess;
        int16_t surface;
    } cases[] = {{1, 0.75f, 0.0f, 1}, {2, 1.0f, 20.0f, 0}};
    for (const auto& c : cases) {
        jom_joint_material_hndl material = jom_joint_material_get_from_skeleton_f(skeleton(document), c.joint);
        ASSERT_NE(material, nullptr) << c.joint;
        EXPECT_FLOAT_EQ((*material)->transparency, c.transparency) << c.joint;
        EXPECT_EQ((*material)->surface_type, c.surface) << c.joint;
        float value = -1;
        EXPECT_EQ(fig_figure_joint_shininess_get_f(figure(document), c.joint, &value), 1);
        EXPECT_FLOAT_EQ(value, c.shininess) << c.joint;
        // What the figure shows is how much light passes: none for an opaque joint.
        EXPECT_EQ(fig_figure_joint_transparency_get_f(figure(document), c.joint, &value), 1);
        EXPECT_FLOAT_EQ(value, 1.0f - c.transparency) << c.joint;
    }
    rgbms colour {};
    fig_figure_joint_color_get(figure(document), 1, &colour);
    EXPECT_EQ(colour.red, 32767);
    EXPECT_EQ(colour.green, 16383);
    EXPECT_EQ(colour.blue, 65535);
}

TEST_F(FbxImport, TextureCoordinatesFollowTheMappingAndReferenceModes)
{
    using MM = fbx::MappingMode;
    using RM = fbx::ReferenceMode;
    // Four UV pairs, told apart by u; the quad's corners go round control points 3, 2, 1, 0.
    const std::vector<double> four = {0.0, 0.5, 0.25, 0.5, 0.5, 0.5, 0.75, 0.5};
    const struct {
        const char* what;
        MM mapping;
        RM reference;
        std::vector<double> direct;
        std::vector<int32_t> index;
        std::vector<float> u;  // per corner; empty: no coordinates
    } cases[] = {
        {"by corner, direct", MM::by_polygon_vertex, RM::direct, four, {}, {0.0f, 0.25f, 0.5f, 0.75f}},
        {"by corner, through indexes", MM::by_polygon_vertex, RM::index_to_direct, four, {1, 0, 3, 3},
         {0.25f, 0.0f, 0.75f, 0.75f}},
        {"by point, direct", MM::by_control_point, RM::direct, four, {}, {0.75f, 0.5f, 0.25f, 0.0f}},
        {"by point, through indexes", MM::by_control_point, RM::index_to_direct, four, {2, 2, 0, 1},
         {0.25f, 0.0f, 0.5f, 0.5f}},
        {"a short array", MM::by_polygon_vertex, RM::direct, {0, 0, 1, 0, 1, 1}, {}, {}},
    };
    for (const auto& c : cases) {
        SceneFile f;
        // A joint's coordinates come with its material.
        fbx::SceneNode* card = f.node("Card", nullptr, false);
        fbx::Mesh* mesh = f.quad(card, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {3, 2, 1, 0});
        f.material(card, "Card_Material", false);
        fbx::Layer& layer = mesh->create_layer();
        layer.uvs = std::make_unique<fbx::LayerElement>();
        layer.uvs->tuple = 2;
        layer.uvs->mapping = c.mapping;
        layer.uvs->reference = c.reference;
        layer.uvs->direct = c.direct;
        layer.uvs->index = c.index;
        const int32_t document = import(f.save("uv.fbx"));
        const std::vector<COORD2> got = coordinates(document, 0);
        ASSERT_EQ(got.size(), c.u.size()) << c.what;
        for (size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k].x, c.u[k]) << c.what << " corner " << k;
        fbx_import_documents_dispose();
    }
}

TEST_F(FbxImport, MaterialMapsOfTheSkinHoldAGroupPerMaterialOfTheMesh)
{
    // The reader takes every material layer as indexes into the mesh's materials.
    const struct {
        int32_t materials;
        int32_t groups;  // -1: no data array
    } cases[] = {{2, 2}, {0, -1}};
    for (const auto& c : cases) {
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        fbx::SceneNode* body = f.node("Body", nullptr, false);
        fbx::Mesh* mesh = f.quad(body);
        f.skin(mesh, hips, {0, 1, 2, 3});
        if (c.materials) {
            f.material(body, "Red", false);
            f.material(body, "Blue", true);
        }
        fbx::Layer& layer = mesh->create_layer();
        layer.materials = std::make_unique<fbx::LayerElement>();
        layer.materials->tuple = 1;
        layer.materials->mapping = fbx::MappingMode::by_polygon;
        layer.materials->reference = fbx::ReferenceMode::index_to_direct;
        layer.materials->index = {c.materials - 1 > 0 ? 1 : 0};
        const int32_t document = import(f.save("maps.fbx"));
        DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document);
        ASSERT_EQ(skg_skeleton_geometry_count_get_f(s), 1);
        DT_DATA_DIRECTORY_TYPE_STRUCT** geometry = skg_skeleton_geometry_get_by_index_f(s, 0);
        auto** map = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(
            gmt_geometry_layer_data_find_f(geometry, 0, int32_t(fourcc("MATM"))));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map_mapped_array_index_count_get_f(map), 1);
        DT_DATA_HEADER_TYPE_STRUCT** data = map_mapped_array_data_array_get_f(map);
        if (c.groups < 0) {
            EXPECT_EQ(data, nullptr);
        } else {
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(dt_data_element_count_get_f(data), c.groups);
            char name[256] = "";
            dtp_data_name_get_f(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(dt_data_element_hndl_get_f(data, 1)), name, sizeof name);
            EXPECT_STREQ(name, "Blue");
        }
        fbx_import_documents_dispose();
    }
}

TEST_F(FbxImport, SkinClustersOnOtherNodesAreSkippedAndOnesWithoutWeightsAreRefused)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    fbx::SceneNode* other = f.node("Prop");
    fbx::Mesh* mesh = f.quad(f.node("Body", nullptr, false));
    f.skin(mesh, hips, {0, 1});
    f.skin(mesh, other, {2, 3});
    const int32_t document = import(f.save("clusters.fbx"));
    // Hips with the skin, and the prop.
    ASSERT_EQ(dn_dancer_count_get_f(document), 2);
    DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document);
    ASSERT_EQ(skg_skeleton_geometry_count_get_f(s), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** geometry = skg_skeleton_geometry_get_by_index_f(s, 0);
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(geometry), 1);
    EXPECT_NE(gmt_geometry_joint_link_group_get_by_joint_id_f(geometry, 0), nullptr);
    fbx_import_documents_dispose();

    // A cluster with points and no weights: the reader refuses the file.
    mesh->skins[0]->clusters[0]->weights.clear();
    int32_t refused = -99;
    EXPECT_EQ(fbx_import_file(f.save("noweights.fbx"), kText, &refused), 3);
    EXPECT_EQ(refused, -1);
    EXPECT_NE(message().find("weight"), std::string::npos) << message();
    EXPECT_FALSE(fbx_import_dance_open());
}

// A cluster without a point binds nothing: it is passed over and the skin is built of
// the others.
TEST_F(FbxImport, AnEmptyClusterIsPassedOver)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    fbx::SceneNode* spine = f.node("Spine", hips);
    fbx::Mesh* mesh = f.quad(f.node("Body", nullptr, false));
    f.skin(mesh, hips, {0, 1, 2});
    f.skin(mesh, spine, {});
    f.skin(mesh, spine, {3});
    const int32_t document = import(f.save("empty_cluster.fbx"));
    EXPECT_TRUE(fbx_import_shown_messages().empty());
    ASSERT_EQ(dn_dancer_count_get_f(document), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document);
    ASSERT_EQ(skg_skeleton_geometry_count_get_f(s), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** geometry = skg_skeleton_geometry_get_by_index_f(s, 0);
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(geometry), 2);
    EXPECT_NE(gmt_geometry_joint_link_group_get_by_joint_id_f(geometry, 1), nullptr);
}

TEST_F(FbxImport, IndexesOutsideTheirArraysAreRefused)
{
    // Polygon corners and cluster points the reader checks itself: the file is refused.
    // UV and material indexes the import checks: the mesh is left out, the figure stays.
    const struct {
        const char* what;
        void (*spoil)(SceneFile&, fbx::Mesh*);
        bool skinned;
        const char* refused;  // the file's reason, or null when only the mesh is refused
    } cases[] = {
        {"a polygon corner", [](SceneFile&, fbx::Mesh* m) { m->polygon_vertices[2] = 4; }, false, "control point"},
        {"a cluster point", [](SceneFile&, fbx::Mesh* m) { m->skins[0]->clusters[0]->indices[0] = 9; }, true,
         "control point"},
        {"a UV index",
         [](SceneFile& f, fbx::Mesh* m) {
             f.material(f.scene.root()->children.back(), "Only", false);
             fbx::Layer& layer = m->create_layer();
             layer.uvs = std::make_unique<fbx::LayerElement>();
             layer.uvs->tuple = 2;
             layer.uvs->mapping = fbx::MappingMode::by_polygon_vertex;
             layer.uvs->reference = fbx::ReferenceMode::index_to_direct;
             layer.uvs->direct = {0, 0, 1, 1};
             layer.uvs->index = {0, 1, 2, 0};
         },
         false, nullptr},
        {"a UV index of a skin",
         [](SceneFile&, fbx::Mesh* m) {
             fbx::Layer& layer = m->create_layer();
             layer.uvs = std::make_unique<fbx::LayerElement>();
             layer.uvs->tuple = 2;
             layer.uvs->mapping = fbx::MappingMode::by_control_point;
             layer.uvs->reference = fbx::ReferenceMode::index_to_direct;
             layer.uvs->direct = {0, 0, 1, 1};
             layer.uvs->index = {0, 1, 1, -1};
         },
         true, nullptr},
        {"a material index",
         [](SceneFile& f, fbx::Mesh* m) {
             f.material(f.scene.root()->children.back(), "Only", false);
             fbx::Layer& layer = m->create_layer();
             layer.materials = std::make_unique<fbx::LayerElement>();
             layer.materials->tuple = 1;
             layer.materials->mapping = fbx::MappingMode::all_same;
             layer.materials->reference = fbx::ReferenceMode::index_to_direct;
             layer.materials->index = {3};
         },
         true, nullptr},
    };
    for (const auto& c : cases) {
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        fbx::Mesh* mesh = f.quad(f.node("Body", nullptr, false));
        if (c.skinned) f.skin(mesh, hips, {0, 1, 2, 3});
        c.spoil(f, mesh);
        const std::string path = f.save("spoilt.fbx");
        if (c.refused) {
            int32_t document = -99;
            EXPECT_EQ(fbx_import_file(path, kText, &document), 3) << c.what;
            EXPECT_EQ(document, -1) << c.what;
            EXPECT_NE(message().find(c.refused), std::string::npos) << c.what << ": " << message();
            EXPECT_FALSE(fbx_import_dance_open()) << c.what;
            continue;
        }
        const int32_t document = import(path);
        const std::vector<std::string> shown = fbx_import_shown_messages();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_NE(shown[0].find("Body"), std::string::npos) << shown[0];
        EXPECT_FALSE(em_error_occurred_f()) << c.what;
        if (c.skinned) {
            ASSERT_EQ(dn_dancer_count_get_f(document), 1) << c.what;
            EXPECT_EQ(skg_skeleton_geometry_count_get_f(skeleton(document)), 0) << c.what;
        } else {
            // Body is the second figure; it stands without its mesh.
            ASSERT_EQ(dn_dancer_count_get_f(document), 2) << c.what;
            EXPECT_EQ(joints(document, 1), std::vector<std::string>{"Body"});
            EXPECT_TRUE(faces(document, 0, nullptr, 1).empty()) << c.what;
            EXPECT_TRUE(coordinates(document, 0, 1).empty()) << c.what;
        }
        fbx_import_documents_dispose();
    }
}

// ---- the keys ----

TEST_F(FbxImport, KeyTimesBecomeFramesAtThirtyPerSecond)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    const struct {
        double time;
        double x;
        int32_t frame;
    } cases[] = {{0.03, 0, 0}, {0.049, 90, 1}, {1.0, -90, 30}};
    for (const char* axis : {"X", "Y", "Z"})
        for (const auto& c : cases) f.curve(hips, "Walk", true, axis)->add_key(seconds(c.time), axis[0] == 'X' ? c.x : 0);
    const int32_t document = import(f.save("times.fbx"));
    // X turns by its negative: 90 in the file is -90 about X here.
    expect_quat([&] {
        QUATERNION q {};
        fgf_frame_joint_orientation_get(figure(document), 1, 0, &q, 0);
        return q;
    }(), kHalf, -kHalf, 0, 0, "frame 1");
    QUATERNION q {};
    fgf_frame_joint_orientation_get(figure(document), 30, 0, &q, 0);
    expect_quat(q, kHalf, kHalf, 0, 0, "frame 30");
    fgf_frame_joint_orientation_get(figure(document), 0, 0, &q, 0);
    expect_quat(q, 1, 0, 0, 0, "frame 0");
    for (int32_t frame = 0; frame <= 30; ++frame) {
        const bool keyed = frame == 0 || frame == 1 || frame == 30;
        EXPECT_EQ(chn_channel_joint_orientation_is_key_f(figure(document), frame, 0), keyed) << frame;
    }
}

// A key at a whole frame's time keeps that frame, however its product with the rate
// rounds (123 / 30 s comes out just under 123).
TEST_F(FbxImport, KeysAtWholeFramesKeepTheirFrames)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    constexpr int32_t kFrames = 2000;
    for (int32_t frame = 0; frame < kFrames; ++frame)
        for (const char* axis : {"X", "Y", "Z"}) {
            f.curve(hips, "Walk", true, axis)->add_key(seconds(frame / 30.0), axis[0] == 'X' ? frame % 90 : 0,
                                                       fbx::Interpolation::linear);
            f.curve(hips, "Walk", false, axis)->add_key(seconds(frame / 30.0), frame, fbx::Interpolation::linear);
        }
    const int32_t document = import(f.save("whole_frames.fbx", true));
    int32_t missing = 0;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        const bool keyed = chn_channel_joint_orientation_is_key_f(figure(document), frame, 0) &&
                           fgf_frame_value_key_f(figure(document), frame, FGF_CHANNEL_POSITION_X);
        if (!keyed) ++missing;
        EXPECT_TRUE(keyed) << frame;
        if (missing > 5) break;
    }
    EXPECT_NEAR(fgf_frame_value_get_f(figure(document), 123, FGF_CHANNEL_POSITION_X), 1.23f, 1e-5);
    QUATERNION q {};
    fgf_frame_joint_orientation_get(figure(document), 123, 0, &q, 0);
    // 123 % 90 = 33 degrees about X, turned the other way here.
    expect_quat(q, float(std::cos(33 * M_PI / 360)), -float(std::sin(33 * M_PI / 360)), 0, 0, "frame 123");
}

// Keys faster than the dance's 30 frames a second: each frame keeps the key at its own
// time, so a 120-a-second motion plays on time.
TEST_F(FbxImport, AFrameKeepsTheKeyAtItsOwnTime)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    for (int32_t k = 0; k <= 12; ++k)
        for (const char* axis : {"X", "Y", "Z"}) {
            f.curve(hips, "Walk", true, axis)->add_key(seconds(k / 120.0), axis[0] == 'X' ? 10.0 * k : 0,
                                                       fbx::Interpolation::linear);
            f.curve(hips, "Walk", false, axis)->add_key(seconds(k / 120.0), axis[0] == 'X' ? k : 0,
                                                        fbx::Interpolation::linear);
        }
    const int32_t document = import(f.save("fast.fbx"));
    for (int32_t frame = 0; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(chn_channel_joint_orientation_is_key_f(figure(document), frame, 0));
        // The key at frame / 30 s is key 4 × frame: 40 × frame degrees, 4 × frame centimetres.
        QUATERNION q {};
        fgf_frame_joint_orientation_get(figure(document), frame, 0, &q, 0);
        const double half = 40.0 * frame * M_PI / 360.0;
        expect_quat(q, float(std::cos(half)), -float(std::sin(half)), 0, 0, "rotation");
        EXPECT_NEAR(fgf_frame_value_get_f(figure(document), frame, FGF_CHANNEL_POSITION_X), 0.04f * frame, 1e-5);
    }
    EXPECT_FALSE(chn_channel_joint_orientation_is_key_f(figure(document), 4, 0));
}

TEST_F(FbxImport, CurvesOfUnequalKeyCountsWriteAtEveryKeyTime)
{
    const struct {
        const char* what;
        std::vector<double> x, y, z;  // key times in seconds
        std::vector<int32_t> frames;
    } cases[] = {
        {"3, 3, 3", {0, 0.5, 1}, {0, 0.5, 1}, {0, 0.5, 1}, {0, 15, 30}},
        {"2, 3, 1", {0, 1}, {0, 0.5, 1}, {0.2}, {0, 6, 15, 30}},
    };
    for (const auto& c : cases) {
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        for (double t : c.x) f.curve(hips, "Walk", true, "X")->add_key(seconds(t), 0, fbx::Interpolation::linear);
        for (double t : c.y) f.curve(hips, "Walk", true, "Y")->add_key(seconds(t), 0, fbx::Interpolation::linear);
        // Z turns linearly from 0 to 90 over the second; a lone key holds its value.
        for (double t : c.z)
            f.curve(hips, "Walk", true, "Z")->add_key(seconds(t), c.z.size() == 1 ? 90 : 90 * t, fbx::Interpolation::linear);
        const int32_t document = import(f.save("unequal.fbx"));
        std::vector<int32_t> keyed;
        for (int32_t frame = 0; frame <= 40; ++frame)
            if (chn_channel_joint_orientation_is_key_f(figure(document), frame, 0)) keyed.push_back(frame);
        EXPECT_EQ(keyed, c.frames) << c.what;
        // Every written key carries Z's value at its time.
        QUATERNION q {};
        fgf_frame_joint_orientation_get(figure(document), 30, 0, &q, 0);
        expect_quat(q, kHalf, 0, 0, kHalf, c.what);
        fbx_import_documents_dispose();
    }
}

TEST_F(FbxImport, RootTranslationKeysThePositionChannels)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    fbx::SceneNode* spine = f.node("Spine", hips);
    f.curve(hips, "Walk", false, "X")->add_key(seconds(1), 100);
    f.curve(hips, "Walk", false, "Z")->add_key(seconds(1), 250);
    // A child's translation keys nothing.
    f.curve(spine, "Walk", false, "X")->add_key(seconds(0.5), 700);
    const int32_t document = import(f.save("travel.fbx"));
    EXPECT_NEAR(fgf_frame_value_get_f(figure(document), 30, FGF_CHANNEL_POSITION_X), 1.0f, 1e-5);
    EXPECT_NEAR(fgf_frame_value_get_f(figure(document), 30, FGF_CHANNEL_POSITION_Z), -2.5f, 1e-5);
    EXPECT_TRUE(fgf_frame_value_key_f(figure(document), 30, FGF_CHANNEL_POSITION_Z));
    EXPECT_FALSE(fgf_frame_value_key_f(figure(document), 15, FGF_CHANNEL_POSITION_X));
}

TEST_F(FbxImport, TakesPlayOneAfterAnotherAndDefaultIsNeverRead)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    auto keys = [&](const std::string& take, std::vector<std::pair<double, double>> z) {
        for (const char* axis : {"X", "Y", "Z"})
            for (const auto& k : z) f.curve(hips, take, true, axis)->add_key(seconds(k.first), axis[0] == 'Z' ? k.second : 0);
    };
    keys("Default", {{0, 45}, {3, 45}});
    keys("Walk", {{0, 0}, {1, 90}});
    keys("Turn", {{0, -90}, {0.5, 180}});
    const int32_t document = import(f.save("takes.fbx"));
    std::vector<int32_t> keyed;
    for (int32_t frame = 0; frame <= 100; ++frame)
        if (chn_channel_joint_orientation_is_key_f(figure(document), frame, 0)) keyed.push_back(frame);
    // Walk on 0 and 30, Turn from 31 on.
    EXPECT_EQ(keyed, (std::vector<int32_t>{0, 30, 31, 46}));
    QUATERNION q {};
    fgf_frame_joint_orientation_get(figure(document), 31, 0, &q, 0);
    expect_quat(q, kHalf, 0, 0, -kHalf, "Turn's first key");
    fgf_frame_joint_orientation_get(figure(document), 0, 0, &q, 0);
    expect_quat(q, 1, 0, 0, 0, "Walk's first key");
}

// A layer above a take's first, written into a file's tree as other tools write it: its
// weight and blend mode, and one curve of one channel of a model.
struct LayerFixture {
    double weight = 100;
    int32_t blend = 0;  // 0 additive, 1 override
    bool mute = false;
    const char* channel = "Lcl Rotation";
    const char* axis = "d|Z";
    std::vector<std::pair<double, double>> keys;  // seconds, value
};

// The id of an object record by its name, spelt "name\0\1Class" (binary) or
// "Class::name" (text).
int64_t record_id(const fbx::Node& objects, const std::string& kind, const std::string& name)
{
    for (const fbx::Node& r : objects.children) {
        if (r.name != kind || r.values.size() < 2) continue;
        std::string spelt = r.values[1].bytes;
        if (const size_t colons = spelt.find("::"); colons != std::string::npos) spelt.erase(0, colons + 2);
        if (spelt.substr(0, spelt.find('\0')) == name) return r.values[0].integer;
    }
    return 0;
}

void layers_add(const std::string& path, const std::string& take, const std::string& model,
                const std::vector<LayerFixture>& layers)
{
    fbx::Document document;
    fbx::Error error;
    ASSERT_TRUE(fbx::read_document_file(path, document, error)) << error.text;
    fbx::Node* objects = document.child("Objects");
    fbx::Node* connections = document.child("Connections");
    ASSERT_TRUE(objects && connections);
    const int64_t stack = record_id(*objects, "AnimationStack", take);
    const int64_t node = record_id(*objects, "Model", model);
    ASSERT_TRUE(stack && node);
    auto property = [](fbx::Node& block, const char* name, const char* type, fbx::Value v) {
        fbx::Node& p = block.add("P");
        p.values = {fbx::Value::of_string(name), fbx::Value::of_string(type), fbx::Value::of_string(""),
                    fbx::Value::of_string("A"), std::move(v)};
    };
    auto connect = [&](const char* type, int64_t child, int64_t parent, const char* on) {
        fbx::Node& c = connections->add("C");
        c.values = {fbx::Value::of_string(type), fbx::Value::of_long(child), fbx::Value::of_long(parent)};
        if (on) c.values.push_back(fbx::Value::of_string(on));
    };
    int64_t id = 900000;
    for (const LayerFixture& l : layers) {
        const int64_t layer = ++id, curve_node = ++id, curve = ++id;
        fbx::Node& r = objects->add("AnimationLayer");
        r.values = {fbx::Value::of_long(layer), fbx::Value::of_string(std::string("Layer\0\1AnimLayer", 16)),
                    fbx::Value::of_string("")};
        fbx::Node& block = r.add("Properties70");
        property(block, "Weight", "Number", fbx::Value::of_double(l.weight));
        property(block, "BlendMode", "enum", fbx::Value::of_int(l.blend));
        property(block, "Mute", "bool", fbx::Value::of_int(l.mute ? 1 : 0));
        fbx::Node& n = objects->add("AnimationCurveNode");
        n.values = {fbx::Value::of_long(curve_node), fbx::Value::of_string(std::string("R\0\1AnimCurveNode", 16)),
                    fbx::Value::of_string("")};
        fbx::Node& defaults = n.add("Properties70");
        for (const char* a : {"d|X", "d|Y", "d|Z"}) property(defaults, a, "Number", fbx::Value::of_double(0));
        fbx::Node& c = objects->add("AnimationCurve");
        c.values = {fbx::Value::of_long(curve), fbx::Value::of_string(std::string("\0\1AnimCurve", 11)),
                    fbx::Value::of_string("")};
        std::vector<int64_t> times;
        std::vector<double> values;
        for (const auto& k : l.keys) {
            times.push_back(seconds(k.first));
            values.push_back(k.second);
        }
        c.add("Default").values = {fbx::Value::of_double(0)};
        c.add("KeyVer").values = {fbx::Value::of_int(4008)};
        c.add("KeyTime").values = {fbx::Value::of_longs(times)};
        c.add("KeyValueFloat").values = {fbx::Value::of_floats(values)};
        c.add("KeyAttrFlags").values = {fbx::Value::of_ints({0x104})};  // linear
        c.add("KeyAttrDataFloat").values = {fbx::Value::of_floats({0, 0, 0, 0})};
        c.add("KeyAttrRefCount").values = {fbx::Value::of_ints({int64_t(times.size())})};
        connect("OO", layer, stack, nullptr);
        connect("OO", curve_node, layer, nullptr);
        connect("OP", curve_node, node, l.channel);
        connect("OP", curve, curve_node, l.axis);
    }
    fbx_file_put(path, fbx::write_ascii(document));
}

// Every layer of a take counts: an additive layer adds its values by its weight, an
// override layer takes the place of those below by its weight, a muted layer adds
// nothing, and a layer's own key times become keys.
TEST_F(FbxImport, EveryLayerOfATakeIsBlended)
{
    const struct {
        const char* what;
        std::vector<LayerFixture> layers;
        std::vector<int32_t> keyed;
        double z[3];      // degrees about Z at frames 0, 15 and 30
        double x_at_30;   // the position X at frame 30, metres
    } cases[] = {
        {"the first layer alone", {}, {0, 30}, {0, 45, 90}, 1},
        {"an additive layer", {{100, 0, false, "Lcl Rotation", "d|Z", {{0, 10}, {1, 10}}}}, {0, 30}, {10, 55, 100}, 1},
        {"an additive layer at half weight", {{50, 0, false, "Lcl Rotation", "d|Z", {{0, 20}, {1, 20}}}}, {0, 30},
         {10, 55, 100}, 1},
        {"two additive layers",
         {{100, 0, false, "Lcl Rotation", "d|Z", {{0, 10}}}, {100, 0, false, "Lcl Rotation", "d|Z", {{0, 5}}}},
         {0, 30}, {15, 60, 105}, 1},
        {"an override layer", {{100, 1, false, "Lcl Rotation", "d|Z", {{0, 30}, {1, 30}}}}, {0, 30}, {30, 30, 30}, 1},
        {"a muted layer", {{100, 0, true, "Lcl Rotation", "d|Z", {{0, 30}}}}, {0, 30}, {0, 45, 90}, 1},
        {"a layer with a key of its own", {{100, 0, false, "Lcl Rotation", "d|Z", {{0, 0}, {0.5, 20}}}}, {0, 15, 30},
         {0, 65, 110}, 1},
        {"a layer of the travel", {{100, 0, false, "Lcl Translation", "d|X", {{0, 50}, {1, 50}}}}, {0, 30},
         {0, 45, 90}, 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        for (const char* axis : {"X", "Y", "Z"}) {
            f.curve(hips, "Walk", true, axis)->add_key(seconds(0), 0, fbx::Interpolation::linear);
            f.curve(hips, "Walk", true, axis)->add_key(seconds(1), axis[0] == 'Z' ? 90 : 0, fbx::Interpolation::linear);
        }
        f.curve(hips, "Walk", false, "X")->add_key(seconds(0), 0, fbx::Interpolation::linear);
        f.curve(hips, "Walk", false, "X")->add_key(seconds(1), 100, fbx::Interpolation::linear);
        const std::string path = f.save("layers.fbx");
        layers_add(path, "Walk", "Hips", c.layers);
        const int32_t document = import(path);
        std::vector<int32_t> keyed;
        for (int32_t frame = 0; frame <= 40; ++frame)
            if (chn_channel_joint_orientation_is_key_f(figure(document), frame, 0)) keyed.push_back(frame);
        EXPECT_EQ(keyed, c.keyed);
        for (int i = 0; i < 3; ++i) {
            QUATERNION q {};
            fgf_frame_joint_orientation_get(figure(document), 15 * i, 0, &q, 0);
            const double half = c.z[i] * M_PI / 360.0;
            expect_quat(q, float(std::cos(half)), 0, 0, float(std::sin(half)), "frame " + std::to_string(15 * i));
        }
        EXPECT_NEAR(fgf_frame_value_get_f(figure(document), 30, FGF_CHANNEL_POSITION_X), c.x_at_30, 1e-4);
        fbx_import_documents_dispose();
    }
}

// The layers above the first are kept as they came: a file read and written again
// holds them still.
TEST_F(FbxImport, LayersAboveTheFirstAreWrittenBack)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    for (const char* axis : {"X", "Y", "Z"}) f.curve(hips, "Walk", true, axis)->add_key(seconds(0), 0);
    const std::string path = f.save("kept_layers.fbx");
    layers_add(path, "Walk", "Hips", {{100, 0, false, "Lcl Rotation", "d|Z", {{0, 40}}}});
    fbx::Document first;
    fbx::Error error;
    ASSERT_TRUE(fbx::read_document_file(path, first, error)) << error.text;
    fbx::Scene scene;
    ASSERT_TRUE(fbx::scene_from_document(first, scene, error)) << error.text;
    fbx::Document again;
    fbx::scene_to_document(scene, again);
    fbx::Scene reread;
    ASSERT_TRUE(fbx::scene_from_document(again, reread, error)) << error.text;
    for (const fbx::Scene* s : {&scene, &reread}) {
        fbx::SceneNode* node = nullptr;
        for (fbx::SceneNode* n : s->nodes())
            if (n->name == "Hips") node = n;
        ASSERT_TRUE(node);
        fbx::CurveNode room;
        const fbx::CurveNode* rotation = node->blended_curves("Walk", fbx::Channel::rotation, room);
        ASSERT_TRUE(rotation && rotation->curve("Z"));
        EXPECT_DOUBLE_EQ(rotation->curve("Z")->evaluate(0), 40);
    }
}

TEST_F(FbxImport, WithoutFiguresTheDanceHasNoFiguresAndNoKeys)
{
    SceneFile f;
    fbx::SceneNode* hips = f.node("Hips");
    for (const char* axis : {"X", "Y", "Z"}) f.curve(hips, "Walk", true, axis)->add_key(seconds(1), 10);
    const int32_t document = import(f.save("nofigures.fbx"), kText, false, true);
    EXPECT_EQ(dn_dancer_count_get_f(document), 0);
    EXPECT_FALSE(em_error_occurred_f()) << message();
}

// ---- hand-written files and bad files ----

TEST_F(FbxImport, HandWrittenFilesOfEachFormatAndVersion)
{
    const struct {
        const char* name;
        int32_t format;
    } cases[] = {{"scene_74_ascii.fbx", kText}, {"scene_74.fbx", kBinary}, {"scene_61_ascii.fbx", kText},
                 {"scene_61.fbx", kBinary}, {"scene_75.fbx", kBinary}};
    for (const auto& c : cases) {
        const int32_t document = import(fbx_fixture(c.name), c.format);
        if (document < 0) continue;
        ASSERT_EQ(dn_dancer_count_get_f(document), 1) << c.name;
        EXPECT_EQ(joints(document), (std::vector<std::string>{"Hips", "Spine"})) << c.name;
        EXPECT_EQ(skg_skeleton_geometry_count_get_f(skeleton(document)), 1) << c.name;
        fbx_import_documents_dispose();
    }
}

TEST_F(FbxImport, BadFilesAreRefusedWithAReasonAndNoDance)
{
    const std::string whole = fbx_file_bytes(fbx_fixture("scene_74.fbx"));
    const std::string dir = tv_test_temp_dir();
    const struct {
        const char* what;
        std::string bytes;
        int32_t answer;
        const char* reason;  // a part of the message
    } cases[] = {
        {"a truncated binary file", whole.substr(0, whole.size() / 2), 3, "bad.fbx"},
        {"a password", fbx_file_bytes(fbx_fixture("fuzz_fbx/password.fbx")), 3, "password"},
        {"not an FBX file", "HIERARCHY\nROOT Hips\n", 3, "bad.fbx"},
        {"an empty file", "", 3, "bad.fbx"},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/bad.fbx";
        fbx_file_put(path, c.bytes);
        int32_t document = -99;
        EXPECT_EQ(fbx_import_file(path, kBinary, &document), c.answer) << c.what;
        EXPECT_EQ(document, -1) << c.what;
        EXPECT_NE(message().find(c.reason), std::string::npos) << c.what << ": " << message();
        EXPECT_FALSE(fbx_import_dance_open()) << c.what;
    }
}

// Files whose counts and sizes would ask for gigabytes: the import says why it refused
// them (the reader's reason on the error stack) and leaves no dance.
TEST_F(FbxImport, HostileFilesAreRefusedWithTheReadersReason)
{
    const std::string path = tv_test_temp_dir() + "/hostile.fbx";
    for (const FbxHostileFile& file : fbx_hostile_files()) {
        fbx_file_put(path, file.make());
        int32_t document = -99;
        EXPECT_EQ(fbx_import_file(path, kBinary, &document), 3) << file.what;
        EXPECT_EQ(document, -1) << file.what;
        EXPECT_NE(message().find(file.reason), std::string::npos) << file.what << ": " << message();
        EXPECT_FALSE(fbx_import_dance_open()) << file.what;
        fbx_import_documents_dispose();
    }
}

// A filter stays loaded between imports while the program keeps it (the fuzz targets
// keep it for the whole run): the scene an import read of the file goes when the
// import ends, not at the next import. Each round starts after a refused import, which
// holds nothing, so that a scene kept from the import before cannot offset the one kept
// now.
TEST_F(FbxImport, AnImportLetsGoOfTheFilesSceneWhenItEndsWhileTheFilterStaysLoaded)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(4, kBinary);
    ASSERT_NE(filter, nullptr);
    const std::string dance = fbx_fixture("fuzz_fbx/dancer_skinned.fbx");
    const std::string cut = tv_test_temp_dir() + "/cut.fbx";
    const std::string bytes = fbx_file_bytes(dance);
    fbx_file_put(cut, bytes.substr(0, bytes.size() * 3 / 4));
    int32_t document = -99;
    // The first import builds what the program keeps for good (caches, tables).
    ASSERT_EQ(fbx_import_file(dance, kBinary, &document), 0) << message();
    fbx_import_shown_messages();
    fbx_import_documents_dispose();
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(fbx_import_file(cut, kBinary, &document), 3) << message();
        fbx_import_shown_messages();
        em_error_reset();
        fbx_memory_peak_reset();
        ASSERT_EQ(fbx_import_file(dance, kBinary, &document), 0) << message();
        const size_t peak = fbx_memory_peak_growth();
        fbx_import_shown_messages();
        fbx_import_documents_dispose();
        // The host keeps a few hundred bytes more after each dance it opened (its own
        // tables); the file's scene alone is tens of kilobytes.
        EXPECT_LT(fbx_memory_held_growth(), 1024u) << "round " << round << ", peak " << peak;
    }
    flt_filter_unload_given_hndl(filter);
}

// Memory that runs out at any point of an import, in the layer, the scene or the
// plug-in's own steps: the import answers with an error on the stack and leaves no
// dance, and the same file imports once there is memory again.
TEST_F(FbxImport, RunningOutOfMemoryAnywhereEndsTheImportCleanly)
{
    const std::string path = fbx_fixture("fuzz_fbx/dancer_skinned.fbx");
    fbx_memory_peak_reset();
    int32_t document = -99;
    ASSERT_EQ(fbx_import_file(path, kBinary, &document), 0) << message();
    const size_t whole = fbx_memory_peak_growth();
    fbx_import_shown_messages();
    fbx_import_documents_dispose();
    ASSERT_GT(whole, 0u);
    int32_t refused = 0;
    for (size_t limit = 0; limit < whole; limit += whole / 50 + 1) {
        fbx_memory_limit_set(limit);
        document = -99;
        int32_t answer = -1;
        try {
            answer = fbx_import_file(path, kBinary, &document);
        } catch (const std::bad_alloc&) {
            // The test's host ran out before or after the plug-in did: the plug-in's
            // entry lets nothing through, so this is not the import's to handle.
        }
        fbx_memory_limit_clear();
        SCOPED_TRACE("limit " + std::to_string(limit) + " of " + std::to_string(whole));
        if (answer == -1) {
            fbx_import_documents_dispose();
            continue;
        }
        ASSERT_TRUE(answer == 0 || answer == 3) << answer;
        if (answer == 3) {
            ++refused;
            EXPECT_EQ(document, -1);
            EXPECT_GT(em_error_count_get_f(), 0);
            EXPECT_FALSE(fbx_import_dance_open());
        }
        fbx_import_shown_messages();
        fbx_import_documents_dispose();
    }
    EXPECT_GT(refused, 10);
    document = -99;
    EXPECT_EQ(fbx_import_file(path, kBinary, &document), 0) << message();
    fbx_import_documents_dispose();
}

// The corpus files of the import: a skinned, textured dancer whole, cut short, and with
// a UV or a material index outside its array.
TEST_F(FbxImport, CorpusFilesOfTheImport)
{
    const struct {
        const char* name;
        int32_t answer;
        size_t shown;      // messages about refused meshes and pictures not found
        int32_t geometries;  // skin meshes of the first figure
    } cases[] = {
        // The skin's material names shirt.jpg, which is not beside the file.
        {"dancer_skinned.fbx", 0, 1, 1},
        {"dancer_truncated.fbx", 3, 0, 0},
        {"uv_index_out_of_range.fbx", 0, 1, 0},
        {"material_index_out_of_range.fbx", 0, 1, 0},
    };
    for (const auto& c : cases) {
        int32_t document = -99;
        EXPECT_EQ(fbx_import_file(fbx_fixture(std::string("fuzz_fbx/") + c.name), kBinary, &document), c.answer)
            << c.name << ": " << message();
        const std::vector<std::string> shown = fbx_import_shown_messages();
        EXPECT_EQ(shown.size(), c.shown) << c.name;
        if (c.geometries > 0) {
            for (const std::string& m : shown) EXPECT_NE(m.find("shirt.jpg"), std::string::npos) << m;
        }
        if (c.answer == 0) {
            ASSERT_EQ(dn_dancer_count_get_f(document), 1) << c.name;
            EXPECT_EQ(joints(document).size(), 9u) << c.name;
            EXPECT_EQ(skg_skeleton_geometry_count_get_f(skeleton(document)), c.geometries) << c.name;
            // The dance lasts two seconds at 30 frames a second.
            EXPECT_EQ(fig_figure_max_frames_get(figure(document)), 60) << c.name;
        } else {
            EXPECT_EQ(document, -1) << c.name;
            EXPECT_FALSE(fbx_import_dance_open()) << c.name;
        }
        fbx_import_documents_dispose();
    }
}

// Every file of the FBX layer's fuzz corpus imports whole, as the fuzz target imports
// it: a dance, or an error on the stack and no document.
TEST_F(FbxImport, FuzzCorpusGivesADanceOrAnError)
{
    for (const auto& entry : fs::directory_iterator(fbx_fixture("fuzz_fbx"))) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = fbx_file_bytes(entry.path().string());
        fuzz_fbx_import_one(root_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

} // namespace

// ---- files of an independent writer ----

namespace {

std::string shell(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool have_assimp()
{
    return !shell("command -v assimp").empty();
}

// A motion-capture take at 30 frames a second with a turn on every joint, in the channel
// orders real capture files use, and angles far from the rest pose (past 90 degrees,
// negative, near a half turn) where a wrong Euler order or sign shows at once.
const char* const kCapture = R"(HIERARCHY
ROOT Hips
{
	OFFSET 0.0 0.0 0.0
	CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation
	JOINT Spine
	{
		OFFSET 0.0 10.0 0.0
		CHANNELS 3 Zrotation Xrotation Yrotation
		JOINT Neck
		{
			OFFSET 0.0 12.0 1.0
			CHANNELS 3 Zrotation Yrotation Xrotation
			End Site
			{
				OFFSET 0.0 4.0 0.0
			}
		}
		JOINT LeftArm
		{
			OFFSET 6.0 10.0 0.0
			CHANNELS 3 Xrotation Yrotation Zrotation
			JOINT LeftHand
			{
				OFFSET 10.0 0.0 0.0
				CHANNELS 3 Yrotation Xrotation Zrotation
				End Site
				{
					OFFSET 3.0 0.0 0.0
				}
			}
		}
	}
	JOINT LeftLeg
	{
		OFFSET 3.0 -2.0 0.0
		CHANNELS 3 Zrotation Xrotation Yrotation
		End Site
		{
			OFFSET 0.0 -18.0 0.0
		}
	}
}
MOTION
Frames: 4
Frame Time: 0.0333333333
1.0 35.0 -2.0 5.0 10.0 15.0 10.0 20.0 30.0 -40.0 25.0 -15.0 90.0 -45.0 30.0 12.0 100.0 -60.0 -20.0 5.0 70.0
2.0 35.5 -1.0 -5.0 12.0 170.0 -30.0 45.0 -60.0 80.0 -70.0 120.0 -120.0 60.0 -170.0 45.0 -85.0 30.0 160.0 -10.0 -95.0
3.0 36.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0
4.0 36.5 1.0 8.0 -14.0 -135.0 89.0 -10.0 179.0 -15.0 88.5 -30.0 45.0 -45.0 45.0 -179.0 0.5 -0.5 33.0 -66.0 99.0
)";

struct joint_place {
    fig_figure_hndl figure;
    int16_t joint;
};

// Every joint of the dance by name (first figure that has it).
std::map<std::string, joint_place> joints_by_name(int32_t document)
{
    std::map<std::string, joint_place> out;
    for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i) {
        fig_figure_hndl f = dn_dancer_hndl_indexed_get_f(document, i);
        DT_DATA_DIRECTORY_TYPE_STRUCT** s = fig_figure_get_skel(f);
        for (int16_t j = 0; j < skj_joint_count_get_f(s); ++j) out.emplace(joint_name(s, j), joint_place {f, j});
    }
    return out;
}

std::string parent_name(const joint_place& at)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** s = fig_figure_get_skel(at.figure);
    int16_t parent = -1;
    if (!skj_joint_parent_get_e(s, at.joint, &parent) || parent < 0) return "";
    return joint_name(s, parent);
}

} // namespace

class FbxImportOfAnotherWriter : public FbxImport {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(fbx_import_host_start(root_, true)) << message();
    }
};

// A BVH file converted to FBX by assimp imports with the joints, hierarchy and turns our
// BVH import gives the same file. What assimp's writer leaves out is not compared:
// - it writes the BVH root as the FBX scene's own root, which is no node, so the root,
//   its turns and its travel are gone and each of its children is a top-level node (a
//   figure of its own here);
// - it writes each End Site as a node "EndSite_<joint>", where our BVH import makes a
//   bone towards it and no joint;
// - it adds a mesh skinned to the joints (a figure's skin here, no figure).
// Its "PreRotation" properties are zero, so no pre-rotation is lost by ignoring them.
TEST_F(FbxImportOfAnotherWriter, AssimpsFbxOfACaptureFileMatchesOurBvhImport)
{
    if (!have_assimp()) GTEST_SKIP() << "assimp is not installed (assimp-utils); run tools/install-deps";
    const std::string capture = root_ + "/capture.bvh";
    fbx_file_put(capture, kCapture);
    struct source {
        std::string bvh;
        int32_t frames;
    };
    const std::vector<source> sources = {{capture, 4},
                                         {std::string(TV_TEST_BVH_DATA) + "/export_small.bvh", 2},
                                         {std::string(TV_TEST_BVH_DATA) + "/cmu_style.bvh", 3}};
    for (const source& s : sources) {
        int32_t bvh_document = -99;
        ASSERT_EQ(fbx_import_bvh_file(s.bvh, &bvh_document), 0) << s.bvh << ": " << message();
        const std::map<std::string, joint_place> bvh = joints_by_name(bvh_document);
        DT_DATA_DIRECTORY_TYPE_STRUCT** bvh_skeleton = fig_figure_get_skel(dn_dancer_hndl_indexed_get_f(bvh_document, 0));
        const std::string bvh_root = joint_name(bvh_skeleton, skl_skeleton_root_id_get_f(bvh_skeleton));
        for (const char* kind : {"fbx", "fbxa"}) {
            const std::string what = s.bvh + " as " + kind;
            const std::string path = root_ + "/assimp_" + kind + "_" + fs::path(s.bvh).stem().string() + ".fbx";
            const std::string log = shell("assimp export '" + s.bvh + "' '" + path + "' -f" + kind);
            ASSERT_TRUE(fs::exists(path)) << what << ": " << log;
            const int32_t document = import(path, std::string(kind) == "fbx" ? kBinary : kText);
            ASSERT_GE(document, 0) << what;
            const std::map<std::string, joint_place> ours = joints_by_name(document);

            // The same joints but the root, each under the same parent (the root's
            // children at the top of their figures).
            std::set<std::string> expected, got;
            for (const auto& [name, at] : bvh)
                if (name != bvh_root) expected.insert(name);
            for (const auto& [name, at] : ours)
                if (name.rfind("EndSite_", 0) != 0) got.insert(name);
            EXPECT_EQ(got, expected) << what;
            for (const auto& [name, at] : ours) {
                auto b = bvh.find(name);
                if (b == bvh.end()) continue;
                const std::string bvh_parent = parent_name(b->second);
                EXPECT_EQ(parent_name(at), bvh_parent == bvh_root ? "" : bvh_parent) << what << " " << name;
            }

            // The turn of every joint at every frame, as rotations (q and -q alike).
            // assimp writes frame k of the take at k seconds whatever the BVH frame
            // time; our FBX import places a key at the file's time, 30 frames a second.
            // So the file's own key times say which of our frames holds BVH frame k.
            fbx::Scene scene;
            fbx::Importer reader;
            ASSERT_TRUE(reader.initialize(path) && reader.import_scene(scene, nullptr)) << what;
            std::vector<std::string> takes;
            scene.take_names(takes);
            takes.erase(std::remove(takes.begin(), takes.end(), "Default"), takes.end());
            ASSERT_EQ(takes.size(), 1u) << what;
            int32_t compared = 0;
            for (const fbx::SceneNode* node : scene.nodes()) {
                auto o = ours.find(node->name);
                auto b = bvh.find(node->name);
                if (o == ours.end() || b == bvh.end()) continue;
                auto curves = node->takes.find(takes[0]);
                ASSERT_NE(curves, node->takes.end()) << what << " " << node->name;
                const fbx::Curve* x = curves->second.rotation.curve("X");
                ASSERT_TRUE(x) << what << " " << node->name;
                ASSERT_EQ(int32_t(x->keys.size()), s.frames) << what << " " << node->name;
                for (int32_t frame = 0; frame < s.frames; ++frame) {
                    const int32_t at = int32_t(std::trunc(30.0 * fbx::ticks_to_seconds(x->keys[size_t(frame)].time)));
                    QUATERNION want {}, have {};
                    fgf_frame_joint_orientation_get(b->second.figure, frame, b->second.joint, &want, 0);
                    fgf_frame_joint_orientation_get(o->second.figure, at, o->second.joint, &have, 0);
                    const float dot = want.w * have.w + want.axis.x * have.axis.x + want.axis.y * have.axis.y +
                                      want.axis.z * have.axis.z;
                    const float sign = dot < 0 ? -1.0f : 1.0f;
                    const std::string where = what + " " + node->name + " frame " + std::to_string(frame);
                    EXPECT_NEAR(sign * have.w, want.w, 1e-3) << where;
                    EXPECT_NEAR(sign * have.axis.x, want.axis.x, 1e-3) << where;
                    EXPECT_NEAR(sign * have.axis.y, want.axis.y, 1e-3) << where;
                    EXPECT_NEAR(sign * have.axis.z, want.axis.z, 1e-3) << where;
                    ++compared;
                }
            }
            EXPECT_EQ(compared, int32_t(expected.size()) * s.frames) << what;
        }
        fbx_import_documents_dispose();
    }
}

// ---- textures ----

namespace {

// A picture's pixels as 0xRRGGBB, top row first; empty without one.
std::vector<uint32_t> pixmap_colours(pix_pixmap_hndl pixmap)
{
    std::vector<uint32_t> out;
    if (!pixmap) return out;
    const int32_t count = (*pixmap)->width * (*pixmap)->height;
    pix_pixel_component_type* words = pix_pixmap_image_lock_f(pixmap);
    if (!words) return out;
    for (int32_t i = 0; i < count; ++i) out.push_back(uint32_t(words[i]) & 0xFFFFFF);
    pix_pixmap_image_unlock(pixmap);
    return out;
}

// The joint's texture picture as 0xAARRGGBB words, top row first; empty without one.
std::vector<uint32_t> joint_picture(fig_figure_hndl figure, int16_t joint)
{
    std::vector<uint32_t> out;
    jot_joint_texture_hndl texture = jot_joint_texture_get_from_dancer_f(figure, joint);
    if (!texture) return out;
    pix_pixmap_hndl pixmap = pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(texture));
    return pixmap_colours(pixmap);
}

} // namespace

// A joint whose material names a picture gets that picture as its texture, read from
// beside the FBX file by its leaf name only, whatever folder the file names: a file
// that names "../x" or an absolute path elsewhere never makes the import open it.
TEST_F(FbxImport, AJointsTextureIsReadFromBesideTheFile)
{
    const std::vector<uint32_t> picture {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};
    const std::string folder = root_ + "/scenes";
    fs::create_directories(folder + "/elsewhere");
    fbx_file_put(folder + "/skin.bmp", tv_test_bmp_bytes(2, 3, picture));
    // A different picture where the file's path points: it must not be the one read.
    fbx_file_put(folder + "/elsewhere/skin.bmp", tv_test_bmp_bytes(1, 1, {0x777777}));
    fbx_file_put(root_ + "/outside.bmp", tv_test_bmp_bytes(1, 1, {0x555555}));
    struct row {
        const char* what;
        std::string file_name, relative_file_name;
        bool textured;
    };
    const std::vector<row> rows = {
        {"a name beside the file", "", "skin.bmp", true},
        {"an absolute path elsewhere", folder + "/elsewhere/skin.bmp", "", true},
        {"a Windows path", "C:\\textures\\skin.bmp", "..\\textures\\skin.bmp", true},
        {"a way out of the folder", "", "../outside.bmp", false},
        {"a picture that is not there", "", "missing.bmp", false},
        {"only a folder", "", "textures/", false},
    };
    for (const row& r : rows) {
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        fbx::SceneNode* arm = f.node("Arm", hips);
        f.quad(arm);
        fbx::Material* material = f.material(arm, "skin", false);
        fbx::Texture* texture = f.scene.create_texture("skin");
        texture->file_name = r.file_name;
        texture->relative_file_name = r.relative_file_name;
        material->textures.push_back(texture);
        const std::string path = folder + "/textured.fbx";
        fs::copy_file(f.save("textured.fbx"), path, fs::copy_options::overwrite_existing);
        fbx_import_shown_messages();
        const int32_t document = import(path);
        ASSERT_GE(document, 0) << r.what;
        const std::vector<std::string> names = joints(document);
        ASSERT_EQ(names, (std::vector<std::string>{"Hips", "Arm"})) << r.what;
        EXPECT_TRUE(joint_picture(figure(document), 0).empty()) << r.what;
        if (r.textured) {
            EXPECT_EQ(joint_picture(figure(document), 1), picture) << r.what;
            EXPECT_TRUE(fbx_import_shown_messages().empty()) << r.what;
        } else {
            EXPECT_TRUE(joint_picture(figure(document), 1).empty()) << r.what;
            // The user is told, and the figure is there with its mesh all the same.
            EXPECT_EQ(fbx_import_shown_messages().size(), r.relative_file_name == "textures/" ? 0u : 1u) << r.what;
            EXPECT_FALSE(faces(document, 1, nullptr).empty()) << r.what;
        }
        fbx_import_documents_dispose();
    }
}

namespace {

// The picture of a skin mesh material's texture, as words, empty when it has none.
std::vector<uint32_t> skin_material_picture(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t material)
{
    std::vector<uint32_t> out;
    if (skg_skeleton_geometry_count_get_f(skeleton) < 1) return out;
    DT_DATA_DIRECTORY_TYPE_STRUCT** geometry = skg_skeleton_geometry_get_by_index_f(skeleton, 0);
    auto** map = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(
        gmt_geometry_layer_data_find_f(geometry, 0, int32_t(fourcc("MATM"))));
    if (!map) return out;
    DT_DATA_HEADER_TYPE_STRUCT** data = map_mapped_array_data_array_get_f(map);
    if (!data) return out;
    auto** group = jat_attrib_group_get_f(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(data), material);
    pix_pixmap_hndl pixmap = group ? jot_joint_texture_pixmap_get_f(group) : nullptr;
    return pixmap_colours(pixmap);
}

} // namespace

// Each material of a skin mesh gets the picture its texture names, read from beside the
// file by its leaf name only, as a joint's is; a material whose picture is missing or
// outside the folder is reported, stays untextured, and the skin is built all the same.
TEST_F(FbxImport, ASkinMaterialsTextureIsReadFromBesideTheFile)
{
    const std::vector<uint32_t> red_green {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const std::vector<uint32_t> grey {0x808080};
    const std::string folder = root_ + "/skins";
    fs::create_directories(folder + "/maps");
    fbx_file_put(folder + "/body.bmp", tv_test_bmp_bytes(2, 2, red_green));
    fbx_file_put(folder + "/trim.bmp", tv_test_bmp_bytes(1, 1, grey));
    fbx_file_put(folder + "/maps/body.bmp", tv_test_bmp_bytes(1, 1, {0x777777}));
    fbx_file_put(root_ + "/outside.bmp", tv_test_bmp_bytes(1, 1, {0x555555}));
    struct row {
        const char* what;
        std::string first, second;  // the relative file names of the two materials' textures
        std::vector<uint32_t> first_picture, second_picture;
        size_t messages;
    };
    const std::vector<row> rows = {
        {"both beside the file", "body.bmp", "trim.bmp", red_green, grey, 0},
        {"a folder and a Windows path", "maps/body.bmp", "..\\maps\\trim.bmp", red_green, grey, 0},
        {"one missing", "body.bmp", "gone.bmp", red_green, {}, 1},
        {"one outside the folder", "../outside.bmp", "trim.bmp", {}, grey, 1},
        {"a picture that is no picture", "skin.fbx", "trim.bmp", {}, grey, 1},
    };
    for (const row& r : rows) {
        SceneFile f;
        fbx::SceneNode* hips = f.node("Hips");
        fbx::SceneNode* body = f.node("Body", nullptr, false);
        fbx::Mesh* mesh = f.quad(body);
        f.skin(mesh, hips, {0, 1, 2, 3});
        const std::string names[2] = {r.first, r.second};
        for (int m = 0; m < 2; ++m) {
            fbx::Material* material = f.material(body, m ? "Trim" : "Body", false);
            fbx::Texture* texture = f.scene.create_texture(m ? "trim" : "body");
            texture->relative_file_name = names[m];
            material->textures.push_back(texture);
        }
        fbx::Layer& layer = mesh->create_layer();
        layer.materials = std::make_unique<fbx::LayerElement>();
        layer.materials->tuple = 1;
        layer.materials->mapping = fbx::MappingMode::all_same;
        layer.materials->reference = fbx::ReferenceMode::index_to_direct;
        layer.materials->index = {0};
        const std::string path = folder + "/skin.fbx";
        fs::copy_file(f.save("skin.fbx"), path, fs::copy_options::overwrite_existing);
        fbx_import_shown_messages();
        const int32_t document = import(path);
        ASSERT_GE(document, 0) << r.what;
        DT_DATA_DIRECTORY_TYPE_STRUCT** s = skeleton(document);
        ASSERT_EQ(skg_skeleton_geometry_count_get_f(s), 1) << r.what;
        EXPECT_EQ(skin_material_picture(s, 0), r.first_picture) << r.what;
        EXPECT_EQ(skin_material_picture(s, 1), r.second_picture) << r.what;
        EXPECT_EQ(fbx_import_shown_messages().size(), r.messages) << r.what;
        EXPECT_FALSE(em_error_occurred_f()) << r.what;
        fbx_import_documents_dispose();
    }
}
