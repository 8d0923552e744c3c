#pragma once
// Engine allocation: the hint-taking operators and the C-style pair. All of them end in the
// process allocation hooks; hint, file and line are accepted and ignored. Blocks are 16-byte
// aligned, and a throwing form never returns null.
#include "lumora/memory/EMemoryHint.h"

#include <cstddef>

void* operator new(std::size_t size, lumora::memory::E_MEMORY_HINT hint);
void* operator new[](std::size_t size, lumora::memory::E_MEMORY_HINT hint);
void* operator new(std::size_t size, lumora::memory::E_MEMORY_HINT hint, int, char const* file, int line);
void* operator new[](std::size_t size, lumora::memory::E_MEMORY_HINT hint, int, char const* file, int line);
// Called only when a constructor throws; blocks are freed with plain delete and delete[].
void operator delete(void* p, lumora::memory::E_MEMORY_HINT hint) noexcept;
void operator delete[](void* p, lumora::memory::E_MEMORY_HINT hint) noexcept;
void operator delete(void* p, lumora::memory::E_MEMORY_HINT hint, int, char const* file, int line) noexcept;
void operator delete[](void* p, lumora::memory::E_MEMORY_HINT hint, int, char const* file, int line) noexcept;

// The engine's entry to the process heap (CustomAlloc and CustomFree): null for 0 bytes.
void* LumoraAlloc(std::size_t size, lumora::memory::E_MEMORY_HINT hint);
void* LumoraAlloc(std::size_t size, lumora::memory::E_MEMORY_HINT hint, int, char const* file, int line);
void LumoraFree(void* p);

// A block of size bytes (null for 0), released with lumora_free.
void* lumora_malloc(std::size_t size);
void lumora_free(void* p);
