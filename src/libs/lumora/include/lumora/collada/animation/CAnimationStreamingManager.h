#pragma once
// The registry of loaded animation segments shared by everyone who plays them. One exists per
// engine device, which owns it. Players ask it for the block covering a time; it returns a
// live block or makes one. An optional cache, limited in bytes and off by default, keeps
// recently loaded segment data after its blocks are gone.
#include "lumora/collada/animation/CAnimationBlock.h"
#include "vnf/thread/SpinLock.h"

#include <atomic>
#include <list>
#include <thread>
#include <vector>

namespace lumora::collada {

class CResFile;

class CAnimationStreamingManager {
public:
    struct SSegmentCacheEntry {
        int Size = 0;
        const SAnimationSegment* Segment = nullptr;
        const CResFile* Key = nullptr; // the file the data belongs to
        res::File* Image = nullptr;
    };

    static CAnimationStreamingManager* Instance;

    CAnimationStreamingManager();
    ~CAnimationStreamingManager();
    CAnimationStreamingManager(const CAnimationStreamingManager&) = delete;
    CAnimationStreamingManager& operator=(const CAnimationStreamingManager&) = delete;

    // Makes holder hold the block for key; leaves it unchanged when the database streams
    // nothing or the held block already serves the key.
    void getAnimationBlock(const SAnimationBlockSearchKey& key, boost::intrusive_ptr<CAnimationBlock>& holder);
    // The block for key, found or made, without a holder's count; null when the database
    // streams nothing.
    CAnimationBlock* getAnimationBlock(const SAnimationBlockSearchKey& key);
    // Drops the cached data of a database (its file is going away).
    void release(const CColladaDatabase* db);
    void release(const CResFile* file);

    void setCacheLimit(int bytes) { CacheLimit = bytes; }
    int getCacheLimit() const { return CacheLimit; }
    int getCacheSize() const { return CacheSize; }
    const std::list<SSegmentCacheEntry>& getCache() const { return Cache; }
    const std::vector<CAnimationBlock*>& getBlocks() const { return Blocks; }

    // Whether a database has streamed animation (a segment table).
    static bool isStreaming(const CColladaDatabase& db);

    void registerAnimationBlock(CAnimationBlock* block);
    void unregisterAnimationBlock(CAnimationBlock* block);
    void cache(CAnimationBlock* block);
    void checkMemoryUsage();

    void lock();
    void unlock();

private:
    void dropEntry(std::list<SSegmentCacheEntry>::iterator entry);

    std::vector<CAnimationBlock*> Blocks; // sorted
    std::list<SSegmentCacheEntry> Cache;  // oldest first
    int CacheLimit = 0;
    int CacheSize = 0;
    std::atomic<std::thread::id> Owner{};
    int Depth = 0;
    vnf::SpinLock Lock;
};

} // namespace lumora::collada
