#pragma once
// The engine's log sink. os::Printer forwards every engine message to the one installed logger;
// without one, messages are dropped.
#include "lumora/core/IReferenceCounted.h"

#include <cstdarg>

namespace lumora {

// Severities: smaller is chattier. ELL_NONE is what getLogLevel reports without a logger.
enum E_LOG_LEVEL : int {
    ELL_TRACE = 0,
    ELL_INFORMATION = 1,
    ELL_WARNING = 2,
    ELL_ERROR = 3,
    ELL_NONE = 4,
};

class ILogger : public IReferenceCounted {
public:
    virtual E_LOG_LEVEL getLogLevel() const = 0;
    virtual void setLogLevel(E_LOG_LEVEL level) = 0;
    virtual void log(char const* text, E_LOG_LEVEL level) = 0;
    // The hint (a file name, an element) completes the text.
    virtual void log(char const* text, char const* hint, E_LOG_LEVEL level) = 0;
    virtual void log(wchar_t const* text, E_LOG_LEVEL level) = 0;
    virtual void logv(E_LOG_LEVEL level, char const* format, std::va_list args) = 0;
};

} // namespace lumora
