// The built-in renderer: identity, parameters, colours, lights, its drawing context,
// frames read back and shown in a window, and what happens without OpenGL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "pl_gl.h"
#include "pl_resources.h"
#include "pl_window.h"
#include "render_test_util.h"
#include "rgl_renderer_factory.h"
#include "rst_render_settings.h"

namespace {

// Checks the OpenGL drawing context, the small GL helpers and the built-in renderer, mostly by
// drawing and reading pixels back. A typical frame test builds a bound_renderer, asserts its
// bind_status, sets the background, then calls rendering_start_f, submits boxes, calls
// rendering_stop_f and examines pixmap_get_f. Tests of plain state use an unbound renderer on the
// stack instead. View hooks, the error manager, the loaded GL library and the forced test settings
// are shared by the whole process, so tests that depend on them set or reset them first.
colour4f rgba(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

// Clears to the colour and reads the frame back.
DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* clear_frame(bound_renderer& b, colour4f colour)
{
    b.r->color_background_set(colour);
    EXPECT_EQ(b.r->rendering_start_f(), 0);
    EXPECT_EQ(b.r->rendering_stop_f(), 0);
    // The pixels stay in the renderer's own buffer, which a later read-back can overwrite, so
    // check them before drawing the next frame.
    return b.r->pixmap_get_f();
}

} // namespace

// ---- the drawing context ----

TEST(OglWnd, BufferRectangleCountsFromThePortsLowerLeft)
{
    struct row {
        gm_2d_rect_type view;
        int32_t port_height;
        int32_t expected[4];
    };
    // Views are top, left, bottom, right; results are x, y, width, height with y counted upwards.
    // In the first row the view's bottom edge is 110 in a port 300 high, so y = 300 - 110 = 190,
    // the width is 220 - 20 = 200 and the height 110 - 10 = 100. A view touching the port's bottom
    // gives y = 0, as in the last two rows.
    const row rows[] = {
        {{10, 20, 110, 220}, 300, {20, 190, 200, 100}},
        {{0, 0, 300, 400}, 300, {0, 0, 400, 300}},
        {{50, 0, 100, 10}, 100, {0, 0, 10, 50}},
    };
    for (const row& r : rows) {
        int32_t out[4];
        OglWnd::BufferRectCompute(r.view, r.port_height, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + 4), std::vector<int32_t>(r.expected, r.expected + 4));
    }
}

TEST(OglWnd, ClosingWithoutAContextSucceedsAndDoesNothing)
{
    // SetupOpengl is not called, so there is nothing to close, and closing still counts as
    // success.
    OglWnd context;
    EXPECT_TRUE(context.CloseOpengl());
    EXPECT_FALSE(context.HasContext());
    // Making no context current is refused, not faked.
    EXPECT_FALSE(context.Enable());
}

// The colour, depth and stencil sizes asked for are kept but never shrink the buffers:
// every context draws with 8-bit colour channels and a 24-bit depth buffer, so a request
// of 16 depth bits (the renderer's own) still sorts near surfaces finely.
TEST(OglWnd, TheBufferSizesAskedForLeaveEightBitColourAndTwentyFourBitDepth)
{
    const struct {
        int16_t colour, depth, stencil;
    } rows[] = {{16, 16, 0}, {32, 32, 8}, {8, 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.colour << " " << r.depth << " " << r.stencil);
        OglWnd context;
        context.SetColorBits(r.colour).SetDepthBits(r.depth).SetStencilBits(r.stencil).SetDimensions(32, 24, true);
        ASSERT_TRUE(context.SetupOpengl()) << pl::gl_failure_text();
        // The glGetIntegerv queries below answer for the current context, so this one has to be
        // made current first.
        ASSERT_TRUE(context.Enable());
        // Zeroed so that a query which fails and writes nothing cannot pass for the expected size.
        GLint red = 0, green = 0, blue = 0, depth = 0;
        glGetIntegerv(GL_RED_BITS, &red);
        glGetIntegerv(GL_GREEN_BITS, &green);
        glGetIntegerv(GL_BLUE_BITS, &blue);
        glGetIntegerv(GL_DEPTH_BITS, &depth);
        EXPECT_EQ(red, 8);
        EXPECT_EQ(green, 8);
        EXPECT_EQ(blue, 8);
        EXPECT_EQ(depth, 24);
        EXPECT_TRUE(context.Disable());
        EXPECT_TRUE(context.CloseOpengl());
    }
}

TEST(OglUtilities, OneGlErrorIsTakenPerCall)
{
    // The raw glEnable below needs a current context, and binding the renderer supplies it.
    bound_renderer b(16, 16);
    ASSERT_EQ(b.bind_status, 0);
    glEnable(0x7FFF);   // not a capability: invalid enum
    // Taking the error also clears it, which is why the second call finds nothing.
    EXPECT_EQ(ogl_is_error(), 1);
    // Mesa keeps a single error flag, so a second error made alongside the first is
    // not there to take; what is taken is taken once.
    EXPECT_EQ(ogl_is_error(), 0);
}

TEST(OglUtilities, RowFlipSwapsAroundTheMiddleRow)
{
    struct row {
        int32_t height;
        int32_t swaps;
    };
    // An odd height leaves its middle row alone: 301 rows need 150 swaps and row 150 stays put.
    // Heights 1 and 0 need no swap.
    for (const row r : {row{301, 150}, row{300, 150}, row{1, 0}, row{0, 0}}) {
        // Eight bytes a row: two pixels of four bytes each.
        std::vector<uint8_t> pixels(size_t(r.height) * 8);
        // Each row is filled with the low byte of its index, so a row's content tells where it
        // came from. After the flip of 301 rows, row 0 must hold 300 & 0xFF = 44.
        for (int32_t j = 0; j < r.height; ++j) std::memset(&pixels[size_t(j) * 8], j & 0xFF, 8);
        EXPECT_EQ(ogl_flip_y(pixels.data(), 2, r.height), r.swaps) << r.height;
        for (int32_t j = 0; j < r.height; ++j)
            EXPECT_EQ(pixels[size_t(j) * 8 + 5], (r.height - 1 - j) & 0xFF) << "row " << j << " of " << r.height;
    }
}

TEST(OglUtilities, ClampZeroKeepsTheSign)
{
    // Zero has no sign to keep and goes to the positive limit. Magnitudes below 0.001 are pushed
    // out to 0.001, and those at or above it pass unchanged.
    EXPECT_EQ(ogl_clamp_zero(0.0f), 0.001f);
    EXPECT_EQ(ogl_clamp_zero(-0.0005f), -0.001f);
    EXPECT_EQ(ogl_clamp_zero(0.0005f), 0.001f);
    EXPECT_EQ(ogl_clamp_zero(0.001f), 0.001f);
    EXPECT_EQ(ogl_clamp_zero(-2.5f), -2.5f);
}

TEST(OglUtilities, QuaternionMatrixOfAQuarterTurnAboutZ)
{
    // (cos 45°, 0, 0, sin 45°) turns x onto y.
    const float h = std::sqrt(0.5f);
    // The scalar part comes first, then the axis part. With h = 0.7071 the entry that carries x
    // onto y is 2 x h x h = 1, and the diagonal entries for x and y are 1 - 2 x h x h = 0.
    const quaternion q{h, {0.0f, 0.0f, h}};
    double m[16];
    ogl_q2mat(q, m);
    // Column-major: the first column is the image of x.
    EXPECT_NEAR(m[0], 0.0, 1e-6);
    EXPECT_NEAR(m[1], 1.0, 1e-6);
    // The second column is the image of y, which a quarter turn carries onto minus x.
    EXPECT_NEAR(m[4], -1.0, 1e-6);
    EXPECT_NEAR(m[5], 0.0, 1e-6);
    EXPECT_NEAR(m[10], 1.0, 1e-6);
    EXPECT_EQ(m[15], 1.0);
}

// ---- identity and parameters ----

TEST(OpenGlRenderer, AnswersItsOwnIdentity)
{
    // Made on the heap because the last release destroys it; an object on the stack would then be
    // destroyed twice.
    auto* r = new rgl_renderer_opengl_class(nullptr);
    kca_base_intf* answer = nullptr;
    // A successful query takes a reference for the caller, which the release at the end gives
    // back.
    ASSERT_TRUE(r->interface_ptr_get_f(INTF_ID_RENDERER, &answer));
    EXPECT_EQ(answer, static_cast<kca_base_intf*>(r));
    EXPECT_FALSE(r->interface_ptr_get_f(INTF_ID_CONTAINER, &answer)) << "the built-in renderer has no container";
    // A refused query also clears the pointer, so the answer from the earlier success does not
    // linger.
    EXPECT_EQ(answer, nullptr);
    EXPECT_FALSE(r->interface_ptr_get_f(INTF_ID_INPUT_FILTER, &answer));
    EXPECT_EQ(*r->type_get_f(), INTF_ID_RENDERER);
    EXPECT_EQ(r->id_get_f(), int32_t(fourcc("rogl")));
    EXPECT_EQ(r->icon_id_get_f(), 2703);
    EXPECT_EQ(r->version_get_f()->major, 1);
    EXPECT_EQ(r->version_get_f()->minor, 1);
    EXPECT_EQ(r->get_configuration_data_size_f(), 2);
    EXPECT_FALSE(r->has_modal_configure_f());
    EXPECT_EQ(r->error_string_get_f(nullptr), nullptr);
    // The one reference handed out above is the last: giving it back destroys it.
    EXPECT_EQ(r->reference_release_f(), 0);
}

// Programs make the built-in renderer only through its factory and hold it by the
// interface; what they hold is the renderer above, with no reference taken yet.
TEST(OpenGlRenderer, TheFactoryMakesTheBuiltInRendererBehindItsInterface)
{
    llri_low_level_renderer_intf* r = rgl_renderer_opengl_create_f();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(dynamic_cast<rgl_renderer_opengl_class*>(r), nullptr);
    EXPECT_EQ(*r->type_get_f(), INTF_ID_RENDERER);
    EXPECT_EQ(r->id_get_f(), int32_t(fourcc("rogl")));
    // The count goes from 0 to 1 here, which shows that the factory hands the renderer over
    // without a reference. The caller must add one, and releasing it brings the count back to 0.
    EXPECT_EQ(r->reference_add_f(), 1);
    EXPECT_EQ(r->reference_release_f(), 0);
}

TEST(OpenGlRenderer, ParametersToggleWhateverTheValue)
{
    struct row {
        std::vector<int32_t> ids;
        int32_t flag;
        bool expected;
    };
    // Ids 3 and 4 select flat and smooth shading, each switching the other off, so repeating 3
    // stays flat. Ids 5, 12 and 0 flip their flag on each call: textures start on, so one call
    // turns them off and two bring them back. The unknown id in the last row is accepted and
    // changes nothing there.
    const row rows[] = {
        {{3}, RGL_PARAMETER_FLAT, true},
        {{3}, RGL_PARAMETER_SMOOTH, false},
        {{3, 3}, RGL_PARAMETER_FLAT, true},
        {{3, 4}, RGL_PARAMETER_FLAT, false},
        {{3, 4}, RGL_PARAMETER_SMOOTH, true},
        {{5}, RGL_PARAMETER_TEXTURES, false},
        {{5, 5}, RGL_PARAMETER_TEXTURES, true},
        {{12}, RGL_PARAMETER_ANTI_ALIASING, true},
        {{0}, RGL_PARAMETER_SKELETON, true},
        {{int32_t(fourcc("zzzz"))}, RGL_PARAMETER_TEXTURES, true},
    };
    for (const row& r : rows) {
        rgl_renderer_opengl_class renderer(nullptr);
        // The value passed is 0 each time, yet flags still come on, so only the id and the number
        // of calls matter.
        for (int32_t id : r.ids) EXPECT_EQ(renderer.parameter_set_f(id, 0), 1);
        int16_t value = -1;
        EXPECT_EQ(renderer.parameter_get_f(r.flag, &value), 1);
        EXPECT_EQ(value, r.expected ? 1 : 0) << "flag " << r.flag << " after " << r.ids.size() << " calls";
    }
}

TEST(OpenGlRenderer, UnknownParameterIdsAnswerZeroAndLeaveTheValue)
{
    rgl_renderer_opengl_class renderer(nullptr);
    int16_t value = 77;
    EXPECT_EQ(renderer.parameter_get_f(LLRI_PARAMETER_DEFAULT, &value), 0);
    // There are 14 parameters, numbered 0 to 13, so 14 is the first id past the end.
    EXPECT_EQ(renderer.parameter_get_f(14, &value), 0);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(renderer.num_parameters_get_f(), 14);
    char name[256];
    EXPECT_EQ(renderer.parameter_name_get_f(12, name), 1);
    EXPECT_STREQ(name, "Anti Aliasing");
    EXPECT_EQ(renderer.parameter_name_get_f(14, name), 0);
    // A failed name lookup empties the buffer, whereas a failed value lookup leaves the caller's
    // variable as it was.
    EXPECT_STREQ(name, "");
}

TEST(OpenGlRenderer, NameFallsBackWhenItsStringIsMissing)
{
    rgl_renderer_opengl_class renderer(nullptr);
    // Filled beforehand so that a call which writes nothing would show.
    char name[256] = "x";
    const uint32_t str = fourcc("STR ");
    ASSERT_EQ(pl::res_remove(pl::res_file_of(str, 1003), str, 1003), 0);
    EXPECT_TRUE(renderer.name_get(name));
    EXPECT_STREQ(name, "OpenGL Renderer");
    EXPECT_STREQ(renderer.current_renderer_name_get_f(name), "OpenGL Renderer");
}

TEST(OpenGlRenderer, StoredAttributesApplyOnlyFromADirectoryThatHoldsThem)
{
    rgl_renderer_opengl_class renderer(nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** dir = dt_data_directory_create_f(RST_DATA_KIND_SETTINGS);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(renderer.parameters_set_f(nullptr), 0);
    // A directory without an attributes record is refused just like a null one, and the four
    // checks that follow show the defaults still in place.
    EXPECT_EQ(renderer.parameters_set_f(dir), 0);
    EXPECT_TRUE(renderer.parameter_flag(RGL_PARAMETER_TEXTURES));
    EXPECT_FALSE(renderer.parameter_flag(RGL_PARAMETER_ANTI_ALIASING));
    EXPECT_TRUE(renderer.parameter_flag(RGL_PARAMETER_BACKFACE_REMOVAL));
    EXPECT_TRUE(renderer.transparency_get());

    DT_DATA_HEADER_TYPE_STRUCT** attributes = rst_render_attributes_get_or_add_f(dir, 0);
    ASSERT_NE(attributes, nullptr);
    auto* a = reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*attributes);
    // Every field is set against the renderer's current state, so one that is not taken over shows
    // up below.
    a->textures = 0;
    a->antialias = 1;
    a->transparency = 0;
    a->backface_removal = 0;
    a->shader = RST_SHADING_FLAT;
    EXPECT_EQ(renderer.parameters_set_f(dir), 1);
    EXPECT_FALSE(renderer.parameter_flag(RGL_PARAMETER_TEXTURES));
    EXPECT_TRUE(renderer.parameter_flag(RGL_PARAMETER_ANTI_ALIASING));
    EXPECT_FALSE(renderer.transparency_get());
    EXPECT_FALSE(renderer.parameter_flag(RGL_PARAMETER_BACKFACE_REMOVAL));
    // The shading is not taken from the record.
    EXPECT_TRUE(renderer.parameter_flag(RGL_PARAMETER_SMOOTH));
    EXPECT_FALSE(renderer.parameter_flag(RGL_PARAMETER_FLAT));
    // The test created the directory, so it disposes of it; the renderer has already copied the
    // settings out.
    dt_data_dispose(dir);
}

// ---- colours and lights ----

TEST(OpenGlRenderer, MaterialsReadBackAsApplied)
{
    bound_renderer b(32, 32);
    ASSERT_EQ(b.bind_status, 0);
    b.r->color_shininess_set(10.0f);
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    // OpenGL limits the exponent to 0 to 128. An input of 10 reads back as 128, so the argument is
    // not handed to GL unchanged.
    EXPECT_FLOAT_EQ(shininess, 128.0f);
    colour4f specular = rgba(0.1f, 0.2f, 0.3f, 0.3f);
    b.r->color_specular_set(specular);
    GLfloat value[4] = {};
    // Read from the back face while the other checks read the front: materials are set on both
    // sides.
    glGetMaterialfv(GL_BACK, GL_SPECULAR, value);
    EXPECT_FLOAT_EQ(value[2], 0.3f);
    // The alpha of 0.3 passed in is not kept; specular is stored opaque.
    EXPECT_FLOAT_EQ(value[3], 1.0f);
    colour4f diffuse = rgba(0.5f, 0.25f, 0.125f, 1.0f);
    b.r->color_diffuse_set(diffuse);
    // Setting the diffuse colour sets the ambient one too, so ambient light is tinted by the same
    // colour.
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, value);
    EXPECT_FLOAT_EQ(value[1], 0.25f);
}

TEST(OpenGlRenderer, ANinthLightIsRefusedAndTheEightStay)
{
    bound_renderer b(32, 32);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white = rgba(1, 1, 1);
    for (int i = 0; i < 8; ++i) {
        // The length grows from 1 to 8, so z coming back as 1 shows real normalising for all but
        // the first light.
        coord3 direction{0.0f, 0.0f, float(i + 1)};
        EXPECT_EQ(b.r->dir_light_create_f(0.5f, &white, &direction, 0), 0) << "light " << i;
        EXPECT_FLOAT_EQ(direction.z, 1.0f) << "the caller's direction is normalised in place";
    }
    coord3 position{1, 2, 3};
    // All eight slots are taken, so the call answers 1 and must not overwrite the last light.
    EXPECT_EQ(b.r->point_light_create_f(1.0f, &white, &position, LLR_ATTENUATION_NONE, 0), 1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i)));
    GLfloat diffuse[4];
    glGetLightfv(GL_LIGHT7, GL_DIFFUSE, diffuse);
    // Intensity 0.5 times white gives 0.5; the refused point light, at intensity 1, would have
    // left 1.
    EXPECT_FLOAT_EQ(diffuse[0], 0.5f);
    // The fourth component tells the kinds apart: 0 for a direction, 1 for a position.
    EXPECT_EQ(b.r->light_position_get(7)[3], 0.0f) << "still the directional light";
}

TEST(OpenGlRenderer, OneRenderersLightsNeverMoveAnothers)
{
    bound_renderer a(16, 16);
    bound_renderer b(16, 16);
    ASSERT_EQ(a.bind_status, 0);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white = rgba(1, 1, 1);
    // Light calls act on whichever context is current. The second renderer was bound last, so a's
    // context must be enabled before its light is made.
    ASSERT_TRUE(a.r->window_context().Enable());
    coord3 direction{0, 0, 2};
    ASSERT_EQ(a.r->dir_light_create_f(1.0f, &white, &direction, 0), 0);
    ASSERT_TRUE(b.r->window_context().Enable());
    coord3 position{5, 6, 7};
    ASSERT_EQ(b.r->point_light_create_f(1.0f, &white, &position, LLR_ATTENUATION_NONE, 0), 0);
    // Both took light 0 of their own contexts; each keeps its own position.
    EXPECT_EQ(std::vector<float>(a.r->light_position_get(0), a.r->light_position_get(0) + 4),
              (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(std::vector<float>(b.r->light_position_get(0), b.r->light_position_get(0) + 4),
              (std::vector<float>{5, 6, 7, 1}));
    // b's context was current until now; starting a's frame has to switch back to a's, or the
    // query below would read b's point light.
    EXPECT_EQ(a.r->rendering_start_f(), 0);
    GLfloat sent[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, sent);
    // Only the fourth component is compared because GL returns light positions in eye coordinates,
    // so the first three depend on the camera.
    EXPECT_FLOAT_EQ(sent[3], 0.0f) << "a's frame re-sends a's own light";
    EXPECT_EQ(a.r->rendering_stop_f(), 0);
}

// ---- frames ----

TEST(OpenGlRenderer, AClearedFrameReadsBackItsColourAtTheCentre)
{
    bound_renderer b(64, 48);
    ASSERT_EQ(b.bind_status, 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = clear_frame(b, rgba(0.25f, 0.5f, 0.75f));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->width, 64);
    EXPECT_EQ(pixmap->height, 48);
    // 64 pixels x 4 bytes, with no padding.
    EXPECT_EQ(pixmap->row_bytes, 256);
    EXPECT_EQ(pixmap->pixel_size, 32);
    EXPECT_EQ(pixmap->format, 1);
    EXPECT_EQ(pixmap->mark_1, 1);
    EXPECT_EQ(pixmap->mark_2, 0);
    const bgra centre = pixel_at(pixmap, 32, 24);
    // 0.25 x 255 = 63.75, 0.5 x 255 = 127.5 and 0.75 x 255 = 191.25; the tolerance of 1 allows for
    // either rounding.
    EXPECT_NEAR(centre.r, 64, 1);
    EXPECT_NEAR(centre.g, 128, 1);
    EXPECT_NEAR(centre.b, 191, 1);
}

TEST(OpenGlRenderer, ALitBoxAppearsWhereItsCornersProject)
{
    bound_renderer b(200, 200);
    ASSERT_EQ(b.bind_status, 0);
    colour4f white = rgba(1, 1, 1);
    ASSERT_EQ(b.r->ambient_light_create_f(0.5f, &white), 0);
    colour4f black = rgba(0, 0, 0);
    b.r->color_background_set(black);
    colour4f red = rgba(1, 0, 0);
    // x 1..2 at depth 4.5..5.5 under a vertical field of one radian: tan(0.5) =
    // 0.5463, so the box's columns run from 100 + 100 x 1/(5.5 x 0.5463) = 133 to
    // 100 + 100 x 2/(4.5 x 0.5463) = 181, and its rows from 80 to 120.
    box_object box(1.0f, -0.5f, 4.5f, 2.0f, 0.5f, 5.5f);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->color_diffuse_set(red);
    EXPECT_EQ(b.r->box_submit_f(box.object, nullptr), 0);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    // Column 155 lies between 133 and 181, and row 100 between 80 and 120.
    const bgra inside = pixel_at(pixmap, 155, 100);
    EXPECT_GT(inside.r, 150);
    EXPECT_LT(inside.g, 20);
    EXPECT_LT(inside.b, 20);
    // One point beyond each side of the box, then the view's centre, which would turn red if the
    // box were drawn without its sideways offset.
    for (const auto& [x, y] : {std::pair{120, 100}, std::pair{190, 100}, std::pair{155, 70}, std::pair{155, 130},
                               std::pair{100, 100}}) {
        const bgra outside = pixel_at(pixmap, x, y);
        EXPECT_LT(outside.r, 20) << x << ", " << y;
    }
}

TEST(OpenGlRenderer, ReadBackPutsTheTopRowFirstIn301Rows)
{
    // An odd height, so the row flip has a middle row that must stay where it is.
    bound_renderer b(20, 301);
    ASSERT_EQ(b.bind_status, 0);
    colour4f black = rgba(0, 0, 0);
    b.r->color_background_set(black);
    ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_LIGHTS, 0), 1);   // unlit: the current colour
    // A box high above the centre: only the top part of the picture.
    box_object box(-10.0f, 1.5f, 4.0f, 10.0f, 20.0f, 4.5f);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->box_submit_f(box.object, nullptr);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->height, 301);
    // The box's lower edge, y = 1.5 at depth 4.5, projects to row 150.5 - 150.5 x 1.5 / (4.5 x
    // 0.5463), about 59. Rows above that show the box; rows 150 and 300 are background, and a
    // missed flip would light the bottom row instead.
    EXPECT_GT(pixel_at(pixmap, 10, 0).r, 200) << "the top row shows the box";
    EXPECT_LT(pixel_at(pixmap, 10, 300).r, 20) << "the bottom row does not";
    EXPECT_LT(pixel_at(pixmap, 10, 150).r, 20);
}

TEST(OpenGlRenderer, AShrunkViewReusesTheLargerReadBackBuffer)
{
    bound_renderer b(120, 90);
    ASSERT_EQ(b.bind_status, 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* large = clear_frame(b, rgba(1, 0, 0));
    ASSERT_NE(large, nullptr);
    // Kept now, because the second read-back may reuse the same pixmap record as well as its
    // pixels.
    void* pixels = large->pixels;
    // Top, left, bottom, right: 60 wide and 40 high. The renderer takes up the new size through
    // resize().
    b.view.bounds = {0, 0, 40, 60};
    ASSERT_EQ(b.r->resize(), 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* small = clear_frame(b, rgba(0, 0, 1));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 60);
    EXPECT_EQ(small->height, 40);
    EXPECT_EQ(small->row_bytes, 240);
    // The new frame needs 60 x 40 x 4 = 9600 bytes and the old buffer holds 120 x 90 x 4 = 43200,
    // so it is kept.
    EXPECT_EQ(small->pixels, pixels);
    // The last pixel of the last row, found correctly only if rows are packed at the new 240 bytes
    // rather than the old 480.
    EXPECT_EQ(pixel_at(small, 59, 39).b, 255);
}

TEST(OpenGlRenderer, AFrameEndsUpInTheWindowsBackingImageAtTheViewsPlace)
{
    pl::start(0, nullptr);
    pl::window_layer_reset();
    pl::WindowStyle style;
    // The rectangle runs from (100, 100) to bottom 400, right 500, giving a port 400 wide and 300
    // high.
    const int32_t window = pl::window_create(pl::Rect{100, 100, 400, 500}, "3D", true, style, 0);
    ASSERT_NE(window, 0);
    {
        // The view: 200 x 100 at (top 10, left 20) of a port 300 high.
        bound_renderer b(200, 100, window, 10, 20);
        ASSERT_EQ(b.bind_status, 0);
        const int32_t* rect = b.r->window_context().BufferRect();
        EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{20, 190, 200, 100}));
        colour4f green = rgba(0, 1, 0);
        b.r->color_background_set(green);
        ASSERT_EQ(b.r->rendering_start_f(), 0);
        ASSERT_EQ(b.r->rendering_stop_f(), 0);
        int32_t width = 0, height = 0;
        // No pixmap is asked for: stopping the frame is enough to put it in the window.
        const std::vector<uint32_t> backing = pl::test_backing_copy(window, &width, &height);
        ASSERT_EQ(width, 400);
        ASSERT_EQ(height, 300);
        auto at = [&](int x, int y) { return backing[size_t(y) * size_t(width) + size_t(x)]; };
        // The view covers columns 20 to 219 and rows 10 to 109. Both extreme corners must be
        // green, and the pixels just outside each edge must not be, which catches a shift by a
        // single pixel.
        EXPECT_EQ(at(20, 10), 0xFF00FF00u);
        EXPECT_EQ(at(219, 109), 0xFF00FF00u);
        EXPECT_EQ(at(120, 60), 0xFF00FF00u);
        EXPECT_NE(at(19, 10), 0xFF00FF00u);
        EXPECT_NE(at(220, 60), 0xFF00FF00u);
        EXPECT_NE(at(120, 110), 0xFF00FF00u);
        EXPECT_NE(at(120, 9), 0xFF00FF00u);
    }
    // Runs after the inner scope has destroyed the renderer, so the window outlives the context
    // drawing into it.
    pl::window_layer_reset();
}

TEST(OpenGlRenderer, WithoutOpenGlItSaysSoAndDrawsNothing)
{
    // The library state and the platform setting are shared by the whole process, so both are put
    // back at the end for later tests.
    ogl_library_ptr->test_reset();
    pl::gl_test_platforms_set("");
    {
        // The view can be measured here, so the failures below come from the lack of OpenGL and
        // not from the view.
        test_view_hooks_install();
        test_view view;
        view.bounds = {0, 0, 32, 32};
        rgl_renderer_opengl_class renderer(nullptr);
        EXPECT_TRUE(renderer.is_error_f());
        char text[256] = "";
        EXPECT_STREQ(renderer.error_string_get_f(text), "OpenGL is not installed on this machine");
        // Clears earlier errors, so the one found below was raised by initialize_f.
        em_error_reset();
        EXPECT_EQ(renderer.initialize_f(), 1);
        ASSERT_TRUE(em_error_occurred_f());
        char message[256];
        em_error_message_get(message, sizeof message);
        EXPECT_NE(std::string(message).find("OpenGL is not installed on this machine"), std::string::npos) << message;
        EXPECT_EQ(renderer.view_set_f(as_view(&view)), 1);
        EXPECT_EQ(renderer.rendering_start_f(), 1);
        EXPECT_EQ(renderer.pixmap_get_f(), nullptr);
        EXPECT_EQ(renderer.exit_f(), 1);
    }
    pl::gl_test_platforms_set("device,default,surfaceless");
    ogl_library_ptr->test_reset();
}

TEST(OpenGlRenderer, AViewItCannotMeasureIsRefusedWithAReason)
{
    // With the hooks emptied, the renderer has no way to ask a view for its size.
    rvw_view_hooks = {};
    rgl_renderer_opengl_class renderer(nullptr);
    test_view view;
    // Initialising succeeds, so the refusal that follows is about the view alone.
    ASSERT_EQ(renderer.initialize_f(), 0);
    em_error_reset();
    EXPECT_EQ(renderer.view_set_f(as_view(&view)), 1);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(renderer.rendering_start_f(), 1);
}

TEST(OpenGlRenderer, TheAcceleratedFlagFollowsTheRendererStringUnlessForced)
{
    {
        bound_renderer b(16, 16);
        ASSERT_EQ(b.bind_status, 0);
        const std::string name = pl::gl_renderer_name();
        // These are Mesa's software rasterisers; a context running on either counts as not
        // accelerated.
        const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
        EXPECT_EQ(b.r->window_context().IsAccelerated(), !software) << name;
    }
    // Set before the next renderer is created, and it must win even where the renderer string
    // names a software rasteriser.
    pl::gl_test_accelerated_set(1);
    {
        bound_renderer b(16, 16);
        EXPECT_TRUE(b.r->window_context().IsAccelerated());
    }
    // Drops the forced answer, so later tests follow the renderer string again.
    pl::gl_test_accelerated_set(-1);
}

TEST(OpenGlRenderer, AntiAliasedFramesAreResolvedBeforeTheyAreReadOrShown)
{
    bound_renderer b(64, 64);
    ASSERT_EQ(b.bind_status, 0);
    // This call flips the flag on and the later one flips it off; the values 1 and 0 only happen
    // to match.
    ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_ANTI_ALIASING, 1), 1);
    ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_LIGHTS, 0), 1);
    colour4f black = rgba(0, 0, 0);
    b.r->color_background_set(black);
    box_object box(-0.5f, -0.5f, 4.5f, 0.5f, 0.5f, 5.5f);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->box_submit_f(box.object, nullptr);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    // Multisampled buffers cannot be read directly by glReadPixels, so a usable picture here means
    // the samples were resolved first.
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_GT(pixel_at(pixmap, 32, 32).r, 200) << "the white box at the centre";
    EXPECT_LT(pixel_at(pixmap, 2, 2).r, 20);
    // Off again: single-sampled, the same picture in the middle.
    ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_ANTI_ALIASING, 0), 1);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->box_submit_f(box.object, nullptr);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixel_at(pixmap, 32, 32).r, 255);
}
