// Animation sets and players over arbitrary database bytes: the database becomes a one-library
// set (tracks merged, bound, laid out), a player of it is bound to a tree that holds a node for
// every name it is asked for, and plays frames forwards, backwards, in step mode and in
// blocks; a snapshot captures and gives back the pose. Parametric sets of the database make
// their controllers and trees, which are driven with a few parameter points and played.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/collada/animation/CAnimationFilter.h"
#include "lumora/collada/animation/CAnimationTreeCookie.h"
#include "lumora/collada/animation/CParametricAnimationSet.h"
#include "lumora/collada/animation/CParametricAnimationTree.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSnapShot.h"
#include "lumora/collada/animation/IAnimationTargetRoot.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/scene/node/CEmptySceneNode.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::collada;

namespace {

// Plays the input's animations on a scene tree that grows to fit them. AnyRoot makes a node for
// each new name it is asked for, so channels find a target whatever the file calls them. The entry
// function compiles one set, hangs a player and a snapshot of it on the root and steps them by
// calling animateNode directly. The same root then serves the parametric trees, so animators are
// taken off after each use. On the full path the database and all counted pointers sit in an inner
// block that closes before the shared cache is emptied.
class AnyRoot : public scene::CEmptySceneNode, public IAnimationTargetRoot {
public:
    // The first request for a name makes a node and adds it as a child; later requests return the
    // same node. The size test comes before the lookup: with 4096 names held one more can still be
    // added, but at 4097 even a known name gets null.
    scene::ISceneNode* findAnimatedNode(const char* uid) override
    {
        if (!uid || Nodes.size() > 4096)
            return nullptr;
        // Indexing inserts an empty pointer for a new name, and the reference lets the assignment
        // below fill that map entry in place.
        auto& node = Nodes[uid];
        if (!node) {
            node = new scene::CEmptySceneNode;
            addChild(node);
        }
        return node.get();
    }
    std::map<std::string, boost::intrusive_ptr<scene::CEmptySceneNode>> Nodes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResFileManager* cache = fuzzsupport::ResFileCache();
    {
        CColladaDatabase db(fuzzsupport::MemoryFile(data, size), true);
        if (!db.isLoaded()) {
            cache->unloadAll();
            return 0;
        }
        boost::intrusive_ptr<CAnimationSet> set(new CAnimationSet);
        // The parity of the input size picks the behavior, so a given input repeats the same way:
        // 101 bytes keeps the channel, 100 drops it.
        set->setMismatchBehavior(size % 2 ? EMB_KEEP_CHANNEL : EMB_DROP_CHANNEL);
        set->addAnimationLibrary(db);
        set->compile();
        boost::intrusive_ptr<AnyRoot> root(new AnyRoot);
        boost::intrusive_ptr<CSceneNodeAnimatorSet> player(new CSceneNodeAnimatorSet(set));
        boost::intrusive_ptr<CSceneNodeAnimatorSnapShot> snap(new CSceneNodeAnimatorSnapShot(set));
        root->addAnimator(player);
        root->addAnimator(snap);
        for (float step : {0.0f, 16.7f, 250.0f, -40.0f, 1e6f, -1e9f})
            player->animateNode(root.get(), step);
        player->setInterpolationMode(EIM_STEP);
        player->animateNode(root.get(), 33.0f);
        player->setInterpolationMode(CSceneNodeAnimatorSet::EIM_SNAP);
        player->animateNode(root.get(), 33.0f);
        boost::intrusive_ptr<CAnimationTreeCookie> cookie = player->getCookie();
        if (cookie) {
            // Room for two values plus one byte, so the block is not empty even when the value
            // size is 0; a size of 48 gives 97 bytes.
            std::vector<unsigned char> block(2u * static_cast<std::size_t>(cookie->getValueSize()) + 1u);
            player->computeAnimationValues(10.0f, cookie, block.data(), 1, 2);
            // Holds 64 bytes; tracks with a larger value are skipped below, since
            // getAnimationValue is given no size for the output.
            float value[16];
            for (int t = 0; t < set->getTrackCount() && t < 64; ++t)
                if (set->getValueSizes()[static_cast<std::size_t>(t)] <= sizeof value)
                    player->getAnimationValue(t, 50.0f, value);
        }
        // The capture comes first so that the snapshot's animateNode has a pose to give back.
        snap->captureFrame();
        snap->animateNode(root.get(), 5.0f);
        root->removeAnimators();

        const SCollada* records = db.getRoot();
        // Count comes from the file: a missing root or a count of 0 or less gives no rounds, and 9
        // is cut to 4.
        const int setCount = records && records->ParametricAnimationSets.Count > 0
                                 ? std::min(records->ParametricAnimationSets.Count, 4)
                                 : 0;
        for (int i = 0; i < setCount; ++i) {
            const SParametricAnimationSet* record = db.getParametricAnimationSet(i);
            if (!record)
                continue;
            boost::intrusive_ptr<CParametricAnimationSet> parametric(new CParametricAnimationSet(db, *record));
            const auto trees = db.get(record->Trees);
            for (std::size_t t = 0; t < trees.size() && t < 8; ++t) {
                auto tree = parametric->createAnimationTree(db.text(trees[t].Name));
                if (!tree)
                    continue;
                const int count = static_cast<int>(tree->getWeightsControllers().size());
                // Runs one index past each end on purpose: with two controllers, c takes -1, 0, 1
                // and 2.
                for (int c = -1; c <= count; ++c)
                    for (const core::vector3df& point : {core::vector3df(0.1f, 0.2f, 0.3f), core::vector3df(0, 0, 1),
                                                         core::vector3df(-5, 1e9f, 0)})
                        tree->setWeightsControllerParameter(c, point);
                if (tree->getRootAnimator()) {
                    root->addAnimator(tree->getRootAnimator());
                    for (float step : {0.0f, 16.7f, 500.0f})
                        tree->getRootAnimator()->animateNode(root.get(), step);
                    root->removeAnimators();
                }
            }
        }
    }
    cache->unloadAll();
    return 0;
}
