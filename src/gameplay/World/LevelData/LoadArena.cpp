#include "World/LevelData/LoadArena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define LOAD_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LOAD_ARENA_POISON 1
#endif
#endif

#if defined(LOAD_ARENA_POISON)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Under AddressSanitizer everything of a chunk but the blocks in use is poisoned, and so is each
// block's header: overruns and uses after delete are reported as they are for heap blocks.

namespace level {
namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kChunkBytes = 64 * 1024;
// Larger blocks come from the heap, so that a chunk holds many blocks.
constexpr std::size_t kLargestBlock = kChunkBytes / 8;

struct Chunk {
    std::size_t live = 0;    // blocks cut and not freed
    std::size_t used = 0;    // bytes cut from the storage, headers included
    bool cutting = true;     // the thread's current chunk
};

struct alignas(kAlign) Header {
    Chunk* chunk;     // null: a heap block
    std::size_t size; // the bytes after the header, rounded up
};
static_assert(sizeof(Header) == kAlign, "a header keeps the block aligned");

constexpr std::size_t kChunkHead = (sizeof(Chunk) + kAlign - 1) & ~(kAlign - 1);

struct Arena {
    int scopes = 0;
    Chunk* current = nullptr;
};
thread_local Arena t_arena;

unsigned char* Storage(Chunk* chunk)
{
    return reinterpret_cast<unsigned char*>(chunk) + kChunkHead;
}

// Chunks a thread gave back, kept for its next load: a level's load and unload would otherwise
// take a few dozen chunks from the heap and give them back each time, and each chunk given
// back makes the heap merge its small free blocks. As many as a large level takes.
constexpr std::size_t kKeptChunks = 48;
struct KeptChunks {
    void* storage[kKeptChunks] = {};
    std::size_t count = 0;
    bool open = true; // false once the thread's end freed them: later chunks go to the heap
    KeptChunks() = default;
    KeptChunks(KeptChunks const&) = delete;
    KeptChunks& operator=(KeptChunks const&) = delete;
    ~KeptChunks()
    {
        open = false;
        while (count > 0) {
            void* chunk = storage[--count];
            UNPOISON(static_cast<unsigned char*>(chunk) + kChunkHead, kChunkBytes);
            ::operator delete(chunk);
        }
    }
};
thread_local KeptChunks t_kept;

Chunk* NewChunk()
{
    KeptChunks& kept = t_kept;
    if (kept.count > 0)
        return new (kept.storage[--kept.count]) Chunk{};
    Chunk* chunk = new (::operator new(kChunkHead + kChunkBytes)) Chunk{};
    POISON(Storage(chunk), kChunkBytes);
    return chunk;
}

// The chunk's storage stays poisoned while it is kept.
void Release(Chunk* chunk)
{
    chunk->~Chunk();
    KeptChunks& kept = t_kept;
    if (kept.open && kept.count < kKeptChunks) {
        kept.storage[kept.count++] = chunk;
        return;
    }
    UNPOISON(Storage(chunk), kChunkBytes);
    ::operator delete(chunk);
}

// The thread stops cutting from the chunk; it goes once its blocks have.
void Close(Chunk* chunk)
{
    chunk->cutting = false;
    if (chunk->live == 0)
        Release(chunk);
}

void* FromHeap(std::size_t size)
{
    if (size > SIZE_MAX - sizeof(Header))
        throw std::bad_alloc();
    auto* header = new (::operator new(sizeof(Header) + size)) Header{nullptr, 0};
    POISON(header, sizeof(Header));
    return header + 1;
}

} // namespace

void* LoadArenaAllocate(std::size_t size)
{
    Arena& arena = t_arena;
    if (arena.scopes == 0 || size > kLargestBlock)
        return FromHeap(size);
    std::size_t const rounded = (size + kAlign - 1) & ~(kAlign - 1);
    std::size_t const need = sizeof(Header) + rounded;
    if (!arena.current || kChunkBytes - arena.current->used < need) {
        Chunk* const full = arena.current;
        arena.current = nullptr;
        if (full)
            Close(full);
        arena.current = NewChunk();
    }
    Chunk* const chunk = arena.current;
    unsigned char* const at = Storage(chunk) + chunk->used;
    chunk->used += need;
    ++chunk->live;
    UNPOISON(at, sizeof(Header) + size);
    auto* header = new (at) Header{chunk, rounded};
    POISON(header, sizeof(Header));
    return header + 1;
}

void LoadArenaFree(void* block) noexcept
{
    if (!block)
        return;
    Header* const header = static_cast<Header*>(block) - 1;
    UNPOISON(header, sizeof(Header));
    Chunk* const chunk = header->chunk;
    if (!chunk) {
        header->~Header();
        ::operator delete(header);
        return;
    }
    std::size_t const bytes = sizeof(Header) + header->size;
    unsigned char* const at = reinterpret_cast<unsigned char*>(header);
    POISON(at, bytes);
    if (--chunk->live == 0) {
        if (!chunk->cutting)
            Release(chunk);
        else
            chunk->used = 0;
    } else if (chunk->cutting && at + bytes == Storage(chunk) + chunk->used) {
        // A block made and dropped before the next one (a record read and refused) is given
        // back at once.
        chunk->used -= bytes;
    }
}

LoadArenaScope::LoadArenaScope()
{
    ++t_arena.scopes;
}

LoadArenaScope::~LoadArenaScope()
{
    Arena& arena = t_arena;
    if (--arena.scopes > 0 || !arena.current)
        return;
    Chunk* const chunk = arena.current;
    arena.current = nullptr;
    Close(chunk);
}

} // namespace level
