/*
 * Reads shape records from a tag into paths of edges, and draws them through a cache of
 * tessellated mesh sets. read fills the styles and paths that display later tessellates, so it has
 * to run first. Each display turns the matrix and pixel scale into an allowed curve error in
 * twips, then reuses a cached set that suits it or builds one. The cache is kept ordered from
 * coarse to fine, which the search depends on, and flushCache destroys the sets it owns.
 */
#include "vecta/render/ShapeCharacterDef.h"

#include <algorithm>
#include <cmath>

#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/RenderHandler.h"

namespace vecta {
namespace {

float s_curve_max_pixel_error = 1.0f;

// Only the edges are cleared: the fill and line indices carry over to the next path, as a style
// change record names just what it changes. The callers set the new starting point themselves.
void storePath(array<Path>& paths, Path& current)
{
    if (current.isEmpty())
        return;
    paths.push_back(current);
    current.edges.clear();
}

} // namespace

ShapeCharacterDef::~ShapeCharacterDef()
{
    flushCache();
    // Most movies' strokes have no block to free: their records are not read back.
    if (!LineFill::anyBlocks())
        lineStyles.forget_elements();
}

bool ShapeCharacterDef::read(Stream* in, int tagType, bool withStyle, MovieDefinitionSub* movie)
{
    if (withStyle) {
        bound.read(in);
        if (tagType == 83) {
            edgeBound.read(in);
            int const flags = in->readU8();
            usesNonScalingStrokes = (flags >> 1) & 1;
            usesScalingStrokes = flags & 1;
        }
        if (!read_fill_styles(&fillStyles, in, tagType, movie) || !read_line_styles(&lineStyles, in, tagType, movie))
            return false;
    }
    in->align();
    // The widths in bits of the fill and line indices that follow; they hold until a record brings
    // new styles.
    int fillBits = static_cast<int>(in->readUInt(4));
    int lineBits = static_cast<int>(in->readUInt(4));
    float penX = 0;
    float penY = 0;
    Path current;
    int fillBase = 0;
    int lineBase = 0;
    for (;;) {
        if (pastTagEnd(in)) {
            logError("shape %d: its records run past the tag\n", getId());
            return false;
        }
        bool const isEdge = in->readBool();
        if (isEdge) {
            bool const straight = in->readBool();
            // The stored width is two less than the real one: 0 to 15 stands for 2 to 17 bits.
            int const bits = static_cast<int>(in->readUInt(4)) + 2;
            if (straight) {
                float dx = 0;
                float dy = 0;
                if (in->readBool()) {
                    dx = static_cast<float>(in->readSInt(bits));
                    dy = static_cast<float>(in->readSInt(bits));
                } else if (in->readBool()) {
                    dy = static_cast<float>(in->readSInt(bits));
                } else {
                    dx = static_cast<float>(in->readSInt(bits));
                }
                penX += dx;
                penY += dy;
                current.edges.push_back(Edge(penX, penY, penX, penY));
            } else {
                // The control point is relative to the pen and the end point to the control point:
                // from (100, 100), deltas (20, 0) and (0, 20) give control (120, 100) and end
                // (120, 120).
                float const cx = penX + static_cast<float>(in->readSInt(bits));
                float const cy = penY + static_cast<float>(in->readSInt(bits));
                float const ax = cx + static_cast<float>(in->readSInt(bits));
                float const ay = cy + static_cast<float>(in->readSInt(bits));
                current.edges.push_back(Edge(cx, cy, ax, ay));
                penX = ax;
                penY = ay;
            }
            continue;
        }
        // The flags say which fields follow, and these must be read in the order below or the bits
        // no longer line up. No flag set ends the shape.
        int const flags = static_cast<int>(in->readUInt(5));
        if (flags == 0)
            break;
        if (flags & 0x01) {
            storePath(paths, current);
            int const bits = static_cast<int>(in->readUInt(5));
            penX = static_cast<float>(in->readSInt(bits));
            penY = static_cast<float>(in->readSInt(bits));
            current.ax = penX;
            current.ay = penY;
        }
        if ((flags & 0x02) && fillBits > 0) {
            storePath(paths, current);
            current.ax = penX;
            current.ay = penY;
            int const index = static_cast<int>(in->readUInt(fillBits));
            // Indices in the tag count from 1 within the latest style array. With 3 earlier fills,
            // index 2 becomes 5; 0 means no fill and must not be shifted.
            current.fill0 = index > 0 ? index + fillBase : index;
        }
        if ((flags & 0x04) && fillBits > 0) {
            storePath(paths, current);
            current.ax = penX;
            current.ay = penY;
            int const index = static_cast<int>(in->readUInt(fillBits));
            current.fill1 = index > 0 ? index + fillBase : index;
        }
        if ((flags & 0x08) && lineBits > 0) {
            storePath(paths, current);
            current.ax = penX;
            current.ay = penY;
            int const index = static_cast<int>(in->readUInt(lineBits));
            current.line = index > 0 ? index + lineBase : index;
        }
        if (flags & 0x10) {
            if (!current.isEmpty()) {
                storePath(paths, current);
                current.fill0 = current.fill1 = current.line = -1;
            }
            // A path without edges marks the border: the tessellator flushes its fills before it
            // and starts a new layer.
            Path marker;
            marker.newShape = true;
            paths.push_back(marker);
            // Taken before the new styles are appended, so that the bases count just the older
            // ones.
            fillBase = fillStyles.size();
            lineBase = lineStyles.size();
            if (!read_fill_styles(&fillStyles, in, tagType, movie) || !read_line_styles(&lineStyles, in, tagType, movie))
                return false;
            in->align();
            fillBits = static_cast<int>(in->readUInt(4));
            lineBits = static_cast<int>(in->readUInt(4));
        }
    }
    // The last path has no later record to store it.
    storePath(paths, current);
    return true;
}

void ShapeCharacterDef::display(Character* instance)
{
    if (!instance || !instance->getParent())
        return;
    RenderHandler* handler = getRenderHandler();
    float const pixelScale = handler ? handler->getPixelScale() : 1.0f;
    Matrix const matrix = instance->getWorldMatrix();
    CxForm const cxform = instance->getWorldCxForm();
    display(matrix, cxform, pixelScale, fillStyles, lineStyles);
}

void ShapeCharacterDef::display(Matrix const& matrix, CxForm const& cxform, float pixelScale,
                                array<FillStyle> const& fills, array<LineStyle> const& lines) const
{
    float const sx = matrix.m00 * matrix.m00 + matrix.m01 * matrix.m01;
    float const sy = matrix.m10 * matrix.m10 + matrix.m11 * matrix.m11;
    float const maxScale = std::sqrt(std::max(sx, sy));
    // Written as negated comparisons so that a NaN scale is turned away too.
    if (!(std::fabs(maxScale) >= 0.000001f) || !(pixelScale > 0.0f))
        return;
    // The allowed error in the shape's own twips: at matrix scale 2, pixel scale 1 and a limit of
    // 1 pixel it is 20 / 2 = 10.
    float const error = (20.0f / maxScale) / pixelScale * s_curve_max_pixel_error;
    if (!std::isfinite(error))
        return;
    // A set suits when its tolerance is below the error but at least a third of it. For an error
    // of 10, one of 12 is too coarse and skipped, 7.5 is drawn, and 3 ends the search, since the
    // sets after it are no coarser.
    for (MeshSet const* set : cachedMeshes) {
        float const t = set->errorTolerance;
        if (3.0f * t < error)
            break;
        if (t >= error)
            continue;
        set->display(matrix, cxform, fills, lines);
        return;
    }
    // Built finer than needed, to outlast small zooms: an error of 10 gives a tolerance of 7.5,
    // which then serves errors above 7.5 and up to 22.5.
    MeshSet* built = create<MeshSet>(this, error * 0.75f);
    cachedMeshes.push_back(built);
    built->display(matrix, cxform, fills, lines);
    sortAndCleanMeshes();
}

bool ShapeCharacterDef::pointTestLocal(float x, float y)
{
    // A cheap rejection before walking the edges; points exactly on the bound still go on to the
    // paths.
    if (x < bound.x_min || x > bound.x_max || y < bound.y_min || y > bound.y_max)
        return false;
    for (Path const& p : paths) {
        if (p.pointTest(x, y))
            return true;
    }
    return false;
}

void ShapeCharacterDef::computeBound(Rect* r) const
{
    // Starts inverted so that the first point sets all four sides. Without paths it stays
    // inverted, and the caller has to expect that.
    r->x_min = r->y_min = 1e10f;
    r->x_max = r->y_max = -1e10f;
    auto include = [r](float x, float y) {
        r->x_min = std::min(r->x_min, x);
        r->x_max = std::max(r->x_max, x);
        r->y_min = std::min(r->y_min, y);
        r->y_max = std::max(r->y_max, y);
    };
    for (Path const& p : paths) {
        include(p.ax, p.ay);
        for (Edge const& e : p.edges)
            include(e.ax, e.ay);
    }
}

void ShapeCharacterDef::flushCache()
{
    for (MeshSet* set : cachedMeshes)
        destroy(set);
    cachedMeshes.clear();
}

void ShapeCharacterDef::sortAndCleanMeshes() const
{
    // display stops at the first set that is too fine, so the coarsest must come first after each
    // insertion.
    std::stable_sort(cachedMeshes.begin(), cachedMeshes.end(),
                     [](MeshSet const* a, MeshSet const* b) { return a->errorTolerance > b->errorTolerance; });
}

ShapeCharacterDef& ShapeCharacterDef::operator=(ShapeCharacterDef const& other)
{
    if (this == &other)
        return *this;
    fillStyles = other.fillStyles;
    lineStyles = other.lineStyles;
    paths = other.paths;
    bound = other.bound;
    edgeBound = other.edgeBound;
    usesNonScalingStrokes = other.usesNonScalingStrokes;
    usesScalingStrokes = other.usesScalingStrokes;
    return *this;
}

void ShapeCharacterDef::setCurveMaxPixelError(float pixels)
{
    // The lower limit keeps the error in display above zero for ordinary scales. Cached sets can
    // stay, as display compares their tolerances with the new error each time.
    s_curve_max_pixel_error = std::clamp(pixels, 0.000001f, 1000000.0f);
}

float ShapeCharacterDef::getCurveMaxPixelError()
{
    return s_curve_max_pixel_error;
}

} // namespace vecta
