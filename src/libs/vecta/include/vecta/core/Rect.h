#pragma once
// A rectangle in twips, edges in the SWF RECT order.
namespace vecta {

class Stream;

struct Rect {
    float x_min = 0;
    float x_max = 0;
    float y_min = 0;
    float y_max = 0;

    void read(Stream* in);
    void setLerp(Rect const& a, Rect const& b, float t);
    // Grows this rectangle to hold r.
    void expandToInclude(Rect const& r);
    void twipsToPixels();
    void pixelsToTwips();
    void print() const;
};

} // namespace vecta
