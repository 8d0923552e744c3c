/*
 * Stacks buffers upward in a block owned by the current thread's heap. Each run carries its length
 * in units in its first and last slot, negative once freed, so buffers can be released in any
 * order and free neighbours merged; space returns to the top once nothing allocated lies above it.
 * Requests that do not fit go to the general heap if excess is enabled, and a release tells the
 * two kinds apart by address. The free functions pick the thread's heap, or fall back when it has
 * none.
 */
#include "lumora/core/CProcessBufferHeap.h"

#include "lumora/core/Init.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"
#include "lumora/thread/ThisThread.h"

#include <cstdio>
#include <new>

namespace lumora::core {

namespace {

constexpr std::int64_t SlotsPerUnit = CProcessBufferHeap::UnitBytes / 8;
constexpr std::align_val_t BlockAlignment{16};

// Units for a byte count, rounded up; sizes come in as int so this cannot overflow.
std::int64_t unitsFor(std::int64_t bytes)
{
    // With units of 16 bytes, 16 gives 1 and 17 gives 2.
    return (bytes + CProcessBufferHeap::UnitBytes - 1) / CProcessBufferHeap::UnitBytes;
}

void logLine(ILogger* logger, char const* text, E_LOG_LEVEL level)
{
    if (logger)
        logger->log(text, level);
}

} // namespace

CProcessBufferHeap::CProcessBufferHeap(int size) : defaultSize(size)
{
    setSize(size, false);
}

CProcessBufferHeap::~CProcessBufferHeap()
{
    if (setSize(0, false) != 0) {
        os::Printer::log("Destroying process buffer heap with allocated blocks:", ELL_ERROR);
        dump(os::Printer::Logger.load().get(), ELL_ERROR);
        setSize(0, true);
    }
}

bool CProcessBufferHeap::isInside(void const* p) const
{
    auto const* b = reinterpret_cast<unsigned char const*>(begin);
    auto const* e = reinterpret_cast<unsigned char const*>(end);
    auto const* q = static_cast<unsigned char const*>(p);
    return block && q >= b && q < e;
}

void* CProcessBufferHeap::allocSlow(int size)
{
    if (size < 0)
        return nullptr;
    // Made on first need, and again after setSize(0) dropped it. If that fails, the request falls
    // through to the excess path.
    if (!block)
        setSize(defaultSize, false);
    std::int64_t const units = unitsForRequest(size);
    // Only room above top counts; free runs below it are not searched.
    if (block && end - top >= units * SlotsPerUnit)
        return push(units);
    if (!excessEnabled)
        return nullptr;
    // Lies outside the block, which is how releaseSlow knows to use delete[] on it.
    return new (memory::EMH_DEFAULT) unsigned char[static_cast<std::size_t>(size)];
}

void CProcessBufferHeap::releaseSlow(void* p)
{
    if (!p)
        return;
    if (!isInside(p)) {
        delete[] static_cast<unsigned char*>(p);
        return;
    }
    // The header is the slot just before the payload. For a run of 3 units of 2 slots, h[0] and
    // h[5] both hold 3.
    std::int64_t* h = static_cast<std::int64_t*>(p) - 1;
    std::int64_t n = h[0];
    // A pointer that is not a live payload of this heap (a double release, a pointer into the
    // middle of a buffer) would corrupt the tags: refuse it.
    if (n <= 0 || n > (top - h) / SlotsPerUnit || h[n * SlotsPerUnit - 1] != n) {
        os::Printer::log("Releasing a pointer that is not an allocated process buffer", ELL_ERROR);
        return;
    }
    h[0] = -n;
    h[n * SlotsPerUnit - 1] = -n;

    // top[-1] is the last tag of the highest run. A tag of -3 with 2 slots per unit moves top down
    // 6 slots.
    if (top[-1] < 0) {
        // The freed run was on top: drop it, and the free run beneath it if there is one.
        // The guard slot below begin holds 0 and stops this.
        top += top[-1] * SlotsPerUnit;
        // One more step is enough, because free neighbours are merged on release and two free runs
        // never lie side by side.
        if (top[-1] < 0)
            top += top[-1] * SlotsPerUnit;
        return;
    }
    // Only the outer tags of a merged run matter: 2 units freed above a free run of 3 leave -5 at
    // both ends, with old tags unread between them.
    if (h[-1] < 0) {
        std::int64_t const below = -h[-1];
        h -= below * SlotsPerUnit;
        n += below;
        h[0] = -n;
        h[n * SlotsPerUnit - 1] = -n;
    }
    // An allocated run lies above (the run below top is allocated), so this header exists.
    std::int64_t const above = h[n * SlotsPerUnit];
    if (above < 0) {
        n += -above;
        h[0] = -n;
        h[n * SlotsPerUnit - 1] = -n;
    }
}

// Returns 0 on success, 1 when allocated buffers prevent the change and 2 when no memory is to be
// had; in that last case the old block is already gone.
int CProcessBufferHeap::setSize(int size, bool force)
{
    std::int64_t const units = size > 0 ? unitsFor(size) : 0;
    if (block) {
        if ((end - begin) == units * SlotsPerUnit)
            return 0;
        // Top falls back to begin when the last buffer is released, so anything above begin means
        // one is still in use.
        if (top > begin && !force)
            return 1;
        ::operator delete[](block, BlockAlignment);
        block = begin = end = top = nullptr;
    }
    if (units == 0)
        return 0;
    // One guard slot, then the units; the spare slot at the end keeps the size a whole number
    // of units, so begin sits 8 bytes past a 16-byte boundary.
    std::size_t const slots = static_cast<std::size_t>(units * SlotsPerUnit + SlotsPerUnit);
    block = static_cast<std::int64_t*>(::operator new[](slots * sizeof(std::int64_t), BlockAlignment, std::nothrow));
    if (!block)
        return 2;
    block[0] = 0;
    // A payload starts one slot after its header, which puts the first one on a 16-byte boundary.
    begin = top = block + 1;
    end = begin + units * SlotsPerUnit;
    return 0;
}

int CProcessBufferHeap::dump(ILogger* logger, E_LOG_LEVEL level) const
{
    int count = 0;
    for (std::int64_t const* run = begin; run && run < top;) {
        std::int64_t const n = run[0];
        std::int64_t const units = n < 0 ? -n : n;
        if (units <= 0)
            break; // damaged tags: stop rather than loop
        if (n > 0) {
            char line[64];
            // Shows the payload space, one unit less than the run because of the tags, and not the
            // size asked for.
            std::snprintf(line, sizeof line, "0x%08lx: %8d", reinterpret_cast<unsigned long>(run + 1),
                          static_cast<int>((units - 1) * UnitBytes));
            logLine(logger, line, level);
            ++count;
        }
        run += units * SlotsPerUnit;
    }
    return count;
}

int CProcessBufferHeap::getAvailableMemory() const
{
    // One unit is set aside for the next buffer's tags, so a full or absent block gives
    // -UnitBytes.
    std::int64_t const bytes = (end - top) * 8 - UnitBytes;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
}

int CProcessBufferHeap::getSize() const
{
    std::int64_t const bytes = (end - begin) * 8;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes);
}

CProcessBufferHeap* getProcessBufferHeap()
{
    return thread::this_thread::Pbh;
}

void* allocProcessBuffer(int size)
{
    if (CProcessBufferHeap* heap = thread::this_thread::Pbh)
        return heap->alloc(size);
    if (size < 0)
        return nullptr;
    return new (memory::EMH_DEFAULT) unsigned char[static_cast<std::size_t>(size)];
}

void releaseProcessBuffer(void* p)
{
    // Release on the allocating thread: another thread's heap would not find the address in its
    // block and would treat it as an excess buffer.
    if (CProcessBufferHeap* heap = thread::this_thread::Pbh)
        heap->release(p);
    else
        delete[] static_cast<unsigned char*>(p);
}

int getProcessBufferHeapAvailableMemory()
{
    CProcessBufferHeap* heap = thread::this_thread::Pbh;
    return heap ? heap->getAvailableMemory() : -CProcessBufferHeap::UnitBytes;
}

int getProcessBufferHeapSize()
{
    CProcessBufferHeap* heap = thread::this_thread::Pbh;
    return heap ? heap->getSize() : 0;
}

int setProcessBufferHeapSize(int size)
{
    CProcessBufferHeap* heap = thread::this_thread::Pbh;
    return heap ? heap->setSize(size, false) : 2;
}

void setProcessBufferHeapExcessEnabled(bool enabled)
{
    if (CProcessBufferHeap* heap = thread::this_thread::Pbh)
        heap->setExcessEnabled(enabled);
}

bool isProcessBufferHeapExcessEnabled()
{
    CProcessBufferHeap* heap = thread::this_thread::Pbh;
    // Without a heap each request goes to the general heap, hence true.
    return heap ? heap->isExcessEnabled() : true;
}

int dumpProcessBufferAllocations(ILogger* logger, E_LOG_LEVEL level)
{
    CProcessBufferHeap* heap = thread::this_thread::Pbh;
    return heap ? heap->dump(logger, level) : 0;
}

void processBufferHeapInit(bool starting)
{
    CProcessBufferHeap* heap = thread::this_thread::Pbh;
    if (!heap)
        return;
    if (starting) {
        heap->setSize(MainThreadProcessBufferHeapSize, false);
        return;
    }
    if (heap->setSize(0, false) == 1) {
        os::Printer::log("Freeing process buffer heap would fail due to the following allocated blocks:", ELL_ERROR);
        heap->dump(os::Printer::Logger.load().get(), ELL_ERROR);
        os::Printer::log("Freeing anyways (at Lumora exit)", ELL_ERROR);
        heap->setSize(0, true);
    }
}

namespace {
// Initialising this constant does the registration; its value is not used.
[[maybe_unused]] int const ProcessBufferHeapInitStep = registerInitStep(&processBufferHeapInit);
}

} // namespace lumora::core
