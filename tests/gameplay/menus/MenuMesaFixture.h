#pragma once
// The menus drawn for real: a Mesa context, the engine's OpenGL ES 2.0 driver in the test's
// environment, a menu manager over it, the window read back after each drawn frame (rows from
// the top) and touches fed in screen pixels.
#include "MenuTestSupport.h"

#include "Menus/MenuManager.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace menutest {

using Rgb = std::array<int, 3>;

inline constexpr int kW = 1024;
inline constexpr int kH = 600;

class MenuMesaFixture : public ::testing::Test {
public:
    void SetUp() override
    {
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = lumora::video::createOpenGLES2Driver(context.Device());
        ASSERT_TRUE(driver);
        env.driver = driver.get();
        manager = std::make_unique<MenuManager>(&env);
    }
    void TearDown() override { manager.reset(); }

    void Frame()
    {
        glViewport(0, 0, kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        manager->Draw(0, 0, kW, kH, false);
        glFinish();
        pixels.assign(static_cast<std::size_t>(kW) * kH * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    Rgb At(int x, int y) const
    {
        std::size_t const i = (static_cast<std::size_t>(kH - 1 - y) * kW + static_cast<std::size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool Near(Rgb a, Rgb b, int tolerance = 6)
    {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(a[c] - b[c]) > tolerance)
                return false;
        }
        return true;
    }
    void Touch(float x, float y, bool pressed)
    {
        env.touches = {{x, y, pressed}};
        manager->Update(0);
    }

    vntest::GLTestContext context;
    boost::intrusive_ptr<lumora::video::COpenGLES2Driver> driver;
    vntest::TempDir dir;
    FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    std::vector<std::uint8_t> pixels;
};


} // namespace menutest
