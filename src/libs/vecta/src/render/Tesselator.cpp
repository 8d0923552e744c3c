#include "vecta/render/Tesselator.h"

#include <GL/glu.h>

#include <initializer_list>
#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <memory>
#include <vector>

#include "vecta/core/Log.h"
#include "vecta/core/Point.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/ShapeCharacterDef.h"

namespace vecta {
namespace {

bool s_edgeAA = false;

// Indices are 16-bit: a polygon or polyline past this many vertices is refused.
constexpr std::size_t kMaxVertices = 65535;
// A curve is halved at most this often (2^16 pieces), whatever its size.
constexpr int kMaxCurveDepth = 16;
// Fill polygons above this many vertices are cut into parts of about this many.
constexpr std::size_t kBandVertices = 256;
constexpr std::size_t kMaxJoinedSegments = 2048;
// A part that cannot be cut smaller and holds more vertices than this is refused: GLU's work
// grows with the crossings of its edges, up to the square of their number.
constexpr std::size_t kMaxPolygonVertices = 512;

// The GLU tessellator keeps pointers to the vertices it was given and to those it made until
// the polygon ends, so they live in a pool whose slots never move. Its blocks are kept between
// polygons and shapes: a shape of many parts would otherwise allocate and free them per part.
class VertexPool {
public:
    double* slot(double x, double y, double z)
    {
        if (mUsed == kBlockSlots * mBlocks.size())
            mBlocks.emplace_back(new std::array<double, 3>[kBlockSlots]);
        std::array<double, 3>& v = mBlocks[mUsed / kBlockSlots][mUsed % kBlockSlots];
        ++mUsed;
        v = {x, y, z};
        return v.data();
    }
    void clear() { mUsed = 0; }

private:
    static constexpr std::size_t kBlockSlots = 1024;
    std::vector<std::unique_ptr<std::array<double, 3>[]>> mBlocks;
    std::size_t mUsed = 0;
};

VertexPool& vertexPool()
{
    static thread_local VertexPool pool;
    return pool;
}

double* poolSlot(double x, double y, double z)
{
    return vertexPool().slot(x, y, z);
}

struct Collector {
    bool isLine = false;
    int styleIndex = 0;
    float maxError = 1.0f;
    std::vector<std::vector<Point>> segments;
    std::vector<Point> points;
    Point lastPoint;
    std::size_t pointCount = 0;
    bool refused = false;

    void append(Point p)
    {
        if (pointCount >= kMaxVertices) {
            refused = true;
            return;
        }
        points.push_back(p);
        lastPoint = p;
        ++pointCount;
    }

    void addCurve(Point p0, Point c, Point a, int depth)
    {
        Point const m((p0.x + a.x) * 0.5f, (p0.y + a.y) * 0.5f);
        Point const q((m.x + c.x) * 0.5f, (m.y + c.y) * 0.5f);
        float const error = std::fabs(m.x - q.x) + std::fabs(m.y - q.y);
        if (error < maxError || depth >= kMaxCurveDepth || refused) {
            append(a);
            return;
        }
        addCurve(p0, Point((p0.x + c.x) * 0.5f, (p0.y + c.y) * 0.5f), q, depth + 1);
        addCurve(q, Point((c.x + a.x) * 0.5f, (c.y + a.y) * 0.5f), a, depth + 1);
    }

    void endSide()
    {
        if (!points.empty())
            segments.push_back(std::move(points));
        points.clear();
    }

    void clear()
    {
        segments.clear();
        points.clear();
        pointCount = 0;
        refused = false;
    }
};

bool samePoint(Point const& a, Point const& b)
{
    return std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f;
}

bool exactlyEqual(Point const& a, Point const& b)
{
    return a.x == b.x && a.y == b.y;
}

bool isClosed(std::vector<Point> const& seg)
{
    return seg.size() > 1 && samePoint(seg.front(), seg.back());
}

// Joins open fill segments that meet end to end, so that a closed outline written in pieces
// becomes one contour. Closed segments are whole contours already: chaining two of them would
// trace both as one looping contour, which the tessellator does not cancel.
void joinSegments(std::vector<std::vector<Point>>& segs)
{
    // The search is quadratic; past this many pieces they stay in file order, where consecutive
    // open pieces still run on into one contour.
    if (segs.size() > kMaxJoinedSegments)
        return;
    for (int s = static_cast<int>(segs.size()) - 1; s >= 0; --s) {
        std::vector<Point>& S = segs[s];
        if (S.empty() || isClosed(S))
            continue;
        for (int i = 0; i < static_cast<int>(segs.size()); ++i) {
            if (i == s || segs[i].empty() || isClosed(segs[i]))
                continue;
            std::vector<Point>& I = segs[i];
            std::vector<Point> merged;
            if (samePoint(I.front(), S.back())) {
                merged.assign(S.begin(), S.end() - 1);
                merged.insert(merged.end(), I.begin(), I.end());
            } else if (samePoint(I.back(), S.back())) {
                merged = I;
                merged.insert(merged.end(), S.rbegin() + 1, S.rend());
            } else if (samePoint(I.back(), S.front())) {
                merged.assign(I.begin(), I.end() - 1);
                merged.insert(merged.end(), S.begin(), S.end());
            } else if (samePoint(I.front(), S.front())) {
                merged.assign(S.rbegin(), S.rend() - 1);
                merged.insert(merged.end(), I.begin(), I.end());
            } else {
                continue;
            }
            I = std::move(merged);
            segs.erase(segs.begin() + s);
            break;
        }
    }
}

// Triangulates a simple polygon that is monotone along one axis (each of its two chains
// between the lowest and the highest vertex only goes one way) without GLU, whose per-vertex
// allocations make up most of a band's cost. Appends triangles (indices from 0 over the
// polygon's points); false, with nothing appended, when the polygon is not monotone along
// either axis or the triangles do not tile it exactly (chains that cross), and GLU takes it.
class MonotoneTriangulator {
public:
    bool run(std::vector<Point> const& polygon, std::vector<unsigned short>& indices)
    {
        std::size_t const n = polygon.size();
        if (n < 3 || n > kMaxVertices)
            return false;
        double area = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Point const& a = polygon[i];
            Point const& b = polygon[(i + 1) % n];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        area /= 2;
        if (area == 0 || !std::isfinite(area))
            return false;
        for (bool alongX : {false, true}) {
            std::size_t const mark = indices.size();
            if (sweep(polygon, alongX, area, indices))
                return true;
            indices.resize(mark);
        }
        return false;
    }

private:
    // Vertex order of the sweep: by the axis, ties by the other coordinate.
    static bool below(Point const& a, Point const& b, bool alongX)
    {
        float const a0 = alongX ? a.x : a.y, b0 = alongX ? b.x : b.y;
        float const a1 = alongX ? a.y : a.x, b1 = alongX ? b.y : b.x;
        return a0 < b0 || (a0 == b0 && a1 < b1);
    }
    static double cross(Point const& o, Point const& a, Point const& b)
    {
        return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
               (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
    }

    bool sweep(std::vector<Point> const& p, bool alongX, double area, std::vector<unsigned short>& indices)
    {
        std::size_t const n = p.size();
        std::size_t top = 0, bottom = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (below(p[top], p[i], alongX))
                top = i;
            if (below(p[i], p[bottom], alongX))
                bottom = i;
        }
        // Chain 0 runs forward from the top to the bottom, chain 1 backward; each must only
        // go down. Merged from the top, as the sweep meets them.
        mOrder.clear();
        mChain.assign(n, 0);
        std::size_t a = top, b = top;
        mOrder.push_back(top);
        for (std::size_t k = 1; k < n; ++k) {
            std::size_t const na = (a + 1) % n;
            std::size_t const nb = (b + n - 1) % n;
            bool const takeA = b == bottom || (a != bottom && !below(p[na], p[nb], alongX));
            std::size_t const from = takeA ? a : b;
            std::size_t const next = takeA ? na : nb;
            if (!below(p[next], p[from], alongX))
                return false;
            mChain[next] = takeA ? 0 : 1;
            mOrder.push_back(next);
            (takeA ? a : b) = next;
        }
        if (mOrder.back() != bottom || !below(p[bottom], p[a == bottom ? b : a], alongX))
            return false;

        double const sign = area > 0 ? 1.0 : -1.0;
        double covered = 0;
        auto emit = [&](std::size_t i, std::size_t j, std::size_t k) {
            covered += std::fabs(cross(p[i], p[j], p[k])) / 2;
            indices.push_back(static_cast<unsigned short>(i));
            indices.push_back(static_cast<unsigned short>(j));
            indices.push_back(static_cast<unsigned short>(k));
        };
        // Whether up, last, u (down u's chain) turn towards the inside, so that u sees up.
        auto convex = [&](std::size_t u, std::size_t last, std::size_t up) {
            return mChain[u] == 0 ? sign * cross(p[up], p[last], p[u]) > 0 : sign * cross(p[u], p[last], p[up]) > 0;
        };
        mStack.assign({mOrder[0], mOrder[1]});
        for (std::size_t j = 2; j + 1 < n; ++j) {
            std::size_t const u = mOrder[j];
            if (mChain[u] != mChain[mStack.back()]) {
                for (std::size_t i = 0; i + 1 < mStack.size(); ++i)
                    emit(u, mStack[i], mStack[i + 1]);
                mStack.assign({mOrder[j - 1], u});
            } else {
                std::size_t last = mStack.back();
                mStack.pop_back();
                while (!mStack.empty() && convex(u, last, mStack.back())) {
                    emit(u, last, mStack.back());
                    last = mStack.back();
                    mStack.pop_back();
                }
                mStack.push_back(last);
                mStack.push_back(u);
            }
        }
        for (std::size_t i = 0; i + 1 < mStack.size(); ++i)
            emit(mOrder[n - 1], mStack[i], mStack[i + 1]);
        // Chains that cross leave triangles that overlap or stick out.
        return std::fabs(covered - std::fabs(area)) <= std::fabs(area) * 1e-6;
    }

    std::vector<std::size_t> mOrder;
    std::vector<unsigned char> mChain;
    std::vector<std::size_t> mStack;
};

class Accepter {
public:
    Accepter(bool boundaryOnly, bool edgeAntiAliasing, float edgeWidth)
        : mBoundaryOnly(boundaryOnly), mEdgeAA(edgeAntiAliasing), mEdgeWidth(edgeWidth)
    {
        mTess = gluNewTess();
        if (!mTess)
            return;
        gluTessProperty(mTess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
        gluTessProperty(mTess, GLU_TESS_BOUNDARY_ONLY, 0.0);
        // Shapes lie in the plane: telling GLU so spares it guessing a normal from the data.
        gluTessNormal(mTess, 0.0, 0.0, 1.0);
        using Callback = void(GLAPIENTRY*)();
        gluTessCallback(mTess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&Accepter::begin));
        gluTessCallback(mTess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&Accepter::vertex));
        gluTessCallback(mTess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&Accepter::combine));
        gluTessCallback(mTess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&Accepter::error));
        gluTessCallback(mTess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&Accepter::end));
    }
    ~Accepter()
    {
        if (mTess)
            gluDeleteTess(mTess);
    }
    Accepter(Accepter const&) = delete;
    Accepter& operator=(Accepter const&) = delete;

    bool boundaryOnly() const { return mBoundaryOnly; }
    void setEdgeWidth(float width) { mEdgeWidth = width; }

    void flush(MeshSet* out, Collector& c)
    {
        if (c.segments.empty() || !mTess)
            return;
        if (c.refused) {
            logError("shape: an outline of style %d has too many points; it is not drawn\n", c.styleIndex + 1);
            return;
        }
        if (!mBoundaryOnly) {
            flushFill(out, c);
            return;
        }
        vertexPool().clear();
        startPolygon();
        for (std::vector<Point> const& seg : c.segments) {
            if (seg.empty())
                continue;
            mCurrent.insert(mCurrent.end(), seg.begin(), seg.end());
            if (exactlyEqual(seg.front(), seg.back())) {
                gluTessEndContour(mTess);
                endShape(out, c.styleIndex);
                startPolygon();
            }
        }
        gluTessEndContour(mTess);
        endShape(out, c.styleIndex);
    }

    // Fill outlines: contours end at closed segments (open ones run on into the next). A
    // polygon of many vertices goes to GLU in parts of a few hundred vertices each: GLU walks a
    // whole face for every diagonal it adds, which makes outlines with many bumps cost the
    // square of their size. Within a part the even-odd region is the same, and neighbouring
    // parts meet on the same cut points.
    void flushFill(MeshSet* out, Collector& c)
    {
        joinSegments(c.segments);
        std::vector<std::vector<Point>> contours(1);
        std::size_t total = 0;
        for (std::vector<Point> const& seg : c.segments) {
            if (seg.empty())
                continue;
            bool const closed = exactlyEqual(seg.front(), seg.back());
            std::size_t const n = closed ? seg.size() - 1 : seg.size();
            contours.back().insert(contours.back().end(), seg.begin(), seg.begin() + static_cast<long>(n));
            total += n;
            if (closed)
                contours.emplace_back();
        }
        mOutput.clear();
        mIndices.clear();
        mFailed = false;
        tessellateInBands(contours, total, 0);
        if (mFailed) {
            logError("shape: the outline of style %d could not be tessellated; it is not drawn\n", c.styleIndex + 1);
        } else if (!mOutput.empty()) {
            out->getMutableMesh(c.styleIndex)->setTriangles(&mOutput[0].x, static_cast<int>(mOutput.size() * 2),
                                                           mIndices.data(), static_cast<int>(mIndices.size()));
        }
        mOutput.clear();
        mIndices.clear();
    }

    // Halves the polygon at the median of its vertices, across the axis that shrinks it, until
    // the parts are small. A part that no cut shrinks (edges that all cross each other, as in a
    // star) and that is too large for GLU to finish in good time is refused.
    void tessellateInBands(std::vector<std::vector<Point>> const& contours, std::size_t total, int depth)
    {
        if (mFailed)
            return;
        if (total <= kBandVertices || depth >= 32) {
            tessellateBounded(contours, total);
            return;
        }
        for (bool vertical : {false, true}) {
            std::vector<float>& values = mCutValues;
            values.clear();
            for (auto const& contour : contours)
                for (Point const& p : contour)
                    values.push_back(vertical ? p.x : p.y);
            auto middle = values.begin() + static_cast<long>(values.size() / 2);
            std::nth_element(values.begin(), middle, values.end());
            float const cut = *middle;
            std::vector<std::vector<Point>> parts[2];
            std::size_t counts[2] = {0, 0};
            for (int side = 0; side < 2; ++side) {
                for (auto const& contour : contours) {
                    std::vector<Point> clipped = clip(contour, cut, side == 1, vertical);
                    if (clipped.size() >= 3) {
                        counts[side] += clipped.size();
                        parts[side].push_back(std::move(clipped));
                    }
                }
            }
            if (counts[0] >= total || counts[1] >= total)
                continue;
            tessellateInBands(parts[0], counts[0], depth + 1);
            tessellateInBands(parts[1], counts[1], depth + 1);
            return;
        }
        tessellateBounded(contours, total);
    }

    void tessellateBounded(std::vector<std::vector<Point>> const& contours, std::size_t total)
    {
        if (total > kMaxPolygonVertices) {
            mFailed = true;
            return;
        }
        tessellate(contours);
    }

    // One GLU polygon of the contours; its triangles are added to the output. A single
    // monotone outline, as most parts of a large one are, is triangulated here instead.
    void tessellate(std::vector<std::vector<Point>> const& contours)
    {
        if (tessellateMonotone(contours))
            return;
        vertexPool().clear();
        mCurrent.clear();
        gluTessBeginPolygon(mTess, this);
        for (auto const& contour : contours) {
            if (contour.empty())
                continue;
            gluTessBeginContour(mTess);
            for (Point const& p : contour) {
                double* slot = poolSlot(p.x, p.y, 0.0);
                gluTessVertex(mTess, slot, slot);
            }
            gluTessEndContour(mTess);
        }
        gluTessEndPolygon(mTess);
    }

    bool tessellateMonotone(std::vector<std::vector<Point>> const& contours)
    {
        std::vector<Point> const* outline = nullptr;
        for (auto const& contour : contours) {
            if (contour.empty())
                continue;
            if (outline)
                return false;
            outline = &contour;
        }
        if (!outline)
            return false;
        // Repeated points (a cut through a vertex gives one) would stop the chains going down.
        mPolygon.clear();
        for (Point const& p : *outline)
            if (mPolygon.empty() || !exactlyEqual(mPolygon.back(), p))
                mPolygon.push_back(p);
        while (mPolygon.size() > 1 && exactlyEqual(mPolygon.front(), mPolygon.back()))
            mPolygon.pop_back();
        std::size_t const base = mOutput.size();
        if (base + mPolygon.size() > kMaxVertices)
            return false;
        mTriangles.clear();
        if (!mMonotone.run(mPolygon, mTriangles))
            return false;
        mOutput.insert(mOutput.end(), mPolygon.begin(), mPolygon.end());
        for (unsigned short i : mTriangles)
            mIndices.push_back(static_cast<unsigned short>(base + i));
        return true;
    }

    // The part of a closed contour on one side of a line: y = bound (or x = bound when vertical),
    // keeping the side at or above it when keepAbove is set.
    static std::vector<Point> clip(std::vector<Point> const& in, float bound, bool keepAbove, bool vertical)
    {
        std::vector<Point> out;
        out.reserve(in.size() / 2 + 8);
        auto coord = [vertical](Point const& p) { return vertical ? p.x : p.y; };
        auto inside = [&](Point const& p) { return keepAbove ? coord(p) >= bound : coord(p) <= bound; };
        std::size_t const n = in.size();
        bool ib = n != 0 && inside(in[0]);
        for (std::size_t i = 0; i < n; ++i) {
            Point const& a = in[i];
            Point const& b = in[i + 1 < n ? i + 1 : 0];
            bool const ia = ib;
            ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib) {
                // Computed from the lower point up, so that both sides find the same cut.
                Point const& p = coord(a) < coord(b) ? a : b;
                Point const& q = coord(a) < coord(b) ? b : a;
                float t = (bound - coord(p)) / (coord(q) - coord(p));
                if (!std::isfinite(t))
                    t = 0;
                if (vertical)
                    out.emplace_back(bound, p.y + t * (q.y - p.y));
                else
                    out.emplace_back(p.x + t * (q.x - p.x), bound);
            }
        }
        return out;
    }

private:
    void startPolygon()
    {
        mCurrent.clear();
        mOutput.clear();
        mIndices.clear();
        mFailed = false;
        gluTessBeginPolygon(mTess, this);
        mType = GL_LINE_STRIP;
        gluTessBeginContour(mTess);
    }

    void endShape(MeshSet* out, int styleIndex)
    {
        gluTessEndPolygon(mTess);
        if (mBoundaryOnly) {
            mType = GL_LINE_STRIP;
            endTris();
            std::size_t const n = mOutput.size();
            // A stroke of a single straight edge has two points and still draws.
            if (n >= 2 && !mFailed) {
                if (mEdgeAA)
                    buildFringe(out, styleIndex);
                else
                    out->addLineStrip(styleIndex, &mOutput[0].x, static_cast<int>(n));
            }
        }
        mOutput.clear();
        mIndices.clear();
        mCurrent.clear();
    }

    void endTris()
    {
        std::size_t const base = mOutput.size();
        std::size_t const n = mCurrent.size();
        if (base + n + 1 > kMaxVertices) {
            mFailed = true;
            mCurrent.clear();
            return;
        }
        auto idx = [](std::size_t v) { return static_cast<unsigned short>(v); };
        switch (mType) {
        case GL_LINE_LOOP:
            mOutput.insert(mOutput.end(), mCurrent.begin(), mCurrent.end());
            if (n)
                mOutput.push_back(mCurrent[0]);
            break;
        case GL_LINE_STRIP:
            mOutput.insert(mOutput.end(), mCurrent.begin(), mCurrent.end());
            break;
        case GL_TRIANGLES:
            mOutput.insert(mOutput.end(), mCurrent.begin(), mCurrent.end());
            for (std::size_t k = 0; k + 2 < n; k += 3) {
                mIndices.push_back(idx(base + k));
                mIndices.push_back(idx(base + k + 1));
                mIndices.push_back(idx(base + k + 2));
            }
            break;
        case GL_TRIANGLE_STRIP:
            mOutput.insert(mOutput.end(), mCurrent.begin(), mCurrent.end());
            for (std::size_t k = 2; k < n; ++k) {
                mIndices.push_back(idx(base + k - 2));
                mIndices.push_back(idx(base + k - 1));
                mIndices.push_back(idx(base + k));
            }
            break;
        case GL_TRIANGLE_FAN:
            mOutput.insert(mOutput.end(), mCurrent.begin(), mCurrent.end());
            for (std::size_t k = 2; k < n; ++k) {
                mIndices.push_back(idx(base));
                mIndices.push_back(idx(base + k - 1));
                mIndices.push_back(idx(base + k));
            }
            break;
        default:
            break;
        }
        mCurrent.clear();
    }

    // A ring of triangles outside the outline (to the right of travel) whose outer vertices
    // fade out.
    void buildFringe(MeshSet* out, int styleIndex)
    {
        std::vector<Point> outline = mOutput;
        if (outline.size() >= 2 && exactlyEqual(outline.front(), outline.back()))
            outline.pop_back();
        std::size_t const n = outline.size();
        if (n < 2 || 2 * (n + 1) > kMaxVertices)
            return;
        bool rightAngles = true;
        auto offset = [&](std::size_t k) {
            Point const& prev = outline[(k + n - 1) % n];
            Point const& cur = outline[k];
            Point const& next = outline[(k + 1) % n];
            auto unit = [](float dx, float dy) {
                float const len = std::sqrt(dx * dx + dy * dy);
                // Duplicate points give no direction rather than a division by zero.
                return len > 0 ? Point(dx / len, dy / len) : Point(0, 0);
            };
            Point const d1 = unit(cur.x - prev.x, cur.y - prev.y);
            Point const d2 = unit(next.x - cur.x, next.y - cur.y);
            Point const avg((d1.x + d2.x) * 0.5f, (d1.y + d2.y) * 0.5f);
            if (std::fabs(avg.x) != 0.5f && std::fabs(avg.y) != 0.5f)
                rightAngles = false;
            float const theta = std::atan2(avg.y, avg.x);
            float const w = 1.8f * mEdgeWidth;
            return Point(cur.x + w * std::sin(theta), cur.y - w * std::cos(theta));
        };
        std::vector<float> coords;
        std::vector<std::uint8_t> flags;
        std::vector<unsigned short> indices;
        auto add = [&](std::size_t k) {
            Point const o = offset(k);
            coords.push_back(outline[k].x);
            coords.push_back(outline[k].y);
            coords.push_back(o.x);
            coords.push_back(o.y);
            flags.push_back(1);
            flags.push_back(0);
        };
        add(0);
        for (std::size_t i = 0; i < n; ++i) {
            add((i + 1) % n);
            auto const v = static_cast<unsigned short>(flags.size() - 2);
            indices.insert(indices.end(), {static_cast<unsigned short>(v - 2), static_cast<unsigned short>(v - 1), v,
                                           static_cast<unsigned short>(v - 1), static_cast<unsigned short>(v + 1), v});
        }
        out->getMutableMesh(styleIndex)->addAATriangles(coords.data(), flags.data(), static_cast<int>(coords.size()),
                                                       indices.data(), static_cast<int>(indices.size()), rightAngles);
    }

    static void GLAPIENTRY begin(GLenum type, void* self)
    {
        auto* a = static_cast<Accepter*>(self);
        a->mType = static_cast<int>(type);
        a->mCurrent.clear();
    }
    static void GLAPIENTRY vertex(void* data, void* self)
    {
        auto const* v = static_cast<double const*>(data);
        static_cast<Accepter*>(self)->mCurrent.emplace_back(static_cast<float>(v[0]), static_cast<float>(v[1]));
    }
    static void GLAPIENTRY combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void*)
    {
        *out = poolSlot(coords[0], coords[1], coords[2]);
    }
    static void GLAPIENTRY error(GLenum, void* self) { static_cast<Accepter*>(self)->mFailed = true; }
    static void GLAPIENTRY end(void* self) { static_cast<Accepter*>(self)->endTris(); }

    GLUtesselator* mTess = nullptr;
    bool mBoundaryOnly;
    bool mEdgeAA;
    float mEdgeWidth;
    int mType = GL_LINE_STRIP;
    bool mFailed = false;
    std::vector<Point> mCurrent;
    std::vector<Point> mOutput;
    std::vector<unsigned short> mIndices;
    // The coordinates a cut is chosen from, kept between cuts.
    std::vector<float> mCutValues;
    MonotoneTriangulator mMonotone;
    std::vector<Point> mPolygon;
    std::vector<unsigned short> mTriangles;
};

void flushFills(MeshSet* out, ShapeCharacterDef const* shape, std::vector<Collector>& fills, Accepter& fillAccepter,
                Accepter& fringeAccepter)
{
    for (std::size_t j = 0; j < fills.size(); ++j) {
        fillAccepter.flush(out, fills[j]);
        bool const declared = j < static_cast<std::size_t>(shape->fillStyles.size());
        if (s_edgeAA && (shape->fillStyles.size() == 0 || (declared && !shape->fillStyles[j].isBitmapFill())))
            fringeAccepter.flush(out, fills[j]);
        fills[j].clear();
    }
}

} // namespace

void setEdgeAntiAliasingEnabled(bool enabled)
{
    s_edgeAA = enabled;
}

bool getEdgeAntiAliasingEnabled()
{
    return s_edgeAA;
}

void executeTesselate(MeshSet* out, ShapeCharacterDef const* shape, float tolerance)
{
    // Kept per thread with their buffers, whose capacity the next shape reuses instead of
    // faulting in fresh pages for every part's vertices.
    struct Accepters {
        Accepter fill{false, false, 1.0f};
        Accepter line{true, false, 1.0f};
        Accepter fringe{true, true, 1.0f};
    };
    static thread_local Accepters accepters;
    Accepter& fillAccepter = accepters.fill;
    Accepter& lineAccepter = accepters.line;
    Accepter& fringeAccepter = accepters.fringe;
    fillAccepter.setEdgeWidth(tolerance);
    lineAccepter.setEdgeWidth(tolerance);
    fringeAccepter.setEdgeWidth(tolerance);
    float flatten = s_edgeAA ? tolerance * 0.8f : tolerance;
    if (!(flatten > 0.0f) || !std::isfinite(flatten))
        flatten = 1.0f;
    std::vector<Collector> fills(static_cast<std::size_t>(std::max(shape->fillStyles.size(), 1)));
    std::vector<Collector> lines(static_cast<std::size_t>(shape->lineStyles.size()));
    for (std::size_t i = 0; i < fills.size(); ++i) {
        fills[i].styleIndex = static_cast<int>(i);
        fills[i].maxError = flatten;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].isLine = true;
        lines[i].styleIndex = static_cast<int>(i);
        lines[i].maxError = flatten;
    }
    out->new_layer();
    int const n = shape->paths.size();
    bool pendingFills = false;
    for (int i = 0; i < n; ++i) {
        Path const& p = shape->paths[i];
        if (p.isEmpty())
            continue;
        bool const nextIsNewShape = i + 1 < n && shape->paths[i + 1].newShape;
        bool const flushAfter = nextIsNewShape || i + 1 == n;
        int const sides[3] = {p.fill0, p.fill1, p.line};
        for (int side = 0; side < 3; ++side) {
            std::vector<Collector>& group = side < 2 ? fills : lines;
            int const index = sides[side];
            if (index < 1 || index > static_cast<int>(group.size()))
                continue;
            Collector& c = group[static_cast<std::size_t>(index - 1)];
            c.lastPoint = Point(p.ax, p.ay);
            c.append(c.lastPoint);
            for (Edge const& e : p.edges) {
                if (e.isStraight())
                    c.append(Point(e.ax, e.ay));
                else
                    c.addCurve(c.lastPoint, Point(e.cx, e.cy), Point(e.ax, e.ay), 0);
            }
            c.endSide();
        }
        pendingFills = true;
        if (flushAfter) {
            flushFills(out, shape, fills, fillAccepter, fringeAccepter);
            pendingFills = false;
        }
        for (Collector& c : lines) {
            lineAccepter.flush(out, c);
            c.clear();
        }
        if (nextIsNewShape)
            out->new_layer();
    }
    if (pendingFills)
        flushFills(out, shape, fills, fillAccepter, fringeAccepter);
}

} // namespace vecta
