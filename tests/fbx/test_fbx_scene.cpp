// The scene model: every fixture (binary 7.4, 7.5 and 6.1, ASCII 7.4 and 6.1) reads
// into the same scene; curves evaluate as their interpolation says; a scene written
// reads back to itself, writes the same bytes again, and keeps what it did not know.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

#include "fbx.h"
#include "fbx_test_files.h"

namespace {

constexpr int64_t second = 46186158000;

bool load(const std::string& path, fbx::Scene& scene, fbx::Error* error_out = nullptr)
{
    fbx::Importer importer;
    if (!importer.initialize(path) || !importer.import_scene(scene, nullptr)) {
        if (error_out) *error_out = importer.last_error();
        return false;
    }
    return true;
}

fbx::SceneNode* find_node(fbx::Scene& scene, const std::string& name)
{
    for (fbx::SceneNode* node : scene.nodes())
        if (node->name == name) return node;
    return nullptr;
}

// The fixtures' scene: Hips (root joint) over Spine, and Body, a skinned quad.
void expect_fixture_scene(fbx::Scene& scene, const std::string& label)
{
    SCOPED_TRACE(label);
    fbx::SceneNode* root = scene.root();
    ASSERT_EQ(root->child_count(), 2u);
    fbx::SceneNode* hips = root->child(0);
    fbx::SceneNode* body = root->child(1);
    EXPECT_EQ(hips->name, "Hips");
    EXPECT_EQ(body->name, "Body");
    ASSERT_EQ(hips->child_count(), 1u);
    fbx::SceneNode* spine = hips->child(0);
    EXPECT_EQ(spine->name, "Spine");
    EXPECT_EQ(spine->parent, hips);
    ASSERT_NE(hips->attribute, nullptr);
    EXPECT_EQ(hips->attribute->type(), fbx::AttributeType::skeleton);
    ASSERT_NE(spine->attribute, nullptr);
    EXPECT_EQ(spine->attribute->type(), fbx::AttributeType::skeleton);

    double t[3];
    hips->default_translation(t);
    EXPECT_EQ(t[1], 90.0);
    spine->default_translation(t);
    EXPECT_EQ(t[1], 10.0);
    spine->default_scaling(t);
    EXPECT_EQ(t[0], 1.0);

    // User properties: typed reads, the user flag, a wrong-typed read refused.
    fbx::Error error;
    const fbx::Property* joint = hips->find_property("Joint_Id");
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->user());
    int64_t id = 0;
    EXPECT_TRUE(joint->get_integer(id, error));
    EXPECT_EQ(id, 7);
    std::string text;
    EXPECT_FALSE(joint->get_string(text, error));
    EXPECT_EQ(error.id, fbx::error_wrong_type);
    error.clear();
    const fbx::Property* figure = hips->find_property("Figure_Name");
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->get_string(text, error));
    EXPECT_EQ(text, "Dancer");
    EXPECT_EQ(hips->find_property("Skeleton_Name"), nullptr);

    // The take and its one curve: Spine's rotation about X, 0 → 45 → 90 over a second.
    std::vector<std::string> takes;
    scene.take_names(takes);
    EXPECT_EQ(takes, std::vector<std::string>{"Dance"});
    EXPECT_EQ(scene.current_take(), "Dance");
    EXPECT_EQ(scene.takes()[0].stop, second);
    fbx::TakeCurves* curves = spine->take_curves("Dance", false);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(hips->take_curves("Dance", false), nullptr);
    const fbx::Curve* x = curves->rotation.curve("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(curves->rotation.curve("Y"), nullptr);
    ASSERT_EQ(x->keys.size(), 3u);
    EXPECT_EQ(x->keys[1].time, second / 2);
    EXPECT_EQ(x->keys[2].value, 90.0);
    EXPECT_DOUBLE_EQ(x->evaluate(second / 4), 22.5);

    // The mesh, its layers and its skin.
    ASSERT_NE(body->attribute, nullptr);
    ASSERT_EQ(body->attribute->type(), fbx::AttributeType::mesh);
    auto* mesh = static_cast<fbx::Mesh*>(body->attribute);
    EXPECT_EQ(mesh->control_point_count(), 4u);
    ASSERT_EQ(mesh->polygon_count(), 1u);
    EXPECT_EQ(mesh->polygon_size(0), 4);
    EXPECT_EQ(mesh->polygon_vertex(0, 3), 3);
    EXPECT_EQ(mesh->polygon_vertex(0, 4), -1);
    EXPECT_EQ(mesh->control_points[7], 1.0);  // point 2's y
    ASSERT_NE(mesh->layer(0), nullptr);
    fbx::Layer* layer = mesh->layer(0);
    ASSERT_TRUE(layer->normals && layer->uvs && layer->materials);
    EXPECT_EQ(layer->normals->mapping, fbx::MappingMode::by_control_point);
    EXPECT_EQ(layer->normals->reference, fbx::ReferenceMode::direct);
    EXPECT_EQ(layer->normals->direct.size(), 12u);
    EXPECT_EQ(layer->uvs->name, "DiffuseUV");
    EXPECT_EQ(layer->uvs->mapping, fbx::MappingMode::by_polygon_vertex);
    EXPECT_EQ(layer->uvs->reference, fbx::ReferenceMode::index_to_direct);
    EXPECT_EQ(layer->uvs->index, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(layer->uvs->direct[5], 1.0);
    EXPECT_EQ(layer->materials->mapping, fbx::MappingMode::all_same);
    EXPECT_EQ(layer->materials->index, std::vector<int32_t>{0});
    ASSERT_EQ(mesh->skins.size(), 1u);
    ASSERT_EQ(mesh->skins[0]->clusters.size(), 1u);
    const fbx::Cluster* cluster = mesh->skins[0]->clusters[0];
    EXPECT_EQ(cluster->link, hips);
    EXPECT_EQ(cluster->indices, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(cluster->weights, (std::vector<double>{1.0, 0.5}));
    EXPECT_EQ(cluster->transform_link[13], 90.0);
    EXPECT_EQ(cluster->transform[0], 1.0);

    ASSERT_EQ(body->materials.size(), 1u);
    const fbx::Material* material = body->materials[0];
    EXPECT_TRUE(material->is_phong());
    double diffuse[3];
    material->vector("DiffuseColor", diffuse, 0.0);
    EXPECT_EQ(diffuse[2], 0.4);
    EXPECT_EQ(material->number("Shininess", 0.0), 20.0);
    ASSERT_EQ(material->textures.size(), 1u);
    EXPECT_EQ(material->textures[0]->file_name, "skin.jpg");
}

} // namespace

TEST(FbxScene, EveryFixtureReadsIntoTheSameScene)
{
    for (const char* name : {"scene_74.fbx", "scene_75.fbx", "scene_74_ascii.fbx", "scene_61.fbx", "scene_61_ascii.fbx"}) {
        fbx::Scene scene;
        fbx::Error error;
        ASSERT_TRUE(load(fbx_fixture(name), scene, &error)) << name << ": " << error.text;
        expect_fixture_scene(scene, name);
    }
}

namespace {

// Every "Class::name" string of the tree as binary 6.x writers spell it: "name\0\1Class".
void binary_object_names(fbx::Node& node)
{
    for (fbx::Value& v : node.values) {
        const size_t mark = v.type == 'S' ? v.bytes.find("::") : std::string::npos;
        if (mark != std::string::npos)
            v.bytes = v.bytes.substr(mark + 2) + std::string("\0\1", 2) + v.bytes.substr(0, mark);
    }
    for (fbx::Node& child : node.children) binary_object_names(child);
}

} // namespace

// Binary 6.1 names objects "name\0\1Model" in its records, connections and takes; the
// parents and the curves are found however a file spells them.
TEST(FbxScene, BinaryOldFilesNameObjectsTheirOwnWay)
{
    fbx::Document document;
    fbx::Error error;
    const std::string bytes = fbx_file_bytes(fbx_fixture("scene_61.fbx"));
    ASSERT_TRUE(fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error));
    ASSERT_EQ(document.version, 6100);
    for (fbx::Node& node : document.nodes) binary_object_names(node);
    const std::string renamed = fbx::write_binary(document, false);
    ASSERT_NE(renamed.find(std::string("Hips\0\1Model", 11)), std::string::npos);
    ASSERT_EQ(renamed.find("Model::"), std::string::npos);
    const std::string path = tv_test_temp_dir() + "/named_61.fbx";
    fbx_file_put(path, renamed);
    fbx::Scene scene;
    ASSERT_TRUE(load(path, scene, &error)) << error.text;
    expect_fixture_scene(scene, "binary 6.1 names");
}

// ASCII 6.1 writers wrap a long list before its comma as well as after it.
TEST(FbxScene, OldTextListsGoOnOnLinesThatBeginWithTheComma)
{
    std::string text = fbx_file_bytes(fbx_fixture("scene_61_ascii.fbx"));
    // Every wrapped list wrapped the other way: the comma begins the next line.
    size_t wrapped = 0;
    for (size_t at = text.find(",\n"); at != std::string::npos; at = text.find(",\n", at)) {
        size_t next = at + 2;
        while (next < text.size() && (text[next] == '\t' || text[next] == ' ')) ++next;
        text.erase(at, 1);
        text.insert(next - 1, ",");
        ++wrapped;
        at = next;
    }
    ASSERT_EQ(wrapped, 2u);
    // And one list going on over a comment and a blank line.
    const size_t vertices = text.find("Vertices: 0,0,0");
    ASSERT_NE(vertices, std::string::npos);
    text.replace(vertices, 15, "Vertices: 0\n\t\t; wrapped\n\n\t\t,0,0");
    const std::string path = tv_test_temp_dir() + "/wrapped_61.fbx";
    fbx_file_put(path, text);
    fbx::Scene scene;
    fbx::Error error;
    ASSERT_TRUE(load(path, scene, &error)) << error.text;
    expect_fixture_scene(scene, "lists wrapped before the comma");
    // A comma that begins a line with nothing before it is still damage.
    fbx_file_put(path, "; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n\tFBXVersion: 6100\n}\n,1\n");
    EXPECT_FALSE(load(path, scene, &error));
}

// A number in a file may be any real: where a whole number is wanted, one beyond the
// 64-bit range saturates and NaN gives the lowest (the conversion was undefined before).
// A layer element naming a layer beyond the few a mesh can have is refused with its
// reason, whether the model reads its kind or keeps it to write it back (a kept one
// made the writer list a billion layers).
TEST(FbxScene, ALayerElementNamingALayerBeyondTheFewAMeshHasIsRefused)
{
    const struct {
        double real;
        int64_t whole;
    } conversions[] = {
        {INFINITY, INT64_MAX}, {-INFINITY, INT64_MIN}, {NAN, INT64_MIN}, {1e300, INT64_MAX},
        {-1e300, INT64_MIN},   {9223372036854775808.0, INT64_MAX},      {-9223372036854775808.0, INT64_MIN},
        {3.9, 3},              {-3.9, -3},
    };
    for (const auto& c : conversions) EXPECT_EQ(fbx::Value::of_double(c.real).as_long(), c.whole) << c.real;

    const std::string fixture = fbx_file_bytes(fbx_fixture("scene_74_ascii.fbx"));
    const std::string material = "LayerElementMaterial: 0 {";
    ASSERT_NE(fixture.find(material), std::string::npos);
    const std::string path = tv_test_temp_dir() + "/layer_beyond.fbx";
    auto loads_with = [&](const std::string& element) {
        std::string text = fixture;
        text.replace(text.find(material), material.size(), element);
        fbx_file_put(path, text);
        fbx::Scene scene;
        fbx::Error error;
        const bool loaded = load(path, scene, &error);
        return loaded ? std::string() : error.text.empty() ? std::string("refused without a reason") : error.text;
    };
    for (const char* number : {"inf", "-inf", "1e300", "-1e300", "9.3e18", "65", "-1", "1633304577"}) {
        const std::string read = loads_with(std::string("LayerElementMaterial: ") + number + " {");
        EXPECT_NE(read.find("LayerElementMaterial names an impossible layer"), std::string::npos) << number << ": " << read;
        const std::string kept =
            loads_with(std::string("LayerElementSmoothing: ") + number + " {\n\t\t}\n\t\t" + material);
        EXPECT_NE(kept.find("LayerElementSmoothing names an impossible layer"), std::string::npos) << number << ": " << kept;
    }
    EXPECT_EQ(loads_with("LayerElementSmoothing: 64 {\n\t\t}\n\t\t" + material), "");

    // Indices that are not whole numbers in range are refused, NaN among them (its
    // conversion was undefined), whether a real or a huge value stands in the array.
    const std::string uv_index = "UVIndex: *4 {\n\t\t\t\ta: 0,1,2,3";
    ASSERT_NE(fixture.find(uv_index), std::string::npos);
    for (const char* number : {"nan", "-nan", "inf", "3e9", "-3e9"}) {
        std::string text = fixture;
        text.replace(text.find(uv_index), uv_index.size(), std::string("UVIndex: *4 {\n\t\t\t\ta: 0,") + number + ",2,3");
        fbx_file_put(path, text);
        fbx::Scene scene;
        fbx::Error error;
        EXPECT_FALSE(load(path, scene, &error)) << number;
        EXPECT_NE(error.text.find("holds an index out of range"), std::string::npos) << number << ": " << error.text;
    }
    for (const auto& c : conversions) EXPECT_EQ(fbx::whole_of_real(c.real), c.whole) << c.real;
}

// A texture's picture embedded in a clip: read from old text files (base64) as from
// new ones, and written once whatever the file was read from: a new file's clip goes
// back as it came, an old file's picture goes into a clip of its own.
TEST(FbxScene, EmbeddedPicturesAreReadFromEveryVersionAndWrittenOnce)
{
    static const char bytes[] = "\x89PNG\r\n\x1a\n\x00\x01\x02\xff picture";
    const std::string picture(bytes, sizeof bytes - 1);
    std::string text = fbx_file_bytes(fbx_fixture("scene_61_ascii.fbx"));
    const size_t objects_end = text.find("}\nConnections:");
    ASSERT_NE(objects_end, std::string::npos);
    // base64 of the picture's bytes.
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (size_t i = 0; i < picture.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(picture[i])) << 16;
        if (i + 1 < picture.size()) n |= uint32_t(uint8_t(picture[i + 1])) << 8;
        if (i + 2 < picture.size()) n |= uint8_t(picture[i + 2]);
        encoded += digits[n >> 18];
        encoded += digits[(n >> 12) & 63];
        encoded += i + 1 < picture.size() ? digits[(n >> 6) & 63] : '=';
        encoded += i + 2 < picture.size() ? digits[n & 63] : '=';
    }
    text.insert(objects_end, "\tVideo: \"Video::Skin\", \"Clip\" {\n\t\tType: \"Clip\"\n\t\tFilename: \"skin.jpg\"\n"
                             "\t\tContent: \"" + encoded + "\"\n\t}\n");
    const size_t connections_end = text.find("Connect: \"OO\", \"Texture::Skin\", \"Material::Skin\"");
    ASSERT_NE(connections_end, std::string::npos);
    text.insert(connections_end, "Connect: \"OO\", \"Video::Skin\", \"Texture::Skin\"\n\t");
    const std::string dir = tv_test_temp_dir();
    fbx_file_put(dir + "/embedded_61.fbx", text);

    auto content = [](const fbx::Scene& scene) {
        for (const auto& o : scene.objects())
            if (o->kind() == fbx::ObjectKind::texture) return static_cast<const fbx::Texture&>(*o).content;
        return std::string("no texture");
    };
    auto clips = [](const std::string& path) {
        fbx::Document document;
        fbx::Error error;
        EXPECT_TRUE(fbx::read_document_file(path, document, error)) << error.text;
        size_t n = 0;
        if (const fbx::Node* objects = document.child("Objects"))
            for (const fbx::Node& r : objects->children) n += r.name == "Video";
        return n;
    };
    fbx::Scene old;
    fbx::Error error;
    ASSERT_TRUE(load(dir + "/embedded_61.fbx", old, &error)) << error.text;
    EXPECT_EQ(content(old), picture);
    fbx::StreamOptions embed;
    embed.set("EMBEDDED", true);
    const struct {
        const char* name;
        int32_t format;
    } writers[] = {{"again.fbx", 0}, {"again_ascii.fbx", 1}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        fbx::Exporter exporter;
        exporter.set_file_format(w.format);
        ASSERT_TRUE(exporter.initialize(dir + "/" + w.name) && exporter.export_scene(old, &embed));
        EXPECT_EQ(clips(dir + "/" + w.name), 1u);
        fbx::Scene again;
        ASSERT_TRUE(load(dir + "/" + w.name, again, &error)) << error.text;
        EXPECT_EQ(content(again), picture);
        // Written once more, the clip it came with is the only one.
        ASSERT_TRUE(exporter.initialize(dir + "/third.fbx") && exporter.export_scene(again, &embed));
        EXPECT_EQ(clips(dir + "/third.fbx"), 1u);
    }
    // Without embedding, an old file's picture is not written.
    fbx::StreamOptions plain;
    plain.set("EMBEDDED", false);
    fbx::Exporter exporter;
    exporter.set_file_format(0);
    ASSERT_TRUE(exporter.initialize(dir + "/plain.fbx") && exporter.export_scene(old, &plain));
    EXPECT_EQ(clips(dir + "/plain.fbx"), 0u);
}

TEST(FbxScene, OldFilesKeepTheirLinkMode)
{
    fbx::Scene scene;
    ASSERT_TRUE(load(fbx_fixture("scene_61_ascii.fbx"), scene));
    auto* mesh = static_cast<fbx::Mesh*>(find_node(scene, "Body")->attribute);
    EXPECT_EQ(mesh->skins[0]->clusters[0]->link_mode, fbx::LinkMode::total_one);
}

TEST(FbxScene, CurvesEvaluateByInterpolation)
{
    struct Case {
        fbx::Interpolation interpolation;
        double right_slope;
        int64_t time;
        double expected;
    } cases[] = {
        // Keys 10 at 0 s and 30 at 2 s.
        {fbx::Interpolation::constant, 0, second, 10.0},
        {fbx::Interpolation::linear, 0, second / 2, 15.0},
        {fbx::Interpolation::linear, 0, second * 3 / 2, 25.0},
        // Flat tangents: half-way is half-way, a quarter in is eased (10 + 20 × 0.15625).
        {fbx::Interpolation::cubic, 0, second, 20.0},
        {fbx::Interpolation::cubic, 0, second / 2, 13.125},
        // A slope of 8 per second out of the first key adds 8 × 2 s × 0.125 at the middle.
        {fbx::Interpolation::cubic, 8, second, 22.0},
        // Outside the keys the nearest key holds.
        {fbx::Interpolation::linear, 0, -second, 10.0},
        {fbx::Interpolation::linear, 0, 5 * second, 30.0},
    };
    for (const Case& c : cases) {
        fbx::Curve curve;
        curve.add_key(2 * second, 30.0, fbx::Interpolation::linear);
        size_t first = curve.add_key(0, 10.0, c.interpolation);
        EXPECT_EQ(first, 0u);
        curve.keys[0].right_slope = c.right_slope;
        EXPECT_NEAR(curve.evaluate(c.time), c.expected, 1e-9) << int(c.interpolation) << " at " << c.time;
    }
    fbx::Curve empty;
    empty.default_value = 4.0;
    EXPECT_EQ(empty.evaluate(second), 4.0);
    // A key at a time already keyed replaces it.
    fbx::Curve curve;
    curve.add_key(second, 1.0);
    curve.add_key(second, 2.0);
    ASSERT_EQ(curve.keys.size(), 1u);
    EXPECT_EQ(curve.keys[0].value, 2.0);
}

TEST(FbxScene, KeysAlikeShareOneAttributeAndReadBackKeyByKey)
{
    struct Made {
        fbx::Interpolation interpolation;
        double right_slope, next_left_slope;
    } made[] = {
        {fbx::Interpolation::linear, 0, 0},   {fbx::Interpolation::linear, 0, 0},
        {fbx::Interpolation::linear, 0, 0},   {fbx::Interpolation::cubic, 1.5, 2},
        {fbx::Interpolation::cubic, 1.5, 2},  {fbx::Interpolation::cubic, 3, 2},
        {fbx::Interpolation::constant, 0, 0}, {fbx::Interpolation::constant, 0, 0},
        {fbx::Interpolation::linear, 0, 0},
    };
    fbx::Scene scene;
    fbx::SceneNode* node = scene.create_node("hips");
    scene.root()->add_child(node);
    scene.create_take("Walk");
    fbx::Curve* x = node->take_curves("Walk", true)->rotation.curve("X", true);
    for (size_t k = 0; k < std::size(made); ++k) {
        x->add_key(int64_t(k) * second, 10.0 * double(k), made[k].interpolation);
        x->keys[k].right_slope = made[k].right_slope;
        x->keys[k].next_left_slope = made[k].next_left_slope;
    }

    // Runs of like keys: 3 linear, 2 cubic with the same slopes, 1 cubic, 2 constant, 1 linear.
    fbx::Document document;
    scene_to_document(scene, document);
    const fbx::Node* record = nullptr;
    for (const fbx::Node& r : document.child("Objects")->children)
        if (r.name == "AnimationCurve") record = &r;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->child("KeyAttrRefCount")->values[0].integers, (std::vector<int64_t>{3, 2, 1, 2, 1}));
    EXPECT_EQ(record->child("KeyAttrFlags")->values[0].integers,
              (std::vector<int64_t>{0x4, 0x408, 0x408, 0x2, 0x4}));
    EXPECT_EQ(record->child("KeyAttrDataFloat")->values[0].reals,
              (std::vector<double>{0, 0, 0, 0, 1.5, 2, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record->child("KeyTime")->values[0].integers.size(), std::size(made));

    const std::string folder = tv_test_temp_dir();
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        const std::string path = folder + "/keys_" + std::to_string(format) + ".fbx";
        fbx::Exporter exporter;
        exporter.set_file_format(format);
        ASSERT_TRUE(exporter.initialize(path));
        ASSERT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
        fbx::Scene back;
        fbx::Error error;
        ASSERT_TRUE(load(path, back, &error)) << error.text;
        const fbx::Curve* x_back = find_node(back, "hips")->take_curves("Walk", false)->rotation.curve("X");
        ASSERT_NE(x_back, nullptr);
        ASSERT_EQ(x_back->keys.size(), std::size(made));
        for (size_t k = 0; k < std::size(made); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(x_back->keys[k].time, int64_t(k) * second);
            EXPECT_EQ(x_back->keys[k].value, 10.0 * double(k));
            EXPECT_EQ(x_back->keys[k].interpolation, made[k].interpolation);
            EXPECT_EQ(x_back->keys[k].right_slope, made[k].right_slope);
            EXPECT_EQ(x_back->keys[k].next_left_slope, made[k].next_left_slope);
        }
    }
}

TEST(FbxScene, RepeatedArraysAreWrittenAsTheirOwnBytesZeroKeepingItsSign)
{
    // Key lists alike from curve to curve, some differing only in the sign of zero,
    // which are equal numbers but not the same bytes.
    const double plus = 0.0, minus = -0.0;
    const double curves[4] = {plus, minus, minus, plus};  // translation X, Y, Z, rotation X
    fbx::Scene scene;
    fbx::SceneNode* node = scene.create_node("hips");
    scene.root()->add_child(node);
    scene.create_take("Walk");
    fbx::TakeCurves* take = node->take_curves("Walk", true);
    fbx::Curve* made[4] = {take->translation.curve("X", true), take->translation.curve("Y", true),
                           take->translation.curve("Z", true), take->rotation.curve("X", true)};
    constexpr int keys = 64;  // long enough to be deflated
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < keys; ++k) made[c]->add_key(k * second / 30, curves[c], fbx::Interpolation::linear);
    // A mesh of two coordinate arrays alike but for the sign of zero, outside the curves.
    fbx::Mesh* mesh = scene.create_mesh("");
    mesh->init_control_points(keys);
    fbx::Layer& layer = mesh->create_layer();
    layer.normals = std::make_unique<fbx::LayerElement>();
    layer.normals->direct.assign(3 * keys, minus);
    fbx::SceneNode* part = scene.create_node("part");
    part->attribute = mesh;
    scene.root()->add_child(part);

    const std::string path = tv_test_temp_dir() + "/signs.fbx";
    fbx::Exporter exporter;
    exporter.set_file_format(0);
    ASSERT_TRUE(exporter.initialize(path));
    ASSERT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
    fbx::Scene back;
    fbx::Error error;
    ASSERT_TRUE(load(path, back, &error)) << error.text;
    fbx::TakeCurves* take_back = find_node(back, "hips")->take_curves("Walk", false);
    ASSERT_NE(take_back, nullptr);
    const fbx::Curve* read[4] = {take_back->translation.curve("X"), take_back->translation.curve("Y"),
                                 take_back->translation.curve("Z"), take_back->rotation.curve("X")};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        ASSERT_NE(read[c], nullptr);
        ASSERT_EQ(read[c]->keys.size(), size_t(keys));
        for (const fbx::Key& k : read[c]->keys) ASSERT_EQ(std::signbit(k.value), std::signbit(curves[c]));
        EXPECT_EQ(read[c]->keys.back().time, (keys - 1) * second / 30);
    }
    const auto* mesh_back = static_cast<const fbx::Mesh*>(find_node(back, "part")->attribute);
    ASSERT_EQ(mesh_back->control_points.size(), size_t(3 * keys));
    EXPECT_FALSE(std::signbit(mesh_back->control_points.back()));
    ASSERT_TRUE(mesh_back->layers.size() == 1 && mesh_back->layers[0].normals);
    ASSERT_EQ(mesh_back->layers[0].normals->direct.size(), size_t(3 * keys));
    for (double n : mesh_back->layers[0].normals->direct) ASSERT_TRUE(std::signbit(n));
}

TEST(FbxScene, WrittenSceneReadsBackAndWritesTheSameBytes)
{
    const std::string folder = tv_test_temp_dir();
    for (int32_t format : {0, 1}) {
        SCOPED_TRACE(format);
        fbx::Scene scene;
        ASSERT_TRUE(load(fbx_fixture("scene_74.fbx"), scene));
        const std::string first = folder + "/first.fbx";
        fbx::Exporter exporter;
        exporter.set_file_format(format);
        ASSERT_TRUE(exporter.initialize(first));
        ASSERT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
        EXPECT_EQ(fbx::detect_file_format(first), fbx::FileFormat(format));

        fbx::Scene again;
        fbx::Error error;
        ASSERT_TRUE(load(first, again, &error)) << error.text;
        expect_fixture_scene(again, "written and read back");
        const std::string second_path = folder + "/second.fbx";
        ASSERT_TRUE(exporter.initialize(second_path));
        ASSERT_TRUE(exporter.export_scene(again, nullptr));
        EXPECT_EQ(fbx_file_bytes(first), fbx_file_bytes(second_path));
    }
}

// A scene read again, from another file or a refused one, holds only what the last file
// gave it: the records, sections, settings and children it kept from the files before
// are given back, and it writes what a scene of its own would.
TEST(FbxScene, ASceneReadAgainHoldsOnlyWhatItsLastFileGaveIt)
{
    auto tree_of = [](const fbx::Scene& scene) {
        fbx::Document document;
        fbx::scene_to_document(scene, document);
        return fbx::write_binary(document);
    };
    const char* files[] = {"scene_74_ascii.fbx", "fuzz_fbx/dancer_skinned.fbx", "scene_61.fbx",
                           "fuzz_fbx/rewrite_differs_61.fbx", "scene_74_ascii.fbx"};
    fbx::Scene reused;
    for (const char* name : files) {
        SCOPED_TRACE(name);
        fbx::Scene fresh;
        fbx::Error error;
        ASSERT_TRUE(load(fbx_fixture(name), fresh, &error)) << error.text;
        ASSERT_TRUE(load(fbx_fixture(name), reused, &error)) << error.text;
        EXPECT_EQ(reused.kept_objects.size(), fresh.kept_objects.size());
        EXPECT_EQ(reused.kept_sections.size(), fresh.kept_sections.size());
        EXPECT_TRUE(reused.global_settings == fresh.global_settings);
        EXPECT_EQ(tree_of(reused), tree_of(fresh));
    }
    // A refused file leaves the scene empty, and it reads a file whole afterwards.
    fbx::Error error;
    EXPECT_FALSE(load(fbx_fixture("fuzz_fbx/keys_unordered.fbx"), reused, &error));
    EXPECT_EQ(reused.root()->child_count(), 0u);
    EXPECT_TRUE(reused.kept_objects.empty() && reused.kept_sections.empty());
    fbx::Scene fresh;
    ASSERT_TRUE(load(fbx_fixture("scene_74.fbx"), fresh));
    ASSERT_TRUE(load(fbx_fixture("scene_74.fbx"), reused, &error)) << error.text;
    EXPECT_EQ(tree_of(reused), tree_of(fresh));
}

// Old files with records the model does not take, or two models of one name: the
// scene keeps every model in its tree, and what it writes reads back as the same scene
// and writes the same bytes again.
TEST(FbxScene, OddOldFilesWriteAsTheyReadBack)
{
    const std::string folder = tv_test_temp_dir();
    const struct {
        const char* name;
        size_t root_children;
    } cases[] = {
        {"fuzz_fbx/unknown_record_61.fbx", 0},          // a record of an unknown kind, no id
        {"fuzz_fbx/stray_layer_element_61.fbx", 0},     // a layer element among the objects
        {"fuzz_fbx/two_models_one_name_61.fbx", 2},     // the first was left out of the tree
        {"fuzz_fbx/properties70_in_61.fbx", 1},         // a 7.x property block in a 6.x record
        {"fuzz_fbx/geometry_74_form_in_61.fbx", 0},     // a 7.x geometry record among 6.x objects
        {"fuzz_fbx/documents_in_61.fbx", 0},            // 7.x sections the writer writes itself
        {"fuzz_fbx/rewrite_differs_61.fbx", 10},        // a damaged 6.x file of 7.x records
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fbx::Scene scene;
        fbx::Error error;
        ASSERT_TRUE(load(fbx_fixture(c.name), scene, &error)) << error.text;
        EXPECT_EQ(scene.root()->child_count(), c.root_children);
        fbx::Exporter exporter;
        exporter.set_file_format(0);
        const std::string first = folder + "/first.fbx";
        ASSERT_TRUE(exporter.initialize(first));
        ASSERT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
        fbx::Scene again;
        ASSERT_TRUE(load(first, again, &error)) << error.text;
        EXPECT_EQ(again.root()->child_count(), c.root_children);
        const std::string second = folder + "/second.fbx";
        ASSERT_TRUE(exporter.initialize(second));
        ASSERT_TRUE(exporter.export_scene(again, nullptr));
        EXPECT_EQ(fbx_file_bytes(first), fbx_file_bytes(second));
    }
}

TEST(FbxScene, WhatTheModelDoesNotKnowIsKept)
{
    fbx::Scene scene;
    ASSERT_TRUE(load(fbx_fixture("scene_74_ascii.fbx"), scene));
    ASSERT_EQ(scene.kept_objects.size(), 1u);
    EXPECT_EQ(scene.kept_objects[0].name, "Video");
    ASSERT_EQ(scene.kept_connections.size(), 1u);
    EXPECT_EQ(scene.kept_connections[0].child, 510);
    EXPECT_EQ(scene.kept_connections[0].parent, 500);
    // The model node kept its own "Culling" record rather than a default one.
    fbx::SceneNode* hips = find_node(scene, "Hips");
    ASSERT_FALSE(hips->kept.empty());

    fbx::Document document;
    scene_to_document(scene, document);
    const fbx::Node* objects = document.child("Objects");
    ASSERT_NE(objects, nullptr);
    int videos = 0, links = 0, cullings = 0;
    for (const fbx::Node& record : objects->children) {
        if (record.name == "Video" && record.values[0].integer == 510) ++videos;
        if (record.name == "Model" && record.values[0].integer == 100)
            for (const fbx::Node& c : record.children) cullings += c.name == "Culling";
    }
    for (const fbx::Node& c : document.child("Connections")->children)
        if (c.values[1].as_long() == 510 && c.values[2].as_long() == 500) ++links;
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(links, 1);
    EXPECT_EQ(cullings, 1);
    EXPECT_NE(document.child("GlobalSettings"), nullptr);
}

TEST(FbxScene, SceneBuiltInCodeSurvivesAWriteAndRead)
{
    fbx::Scene scene;
    scene.info.title = "duet.fbx";
    scene.info.subject = "a test";
    fbx::SceneNode* group = scene.create_node("Figure");
    scene.root()->add_child(group);
    fbx::SceneNode* pelvis = scene.create_node("pelvis");
    fbx::Skeleton* bone = scene.create_skeleton("");
    bone->skeleton_type = fbx::SkeletonType::root;
    pelvis->attribute = bone;
    group->add_child(pelvis);
    pelvis->set_default_translation(1, 2, 3);
    pelvis->create_property("Joint_Id", "int", true).set_integer(12);
    pelvis->create_property("Joint_Id", "int", true).set_integer(13);  // found, not made twice
    pelvis->create_property("Figure_Name", "KString", true).set_string("Ann");
    fbx::MetaData* meta = scene.create_meta_data("Orvanta");
    meta->create_property("Version", "int", false).set_double(4.1);

    fbx::Take* take = scene.create_take("Walk");
    take->stop = 2 * second;
    fbx::Curve* z = pelvis->take_curves("Walk", true)->rotation.curve("Z", true);
    z->add_key(0, 5.0, fbx::Interpolation::linear);
    z->add_key(2 * second, -5.0, fbx::Interpolation::linear);

    fbx::Mesh* mesh = scene.create_mesh("");
    mesh->init_control_points(3);
    mesh->control_points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh->begin_polygon();
    for (int32_t i : {0, 1, 2}) mesh->add_polygon_vertex(i);
    fbx::Layer& layer = mesh->create_layer();
    layer.materials = std::make_unique<fbx::LayerElement>();
    layer.materials->mapping = fbx::MappingMode::all_same;
    layer.materials->reference = fbx::ReferenceMode::index_to_direct;
    layer.materials->index = {0};
    fbx::SceneNode* part = scene.create_node("pelvis_part");
    part->attribute = mesh;
    scene.root()->add_child(part);
    fbx::Skin* skin = scene.create_skin("");
    fbx::Cluster* cluster = scene.create_cluster("");
    cluster->link = pelvis;
    cluster->link_mode = fbx::LinkMode::total_one;
    for (int32_t i : {0, 1, 2}) cluster->add_control_point(i, 1.0);
    cluster->transform[12] = -1.0;
    skin->clusters.push_back(cluster);
    mesh->skins.push_back(skin);
    fbx::Material* material = scene.create_material("pelvis_part_Material", false);
    material->create_property("DiffuseColor", "Color", false).set_vector(0.5, 0.25, 1.0);
    fbx::Texture* texture = scene.create_texture("pelvis");
    texture->file_name = "pelvis.jpg";
    material->textures.push_back(texture);
    part->materials.push_back(material);

    const std::string path = tv_test_temp_dir() + "/built.fbx";
    fbx::Exporter exporter;
    exporter.set_file_format(0);
    ASSERT_TRUE(exporter.initialize(path));
    ASSERT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;

    fbx::Scene back;
    fbx::Error error;
    ASSERT_TRUE(load(path, back, &error)) << error.text;
    EXPECT_EQ(back.info.title, "duet.fbx");
    EXPECT_EQ(back.info.subject, "a test");
    fbx::SceneNode* pelvis_back = find_node(back, "pelvis");
    ASSERT_NE(pelvis_back, nullptr);
    EXPECT_EQ(pelvis_back->parent->name, "Figure");
    EXPECT_EQ(static_cast<fbx::Skeleton*>(pelvis_back->attribute)->skeleton_type, fbx::SkeletonType::root);
    int64_t joint = 0;
    ASSERT_NE(pelvis_back->find_property("Joint_Id"), nullptr);
    EXPECT_TRUE(pelvis_back->find_property("Joint_Id")->get_integer(joint, error));
    EXPECT_EQ(joint, 13);
    EXPECT_TRUE(pelvis_back->find_property("Joint_Id")->user());
    double t[3];
    pelvis_back->default_translation(t);
    EXPECT_EQ(t[2], 3.0);
    ASSERT_EQ(back.meta_data().size(), 1u);
    EXPECT_EQ(back.meta_data()[0]->number("Version", 0), 4.1);
    const fbx::Curve* z_back = pelvis_back->take_curves("Walk", false)->rotation.curve("Z");
    ASSERT_NE(z_back, nullptr);
    EXPECT_DOUBLE_EQ(z_back->evaluate(second), 0.0);
    EXPECT_EQ(back.takes()[0].stop, 2 * second);
    fbx::SceneNode* part_back = find_node(back, "pelvis_part");
    auto* mesh_back = static_cast<fbx::Mesh*>(part_back->attribute);
    ASSERT_EQ(mesh_back->skins.size(), 1u);
    const fbx::Cluster* cluster_back = mesh_back->skins[0]->clusters[0];
    EXPECT_EQ(cluster_back->link, pelvis_back);
    EXPECT_EQ(cluster_back->link_mode, fbx::LinkMode::total_one);
    EXPECT_EQ(cluster_back->transform[12], -1.0);
    ASSERT_EQ(part_back->materials.size(), 1u);
    EXPECT_FALSE(part_back->materials[0]->is_phong());
    ASSERT_EQ(part_back->materials[0]->textures.size(), 1u);
    EXPECT_EQ(part_back->materials[0]->textures[0]->file_name, "pelvis.jpg");
}

TEST(FbxScene, DamagedScenesAreRefused)
{
    struct Case {
        const char* what;
        const char* objects;
        const char* connections;
    } cases[] = {
        {"polygon past the points",
         "Geometry: 1, \"Geometry::g\", \"Mesh\" {\n Vertices: *3 {\n a: 0,0,0\n }\n PolygonVertexIndex: *3 {\n a: 0,0,-3\n }\n}\n",
         ""},
        {"polygon closed on the lowest index",
         "Geometry: 1, \"Geometry::g\", \"Mesh\" {\n Vertices: *3 {\n a: 0,0,0\n }\n PolygonVertexIndex: *3 {\n a: "
         "0,0,-2147483648\n }\n}\n",
         ""},
        {"open last polygon",
         "Geometry: 1, \"Geometry::g\", \"Mesh\" {\n Vertices: *3 {\n a: 0,0,0\n }\n PolygonVertexIndex: *2 {\n a: 0,0\n }\n}\n",
         ""},
        {"partial control point", "Geometry: 1, \"Geometry::g\", \"Mesh\" {\n Vertices: *2 {\n a: 0,0\n }\n}\n", ""},
        {"cluster weights unmatched",
         "Deformer: 2, \"SubDeformer::c\", \"Cluster\" {\n Indexes: *2 {\n a: 0,1\n }\n Weights: *1 {\n a: 1\n }\n}\n", ""},
        {"cluster past the mesh's points",
         "Geometry: 1, \"Geometry::g\", \"Mesh\" {\n Vertices: *3 {\n a: 0,0,0\n }\n}\n"
         "Deformer: 2, \"Deformer::s\", \"Skin\" {\n}\n"
         "Deformer: 3, \"SubDeformer::c\", \"Cluster\" {\n Indexes: *1 {\n a: 5\n }\n Weights: *1 {\n a: 1\n }\n}\n",
         "C: \"OO\",2,1\nC: \"OO\",3,2\n"},
        {"matrix of nine", "Deformer: 2, \"SubDeformer::c\", \"Cluster\" {\n Transform: *9 {\n a: 1,0,0,0,1,0,0,0,1\n }\n}\n", ""},
        {"two objects, one id", "Model: 5, \"Model::a\", \"Null\" {\n}\nModel: 5, \"Model::b\", \"Null\" {\n}\n", ""},
        {"text where numbers belong", "Geometry: 1, \"Geometry::g\", \"Mesh\" {\n Vertices: \"zero\"\n}\n", ""},
        {"keys out of time order",
         "AnimationStack: 1, \"AnimStack::t\", \"\" {\n}\nAnimationLayer: 2, \"AnimLayer::l\", \"\" {\n}\n"
         "Model: 3, \"Model::m\", \"Null\" {\n}\nAnimationCurveNode: 4, \"AnimCurveNode::T\", \"\" {\n}\n"
         "AnimationCurve: 5, \"AnimCurve::\", \"\" {\n KeyTime: *2 {\n a: 9,3\n }\n KeyValueFloat: *2 {\n a: 0,0\n }\n}\n",
         "C: \"OO\",2,1\nC: \"OO\",4,2\nC: \"OP\",4,3, \"Lcl Translation\"\nC: \"OP\",5,4, \"d|X\"\n"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("; FBX 7.4.0 project file\nObjects:  {\n") + c.objects +
                                 "}\nConnections:  {\n" + c.connections + "}\n";
        fbx::Document document;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_ascii(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error))
            << c.what << ": " << error.text;
        fbx::Scene scene;
        EXPECT_FALSE(fbx::scene_from_document(document, scene, error)) << c.what;
        EXPECT_TRUE(error.failed()) << c.what;
        EXPECT_EQ(scene.root()->child_count(), 0u) << c.what;
    }
}

TEST(FbxScene, NodeChainsDeeperThanAnyRigAreRefused)
{
    std::string text = "; FBX 7.4.0 project file\nObjects:  {\n";
    std::string links = "Connections:  {\n";
    for (int i = 1; i <= 1100; ++i) {
        text += "Model: " + std::to_string(i) + ", \"Model::j\", \"Null\" {\n}\n";
        links += "C: \"OO\"," + std::to_string(i) + "," + std::to_string(i - 1) + "\n";
    }
    text += "}\n" + links + "}\n";
    fbx::Document document;
    fbx::Error error;
    ASSERT_TRUE(fbx::read_ascii(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error));
    fbx::Scene scene;
    EXPECT_FALSE(fbx::scene_from_document(document, scene, error));
    EXPECT_NE(error.text.find("deeper"), std::string::npos) << error.text;
}

namespace {

bool scene_of_text(const std::string& text, fbx::Scene& scene)
{
    fbx::Document document;
    fbx::Error error;
    return fbx::read_ascii(reinterpret_cast<const uint8_t*>(text.data()), text.size(), document, error) &&
           fbx::scene_from_document(document, scene, error);
}

bool scene_of_written(const std::string& bytes, fbx::Scene& scene, fbx::Error& error)
{
    fbx::Document document;
    return fbx::read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error) &&
           fbx::scene_from_document(document, scene, error);
}

std::string binary_of(const fbx::Scene& scene)
{
    fbx::Document document;
    fbx::scene_to_document(scene, document);
    return fbx::write_binary(document);
}

} // namespace

// What a hostile or odd file says must come back the same after the program writes it:
// names end at a NUL (the binary form's name separator begins with one), the current take
// is the one the file names, and a curve node linked to two models belongs to the first.
TEST(FbxScene, NamesTakesAndDoubleLinksReadTheSameAfterARoundTrip)
{
    const std::string objects =
        "AnimationStack: 1, \"AnimStack::first\", \"\" {\n}\nAnimationLayer: 2, \"AnimLayer::l\", \"\" {\n}\n"
        "AnimationStack: 7, \"AnimStack::second\", \"\" {\n}\nAnimationLayer: 8, \"AnimLayer::l\", \"\" {\n}\n"
        "Model: 3, \"Model::arm" + std::string("\0", 1) + "leg\", \"Null\" {\n}\n"
        "Model: 6, \"Model::other\", \"Null\" {\n}\n"
        "AnimationCurveNode: 4, \"AnimCurveNode::T\", \"\" {\n}\n";
    const std::string connections = "C: \"OO\",2,1\nC: \"OO\",8,7\nC: \"OO\",4,2\n"
                                    "C: \"OP\",4,3, \"Lcl Translation\"\nC: \"OP\",4,6, \"Lcl Translation\"\n";
    struct Case {
        const char* what;
        const char* takes;
        const char* current;
    } cases[] = {
        {"no takes section", "", "first"},
        {"the second named", "Takes:  {\n Current: \"second\"\n}\n", "second"},
        {"a take that is not there", "Takes:  {\n Current: \"third\"\n}\n", "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "; FBX 7.4.0 project file\nObjects:  {\n" + objects + "}\nConnections:  {\n" +
                                 connections + "}\n" + c.takes;
        fbx::Scene scene;
        ASSERT_TRUE(scene_of_text(text, scene));
        EXPECT_EQ(scene.current_take(), c.current);
        fbx::SceneNode* arm = find_node(scene, "arm");
        fbx::SceneNode* other = find_node(scene, "other");
        ASSERT_TRUE(arm && other);
        const fbx::TakeCurves* arm_curves = arm->take_curves("first", false);
        const fbx::TakeCurves* other_curves = other->take_curves("first", false);
        EXPECT_TRUE(arm_curves && arm_curves->translation.used);
        EXPECT_FALSE(other_curves && other_curves->translation.used);

        const std::string first = binary_of(scene);
        fbx::Scene again;
        fbx::Error error;
        ASSERT_TRUE(scene_of_written(first, again, error)) << error.text;
        EXPECT_EQ(again.current_take(), c.current);
        EXPECT_TRUE(find_node(again, "arm"));
        EXPECT_EQ(binary_of(again), first);
    }
}

// Links the scene does not take up as the file has them: two curve nodes on one channel
// of a model (the first the file connects takes it, the other is kept), and a link whose
// type holds a NUL (kept, never cut short into a link the scene would take). Either way
// the scene written reads back to the same choice and writes the same bytes again.
TEST(FbxScene, ContestedAndOddLinksWriteAsTheyReadBack)
{
    const std::string nul(1, '\0');
    const std::string objects =
        "AnimationStack: 1, \"AnimStack::first\", \"\" {\n}\nAnimationLayer: 2, \"AnimLayer::l\", \"\" {\n}\n"
        "Model: 3, \"Model::arm\", \"Null\" {\n}\n"
        "AnimationCurveNode: 4, \"AnimCurveNode::T\", \"\" {\n}\n"
        "AnimationCurveNode: 5, \"AnimCurveNode::T\", \"\" {\n}\n"
        "AnimationCurve: 10, \"AnimCurve::\", \"\" {\n Default: 1.5\n}\n"
        "AnimationCurve: 11, \"AnimCurve::\", \"\" {\n Default: 2.5\n}\n";
    const std::string node_4 = "C: \"OO\",4,2\nC: \"OP\",4,3, \"Lcl Translation\"\nC: \"OP\",10,4, \"d|X\"\n";
    const std::string node_5 = "C: \"OO\",5,2\nC: \"OP\",5,3, \"Lcl Translation\"\nC: \"OP\",11,5, \"d|X\"\n";
    struct Case {
        const char* what;
        std::string connections;
        int64_t curve_node;     // the one the model's translation is read from
        double x_default;       // its X curve's default; 0 when it has no X curve
        size_t kept_links;
    } cases[] = {
        {"the lower id connected first", node_4 + node_5, 4, 1.5, 3},
        {"the higher id connected first", node_5 + node_4, 5, 2.5, 3},
        {"a link type with a NUL", "C: \"OO\",4,2\nC: \"OP\",4,3, \"Lcl Translation\"\nC: \"OP" + nul + nul + "\",10,4, \"d|X\"\n", 4, 0, 1},
        {"a property with a NUL", "C: \"OO\",4,2\nC: \"OP\",4,3, \"Lcl Translation\"\nC: \"OP\",10,4, \"d|X" + nul + "\"\n", 4, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "; FBX 7.4.0 project file\nObjects:  {\n" + objects + "}\nConnections:  {\n" +
                                 "C: \"OO\",2,1\n" + c.connections + "}\n";
        fbx::Scene scene;
        ASSERT_TRUE(scene_of_text(text, scene));
        const auto expect_choice = [&](fbx::Scene& s) {
            fbx::SceneNode* arm = find_node(s, "arm");
            ASSERT_TRUE(arm);
            const fbx::TakeCurves* curves = arm->take_curves("first", false);
            ASSERT_TRUE(curves && curves->translation.used);
            EXPECT_EQ(curves->translation.id, c.curve_node);
            const fbx::Curve* x = curves->translation.curve("X");
            EXPECT_EQ(x ? x->default_value : 0.0, c.x_default);
            EXPECT_EQ(s.kept_connections.size(), c.kept_links);
        };
        expect_choice(scene);

        const std::string first = binary_of(scene);
        fbx::Scene again;
        fbx::Error error;
        ASSERT_TRUE(scene_of_written(first, again, error)) << error.text;
        expect_choice(again);
        EXPECT_EQ(binary_of(again), first);
    }
}

// Ids the file names are never given to what the scene makes: a take's layer made for a
// stack that has none must not take the id of a link the file holds to nothing (kept as it
// came, it would then be written to the new layer), and ids at the last value an id can
// hold leave new ids room. Either way the scene written reads back and writes the same
// bytes again.
TEST(FbxScene, NewIdsPassOverEveryIdTheFileNames)
{
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    const std::string stack = "AnimationStack: 1, \"AnimStack::take\", \"\" {\n}\n";
    const auto text_of = [&](const std::string& objects, const std::string& connections) {
        return "; FBX 7.4.0 project file\nObjects:  {\n" + stack + objects + "}\nConnections:  {\n" + connections +
               "}\n";
    };
    // The id the stack's new layer takes when the file names no other.
    fbx::Scene plain;
    ASSERT_TRUE(scene_of_text(text_of("", ""), plain));
    ASSERT_EQ(plain.takes().size(), 1u);
    const std::string fresh = std::to_string(plain.takes()[0].layer_id);
    struct Case {
        const char* what;
        std::string objects;
        std::string connections;
        std::vector<int64_t> taken;  // ids the new layer must not have
    } cases[] = {
        {"a link from the id the new layer would take", "", "C: \"OO\"," + fresh + ",1\n",
         {1, plain.takes()[0].layer_id}},
        {"a link to it", "", "C: \"OO\",1," + fresh + "\n", {1, plain.takes()[0].layer_id}},
        {"a model at the last id", "Model: 9223372036854775807, \"Model::far\", \"Null\" {\n}\n", "",
         {1, kLast}},
        {"a model just below it, and a link to nothing at it",
         "Model: 9223372036854775806, \"Model::far\", \"Null\" {\n}\n", "C: \"OO\",9223372036854775807,1\n",
         {1, kLast - 1, kLast}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fbx::Scene scene;
        ASSERT_TRUE(scene_of_text(text_of(c.objects, c.connections), scene));
        ASSERT_EQ(scene.takes().size(), 1u);
        const int64_t layer = scene.takes()[0].layer_id;
        for (int64_t id : c.taken) EXPECT_NE(layer, id);

        const std::string first = binary_of(scene);
        fbx::Scene again;
        fbx::Error error;
        ASSERT_TRUE(scene_of_written(first, again, error)) << error.text;
        ASSERT_EQ(again.takes().size(), 1u);
        EXPECT_EQ(again.takes()[0].layer_id, layer);
        EXPECT_EQ(binary_of(again), first);
    }
}
