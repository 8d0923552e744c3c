// Skins of arbitrary scene databases: every skin controller's record read into a skin view, and
// each accepted one skinned over its whole weight table, so a record the view lets through can
// never make the skinning loop leave its palette or its weights.
#include "ArchiveFuzz.h"
#include "lumora/collada/skin/SSkinData.h"
#include "lumora/collada/detail/CSoftwareSkinTechnique.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFile.h"

#include <vector>

using namespace lumora;
using namespace lumora::collada;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    boost::intrusive_ptr<CResFile> file(new CResFile("fuzz.lsdb", fuzzsupport::MemoryFile(data, size), false));
    if (!file->isLoaded())
        return 0;
    CColladaDatabase db(file);
    const SCollada* root = db.getRoot();
    if (root == nullptr || root->ControllersOnDemand != 0)
        return 0;
    for (const SController& c : db.get(root->Controllers)) {
        if (c.Kind != ECK_SKIN)
            continue;
        const SSkin* record = db.get(c.Data.as<SSkin>());
        if (record == nullptr)
            continue;
        std::optional<SSkinData> skin = SSkinData::resolve(*file, *record);
        if (!skin)
            continue;
        const std::uint32_t count = skin->WeightVertexCount < 4096 ? skin->WeightVertexCount : 4096;
        std::vector<core::matrix4> palette(skin->JointCount);
        std::vector<float> in(3 * std::size_t(count) + 3, 1.0f), out(in.size());
        detail::SSkinVertexStreams s;
        s.Position = {reinterpret_cast<const std::uint8_t*>(in.data()), 12};
        s.OutPosition = {reinterpret_cast<std::uint8_t*>(out.data()), 12};
        s.Weights = skin->Weights;
        s.WeightStride = skin->weightStride();
        detail::skinVertices(palette.data(), skin->Influences, count, s);
    }
    return 0;
}
