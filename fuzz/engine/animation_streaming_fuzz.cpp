// Streamed animation segments over arbitrary database bytes: blocks of every clip are held at
// times through and past each clip, with a small segment cache, so the chain of prepared
// blocks, freeing, eviction and every segment's checked relocations are exercised.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"

using namespace lumora;
using namespace lumora::collada;

namespace {
volatile std::uint32_t Sink;

void walk(CAnimationStreamingManager& manager, const CColladaDatabase& db, const SAnimationClip* clip)
{
    boost::intrusive_ptr<CAnimationBlock> holder;
    const int start = clip ? clip->Start : 0;
    const int end = clip ? clip->End : 1000;
    const long long span = static_cast<long long>(end) - start;
    for (int i = -1; i <= 9; ++i) {
        const long long t = start + span * i / 8;
        if (t < INT32_MIN || t > INT32_MAX)
            continue;
        manager.getAnimationBlock({&db, clip, static_cast<int>(t)}, holder);
        if (holder && holder->getData()) {
            auto arrays = db.get(holder->getData()->Arrays[0].Data, 1);
            if (!arrays.empty())
                Sink = arrays[0];
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResFileManager* cache = fuzzsupport::ResFileCache();
    {
        CAnimationStreamingManager manager;
        manager.setCacheLimit(64);
        boost::intrusive_ptr<io::IReadFile> file = fuzzsupport::MemoryFile(data, size);
        boost::intrusive_ptr<CResFile> loaded = cache->get(file, nullptr, true, false);
        if (loaded) {
            CColladaDatabase db(loaded);
            walk(manager, db, nullptr);
            int budget = 16;
            for (const SAnimationClip& clip : db.getAnimationClipLibrary()) {
                if (--budget < 0)
                    break;
                walk(manager, db, &clip);
            }
            manager.release(&db);
        }
    }
    cache->unloadAll();
    return 0;
}
