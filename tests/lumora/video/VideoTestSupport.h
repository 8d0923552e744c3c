#pragma once
// Shared pieces of the video tests: a log capture that keeps formatted lines with their level,
// and a null driver whose feature bits a test can switch.
#include "lumora/os/Printer.h"
#include "lumora/video/driver/CNullDriver.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace videotest {

struct LogLine {
    std::string text;
    lumora::E_LOG_LEVEL level;
};

class LineLogger : public lumora::ILogger {
public:
    lumora::E_LOG_LEVEL getLogLevel() const override { return lumora::ELL_TRACE; }
    void setLogLevel(lumora::E_LOG_LEVEL) override {}
    void log(char const* text, lumora::E_LOG_LEVEL level) override { lines.push_back({text ? text : "", level}); }
    void log(char const* text, char const* hint, lumora::E_LOG_LEVEL level) override
    {
        lines.push_back({std::string(text ? text : "") + ": " + (hint ? hint : ""), level});
    }
    // Wide lines are kept narrowed (their characters are ASCII in the engine's own messages).
    void log(wchar_t const* text, lumora::E_LOG_LEVEL level) override
    {
        std::string narrow;
        for (; text && *text; ++text)
            narrow += *text < 128 ? static_cast<char>(*text) : '?';
        lines.push_back({narrow, level});
    }
    void logv(lumora::E_LOG_LEVEL level, char const* format, std::va_list args) override
    {
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        lines.push_back({buffer, level});
    }

    std::vector<LogLine> lines;
};

// Installs a LineLogger for its lifetime.
class LogLines {
public:
    LogLines() : mLogger(new LineLogger), mOld(lumora::os::Printer::Logger) { lumora::os::Printer::Logger = mLogger; }
    ~LogLines() { lumora::os::Printer::Logger = mOld; }
    LogLines(LogLines const&) = delete;
    LogLines& operator=(LogLines const&) = delete;

    std::vector<LogLine> const& lines() const { return mLogger->lines; }
    void clear() { mLogger->lines.clear(); }
    bool contains(std::string const& text, lumora::E_LOG_LEVEL level) const
    {
        for (LogLine const& l : mLogger->lines)
            if (l.text == text && l.level == level)
                return true;
        return false;
    }

private:
    boost::intrusive_ptr<LineLogger> mLogger;
    boost::intrusive_ptr<lumora::ILogger> mOld;
};

// A null driver with switchable features, as a concrete driver sets them at initialisation.
class TestDriver : public lumora::video::CNullDriver {
public:
    TestDriver() : CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr)) {}
    void enable(lumora::video::E_VIDEO_DRIVER_FEATURE f, bool on = true) { setFeature(f, on); }
    void setStateFlags(std::uint32_t flags) { Flags = flags; }
};

inline boost::intrusive_ptr<TestDriver> makeDriver() { return boost::intrusive_ptr<TestDriver>(new TestDriver()); }

inline lumora::video::STextureDesc desc2D(int w, int h, lumora::video::E_PIXEL_FORMAT format, bool mipmaps)
{
    lumora::video::STextureDesc d;
    d.Type = lumora::video::ETT_2D;
    d.Format = format;
    d.Size = {w, h};
    d.HasMipmaps = mipmaps;
    return d;
}

} // namespace videotest
