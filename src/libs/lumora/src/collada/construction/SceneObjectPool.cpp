#include "lumora/collada/construction/SceneObjectPool.h"

#include "lumora/memory/Pools.h"
#include "vnf/thread/SpinLock.h"

#include <array>
#include <new>

namespace lumora::collada {

namespace objectpool {
constinit thread_local SSceneObjectThreadCells SceneObjectThreadCells;
} // namespace objectpool

#ifndef LUMORA_SCENE_POOL_OFF
namespace {

constexpr std::size_t ClassCount = objectpool::SceneObjectClassCount;
constexpr std::size_t FirstChunkCells = 64;

// A pool that tells the cell it hands out next.
class SClassPool : public memory::Pool {
public:
    using memory::Pool::Pool;
    void* nextFree() const { return this->first; }
};

struct SPools {
    vnf::SpinLock Lock;
    std::array<SClassPool*, ClassCount> Classes{};
};

// Never destroyed: a node released by a static destructor at exit still finds its pool.
SPools& pools()
{
    static SPools& all = *new SPools;
    return all;
}

std::size_t classOf(std::size_t size)
{
    return objectpool::sceneObjectClassOf(size);
}

// Cells this thread gave back, handed out again without the lock: a scene taken down and the
// next one built on the same thread (a level reloaded) take one locked operation less per
// object. Bounded, and returned to the pools when the thread ends.
constexpr std::size_t ThreadCacheBytes = std::size_t(1) << 20;

using SThreadCells = objectpool::SSceneObjectThreadCells;

void*& linkOf(void* cell)
{
    return *static_cast<void**>(cell);
}

// Gives this thread's cells back to the pools when the thread ends; frees after that (static
// destructors) go to the pools directly.
struct SThreadCellsReturn {
    ~SThreadCellsReturn()
    {
        SThreadCells& own = objectpool::SceneObjectThreadCells;
        own.Gone = true;
        SPools& all = pools();
        all.Lock.Lock();
        for (std::size_t c = 0; c < ClassCount; ++c)
            for (void* cell = own.Heads[c]; cell != nullptr;) {
                void* next = linkOf(cell);
                all.Classes[c]->free(cell);
                cell = next;
            }
        all.Lock.Unlock();
        own.Heads.fill(nullptr);
        own.Bytes = 0;
    }
};
thread_local SThreadCellsReturn CellsReturn;

void prefetchCell(const char* cell, std::size_t c)
{
    objectpool::prefetchSceneObjectCell(cell, c);
}

} // namespace
#endif

void* objectpool::allocSceneObjectShared(std::size_t size)
{
#ifndef LUMORA_SCENE_POOL_OFF
    if (size != 0 && size <= SceneObjectMaxCellSize) {
        const std::size_t c = classOf(size);
        SPools& all = pools();
        all.Lock.Lock();
        SClassPool*& pool = all.Classes[c];
        if (pool == nullptr)
            pool = new (std::nothrow) SClassPool((c + 1) * SceneObjectCellStep, FirstChunkCells);
        void* cell = pool != nullptr ? pool->malloc() : nullptr;
        auto* next = static_cast<const char*>(pool != nullptr ? pool->nextFree() : nullptr);
        all.Lock.Unlock();
        if (cell == nullptr)
            throw std::bad_alloc();
        // Scenes are built many objects of a size in a row, into cells a teardown left cold: the
        // next one is fetched while this one is built (a hint only; the cell may go to another
        // thread).
        if (next != nullptr)
            prefetchCell(next, c);
        return cell;
    }
#endif
    return ::operator new(size);
}

void freeSceneObject(void* object, std::size_t size) noexcept
{
    if (object == nullptr)
        return;
#ifndef LUMORA_SCENE_POOL_OFF
    if (size != 0 && size <= SceneObjectMaxCellSize) {
        const std::size_t c = classOf(size);
        SThreadCells& own = objectpool::SceneObjectThreadCells;
        const std::size_t bytes = (c + 1) * SceneObjectCellStep;
        if (!own.Gone && own.Bytes + bytes <= ThreadCacheBytes) {
            if (!own.Registered) {
                own.Registered = true;
                // Constructed on first use: its destructor then runs at this thread's end.
                static_cast<void>(&CellsReturn);
            }
            linkOf(object) = own.Heads[c];
            own.Heads[c] = object;
            own.Bytes += bytes;
            return;
        }
        SPools& all = pools();
        all.Lock.Lock();
        all.Classes[c]->free(object);
        all.Lock.Unlock();
        return;
    }
#endif
    ::operator delete(object);
}

} // namespace lumora::collada
