// The built-in renderer: identity, parameters, binding, frames, camera, colours,
// lights, transforms and primitives.
#include "rgl_renderer_opengl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>

#include "dip_device_independent_pxmp.h"
#include "em_error_mgr.h"
#include "gen_geometry.h"
#include "mm_memory_mgr.h"
#include "pl_gl.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "st_strings.h"

// Drives fixed-function OpenGL for one view. view_set_f binds the view's window, makes the context
// and sets the lasting state, and has to succeed before anything is drawn. Each frame then runs
// from rendering_start_f, which loads the projection and camera and applies the parameter
// switches, through the caller's colours, transforms and primitives to rendering_stop_f, which may
// swap the buffers. Transforms and primitives reach GL only while immediate() holds. The
// selecting_ flag, set while picking, makes a frame keep the pick projection and skip both clear
// and swap.
const char* const oglParameterNames[RGL_PARAMETER_COUNT] = {
    "Skeleton", "Bounding Box", "Wireframe", "Flat", "Smooth", "Textures", "Lights",
    "Centerpoints", "Fog", "Immediate Mode", "Normals", "Backface Removal", "Anti Aliasing", "Debug strings",
};

const colour4f gen_default_diffuse_color = {0.7f, 0.7f, 0.7f, 1.0f};
const colour4f gen_default_specular_color = {0.0f, 0.0f, 0.0f, 1.0f};

namespace {

// Maps a light's index to its GL name; light_pos_ uses the same index. GL guarantees at least
// eight lights, so these names exist in any context.
const GLenum light_array[RGL_LIGHT_COUNT] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3,
                                             GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
const GLfloat rgl_white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
// Dividing by this turns the radians callers pass into the degrees glRotatef takes: 1.5708 /
// 0.0174533 is about 90. The camera angles are already in degrees and do not use it.
constexpr double kRadiansPerDegree = 0.01745329252133956;
constexpr const char* kNotInstalled = "OpenGL is not installed on this machine";
constexpr const char* kDefaultName = "OpenGL Renderer";
constexpr int32_t kDrawingNotPossibleText = 15295;

// Starting values in the order of oglParameterNames. Smooth, Textures, Lights, Immediate Mode and
// Backface Removal begin switched on, so a new entry must go into both tables at the same
// position.
constexpr bool kParameterDefaults[RGL_PARAMETER_COUNT] = {
    false, false, false, false, true, true, true, false, false, true, false, true, false, false,
};

// Passes 256 as the size whatever the caller's buffer is, so each destination handed to the name
// and error text methods must have room for 256 characters.
void copy_name(char* destination, const char* text)
{
    st_str_copy_f(destination, text, 256);
}

// Says on the error stack why the view will draw nothing.
void drawing_not_possible(const std::string& why)
{
    em_error_report_with_string_resource(kDrawingNotPossibleText, why.c_str());
}

} // namespace

// Touches no GL state, so a renderer can exist before there is a context. The container pointer is
// stored without taking a reference; interface_ptr_get_f takes one when it hands out an interface.
rgl_renderer_opengl_class::rgl_renderer_opengl_class(kca_component_container_intf* container)
    : primitive_mode_(GL_TRIANGLES), container_(container)
{
    std::memcpy(parameters_, kParameterDefaults, sizeof parameters_);
    std::memset(selection_buffer_, 0xFF, sizeof selection_buffer_);
    retained_registry_join();
}

// Leaves the registry before the retained objects are cleared. The pixmap record and the pixel
// buffer it points at are separate allocations, so each is freed on its own.
rgl_renderer_opengl_class::~rgl_renderer_opengl_class()
{
    retained_registry_leave();
    retained_objects_clear_f();
    if (pixmap_) dip_device_independent_pixmap_dispose(pixmap_);
    if (pixels_) mm_pointer_dispose(reinterpret_cast<char*>(pixels_));
}

// ---- identity ----

bool rgl_renderer_opengl_class::interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out)
{
    // All three ids are answered by this same object. Handing it out takes one reference on the
    // renderer and, if there is a container, one on that too; reference_release_f gives both back.
    if (type == INTF_ID_BASE || type == INTF_ID_COMPONENT || type == INTF_ID_RENDERER) {
        reference_add_f();
        if (container_) container_->reference_add_f();
        *out = this;
        return true;
    }
    // Asking for the container takes a reference on the container alone. Without a container the
    // request falls through to a null result and false.
    if (type == INTF_ID_CONTAINER && container_) {
        container_->reference_add_f();
        *out = container_;
        return true;
    }
    *out = nullptr;
    return false;
}

int32_t rgl_renderer_opengl_class::reference_add_f() { return ++reference_count_; }

// The release that brings the count to 0 deletes the renderer, so a caller that gets 0 back must
// drop its pointer. The count is held in a local because no member can be read after delete this.
int32_t rgl_renderer_opengl_class::reference_release_f()
{
    if (container_) container_->reference_release_f();
    const int32_t count = --reference_count_;
    if (count == 0) delete this;
    return count;
}

const kca_intf_type_type* rgl_renderer_opengl_class::type_get_f() { return &type_; }
int32_t rgl_renderer_opengl_class::id_get_f() { return RGL_COMPONENT_ID; }
int32_t rgl_renderer_opengl_class::icon_id_get_f() { return RGL_ICON_ID; }
const kca_version_class* rgl_renderer_opengl_class::version_get_f() { return &version_; }

// Looks the name up in the container's resource module, or through the general lookup when there
// is no container, and falls back to the built-in name if the string is not found.
char* rgl_renderer_opengl_class::current_renderer_name_get_f(char* destination)
{
    char text[256];
    const char* found = container_ ? st_string_get_from_resource_module_f(
                                         text, RGL_NAME_STRING_ID, container_->container_resource_module_get_f())
                                   : st_string_get_f(text, RGL_NAME_STRING_ID);
    copy_name(destination, found ? found : kDefaultName);
    return destination;
}

bool rgl_renderer_opengl_class::name_get(char* destination)
{
    current_renderer_name_get_f(destination);
    return true;
}

// Reports only whether the OpenGL library is ready. Errors raised by single GL calls come back
// through the return values of the drawing methods instead.
bool rgl_renderer_opengl_class::is_error_f() { return !ogl_library_ptr->ready_f(); }
int32_t rgl_renderer_opengl_class::error_get_f() { return is_error_f() ? 1 : 0; }

// Writes text only when there is an error. Otherwise the destination keeps its old contents, so
// the caller should check error_get_f first or start with an empty string.
char* rgl_renderer_opengl_class::error_string_get_f(char* destination)
{
    if (!destination) return nullptr;
    if (is_error_f()) copy_name(destination, kNotInstalled);
    return destination;
}

bool rgl_renderer_opengl_class::has_modal_configure_f() { return false; }
bool rgl_renderer_opengl_class::modal_configure_f(vwc_view_window_class*) { return false; }
int32_t rgl_renderer_opengl_class::get_configuration_data_size_f() { return 2; }
// The built-in renderer keeps nothing in its configuration bytes.
bool rgl_renderer_opengl_class::get_configuration_data_f(uint8_t*, int32_t) { return true; }
// Accepts any bytes, including the null pointer that parameters_set_f passes when the stored
// record is empty.
bool rgl_renderer_opengl_class::set_configuration_data_f(const uint8_t*, int32_t) { return true; }
int32_t rgl_renderer_opengl_class::light_group_create_f() { return 0; }
int32_t rgl_renderer_opengl_class::light_group_dispose_f() { return 0; }
int32_t rgl_renderer_opengl_class::light_group_set_f() { return 0; }

// Takes effect in rendering_stop_f, which swaps buffers only while this is on.
int32_t rgl_renderer_opengl_class::double_buffering_enable_f(bool enable)
{
    double_buffering_ = enable;
    return 0;
}

// ---- parameters ----

int32_t rgl_renderer_opengl_class::num_parameters_get_f() { return RGL_PARAMETER_COUNT; }

// Returns 1 for a known index and 0 with an empty string otherwise, so the destination must not be
// null in either case.
int32_t rgl_renderer_opengl_class::parameter_name_get_f(int32_t index, char* destination)
{
    // An index outside the table names nothing rather than reading past it.
    if (index < 0 || index >= RGL_PARAMETER_COUNT) {
        destination[0] = 0;
        return 0;
    }
    copy_name(destination, oglParameterNames[index]);
    return 1;
}

int32_t rgl_renderer_opengl_class::parameter_set_f(int32_t id, int16_t value)
{
    (void)value;   // every indexed parameter toggles
    // Flat and Smooth exclude each other: choosing one clears the other, and choosing it again
    // leaves it on. The other indexed parameters flip, so sending the same id twice restores the
    // old value.
    if (id == RGL_PARAMETER_FLAT) {
        parameters_[RGL_PARAMETER_FLAT] = true;
        parameters_[RGL_PARAMETER_SMOOTH] = false;
    } else if (id == RGL_PARAMETER_SMOOTH) {
        parameters_[RGL_PARAMETER_SMOOTH] = true;
        parameters_[RGL_PARAMETER_FLAT] = false;
    } else if (id >= 0 && id < RGL_PARAMETER_COUNT) {
        parameters_[id] = !parameters_[id];
    } else if (id == LLRI_PARAMETER_DISABLE) {
        // These two ids lie outside the table and act on the window's GL context at once. The
        // result of Enable is dropped, and the method returns 1 even for an id it does not know.
        wnd_.Disable();
    } else if (id == LLRI_PARAMETER_ENABLE) {
        wnd_.Enable();
    } else {
        em_debug_printf("%s", "Bad menu choice\n");
    }
    return 1;
}

int32_t rgl_renderer_opengl_class::parameter_get_f(int32_t id, int16_t* value)
{
    // A bad id returns 0 and leaves *value as it was.
    if (id < 0 || id >= RGL_PARAMETER_COUNT) {
        em_debug_printf("%s", "Bad menu choice\n");
        return 0;
    }
    *value = parameters_[id] ? 1 : 0;
    return 1;
}

int32_t rgl_renderer_opengl_class::parameters_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    // With no stored render attributes nothing changes and 0 is returned. Unlike parameter_set_f,
    // this assigns the switches instead of flipping them, so applying the same settings twice
    // gives the same result.
    DT_DATA_HEADER_TYPE_STRUCT** stored = rst_render_attributes_get_f(settings);
    if (!stored) return 0;
    const auto* attributes = reinterpret_cast<const RST_RENDER_ATTRIBUTES_TYPE*>(*stored);
    parameters_[RGL_PARAMETER_TEXTURES] = attributes->textures != 0;
    parameters_[RGL_PARAMETER_ANTI_ALIASING] = attributes->antialias != 0;
    transparency_ = attributes->transparency != 0;
    parameters_[RGL_PARAMETER_BACKFACE_REMOVAL] = attributes->backface_removal != 0;
    // The configuration bytes are this renderer's own: the record tagged with its id.
    DT_DATA_HEADER_TYPE_STRUCT** configuration =
        dt_data_element_hndl_find_f(settings, RST_DATA_KIND_CONFIGURATION, RGL_COMPONENT_ID);
    // A missing configuration record is not a failure, since the attributes above have already
    // been applied.
    if (!configuration) return 1;
    // Total bytes are elements times element size: one element of 2 bytes gives 2. A total of 0
    // passes a null pointer on.
    const int32_t count = dt_data_element_count_get_f(configuration) * dt_data_element_size_get_f(configuration);
    const uint8_t* bytes =
        count > 0 ? reinterpret_cast<const uint8_t*>(dt_data_element_index_ptr_get_f(configuration, 0)) : nullptr;
    return set_configuration_data_f(bytes, count) ? 1 : 0;
}

// ---- binding and teardown ----

int32_t rgl_renderer_opengl_class::initialize_f()
{
    // Returns 0 for success, the reverse of parameters_set_f. Here only the library's readiness is
    // checked; the context is made later, in view_set_f.
    if (ogl_library_ptr->ready_f()) return 0;
    drawing_not_possible(std::string(kNotInstalled) + ": " + pl::gl_failure_text());
    return 1;
}

// False when no view is bound, when the bounds hook is not installed or when the hook itself
// fails. In the first two cases the rectangle is not touched, so callers must test the result
// before using it.
bool rgl_renderer_opengl_class::view_bounds_get(gm_2d_rect_type* bounds)
{
    return view_ && rvw_view_hooks.bounds_get && rvw_view_hooks.bounds_get(view_, bounds);
}

int32_t rgl_renderer_opengl_class::view_set_f(ve_view_class* view)
{
    if (!ogl_library_ptr->ready_f()) return 1;
    // Stored before the bounds are asked for, because view_bounds_get works from view_.
    view_ = view;
    gm_2d_rect_type bounds{};
    if (!view_bounds_get(&bounds)) {
        drawing_not_possible("the renderer cannot find its view's bounds");
        return 1;
    }
    const int32_t window = rvw_view_hooks.window_get ? rvw_view_hooks.window_get(view) : 0;
    // The window's settings must be complete before SetupOpengl makes a context from them. Without
    // the window hook, 0 is passed as the window.
    wnd_.SetWindow(window)
        .SetColorBits(16)
        .SetDepthBits(16)
        .SetStencilBits(0)
        .SetDimensions(bounds.right - bounds.left, bounds.bottom - bounds.top, true);
    // The GL calls further down need a context, so a failure has to stop here.
    if (!wnd_.SetupOpengl()) {
        drawing_not_possible("no OpenGL context could be made for the view: " + pl::gl_failure_text());
        return 1;
    }
    wnd_.Resize(bounds);
    texture_filtering_ = wnd_.IsAccelerated();
    compiled_arrays_setup();
    initial_state_set();
    // The error state is read before the projection is set, so a failure in the initial state and
    // one in the projection both end up in the returned status.
    int32_t status = ogl_is_error();
    if (viewport_projection_set(bounds)) status = 1;
    return status;
}

// Sets the state that lasts between frames, such as the depth test, blend function and pixel
// packing. Culling, fog, lighting and shading get only a starting value here, as rendering_start_f
// sets them again from the parameters.
void rgl_renderer_opengl_class::initial_state_set()
{
    glColor4fv(rgl_white);
    glClearDepth(1.0);
    glDepthRange(0.0, 1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    // scale_f can stretch the modelview matrix, and normals with it; GL must bring them back to
    // unit length or the lighting would change with the scale.
    glEnable(GL_NORMALIZE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DITHER);
    glDisable(GL_FOG);
    // Rows are packed with no padding. With GL's default alignment of 4, a row of 15 bytes would
    // take 16 and shift the rows after it.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Highlights are computed from the real direction to the eye for each vertex, not from one
    // fixed viewing direction.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
}

int32_t rgl_renderer_opengl_class::viewport_projection_set(const gm_2d_rect_type& bounds)
{
    const int32_t width = bounds.right - bounds.left;
    const int32_t height = bounds.bottom - bounds.top;
    // A view without height keeps the last aspect rather than dividing by zero.
    if (height != 0) aspect_ = double(width) / double(height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(field_of_view_, aspect_, near_, far_);
    // Leaves the modelview matrix current, since the camera, group and transform calls expect to
    // work on that one.
    glMatrixMode(GL_MODELVIEW);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::exit_f()
{
    if (!ogl_library_ptr->ready_f()) return 1;
    // Cleared while the context is still open, because anything held in GL can be freed only
    // through a live context.
    retained_objects_clear_f();
    wnd_.CloseOpengl();
    return 0;
}

// Fits the window and then the projection to the view's present bounds. Returns 1 and changes
// neither when the bounds cannot be had. selection_end_f also relies on this to set up the full
// view after a pick.
int32_t rgl_renderer_opengl_class::resize()
{
    gm_2d_rect_type bounds{};
    if (!view_bounds_get(&bounds)) return 1;
    wnd_.Resize(bounds);
    if (viewport_projection_set(bounds)) return 1;
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::moved() { return wnd_.Moved() ? 1 : 0; }

// ---- frames ----

void rgl_renderer_opengl_class::camera_transform_load()
{
    // GL applies the last matrix first: a vertex has its z mirrored, is turned about y, x and z,
    // and is then moved by the offset. With no angles and an offset of (0, 0, -20), the point (0,
    // 0, 5) becomes (0, 0, -5) and ends at (0, 0, -25). Starting from identity keeps one frame's
    // camera from piling onto the last.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(camera_offset_[0], camera_offset_[1], camera_offset_[2]);
    glRotatef(camera_angle_[2], 0.0f, 0.0f, 1.0f);
    glRotatef(camera_angle_[0], 1.0f, 0.0f, 0.0f);
    glRotatef(camera_angle_[1], 0.0f, 1.0f, 0.0f);
    // Makes model z grow away from the viewer, where GL's own grows towards it. It also reverses
    // the winding seen on screen, so a change here changes which faces are culled.
    glScalef(1.0f, 1.0f, -1.0f);
}

int32_t rgl_renderer_opengl_class::rendering_start_f()
{
    // Makes sure there is a context to draw in; on failure no GL call is made.
    if (!wnd_.Enable()) return 1;
    // Anti-aliasing draws into a multisampled buffer; switching it remakes the buffers,
    // so it happens before anything is drawn.
    wnd_.SamplesSet(parameters_[RGL_PARAMETER_ANTI_ALIASING] ? 4 : 0);
    // A pick produces hit records and no pixels, so the picture already drawn is left alone.
    if (!selecting_) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Outside immediate mode the frame is wrapped in a group. It is pushed before the camera is
    // loaded so that the pop in rendering_stop_f restores the earlier matrix, and the flag ensures
    // that only a push that worked is popped.
    if (!immediate()) {
        if (group_begin_f()) return 1;
        immediate_group_open_ = true;
    }
    // Done before the selecting branch because culled faces give no hits: a pick has to cull as
    // the visible frame does.
    if (parameters_[RGL_PARAMETER_BACKFACE_REMOVAL]) glEnable(GL_CULL_FACE);
    else glDisable(GL_CULL_FACE);
    // While picking, the projection holds click_f's pick matrix, and setting the normal projection
    // would wipe it out. Colours, fog and lights have no effect on hits, so the rest is skipped.
    if (selecting_) {
        camera_transform_load();
        return ogl_is_error();
    }
    gm_2d_rect_type bounds{};
    if (view_bounds_get(&bounds)) viewport_projection_set(bounds);
    camera_transform_load();
    // GL transforms a light's position by the modelview matrix in force when it is set. Sending
    // the stored positions again after the camera is loaded keeps the lights fixed in the scene
    // while the camera moves.
    for (int32_t i = 0; i < RGL_LIGHT_COUNT; ++i)
        if (glIsEnabled(light_array[i])) glLightfv(light_array[i], GL_POSITION, light_pos_[i]);

    if (parameters_[RGL_PARAMETER_ANTI_ALIASING]) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Smoothed edges carry their coverage in alpha, which shows only with blending on; the
        // blend function comes from initial_state_set.
        glEnable(GL_BLEND);
        glEnable(GL_POLYGON_SMOOTH);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_MULTISAMPLE);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    } else {
        glDisable(GL_POLYGON_SMOOTH);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_POINT_SMOOTH);
        glDisable(GL_MULTISAMPLE);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
    }
    // Smooth is tested first and so wins if both are set. With neither set, the shading of the
    // previous frame stays in force.
    if (parameters_[RGL_PARAMETER_SMOOTH]) {
        primitive_mode_ = GL_TRIANGLES;
        glShadeModel(GL_SMOOTH);
    } else if (parameters_[RGL_PARAMETER_FLAT]) {
        primitive_mode_ = GL_TRIANGLES;
        glShadeModel(GL_FLAT);
    }
    // With back faces culled only the front mode matters, so the back mode may stay stale; it is
    // set again as soon as removal is switched off.
    glPolygonMode(parameters_[RGL_PARAMETER_BACKFACE_REMOVAL] ? GL_FRONT : GL_FRONT_AND_BACK,
                  parameters_[RGL_PARAMETER_WIREFRAME] ? GL_LINE : GL_FILL);
    if (parameters_[RGL_PARAMETER_FOG]) {
        glEnable(GL_FOG);
        const GLfloat fog_colour[4] = {background_.r, background_.g, background_.b, background_.a};
        glFogfv(GL_FOG_COLOR, fog_colour);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        // Fog starts a third of the way through near plus far and is complete at the far plane:
        // near 1 and far 200 give 67 and 200. It uses the background colour, so distant shapes
        // fade into the backdrop.
        glFogf(GL_FOG_START, GLfloat((near_ + far_) / 3.0));
        glFogf(GL_FOG_END, GLfloat(far_));
    } else {
        glDisable(GL_FOG);
    }
    if (parameters_[RGL_PARAMETER_TEXTURES]) glEnable(GL_TEXTURE_2D);
    else glDisable(GL_TEXTURE_2D);
    if (parameters_[RGL_PARAMETER_LIGHTS]) glEnable(GL_LIGHTING);
    else glDisable(GL_LIGHTING);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::rendering_stop_f()
{
    // Outside immediate mode the frame ends here, before the swap below is reached.
    if (!immediate()) {
        // The group a frame opens without immediate mode closes with the frame.
        if (immediate_group_open_) group_end_f();
        immediate_group_open_ = false;
        return ogl_is_error();
    }
    // A pick has drawn nothing to show, and swapping would replace the visible frame with an
    // undefined back buffer.
    if (double_buffering_ && !selecting_) wnd_.SwapBuffers();
    return ogl_is_error();
}

// ---- camera ----

void rgl_renderer_opengl_class::camera_rotate_f(llr_axis_type axis, float degrees)
{
    // Sets the angle, in degrees, and does not add to it. The axis doubles as the array index, so
    // other values are ignored. The change shows when the next frame loads the camera.
    if (axis >= LLR_AXIS_X && axis <= LLR_AXIS_Z) camera_angle_[axis] = degrees;
}

void rgl_renderer_opengl_class::camera_translate_f(llr_axis_type axis, float distance)
{
    // Replaces the offset along one axis, with the same index check and the same delay until the
    // next frame.
    if (axis >= LLR_AXIS_X && axis <= LLR_AXIS_Z) camera_offset_[axis] = distance;
}

// ---- colours and materials ----

void rgl_renderer_opengl_class::material_apply(uint32_t face_property, const float value[4])
{
    glMaterialfv(GL_FRONT_AND_BACK, GLenum(face_property), value);
}

// Also updates the fog colour, so that fog keeps blending into the background without waiting for
// the next frame.
void rgl_renderer_opengl_class::color_background_set(colour4f& colour)
{
    background_ = colour;
    glClearColor(colour.r, colour.g, colour.b, colour.a);
    const GLfloat fog_colour[4] = {colour.r, colour.g, colour.b, colour.a};
    glFogfv(GL_FOG_COLOR, fog_colour);
}

void rgl_renderer_opengl_class::color_diffuse_set(colour4f& colour)
{
    diffuse_ = colour;
    const GLfloat value[4] = {colour.r, colour.g, colour.b, colour.a};
    // Sets the ambient colour in GL as well, while ambient_ keeps its old value. To give a
    // material a different ambient colour, call color_ambient_set after this method.
    material_apply(GL_AMBIENT_AND_DIFFUSE, value);
}

void rgl_renderer_opengl_class::color_ambient_set(colour4f& colour)
{
    ambient_ = colour;
    const GLfloat value[4] = {colour.r, colour.g, colour.b, colour.a};
    material_apply(GL_AMBIENT, value);
}

void rgl_renderer_opengl_class::color_specular_set(colour4f& colour)
{
    specular_ = colour;
    // Alpha is forced to 1 for GL; specular_ keeps the alpha that was passed.
    const GLfloat value[4] = {colour.r, colour.g, colour.b, 1.0f};
    material_apply(GL_SPECULAR, value);
}

void rgl_renderer_opengl_class::color_emission_set(colour4f& colour)
{
    emission_ = colour;
    const GLfloat value[4] = {colour.r, colour.g, colour.b, colour.a};
    material_apply(GL_EMISSION, value);
}

void rgl_renderer_opengl_class::color_shininess_set(float shininess)
{
    shininess_ = shininess;
    // Maps 0 to 10 onto GL's range of 0 to 128, so 5 becomes 64. A value above 10 goes past the
    // limit, and GL rejects it and keeps the old shininess.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess * 12.8f);
}

// ---- lights ----

int32_t rgl_renderer_opengl_class::light_take()
{
    // GL's own enable flags record which lights are in use: the first disabled one is free, and
    // light_store claims it by enabling it. With all of them on the result is -1 and the create
    // methods return 1.
    for (int32_t i = 0; i < RGL_LIGHT_COUNT; ++i)
        if (!glIsEnabled(light_array[i])) return i;
    return -1;
}

// Keeps the position so that rendering_start_f can send it again under each frame's camera. The
// index must come from light_take, as it is not checked here.
void rgl_renderer_opengl_class::light_store(int32_t light, const float position[4])
{
    std::memcpy(light_pos_[light], position, sizeof light_pos_[light]);
    glLightfv(light_array[light], GL_POSITION, position);
    glEnable(light_array[light]);
}

int32_t rgl_renderer_opengl_class::ambient_light_create_f(float intensity, colour4f* colour)
{
    glEnable(GL_LIGHTING);
    // This is the scene-wide ambient term, so it uses up no light and a second call replaces the
    // first. Intensity 0.5 with a full red of 1.0 gives 0.7.
    const GLfloat value[4] = {colour->r * intensity * 1.4f, colour->g * intensity * 1.4f,
                              colour->b * intensity * 1.4f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, value);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::dir_light_create_f(float intensity, colour4f* colour, coord3* direction,
                                                      unsigned char flag)
{
    (void)flag;
    const int32_t light = light_take();
    if (light < 0) return 1;
    // Works on the caller's own vector, which therefore comes back normalised.
    vector_normalize(direction);
    const GLfloat diffuse[4] = {colour->r * intensity, colour->g * intensity, colour->b * intensity, 1.0f};
    const GLfloat specular[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightfv(light_array[light], GL_DIFFUSE, diffuse);
    glLightfv(light_array[light], GL_SPECULAR, specular);
    // A fourth component of 0 tells GL this is a direction towards the light, not a place, so
    // moving the camera does not shift it.
    const float position[4] = {direction->x, direction->y, direction->z, 0.0f};
    light_store(light, position);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::point_light_create_f(float intensity, colour4f* colour, coord3* position,
                                                        llr_attenuation_type attenuation, unsigned char flag)
{
    (void)attenuation;
    (void)flag;
    const int32_t light = light_take();
    if (light < 0) return 1;
    const GLfloat diffuse[4] = {colour->r * intensity, colour->g * intensity, colour->b * intensity, colour->a};
    const GLfloat specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(light_array[light], GL_DIFFUSE, diffuse);
    glLightfv(light_array[light], GL_SPECULAR, specular);
    // A fourth component of 1 makes this a real position, which the camera's offset and rotation
    // both move. The attenuation argument is ignored, so distance does not dim the light under
    // GL's default factors.
    const float at[4] = {position->x, position->y, position->z, 1.0f};
    light_store(light, at);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::spot_light_create_f(float intensity, colour4f* colour, float angle_1,
                                                       float angle_2, coord3* position, coord3* direction,
                                                       llr_attenuation_type attenuation, llr_falloff_type falloff,
                                                       unsigned char flag)
{
    (void)attenuation;
    (void)falloff;
    (void)flag;
    const int32_t light = light_take();
    if (light < 0) return 1;
    const GLfloat diffuse[4] = {colour->r * intensity, colour->g * intensity, colour->b * intensity, 1.0f};
    glLightfv(light_array[light], GL_DIFFUSE, diffuse);
    // The cutoff is the half-angle of the cone in degrees. Angles of 30 and 45 give a cutoff of 45
    // and an exponent of 15; equal angles give 0, an evenly lit cone. If angle_1 is the larger,
    // the exponent is negative and GL raises an error.
    glLightf(light_array[light], GL_SPOT_CUTOFF, angle_2);
    glLightf(light_array[light], GL_SPOT_EXPONENT, angle_2 - angle_1);
    // The first point places the light, the second is the direction it shines in.
    const GLfloat towards[3] = {direction->x, direction->y, direction->z};
    glLightfv(light_array[light], GL_SPOT_DIRECTION, towards);
    const float at[4] = {position->x, position->y, position->z, 1.0f};
    light_store(light, at);
    return ogl_is_error();
}

// ---- transforms and groups ----

int32_t rgl_renderer_opengl_class::translate_f(coord3* offset)
{
    // Outside immediate mode the transform methods leave the matrix alone and only report the GL
    // error state.
    if (immediate()) glTranslatef(offset->x, offset->y, offset->z);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::scale_f(coord3* factors)
{
    if (immediate()) glScalef(factors->x, factors->y, factors->z);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::rotate_f(llr_axis_type axis, float radians)
{
    if (immediate()) {
        const GLfloat x = axis == LLR_AXIS_X ? 1.0f : 0.0f;
        const GLfloat y = axis == LLR_AXIS_Y ? 1.0f : 0.0f;
        const GLfloat z = axis == LLR_AXIS_Z ? 1.0f : 0.0f;
        // glRotatef takes degrees, so 3.14159 radians goes in as about 180.
        glRotatef(GLfloat(radians / kRadiansPerDegree), x, y, z);
    }
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::quaternion_transform_f(quaternion* rotation)
{
    if (immediate()) {
        double m[16];
        ogl_q2mat(*rotation, m);
        glMultMatrixd(m);
    }
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::matrix_transform_f(float matrix[4][4])
{
    // The 16 floats are contiguous and GL reads them column by column, so matrix[3][0] to
    // matrix[3][2] hold the translation.
    if (immediate()) glMultMatrixf(&matrix[0][0]);
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::rotate_about_point_f(llr_axis_type axis, float radians, coord3* point)
{
    coord3 back{-point->x, -point->y, -point->z};
    translate_f(&back);
    rotate_f(axis, radians);
    return translate_f(point);
}

int32_t rgl_renderer_opengl_class::rotate_about_axis_f(coord3* point, coord3* axis, float radians)
{
    vector_normalize(axis);
    coord3 back{-point->x, -point->y, -point->z};
    translate_f(&back);
    if (immediate()) glRotatef(GLfloat(radians / kRadiansPerDegree), axis->x, axis->y, axis->z);
    return translate_f(point);
}

int32_t rgl_renderer_opengl_class::group_begin_f()
{
    // Saves the current matrix, so transforms made inside the group vanish at group_end_f. The
    // stack is limited, and nesting too deep raises a GL error that is returned here.
    glPushMatrix();
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::group_end_f()
{
    // Each pop needs its own group_begin_f. Popping the last matrix is a stack underflow, which GL
    // reports and otherwise ignores.
    glPopMatrix();
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::group_submit_f() { return ogl_is_error(); }

// A depth of 1 means no group is open. During a frame outside immediate mode the frame's own group
// already makes it at least 2, so this is false there.
bool rgl_renderer_opengl_class::group_stack_top_f()
{
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    return depth == 1;
}

// ---- primitives ----

int32_t rgl_renderer_opengl_class::point_submit_f(const coord3& point)
{
    if (immediate()) {
        glBegin(GL_POINTS);
        glVertex3f(point.x, point.y, point.z);
        glEnd();
    }
    // Errors are read only after glEnd, because glGetError is not allowed between glBegin and
    // glEnd.
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::point_list_submit_f(const coord3* points, int32_t count)
{
    if (immediate()) {
        glBegin(GL_POINTS);
        // A count of 0 or less sends no vertices and draws nothing.
        for (int32_t i = 0; i < count; ++i) glVertex3f(points[i].x, points[i].y, points[i].z);
        glEnd();
    }
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::line_submit_f(const coord3& a, const coord3& b)
{
    if (immediate()) {
        glBegin(GL_LINES);
        glVertex3f(a.x, a.y, a.z);
        glVertex3f(b.x, b.y, b.z);
        glEnd();
    }
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::line_list_submit_f(const coord3* points, int32_t count)
{
    if (immediate()) {
        glBegin(GL_LINES);
        // The count is of lines, not points: 3 lines read points[0] to points[5], each pair being
        // a separate segment, so the array must hold twice the count.
        for (int32_t i = 0; i < 2 * count; ++i) glVertex3f(points[i].x, points[i].y, points[i].z);
        glEnd();
    }
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::polygon_submit_f(const gob_polygon_type& polygon)
{
    if (immediate()) {
        // The mode is GL_TRIANGLES, so points are taken in threes: 6 points make two separate
        // triangles. One or two left over are dropped, so the count should be a multiple of three.
        glBegin(primitive_mode_);
        for (int32_t i = 0; i < polygon.count; ++i)
            glVertex3f(polygon.points[i].x, polygon.points[i].y, polygon.points[i].z);
        glEnd();
    }
    return ogl_is_error();
}

int32_t rgl_renderer_opengl_class::triangle_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**,
                                                     float)
{
    return ogl_is_error();
}

// Only records the id; GL's name stack is not touched here.
void rgl_renderer_opengl_class::id_set(int32_t pick_id) { pick_id_ = pick_id; }
// Goes back to the same value that selection_start_f pushes as the first name.
void rgl_renderer_opengl_class::id_clear() { pick_id_ = LLRI_PICK_ID_NONE; }
