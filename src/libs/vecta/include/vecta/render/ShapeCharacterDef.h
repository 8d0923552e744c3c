#pragma once
// One vector shape of a movie: its fill and line styles, its outline (paths of straight and
// quadratic edges, twips) and bounds. Drawing picks or builds a tessellated mesh set whose
// flattening tolerance suits the on-screen scale; mesh sets are cached by tolerance.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Rect.h"
#include "vecta/render/FillStyle.h"
#include "vecta/render/LineStyle.h"
#include "vecta/render/Path.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class MeshSet;
class MovieDefinitionSub;

class ShapeCharacterDef : public CharacterDef {
public:
    using CharacterDef::CharacterDef;
    ~ShapeCharacterDef() override;

    // Reads a shape body (with bounds and styles when withStyle is set). False, with the
    // reason logged, when the records or style counts do not fit the tag.
    bool read(Stream* in, int tagType, bool withStyle, MovieDefinitionSub* movie);

    void display(Character* instance) override;
    void display(Matrix const& matrix, CxForm const& cxform, float pixelScale, array<FillStyle> const& fillStyles,
                 array<LineStyle> const& lineStyles) const;
    bool pointTestLocal(float x, float y) override;
    void getBound(Rect* r) override { *r = bound; }
    void computeBound(Rect* r) const;
    void flushCache();
    void sortAndCleanMeshes() const;
    ShapeCharacterDef& operator=(ShapeCharacterDef const& other);

    static void setCurveMaxPixelError(float pixels);
    static float getCurveMaxPixelError();

    array<FillStyle> fillStyles;
    array<LineStyle> lineStyles;
    array<Path> paths;
    Rect bound;
    Rect edgeBound;
    std::uint8_t usesNonScalingStrokes = 0;
    std::uint8_t usesScalingStrokes = 0;
    mutable array<MeshSet*> cachedMeshes;
};

} // namespace vecta
