/*
 * Formats into an inline array and falls back to a heap block owned by the buffer, so the returned
 * text lives only until the next format call or the buffer's end.
 */
#include "vnf/console/ConsoleScopeBuffer.h"

#include "vnf/text/Format.h"

namespace vnf {

ConsoleScopeBuffer::~ConsoleScopeBuffer()
{
    delete[] data;
}

char const* ConsoleScopeBuffer::VPrint(char const* fmt, va_list args)
{
    return format(fmt, args, false);
}

char const* ConsoleScopeBuffer::VPrintln(char const* fmt, va_list args)
{
    return format(fmt, args, true);
}

char const* ConsoleScopeBuffer::format(char const* fmt, va_list args, bool lineFeed)
{
    // Room for the line feed is kept back so that it never needs a second pass.
    unsigned const extra = lineFeed ? 1 : 0;
    // A pass uses up the list it walks and there may be two passes, so each gets its own copy.
    va_list copy;
    va_copy(copy, args);
    int n = Vsnprintf(mInline, kInlineSize - extra, fmt, copy);
    va_end(copy);
    char* out = mInline;
    if (n < 0)
        n = 0;
    // With an inline size of 16, a text of 14 characters, the line feed and the terminator just
    // fit; 15 characters go to the heap.
    if (static_cast<unsigned>(n) + extra >= kInlineSize) {
        delete[] data;
        data = new char[static_cast<std::size_t>(n) + extra + 1];
        va_copy(copy, args);
        n = Vsnprintf(data, static_cast<std::size_t>(n) + 1, fmt, copy);
        va_end(copy);
        out = data;
    }
    if (lineFeed) {
        out[n] = '\n';
        out[n + 1] = '\0';
    }
    return out;
}

} // namespace vnf
