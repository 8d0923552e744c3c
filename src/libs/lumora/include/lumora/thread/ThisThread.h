#pragma once
// The engine's per-thread state. Framework threads get it from the start and exit handlers
// that the first lumora::init registers; the thread that initialises the engine gets it there.
#include <cstdint>

namespace lumora::core {
class CProcessBufferHeap;
}

namespace lumora::thread::this_thread {

// The calling thread's scratch heap; null on threads the engine has not set up.
extern thread_local core::CProcessBufferHeap* Pbh;
// Used by the material-renderer manager.
extern thread_local void* CreationState;
extern thread_local std::uint16_t ExistingRenderer;

// Gives the calling thread an empty scratch heap (size 0) when it has none.
void init(void* = nullptr);
// Destroys the calling thread's scratch heap.
void uninit(void* = nullptr);

// A shared rendering context for a worker thread; reserveContext tells whether one was taken.
bool reserveContext();
void releaseContext();

} // namespace lumora::thread::this_thread
