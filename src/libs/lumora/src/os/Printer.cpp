/*
 * Routes log calls to one replaceable logger held in a shared slot. Each Printer call first takes
 * a counted reference with LoggerSlot::load() and then uses the logger outside the slot's lock, so
 * another thread may swap it through assign() meanwhile. With no logger set, messages are dropped
 * and the level reads as ELL_NONE.
 */
#include "lumora/os/Printer.h"

namespace lumora::os {

constinit LoggerSlot Printer::Logger;

boost::intrusive_ptr<ILogger> LoggerSlot::load() const
{
    // An empty slot is answered without the lock; Held is read under it, because the logger may be
    // replaced in between.
    if (!get())
        return {};
    vnf::LockGuard<vnf::SpinLock> guard(Lock);
    return boost::intrusive_ptr<ILogger>(Held);
}

void LoggerSlot::assign(ILogger* logger)
{
    // Grabbed before the old logger is dropped, so assigning the logger already held can't bring
    // its count to zero.
    if (logger)
        logger->grab();
    ILogger* old;
    {
        vnf::LockGuard<vnf::SpinLock> guard(Lock);
        old = Held;
        Held = logger;
        Raw.store(logger, std::memory_order_release);
    }
    // Outside the lock: the last drop runs the logger's destructor.
    if (old)
        old->drop();
}

void Printer::log(char const* text, E_LOG_LEVEL level)
{
    if (auto logger = Logger.load())
        logger->log(text, level);
}

void Printer::log(char const* text, char const* hint, E_LOG_LEVEL level)
{
    if (auto logger = Logger.load())
        logger->log(text, hint, level);
}

void Printer::log(wchar_t const* text, E_LOG_LEVEL level)
{
    if (auto logger = Logger.load())
        logger->log(text, level);
}

void Printer::logf(char const* format, ...)
{
    auto logger = Logger.load();
    if (!logger)
        return;
    std::va_list args;
    va_start(args, format);
    logger->logv(ELL_INFORMATION, format, args);
    va_end(args);
}

void Printer::logf(E_LOG_LEVEL level, char const* format, ...)
{
    auto logger = Logger.load();
    if (!logger)
        return;
    std::va_list args;
    va_start(args, format);
    logger->logv(level, format, args);
    va_end(args);
}

void Printer::setLogLevel(E_LOG_LEVEL level)
{
    if (auto logger = Logger.load())
        logger->setLogLevel(level);
}

E_LOG_LEVEL Printer::getLogLevel()
{
    auto logger = Logger.load();
    return logger ? logger->getLogLevel() : ELL_NONE;
}

} // namespace lumora::os
