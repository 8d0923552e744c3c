/*
 * LogLines puts its own LineLogger into the global Printer::Logger and restores the previous
 * logger when it goes, so nested captures must end in reverse order. The logger files text and
 * level in two vectors that grow together, lines[i] with levels[i].
 */
#pragma once
// Keeps every engine log line written while it lives ("text" or "text: detail").
#include "lumora/os/Printer.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace pixeltest {

class LineLogger : public lumora::ILogger {
public:
    // Stays at trace whatever setLogLevel is given.
    lumora::E_LOG_LEVEL getLogLevel() const override { return lumora::ELL_TRACE; }
    void setLogLevel(lumora::E_LOG_LEVEL) override {}
    void log(char const* text, lumora::E_LOG_LEVEL level) override { add(text ? text : "", level); }
    void log(char const* text, char const* hint, lumora::E_LOG_LEVEL level) override
    {
        add(std::string(text ? text : "") + ": " + (hint ? hint : ""), level);
    }
    // Wide text is not converted: a test sees only that such a line came, and its level.
    void log(wchar_t const*, lumora::E_LOG_LEVEL level) override { add("(wide)", level); }
    // The format is stored as it is, without its arguments, so tests compare against the text with
    // its placeholders.
    void logv(lumora::E_LOG_LEVEL level, char const* format, std::va_list) override { add(format, level); }

    std::vector<std::string> lines;
    std::vector<lumora::E_LOG_LEVEL> levels;

private:
    void add(std::string const& text, lumora::E_LOG_LEVEL level)
    {
        lines.push_back(text);
        levels.push_back(level);
    }
};

class LogLines {
public:
    // The old logger is saved in the initialiser list, before the body replaces it.
    LogLines() : mLogger(new LineLogger), mOld(lumora::os::Printer::Logger)
    {
        lumora::os::Printer::Logger = mLogger;
    }
    ~LogLines() { lumora::os::Printer::Logger = mOld; }
    LogLines(LogLines const&) = delete;
    LogLines& operator=(LogLines const&) = delete;

    std::vector<std::string> const& lines() const { return mLogger->lines; }
    std::vector<lumora::E_LOG_LEVEL> const& levels() const { return mLogger->levels; }
    void clear()
    {
        mLogger->lines.clear();
        mLogger->levels.clear();
    }

private:
    boost::intrusive_ptr<LineLogger> mLogger;
    boost::intrusive_ptr<lumora::ILogger> mOld;
};

} // namespace pixeltest
