#pragma once
// A morph shape (DefineMorphShape and DefineMorphShape2): a start and an end shape with the same
// styles and edges. Each display blends them at the instance's ratio into this shape's own
// fields and tessellates the blend; one mesh is cached, keyed by the ratio.
#include "vecta/render/ShapeCharacterDef.h"

namespace vecta {

class Morph2CharacterDef : public ShapeCharacterDef {
public:
    explicit Morph2CharacterDef(Player* player = nullptr);
    ~Morph2CharacterDef() override;

    // Reads the tag body after the id. False (logged) when the records do not fit the tag or
    // the end shape has fewer edges than the start shape.
    bool read(Stream* in, int tagType, bool withStyle, MovieDefinitionSub* movie);
    void display(Character* instance) override;
    // Blends the two shapes at t into this shape's fields (styles, outline, bounds).
    void setRatio(float t);

    ShapeCharacterDef* shape1;
    ShapeCharacterDef* shape2;
    float lastRatio = -1.0f;
    MeshSet* mesh = nullptr;
};

} // namespace vecta
