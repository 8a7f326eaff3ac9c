// An FBX file with a textured skinned mesh, imported through the FBX import plug-in and
// drawn by the built-in renderer: the mesh shows the picture its material names, each
// corner of the picture where the texture coordinates put it, and without the picture
// the same mesh is drawn in one plain colour.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fbx.h"
#include "ifs_indexed_face_set.h"
#include "mm_memory_mgr.h"
#include "obc_object.h"
#include "fbx_import_host.h"
#include "fbx_test_files.h"
#include "fig_figure_api.h"
#include "render_test_util.h"
#include "skg_skeleton_geometry.h"
#include "sub_submitters.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr int16_t kView = 200;

// The scene written as a binary FBX file at the path; the path.
std::string written(fbx::Scene& scene, const std::string& path)
{
    fbx::Exporter exporter;
    exporter.set_file_format(1);
    EXPECT_TRUE(exporter.initialize(path));
    EXPECT_TRUE(exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
    return path;
}

// A square 100 units wide in the x-y plane, in two halves, left and right, sharing the
// middle points.
fbx::Mesh* square_mesh(fbx::Scene& scene)
{
    fbx::Mesh* mesh = scene.create_mesh("");
    mesh->control_points = {0, 0, 0, 50, 0, 0, 100, 0, 0, 100, 100, 0, 50, 100, 0, 0, 100, 0};
    mesh->begin_polygon();
    for (int32_t c : {0, 1, 4, 5}) mesh->add_polygon_vertex(c);
    mesh->begin_polygon();
    for (int32_t c : {1, 2, 3, 4}) mesh->add_polygon_vertex(c);
    return mesh;
}

// A skeleton of one joint and, beside it, a square mesh 1 m wide standing in the x-y
// plane, skinned whole to the joint, its one material (for all its faces) naming the
// picture. The texture
// coordinates put the picture's bottom-left corner on the square's bottom-left point
// and its top-right corner on the top-right point.
std::string textured_skin_file(const std::string& folder, const std::string& picture)
{
    fbx::Scene scene;
    fbx::SceneNode* hips = scene.create_node("Hips");
    hips->attribute = scene.create_skeleton("");
    scene.root()->add_child(hips);
    fbx::SceneNode* body = scene.create_node("Body");
    scene.root()->add_child(body);
    fbx::Mesh* mesh = square_mesh(scene);
    body->attribute = mesh;
    fbx::Skin* skin = scene.create_skin("");
    mesh->skins.push_back(skin);
    fbx::Cluster* cluster = scene.create_cluster("");
    cluster->link = hips;
    cluster->indices = {0, 1, 2, 3, 4, 5};
    cluster->weights = {1, 1, 1, 1, 1, 1};
    skin->clusters.push_back(cluster);
    fbx::Material* material = scene.create_material("Body", false);
    material->create_property("DiffuseColor", "Color", false).set_vector(0.8, 0.8, 0.8);
    fbx::Texture* texture = scene.create_texture("body");
    texture->relative_file_name = picture;
    material->textures.push_back(texture);
    body->materials.push_back(material);
    fbx::Layer& layer = mesh->create_layer();
    layer.materials = std::make_unique<fbx::LayerElement>();
    layer.materials->tuple = 1;
    layer.materials->mapping = fbx::MappingMode::all_same;
    layer.materials->reference = fbx::ReferenceMode::index_to_direct;
    layer.materials->index = {0};
    layer.uvs = std::make_unique<fbx::LayerElement>();
    layer.uvs->tuple = 2;
    layer.uvs->mapping = fbx::MappingMode::by_polygon_vertex;
    layer.uvs->reference = fbx::ReferenceMode::index_to_direct;
    layer.uvs->direct = {0, 0, 0.5, 0, 1, 0, 1, 1, 0.5, 1, 0, 1};
    layer.uvs->index = {0, 1, 4, 5, 1, 2, 3, 4};
    return written(scene, folder + "/skin.fbx");
}

// The same square with no skin and no skeleton: a figure of one joint whose own part
// object is the square.
std::string plain_square_file(const std::string& folder)
{
    fbx::Scene scene;
    fbx::SceneNode* square = scene.create_node("Square");
    scene.root()->add_child(square);
    fbx::Mesh* mesh = square_mesh(scene);
    square->attribute = mesh;
    return written(scene, folder + "/square.fbx");
}

std::string message()
{
    char text[512] = "";
    em_error_message_get(text, sizeof text);
    return text;
}

bool background(const bgra& p) { return p.r + p.g + p.b < 30; }

// The drawn area's bounds: left, top, right, bottom (inclusive), or all -1.
std::array<int, 4> drawn_bounds(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap)
{
    std::array<int, 4> box {-1, -1, -1, -1};
    for (int y = 0; y < pixmap->height; ++y)
        for (int x = 0; x < pixmap->width; ++x) {
            if (background(pixel_at(pixmap, x, y))) continue;
            if (box[0] < 0) box = {x, y, x, y};
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    return box;
}

// Which of red, green, blue and yellow the pixel plainly is, or '?'.
char hue_of(const bgra& p)
{
    const int high = 110, low = 60;
    if (p.r > high && p.g < low && p.b < low) return 'R';
    if (p.g > high && p.r < low && p.b < low) return 'G';
    if (p.b > high && p.r < low && p.g < low) return 'B';
    if (p.r > high && p.g > high && p.b < low) return 'Y';
    return '?';
}

void save_frame(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap, const std::string& name)
{
    const char* folder = std::getenv("TV_SCENE_FRAMES_DIR");
    if (!folder) return;
    QImage image(static_cast<const uchar*>(pixmap->pixels), pixmap->width, pixmap->height, pixmap->row_bytes,
                 QImage::Format_RGB32);
    EXPECT_TRUE(image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"))) << name;
}

class FbxSkinGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(fbx_import_host_start(root_)) << message();
        // As the program does at start-up: skin meshes are deformed through the renderer's
        // face sets.
        ifs_skin_hooks_install();
        // As the shell does: the objects records hold (the renderer's part-object keys)
        // go with their records.
        dtm_object_dispose_hook = obc_object_dispose;
    }
    void TearDown() override
    {
        fbx_import_host_stop();
        dtm_object_dispose_hook = nullptr;
    }

    // The file imported and its first figure drawn standing 6 m in front of the camera:
    // the frame's pixels, as top-left, top-right, bottom-left and bottom-right quarters'
    // middles (or an empty list when nothing was drawn).
    std::vector<bgra> draw(const std::string& path, const std::string& frame_name,
                           std::array<int, 4>* bounds = nullptr, bool skinned = true)
    {
        int32_t document = -1;
        EXPECT_EQ(fbx_import_file(path, int32_t(fourcc("FBX1")), &document), 0) << message();
        if (document < 0) return {};
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
        EXPECT_NE(dancer, nullptr);
        if (!dancer) return {};
        EXPECT_EQ(skg_skeleton_geometry_count_get_f(fig_figure_get_skel(dancer)), skinned ? 1 : 0);
        dr_dancer_pin_to_floor_set(dancer, false);
        drf_dancer_frame_location_set(dancer, 0, 0.0f, 6.0f, 1);
        bound_renderer b(kView, kView);
        EXPECT_EQ(b.bind_status, 0);
        colour4f white {1, 1, 1, 1};
        EXPECT_EQ(b.r->ambient_light_create_f(1.0f, &white), 0);
        asb_animation_submit_class frame(b.r.get(), document);
        EXPECT_EQ(b.r->rendering_start_f(), 0);
        EXPECT_TRUE(frame.submit_f());
        EXPECT_EQ(b.r->rendering_stop_f(), 0);
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
        EXPECT_NE(pixmap, nullptr);
        if (!pixmap) return {};
        save_frame(pixmap, frame_name);
        const std::array<int, 4> box = drawn_bounds(pixmap);
        if (bounds) *bounds = box;
        EXPECT_GE(box[0], 0) << "the mesh is drawn";
        // Big enough to hold four quarters of several pixels each.
        EXPECT_GT(box[2] - box[0], 12);
        EXPECT_GT(box[3] - box[1], 12);
        if (box[0] < 0 || box[2] - box[0] <= 12 || box[3] - box[1] <= 12) return {};
        const int left = box[0] + (box[2] - box[0]) / 4, right = box[2] - (box[2] - box[0]) / 4;
        const int top = box[1] + (box[3] - box[1]) / 4, bottom = box[3] - (box[3] - box[1]) / 4;
        return {pixel_at(pixmap, left, top), pixel_at(pixmap, right, top), pixel_at(pixmap, left, bottom),
                pixel_at(pixmap, right, bottom)};
    }

    std::string root_;
};

} // namespace

TEST_F(FbxSkinGl, ATexturedSkinShowsItsPictureAndWithoutItIsPlain)
{
    const std::string folder = root_ + "/scene";
    fs::create_directories(folder);
    // Four hand-picked colours, top row first: red, green over blue, yellow.
    fbx_file_put(folder + "/body.bmp", tv_test_bmp_bytes(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));

    const std::vector<bgra> textured = draw(textured_skin_file(folder, "body.bmp"), "fbx_textured_skin");
    // Where the frames are kept, the file and its picture go too, to be opened by hand.
    if (const char* frames = std::getenv("TV_SCENE_FRAMES_DIR")) {
        for (const char* name : {"skin.fbx", "body.bmp"})
            fs::copy_file(folder + "/" + name, std::string(frames) + "/" + name, fs::copy_options::overwrite_existing);
    }
    ASSERT_EQ(textured.size(), 4u);
    std::string hues;
    for (const bgra& p : textured) hues += hue_of(p);
    // The picture's top row on the mesh's top half, and a row's two colours side by side.
    EXPECT_EQ(hues, "RGBY") << "top-left, top-right, bottom-left, bottom-right";
    fbx_import_documents_dispose();

    // The same file with its picture gone: reported, and the mesh drawn in one colour.
    fs::remove(folder + "/body.bmp");
    fbx_import_shown_messages();
    const std::vector<bgra> plain = draw(folder + "/skin.fbx", "fbx_untextured_skin");
    EXPECT_EQ(fbx_import_shown_messages().size(), 1u);
    ASSERT_EQ(plain.size(), 4u);
    for (const bgra& p : plain) {
        EXPECT_EQ(hue_of(p), '?');
        EXPECT_NEAR(p.r, plain[0].r, 2);
        EXPECT_NEAR(p.g, plain[0].g, 2);
        EXPECT_NEAR(p.b, plain[0].b, 2);
    }
    fbx_import_documents_dispose();
}

// The skin is drawn where its skeleton's own part objects are: a skinned square covers
// the same pixels as the same square drawn as a joint's part object, at any figure size
// the skeleton's measuring gives it.
TEST_F(FbxSkinGl, ASkinIsDrawnTheSizeOfItsSkeleton)
{
    const std::string folder = root_ + "/scene";
    fs::create_directories(folder);
    fbx_file_put(folder + "/body.bmp", tv_test_bmp_bytes(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    std::array<int, 4> skinned {}, plain {};
    draw(textured_skin_file(folder, "body.bmp"), "fbx_skin_size", &skinned);
    fbx_import_documents_dispose();
    draw(plain_square_file(folder), "fbx_plain_square_size", &plain, false);
    fbx_import_documents_dispose();
    ASSERT_GE(plain[0], 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(skinned[k], plain[k], 1) << "left, top, right, bottom: " << k;
}

// A click on an imported skinned figure finds its joint: the pick pass draws the part the
// skin was cut into under the joint's pick id, where a frame shows only the skin.
TEST_F(FbxSkinGl, AClickOnTheSkinPicksItsJoint)
{
    const std::string folder = root_ + "/scene";
    fs::create_directories(folder);
    fbx_file_put(folder + "/body.bmp", tv_test_bmp_bytes(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}));
    // Where the frame shows the square.
    std::array<int, 4> box {};
    draw(textured_skin_file(folder, "body.bmp"), "fbx_skin_pick", &box);
    fbx_import_documents_dispose();
    ASSERT_GE(box[0], 0);
    int32_t document = -1;
    ASSERT_EQ(fbx_import_file(folder + "/skin.fbx", int32_t(fourcc("FBX1")), &document), 0) << message();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, 0);
    ASSERT_NE(dancer, nullptr);
    dr_dancer_pin_to_floor_set(dancer, false);
    drf_dancer_frame_location_set(dancer, 0, 0.0f, 6.0f, 1);
    bound_renderer b(kView, kView);
    ASSERT_EQ(b.bind_status, 0);
    for (bool picking : {true, false}) {
        SCOPED_TRACE(picking ? "pick pass" : "frame");
        ASSERT_EQ(b.r->selection_start_f(), 0);
        ASSERT_EQ(b.r->click_f(int16_t((box[0] + box[2]) / 2), int16_t((box[1] + box[3]) / 2), 0, 0), 0);
        asb_animation_submit_class frame(b.r.get(), document);
        frame.pick_pass_set(picking);
        EXPECT_EQ(b.r->rendering_start_f(), 0);
        EXPECT_TRUE(frame.submit_f());
        EXPECT_EQ(b.r->rendering_stop_f(), 0);
        int32_t count = 0;
        int32_t* names = nullptr;
        EXPECT_EQ(b.r->selection_end_f(&count, &names), 0);
        ASSERT_EQ(count, 1);
        ASSERT_NE(names, nullptr);
        // A frame draws the skin under no pick id: the click would find no joint.
        EXPECT_EQ(names[0], picking ? figure_selection_encode(dr_dancer_id_get_f(dancer), 0) : -1);
        mm_pointer_dispose(reinterpret_cast<char*>(names));
    }
    fbx_import_documents_dispose();
}
