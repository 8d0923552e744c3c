#pragma once
// The display instance of a definition without behaviour of its own (shape, morph, static text,
// bitmap): it draws and hit-tests through its definition, which it keeps alive.
#include "vecta/core/Rect.h"
#include "vecta/display/Character.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class GenericCharacter : public Character {
public:
    static constexpr int kClassId = 3;

    GenericCharacter(CharacterDef* definition, Player* player, Character* parent, int id);

    bool is(int classId) const override { return classId == kClassId || Character::is(classId); }
    CharacterDef* getCharacterDef() const override { return mDefinition.get_ptr(); }
    using Character::getBound;
    Rect const& getBound() const { return mBound; }

    // (x, y) in the parent's coordinates.
    Character* getTopmostMouseEntity(float x, float y) override;
    bool hitTest(float x, float y) override { return getTopmostMouseEntity(x, y) != nullptr; }
    void display() override;

private:
    smart_ptr<CharacterDef> mDefinition;
    Rect mBound;
};

} // namespace vecta
