// The engine device made over an application with a real OpenGL ES 2.0 context (Mesa on a
// surfaceless pbuffer): it makes the OpenGL ES 2.0 driver and runs frames whose clears are
// read back, with graphics tasks from another thread run on the thread that has the context.
// A frame also draws with a shader of its own, so that Mesa compiles (LLVM) and rasterises
// (its own threads) under the leak checker.
#include "support/GLTestContext.h"

#include "lumora/device/CVnfDevice.h"
#include "lumora/os/Timer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace lumora;
using namespace lumora::video;

namespace {

// Reads one pixel of the current framebuffer as red, green, blue, alpha. It must run on the thread
// that has the context, and y counts from the bottom row as OpenGL does. The array starts at zero,
// so a read that fails gives zeros.
std::array<unsigned char, 4> ReadPixel(int x, int y)
{
    std::array<unsigned char, 4> p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

TEST(DeviceMesa, RunsFramesWithTheOpenGLES2Driver)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<IDevice> device = createDeviceEx(context.App());
    ASSERT_TRUE(device);
    EXPECT_EQ(device->getCreationParameters().driverType, EDT_OGLES2_ONLY); // the application asks for 2
    auto* driver = dynamic_cast<COpenGLES2Driver*>(device->getVideoDriver());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->getDevice(), device.get());
    EXPECT_EQ(driver->getCurrentRenderTarget()->getSize(), core::dimension2d<int>(1024, 600));
    EXPECT_NE(device->getSceneManager(), nullptr);
    EXPECT_NE(device->getGUIEnvironment(), nullptr);

    // A worker queues work that needs the context; the frame runs it where the context is.
    EGLContext seen = EGL_NO_CONTEXT;
    // A default id stands for no thread, so the comparison at the end also fails if the task never
    // ran.
    std::thread::id ranOn;
    std::thread worker([&] {
        (new task::CCpuGraphicsTask(
             [&] {
                 seen = eglGetCurrentContext();
                 ranOn = std::this_thread::get_id();
             },
             true))
            ->push();
    });
    // Joined before the first run, so the task is already queued when frame 0 starts. The captured
    // locals are written later, inside run on this thread, and need no lock.
    worker.join();

    const std::uint32_t ticks = os::Timer::getTickCount();
    const SColor colours[] = {SColor(255, 255, 0, 0), SColor(255, 0, 255, 0), SColor(255, 0, 0, 255)};
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(device->run());
        EXPECT_EQ(os::Timer::getTickCount(), ticks + frame + 1);
        driver->setClearColor(colours[frame]);
        ASSERT_TRUE(driver->beginScene());
        driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
        ASSERT_TRUE(driver->endScene());
        // Read before swapBuffers, while the frame is still in the buffer it was drawn to. (512,
        // 300) is the middle of the 1024 by 600 target.
        const std::array<unsigned char, 4> centre = ReadPixel(512, 300);
        EXPECT_EQ(std::uint32_t{centre[0]}, colours[frame].getRed()) << "frame " << frame;
        EXPECT_EQ(std::uint32_t{centre[1]}, colours[frame].getGreen()) << "frame " << frame;
        EXPECT_EQ(std::uint32_t{centre[2]}, colours[frame].getBlue()) << "frame " << frame;
        EXPECT_TRUE(driver->swapBuffers(0));
    }
    EXPECT_EQ(driver->getFrameNumber(), 3u);
    EXPECT_EQ(seen, context.App()->GetPlatformInfos().context);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Compiles one zero-terminated source and returns the shader, which the caller must delete. A
// failure is only an EXPECT because gtest's ASSERT macros need a function returning void; the
// caller's link check then stops the test.
GLuint Compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return shader;
}

TEST(DeviceMesa, FrameDrawsATriangleThroughMesa)
{
    vntest::GLTestContext context;
    VNTEST_REQUIRE_GL(context);
    boost::intrusive_ptr<IDevice> device = createDeviceEx(context.App());
    ASSERT_TRUE(device);
    auto* driver = dynamic_cast<COpenGLES2Driver*>(device->getVideoDriver());
    ASSERT_NE(driver, nullptr);

    GLuint program = glCreateProgram();
    GLuint vs = Compile(GL_VERTEX_SHADER, "attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }");
    GLuint fs = Compile(GL_FRAGMENT_SHADER,
                        "precision mediump float; uniform vec4 c; void main() { gl_FragColor = c; }");
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // A bound location takes effect at the next link, so this comes before glLinkProgram. Location
    // 0 is the one the vertex pointer uses below.
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);

    ASSERT_TRUE(device->run());
    driver->setClearColor(SColor(255, 0, 0, 0));
    ASSERT_TRUE(driver->beginScene());
    driver->clearBuffers(COpenGLES2Driver::ECF_COLOR | COpenGLES2Driver::ECF_DEPTH);
    // The left half of the screen: x from -1 to 0.
    const float corners[] = {-1.0f, -1.0f, 0.0f, -1.0f, 0.0f, 1.0f, -1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 1.0f};
    // Each of these states could drop or change the triangles, so they are set here instead of
    // relying on what the driver left behind.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, 1024, 600);
    // With no buffer bound, the last argument of glVertexAttribPointer is an address in client
    // memory; with one bound it would be an offset into it. The corners array must therefore live
    // until glDrawArrays.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(program);
    // glUniform4f writes to the program in use, so glUseProgram has to come first.
    glUniform4f(glGetUniformLocation(program, "c"), 1.0f, 0.5f, 0.0f, 1.0f);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glDisableVertexAttribArray(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Column 256 maps to x of about -0.5, inside the drawn half, and 768 to about 0.5, where only
    // the black clear shows.
    const std::array<unsigned char, 4> drawn = ReadPixel(256, 300);
    const std::array<unsigned char, 4> cleared = ReadPixel(768, 300);
    EXPECT_EQ(drawn[0], 255);
    // 0.5 * 255 is 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(drawn[1], 128, 1);
    EXPECT_EQ(drawn[2], 0);
    EXPECT_EQ(cleared[0], 0);
    EXPECT_EQ(cleared[1], 0);
    ASSERT_TRUE(driver->endScene());
    EXPECT_TRUE(driver->swapBuffers(0));

    // OpenGL puts off deleting a program in use and a shader still attached, so the program is
    // released first, then deleted, which detaches the shaders.
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
}

} // namespace
