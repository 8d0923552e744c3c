#pragma once
// A display object on a display list: identity, parent, local and lazily recomputed world
// transforms, and the display-list and timeline operations that frame records and the movie
// root call. This base answers them inertly; clips implement them. Class ids: 0 script
// object, 1 character, then each subclass its own (castTo).
//
// World transforms are caches with a stale flag each. A local change marks only the changed
// character; a read walks up to the topmost stale ancestor and refreshes from there, so the
// descendants of a moved clip find out lazily.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/CastTo.h"
#include "vecta/core/Color.h"
#include "vecta/core/CxForm.h"
#include "vecta/core/Matrix.h"
#include "vecta/core/Point.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/interpreter/EventId.h"

namespace lumora::scene {
class ISceneNode;
}

namespace vecta {

class ActionBuffer;
class SceneNode;
struct SceneNodeParameters;
class CharacterDef;
class ExecuteTag;
class MovieDefinition;
class Player;
class Root;
class Transform;
struct Effect;
struct Rect;
struct swf_event;

class Character;

// What a native display callback is handed: the character and its world transforms as they
// stood when it was drawn.
struct RenderState {
    Character* character = nullptr;
    Matrix worldMatrix;
    CxForm worldCxForm;
};

class Character : public ASObject {
public:
    using DisplayCallback = void (*)(RenderState& state, void* userData);

    static constexpr int kClassId = 1;

    enum PlayState : std::int8_t { kPlaying = 0, kStopped = 1 };

    // The pointer drag kept by the movie root: bounds in pixels of the target's parent, the
    // grab offset in twips.
    struct DragState {
        Character* target = nullptr;
        bool originSaved = false;
        bool lockCentre = false;
        bool bounded = false;
        float xMin = 0, yMin = 0, xMax = 1, yMax = 1;
        float offsetX = 0, offsetY = 0;
    };

    Character(Player* player, Character* parent, int id);
    ~Character() override;

    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }

    // Script members: the clip properties by name ("_x", "_parent", ...) come before the
    // stored members; the rest are ordinary members.
    bool getOwnMember(String const& name, ASValue* out) override;
    bool setMember(String const& name, ASValue const& value) override;

    int getId() const { return mId; }
    // Null when there is none or it has died.
    Character* getParent() const { return mParent.get_ptr(); }
    // Characters nested deeper than this get no children: a definition that contains itself,
    // directly or through others, would otherwise nest without end.
    static constexpr int kMaxNesting = 64;
    // This character and its ancestors, counted.
    int nestingDepth() const;
    // Whether a child may be made here: not past the nesting limit nor the player's limit of
    // live characters. A refusal is logged, naming the caller and the child's id.
    bool mayMakeChild(char const* who, int childId) const;
    void setParent(Character* parent) { mParent = parent; }
    int getDepth() const { return mDepth; }
    void setDepth(int depth) { mDepth = static_cast<std::uint16_t>(depth); }
    int getClipDepth() const { return mClipDepth; }
    void setClipDepth(int depth) { mClipDepth = static_cast<std::uint16_t>(depth); }
    float getRatio() const { return mRatio; }
    void setRatio(float ratio) { mRatio = ratio; }
    String const& getName() const { return mName; }
    void setName(String const& name) { mName = name; }
    // The place record's effect, the character's own copy, or the identity one; never null.
    Effect const* getEffect() const { return mEffect; }
    void setEffect(Effect const* effect);
    // Gives the character its own copy of the effect, which overrides the timeline's.
    void setOwnEffect(Effect const& effect);

    Matrix const& getMatrix() const { return mMatrix; }
    void setMatrix(Matrix const& m);
    CxForm const& getCxForm() const { return mCxForm; }
    void setCxForm(CxForm const& cx);
    bool getVisible() const { return mVisible; }
    void setVisible(bool visible) { mVisible = visible; }
    // Set when the game or a handler member asks for input events; never cleared.
    bool getInputHandler() const { return mInputHandler; }
    void setInputHandler() { mInputHandler = true; }
    bool getNeedAdvance() const { return mNeedAdvance; }
    void setNeedAdvance(bool need) { mNeedAdvance = need; }
    // Raises the need-advance flag here and on every ancestor.
    void notifyNeedAdvance();

    Matrix const& getWorldMatrix();
    CxForm const& getWorldCxForm();
    void markWorldStale();
    void markWorldMatrixStale() { mWorldMatrixStale = true; }
    void markWorldCxFormStale() { mWorldCxFormStale = true; }
    // The topmost stale character between this one and the root, or null.
    Character* getWorldMatrixRootChange();
    Character* getWorldCxFormRootChange();
    // world = parent world x local; clips also refresh their children.
    virtual void updateWorldMatrix();
    virtual void updateWorldCxForm();

    // The 3-D placement of a clip: z in twips, rotations about x and y in degrees. Setting
    // any of them turns on the 3-D flag here and on every clip up to the nearest 3-D ancestor.
    struct Placement3D {
        bool enabled = false;
        bool cameraDistanceSort = false;
        float z = 0;
        float xRotation = 0;
        float yRotation = 0;
        float cameraDistance = 0;
    };
    Placement3D const& get3D() const { return m3D; }
    void set3D(float z, float xRotation, float yRotation);
    void setCameraDistanceSort(bool on) { m3D.cameraDistanceSort = on; }
    void setCameraDistance(float d) { m3D.cameraDistance = d; }
    // Marks the 3-D flag, keeping the chain of flags unbroken up to the nearest 3-D ancestor.
    void setTransform3D();
    // The local placement with its 3-D part (clips answer it; others their matrix).
    virtual void getTransform3D(Transform& out) const;

    // Calls a script method of this character, in its own environment when it is a clip, else
    // in its parent clip's; false when there is no clip to run it in.
    bool invokeMethod(char const* name, ASValue const* args = nullptr, int count = 0);
    // A point in the parent's coordinates into this character's own, through the inverse of
    // the local matrix.
    Point parentToLocal(float x, float y) const;
    // A point in root coordinates (twips) into this clip's own coordinates; other characters
    // leave it unchanged.
    void transformByInverse(Point& p);

    // The slash path: "/" for a character without parent, "/a/b" below it.
    String getTarget() const;

    // The definition's bounds through the local matrix (parent coordinates, twips).
    virtual void getBound(Rect* r);
    float getWidth();
    float getHeight();

    // One drag step: when this character is the one dragged, its translation follows the
    // root's pointer (mapped into the parent's coordinates), keeping the grab offset unless
    // the drag locks the centre, clamped to the drag bounds.
    void doMouseDrag();
    // Kept by the movie roots: how many of their drags name this character. A step of one no
    // drag names ends at once, without walking up to its clip for the drag state each frame.
    void addDragMark() { ++mDragMarks; }
    void removeDragMark() { --mDragMarks; }
    int getDragMarks() const { return mDragMarks; }

    // Shows this character on a mesh of the 3-D scene instead of on the screen: the scene node
    // under the mesh node (made by the first attachment) draws it each frame.
    void attachSceneNode(lumora::scene::ISceneNode* node, SceneNodeParameters const& parameters);
    // Leaves the scene node's list; the node stays in the scene.
    void detachSceneNode();
    SceneNode* getSceneNode() const { return mSceneNode; }
    void setSceneNode(SceneNode* node) { mSceneNode = node; }
    // The pointer position (movie pixels) as the first character from here up that is shown on
    // a scene node maps it; unchanged when none is.
    void applySceneMouse(int* x, int* y);

    // A null callback switches it off.
    void setDisplayCallback(DisplayCallback callback, void* userData);
    bool hasDisplayCallback() const { return mDisplayCallback != nullptr; }
    // Runs the callback between the render handler's begin and end of a callback.
    void doDisplayCallback();

    virtual void display() {}
    void advance(float) override { mNeedAdvance = false; }
    virtual void construct() {}
    virtual void onEvent(EventId const&) {}
    virtual Character* getTopmostMouseEntity(float, float) { return nullptr; }
    virtual bool hitTest(float, float) { return false; }
    virtual CharacterDef* getCharacterDef() const { return nullptr; }
    virtual Root* getRoot() const;
    virtual Character* getRootMovie() const;
    virtual MovieDefinition* getMovieDefinition() const;
    virtual void getMouseState(int* x, int* y, int* buttons) const;
    virtual bool getDragState(DragState* state) const;
    virtual void setDragState(DragState const&) {}
    virtual void stopDrag() {}

    // Timeline.
    virtual void setPlayState(PlayState) {}
    virtual PlayState getPlayState() const { return kStopped; }
    virtual int getCurrentFrame() const { return -1; }
    virtual int getFrameCount() const { return -1; }
    virtual bool gotoFrame(int) { return false; }
    virtual bool gotoLabeledFrame(StringI const&) { return false; }
    virtual void executeFrameTags(int, bool) {}
    virtual void addActionBuffer(ActionBuffer*) {}
    virtual void doActions(array<ActionBuffer*> const&) {}
    virtual bool getAcceptAnimMoves() const { return true; }
    virtual bool hasKeypressEvent() const { return false; }
    virtual bool canHandleMouseEvent() const { return false; }
    virtual bool isEnabled() const { return true; }

    // Display-list operations of the frame records.
    virtual Character* addDisplayObject(int, String const*, array<swf_event*> const&, int, bool,
                                        CxForm const*, Matrix const*, Effect const*, float, int)
    {
        return nullptr;
    }
    virtual void moveDisplayObject(int, CxForm const*, Matrix const*, Effect const*, float, int) {}
    virtual void replaceDisplayObject(int, char const*, int, CxForm const*, Matrix const*,
                                      Effect const*, float, int)
    {
    }
    virtual void removeDisplayObject(int, int) {}
    virtual void removeDisplayObject(Character*) {}
    virtual void clearDisplayObjects() {}
    virtual ExecuteTag* findPreviousReplaceOrAddTag(int, int, int) { return nullptr; }
    virtual float getBackgroundAlpha() const { return 1.0f; }
    virtual void setBackgroundColor(Color const&) {}

private:
    weak_ptr<Character> mParent;
    int mId;
    String mName;
    Matrix mMatrix;
    CxForm mCxForm;
    Effect const* mEffect;
    Effect* mOwnEffect = nullptr;
    Placement3D m3D;
    DisplayCallback mDisplayCallback = nullptr;
    void* mDisplayCallbackData = nullptr;
    SceneNode* mSceneNode = nullptr;
    Matrix mWorldMatrix;
    CxForm mWorldCxForm;
    float mRatio = 0.0f;
    int mDragMarks = 0;
    std::uint16_t mDepth = 0;
    std::uint16_t mClipDepth = 0;
    bool mWorldMatrixStale = true;
    bool mWorldCxFormStale = true;
    bool mVisible = true;
    bool mInputHandler = false;
    bool mNeedAdvance = true;
};

} // namespace vecta
