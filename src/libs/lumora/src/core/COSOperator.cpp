/*
 * Reports the version text given at construction and memory sizes from sysconf; clipboard text and
 * processor speed are reported as unavailable.
 */
#include "lumora/core/COSOperator.h"

#include "lumora/core/stringConversions.h"

#include <cstdint>
#include <unistd.h>

namespace lumora {

COSOperator::COSOperator(char const* version) : OperatingSystem(core::stringc2stringw(version)) {}

wchar_t const* COSOperator::getOperationSystemVersion() const
{
    return OperatingSystem.c_str();
}

void COSOperator::copyToClipboard(char const*) const {}

char const* COSOperator::getTextFromClipboard() const
{
    return nullptr;
}

bool COSOperator::getProcessorSpeedMHz(unsigned int*) const
{
    return false;
}

bool COSOperator::getSystemMemory(unsigned int* total, unsigned int* available) const
{
    // By name: the numeric selectors differ between C libraries.
    long const pageSize = sysconf(_SC_PAGESIZE);
    long const physPages = sysconf(_SC_PHYS_PAGES);
    long const availPages = sysconf(_SC_AVPHYS_PAGES);
    // Checked before either output is written, so a failure leaves the caller's values alone.
    if (pageSize == -1 || physPages == -1 || availPages == -1)
        return false;
    auto kib = [pageSize](long pages) {
        // Multiplied in 64 bits: 2,097,152 pages of 4096 bytes are 8 GiB, too many bytes for 32
        // bits, yet only 8,388,608 KiB.
        return static_cast<unsigned int>(static_cast<std::uint64_t>(pageSize) * static_cast<std::uint64_t>(pages) / 1024u);
    };
    if (total)
        *total = kib(physPages);
    if (available)
        *available = kib(availPages);
    return true;
}

} // namespace lumora
