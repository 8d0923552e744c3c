#pragma once
// A point in twips or pixels.
namespace vecta {

struct Point {
    float x = 0;
    float y = 0;

    Point() = default;
    Point(float px, float py) : x(px), y(py) {}

    void twipsToPixels();
    void pixelsToTwips();
    float getLength() const;
    // The floats compared as raw bits: 0 and -0 differ.
    bool bitwiseEqual(Point const& other) const;
};

} // namespace vecta
