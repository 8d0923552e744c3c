/*
 * Records pen-style drawing calls as a list of paths made of edges, each path carrying the fill
 * and line style indices current when it was opened. Drawing calls append to the path at
 * currentPath, and changes to the outline pass through edited(), which drops the cache and
 * refreshes the bounds.
 */
#include "vecta/render/Canvas.h"

namespace vecta {

void Canvas::edited()
{
    flushCache();
    // The shape's bounds follow the outline, so that hit tests and culling see the drawing.
    if (paths.size() != 0)
        computeBound(&bound);
}

void Canvas::move_to(float x, float y)
{
    if (x == penX && y == penY)
        return;
    penX = x;
    penY = y;
    add_path(false);
}

void Canvas::line_to(float x, float y)
{
    // Opened before the pen moves, so the new path starts at the old pen position.
    if (currentPath < 0)
        add_path(true);
    penX = x;
    penY = y;
    // A straight edge has its control point on its end point.
    paths[currentPath].edges.push_back(Edge(x, y, x, y));
    edited();
}

void Canvas::curve_to(float cx, float cy, float ax, float ay)
{
    if (currentPath < 0)
        add_path(true);
    penX = ax;
    penY = ay;
    paths[currentPath].edges.push_back(Edge(cx, cy, ax, ay));
    edited();
}

void Canvas::begin_fill(Color const& color)
{
    FillStyle style;
    style.type = FillStyle::kSolid;
    style.color = color;
    fillStyles.push_back(style);
    // Indices are one-based: the first style gives 1, leaving 0 for no fill.
    currentFill = fillStyles.size();
    add_path(true);
}

void Canvas::end_fill()
{
    // Only a fill closes its outline; a stroke drawn without one stays open.
    if (currentPath >= 0 && currentFill > 0)
        close_path();
    currentPath = -1;
    currentFill = 0;
}

void Canvas::set_line_style(unsigned short width, Color const& color)
{
    LineStyle style;
    style.width = width;
    style.color = color;
    lineStyles.push_back(style);
    currentLine = lineStyles.size();
    add_path(false);
}

void Canvas::add_path(bool newShape)
{
    // Must run before currentPath moves on, or the previous filled outline would stay open.
    if (currentPath >= 0 && currentFill > 0)
        close_path();
    Path p;
    p.reset(penX, penY, currentFill, 0, currentLine);
    p.newShape = newShape;
    paths.push_back(p);
    currentPath = paths.size() - 1;
    edited();
}

void Canvas::close_path()
{
    if (currentPath < 0 || currentPath >= paths.size())
        return;
    Path& p = paths[currentPath];
    if (p.edges.size() == 0)
        return;
    Edge const& last = p.edges.back();
    // An outline from (0,0) ending at (5,5) gains an edge back to (0,0); the pen stays put.
    if (last.ax != p.ax || last.ay != p.ay) {
        p.edges.push_back(Edge(p.ax, p.ay, p.ax, p.ay));
        edited();
    }
}

} // namespace vecta
