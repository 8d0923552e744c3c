/*
 * Keeps the data of one clip segment acquired and links such blocks into a chain, so that the next
 * segment is ready before playback reaches it. The constructor loads first and then registers the
 * block with the streaming manager. grab() and drop() work from a reference count in which 1 means
 * idle: reaching 2 prepares the successor, and falling back to 1 may free a block. getBlock()
 * follows the links to the block that covers a time. A block whose Next is itself has no other
 * segment to prepare.
 */
#include "lumora/collada/animation/CAnimationBlock.h"

#include "lumora/collada/animation/CAnimationStreamingManager.h"
#include "lumora/collada/file/CResFile.h"

#include <algorithm>

namespace lumora::collada {

namespace {

// Resolving null here lets a block built without a clip match a key without one in getBlock(). The
// result is still null when the database has no root.
const SAnimationClip* orDefault(const CColladaDatabase& db, const SAnimationClip* clip)
{
    if (clip)
        return clip;
    const SCollada* root = db.getRoot();
    return root ? &root->DefaultClip : nullptr;
}

} // namespace

// The default clip is taken before registration so the block is filed where lookups find it.
CAnimationBlock::CAnimationBlock(const CColladaDatabase& db, const SAnimationClip* clip, int timeMs)
    : Database(db), Clip(orDefault(db, clip)), Segment(db.getAnimationSegment(timeMs))
{
    load();
    if (CAnimationStreamingManager::Instance)
        CAnimationStreamingManager::Instance->registerAnimationBlock(this);
}

CAnimationBlock::CAnimationBlock(const CColladaDatabase& db, const SAnimationClip* clip,
                                 const SAnimationSegment* segment)
    : Database(db), Clip(orDefault(db, clip)), Segment(segment)
{
    load();
    if (CAnimationStreamingManager::Instance)
        CAnimationStreamingManager::Instance->registerAnimationBlock(this);
}

void CAnimationBlock::load()
{
    if (!Segment)
        return;
    Data = static_cast<const SAnimationData*>(Database.acquire(Segment->Data));
    Acquired = Data != nullptr;
}

CAnimationBlock::~CAnimationBlock()
{
    // Clearing next->Previous first keeps the successor's destructor from writing back into this
    // object. An idle successor is freed too, so one free() can run on down the chain.
    if (Next && Next != this) {
        CAnimationBlock* next = Next;
        Next = nullptr;
        next->Previous = nullptr;
        if (next->ReferenceCount == 1)
            next->free();
    }
    if (Previous && Previous != this) {
        Previous->Next = nullptr;
        Previous = nullptr;
    }
    if (Acquired)
        Database.release(Segment->Data);
}

void CAnimationBlock::grab()
{
    CAnimationStreamingManager* manager = CAnimationStreamingManager::Instance;
    if (manager)
        manager->lock();
    if (++ReferenceCount == 2 && !Next)
        prepareNextBlock();
    if (manager)
        manager->unlock();
}

void CAnimationBlock::drop()
{
    CAnimationStreamingManager* manager = CAnimationStreamingManager::Instance;
    if (manager)
        manager->lock();
    if (--ReferenceCount == 1) {
        // An idle block stays while its predecessor is in use, since it is the one prepared to
        // follow. With A at 2, a B that falls to 1 is kept, but an idle C behind it is freed.
        if (!Previous || Previous->ReferenceCount == 1)
            free();
        else if (Next && Next->ReferenceCount == 1)
            Next->free();
    }
    if (manager)
        manager->unlock();
}

void CAnimationBlock::free()
{
    CAnimationStreamingManager* manager = CAnimationStreamingManager::Instance;
    if (manager) {
        // The lock spans the delete because the destructor changes the neighbours' links and may
        // call free() on the successor, which locks again.
        manager->lock();
        manager->unregisterAnimationBlock(this);
    }
    delete this;
    if (manager)
        manager->unlock();
}

void CAnimationBlock::prepareNextBlock()
{
    if (!Clip || !Segment) {
        Next = this;
        return;
    }
    int t;
    // For a clip from 0 to 100, a segment ending at 40 asks for time 41. The last segment, 41 to
    // 100, asks for 0, so the chain loops. A segment covering the whole clip links to itself,
    // which also stops grab() from trying again.
    if (Segment->EndTime < Clip->End)
        t = Segment->EndTime + 1;
    else if (Segment->FirstTime > Clip->Start)
        t = Clip->Start;
    else {
        Next = this;
        return;
    }
    // A segment ending at 10 with a clip that starts at 50 gives 11, which is moved to 50. The max
    // keeps the clamp bounds in order if End is below Start.
    t = std::clamp(t, Clip->Start, std::max(Clip->Start, Clip->End));
    CAnimationStreamingManager* manager = CAnimationStreamingManager::Instance;
    if (!manager)
        return;
    const SAnimationBlockSearchKey key{&Database, Clip, t};
    CAnimationBlock* next = manager->getAnimationBlock(key);
    if (!next)
        return;
    Next = next;
    if (next == this)
        return;
    // Two blocks of one segment (a time past the clip's end makes a second) may prepare the
    // same successor; only the last keeps the link, so no freed block is left pointed at.
    if (next->Previous && next->Previous != this && next->Previous->Next == next)
        next->Previous->Next = nullptr;
    next->Previous = this;
}

CAnimationBlock* CAnimationBlock::getBlock(const SAnimationBlockSearchKey& key)
{
    if (!key.Database || (key.Database->getResFile() != nullptr) != hasResFile() ||
        orDefault(*key.Database, key.Clip) != Clip)
        return nullptr;
    // Bounded: links of a damaged chain could otherwise send the walk back and forth.
    CAnimationStreamingManager* manager = CAnimationStreamingManager::Instance;
    std::size_t steps = manager ? manager->getBlocks().size() + 1 : 64;
    CAnimationBlock* current = this;
    do {
        if (steps-- == 0)
            return nullptr;
        if (!current->Segment)
            return nullptr;
        if (key.Time < current->Segment->FirstTime)
            current = current->Previous;
        else if (key.Time <= current->Segment->EndTime)
            return current;
        else
            current = current->Next;
    } while (current && current != this);
    return nullptr;
}

} // namespace lumora::collada
