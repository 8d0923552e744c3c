#pragma once
// The movie clip: the run-time instance of a sprite definition or of a whole movie (the root
// clip). It owns its children (a display list) and its timeline: the play state, the per-frame
// advance, goto forwards (state-only replay of the frames between) and backwards (reverse
// replay), and three queues of action blocks: frame actions (queued by the DoAction records of
// executed frames, run at the end of the step), goto actions (carried over by a goto, run at
// the start of the next step) and init actions (run once by the movie root).
//
// Action blocks and event handlers run through the player's script runner; a clip event given
// by a place record runs its block when its event fires.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/display/Character.h"
#include "vecta/display/DisplayList.h"
#include "vecta/swf/PlaceObject2.h"

namespace vecta {

class ASFunction;
class ASTransform;
class MovieDefinitionSub;
class Transform;
class SpriteDefinition;

class SpriteInstance : public Character {
public:
    static constexpr int kClassId = 2;

    SpriteInstance(Player* player, MovieDefinitionSub* definition, Root* root, Character* parent, int id);
    ~SpriteInstance() override;

    // The player's clip maker: the root comes from the parent.
    static Character* make(Player* player, SpriteDefinition* definition, Character* root,
                           Character* parent, int id);

    bool is(int classId) const override { return classId == kClassId || Character::is(classId); }
    char const* typeOf() const override { return "movieclip"; }

    // Children answer by instance name after the clip's own members.
    bool getOwnMember(String const& name, ASValue* out) override;
    // "transform" takes a Transform object's matrix, 3-D values and colour transform.
    bool setMember(String const& name, ASValue const& value) override;
    // The clip's own Transform object, made on first use and refreshed on each call.
    ASTransform* getTransformObject();
    // Variables by path for the game's code, in the clip's environment. The text answered by
    // getVariable is shared by all clips and stays valid until the next call.
    char const* getVariable(char const* path);
    void setVariable(char const* path, char const* value);
    void setVariable(char const* path, wchar_t const* value);
    // The display callback of the character the path names, when it names one.
    void attachDisplayCallback(char const* path, DisplayCallback callback, void* userData);
    // Script members, then the names of the named children in display order (for..in).
    void enumerate(ASEnvironment* env) override;
    // The clip, its script members and its display list on the standard output.
    void dump(String& indent) override;
    // The clip's own standard members by id (enabled, _z, _xrotation, _yrotation, _fov);
    // false for other ids. Reading a 3-D member turns the 3-D flag on.
    bool getClipMember(int id, ASValue* out);
    bool setClipMember(int id, ASValue const& value);
    void notifySetMember(String const& name, ASValue const& value) override;
    // The environment the clip's actions and handlers run in, made on first use.
    ASEnvironment* getEnvironment() override;
    void markReferences() override;
    void clearRefs(int mark) override;

    DisplayList& getDisplayList() { return mDisplayList; }
    MovieDefinitionSub* getDefinition() const { return mDefinition.get_ptr(); }
    CharacterDef* getCharacterDef() const override;
    MovieDefinition* getMovieDefinition() const override;
    Root* getRoot() const override { return mRoot.get_ptr(); }
    Character* getRootMovie() const override;
    void getMouseState(int* x, int* y, int* buttons) const override;
    bool getDragState(DragState* state) const override;
    void setDragState(DragState const& state) override;
    void stopDrag() override;
    float getBackgroundAlpha() const override;
    void setBackgroundColor(Color const& color) override;

    // Timeline.
    void advance(float delta) override;
    void construct() override;
    void setPlayState(PlayState state) override;
    PlayState getPlayState() const override { return static_cast<PlayState>(mPlayState); }
    int getCurrentFrame() const override { return mCurrentFrame; }
    int getFrameCount() const override;
    int getLoadingFrame() const;
    bool gotoFrame(int frame) override;
    // A number (1-based) or a label.
    bool gotoFrame(String const& frameText);
    bool gotoLabeledFrame(StringI const& label) override;
    int getFrameIdFromLabel(StringI const& label) const;
    void executeFrameTags(int frame, bool stateOnly) override;
    void executeFrameTagsReverse(int frame);
    ExecuteTag* findPreviousReplaceOrAddTag(int frame, int depth, int id) override;
    void addActionBuffer(ActionBuffer* actions) override;
    void doActions();
    void doActions(array<ActionBuffer*> const& list) override;
    void doInitActions();
    // A function that runs after the frame's actions whenever the frame is executed,
    // replacing an earlier one; frames outside the timeline are ignored.
    void addScript(int frame, ASFunction* fn);
    // The script call of another frame: a label, else a 0-based index when given as text; a
    // 1-based frame number when given as a number.
    void callFrameActions(String const& frameText);
    void callFrameActions(double frameNumber);

    // Events: the player's runner, then the clip event of the place record.
    void onEvent(EventId const& id) override;
    void setClipEvents(array<swf_event*> const& events);
    bool hasEnterFrame() const { return mHasEnterFrame; }
    // An onEnterFrame handler was assigned; the flag stays for the clip's life.
    void setHasEnterFrame();
    // A plain member was stored: onEnterFrame (exactly) turns on the enter-frame event, a
    // mouse or key handler name (any case) marks the clip as taking input.
    void notifySetMember(StringI const& name);
    bool hasKeypressEvent() const override;
    // False when this clip or an ancestor is disabled.
    bool isEnabled() const override;
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool getEnabledFlag() const { return mEnabled; }
    bool canHandleMouseEvent() const override;
    bool isConstructed() const { return mConstructed; }
    bool hasAdvancedOnce() const { return mAdvancedOnce; }

    // Children.
    Character* addDisplayObject(int id, String const* name, array<swf_event*> const& events, int depth,
                                bool replace, CxForm const* cx, Matrix const* mx, Effect const* effect,
                                float ratio, int clipDepth) override;
    void moveDisplayObject(int depth, CxForm const* cx, Matrix const* mx, Effect const* effect, float ratio,
                           int clipDepth) override;
    void replaceDisplayObject(int id, char const* name, int depth, CxForm const* cx, Matrix const* mx,
                              Effect const* effect, float ratio, int clipDepth) override;
    void replaceDisplayObject(Character* ch, char const* name, int depth, CxForm const* cx,
                              Matrix const* mx, Effect const* effect, float ratio, int clipDepth);
    void removeDisplayObject(int depth, int id) override;
    void removeDisplayObject(Character* ch) override { mDisplayList.removeDisplayObject(ch); }
    void removeDisplayObject(String const& name);
    void clearDisplayObjects() override { mDisplayList.clear(); }
    int getHighestDepth() const { return mDisplayList.getHighestDepth(); }
    int getIdAtDepth(int depth) const;

    CharacterDef* findExportedResource(String const& name) const;
    // Exported sprite symbol placed at the depth with this clip's transform, advanced once.
    Character* attachMovie(String const& symbol, String const& name, int depth);
    Character* add_empty_movieclip(char const* name, int depth);
    // duplicateMovieClip: a copy on the parent's list at the depth.
    SpriteInstance* cloneDisplayObject(String const& name, int depth);

    // The children's bounds through the local matrix (parent coordinates).
    void getBound(Rect* r) override;
    bool hitTest(Character* other);
    // Shape flag clear: the bound in stage coordinates; set: the children's shapes.
    bool hitTest(float x, float y, bool shapeFlag);
    bool hitTest(float x, float y) override { return hitTest(x, y, true); }
    // (x, y) in the parent's coordinates, twips. A clip that takes input captures the hits
    // inside it; a child named "hitzone" is the lowest layer looked at.
    Character* getTopmostMouseEntity(float x, float y) override;

    // The child that shows the clip's drawing canvas; null until the first drawing call.
    Character* getCanvasCharacter() const { return mCanvasCharacter.get_ptr(); }
    void setCanvasCharacter(Character* ch) { mCanvasCharacter = ch; }

    // The local 3-D transform: the 2-D matrix with z, then the rotation about y, then about x.
    void getTransform(Transform& out) const;
    // Gives each child clip its camera distance under this clip's 3-D placement and writes the
    // entry indices farthest first into order.
    void sortByCameraDistance(Transform const& placement, array<int>* order);
    void getTransform3D(Transform& out) const override { getTransform(out); }

    void updateWorldMatrix() override;
    void updateWorldCxForm() override;
    void display() override;

private:
    void executeActions(array<ActionBuffer*> const& list);
    void runFrameActions(int frame, char const* frameText);
    void runQueued(array<ActionBuffer*>& queue);
    // Makes the frame's script, if any, the one the next doActions calls.
    void setFrameScript(int frame);

    smart_ptr<MovieDefinitionSub> mDefinition;
    ASEnvironment* mEnvironment = nullptr;
    // Weak: a clip a script keeps can outlive its movie's root.
    weak_ptr<Root> mRoot;
    DisplayList mDisplayList;
    array<ActionBuffer*> mFrameActions;
    array<ActionBuffer*> mGotoActions;
    bool mHasInitActionState = false;
    array<ActionBuffer*> mInitActions;
    array<bool> mInitActionDone;
    array<int> mLoopDepths;
    array<swf_event> mClipEvents; // copies: the place record may die first
    weak_ptr<Character> mCanvasCharacter; // held by the display list
    array<smart_ptr<ASFunction>> mFrameScripts;
    smart_ptr<ASFunction> mPendingFrameScript;
    smart_ptr<ASTransform> mTransformObject;
    std::int16_t mCurrentFrame = 0;
    std::int8_t mPlayState = kPlaying;
    bool mHasEnterFrame = false;
    bool mEnabled = true;
    bool mConstructed = false;
    bool mAdvancedOnce = false;
};

// The name rule of input: a character named with "btn" takes input (a clip while its enabled
// flag is set); any other only with the input handler flag.
bool sprite_can_handle_mouse_event_callback(Character* ch);

} // namespace vecta
