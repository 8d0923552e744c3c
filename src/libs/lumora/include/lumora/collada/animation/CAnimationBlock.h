#pragma once
// One loaded segment of one clip's key data, shared by everyone who plays that clip over that
// span of time. The streaming manager's registry holds one count on every live block; each
// player (or particle system) holding it adds one. A block that starts being held prepares the
// block that follows it in its clip, so the data is there before playback reaches it.
//
// The key data is read from the database's on-demand tail, whose relocations the file layer
// checks; a missing or damaged segment leaves the block without data (and logs why).
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/SAnimation.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::collada {

struct SAnimationBlockSearchKey {
    const CColladaDatabase* Database = nullptr;
    const SAnimationClip* Clip = nullptr;
    int Time = 0; // ms
};

class CAnimationBlock {
public:
    // The block of the segment that covers timeMs; a null clip means the database's default.
    CAnimationBlock(const CColladaDatabase& db, const SAnimationClip* clip, int timeMs);
    CAnimationBlock(const CColladaDatabase& db, const SAnimationClip* clip, const SAnimationSegment* segment);
    CAnimationBlock(const CAnimationBlock&) = delete;
    CAnimationBlock& operator=(const CAnimationBlock&) = delete;

    void grab();
    void drop();
    // Leaves the registry and deletes the block (with its unheld prepared successors).
    void free();
    // The block of this chain (this, its predecessors or successors) that covers the key's
    // time; null when the key names another clip or no block of the chain covers it.
    CAnimationBlock* getBlock(const SAnimationBlockSearchKey& key);
    void prepareNextBlock();

    int getReferenceCount() const { return ReferenceCount; }
    const CColladaDatabase& getDatabase() const { return Database; }
    const SAnimationClip* getClip() const { return Clip; }
    const SAnimationSegment* getSegment() const { return Segment; }
    // The segment's key data, or null when it could not be read.
    const SAnimationData* getData() const { return Data; }
    CAnimationBlock* getNext() const { return Next; }
    CAnimationBlock* getPrevious() const { return Previous; }
    bool hasResFile() const { return Database.getResFile() != nullptr; }
    // Whether the segment covers t, both ends included.
    bool covers(int t) const { return Segment && Segment->FirstTime <= t && t <= Segment->EndTime; }

private:
    ~CAnimationBlock();
    void load();

    int ReferenceCount = 0;
    CColladaDatabase Database;
    const SAnimationClip* Clip = nullptr;
    const SAnimationSegment* Segment = nullptr;
    const SAnimationData* Data = nullptr;
    bool Acquired = false;
    CAnimationBlock* Next = nullptr;     // not counted
    CAnimationBlock* Previous = nullptr; // not counted

    friend class CAnimationStreamingManager;
};

// Holders (boost::intrusive_ptr<CAnimationBlock>) count through grab and drop.
inline void intrusive_ptr_add_ref(CAnimationBlock* block) { block->grab(); }
inline void intrusive_ptr_release(CAnimationBlock* block) { block->drop(); }

} // namespace lumora::collada
