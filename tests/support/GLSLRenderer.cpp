/*
 * Wraps a vertex and a fragment source in shader code objects, joins them into one program and
 * registers it with the driver's shader manager, then builds a material renderer around it in the
 * renderer manager's begin, add and end order.
 */
#include "support/GLSLRenderer.h"

#include "lumora/video/gles2/COpenGLES2Driver.h"
#include "lumora/video/gles2/CGLSLShader.h"
#include "lumora/video/gles2/CGLSLShaderCode.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/shader/IShaderManager.h"

namespace testsupport {

using namespace lumora::video;

boost::intrusive_ptr<CMaterialRenderer> makeGLSLRenderer(COpenGLES2Driver& driver, const char* name,
                                                         const char* vertexSource, const char* fragmentSource,
                                                         const detail::renderpass::SRenderState& state)
{
    // No count goes along with the array, so the null entry marks its end.
    const char* vs[] = {vertexSource, nullptr};
    const char* fs[] = {fragmentSource, nullptr};
    boost::intrusive_ptr<CGLSLShaderCode> v(new CGLSLShaderCode("v", vs, EST_GLSL_ES_VERTEX, &driver, false, true));
    boost::intrusive_ptr<CGLSLShaderCode> f(new CGLSLShaderCode("f", fs, EST_GLSL_ES_FRAGMENT, &driver, false, true));
    IShaderManager* shaders = driver.getShaderManager();
    boost::intrusive_ptr<IShader> program(new CGLSLShader(shaders->getNextId(), name, v, f, &driver, true));
    // Checked before addShader, so an invalid program is never registered and is dropped by its
    // pointer on return.
    if (!program->isValid())
        return nullptr;
    shaders->addShader(program);
    CMaterialRendererManager& m = *driver.getMaterialRendererManager();
    if (!m.beginMaterialRenderer(name, true))
        return nullptr;
    m.beginTechnique("main", true);
    if (!m.addRenderPass(program, state))
        return nullptr;
    m.endTechnique(true, 0);
    // What endMaterialRenderer returns is the key by which get finds the finished renderer.
    return m.get(m.endMaterialRenderer());
}

} // namespace testsupport
