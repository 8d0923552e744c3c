#pragma once
// The sound engine's messages: one line on standard output, "[AUDEX W<level>] " first.
// Levels: 1 assertions, errors and debug dumps; 2 notices and failed loads; 3 refused operations
// and shortages; 4 parameter warnings and clamped values.
namespace audex {

// fmt is the message after the prefix.
void Log(int level, char const* fmt, ...) __attribute__((format(printf, 2, 3)));
// "Assertion failed (<function>:<line>): <message>" at level 1; the message carries its line ends.
void LogAssert(char const* function, int line, char const* message);
// A line without the prefix.
void LogPlain(char const* fmt, ...) __attribute__((format(printf, 1, 2)));

// Tests watch the log through this; every line (prefix included) is passed to it as well as
// printed. Null removes it.
using LogHook = void (*)(int level, char const* line, void* user);
void SetLogHook(LogHook hook, void* user);

} // namespace audex
