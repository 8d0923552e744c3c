#pragma once
// A list of report lines sorted by an integer key. Identical lines (same key, same text) are
// kept once with a count.
#include <cstdint>
#include <string>
#include <vector>

class SortAndPrint {
public:
    struct SortLine {
        int32_t m_key = 0;
        std::string m_text;
        int32_t m_count = 1;
    };

    // The text is formatted with at most 8191 characters; longer text is cut.
    void Printf(int key, char const* format, ...) __attribute__((format(printf, 3, 4)));
    // Ascending keys; lines with equal keys keep the order they were added in.
    void Sort();

    std::vector<SortLine> const& Lines() const { return m_lines; }

private:
    std::vector<SortLine> m_lines;
};
