/*
 * Keeps a sorted registry of animation blocks and a size-limited cache that holds on to loaded
 * segment data. A request for a clip and time searches the registry and makes a new block when
 * none serves. Registering puts a block in its sorted place and, if its read was what loaded the
 * data, adds a cache entry with its own count on that data. Lookups and registration run under one
 * re-entrant lock.
 */
#include "lumora/collada/animation/CAnimationStreamingManager.h"

#include "lumora/collada/file/CResFile.h"
#include "lumora/os/Printer.h"

#include <algorithm>
#include <functional>

namespace lumora::collada {

CAnimationStreamingManager* CAnimationStreamingManager::Instance = nullptr;

namespace {

// Blocks without a file first, then by clip address, then by segment start.
bool blockBefore(const CAnimationBlock* a, const CAnimationBlock* b)
{
    if (a->hasResFile() != b->hasResFile())
        return !a->hasResFile();
    // std::less gives a total order even for pointers to unrelated objects, which plain < does not
    // promise.
    if (a->getClip() != b->getClip())
        return std::less<const SAnimationClip*>()(a->getClip(), b->getClip());
    const int sa = a->getSegment() ? a->getSegment()->FirstTime : 0;
    const int sb = b->getSegment() ? b->getSegment()->FirstTime : 0;
    return sa < sb;
}

const SAnimationClip* keyClip(const SAnimationBlockSearchKey& key)
{
    if (key.Clip)
        return key.Clip;
    const SCollada* root = key.Database->getRoot();
    return root ? &root->DefaultClip : nullptr;
}

// Whether the block is before the key in the registry's order.
bool beforeKey(const CAnimationBlock* block, const SAnimationBlockSearchKey& key, const SAnimationClip* clip)
{
    const bool keyHasFile = key.Database->getResFile() != nullptr;
    if (block->hasResFile() != keyHasFile)
        return !block->hasResFile();
    if (block->getClip() != clip)
        return std::less<const SAnimationClip*>()(block->getClip(), clip);
    // Take segments 0 to 99 and 100 to 199 and key time 150: the first ends before 150 and is
    // passed over, the second stops the search.
    return block->getSegment() && block->getSegment()->EndTime < key.Time;
}

// The block serves the key: same clip, and the time lies in its segment or outside the clip.
bool serves(const CAnimationBlock* block, const SAnimationBlockSearchKey& key, const SAnimationClip* clip)
{
    if (block->hasResFile() != (key.Database->getResFile() != nullptr) || block->getClip() != clip)
        return false;
    if (block->covers(key.Time))
        return true;
    return clip && (key.Time < clip->Start || key.Time > clip->End);
}

} // namespace

CAnimationStreamingManager::CAnimationStreamingManager()
{
    Instance = this;
}

CAnimationStreamingManager::~CAnimationStreamingManager()
{
    if (Instance == this)
        Instance = nullptr;
    while (!Cache.empty())
        dropEntry(Cache.begin());
    // Blocks nobody holds go now; held ones are freed by their holders' last drop.
    Instance = this;
    // A count of 1 is the registry's own. The scan starts over after each free, so no iterator is
    // used past a call that can change Blocks.
    for (bool freed = true; freed;) {
        freed = false;
        for (CAnimationBlock* block : Blocks)
            if (block->ReferenceCount == 1) {
                block->free();
                freed = true;
                break;
            }
    }
    Instance = nullptr;
}

bool CAnimationStreamingManager::isStreaming(const CColladaDatabase& db)
{
    const SCollada* root = db.getRoot();
    const res::vector<SAnimationSegment>* list = root ? db.get(root->Segments) : nullptr;
    return list && !db.get(*list).empty();
}

void CAnimationStreamingManager::lock()
{
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread can have stored its own id, so a match means the lock is already held here.
    // The holder overload of getAnimationBlock depends on this when it calls the other one.
    if (Owner.load(std::memory_order_acquire) == self) {
        ++Depth;
        return;
    }
    Lock.Lock();
    Owner.store(self, std::memory_order_release);
    Depth = 1;
}

void CAnimationStreamingManager::unlock()
{
    if (--Depth > 0)
        return;
    // Cleared before the unlock: afterwards another thread may already have stored its id, and
    // this store would wipe it.
    Owner.store(std::thread::id(), std::memory_order_release);
    Lock.Unlock();
}

CAnimationBlock* CAnimationStreamingManager::getAnimationBlock(const SAnimationBlockSearchKey& key)
{
    if (!key.Database || !isStreaming(*key.Database))
        return nullptr;
    lock();
    const SAnimationClip* clip = keyClip(key);
    auto it = std::find_if(Blocks.begin(), Blocks.end(),
                           [&](const CAnimationBlock* b) { return !beforeKey(b, key, clip); });
    // The first block not before the key may belong to another clip or start after the key's time,
    // so it is tested before use.
    CAnimationBlock* block = it != Blocks.end() && serves(*it, key, clip) ? *it : nullptr;
    if (!block)
        block = new CAnimationBlock(*key.Database, clip, key.Time);
    unlock();
    return block;
}

// Tries the held block first, then one reached through it, then the registry. If none of them
// gives a block, holder keeps what it had.
void CAnimationStreamingManager::getAnimationBlock(const SAnimationBlockSearchKey& key,
                                                   boost::intrusive_ptr<CAnimationBlock>& holder)
{
    if (!key.Database)
        return;
    lock();
    CAnimationBlock* held = holder.get();
    if (held) {
        const SAnimationClip* clip = keyClip(key);
        if (serves(held, key, clip)) {
            unlock();
            return;
        }
        if (CAnimationBlock* found = held->getBlock(key)) {
            holder = found; // grabs the new block, then drops the old one
            unlock();
            return;
        }
    }
    if (CAnimationBlock* block = getAnimationBlock(key))
        holder = block;
    unlock();
}

void CAnimationStreamingManager::registerAnimationBlock(CAnimationBlock* block)
{
    lock();
    auto it = std::find_if(Blocks.begin(), Blocks.end(),
                           [&](const CAnimationBlock* b) { return !blockBefore(b, block); });
    Blocks.insert(it, block);
    ++block->ReferenceCount; // the registry's count; a lone entry prepares nothing
    // This block's read loaded the data: nobody else held it.
    if (block->Acquired && block->Database.getResFile() &&
        block->Database.getResFile()->getImage().useCount(block->Segment->Data) == 1)
        cache(block);
    unlock();
}

void CAnimationStreamingManager::unregisterAnimationBlock(CAnimationBlock* block)
{
    lock();
    auto it = std::find(Blocks.begin(), Blocks.end(), block);
    if (it != Blocks.end()) {
        Blocks.erase(it);
        --block->ReferenceCount;
    }
    unlock();
}

void CAnimationStreamingManager::cache(CAnimationBlock* block)
{
    if (CacheLimit <= 0 || !block->Acquired)
        return;
    CResFile* file = block->Database.getResFile().get();
    const int size = static_cast<int>(block->Segment->Data.Size);
    checkMemoryUsage();
    // The new size is counted before the data is acquired, so that the second check makes room for
    // it. With a limit of 100 and 80 cached, adding 30 gives 110, and idle entries are dropped
    // until the sum is 100 or less.
    CacheSize += size;
    checkMemoryUsage();
    // The entry's own count on the data: the block's read took the first.
    if (!block->Database.acquire(block->Segment->Data)) {
        CacheSize -= size;
        return;
    }
    Cache.push_back(SSegmentCacheEntry{size, block->Segment, file, &file->getImage()});
}

void CAnimationStreamingManager::checkMemoryUsage()
{
    auto it = Cache.begin();
    while (CacheSize > CacheLimit) {
        if (it == Cache.end()) {
            os::Printer::logf(ELL_WARNING, "AnimationStreamingManager : Memory usage exceed maximum cache size");
            return;
        }
        // A use count of 1 is the cache's own, so nobody else holds the data. Entries are
        // appended, so the oldest idle ones go first; if the rest are in use, the cache stays over
        // its limit with a warning.
        if (it->Image->useCount(it->Segment->Data) == 1) {
            auto gone = it++;
            dropEntry(gone);
        } else {
            ++it;
        }
    }
}

void CAnimationStreamingManager::dropEntry(std::list<SSegmentCacheEntry>::iterator entry)
{
    CacheSize -= entry->Size;
    entry->Image->release(entry->Segment->Data);
    Cache.erase(entry);
}

void CAnimationStreamingManager::release(const CColladaDatabase* db)
{
    if (db)
        release(db->getResFile().get());
}

void CAnimationStreamingManager::release(const CResFile* file)
{
    if (!file)
        return;
    // Entries hold a pointer to the file's image, so they have to go before the file does. The
    // successor is taken first because dropEntry erases the current element.
    for (auto it = Cache.begin(); it != Cache.end();) {
        auto next = std::next(it);
        if (it->Key == file)
            dropEntry(it);
        it = next;
    }
}

} // namespace lumora::collada
