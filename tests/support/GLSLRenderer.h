#pragma once

#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/SRenderPass.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::video {
class COpenGLES2Driver;
}

namespace testsupport {

// A material renderer of one technique ("main") with one pass drawn by a GLSL ES program built
// from the two sources; null when the program does not link or the renderer cannot be made.
boost::intrusive_ptr<lumora::video::CMaterialRenderer>
makeGLSLRenderer(lumora::video::COpenGLES2Driver& driver, const char* name, const char* vertexSource,
                 const char* fragmentSource,
                 const lumora::video::detail::renderpass::SRenderState& state = {});

} // namespace testsupport
