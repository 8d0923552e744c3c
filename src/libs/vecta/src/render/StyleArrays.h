#pragma once
// The reading loop of the fill and line style arrays.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/render/FillStyle.h"

namespace vecta {

// A style's colour as Color::read takes it (RGB before DefineShape3, RGBA from it), read here
// without a call: most style records are little more than their colour.
inline void readStyleColor(Stream* in, int tagType, Color& c)
{
    c.r = in->readU8();
    c.g = in->readU8();
    c.b = in->readU8();
    c.a = tagType > 22 ? in->readU8() : 255;
}

// Appends count styles read one by one; false (logged) when they cannot fit the bytes left in
// the tag (at least minBytes each) or one runs past it. Records lying whole in the stream's
// read-ahead and short of the tag's end are taken from it directly: quickRun(first, most,
// bytes, window, used) makes up to most of them in place from first on, out of the window's
// bytes, adds the bytes it took to used and answers how many it made; it stops at a record
// that must be read through the stream.
template <class Style, class QuickRun>
bool readStyleArray(array<Style>* styles, int count, int minBytes, char const* kind, Stream* in, int tagType,
                    MovieDefinitionSub* movie, QuickRun quickRun)
{
    if (count > bytesLeftInTag(in) / minBytes + 1) {
        logError("shape: %d %s styles do not fit the tag\n", count, kind);
        return false;
    }
    int const base = styles->size();
    int const size = base + count;
    // Most shapes have one style array each: it takes what it holds. A shape whose records
    // bring new styles grows by doubling, so its styles are copied about once in all.
    if (styles->capacity() < size)
        styles->reserve(base == 0 ? size : std::max(size, 2 * styles->capacity()));
    // The tag's end is fixed while its styles are read.
    int const end = in->getOpenTagCount() != 0 ? in->getTagEndPosition() : INT_MAX;
    int i = 0;
    while (i < count) {
        if (!in->hasEnded()) {
            in->align();
            // A record within this window cannot pass the tag's end.
            int window = in->getBufferedCount();
            int const left = end - in->getPosition();
            if (left < window)
                window = left;
            // Made in place past the end (the room is reserved above), taken in after the run.
            int const room = styles->capacity() - styles->size();
            int const most = count - i < room ? count - i : room;
            int used = 0;
            int const made = window > 0 && most > 0 ? quickRun(styles->end(), most, in->getBuffered(), window, used) : 0;
            styles->adopt_constructed(made);
            in->skipBuffered(used);
            i += made;
            if (i == count)
                break;
        }
        // Each record is made where it is read, in one pass over the fresh storage.
        if (!styles->push_default().readRecord(in, tagType, movie) || in->hasEnded() || in->getPosition() > end) {
            logError("shape: %s style %d runs past the tag\n", kind, i);
            // The styles not reached stay as defaults, as the array had them before reading.
            styles->resize(size);
            return false;
        }
        ++i;
    }
    return true;
}

} // namespace vecta
