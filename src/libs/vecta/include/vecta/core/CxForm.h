#pragma once
// A colour transform: per channel (red, green, blue, alpha) a multiply term and an add term
// in 0..255 colour units.
#include "vecta/core/Color.h"

namespace vecta {

class Stream;

class CxForm {
public:
    // m[channel][0] multiply, m[channel][1] add.
    float m[4][2] = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};

    static CxForm const identity;

    void read_rgb(Stream* in);
    void read_rgba(Stream* in);
    Color transform(Color c) const;
    // After a.concatenate(b), a applies b first and the old a second.
    void concatenate(CxForm const& inner);
    void clamp();
    void print() const;
};

} // namespace vecta
