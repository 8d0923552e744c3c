#include "lumora/collada/construction/SceneObjectPool.h"

#include "lumora/memory/Pools.h"
#include "vnf/thread/SpinLock.h"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_SCENE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_SCENE_POOL_OFF 1
#endif
#endif

namespace lumora::collada {

#ifndef LUMORA_SCENE_POOL_OFF
namespace {

constexpr std::size_t ClassCount = SceneObjectMaxCellSize / SceneObjectCellStep;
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
    return (size + SceneObjectCellStep - 1) / SceneObjectCellStep - 1;
}

// Cells this thread gave back, handed out again without the lock: a scene taken down and the
// next one built on the same thread (a level reloaded) take one locked operation less per
// object. Bounded, and returned to the pools when the thread ends.
constexpr std::size_t ThreadCacheBytes = std::size_t(1) << 20;

struct SThreadCells {
    std::array<void*, ClassCount> Heads{}; // each cell's first word links the next
    std::size_t Bytes = 0;
    bool Registered = false;
    bool Gone = false;
};
thread_local SThreadCells Cells;

void*& linkOf(void* cell)
{
    return *static_cast<void**>(cell);
}

// Gives this thread's cells back to the pools when the thread ends; frees after that (static
// destructors) go to the pools directly.
struct SThreadCellsReturn {
    ~SThreadCellsReturn()
    {
        SThreadCells& own = Cells;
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

// Fetches the lines of a cell of class c for writing: one jump into the unrolled list instead of
// a loop's test per line (every node built takes a cell).
[[gnu::always_inline]] inline void prefetchCell(const char* cell, std::size_t c)
{
    static_assert(ClassCount == 16);
    constexpr std::size_t L = SceneObjectCellStep;
    switch (c) {
    case 15: __builtin_prefetch(cell + 15 * L, 1); [[fallthrough]];
    case 14: __builtin_prefetch(cell + 14 * L, 1); [[fallthrough]];
    case 13: __builtin_prefetch(cell + 13 * L, 1); [[fallthrough]];
    case 12: __builtin_prefetch(cell + 12 * L, 1); [[fallthrough]];
    case 11: __builtin_prefetch(cell + 11 * L, 1); [[fallthrough]];
    case 10: __builtin_prefetch(cell + 10 * L, 1); [[fallthrough]];
    case 9: __builtin_prefetch(cell + 9 * L, 1); [[fallthrough]];
    case 8: __builtin_prefetch(cell + 8 * L, 1); [[fallthrough]];
    case 7: __builtin_prefetch(cell + 7 * L, 1); [[fallthrough]];
    case 6: __builtin_prefetch(cell + 6 * L, 1); [[fallthrough]];
    case 5: __builtin_prefetch(cell + 5 * L, 1); [[fallthrough]];
    case 4: __builtin_prefetch(cell + 4 * L, 1); [[fallthrough]];
    case 3: __builtin_prefetch(cell + 3 * L, 1); [[fallthrough]];
    case 2: __builtin_prefetch(cell + 2 * L, 1); [[fallthrough]];
    case 1: __builtin_prefetch(cell + 1 * L, 1); [[fallthrough]];
    default: __builtin_prefetch(cell, 1);
    }
}

} // namespace
#endif

void* allocSceneObject(std::size_t size)
{
#ifndef LUMORA_SCENE_POOL_OFF
    if (size != 0 && size <= SceneObjectMaxCellSize) {
        const std::size_t c = classOf(size);
        SThreadCells& own = Cells;
        if (void* cell = own.Heads[c]) {
            void* next = linkOf(cell);
            own.Heads[c] = next;
            own.Bytes -= (c + 1) * SceneObjectCellStep;
            // As below: the cell handed out next (most often for the next object of this size,
            // a node later) is fetched while this one is built; a teardown left it cold.
            if (next != nullptr)
                prefetchCell(static_cast<const char*>(next), c);
            return cell;
        }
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
        SThreadCells& own = Cells;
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
