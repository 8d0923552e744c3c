#include "lumora/video/texture/CTextureMemoryPoolManager.h"

#include "lumora/os/Timer.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include <algorithm>

namespace lumora::video {

namespace {

class ScopedRead {
public:
    explicit ScopedRead(vnf::ReadWriteMutexLock& lock) : mLock(lock) { mLock.readLock(0); }
    ~ScopedRead() { mLock.readUnlock(); }
    ScopedRead(const ScopedRead&) = delete;
    ScopedRead& operator=(const ScopedRead&) = delete;

private:
    vnf::ReadWriteMutexLock& mLock;
};

} // namespace

CTextureMemoryPoolManager::CTextureMemoryPoolManager(std::uint32_t budget, CTextureManager* manager)
    : Budget(budget), Manager(manager)
{
}

std::uint32_t CTextureMemoryPoolManager::getSpaceLeft() const
{
    ScopedRead lock(Lock);
    return spaceLeft();
}

std::uint32_t CTextureMemoryPoolManager::getUsed() const
{
    ScopedRead lock(Lock);
    return Used;
}

bool CTextureMemoryPoolManager::contains(const ITexture* texture) const
{
    ScopedRead lock(Lock);
    return std::any_of(Textures.begin(), Textures.end(),
                       [&](const SEntry& e) { return e.texture == texture; });
}

bool CTextureMemoryPoolManager::add(ITexture* texture)
{
    if (!texture)
        return false;
    // The check and the append happen under one write lock, so two adders cannot both take
    // the last free bytes.
    vnf::ScopedWriteMutexLock lock(Lock);
    for (const SEntry& e : Textures)
        if (e.texture == texture)
            return false;
    // The full data's size, which the texture may not hold yet: a loading task enters it
    // before it loads.
    const std::uint32_t size = texture->computeSizeInBytes();
    if (spaceLeft() < size)
        return false;
    texture->setPoolStamp(os::Timer::getTickCount());
    Textures.push_back({texture, size});
    Used += size;
    return true;
}

bool CTextureMemoryPoolManager::remove(ITexture* texture)
{
    vnf::ScopedWriteMutexLock lock(Lock);
    auto it = std::find_if(Textures.begin(), Textures.end(),
                           [&](const SEntry& e) { return e.texture == texture; });
    if (it == Textures.end())
        return false;
    const std::uint32_t size = it->size;
    Textures.erase(it);
    Used -= size;
    // A texture being destroyed (no reference left) is past unloading: its device side may
    // already be gone, and a reference taken now would delete it a second time.
    if (texture->getReferenceCount() > 0)
        unload(texture);
    return true;
}

void CTextureMemoryPoolManager::touch(ITexture* texture)
{
    if (texture)
        texture->setPoolStamp(os::Timer::getTickCount());
}

bool CTextureMemoryPoolManager::clearSpace(std::uint32_t bytes)
{
    vnf::ScopedWriteMutexLock lock(Lock);
    std::int64_t need = static_cast<std::int64_t>(bytes) - static_cast<std::int64_t>(spaceLeft());
    while (need > 0) {
        if (Textures.empty())
            return false;
        auto victim = Textures.begin();
        for (auto it = Textures.begin(); it != Textures.end(); ++it)
            if (it->size < victim->size)
                victim = it;
        if (os::Timer::getTickCount() - victim->texture->getPoolStamp() <= 2)
            return false;
        const SEntry gone = *victim;
        Textures.erase(victim);
        Used -= gone.size;
        need -= gone.size;
        unload(gone.texture);
    }
    return true;
}

bool CTextureMemoryPoolManager::heapSort(const ITexture* a, const ITexture* b)
{
    if (!a)
        return true;
    if (!b)
        return false;
    if (a->getPoolStamp() == b->getPoolStamp())
        return a->getRAMSize() > b->getRAMSize();
    return a->getPoolStamp() > b->getPoolStamp();
}

void CTextureMemoryPoolManager::unload(ITexture* texture)
{
    if (Manager && texture->isBound())
        Manager->unloadTexture(boost::intrusive_ptr<ITexture>(texture));
}

} // namespace lumora::video
