#pragma once
// A shape built at run time by the drawing methods of movie clips (lineStyle, beginFill,
// moveTo, lineTo, curveTo, endFill): a pen, a current fill, line style and path. Styles and
// paths are only appended; every edit empties the mesh cache so the next draw tessellates the
// new outline. Bounds follow the outline after each edit.
#include "vecta/render/ShapeCharacterDef.h"

namespace vecta {

class Canvas : public ShapeCharacterDef {
public:
    static constexpr int kClassId = 20;

    using ShapeCharacterDef::ShapeCharacterDef;

    bool is(int classId) const override { return classId == kClassId || ShapeCharacterDef::is(classId); }

    void move_to(float x, float y);
    void line_to(float x, float y);
    void curve_to(float cx, float cy, float ax, float ay);
    void begin_fill(Color const& color);
    void end_fill();
    void set_line_style(unsigned short width, Color const& color);
    void add_path(bool newShape);
    void close_path();

    float penX = 0;
    float penY = 0;
    int currentFill = 0;
    int currentLine = 0;
    int currentPath = -1;

private:
    void edited();
};

} // namespace vecta
