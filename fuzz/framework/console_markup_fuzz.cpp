// Console markup parsing on arbitrary text: tags of any length, unbalanced braces, stack
// overflow and underflow, with output switched on so that every piece reaches a sink.
#include "vnf/console/Console.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::size_t gTotal = 0;

void CountPiece(char const* piece)
{
    while (*piece++)
        ++gTotal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, std::size_t size)
{
    static bool const ready = [] {
        vnf::detail::SetConsoleSink(CountPiece);
        vnf::Console::SetOutputDebugString(true);
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<char const*>(data), size);
    vnf::Console::PrintRaw(text.c_str());
    if (vnf::Console::sStackLevel > vnf::Console::kStackSize)
        __builtin_trap();
    return 0;
}
