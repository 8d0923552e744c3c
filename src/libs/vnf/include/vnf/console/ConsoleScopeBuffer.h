#pragma once
// Formatted console text: in a 1024-byte inline buffer when it fits, otherwise in a heap buffer
// of the exact size, so nothing is ever truncated.
#include <cstdarg>

namespace vnf {

class ConsoleScopeBuffer {
public:
    ConsoleScopeBuffer() = default;
    ~ConsoleScopeBuffer();
    ConsoleScopeBuffer(ConsoleScopeBuffer const&) = delete;
    ConsoleScopeBuffer& operator=(ConsoleScopeBuffer const&) = delete;

    // The formatted text (inline or heap); valid while the buffer lives.
    char const* VPrint(char const* fmt, va_list args) __attribute__((format(printf, 2, 0)));
    // The same with a line feed appended.
    char const* VPrintln(char const* fmt, va_list args) __attribute__((format(printf, 2, 0)));

    static constexpr unsigned kInlineSize = 1024;

private:
    char const* format(char const* fmt, va_list args, bool lineFeed);

    char mInline[kInlineSize];
    char* data = nullptr;
};

} // namespace vnf
