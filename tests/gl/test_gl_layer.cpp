// The GL layer: a headless compatibility-profile context, its framebuffer, the copy
// into a window's backing image, and what a machine without EGL gets.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "em_error_mgr.h"
#include "ogl_wnd.h"
#include "pl_gl.h"
#include "pl_window.h"

namespace {

// Reads the whole log file at each call. A file that cannot be opened gives an empty text, so a
// search in it fails instead of throwing.
std::string log_text()
{
    std::ifstream in(std::string(em_log_folder_get()) + "/OV log 2");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(GlLayer, MakesAHeadlessCompatibilityContextAndLogsItsRenderer)
{
    ASSERT_TRUE(pl::gl_initialize()) << pl::gl_failure_text();
    EXPECT_FALSE(pl::gl_renderer_name().empty());
    // Without a display or a hardware device the contexts come from Mesa's surfaceless
    // platform and its software rasteriser.
    if (pl::gl_platform_name() == "surfaceless") {
        EXPECT_FALSE(pl::gl_accelerated());
    }

    pl::GlView* view = pl::gl_view_create(64, 32);
    ASSERT_NE(view, nullptr) << pl::gl_failure_text();
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // The profile mask is defined from OpenGL 3.2 on, so an older context is not judged by it.
    // atof reads the leading number and stops at the text after it.
    if (std::atof(pl::gl_version_text().c_str()) >= 3.2) {
        EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
    }
    // Fixed-function calls of a core profile would fail here.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLuint names[4];
    // The selection buffer has to be set before GL_SELECT is entered, or glRenderMode raises an
    // error.
    glSelectBuffer(4, names);
    // glRenderMode returns the result of the mode being left: 0 for render mode, then 0 hits for
    // select mode, since nothing was drawn.
    EXPECT_EQ(glRenderMode(GL_SELECT), 0);
    EXPECT_EQ(glRenderMode(GL_RENDER), 0);
    // GL keeps an error until it is read, so this one check covers the fixed-function calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    int32_t width = 0, height = 0;
    pl::gl_view_size(view, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    pl::gl_view_dispose(view);

    ogl_library_startup_log();
    EXPECT_NE(log_text().find("OpenGL: " + pl::gl_renderer_name()), std::string::npos) << log_text();
}

TEST(GlLayer, ViewsOfTheShareGroupKeepTheirOwnState)
{
    pl::GlView* a = pl::gl_view_create(8, 8);
    pl::GlView* b = pl::gl_view_create(8, 8);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(pl::gl_view_make_current(a));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(pl::gl_view_make_current(b));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4];
    // b is current here, so the read has to reach a's framebuffer by itself. The bytes come as
    // blue, green, red, alpha: red is at index 2 and blue at index 0.
    ASSERT_TRUE(pl::gl_view_read(a, 4, 4, 1, 1, pixel));
    EXPECT_EQ(pixel[2], 255) << "a's red survives b's clear";
    EXPECT_EQ(pixel[0], 0);
    ASSERT_TRUE(pl::gl_view_read(b, 4, 4, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 255);
    pl::gl_view_dispose(a);
    pl::gl_view_dispose(b);
}

TEST(GlLayer, AMultisampledFrameIsResolvedBeforeItIsRead)
{
    pl::GlView* view = pl::gl_view_create(16, 16);
    ASSERT_NE(view, nullptr);
    // The result is the number of samples granted, which may be lower than the 4 asked for, down
    // to 0. The test must hold with or without multisampling.
    const int32_t samples = pl::gl_view_samples_set(view, 4);
    EXPECT_GE(samples, 0);
    EXPECT_LE(samples, 4);
    // The clear goes to the view just created, which is current without a separate call.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4];
    ASSERT_TRUE(pl::gl_view_read(view, 8, 8, 1, 1, pixel));
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[3], 255);
    pl::gl_view_dispose(view);
}

TEST(GlLayer, NoEglPlatformMeansNoContextAndAReason)
{
    ogl_library_ptr->test_reset();
    pl::gl_test_platforms_set("");
    EXPECT_FALSE(pl::gl_initialize());
    EXPECT_NE(pl::gl_failure_text().find("no OpenGL context"), std::string::npos);
    EXPECT_EQ(pl::gl_view_create(8, 8), nullptr);
    EXPECT_FALSE(ogl_library_ptr->ready_f());
    EXPECT_FALSE(ogl_library_ptr->version_get_f());
    // Without a context the version queries report failure and 0 instead of calling into GL.
    EXPECT_EQ(ogl_library_ptr->major_version_get_f(), 0);
    ogl_library_startup_log();
    EXPECT_NE(log_text().find("OpenGL: none"), std::string::npos);

    // The platform list applies to the whole process, so it is put back for later tests. The reset
    // comes after it, so that ready_f tries again with the new list instead of keeping the
    // failure.
    pl::gl_test_platforms_set("device,default,surfaceless");
    ogl_library_ptr->test_reset();
    EXPECT_TRUE(ogl_library_ptr->ready_f());
    EXPECT_TRUE(ogl_library_ptr->version_get_f());
}
