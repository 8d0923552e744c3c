#pragma once
// A profiling set: time accumulated per source location (file, line) and a report sorted by
// total time, with the change since the previous report on request.
//
// Files are keyed by the address of their name (the __FILE__ literal), not by its text. Nothing
// records points yet; callers add to m_points directly. The report's lines are built and sorted,
// then released without output.
#include <cstdint>
#include <map>

class SortAndPrint;

struct PerfPoint {
    uint32_t m_total = 0;  // accumulated time
    uint32_t m_count = 0;  // number of samples
};

class Performance {
public:
    using LineMap = std::map<int32_t, PerfPoint>;
    using PointMap = std::map<char const*, LineMap>;

    // The name is copied and cut to 255 characters; null gives an empty name.
    explicit Performance(char const* name);
    ~Performance();

    // Lists every point with samples, largest total first; with withDiff and a previous report,
    // also every point whose total changed since then. Then the current points become the
    // snapshot the next report compares with.
    void Print(bool withDiff);

    char const* GetName() const { return m_name; }

    // Test seam: sees each sorted list of the report just before it is released.
    using ReportObserver = void (*)(SortAndPrint const& lines);
    static ReportObserver SetReportObserver(ReportObserver observer);

    PointMap m_points;
    PointMap m_previous;
    char m_name[256];
};

// The process's " TIME " set, created by InitMemory.
extern Performance* gPerformanceTime;
