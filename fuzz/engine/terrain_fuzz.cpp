// Terrain height maps over arbitrary bytes: the first bytes choose the field size, patch size,
// smoothing and a few queries, the rest are the grey pixels of the image (or, with the first bit
// set, the whole input is handed over as the file). The field is loaded, smoothed, given
// arbitrary patch levels and asked for heights, patch indices and the per-frame index list.
#include "ArchiveFuzz.h"
#include "lumora/scene/manager/CSceneManager.h"
#include "lumora/scene/terrain/CTerrainSceneNode.h"
#include "lumora/scene/culling/CSceneGraphCuller.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/image/CImage.h"
#include "lumora/video/texture/CTextureManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string GreyTga(int size, const uint8_t* pixels, size_t count)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(size);
    t[14] = static_cast<char>(size);
    t[16] = 32;
    t[17] = 0x28;
    for (int i = 0; i < size * size; ++i) {
        const char g = count != 0 ? static_cast<char>(pixels[static_cast<size_t>(i) % count]) : 0;
        t += std::string{g, g, g, static_cast<char>(255)};
    }
    return t;
}

float FloatAt(const uint8_t* data, size_t size, size_t at)
{
    float f = 0.0f;
    if (at + 4 <= size)
        std::memcpy(&f, data + at, 4);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumora;
    using namespace lumora::scene;
    if (size < 8)
        return 0;
    static boost::intrusive_ptr<video::IVideoDriver> driver(new video::CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)));
    static boost::intrusive_ptr<CSceneManager> manager(
        new CSceneManager(driver, nullptr, new CSceneGraphCuller(), nullptr, nullptr, nullptr));

    const E_TERRAIN_PATCH_SIZE patches[] = {ETPS_9, ETPS_17, ETPS_33, ETPS_65, ETPS_129};
    const E_TERRAIN_PATCH_SIZE patch = patches[data[1] % 5];
    const int maxLOD = static_cast<int8_t>(data[2]);
    boost::intrusive_ptr<CTerrainSceneNode> terrain(new CTerrainSceneNode(
        nullptr, -1, static_cast<unsigned>(data[3]) << 16 | data[4], maxLOD, patch));
    manager->getRootSceneNode()->addChild(terrain);

    boost::intrusive_ptr<io::IReadFile> file;
    if (data[0] & 1) {
        // Any image format; large fields are accepted by design and only slow the runs down.
        if (boost::intrusive_ptr<video::CImage> image =
                driver->getTextureManager()->createImageFromFile(fuzzsupport::MemoryFile(data + 8, size - 8)))
            if (image->getDimension().Width > 300)
                return 0;
        file = fuzzsupport::MemoryFile(data + 8, size - 8);
    } else {
        const std::string tga = GreyTga(2 + data[5] % 70, data + 8, size - 8);
        file = fuzzsupport::MemoryFile(reinterpret_cast<const uint8_t*>(tga.data()), tga.size());
    }
    terrain->overrideLODDistance(static_cast<int8_t>(data[6]), FloatAt(data, size, 8));
    if (terrain->loadHeightMap(file, video::SColor(0xFFFFFFFFu), data[7] % 4)) {
        std::vector<int> levels;
        const int count = terrain->getCurrentLODOfPatches(levels);
        for (int i = 0; i < count; ++i)
            levels[static_cast<size_t>(i)] = static_cast<int8_t>(data[(8 + i) % size]) % 10;
        terrain->setCurrentLODOfPatches(levels);
        terrain->preRenderIndicesCalculations();
        std::vector<std::uint32_t> indices;
        terrain->getIndicesForPatch(indices, data[5] % 4, data[6] % 4, static_cast<int8_t>(data[7]) % 6);
        terrain->getIndicesForPatch(indices, 0, 0, -1);
        volatile float h = terrain->getHeight(FloatAt(data, size, 12), FloatAt(data, size, 16));
        (void)h;
        terrain->scaleTexture(FloatAt(data, size, 20), FloatAt(data, size, 24));
        terrain->setScale(core::vector3df(FloatAt(data, size, 28), 1.0f, 2.0f));
    }
    terrain->remove();
    return 0;
}
