#pragma once
// The memory budget of streamed-in textures: a texture enters when its full data has been
// loaded and leaves when it is destroyed, recreated or evicted to make room for another. The
// victim is the smallest texture, and only when it has not been used in the last two frames
// (stamps are engine timer ticks, one per device frame).
//
// Each entry keeps the size it was accounted with: unloading a texture changes what its size
// reports, and the pool must give back exactly what it took.
#include "vnf/thread/ReadWriteMutexLock.h"

#include <cstdint>
#include <vector>

namespace lumora::video {

class ITexture;
class CTextureManager;

class CTextureMemoryPoolManager {
public:
    CTextureMemoryPoolManager(std::uint32_t budget, CTextureManager* manager);
    CTextureMemoryPoolManager(const CTextureMemoryPoolManager&) = delete;
    CTextureMemoryPoolManager& operator=(const CTextureMemoryPoolManager&) = delete;

    std::uint32_t getSpaceLeft() const;
    std::uint32_t getBudget() const { return Budget; }
    std::uint32_t getUsed() const;
    bool contains(const ITexture* texture) const;

    // False when the texture is in already or does not fit.
    bool add(ITexture* texture);
    // False when the texture is not in the pool.
    bool remove(ITexture* texture);
    void touch(ITexture* texture);
    // Evicts the smallest textures until bytes fit; false when the pool runs empty first or
    // the next victim was used within the last two frames.
    bool clearSpace(std::uint32_t bytes);

    // Max-heap order putting the least recently touched, and among those the smallest,
    // texture on top.
    static bool heapSort(const ITexture* a, const ITexture* b);

private:
    struct SEntry {
        ITexture* texture;
        std::uint32_t size;
    };

    std::uint32_t spaceLeft() const { return Used > Budget ? 0 : Budget - Used; }
    void unload(ITexture* texture);

    std::vector<SEntry> Textures;
    std::uint32_t Budget;
    std::uint32_t Used = 0;
    CTextureManager* Manager;
    mutable vnf::ReadWriteMutexLock Lock;
};

} // namespace lumora::video
