#pragma once
// What the scene object Mesa tests share: the OpenGL ES 2.0 driver for the scene world, and an
// effect drawing plain green with the shaders written beside the models.
#include "gameplay/scene/SceneTestWorld.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"

namespace flatmodels {

inline char const* const kVertex = R"(attribute vec4 position;
uniform mat4 WorldViewProjection;
void main() { gl_Position = WorldViewProjection * position; }
)";
inline char const* const kFragment = R"(precision mediump float;
void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }
)";

// The shader files the effect names, as game data.
inline std::vector<std::pair<std::string, std::string>> Shaders()
{
    return {{"data/shaders/green.vert", kVertex}, {"data/shaders/green.frag", kFragment}};
}

inline scenetest::lsdb::Effect Green()
{
    scenetest::lsdb::Effect e;
    e.Id = "Green";
    scenetest::lsdb::Pass pass;
    pass.VertexProgram = std::string("green.vert");
    pass.FragmentProgram = std::string("green.frag");
    e.Profiles[1].Techniques.push_back(scenetest::lsdb::Technique{"t0", {pass}});
    return e;
}

inline boost::intrusive_ptr<lumora::video::IVideoDriver> MakeGL(lumora::IDevice* device)
{
    return lumora::video::createOpenGLES2Driver(device);
}

// One frame of the scene manager on a black screen, as the program draws it.
inline void DrawFrame(lumora::video::IVideoDriver& driver, CustomSceneManager& manager)
{
    driver.setClearColor(lumora::video::SColor(255, 0, 0, 0));
    driver.beginScene();
    driver.clearBuffers(lumora::video::COpenGLES2Driver::ECF_COLOR | lumora::video::COpenGLES2Driver::ECF_DEPTH);
    manager.update(16.0f, false);
    manager.drawAll();
    driver.endScene();
}

} // namespace flatmodels
