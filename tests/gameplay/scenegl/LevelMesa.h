#pragma once
// What the Mesa tests of drawn levels share: the game's scene manager on the OpenGL ES 2.0
// driver (its GL calls recorded on their way to Mesa), a one-colour shader, cubes in that
// colour, and the screen pixel a world point falls on.
#include "gameplay/scene/RoomLevel.h"
#include "support/GLRecorder.h"
#include "support/GLSLRenderer.h"
#include "support/GLTestContext.h"
#include "support/MesaPixels.h"
#include "support/MesaScene.h"

#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/core/Init.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/IMesh.h"

#include <gtest/gtest.h>

namespace roomlevel {

class LevelMesa : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumora::init();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        driver = lumora::video::createOpenGLES2Driver(context.Device(), recorder.table());
        ASSERT_TRUE(driver);
        manager = new CustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
        static char const* const vertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
        static char const* const fragment = R"(precision mediump float;
uniform vec4 tint;
void main() { gl_FragColor = vec4(tint.rgb, 1.0); }
)";
        renderer = testsupport::makeGLSLRenderer(static_cast<lumora::video::COpenGLES2Driver&>(*driver), "LevelTint",
                                                 vertex, fragment);
        ASSERT_TRUE(renderer);
        tintId = renderer->getParameterID("tint");
        ASSERT_NE(tintId, 0xFFFF);
    }
    void TearDown() override
    {
        if (manager) {
            manager->setActiveCamera(nullptr);
            manager->clear();
        }
        manager.reset();
        renderer.reset();
        driver.reset();
        lumora::exit();
    }

    // A cube of edge size around its origin, in one colour.
    boost::intrusive_ptr<lumora::scene::IMesh> TintedCube(float size, float r, float g, float b)
    {
        auto mesh = lumora::scene::createCubeMesh(1u << lumora::video::EVA_POSITION, driver.get(), size,
                                                  lumora::video::EBU_STATIC);
        boost::intrusive_ptr<lumora::video::CMaterial> material = lumora::video::CMaterial::allocate(renderer, nullptr);
        material->setParameter(tintId, 0u, lumora::core::vector4d<float>(r, g, b, 1));
        for (std::uint32_t i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->setMaterial(i, material, nullptr);
        return mesh;
    }

    ::testing::AssertionResult PixelAt(lumora::core::vector3df const& p, vntest::Pixel want)
    {
        auto const xy = testsupport::ProjectToScreen(*manager->getActiveCamera(), p);
        return vntest::ScreenPixelIs(xy[0], xy[1], want);
    }

    vntest::GLTestContext context;
    vntest::GLRecorder recorder{vntest::GLRecorder::kForwardToSystem};
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> renderer;
    unsigned short tintId = 0xFFFF;
};

} // namespace roomlevel
