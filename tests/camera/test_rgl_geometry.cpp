// The renderer's part objects: meshes kept between frames and looked up by key, the
// table's growth, textures uploaded at powers of two and drawn the right way up, wire
// boxes and caller-built meshes, drawn headless and read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <GL/gl.h>

#include "ifs_indexed_face_set.h"
#include "jat_joint_attributes.h"
#include "obc_object.h"
#include "pix_pixmap.h"
#include "pl_gl.h"
#include "render_test_util.h"

namespace {

// Unit points are float points x 16384 / 8, drawn back at that size.
constexpr float kSize = 8.0f / 16384.0f;

// A part object that is one square from (x0, y0) to (x1, y1) at depth z, facing the camera.
struct square_object {
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    square_object(float x0, float y0, float x1, float y1, float z)
    {
        pob_part_object_types_register();
        // The corners run round the outline, (x0, y0), (x1, y0), (x1, y1), (x0, y1), so
        // neighbouring points share an edge; in any crossing order the polygon would fold over
        // itself.
        const coord3 points[4] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        // The count comes before the lock because the copy below writes four points through the
        // locked pointer.
        o3_object_points_count_set_e(object, 4);
        o3_object_points_lock(object);
        std::copy(points, points + 4, o3_object_points_get_f(object));
        o3_object_points_unlock(object);
        o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLYGON);
        o3_object_geom_point_count_set(object);
        // Lowest corner, then highest, which holds as long as callers pass x0 < x1 and y0 < y1.
        // Both lie at z, so the box has no depth.
        const coord3 box[2] = {{x0, y0, z}, {x1, y1, z}};
        o3_object_bounds_set(object, box);
        // The 8.0 has to match the 8 in kSize: a coordinate of 1.0 is stored as 16384 / 8 = 2048,
        // and 2048 x kSize gives 1.0 again.
        o3_object_unitize(object, 8.0);
    }
    // The struct owns a raw handle and a copy would dispose it a second time, so keep it in one
    // place or behind a pointer.
    ~square_object() { dt_data_dispose(object); }
};

// A pixmap of `width` x `height` whose pixel (x, y) is colour(x, y) as 0xAARRGGBB.
template <typename F>
pix_pixmap_hndl pixmap_of(int32_t width, int32_t height, F colour)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile
    // in a function that returns a handle.
    EXPECT_TRUE(pix_pixmap_set(pixmap, width, height, 32, 0));
    // Pixels are written as y * width + x, which relies on rows packed without padding at 32 bits
    // each. The lock is held only while the pointer is in use.
    pix_pixel_component_type* pixels = pix_pixmap_image_lock_f(pixmap);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) pixels[y * width + x] = pix_pixel_component_type(colour(x, y));
    pix_pixmap_image_unlock(pixmap);
    return pixmap;
}

// A joint's surface directory holding a texture of the pixmap with that mapping.
struct textured_group {
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_create_f();
    jot_joint_texture_hndl texture = jot_joint_texture_create_f();
    textured_group(pix_pixmap_hndl pixmap, char mapping)
    {
        (*texture)->mapping_type = mapping;
        // ASSERT cannot be used in a constructor, so a failure here is recorded and construction
        // goes on.
        EXPECT_TRUE(jot_joint_texture_set_pixmap(texture, pixmap));
        EXPECT_TRUE(jat_attrib_group_add_texture_f(group, texture));
    }
    // Only the group is disposed here. The texture handle was added to it and stays usable for
    // edits, which the group then shows, for as long as the group lives.
    ~textured_group() { dt_data_dispose(group); }
};

// Red, green, blue and white quadrants: top left, top right, bottom left, bottom right.
uint32_t quadrants(int32_t x, int32_t y, int32_t side)
{
    // y counts downwards from the top row. With a side of 8, columns 0 to 3 are left and 4 to 7
    // right, and rows split the same way.
    const bool right = x >= side / 2, bottom = y >= side / 2;
    if (!bottom) return right ? 0xFF00FF00u : 0xFFFF0000u;
    return right ? 0xFFFFFFFFu : 0xFF0000FFu;
}

class RendererGeometry : public testing::Test {
protected:
    void SetUp() override
    {
        dtm_object_dispose_hook = obc_object_dispose;
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
    }
    // The locals of a test body are destroyed before TearDown runs, so whatever they dispose still
    // finds the hook set. Clearing it keeps the setting from reaching tests outside this fixture.
    void TearDown() override { dtm_object_dispose_hook = nullptr; }

    // A 200 x 200 view, unlit and without back-face removal, on a black background.
    static void plain(bound_renderer& b)
    {
        // Success is 1 for this call, while the submit, start and stop calls report it as 0.
        // Lighting is off so that colours read back can be compared with the colours put in.
        ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_LIGHTS, 0), 1);
        ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_BACKFACE_REMOVAL, 0), 1);
        colour4f black{0, 0, 0, 1};
        b.r->color_background_set(black);
    }
};

} // namespace

TEST_F(RendererGeometry, UploadsArePowersOfTwoNotAboveTheSidesAndTheLimit)
{
    bound_renderer b(64, 64);
    ASSERT_EQ(b.bind_status, 0);
    struct upload_case {
        int32_t width, height, limit;
        int32_t status, uploaded_width, uploaded_height;
    };
    // Each side drops to the largest power of two not above it: 640 becomes 512, 480 becomes 256,
    // 3 becomes 2 and 5 becomes 4. A limit of 256 brings 1024 down to 256, while a limit of 0 caps
    // nothing. A side of 1 is refused with status 1, whichever side it is.
    const upload_case cases[] = {
        {640, 480, 0, 0, 512, 256},
        {1024, 1024, 256, 0, 256, 256},
        {64, 32, 0, 0, 64, 32},
        {3, 5, 0, 0, 2, 4},
        {1, 100, 0, 1, 0, 0},
        {100, 1, 0, 1, 0, 0},
    };
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    for (const upload_case& c : cases) {
        pix_pixmap_hndl pixmap = pixmap_of(c.width, c.height, [](int32_t, int32_t) { return 0xFF336699u; });
        b.r->texture_size_limit_set(c.limit);
        // Starts zeroed, so the 0 x 0 size and the name 0 expected of a refused pixmap hold
        // whether the call clears the fields or leaves them alone.
        rgl_retained_texture texture{};
        EXPECT_EQ(b.r->texture_submit_f(&texture, pixmap), c.status) << c.width << " x " << c.height;
        EXPECT_EQ(texture.width, c.uploaded_width) << c.width << " x " << c.height;
        EXPECT_EQ(texture.height, c.uploaded_height) << c.width << " x " << c.height;
        // OpenGL does not generate 0 as a texture name, so a nonzero name stands for an existing
        // texture and must go together with status 0.
        EXPECT_EQ(texture.name != 0, c.status == 0) << c.width << " x " << c.height;
        pix_pixmap_dispose(pixmap);
    }
    b.r->texture_size_limit_set(0);
    EXPECT_EQ(b.r->rendering_stop_f(), 0);
}

TEST_F(RendererGeometry, AnAcceleratedContextUploadsEveryMipmapLevel)
{
    // Set before the renderer is built, and put back only after the inner block has destroyed it,
    // so one setting holds for the renderer's whole life.
    pl::gl_test_accelerated_set(1);
    {
        bound_renderer b(64, 64);
        ASSERT_EQ(b.bind_status, 0);
        ASSERT_EQ(b.r->rendering_start_f(), 0);
        pix_pixmap_hndl pixmap = pixmap_of(640, 480, [](int32_t, int32_t) { return 0xFF808080u; });
        rgl_retained_texture texture{};
        EXPECT_EQ(b.r->texture_submit_f(&texture, pixmap), 0);
        // Zero is also what OpenGL reports as the size of a level that was not uploaded, so a
        // missing level fails the checks below.
        GLint level_width = 0, level_height = 0, filter = 0;
        glBindTexture(GL_TEXTURE_2D, texture.name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level_width);
        // Level 9 is the last one: the width 512 halves to 1 there, while the height 256 got to 1
        // at level 8 and stays at 1.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 9, GL_TEXTURE_HEIGHT, &level_height);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        EXPECT_EQ(level_width, 256);
        EXPECT_EQ(level_height, 1);  // 512 x 256 down to 1 x 1 over ten levels
        // This filter needs the complete chain of levels; with one missing, OpenGL treats the
        // texture as incomplete and does not sample it.
        EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
        pix_pixmap_dispose(pixmap);
        EXPECT_EQ(b.r->rendering_stop_f(), 0);
    }
    pl::gl_test_accelerated_set(-1);
}

TEST_F(RendererGeometry, APixmapWhoseFieldsOverstateItsImageGivesNoTexture)
{
    bound_renderer b(64, 64);
    ASSERT_EQ(b.bind_status, 0);
    struct hostile_case {
        const char* what;
        int32_t width, height, row_bytes;
    };
    // The real image is 8 x 8 at 32 bits: 32 bytes a row, 256 in all. A height of 4000 would claim
    // 128000 bytes. In the last case 0x40000001 x 4 is 0x100000004, which cut to 32 bits is 4 and
    // so agrees with the row bytes; the product has to be formed in a wider type to notice it.
    const hostile_case cases[] = {
        {"taller than the image", 8, 4000, 32},
        {"row bytes not 4 x width", 8, 8, 16},
        {"width overflowing the size", 0x40000001, 8, 4},
    };
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    for (const hostile_case& c : cases) {
        // The pixmap is built honestly first, and the fields are overwritten afterwards, so the
        // allocation keeps its 8 x 8 size whatever they say.
        pix_pixmap_hndl pixmap = pixmap_of(8, 8, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
        (*pixmap)->width = c.width;
        (*pixmap)->height = c.height;
        (*pixmap)->row_bytes = c.row_bytes;
        rgl_retained_texture texture{};
        EXPECT_EQ(b.r->texture_submit_f(&texture, pixmap), 1) << c.what;
        EXPECT_EQ(texture.name, 0u) << c.what;
        pix_pixmap_dispose(pixmap);
    }
    EXPECT_EQ(b.r->rendering_stop_f(), 0);
}

TEST_F(RendererGeometry, APartObjectIsDrawnFromItsRetainedMesh)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    plain(b);
    square_object square(-1, -1, 1, 1, 5);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    EXPECT_EQ(b.r->object_3d_submit_f(square.object, nullptr, kSize), 0);
    // Starts at -1 so that the 0 expected below can only come from the lookup.
    int32_t index = -1;
    const int32_t key = ifs_part_object_key_get_f(square.object);
    ASSERT_NE(b.r->retained_object_get_f(key, &index), nullptr);
    EXPECT_EQ(index, 0);
    // Drawn again in the same frame, it is found through the last-found index.
    EXPECT_EQ(b.r->object_3d_submit_f(square.object, nullptr, kSize), 0);
    // The last-found index is read through the class, not through one renderer. A count still at 1
    // shows that the second submit reused the entry instead of adding another.
    EXPECT_EQ(rgl_renderer_opengl_class::retained_last_index_get(), 0);
    EXPECT_EQ(b.r->retained_count_get(), 1);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    const rgl_retained_object* entry = b.r->retained_entry_get(0);
    EXPECT_EQ(entry->vertex_count, 4);
    // The four-cornered polygon is split into two triangles that share its four vertices.
    EXPECT_EQ(entry->face_count, 2);
    EXPECT_EQ(entry->texture.name, 0u);
    // 1 / (5 x tan 0.5) of the half view: the square spans columns 63 to 137.
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    // The half width is 100 x 0.366, about 36.6 pixels around 100. Positions 70 and 130 fall
    // inside, while 55 and 145 miss the edges by about 8 pixels, so rounding at the border cannot
    // change the result.
    EXPECT_GT(pixel_at(pixmap, 100, 100).r, 200);
    EXPECT_GT(pixel_at(pixmap, 70, 130).r, 200);
    EXPECT_LT(pixel_at(pixmap, 55, 100).r, 20);
    EXPECT_LT(pixel_at(pixmap, 100, 145).r, 20);
}

TEST_F(RendererGeometry, TheTableGrowsBy128AndKeepsItsEntriesInOrder)
{
    bound_renderer b(32, 32);
    ASSERT_EQ(b.bind_status, 0);
    // Held by pointer because a growing vector would otherwise copy the squares and dispose the
    // same handle more than once.
    std::vector<std::unique_ptr<square_object>> squares;
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    for (int i = 0; i < 129; ++i) {
        squares.push_back(std::make_unique<square_object>(-1, -1, 1, 1, 5));
        b.r->object_3d_submit_f(squares.back()->object, nullptr, kSize);
        // With i at 127 the table holds 128 entries and is exactly full, which must not grow it
        // yet; the 129th entry takes it to 256.
        if (i == 127) EXPECT_EQ(b.r->retained_capacity_get(), 128);
    }
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    EXPECT_EQ(b.r->retained_count_get(), 129);
    EXPECT_EQ(b.r->retained_capacity_get(), 256);
    for (int i = 0; i < 129; ++i) {
        ASSERT_EQ(b.r->retained_entry_get(i)->key, ifs_part_object_key_get_f(squares[size_t(i)]->object)) << i;
        EXPECT_EQ(b.r->retained_entry_get(i)->vertex_count, 4) << i;
    }
    // Clearing gives up the table itself as well as its entries, hence the capacity of 0.
    EXPECT_EQ(b.r->retained_objects_clear_f(), 0);
    EXPECT_EQ(b.r->retained_count_get(), 0);
    EXPECT_EQ(b.r->retained_capacity_get(), 0);
}

TEST_F(RendererGeometry, ADisposedPartObjectTakesItsEntryWithIt)
{
    // Declared before the squares and so destroyed after them: disposing a part object changes the
    // renderer's table.
    bound_renderer b(32, 32);
    ASSERT_EQ(b.bind_status, 0);
    auto first = std::make_unique<square_object>(-1, -1, 1, 1, 5);
    square_object second(-1, -1, 0, 0, 5);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->object_3d_submit_f(first->object, nullptr, kSize);
    b.r->object_3d_submit_f(second.object, nullptr, kSize);
    ASSERT_EQ(b.r->retained_count_get(), 2);
    // The key is read from the object, so it has to be fetched before the object is disposed.
    const int32_t gone = ifs_part_object_key_get_f(first->object);
    first.reset();
    EXPECT_EQ(b.r->retained_count_get(), 1);
    // Starts at 0, a valid index, so that the -1 of a failed lookup is seen to be written.
    int32_t index = 0;
    EXPECT_EQ(b.r->retained_object_get_f(gone, &index), nullptr);
    EXPECT_EQ(index, -1);
    // A new object, possibly in the freed slot, gets a mesh of its own.
    square_object third(0, 0, 1, 1, 5);
    b.r->object_3d_submit_f(third.object, nullptr, kSize);
    EXPECT_EQ(b.r->retained_count_get(), 2);
    // If a key came back with a reused slot, a lookup could return the mesh of the disposed
    // object.
    EXPECT_NE(ifs_part_object_key_get_f(third.object), gone);
    EXPECT_EQ(b.r->rendering_stop_f(), 0);
}

TEST_F(RendererGeometry, ATexturedSquareShowsItsImageUprightAndUnmirrored)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    plain(b);
    square_object square(-1, -1, 1, 1, 5);
    textured_group surfaces(pixmap_of(8, 8, [](int32_t x, int32_t y) { return quadrants(x, y, 8); }),
                            JOT_MAPPING_TYPE_FLAT_Z);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    EXPECT_EQ(b.r->object_3d_submit_f(square.object, surfaces.group, kSize), 0);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    const rgl_retained_object* entry = b.r->retained_entry_get(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry->texture.name, 0u);
    EXPECT_EQ(entry->texture.width, 8);
    EXPECT_EQ(entry->uv_count, 4);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    struct sample {
        int x, y, r, g, b;
    };
    // The square spans 63..137; sample the middle of each quadrant.
    const sample samples[] = {
        {82, 82, 255, 0, 0}, {118, 82, 0, 255, 0}, {82, 118, 0, 0, 255}, {118, 118, 255, 255, 255}};
    for (const sample& s : samples) {
        const bgra p = pixel_at(pixmap, s.x, s.y);
        EXPECT_NEAR(p.r, s.r, 40) << s.x << ", " << s.y;
        EXPECT_NEAR(p.g, s.g, 40) << s.x << ", " << s.y;
        EXPECT_NEAR(p.b, s.b, 40) << s.x << ", " << s.y;
    }
}

TEST_F(RendererGeometry, ATextureEditIsUploadedAgainAndSurfacesWithoutTextureTakeThePictureAway)
{
    bound_renderer b(64, 64);
    ASSERT_EQ(b.bind_status, 0);
    square_object square(-1, -1, 1, 1, 5);
    textured_group surfaces(pixmap_of(4, 4, [](int32_t, int32_t) { return 0xFFFF0000u; }), JOT_MAPPING_TYPE_FLAT_Z);
    // A group without a texture is a different input from a null group, and both have to end with
    // the picture gone.
    jat_joint_attrib_group_array_hndl_type bare = jat_attrib_group_create_f();
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->object_3d_submit_f(square.object, surfaces.group, kSize);
    // The pointer is read again after later submits. They all pass the same square, so no second
    // entry is added to the table meanwhile.
    const rgl_retained_object* entry = b.r->retained_entry_get(0);
    ASSERT_NE(entry, nullptr);
    const int32_t first_stamp = entry->texture.changed_stamp;
    (*surfaces.texture)->changed_stamp = first_stamp + 1;
    (*surfaces.texture)->scale = COORD2{0.0f, 2.0f};
    b.r->object_3d_submit_f(square.object, surfaces.group, kSize);
    EXPECT_EQ(entry->texture.changed_stamp, first_stamp + 1);
    EXPECT_FLOAT_EQ(entry->texture.scale_u, 0.001f);  // never 0
    EXPECT_FLOAT_EQ(entry->texture.scale_v, 2.0f);
    EXPECT_NE(entry->texture.name, 0u);
    // Surfaces that hold no texture (a texture removed, or its picture dropped) no longer
    // draw the picture uploaded before; the mesh keeps its texture coordinates, and an
    // entry without picture stays as it is.
    b.r->object_3d_submit_f(square.object, bare, kSize);
    EXPECT_EQ(entry->texture.name, 0u);
    EXPECT_EQ(entry->texture.pixmap, nullptr);
    EXPECT_EQ(entry->uv_count, 4);
    b.r->object_3d_submit_f(square.object, bare, kSize);
    EXPECT_EQ(entry->texture.name, 0u);
    // The texture back, then no surface directory at all: the texture goes.
    b.r->object_3d_submit_f(square.object, surfaces.group, kSize);
    EXPECT_NE(entry->texture.name, 0u);
    b.r->object_3d_submit_f(square.object, nullptr, kSize);
    EXPECT_EQ(entry->texture.name, 0u);
    EXPECT_EQ(b.r->rendering_stop_f(), 0);
    // This group has no wrapper struct to dispose it, unlike the one in surfaces.
    dt_data_dispose(bare);
}

TEST_F(RendererGeometry, TheWireBoxIsGreenAroundTheMeshBounds)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    plain(b);
    square_object square(-1, -1, 1, 1, 5);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    EXPECT_EQ(b.r->bounding_box_submit_f(square.object, nullptr, kSize), 0);
    // A null object is answered with status 1, and the frame can still be finished normally.
    EXPECT_EQ(b.r->bounding_box_submit_f(nullptr, nullptr, kSize), 1);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    // The top edge lies near row 63 and is about 73 pixels long. The strip of rows 60 to 66 allows
    // for rounding, and asking for more than 50 green pixels allows for gaps.
    int green_on_edge = 0;
    for (int x = 60; x <= 140; ++x)
        for (int y = 60; y <= 66; ++y) {
            const bgra p = pixel_at(pixmap, x, y);
            if (p.g > 200 && p.r < 40 && p.b < 40) ++green_on_edge;
        }
    EXPECT_GT(green_on_edge, 50) << "the top edge is drawn in green";
    EXPECT_LT(pixel_at(pixmap, 100, 100).g, 20) << "the inside stays empty";
}

TEST_F(RendererGeometry, ACallerBuiltMeshIsDrawnVertexByVertex)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    plain(b);
    square_object square(-1, -1, 1, 1, 5);
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_create_f(square.object, nullptr, kSize, 0, 1);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    EXPECT_EQ(b.r->indexed_face_set_submit_f(mesh, square.object, nullptr), 0);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    // The caller still owns the mesh after submitting it, and disposes it here once the frame has
    // been stopped.
    obc_object_dispose(mesh);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_GT(pixel_at(pixmap, 100, 100).r, 200);
    EXPECT_LT(pixel_at(pixmap, 55, 100).r, 20);
    // The mesh's entry holds its texture only (none here).
    EXPECT_EQ(b.r->retained_count_get(), 1);
    // The same square sent through object_3d_submit_f leaves 4 vertices in its entry; here the
    // geometry stays with the caller's mesh.
    EXPECT_EQ(b.r->retained_entry_get(0)->vertex_count, 0);
}
