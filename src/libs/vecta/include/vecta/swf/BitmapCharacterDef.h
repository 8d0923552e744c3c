#pragma once
// A bitmap in a movie's dictionary: its render-layer bitmap and a bound of its size in twips,
// fixed when the tag was loaded.
#include "vecta/core/Rect.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/swf/CharacterDef.h"

namespace vecta {

class BitmapCharacterDef : public CharacterDef {
public:
    static constexpr int kClassId = 34;

    BitmapCharacterDef(Player* player, BitmapInfo* info);

    bool is(int classId) const override { return classId == kClassId || CharacterDef::is(classId); }
    void getBound(Rect* bound) override { *bound = mBound; }
    // The bitmap over its bound, through the character's world matrix and colour transform.
    void display(Character* instance) override;
    bool pointTestLocal(float x, float y) override;
    BitmapInfo* getBitmapInfo() const { return mInfo.get_ptr(); }

private:
    smart_ptr<BitmapInfo> mInfo;
    Rect mBound;
};

} // namespace vecta
