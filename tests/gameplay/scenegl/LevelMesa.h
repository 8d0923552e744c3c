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
#include "lumora/os/Timer.h"
#include "lumora/scene/node/CMeshSceneNode.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/mesh/IMesh.h"

#include <gtest/gtest.h>

#include <string>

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

    // A node of the mesh under parent, placed and scaled.
    boost::intrusive_ptr<lumora::scene::ISceneNode> Node(lumora::scene::ISceneNode* parent,
                                                         boost::intrusive_ptr<lumora::scene::IMesh> const& mesh,
                                                         std::string const& name, lumora::core::vector3df const& at,
                                                         lumora::core::vector3df const& scale)
    {
        boost::intrusive_ptr<lumora::scene::ISceneNode> node(
            new lumora::scene::CMeshSceneNode(mesh, -1, at, lumora::core::quaternion(), scale));
        node->setName(name.c_str());
        parent->addChild(node);
        node->updateAbsolutePosition(true);
        return node;
    }

    // One frame of the scene manager's own: update, then the whole draw pass.
    void DrawFrame()
    {
        lumora::os::Timer::tick();
        driver->setClearColor(lumora::video::SColor(255, 0, 0, 0));
        driver->beginScene();
        driver->clearBuffers(lumora::video::COpenGLES2Driver::ECF_COLOR | lumora::video::COpenGLES2Driver::ECF_DEPTH);
        manager->update(16.0f, false);
        manager->drawAll();
        driver->endScene();
    }

    ::testing::AssertionResult PixelAt(lumora::core::vector3df const& p, vntest::Pixel want)
    {
        // The projection counts rows from the bottom, as OpenGL does.
        auto const xy = testsupport::ProjectToScreen(*manager->getActiveCamera(), p);
        return vntest::GLPixelIs(xy[0], xy[1], want);
    }

    vntest::GLTestContext context;
    vntest::GLRecorder recorder{vntest::GLRecorder::kForwardToSystem};
    boost::intrusive_ptr<lumora::video::IVideoDriver> driver;
    boost::intrusive_ptr<CustomSceneManager> manager;
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> renderer;
    unsigned short tintId = 0xFFFF;
};

} // namespace roomlevel
