#pragma once
// Routes every engine message to the installed logger. Nothing is installed by default, so all
// calls do nothing until a logger (a test's, or the device's) is set in Logger.
#include "lumora/core/ILogger.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::os {

class Printer {
public:
    static void log(char const* text, E_LOG_LEVEL level = ELL_INFORMATION);
    static void log(char const* text, char const* hint, E_LOG_LEVEL level = ELL_INFORMATION);
    static void log(wchar_t const* text, E_LOG_LEVEL level = ELL_INFORMATION);
    static void logf(char const* format, ...) __attribute__((format(printf, 1, 2)));
    static void logf(E_LOG_LEVEL level, char const* format, ...) __attribute__((format(printf, 2, 3)));
    static void setLogLevel(E_LOG_LEVEL level);
    // ELL_NONE without a logger.
    static E_LOG_LEVEL getLogLevel();

    static boost::intrusive_ptr<ILogger> Logger;
};

} // namespace lumora::os
