// Feeds arbitrary bytes to the technique-map reader of a renderer manager that holds two
// renderers ("Alpha" with High and Low, "Beta" with Main, Low and a technique named "*"), then
// walks every row of what was loaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ArchiveFuzz.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/shader/CNullShaderManager.h"

namespace {

using namespace lumora;
using namespace lumora::video;

// Holds a driver whose renderer manager is filled once with two renderers, giving the maps read
// later something to name. Only the driver is kept, since the renderers are reached through its
// manager.
struct Fixture {
    Fixture() : driver(new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)))
    {
        CMaterialRendererManager& m = *driver->getMaterialRendererManager();
        auto* shaders = dynamic_cast<CNullShaderManager*>(driver->getShaderManager());
        boost::intrusive_ptr<const IShader> shader = shaders != nullptr ? shaders->createShader("fuzz") : nullptr;
        // The first string of each row is the renderer's name and the rest are its techniques,
        // which is why the inner loop starts at 1.
        const std::vector<std::vector<const char*>> renderers = {{"Alpha", "High", "Low"}, {"Beta", "Main", "Low", "*"}};
        for (const auto& r : renderers) {
            m.beginMaterialRenderer(r[0], true);
            for (std::size_t t = 1; t < r.size(); ++t) {
                // Calls nest: a pass is added inside an open technique, and a technique inside an
                // open renderer, each closed before the next begins.
                m.beginTechnique(r[t], true);
                m.addRenderPass(shader, detail::renderpass::SRenderState());
                m.endTechnique(false, 0);
            }
            m.endMaterialRenderer();
        }
    }
    boost::intrusive_ptr<CNullDriver> driver;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and then reused, so every input loads into the same manager.
    static Fixture fixture;
    boost::intrusive_ptr<io::IReadFile> file = fuzzsupport::MemoryFile(data, size, "maps.xml");
    CMaterialRendererManager& m = *fixture.driver->getMaterialRendererManager();
    // The result is not looked at; the walk below runs on whatever the manager holds, even if the
    // input was rejected.
    m.loadMaterialTechniqueMaps(file, nullptr);
    volatile unsigned sink = 0;
    for (std::uint32_t map = 0; map < m.getMapCount(); ++map) {
        const unsigned char* const* rows = m.getTechniqueMap(map);
        // Rows are indexed by group, then technique, up to the manager's own totals. The table and
        // each row can be null, so both are tested before being indexed.
        for (std::uint32_t g = 0; rows != nullptr && g < m.getGroupCount(); ++g)
            for (std::uint32_t t = 0; rows[g] != nullptr && t < m.getTechniqueTotal(); ++t)
                sink = sink + rows[g][t];
        if (const char* name = m.getMapName(map))
            sink = sink + static_cast<unsigned char>(name[0]);
    }
    return 0;
}
