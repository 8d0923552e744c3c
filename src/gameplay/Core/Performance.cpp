/*
 * Builds the report of a profiling set. Print formats the points into a SortAndPrint with negated
 * times as keys, so that an ascending sort puts the largest first, and Release sorts each list and
 * shows it to the observer if one is set. The first list holds totals, the optional second one the
 * changes since the snapshot in m_previous, which Print replaces at its end.
 */
#include "Core/Performance.h"

#include "Core/SortAndPrint.h"

#include <algorithm>
#include <cstring>

Performance* gPerformanceTime = nullptr;

namespace {

Performance::ReportObserver gObserver = nullptr;

// -value as a sort key. Totals of 2^31 and above would wrap to positive keys and sort last;
// they are held at the lowest key instead, so the largest totals still come first.
int32_t NegatedKey(int64_t value)
{
    int64_t key = -value;
    key = std::clamp<int64_t>(key, INT32_MIN, INT32_MAX);
    return static_cast<int32_t>(key);
}

// A point with no samples still has an average: 0, rather than a division by zero.
int32_t Average(PerfPoint const& p)
{
    if (p.m_count == 0)
        return 0;
    double average = static_cast<double>(p.m_total) / static_cast<double>(p.m_count);
    // An average can reach 2^32 - 1, and converting such a double straight to int32_t would be
    // undefined, hence the step through uint32_t.
    return static_cast<int32_t>(static_cast<uint32_t>(average));
}

char const* FileName(char const* file)
{
    return file ? file : "";
}

void Release(SortAndPrint& lines)
{
    lines.Sort();
    // The observer may use the list only during this call, as Print destroys it right after.
    if (gObserver)
        gObserver(lines);
}

} // namespace

Performance::Performance(char const* name)
{
    m_name[0] = '\0';
    if (name) {
        std::size_t n = std::min(std::strlen(name), sizeof m_name - 1);
        std::memcpy(m_name, name, n);
        m_name[n] = '\0';
    }
}

Performance::~Performance()
{
    m_points.clear();
    m_previous.clear();
}

Performance::ReportObserver Performance::SetReportObserver(ReportObserver observer)
{
    ReportObserver old = gObserver;
    gObserver = observer;
    return old;
}

void Performance::Print(bool withDiff)
{
    {
        SortAndPrint lines;
        for (auto const& [file, points] : m_points) {
            for (auto const& [line, p] : points) {
                if (p.m_count == 0)
                    continue;
                lines.Printf(NegatedKey(p.m_total), "%s(%d):\tT: % 8d\tC: % 8d\tA: % 8d",
                             FileName(file), line, static_cast<int32_t>(p.m_total),
                             static_cast<int32_t>(p.m_count), Average(p));
            }
        }
        Release(lines);
    }

    if (withDiff && !m_previous.empty()) {
        SortAndPrint lines;
        for (auto const& [file, points] : m_points) {
            auto before = m_previous.find(file);
            for (auto const& [line, p] : points) {
                if (line == 0)
                    continue;
                // A point absent from the snapshot counts its whole total as change. A total that
                // fell gives a negative change, whose positive key sorts after the growths.
                int64_t diff = p.m_total;
                if (before != m_previous.end()) {
                    auto old = before->second.find(line);
                    if (old != before->second.end())
                        diff -= old->second.m_total;
                }
                if (diff == 0)
                    continue;
                lines.Printf(NegatedKey(diff), "%s(%d):\tT: % 8d\tC: % 8d\tA: % 8d\tDIFF:%d",
                             FileName(file), line, static_cast<int32_t>(p.m_total),
                             static_cast<int32_t>(p.m_count), Average(p),
                             static_cast<int32_t>(diff));
            }
        }
        Release(lines);
    }

    // Copied last, because the second list still needs the old snapshot.
    m_previous = m_points;
}
