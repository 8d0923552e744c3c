#pragma once
// A display object on a display list: identity, parent, local and lazily recomputed world
// transforms, and the display-list operations that frame records call. This base answers
// them inertly; clips implement them. Class ids: 0 script object, 1 character, then each
// subclass its own (castTo).
#include "vecta/core/Array.h"
#include "vecta/core/CastTo.h"
#include "vecta/core/Color.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/RefCounted.h"

namespace vecta {

class CharacterDef;
class ExecuteTag;
class Player;
class String;
struct Effect;
struct swf_event;

class Character : public RefCounted {
public:
    static constexpr int kClassId = 1;

    Character(Player* player, Character* parent, int id);
    ~Character() override;

    virtual bool is(int classId) const { return classId == 0 || classId == kClassId; }

    int getId() const { return mId; }
    Player* getPlayer() const { return mPlayer.get_ptr(); }
    // Null when there is none or it has died.
    Character* getParent() const { return mParent.get_ptr(); }
    int getDepth() const { return mDepth; }
    void setDepth(int depth) { mDepth = depth; }

    Matrix const& getMatrix() const { return mMatrix; }
    void setMatrix(Matrix const& m);
    CxForm const& getCxForm() const { return mCxForm; }
    void setCxForm(CxForm const& cx);
    bool getVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    bool getNeedAdvance() const { return mNeedAdvance; }
    void setNeedAdvance(bool need) { mNeedAdvance = need; }

    // The parent's world matrix (identity without a parent) after this one's own; non-finite
    // entries become 0.
    Matrix const& getWorldMatrix();
    CxForm const& getWorldCxForm();
    void markWorldStale();

    virtual void display() {}
    virtual Character* getTopmostMouseEntity(float, float) { return nullptr; }
    virtual bool hitTest(float, float) { return false; }
    virtual CharacterDef* getCharacterDef() const { return nullptr; }

    // Display-list operations of the frame records.
    virtual void addDisplayObject(int, String const*, array<swf_event*> const&, int, bool,
                                  CxForm const*, Matrix const*, Effect const*, float, int)
    {
    }
    virtual void moveDisplayObject(int, CxForm const*, Matrix const*, Effect const*, float, int) {}
    virtual void replaceDisplayObject(int, char const*, int, CxForm const*, Matrix const*,
                                      Effect const*, float, int)
    {
    }
    virtual void removeDisplayObject(int, int) {}
    virtual ExecuteTag* findPreviousReplaceOrAddTag(int, int, int) { return nullptr; }
    virtual float getBackgroundAlpha() const { return 1.0f; }
    virtual void setBackgroundColor(Color const&) {}

private:
    weak_ptr<Player> mPlayer;
    weak_ptr<Character> mParent;
    int mId;
    int mDepth = 0;
    Matrix mMatrix;
    CxForm mCxForm;
    Matrix mWorldMatrix;
    CxForm mWorldCxForm;
    bool mWorldMatrixStale = true;
    bool mWorldCxFormStale = true;
    bool mVisible = true;
    bool mNeedAdvance = true;
};

} // namespace vecta
