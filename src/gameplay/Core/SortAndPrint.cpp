/*
 * Formats report lines, merges repeats by raising their count, and sorts them by key. Printf
 * appends without keeping order, so Sort must run after the last Printf for Lines to come out
 * ordered.
 */
#include "Core/SortAndPrint.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

void SortAndPrint::Printf(int key, char const* format, ...)
{
    char text[8192];
    text[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    for (SortLine& line : m_lines) {
        if (line.m_key == key && line.m_text == text) {
            ++line.m_count;
            return;
        }
    }
    m_lines.push_back(SortLine{key, text, 1});
}

void SortAndPrint::Sort()
{
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [](SortLine const& a, SortLine const& b) { return a.m_key < b.m_key; });
}
