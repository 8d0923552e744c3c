/*
 * Turns selector query results into values that are easy to compare in tests. allTriangles reads a
 * selector's complete list, and indicesIn maps a query's output to positions in such a list, so a
 * test can expect {0, 1} instead of coordinates. Separately, LogCapture puts a FormattingLogger in
 * place of the global printer logger for its own lifetime and restores the previous one on
 * destruction, so nested captures must end in reverse order of creation.
 */
#pragma once
// Helpers for selector tests: triangle lists as index sets of a reference list, and a logger
// that keeps formatted messages.
#include "lumora/os/Printer.h"
#include "lumora/scene/collision/ITriangleSelector.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace selectortest {

using lumora::core::triangle3df;

inline std::vector<triangle3df> allTriangles(const lumora::scene::ITriangleSelector& s)
{
    // One spare slot, so a selector that writes more triangles than it counts shows up as a longer
    // list.
    std::vector<triangle3df> out(static_cast<std::size_t>(s.getTriangleCount()) + 1);
    int n = -1;
    s.getTriangles(out.data(), static_cast<int>(out.size()), n, nullptr);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Positions of found in reference (each found triangle must be there; -1 when not).
inline std::vector<int> indicesIn(const std::vector<triangle3df>& reference, const triangle3df* found, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        // The first equal entry wins, so duplicates in the reference share one position.
        const auto it = std::find(reference.begin(), reference.end(), found[i]);
        out.push_back(it == reference.end() ? -1 : static_cast<int>(it - reference.begin()));
    }
    return out;
}

inline bool lessTriangle(const triangle3df& a, const triangle3df& b)
{
    const float* pa = &a.pointA.X;
    const float* pb = &b.pointA.X;
    return std::lexicographical_compare(pa, pa + 9, pb, pb + 9);
}

class FormattingLogger : public lumora::ILogger {
public:
    lumora::E_LOG_LEVEL getLogLevel() const override { return lumora::ELL_TRACE; }
    void setLogLevel(lumora::E_LOG_LEVEL) override {}
    void log(char const* text, lumora::E_LOG_LEVEL level) override { add(text ? text : "", level); }
    void log(char const* text, char const*, lumora::E_LOG_LEVEL level) override { add(text ? text : "", level); }
    void log(wchar_t const*, lumora::E_LOG_LEVEL level) override { add("(wide)", level); }
    void logv(lumora::E_LOG_LEVEL level, char const* format, std::va_list args) override
    {
        char text[512];
        // Text beyond 511 characters is cut; vsnprintf still ends the buffer with a null.
        std::vsnprintf(text, sizeof(text), format, args);
        add(text, level);
    }
    std::vector<std::pair<lumora::E_LOG_LEVEL, std::string>> Lines;

private:
    void add(const std::string& text, lumora::E_LOG_LEVEL level) { Lines.emplace_back(level, text); }
};

class LogCapture {
public:
    LogCapture() : Logger(new FormattingLogger), Old(lumora::os::Printer::Logger)
    {
        lumora::os::Printer::Logger = Logger;
    }
    ~LogCapture() { lumora::os::Printer::Logger = Old; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    boost::intrusive_ptr<FormattingLogger> Logger;

private:
    // Holds a reference, so the replaced logger survives until it is put back.
    boost::intrusive_ptr<lumora::ILogger> Old;
};

} // namespace selectortest
