// The pink wireframe fallback on the OpenGL ES 2.0 driver (Mesa on a surfaceless pbuffer): its
// program is compiled from in-memory sources, so a renderer that could not be built still draws.
#include "support/GLTestContext.h"

#include "lumora/core/Init.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/video/gles2/CGLSLShaderManager.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;

namespace {

class PinkDevice : public IDevice {
public:
    explicit PinkDevice(io::IFileSystem* fs) : IDevice(Parameters()) { FileSystem = fs; }

    static SCreationParameters Parameters()
    {
        SCreationParameters p;
        p.windowWidth = 1024;
        p.windowHeight = 600;
        return p;
    }
};

} // namespace

TEST(PinkRendererGL, EmptyRendererDrawsWithTheCompiledPinkProgram)
{
    lumora::init();
    {
        vntest::GLTestContext context;
        if (!context.Ready()) {
            lumora::exit();
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        }
        iotest::DataFolder data;
        boost::intrusive_ptr<io::CVnfFileSystem> fs(new io::CVnfFileSystem(data.Fs()));
        boost::intrusive_ptr<PinkDevice> device(new PinkDevice(fs.get()));
        boost::intrusive_ptr<COpenGLES2Driver> driver = createOpenGLES2Driver(device.get(), nullptr);
        ASSERT_TRUE(driver);
        CMaterialRendererManager* m = driver->getMaterialRendererManager();
        ASSERT_NE(m, nullptr);

        ASSERT_TRUE(m->beginMaterialRenderer("Nothing", true));
        const unsigned short id = m->endMaterialRenderer();
        boost::intrusive_ptr<CMaterialRenderer> r = m->get(id);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->getTechniqueCount(), 1);
        const SRenderPass& pass = r->getRenderPass(0, 0);
        ASSERT_TRUE(pass.Shader);
        EXPECT_TRUE(pass.Shader->isValid());
        EXPECT_EQ(pass.Shader->getName(), "Pink Bad Shader");
        EXPECT_EQ(driver->getShaderManager()->getId("Pink Bad Shader"), pass.Shader->getID());
        EXPECT_EQ(pass.RenderState.Word1, 0x00185007u);
        // Its only uniform is supplied by the driver: nothing to bind.
        EXPECT_EQ(CMaterialRenderer::getBindableParameterCount(pass.Shader.get()), 0);

        // A second fallback reuses the filed program.
        boost::intrusive_ptr<CMaterialRenderer> again = m->createPinkWireFrameMaterialRenderer("Other");
        ASSERT_TRUE(again);
        EXPECT_EQ(again->getRenderPass(0, 0).Shader, pass.Shader);
        r.reset();
        again.reset();
        driver.reset();
    }
    lumora::exit();
}
