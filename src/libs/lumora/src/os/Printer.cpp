#include "lumora/os/Printer.h"

namespace lumora::os {

boost::intrusive_ptr<ILogger> Printer::Logger;

void Printer::log(char const* text, E_LOG_LEVEL level)
{
    if (Logger)
        Logger->log(text, level);
}

void Printer::log(char const* text, char const* hint, E_LOG_LEVEL level)
{
    if (Logger)
        Logger->log(text, hint, level);
}

void Printer::log(wchar_t const* text, E_LOG_LEVEL level)
{
    if (Logger)
        Logger->log(text, level);
}

void Printer::logf(char const* format, ...)
{
    if (!Logger)
        return;
    std::va_list args;
    va_start(args, format);
    Logger->logv(ELL_INFORMATION, format, args);
    va_end(args);
}

void Printer::logf(E_LOG_LEVEL level, char const* format, ...)
{
    if (!Logger)
        return;
    std::va_list args;
    va_start(args, format);
    Logger->logv(level, format, args);
    va_end(args);
}

void Printer::setLogLevel(E_LOG_LEVEL level)
{
    if (Logger)
        Logger->setLogLevel(level);
}

E_LOG_LEVEL Printer::getLogLevel()
{
    return Logger ? Logger->getLogLevel() : ELL_NONE;
}

} // namespace lumora::os
