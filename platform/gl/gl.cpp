// GL contexts over EGL. The display is chosen once: an EGL device that is not a
// software one, then the default platform when it gives a hardware renderer, then
// Mesa's surfaceless platform. Every context is a compatibility-profile desktop GL
// context sharing with the first one; none has a surface of its own, each view draws
// into framebuffer objects (colour and depth renderbuffers, plus multisampled ones
// while anti-aliasing asks for them).
#include "pl_gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pl_window.h"
#include "pl_present_now.h"

namespace pl {

// The framebuffer functions are not in the GL 1.x set the library exports for sure,
// so they are looked up once through EGL.
namespace {

// One set of pointers serves every view. They are looked up while the share context is current and
// used with contexts of the same display.
struct fbo_functions {
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbuffer_storage_multisample = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = nullptr;
};

struct gl_state {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;   // null: no config (EGL_KHR_no_config_context)
    // Root of the share group: each view's context is created against it, so it has to outlive the
    // creation of views.
    EGLContext share = EGL_NO_CONTEXT;
    // Stays set after a failure too, so later gl_initialize calls give the remembered answer
    // instead of probing again; gl_terminate clears it.
    bool tried = false;
    bool ready = false;
    std::string failure;
    // Emptied when gl_error_take hands it out, while `failure` stays readable.
    std::string view_error;
    std::string renderer, vendor, version, platform;
    EGLint egl_major = 0, egl_minor = 0;
    fbo_functions fbo;
    // The view whose context was last made current here. gl_view_make_current skips the EGL call
    // on a match, so code that changes the current context must update this or set it to null.
    GlView* current = nullptr;
    std::vector<std::string> platforms = {"device", "default", "surfaceless"};
    // Below zero means no override; zero or more replaces the answer of gl_accelerated.
    int32_t forced_accelerated = -1;
};

// Never destroyed: the program's library manager lets go of EGL from a static
// destructor, which may run after this file's statics are gone.
gl_state& state()
{
    static gl_state* s = new gl_state;
    return *s;
}

// Shared by the first context and the views' contexts, so that they are of the same kind. No
// version is asked for, which leaves the choice to the driver.
const EGLint kContextAttributes[] = {
    EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
    EGL_NONE,
};

// Matches whole names in a space-separated list: a plain strstr would also find EGL_EXT_device
// inside EGL_EXT_device_base. A null list, which eglQueryString gives on failure, counts as having
// no extensions.
bool has_extension(const char* list, const char* name)
{
    if (!list) return false;
    const size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)); at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == 0)) return true;
    return false;
}

// eglGetError reports on the latest EGL call in this thread and then resets, so call this straight
// after the failure, before any other EGL call.
std::string egl_error_text(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, unsigned(eglGetError()));
    return text;
}

// Looks for the names of Mesa's software rasterisers in the GL renderer string. An empty name
// counts as not software, which is why gl_accelerated asks for `ready` as well.
bool software_renderer(const std::string& name)
{
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("Software Rasterizer") != std::string::npos;
}

template <typename T>
bool load(T* out, const char* name)
{
    *out = reinterpret_cast<T>(eglGetProcAddress(name));
    return *out != nullptr;
}

// Stops at the first missing function, so on false the struct may be partly filled and must not be
// used.
bool load_fbo_functions(fbo_functions* f)
{
    return load(&f->gen_framebuffers, "glGenFramebuffers") &&
           load(&f->delete_framebuffers, "glDeleteFramebuffers") &&
           load(&f->bind_framebuffer, "glBindFramebuffer") &&
           load(&f->gen_renderbuffers, "glGenRenderbuffers") &&
           load(&f->delete_renderbuffers, "glDeleteRenderbuffers") &&
           load(&f->bind_renderbuffer, "glBindRenderbuffer") &&
           load(&f->renderbuffer_storage, "glRenderbufferStorage") &&
           load(&f->renderbuffer_storage_multisample, "glRenderbufferStorageMultisample") &&
           load(&f->framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
           load(&f->check_framebuffer_status, "glCheckFramebufferStatus") &&
           load(&f->blit_framebuffer, "glBlitFramebuffer");
}

// Initialises the display, makes a compatibility context on it and checks what it
// can do. On success the display, config and share context are kept in `s`.
bool try_display(gl_state& s, EGLDisplay display, const char* platform, std::string* why)
{
    if (display == EGL_NO_DISPLAY) {
        *why = std::string(platform) + ": no display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        *why = std::string(platform) + ": " + egl_error_text("eglInitialize");
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // EGL 1.5 has the profile attributes in its core; 1.4 passes only with EGL_KHR_create_context.
    const bool egl15 = major > 1 || (major == 1 && minor >= 5);
    if (!egl15 && !has_extension(extensions, "EGL_KHR_create_context")) {
        *why = std::string(platform) + ": no way to ask for a compatibility profile";
        eglTerminate(display);
        return false;
    }
    // Contexts are made current with EGL_NO_SURFACE throughout, which needs this extension.
    if (!has_extension(extensions, "EGL_KHR_surfaceless_context")) {
        *why = std::string(platform) + ": contexts need a surface here";
        eglTerminate(display);
        return false;
    }
    // The bound API decides what eglCreateContext makes, and EGL starts out with OpenGL ES. The
    // binding belongs to the thread; gl_view_create relies on it and does not repeat it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = std::string(platform) + ": " + egl_error_text("eglBindAPI(EGL_OPENGL_API)");
        // The reason is put together first, because eglTerminate would replace the error code it
        // quotes.
        eglTerminate(display);
        return false;
    }
    EGLConfig config = nullptr;
    if (!has_extension(extensions, "EGL_KHR_no_config_context")) {
        // No pbuffer is ever made. The surface type is named because EGL otherwise looks for
        // window-capable configurations, which a display without windows may lack.
        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
            *why = std::string(platform) + ": no configuration for desktop OpenGL";
            eglTerminate(display);
            return false;
        }
    }
    EGLContext context = eglCreateContext(display, config ? config : EGLConfig(nullptr), EGL_NO_CONTEXT,
                                          kContextAttributes);
    if (context == EGL_NO_CONTEXT) {
        *why = std::string(platform) + ": " + egl_error_text("a compatibility-profile context");
        eglTerminate(display);
        return false;
    }
    // The glGetString and glGetIntegerv calls below need a current context.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *why = std::string(platform) + ": " + egl_error_text("eglMakeCurrent");
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Contexts before 3.2 have no profile mask to ask for, so it stays 0 and the profile test
    // below lets them pass. A version text starting with "4.6" reads as 4.6 and is checked; one
    // starting with "2.1" is not.
    GLint profile = 0;
    if (version && std::atof(version) >= 3.2) glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Filled locally, so that a refused display leaves the pointers in `s` alone.
    fbo_functions fbo;
    std::string problem;
    if (!renderer || !version) problem = "the context answers no renderer";
    else if (profile && !(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT)) problem = "the context is not a compatibility profile";
    else if (!load_fbo_functions(&fbo)) problem = "no framebuffer objects";
    if (!problem.empty()) {
        *why = std::string(platform) + ": " + problem;
        // A context that is still current is only marked for deletion by eglDestroyContext, so it
        // is released first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    // Nothing in `s` is written before this point, so after a failed attempt the next device or
    // platform starts from an unchanged state.
    s.display = display;
    s.config = config;
    s.share = context;
    s.renderer = renderer;
    // The checks above cover renderer and version but not vendor, and a std::string cannot be made
    // from null.
    s.vendor = vendor ? vendor : "";
    s.version = version;
    s.platform = platform;
    s.egl_major = major;
    s.egl_minor = minor;
    s.fbo = fbo;
    // The new context is still current here; gl_initialize releases it.
    return true;
}

// Undoes a successful try_display, in the order release, destroy, terminate. It leaves `ready` to
// the caller.
void drop_display(gl_state& s)
{
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, s.share);
    eglTerminate(s.display);
    s.display = EGL_NO_DISPLAY;
    s.share = EGL_NO_CONTEXT;
    s.config = nullptr;
}

bool try_devices(gl_state& s, std::string* why)
{
    // Without a display this asks for the client extensions, which exist before any display is
    // initialised. An EGL that has none answers null.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // Either name will do: device_base is the older extension that also covers enumeration.
    if (!has_extension(client, "EGL_EXT_device_enumeration") && !has_extension(client, "EGL_EXT_device_base")) {
        *why = "device: no device enumeration";
        return false;
    }
    auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto device_string =
        reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    auto platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!query_devices || !device_string || !platform_display) {
        *why = "device: no device functions";
        return false;
    }
    // At most 16 devices are looked at; the call fills no more than that.
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (!query_devices(16, devices, &count) || count == 0) {
        *why = "device: none";
        return false;
    }
    *why = "device: no hardware device";
    // The first device that passes try_display wins. Each failed one overwrites `why`, so the
    // reason reported is that of the last device tried, or the general one above if all were
    // skipped.
    for (EGLint i = 0; i < count; ++i) {
        // Taking a software device here would end the search before the default platform could
        // offer a hardware renderer.
        if (has_extension(device_string(devices[i], EGL_EXTENSIONS), "EGL_MESA_device_software")) continue;
        EGLDisplay display = platform_display(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (try_display(s, display, "device", why)) return true;
    }
    return false;
}

bool try_default(gl_state& s, std::string* why)
{
    // The default platform talks to the desktop's display server: only worth it there,
    // and only for a hardware renderer (a software one is the surfaceless path's).
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        *why = "default: no display server";
        return false;
    }
    if (!try_display(s, eglGetDisplay(EGL_DEFAULT_DISPLAY), "default", why)) return false;
    // The renderer's name is known only once a context exists, so the display has to be set up in
    // full before it can be turned down.
    if (software_renderer(s.renderer)) {
        *why = "default: software renderer only";
        drop_display(s);
        return false;
    }
    return true;
}

// Unlike try_default this accepts a software renderer, which makes it the fallback on machines
// without usable graphics hardware.
bool try_surfaceless(gl_state& s, std::string* why)
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!has_extension(client, "EGL_MESA_platform_surfaceless")) {
        *why = "surfaceless: not offered";
        return false;
    }
    auto platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!platform_display) {
        *why = "surfaceless: no platform displays";
        return false;
    }
    return try_display(s, platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
                       "surfaceless", why);
}

} // namespace

// A view's target. The draw framebuffer is the multisampled one while samples > 1,
// else the single-sampled one, which is always there and is what is read and shown.
struct GlView {
    // Owned by the view and destroyed in gl_view_dispose.
    EGLContext context = EGL_NO_CONTEXT;
    // At least 1 each once created, since a renderbuffer of zero size cannot complete a
    // framebuffer.
    int32_t width = 0, height = 0;
    // 0 means no anti-aliasing; 1 is never stored, because gl_view_samples_set turns it into 0.
    int32_t samples = 0;
    // GL names, 0 for none. Framebuffer objects are not shared between contexts, so they must be
    // made, bound and deleted with this view's own context current.
    GLuint framebuffer = 0, colour = 0, depth = 0;
    GLuint ms_framebuffer = 0, ms_colour = 0, ms_depth = 0;
};

namespace {

// Records the text twice: once for gl_error_take, which empties its copy, and once for
// gl_failure_text, which keeps it.
void fail(const std::string& text)
{
    state().view_error = text;
    state().failure = text;
}

GLuint draw_framebuffer(const GlView* v)
{
    return v->samples > 1 ? v->ms_framebuffer : v->framebuffer;
}

// Skips names that are 0 and zeroes the rest afterwards, so it can be called on a view that is
// half built or already emptied. The owning context must be current.
void delete_buffers(const fbo_functions& f, GLuint* framebuffer, GLuint* colour, GLuint* depth)
{
    if (*framebuffer) f.delete_framebuffers(1, framebuffer);
    if (*colour) f.delete_renderbuffers(1, colour);
    if (*depth) f.delete_renderbuffers(1, depth);
    *framebuffer = *colour = *depth = 0;
}

// On success the new framebuffer is left bound; on failure everything made here is deleted and the
// three names are 0 again. Colour and depth get the same sample count, as a complete framebuffer
// requires.
bool make_buffers(const fbo_functions& f, int32_t width, int32_t height, int32_t samples, GLuint* framebuffer,
                  GLuint* colour, GLuint* depth)
{
    f.gen_framebuffers(1, framebuffer);
    f.gen_renderbuffers(1, colour);
    f.gen_renderbuffers(1, depth);
    f.bind_renderbuffer(GL_RENDERBUFFER, *colour);
    if (samples > 1) f.renderbuffer_storage_multisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    else f.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    f.bind_renderbuffer(GL_RENDERBUFFER, *depth);
    if (samples > 1) f.renderbuffer_storage_multisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    else f.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    f.bind_renderbuffer(GL_RENDERBUFFER, 0);
    f.bind_framebuffer(GL_FRAMEBUFFER, *framebuffer);
    f.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *colour);
    f.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
    const bool complete = f.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete) delete_buffers(f, framebuffer, colour, depth);
    return complete;
}

// (Re)makes the view's buffers for its size and samples; its context is current.
bool build_buffers(GlView* v)
{
    const fbo_functions& f = state().fbo;
    // The old buffers go first, so their contents are lost, and if the single-sampled build then
    // fails the view has no framebuffer at all.
    delete_buffers(f, &v->framebuffer, &v->colour, &v->depth);
    delete_buffers(f, &v->ms_framebuffer, &v->ms_colour, &v->ms_depth);
    // The single-sampled buffers are required, the multisampled ones optional: failing here fails
    // the view, failing below only switches anti-aliasing off.
    if (!make_buffers(f, v->width, v->height, 0, &v->framebuffer, &v->colour, &v->depth)) {
        fail("the view's framebuffer is incomplete");
        return false;
    }
    if (v->samples > 1 &&
        !make_buffers(f, v->width, v->height, v->samples, &v->ms_framebuffer, &v->ms_colour, &v->ms_depth))
        v->samples = 0;   // no multisampling here: draw single-sampled
    // Needed after a failed multisampled build: deleting the bound framebuffer puts the binding
    // back to 0, which without a surface is nothing to draw into.
    f.bind_framebuffer(GL_FRAMEBUFFER, draw_framebuffer(v));
    // The viewport does not follow the framebuffer's size, so each rebuild sets it.
    glViewport(0, 0, v->width, v->height);
    return true;
}

// Copies a multisampled frame into the single-sampled buffer and binds that one for
// reading; the draw binding is left as it was.
void resolve(GlView* v)
{
    const fbo_functions& f = state().fbo;
    if (v->samples > 1) {
        f.bind_framebuffer(GL_READ_FRAMEBUFFER, v->ms_framebuffer);
        f.bind_framebuffer(GL_DRAW_FRAMEBUFFER, v->framebuffer);
        // A multisample resolve needs source and destination of the same size. Only colour is
        // copied, as depth is neither read back nor shown.
        f.blit_framebuffer(0, 0, v->width, v->height, 0, 0, v->width, v->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        f.bind_framebuffer(GL_DRAW_FRAMEBUFFER, v->ms_framebuffer);
    }
    f.bind_framebuffer(GL_READ_FRAMEBUFFER, v->framebuffer);
}

} // namespace

bool gl_initialize()
{
    gl_state& s = state();
    if (s.tried) return s.ready;
    s.tried = true;
    s.failure.clear();
    std::string reasons;
    // The first platform that works ends the search. A name that matches none of the three is not
    // made and adds an empty reason.
    for (const std::string& platform : s.platforms) {
        std::string why;
        bool made = false;
        if (platform == "device") made = try_devices(s, &why);
        else if (platform == "default") made = try_default(s, &why);
        else if (platform == "surfaceless") made = try_surfaceless(s, &why);
        if (made) {
            s.ready = true;
            // The share context is not left current, in keeping with `current` being null: the
            // first view has to bind its own.
            eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            return true;
        }
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    // With two platforms refused this reads, for example, "no OpenGL context can be made (device:
    // none; default: no display server)".
    s.failure = "no OpenGL context can be made (" + (reasons.empty() ? std::string("no EGL platform") : reasons) + ")";
    return false;
}

bool gl_initialized() { return state().ready; }
std::string gl_failure_text() { return state().failure; }

// The swap leaves the stored text empty, so each error is handed out once and a second call
// returns an empty string.
std::string gl_error_take()
{
    std::string text;
    text.swap(state().view_error);
    return text;
}

std::string gl_renderer_name() { return state().renderer; }
std::string gl_vendor_name() { return state().vendor; }
std::string gl_version_text() { return state().version; }
std::string gl_platform_name() { return state().platform; }

// Both are 0 until a display has been accepted and again after gl_terminate. The pointers are
// written without a null check.
void gl_egl_version(int32_t* major, int32_t* minor)
{
    *major = state().egl_major;
    *minor = state().egl_minor;
}

// The override is looked at before `ready`, so a forced answer holds even when there is no
// context.
bool gl_accelerated()
{
    if (state().forced_accelerated >= 0) return state().forced_accelerated != 0;
    return state().ready && !software_renderer(state().renderer);
}

void* gl_function_address(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Clearing `tried` lets the next gl_initialize probe again. The platform list and the forced
// acceleration answer are kept, so test settings survive a restart.
void gl_terminate()
{
    gl_state& s = state();
    if (s.ready) drop_display(s);
    s.ready = false;
    s.tried = false;
    s.current = nullptr;
    s.renderer.clear();
    s.vendor.clear();
    s.version.clear();
    s.platform.clear();
    s.egl_major = s.egl_minor = 0;
    // Also resets this thread's API binding; try_display binds desktop GL again on the next start.
    eglReleaseThread();
}

// Starts GL on first use. On success the view's context is current and its draw framebuffer bound;
// on failure the result is null and the reason waits in gl_error_take.
GlView* gl_view_create(int32_t width, int32_t height)
{
    gl_state& s = state();
    if (!gl_initialize()) {
        s.view_error = s.failure;
        return nullptr;
    }
    // Uses the same configuration and attributes as the share context, so that the two can share
    // objects.
    EGLContext context = eglCreateContext(s.display, s.config ? s.config : EGLConfig(nullptr), s.share,
                                          kContextAttributes);
    if (context == EGL_NO_CONTEXT) {
        fail(egl_error_text("a view's context"));
        return nullptr;
    }
    auto* view = new GlView;
    view->context = context;
    view->width = std::max<int32_t>(1, width);
    view->height = std::max<int32_t>(1, height);
    // The context must be current before any buffer is made. At this point `framebuffer` is 0, so
    // gl_view_make_current binds none. A failure in either step goes to gl_view_dispose, which
    // copes with missing buffers.
    if (!gl_view_make_current(view) || !build_buffers(view)) {
        gl_view_dispose(view);
        return nullptr;
    }
    return view;
}

void gl_view_dispose(GlView* view)
{
    if (!view) return;
    gl_state& s = state();
    // Framebuffers can only be deleted in their own context. If it cannot be made current, the
    // deletion is skipped and the context is still destroyed below.
    if (eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, view->context)) {
        delete_buffers(s.fbo, &view->framebuffer, &view->colour, &view->depth);
        delete_buffers(s.fbo, &view->ms_framebuffer, &view->ms_colour, &view->ms_depth);
    }
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // No view is current afterwards, even if another one was before the call; its user has to call
    // gl_view_make_current again.
    s.current = nullptr;
    eglDestroyContext(s.display, view->context);
    delete view;
}

bool gl_view_make_current(GlView* view)
{
    gl_state& s = state();
    if (!view || !s.ready) {
        fail("no OpenGL context to make current");
        return false;
    }
    // Switching contexts is costly, so a view that is already current skips it.
    if (s.current != view) {
        if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, view->context)) {
            fail(egl_error_text("eglMakeCurrent"));
            // After a failed switch the cached view is not relied on, so the next call goes to EGL
            // again.
            s.current = nullptr;
            return false;
        }
        s.current = view;
    }
    // Done even when the context was already current, since drawing code may have bound a
    // framebuffer of its own. It is skipped while the view has none, as during creation.
    if (view->framebuffer) s.fbo.bind_framebuffer(GL_FRAMEBUFFER, draw_framebuffer(view));
    return true;
}

bool gl_release_current()
{
    gl_state& s = state();
    // Cleared before the release is tried, so that the next gl_view_make_current calls EGL
    // whatever happens here.
    s.current = nullptr;
    // Without a display nothing of ours can be current, which counts as success.
    if (!s.ready) return true;
    if (!eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
        fail(egl_error_text("releasing the current context"));
        return false;
    }
    return true;
}

GlView* gl_current_view() { return state().current; }

bool gl_view_resize(GlView* view, int32_t width, int32_t height)
{
    // Clamped before the comparison below, so asking a 1 by 1 view for 0 by 0 is no change.
    width = std::max<int32_t>(1, width);
    height = std::max<int32_t>(1, height);
    if (!gl_view_make_current(view)) return false;
    // The same size keeps the buffers and what is drawn in them; a new size rebuilds them with
    // undefined contents, so the view must be drawn again.
    if (view->width == width && view->height == height) return true;
    view->width = width;
    view->height = height;
    return build_buffers(view);
}

void gl_view_size(const GlView* view, int32_t* width, int32_t* height)
{
    *width = view ? view->width : 0;
    *height = view ? view->height : 0;
}

// Returns the count really in use, which may be lower than asked: 1 or less gives 0, and 16 where
// GL_MAX_SAMPLES is 8 gives 8.
int32_t gl_view_samples_set(GlView* view, int32_t samples)
{
    if (samples <= 1) samples = 0;
    if (!gl_view_make_current(view)) return view ? view->samples : 0;
    if (samples > 1) {
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        samples = std::min<int32_t>(samples, most);
        if (samples <= 1) samples = 0;
    }
    // Leaves the buffers and the drawn frame alone when the count, after clamping, is the one
    // already in use.
    if (samples == view->samples) return samples;
    view->samples = samples;
    build_buffers(view);
    // Read back from the view because build_buffers sets it to 0 when the multisampled buffers
    // cannot be made.
    return view->samples;
}

int32_t gl_view_samples(const GlView* view) { return view ? view->samples : 0; }

// Coordinates follow GL: the origin is bottom left and the first row written is the lowest. `bgra`
// must hold width * height * 4 bytes, with no padding between rows.
bool gl_view_read(GlView* view, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* bgra)
{
    if (!gl_view_make_current(view)) return false;
    resolve(view);
    GLint pack = 4;
    // Alignment 1 keeps rows tightly packed: at 8, a row 3 pixels wide would grow from 12 to 16
    // bytes. The earlier value is put back because it is state the drawing code may depend on.
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    // resolve left the single-sampled buffer bound for reading; this matches the read binding to
    // the draw binding again.
    state().fbo.bind_framebuffer(GL_READ_FRAMEBUFFER, draw_framebuffer(view));
    return true;
}

// Places the view's frame with its top left corner at left, top in the window's backing pixels,
// clipped to them. A hidden window or no overlap is a success with nothing copied.
bool gl_view_present(GlView* view, int32_t window, int32_t left, int32_t top)
{
    if (!window_exists(window)) {
        fail("the view's window is gone");
        return false;
    }
    PixelBuffer backing = window_backing(window);
    if (!backing.pixels) return true;   // hidden: nothing to show until it is shown again
    // The overlap, with x1 and y1 exclusive. A view 100 wide at left -20 over a backing 60 wide
    // gives x0 = 0 and x1 = 60, so frame columns 20 to 79 are shown.
    const int32_t x0 = std::max<int32_t>(0, left), y0 = std::max<int32_t>(0, top);
    const int32_t x1 = std::min<int32_t>(backing.width, left + view->width);
    const int32_t y1 = std::min<int32_t>(backing.height, top + view->height);
    if (x0 >= x1 || y0 >= y1) return true;
    // The whole frame is read, and the clipping is left to the copy below.
    std::vector<uint8_t> frame(size_t(view->width) * size_t(view->height) * 4);
    if (!gl_view_read(view, 0, 0, view->width, view->height, frame.data())) return false;
    const size_t row_bytes = size_t(x1 - x0) * 4;
    for (int32_t y = y0; y < y1; ++y) {
        // Backing rows run top to bottom, GL's bottom to top.
        const int32_t source_row = view->height - 1 - (y - top);
        // For a view 100 high at top 10, window row 10 takes GL row 99 and window row 109 takes GL
        // row 0. Adding x0 - left skips the columns cut off at the left edge.
        const uint8_t* from = frame.data() + (size_t(source_row) * size_t(view->width) + size_t(x0 - left)) * 4;
        // Steps by the backing's own row_bytes, which need not equal its width times 4.
        uint8_t* to = backing.pixels + size_t(y) * size_t(backing.row_bytes) + size_t(x0) * 4;
        std::memcpy(to, from, row_bytes);
        // A window's pixels are opaque; whatever alpha the frame was cleared with.
        for (size_t i = 3; i < row_bytes; i += 4) to[i] = 0xFF;
    }
    Rect shown;
    shown.top = int16_t(y0);
    shown.left = int16_t(x0);
    shown.bottom = int16_t(y1);
    shown.right = int16_t(x1);
    // Like a buffer swap: the frame is on screen when this returns, also in a loop that
    // draws frame after frame between its looks at the events.
    window_present_now(window, shown);
    return true;
}

// Takes effect at the next gl_initialize that really probes, so after an earlier attempt
// gl_terminate has to come first. An empty text gives an empty list, and starting GL then fails
// with "no EGL platform".
void gl_test_platforms_set(const std::string& platforms_comma_separated)
{
    std::vector<std::string> list;
    size_t start = 0;
    while (start <= platforms_comma_separated.size()) {
        size_t end = platforms_comma_separated.find(',', start);
        if (end == std::string::npos) end = platforms_comma_separated.size();
        // Empty pieces are dropped: "device,,surfaceless" gives two names.
        if (end > start) list.push_back(platforms_comma_separated.substr(start, end - start));
        // Moves past the comma. For the last piece this is one beyond the size, which ends the
        // loop: "default" has 7 characters, so start becomes 8.
        start = end + 1;
    }
    state().platforms = list;
}

// 0 forces "not accelerated", a positive value "accelerated", and a negative one brings back the
// real answer.
void gl_test_accelerated_set(int32_t forced) { state().forced_accelerated = forced; }

} // namespace pl
