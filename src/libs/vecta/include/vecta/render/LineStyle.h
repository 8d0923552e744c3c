#pragma once
// How the strokes of a shape are drawn: a width in twips and a colour. The LINESTYLE2 settings
// of DefineShape4 are kept with the style but only width and colour reach the renderer.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Color.h"
#include "vecta/render/FillStyle.h"

namespace vecta {

class BaseLineStyle {
public:
    virtual ~BaseLineStyle() = default;
    virtual void apply(float ratio) const = 0;
};

class LineStyle final : public BaseLineStyle {
public:
    // Provided, so that arrays building styles by the thousand do not zero each record before
    // its members are set.
    LineStyle() {}

    // False when the style's bytes do not fit what is left of the tag.
    bool read(Stream* in, int tagType, MovieDefinitionSub* movie);
    void apply(float ratio) const override;

    float width = 0;
    Color color{255, 255, 255, 255};
    FillStyle fillStyle;
    std::uint8_t startCapStyle = 0;
    std::uint8_t joinStyle = 0;
    bool hasFill = false;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    std::uint8_t endCapStyle = 0;
    std::uint16_t miterLimitFactor = 0;
};

// Reads a LINESTYLEARRAY, appending to styles. False when it does not fit the tag.
bool read_line_styles(array<LineStyle>* styles, Stream* in, int tagType, MovieDefinitionSub* movie);

} // namespace vecta
