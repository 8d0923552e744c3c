/*
 * Swaps a recording logger into the engine's global logger slot and puts the previous one back on
 * destruction, so a test can ask which errors were raised within a scope. Messages of each level
 * go to one list, and errors to a second one as well. Captures that overlap must be destroyed in
 * reverse order, or the wrong logger is put back.
 */
#pragma once
// Installs a logger that keeps every engine message for the object's lifetime.
#include "lumora/os/Printer.h"

#include <string>
#include <vector>

namespace iotest {

class CapturingLogger : public lumora::ILogger {
public:
    lumora::E_LOG_LEVEL getLogLevel() const override { return lumora::ELL_TRACE; }
    void setLogLevel(lumora::E_LOG_LEVEL) override {}
    void log(char const* text, lumora::E_LOG_LEVEL level) override { add(text, level); }
    void log(char const* text, char const* hint, lumora::E_LOG_LEVEL level) override
    {
        // A std::string may not be built from null, so a missing part becomes empty.
        add(std::string(text ? text : "") + ": " + (hint ? hint : ""), level);
    }
    void log(wchar_t const*, lumora::E_LOG_LEVEL level) override { add("(wide)", level); }
    void logv(lumora::E_LOG_LEVEL level, char const* format, std::va_list) override
    {
        // Only the format is kept; the arguments are not filled in.
        add(format, level);
    }

    std::vector<std::string> errors;
    std::vector<std::string> all;

private:
    void add(std::string const& text, lumora::E_LOG_LEVEL level)
    {
        all.push_back(text);
        if (level == lumora::ELL_ERROR)
            errors.push_back(text);
    }
};

class LogCapture {
public:
    LogCapture() : mLogger(new CapturingLogger), mOld(lumora::os::Printer::Logger)
    {
        lumora::os::Printer::Logger = mLogger;
    }
    ~LogCapture() { lumora::os::Printer::Logger = mOld; }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::vector<std::string> const& errors() const { return mLogger->errors; }

private:
    boost::intrusive_ptr<CapturingLogger> mLogger;
    boost::intrusive_ptr<lumora::ILogger> mOld;
};

} // namespace iotest
