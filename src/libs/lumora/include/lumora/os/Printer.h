#pragma once
// Routes every engine message to the installed logger. Nothing is installed by default, so all
// calls do nothing until a logger (a test's, or the device's) is set in Logger.
//
// Engine code logs from any thread (a file opened on the reader thread reports a corrupted
// file) while the main thread may install or remove the logger, so the slot is locked and a
// log call holds its own reference for the length of the call.
#include "lumora/core/ILogger.h"
#include "vnf/thread/SpinLock.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>

namespace lumora::os {

// A shared reference to the installed logger that may be read and replaced from any thread.
// It never releases its logger on its own (not even at process exit, when a late log call
// from a static destructor must still find it alive).
class LoggerSlot {
public:
    constexpr LoggerSlot() = default;
    LoggerSlot(LoggerSlot const&) = delete;
    LoggerSlot& operator=(LoggerSlot const&) = delete;

    template <class T>
    LoggerSlot& operator=(boost::intrusive_ptr<T> const& logger)
    {
        assign(logger.get());
        return *this;
    }
    LoggerSlot& operator=(ILogger* logger)
    {
        assign(logger);
        return *this;
    }
    void reset() { assign(nullptr); }

    // A reference that keeps the logger alive while it is used.
    boost::intrusive_ptr<ILogger> load() const;
    operator boost::intrusive_ptr<ILogger>() const { return load(); }

    // Unlocked peek: use only to test for a logger, or on the thread that installs it.
    ILogger* get() const { return Raw.load(std::memory_order_acquire); }
    explicit operator bool() const { return get() != nullptr; }
    ILogger* operator->() const { return get(); }

private:
    void assign(ILogger* logger);

    mutable vnf::SpinLock Lock;
    ILogger* Held = nullptr; // one reference, guarded by Lock
    std::atomic<ILogger*> Raw{nullptr};
};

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

    static LoggerSlot Logger;
};

} // namespace lumora::os
