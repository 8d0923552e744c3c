#pragma once
// The web tools' log. A line prints only when its level is at most the threshold (0 at start,
// so nothing but level-0 lines print until somebody raises it). An installed implementation
// receives every line instead, whatever its level.
#include <cstdarg>

namespace vnwt {

class ConsoleImplInterface {
public:
    virtual ~ConsoleImplInterface() = default;
    virtual void Print(unsigned level, char const* format, va_list args) = 0;

    static unsigned s_logLevel;
};

class Console {
public:
    enum Level : unsigned {
        LEVEL_NONE = 0,
        LEVEL_FATAL = 1,
        LEVEL_MAJOR = 2,
        LEVEL_MINOR = 3,
        LEVEL_INFO = 4,
        LEVEL_VERBOSE = 5,
    };

    static void Print(unsigned level, char const* format, ...) __attribute__((format(printf, 2, 3)));
    static void _Print(unsigned level, char const* format, va_list args)
        __attribute__((format(printf, 2, 0)));
    static void SetLogLevel(unsigned level) { ConsoleImplInterface::s_logLevel = level; }
    static void SetConsoleImpl(ConsoleImplInterface* impl) { s_impl = impl; }
    static char const* LevelName(unsigned level);

private:
    static ConsoleImplInterface* s_impl;
};

} // namespace vnwt
