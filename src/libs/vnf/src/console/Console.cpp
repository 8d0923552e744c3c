#include "vnf/console/Console.h"

#include <cstdio>

namespace vnf {

static bool gIsOutputDebugString = false;

bool Console::SetOutputDebugString(bool on)
{
    bool old = gIsOutputDebugString;
    gIsOutputDebugString = on;
    return old;
}

void Console::Println(char const* fmt, ...)
{
    if (!gIsOutputDebugString)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::putchar('\n');
}

} // namespace vnf
