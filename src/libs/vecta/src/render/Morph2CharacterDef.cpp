/*
 * Reads a shape that changes between a start and an end form, and draws it at the ratio of the
 * instance. read splits the paired styles over shape1 and shape2, then reads the start edges and
 * the end edges. setRatio blends the two into the fields inherited from ShapeCharacterDef, and
 * display tesselates those into a mesh. The order matters: setRatio must run before the mesh is
 * built, because the mesh is made from the blended paths. The mesh is kept until the ratio
 * changes.
 */
#include "vecta/render/Morph2CharacterDef.h"

#include <algorithm>
#include <cmath>

#include "TagLimits.h"
#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/render/MeshSet.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/MovieDefinitionSub.h"

namespace vecta {
namespace {

// The start and end halves of one MORPHFILLSTYLE; false when it runs past the tag.
bool readMorphFill(Stream* in, FillStyle& s, FillStyle& e, MovieDefinitionSub* movie)
{
    // A single type byte serves both halves, so a fill cannot change its kind while morphing.
    int const type = in->readU8();
    s.type = e.type = type;
    if (type == FillStyle::kSolid) {
        s.color.read_rgba(in);
        e.color.read_rgba(in);
    } else if (type == FillStyle::kLinearGradient || type == FillStyle::kRadialGradient ||
               type == FillStyle::kFocalGradient) {
        // The start matrix comes first and the end matrix second, so one variable can serve for
        // both.
        Matrix m;
        m.read(in);
        s.gradientMatrix() = FillStyle::gradientMatrixOf(type, m);
        m.read(in);
        e.gradientMatrix() = FillStyle::gradientMatrixOf(type, m);
        int const count = in->readU8();
        // An entry takes 10 bytes, a ratio and four colour bytes for each half. The test comes
        // before the arrays are sized and leaves one entry of slack: 15 entries need at least 140
        // bytes left.
        if (count * 10 > bytesLeftInTag(in) + 10)
            return false;
        s.gradients().resize(count);
        e.gradients().resize(count);
        for (int i = 0; i < count; ++i) {
            // The halves alternate in the stream, start entry then end entry, so two separate
            // loops would mix them up.
            s.gradients()[i].read(in, 46);
            e.gradients()[i].read(in, 46);
        }
        if (count > 0) {
            s.color = s.gradients()[0].color;
            e.color = e.gradients()[0].color;
        }
        if (type == FillStyle::kFocalGradient) {
            in->readU16(); // start and end focal points; such a fill draws nothing
            in->readU16();
        }
    } else if (type >= FillStyle::kBitmapRepeat && type <= FillStyle::kBitmapClipHard) {
        // The id is read even without a movie, so that the matrices after it are found at the
        // right place. Both halves share the one bitmap.
        int const id = in->readU16();
        if (movie)
            s.bitmapCharacter() = e.bitmapCharacter() = movie->getBitmapCharacter(id);
        Matrix m;
        m.read(in);
        // The stream's matrix takes the bitmap to the shape; the inverse is kept, which takes a
        // shape point to its place in the bitmap.
        s.bitmapMatrix().setInverse(m);
        m.read(in);
        e.bitmapMatrix().setInverse(m);
    }
    return !pastTagEnd(in);
}

// Counts over all paths, because edges are matched across path borders.
int edgeCount(ShapeCharacterDef const* shape)
{
    int n = 0;
    for (Path const& p : shape->paths)
        n += p.edges.size();
    return n;
}

} // namespace

// Holds one reference to each half for its whole life; the destructor drops them.
Morph2CharacterDef::Morph2CharacterDef(Player* player) : ShapeCharacterDef(player)
{
    shape1 = create<ShapeCharacterDef>(player);
    shape1->addRef();
    shape2 = create<ShapeCharacterDef>(player);
    shape2->addRef();
}

Morph2CharacterDef::~Morph2CharacterDef()
{
    shape2->dropRef();
    shape1->dropRef();
    destroy(mesh);
}

// Returns false at the first part that does not fit. The inherited fields are filled only at the
// end, so after a failure they do not hold the new shape.
bool Morph2CharacterDef::read(Stream* in, int tagType, bool, MovieDefinitionSub* movie)
{
    shape1->bound.read(in);
    shape2->bound.read(in);
    // Tag 84 has two more rectangles and then one byte of flags, 6 + 1 + 1 bits. The rectangles
    // are not used, but must be read to reach the flags.
    if (tagType == 84) {
        Rect ignored;
        ignored.read(in);
        ignored.read(in);
        in->readUInt(6);
        usesNonScalingStrokes = static_cast<std::uint8_t>(in->readUInt(1));
        usesScalingStrokes = static_cast<std::uint8_t>(in->readUInt(1));
    }
    in->readU32(); // offset of the end edges: they follow the start edges anyway
    int fills = in->readU8();
    if (fills == 255)
        fills = in->readU16();
    // A fill style takes at least one byte, so a count above the bytes left cannot be real and is
    // refused before the loop.
    if (fills > bytesLeftInTag(in)) {
        logError("morph shape %d: %d fill styles do not fit the tag\n", getId(), fills);
        return false;
    }
    for (int i = 0; i < fills; ++i) {
        FillStyle s, e;
        if (!readMorphFill(in, s, e, movie)) {
            logError("morph shape %d: fill style %d runs past the tag\n", getId(), i);
            return false;
        }
        shape1->fillStyles.push_back(s);
        shape2->fillStyles.push_back(e);
    }
    int lines = in->readU8();
    if (lines == 255)
        lines = in->readU16();
    // A loose bound that stops absurd counts early: with 100 bytes left, up to 26 styles pass. The
    // check after each style catches the rest.
    if (lines > bytesLeftInTag(in) / 4 + 1) {
        logError("morph shape %d: %d line styles do not fit the tag\n", getId(), lines);
        return false;
    }
    for (int i = 0; i < lines; ++i) {
        LineStyle s, e;
        s.width = in->readU16();
        e.width = in->readU16();
        bool hasFill = false;
        if (tagType == 84) {
            // These fields add up to 2 + 2 + 1 + 11 = 16 bits. Only the join and the fill flag
            // matter here, as they tell which fields follow.
            in->readUInt(2);
            int const join = static_cast<int>(in->readUInt(2));
            hasFill = in->readBool();
            in->readUInt(11);
            if (join == 2)
                in->readU16();
        }
        if (hasFill) {
            // The fill is read only to move the stream on. Both halves are dropped, and the line
            // styles keep the colour they were created with.
            FillStyle fs, fe;
            if (!readMorphFill(in, fs, fe, movie))
                return false;
        } else {
            s.color.read_rgba(in);
            e.color.read_rgba(in);
        }
        if (pastTagEnd(in)) {
            logError("morph shape %d: line style %d runs past the tag\n", getId(), i);
            return false;
        }
        shape1->lineStyles.push_back(s);
        shape2->lineStyles.push_back(e);
    }
    if (!shape1->read(in, tagType, false, movie))
        return false;
    // Edge records are packed in bits, so the start shape may stop inside a byte, while the end
    // shape begins on a whole one.
    in->align();
    if (!shape2->read(in, tagType, false, movie))
        return false;
    // The end edges are matched to the start edges in order; too few would be read past.
    if (edgeCount(shape2) < edgeCount(shape1)) {
        logError("morph shape %d: the end shape has fewer edges than the start shape\n", getId());
        return false;
    }
    // Until setRatio is called, the shape looks like its start form.
    fillStyles = shape1->fillStyles;
    lineStyles = shape1->lineStyles;
    paths = shape1->paths;
    bound = shape1->bound;
    return true;
}

// Rebuilds every blended field from the two halves and never from the previous result, so ratios
// may come in any order without errors adding up.
void Morph2CharacterDef::setRatio(float t)
{
    if (!std::isfinite(t))
        t = 0;
    bound.setLerp(shape1->bound, shape2->bound, t);
    // Copying the start styles first gives the right count, and styles without a partner in the
    // end shape keep their start values.
    fillStyles = shape1->fillStyles;
    for (int i = 0; i < fillStyles.size() && i < shape2->fillStyles.size(); ++i)
        fillStyles[i].setLerp(shape1->fillStyles[i], shape2->fillStyles[i], t);
    lineStyles = shape1->lineStyles;
    for (int i = 0; i < lineStyles.size() && i < shape2->lineStyles.size(); ++i) {
        // Widths are blended as 16-bit whole numbers and rounded by adding a half: 20 and 41 at
        // ratio 0.5 give 30.5 + 0.5, so 31.
        auto const a = static_cast<std::uint16_t>(static_cast<unsigned>(shape1->lineStyles[i].width));
        auto const b = static_cast<std::uint16_t>(static_cast<unsigned>(shape2->lineStyles[i].width));
        lineStyles[i].width = static_cast<float>(static_cast<std::uint16_t>(
            static_cast<int>(static_cast<float>(a) + t * (static_cast<float>(b) - static_cast<float>(a)) + 0.5f)));
        lineStyles[i].color.setLerp(shape1->lineStyles[i].color, shape2->lineStyles[i].color, t);
    }
    paths.resize(shape1->paths.size());
    // k is the current path of the end shape and m the edge within it. They move on their own,
    // whatever the start paths do: with start paths of 3 and 1 edges against one end path of 4, k
    // stays 0 while m runs from 0 to 3.
    int k = 0;
    int m = 0;
    auto lerp = [t](float a, float b) { return a + t * (b - a); };
    for (int i = 0; i < paths.size(); ++i) {
        Path const& p1 = shape1->paths[i];
        // Paths of the end shape without edges are stepped over: edges are matched in order.
        while (k < shape2->paths.size() && shape2->paths[k].edges.size() == 0 && p1.edges.size() != 0)
            ++k;
        // Once the end paths are used up, the start path is blended with itself and so stays in
        // place.
        Path const* p2 = k < shape2->paths.size() ? &shape2->paths[k] : &p1;
        Path& out = paths[i];
        out.fill0 = p1.fill1;
        out.fill1 = p1.fill0;
        out.line = p1.line;
        out.newShape = p1.newShape;
        out.ax = lerp(p1.ax, p2->ax);
        out.ay = lerp(p1.ay, p2->ay);
        out.edges.resize(p1.edges.size());
        for (int j = 0; j < p1.edges.size(); ++j) {
            Edge const& e1 = p1.edges[j];
            Edge const& e2 = k < shape2->paths.size() && m < shape2->paths[k].edges.size() ? shape2->paths[k].edges[m] : e1;
            out.edges[j] = Edge(lerp(e1.cx, e2.cx), lerp(e1.cy, e2.cy), lerp(e1.ax, e2.ax), lerp(e1.ay, e2.ay));
            ++m;
            // Moves to the next end path as soon as the current one is used up, in the middle of a
            // start path if need be.
            if (k < shape2->paths.size() && m >= shape2->paths[k].edges.size()) {
                ++k;
                m = 0;
            }
        }
    }
}

void Morph2CharacterDef::display(Character* instance)
{
    if (!instance || !instance->getParent())
        return;
    float const t = std::clamp(instance->getRatio(), 0.0f, 1.0f);
    setRatio(t);
    Matrix const matrix = instance->getWorldMatrix();
    CxForm const cxform = instance->getWorldCxForm();
    // The larger of the two axis scales, so that a shape stretched in one direction is still fine
    // enough along it.
    float const scale = std::sqrt(std::max(matrix.m00 * matrix.m00 + matrix.m01 * matrix.m01,
                                           matrix.m10 * matrix.m10 + matrix.m11 * matrix.m11));
    RenderHandler* handler = getRenderHandler();
    float const pixelScale = handler ? handler->getPixelScale() : 1.0f;
    // The comparisons are negated so that NaN also ends here; a scale near zero would make the
    // division below blow up.
    if (!(scale >= 0.000001f) || !(pixelScale > 0.0f))
        return;
    if (lastRatio != t || !mesh) {
        destroy(mesh);
        // Cleared at once, because the return below would otherwise leave a pointer to a destroyed
        // mesh.
        mesh = nullptr;
        lastRatio = t;
        // The allowed error in shape units, smaller the more the shape is enlarged: scale 2 and
        // pixel scale 1 give 20 / 2 * 0.75 = 7.5.
        float const tolerance = (20.0f / scale / pixelScale) * 0.75f;
        if (!std::isfinite(tolerance))
            return;
        mesh = create<MeshSet>(this, tolerance);
    }
    mesh->display(matrix, cxform, fillStyles, lineStyles);
}

} // namespace vecta
