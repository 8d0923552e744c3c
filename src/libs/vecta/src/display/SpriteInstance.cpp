/*
 * Runs one timeline clip: its playhead, its child display list, the script blocks its frames
 * queue, and its drawing. A step goes through advance(), which runs the blocks left by
 * gotoFrame(), moves the playhead, executes the new frame's tags, fires the enter-frame event,
 * runs the queued blocks and then advances the children. Tags work on this same object, placing,
 * moving or removing children and adding blocks to mFrameActions, so the order of these steps
 * decides what a script finds. gotoFrame() changes the frame at once but leaves the target's
 * blocks in mGotoActions for the next pass or step. display() is a separate walk over the same
 * children, and the code at the end finds which clip the pointer meets.
 */
#include "vecta/display/SpriteInstance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "vecta/core/Log.h"
#include "vecta/core/Rect.h"
#include "vecta/core/Transform.h"
#include "vecta/display/Root.h"
#include "vecta/display/SceneNode.h"
#include "vecta/render/Effect.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/builtins/ASColorTransform.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/builtins/ASMatrix.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/builtins/ASTransform.h"
#include "vecta/script/interpreter/ActionBuffer.h"
#include "vecta/script/interpreter/ExecuteTag.h"
#include "vecta/script/Player.h"
#include "vecta/script/object/StandardMember.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/SpriteDefinition.h"

namespace vecta {
namespace {

// Goto passes per step before the rest waits for the next step.
constexpr int kMaxGotoPasses = 12;
// Action lists shorter than this run from a copy that needs no heap block.
constexpr int kInlineActions = 32;

// A copy of an action list taken before running it, so that the blocks may queue new ones.
class LocalActions {
public:
    // Empties the source once the pointers are copied, so blocks queued during the run land in a
    // fresh queue and are neither lost nor mixed with the ones being run.
    explicit LocalActions(array<ActionBuffer*>& source)
    {
        mCount = source.size();
        // With 32 entries the inline array is still used; the 33rd moves the whole list to mHeap.
        // operator[] makes the same test on mCount, so the two must stay in step.
        if (mCount > kInlineActions)
            mHeap.append(source);
        else
            for (int i = 0; i < mCount; ++i)
                mInline[i] = source[i];
        source.clear();
    }
    int size() const { return mCount; }
    ActionBuffer* operator[](int i) const { return mCount > kInlineActions ? mHeap[i] : mInline[i]; }

private:
    ActionBuffer* mInline[kInlineActions] = {};
    array<ActionBuffer*> mHeap;
    int mCount = 0;
};

// The whole text as a number, or false.
bool readNumber(char const* text, double* out)
{
    char const* end = text + std::strlen(text);
    double number = 0;
    // Independent of the C locale.
    auto result = std::from_chars(text, end, number);
    // The pointer test refuses trailing text, so "12a" is no number, and isfinite() refuses "inf"
    // and "nan", which from_chars accepts. An empty text fails through result.ec. On failure *out
    // is left as it was.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(number))
        return false;
    *out = number;
    return true;
}

} // namespace

SpriteInstance::SpriteInstance(Player* player, MovieDefinitionSub* definition, Root* root, Character* parent,
                               int id)
    : Character(player, parent, id), mDefinition(definition), mRoot(root)
{
    // The per-frame flags exist just for definitions with init actions; executeFrameTags() uses
    // them to run each frame's init tags once per clip.
    if (definition && definition->hasInitActions()) {
        mHasInitActionState = true;
        mInitActionDone.resize(definition->getFrameCount());
        for (bool& done : mInitActionDone)
            done = false;
    }
}

SpriteInstance::~SpriteInstance()
{
    mDisplayList.clear();
    destroy(mEnvironment);
}

// The order of the lookups decides who wins a name: the transform, members, children, built-in
// methods, then clip properties. A child named "transform" can't be reached this way, while a
// child named like a clip property hides that property.
bool SpriteInstance::getOwnMember(String const& name, ASValue* out)
{
    if (String::stricmp(name.c_str(), "transform") == 0) {
        out->setObject(getTransformObject());
        return true;
    }
    if (Character::getOwnMember(name, out))
        return true;
    if (Character* child = mDisplayList.get_character_by_name_i(StringI(name))) {
        out->setObject(child);
        return true;
    }
    // The movie-clip methods come after members and children of the same name.
    if (get_builtin(kBuiltinSprite, name, out))
        return true;
    return getClipMember(getStandardMember(name), out);
}

bool SpriteInstance::getClipMember(int id, ASValue* out)
{
    switch (id) {
    case kMemberEnabled:
        out->setBool(mEnabled);
        return true;
    case kMemberZ:
        setTransform3D();
        // The depth is stored in twentieths of the script's unit: a stored 200 reads as 10.
        // setClipMember() applies the factor the other way.
        out->setDouble(static_cast<double>(get3D().z / 20.0f));
        return true;
    case kMemberXRotation:
        setTransform3D();
        out->setDouble(static_cast<double>(get3D().xRotation));
        return true;
    case kMemberYRotation:
        setTransform3D();
        out->setDouble(static_cast<double>(get3D().yRotation));
        return true;
    case kMemberFov: {
        Root* root = getRoot();
        out->setDouble(static_cast<double>(root ? root->getFieldOfView() : Root::kDefaultFieldOfView));
        return true;
    }
    default:
        return false;
    }
}

// Returns true when the id is a clip property, even if there was no root to take the field of
// view, so setMember() doesn't also store it as a plain member.
bool SpriteInstance::setClipMember(int id, ASValue const& value)
{
    // A reference to the current placement: each 3-D case replaces one value and hands the other
    // two back unchanged.
    Placement3D const& p = get3D();
    auto number = [&value] { return finiteOrZero(static_cast<float>(value.toNumber())); };
    switch (id) {
    case kMemberEnabled:
        mEnabled = value.toBool();
        return true;
    case kMemberZ:
        // The product is checked again because a finite float such as 3e38 becomes infinite when
        // multiplied by 20.
        set3D(finiteOrZero(number() * 20.0f), p.xRotation, p.yRotation);
        return true;
    case kMemberXRotation:
        set3D(p.z, number(), p.yRotation);
        return true;
    case kMemberYRotation:
        set3D(p.z, p.xRotation, number());
        return true;
    case kMemberFov:
        if (Root* root = getRoot())
            root->setFieldOfView(number());
        return true;
    default:
        return false;
    }
}

// The returned text lives in a static string shared by all clips, so the next call overwrites it
// and a caller that needs it longer must copy it. A null path gives the text of a default value.
char const* SpriteInstance::getVariable(char const* path)
{
    static String s_value;
    ASValue v;
    if (path) {
        array<WithStackEntry> noWith;
        v = getEnvironment()->getVariable(path, noWith);
    }
    String buffer;
    s_value = v.toString(buffer);
    return s_value.c_str();
}

namespace {
// Both forms of setVariable refuse a missing path or value the same way.
bool checkVariableArguments(char const* path, void const* value)
{
    // The path is tested before the value because the second message prints it.
    if (!path) {
        logError("error: NULL path_to_var passed to setVariable()\n");
        return false;
    }
    if (!value) {
        logError("error: NULL passed to setVariable('%s', NULL)\n", path);
        return false;
    }
    return true;
}
} // namespace

void SpriteInstance::setVariable(char const* path, char const* value)
{
    if (!checkVariableArguments(path, value))
        return;
    array<WithStackEntry> noWith;
    getEnvironment()->setVariable(path, ASValue(value), noWith);
}

void SpriteInstance::setVariable(char const* path, wchar_t const* value)
{
    if (!checkVariableArguments(path, value))
        return;
    static_assert(sizeof(wchar_t) == 4 || sizeof(wchar_t) == 2, "wide characters of 16 or 32 bits");
    ASValue text;
    // The size of wchar_t differs between platforms, 32 bits on Linux and 16 on Windows, so the
    // text is handed over as code units of the matching width.
    if constexpr (sizeof(wchar_t) == 4)
        text = ASValue(reinterpret_cast<std::uint32_t const*>(value));
    else
        text = ASValue(reinterpret_cast<std::uint16_t const*>(value));
    array<WithStackEntry> noWith;
    getEnvironment()->setVariable(path, text, noWith);
}

// The path is resolved as a script variable. If the result isn't a character, the callback is
// dropped without a message.
void SpriteInstance::attachDisplayCallback(char const* path, DisplayCallback callback, void* userData)
{
    if (!path)
        return;
    array<WithStackEntry> noWith;
    ASValue v = getEnvironment()->getVariable(path, noWith);
    if (auto* target = castTo<Character>(v.toObject()))
        target->setDisplayCallback(callback, userData);
}

// Pushes the child names onto the environment's stack after the ordinary members. Unnamed children
// are skipped, since a script could not look them up by name.
void SpriteInstance::enumerate(ASEnvironment* env)
{
    Character::enumerate(env);
    for (int i = 0; i < mDisplayList.size(); ++i) {
        Character* child = mDisplayList.get(i);
        if (child && !child->getName().isEmpty())
            env->push(ASValue(child->getName()));
    }
}

// A clip keeps one transform object for its lifetime and refreshes it on each read, so a script
// that held on to an earlier result sees that same object change.
ASTransform* SpriteInstance::getTransformObject()
{
    if (!mTransformObject)
        mTransformObject = create<ASTransform>(getPlayer(), this);
    else
        mTransformObject->init();
    return mTransformObject.get_ptr();
}

bool SpriteInstance::setMember(String const& name, ASValue const& value)
{
    StandardMember id = getStandardMember(name);
    // Clip properties are consumed here and don't reach the ordinary members below.
    if (setClipMember(id, value))
        return true;
    if (id == kMemberCameraDistanceSort) {
        // The flag, and the value as a plain member too.
        setTransform3D();
        setCameraDistanceSort(value.toBool());
        return Character::setMember(name, value);
    }
    if (String::stricmp(name.c_str(), "transform") != 0)
        return Character::setMember(name, value);
    auto* given = castTo<ASTransform>(value.toObject());
    // A value that is not a transform changes nothing but still counts as handled, so no plain
    // member named "transform" appears to hide the real one.
    if (!given)
        return true;
    // Holds the given transform while its members are read and the setters below run.
    smart_ptr<ASObject> keep(given);
    // The own object takes the given members as they are, without a refresh.
    if (!mTransformObject)
        mTransformObject = create<ASTransform>(getPlayer(), this);
    // Assigning the clip's own transform back to it needs no copy; the values are still applied
    // below.
    if (mTransformObject != given)
        given->copyTo(mTransformObject.get_ptr());
    ASValue v;
    if (given->getMember("matrix", &v)) {
        if (auto* m = castTo<ASMatrix>(v.toObject()))
            setMatrix(m->getMatrix());
    }
    // Works on a copy so that members the given object lacks keep their current values, and
    // set3D() is called once for all three.
    Placement3D placement = get3D();
    bool moved3D = false;
    if (given->getMember("_z", &v)) {
        placement.z = static_cast<float>(v.toNumber());
        moved3D = true;
    }
    if (given->getMember("_xrotation", &v)) {
        placement.xRotation = static_cast<float>(v.toNumber());
        moved3D = true;
    }
    if (given->getMember("_yrotation", &v)) {
        placement.yRotation = static_cast<float>(v.toNumber());
        moved3D = true;
    }
    if (moved3D)
        set3D(placement.z, placement.xRotation, placement.yRotation);
    if (given->getMember("colorTransform", &v)) {
        if (auto* cx = castTo<ASColorTransform>(v.toObject()))
            setCxForm(cx->getCxForm());
    }
    return true;
}

void SpriteInstance::notifySetMember(String const& name, ASValue const&)
{
    notifySetMember(StringI(name));
}

// Created on first use, so a clip that runs no script through it has none. That is why
// markReferences() and clearRefs() test the pointer first.
ASEnvironment* SpriteInstance::getEnvironment()
{
    if (!mEnvironment) {
        mEnvironment = create<ASEnvironment>(getPlayer());
        mEnvironment->setOwner(this);
        mEnvironment->setTarget(this);
    }
    return mEnvironment;
}

// Marks what this clip can reach as still in use. A new member that refers to a script object has
// to be added here, or the object can be taken for unreachable.
void SpriteInstance::markReferences()
{
    Character::markReferences();
    for (int i = 0; i < mDisplayList.size(); ++i) {
        if (Character* child = mDisplayList.get(i))
            child->thisAlive();
    }
    if (mEnvironment)
        mEnvironment->thisAlive();
    for (auto const& script : mFrameScripts) {
        if (script)
            script->thisAlive();
    }
    if (mPendingFrameScript)
        mPendingFrameScript->thisAlive();
    if (mTransformObject)
        mTransformObject->thisAlive();
}

void SpriteInstance::clearRefs(int mark)
{
    Character::clearRefs(mark);
    if (mEnvironment)
        mEnvironment->clearRefs(mark);
    // A function whose mark is below the given one was not reached in this round and is let go.
    // The slot is set to null and not removed, because the index is the frame number.
    for (auto& script : mFrameScripts) {
        if (script && script->getMark() < mark)
            script = nullptr;
    }
    if (mPendingFrameScript && mPendingFrameScript->getMark() < mark)
        mPendingFrameScript = nullptr;
}

// The root is inherited from the parent. A clip made without a parent has none, and the methods
// that need the root then fall back to a default or do nothing.
Character* SpriteInstance::make(Player* player, SpriteDefinition* definition, Character*, Character* parent,
                                int id)
{
    return create<SpriteInstance>(player, definition, parent ? parent->getRoot() : nullptr, parent, id);
}

CharacterDef* SpriteInstance::getCharacterDef() const
{
    return mDefinition.get_ptr();
}

MovieDefinition* SpriteInstance::getMovieDefinition() const
{
    return mDefinition.get_ptr();
}

Character* SpriteInstance::getRootMovie() const
{
    return mRoot ? mRoot->getRootMovie() : nullptr;
}

// Without a root the three outputs are not written, so a caller has to initialise them first, as
// getTopmostMouseEntity() does.
void SpriteInstance::getMouseState(int* x, int* y, int* buttons) const
{
    if (mRoot)
        mRoot->getMouseState(x, y, buttons);
}

bool SpriteInstance::getDragState(DragState* state) const
{
    if (!mRoot)
        return false;
    *state = mRoot->getDragState();
    return true;
}

void SpriteInstance::setDragState(DragState const& state)
{
    if (!mRoot)
        return;
    mRoot->setDragState(state);
    // The target follows the pointer in its own advance(), through doMouseDrag(), so both it and
    // its parent must be due for a step even if nothing else in them moves.
    if (state.target) {
        state.target->setNeedAdvance(true);
        if (Character* parent = state.target->getParent())
            parent->notifyNeedAdvance();
    }
}

void SpriteInstance::stopDrag()
{
    if (mRoot)
        mRoot->stopDrag();
}

float SpriteInstance::getBackgroundAlpha() const
{
    return mRoot ? mRoot->getBackgroundAlpha() : 1.0f;
}

void SpriteInstance::setBackgroundColor(Color const& color)
{
    if (mRoot)
        mRoot->setBackgroundColor(color);
}

// The count of 0 for a clip without a definition makes gotoFrame(), addScript() and
// runFrameActions() refuse any frame.
int SpriteInstance::getFrameCount() const
{
    return mDefinition ? mDefinition->getFrameCount() : 0;
}

int SpriteInstance::getLoadingFrame() const
{
    return mDefinition ? mDefinition->getLoadingFrame() : 0;
}

void SpriteInstance::setPlayState(PlayState state)
{
    mPlayState = state;
    notifyNeedAdvance();
}

void SpriteInstance::setHasEnterFrame()
{
    mHasEnterFrame = true;
    notifyNeedAdvance();
}

// Runs once per clip, from its first step. The class binding comes before
// mDisplayList.construct(), so children are built under a parent that already has its class.
void SpriteInstance::construct()
{
    if (mConstructed)
        return;
    // A symbol bound to a script class takes the class's prototype before its children and
    // handlers run.
    if (mDefinition && mDefinition->instanciateRegisteredClass(this)) {
        // Bound to an ActionScript 3 class: its constructor has run.
    } else if (ASObject* c = mDefinition ? mDefinition->getRegisteredClassConstructor() : nullptr) {
        createProto(ASValue(c));
    }
    mDisplayList.construct();
    mConstructed = true;
}

// Runs a list that stays with the caller; unlike runQueued() it leaves the list filled.
void SpriteInstance::executeActions(array<ActionBuffer*> const& list)
{
    Player* player = getPlayer();
    Player::ScriptRunner* runner = player ? player->getScriptRunner() : nullptr;
    if (!runner)
        return;
    for (int i = 0; i < list.size(); ++i)
        runner->execute(list[i], this);
}

// The queue is emptied before the runner is looked for, so without a runner the blocks are dropped
// and don't pile up from step to step.
void SpriteInstance::runQueued(array<ActionBuffer*>& queue)
{
    LocalActions local(queue);
    Player* player = getPlayer();
    Player::ScriptRunner* runner = player ? player->getScriptRunner() : nullptr;
    if (!runner)
        return;
    for (int i = 0; i < local.size(); ++i)
        runner->execute(local[i], this);
}

void SpriteInstance::advance(float delta)
{
    // A handler or script run below may remove this clip from its parent; the reference keeps the
    // object alive until the step has finished.
    smart_ptr<Character> keep(this);
    // On the first step the class binding and the load event come before any frame tag or queued
    // block.
    if (!mAdvancedOnce) {
        construct();
        EventId load;
        load.code = EventId::kLoad;
        onEvent(load);
    }
    // An invisible clip is not advanced after its first step.
    if (!getVisible() && mAdvancedOnce)
        return;
    // Clears the request for another step unless goto blocks wait. The parts below set it again if
    // they have work left.
    setNeedAdvance(mGotoActions.size() != 0);
    doMouseDrag();

    // A pass empties mGotoActions before running the blocks, and a block that calls gotoFrame()
    // fills it again for the next pass. After the limit the rest stays queued, and the flag
    // gotoFrame() set brings the clip back in the next step.
    for (int pass = 0; mGotoActions.size() != 0; ++pass) {
        runQueued(mGotoActions);
        if (pass == kMaxGotoPasses - 1) {
            logMsg("stop recursive loop gotoAndPlay/gotoAndStop (more than 10)");
            break;
        }
    }

    if (mPlayState == kPlaying) {
        int frameCount = getFrameCount();
        // A clip with a single frame has nowhere to go, so playing alone doesn't keep it busy.
        if (frameCount > 1)
            setNeedAdvance(true);
        int previous = mCurrentFrame;
        // The first step leaves the playhead where it is, so no frame tags run in this block then.
        if (mAdvancedOnce) {
            int next = mCurrentFrame + 1;
            // Three frames go 0, 1, 2, 0. With one frame, 1 wraps to 0, which equals the previous
            // frame, so its tags are not run again. The comparison is done in int, before the
            // value is narrowed to 16 bits.
            mCurrentFrame = static_cast<std::int16_t>(next >= frameCount ? 0 : next);
        }
        if (mCurrentFrame != previous) {
            if (mCurrentFrame == 0 && frameCount > 1) {
                // Looping: keep the children that frame 0 places again (as moves), drop the rest.
                // The list is a member so that looping allocates nothing once it has grown.
                mLoopDepths.clear();
                // The key holds the depth in its upper 16 bits: 0x0005000C gives depth 5. The
                // shift is done unsigned so that a depth of 0x8000 or more doesn't come out
                // negative.
                if (array<ExecuteTag*> const* tags = mDefinition->getPlaylist(0)) {
                    for (int i = 0; i < tags->size(); ++i)
                        mLoopDepths.push_back(static_cast<int>(
                            static_cast<std::uint32_t>((*tags)[i]->getDepthIdOfReplaceOrAddTag()) >> 16));
                }
                // With no tags in frame 0 there is nothing to keep, so the whole list goes.
                if (mLoopDepths.size() != 0)
                    mDisplayList.clear_unaffected(mLoopDepths);
                else
                    mDisplayList.clear();
            }
            executeFrameTags(mCurrentFrame, false);
            setNeedAdvance(true);
        }
    }

    // Fires after the new frame's tags have placed their children but before that frame's own
    // blocks run. The first step is left out, as it had the load event.
    if (mHasEnterFrame) {
        if (mAdvancedOnce) {
            EventId e;
            e.code = EventId::kEnterFrame;
            onEvent(e);
        }
        setNeedAdvance(true);
    }

    // The clip's own blocks run before its children advance, so what they change on a child is in
    // place for the child's step.
    doActions();
    if (mDisplayList.advance(delta))
        setNeedAdvance(true);
    // Set last, because the tests above use it to tell the first step from later ones.
    mAdvancedOnce = true;
}

void SpriteInstance::doActions()
{
    if (mFrameActions.size() != 0) {
        setNeedAdvance(true);
        smart_ptr<Character> keep(this);
        runQueued(mFrameActions);
    }
    if (mPendingFrameScript) {
        smart_ptr<Character> keep(this);
        smart_ptr<ASFunction> script = mPendingFrameScript;
        // Cleared before the call, so that a script which sets a new pending one, by a goto or
        // addScript(), doesn't have it wiped afterwards. The local pointer keeps the running
        // function alive.
        mPendingFrameScript = nullptr;
        ASEnvironment* env = getEnvironment();
        int size = env->getStackSize();
        call_method(ASValue(static_cast<ASObject*>(script.get_ptr())), env, ASValue(this), 0, size - 1, "???");
        // Puts the stack back to its height before the call, whatever the function left on it.
        env->setStackSize(size);
    }
}

// The frame is 0-based and one outside the timeline is ignored. The array grows just as far as
// needed: a first script for frame 4 makes five slots, four of them empty.
void SpriteInstance::addScript(int frame, ASFunction* fn)
{
    if (frame < 0 || frame >= getFrameCount())
        return;
    if (mFrameScripts.size() <= frame)
        mFrameScripts.resize(frame + 1);
    mFrameScripts[frame] = fn;
    // The playhead is already on this frame, so the script is made pending now; otherwise it would
    // wait until the frame is entered again.
    if (frame == mCurrentFrame)
        setFrameScript(frame);
}

// Replaces the pending script even when the frame has none. A goto that passes several frames
// therefore ends with the script of the target alone.
void SpriteInstance::setFrameScript(int frame)
{
    mPendingFrameScript = nullptr;
    if (frame >= 0 && frame < mFrameScripts.size())
        mPendingFrameScript = mFrameScripts[frame];
}

void SpriteInstance::doActions(array<ActionBuffer*> const& list)
{
    smart_ptr<Character> keep(this);
    executeActions(list);
}

// Runs the blocks that executeFrameTags() set apart in mInitActions. advance() doesn't do this, so
// they wait until this method is called.
void SpriteInstance::doInitActions()
{
    if (!mHasInitActionState)
        return;
    smart_ptr<Character> keep(this);
    runQueued(mInitActions);
}

void SpriteInstance::addActionBuffer(ActionBuffer* actions)
{
    mFrameActions.push_back(actions);
}

// The target is 0-based. The clip ends up stopped whether or not the jump happens, so a caller
// that wants it to play must set the state afterwards.
bool SpriteInstance::gotoFrame(int target)
{
    // The current frame counts as refused too: its tags and blocks are not run a second time.
    if (target > getFrameCount() - 1 || target < 0 || target == mCurrentFrame) {
        mPlayState = kStopped;
        return false;
    }
    // Actions queued but not yet run are carried over.
    mGotoActions.clear();
    // The list was just cleared, so of two gotos before a step only the second one's target blocks
    // remain. What goes in here is what frame tags had queued in mFrameActions.
    mGotoActions.append(mFrameActions);
    mFrameActions.clear();
    if (target < mCurrentFrame) {
        // From frame 5 to 2 this undoes frames 5, 4 and 3, then executes frame 2 in full. Blocks
        // queued on the way are cleared so that the target's alone survive.
        for (int f = mCurrentFrame; f > target; --f)
            executeFrameTagsReverse(f);
        mFrameActions.clear();
        executeFrameTags(target, false);
    } else {
        // From frame 2 to 5, frames 3 and 4 change the display state only, and frame 5 is then
        // executed in full.
        for (int f = mCurrentFrame + 1; f < target; ++f)
            executeFrameTags(f, true);
        mFrameActions.clear();
        executeFrameTags(target, false);
    }
    // Set after the tags have run, so during the loops mCurrentFrame still holds the frame the
    // jump began at.
    mCurrentFrame = static_cast<std::int16_t>(target);
    mPlayState = kStopped;
    // The target's blocks are handed to advance() and not run here, so the script that called for
    // the jump finishes first.
    mGotoActions.append(mFrameActions);
    mFrameActions.clear();
    setNeedAdvance(true);
    if (Character* parent = getParent())
        parent->notifyNeedAdvance();
    return true;
}

bool SpriteInstance::gotoFrame(String const& frameText)
{
    double number = 0;
    // Numeric text is 1-based and truncated: "5" goes to index 4 and "2.7" to index 1. Text that
    // reads as a number is not tried as a label. Values of 1e9 or more become -1, which keeps the
    // conversion within int and is refused by gotoFrame(int).
    if (readNumber(frameText.c_str(), &number))
        return gotoFrame(std::fabs(number) < 1e9 ? static_cast<int>(number) - 1 : -1);
    return gotoLabeledFrame(StringI(frameText));
}

// True means that the label exists, even if the clip already stands on that frame. An unknown
// label leaves the play state alone, whereas a frame number out of range stops the clip.
bool SpriteInstance::gotoLabeledFrame(StringI const& label)
{
    int frame = getFrameIdFromLabel(label);
    if (frame < 0)
        return false;
    gotoFrame(frame);
    return true;
}

int SpriteInstance::getFrameIdFromLabel(StringI const& label) const
{
    int frame = -1;
    if (!mDefinition || !mDefinition->getLabeledFrame(label, &frame))
        return -1;
    return frame;
}

// With stateOnly the playlist just updates the display, which is what gotoFrame() needs for frames
// it skips. Init tags ignore that flag, so a skipped frame's init tags still run.
void SpriteInstance::executeFrameTags(int frame, bool stateOnly)
{
    smart_ptr<Character> keep(this);
    if (!mDefinition)
        return;
    // No loader runs on another thread; a frame not read yet is never run.
    if (frame >= getLoadingFrame() && mDefinition->isMultiThread())
        return;
    if (mHasInitActionState && frame >= 0 && frame < mInitActionDone.size()) {
        if (!mInitActionDone[frame]) {
            if (array<ExecuteTag*> const* init = mDefinition->getInitActions(frame)) {
                if (init->size() != 0) {
                    for (int i = 0; i < init->size(); ++i)
                        (*init)[i]->execute(this);
                    // Marked after its tags have run. An empty init list is not marked, which
                    // costs no more than another lookup next time.
                    mInitActionDone[frame] = true;
                }
            }
        }
        // Moves everything in mFrameActions, both what the init tags queued and what stood there
        // before, so the playlist below starts with an empty queue and ordinary blocks stay apart
        // from init blocks.
        mInitActions.append(mFrameActions);
        mFrameActions.clear();
    }
    array<ExecuteTag*> const* tags = mDefinition->getPlaylist(frame);
    for (int i = 0; tags && i < tags->size(); ++i) {
        if (stateOnly)
            (*tags)[i]->executeState(this);
        else
            (*tags)[i]->execute(this);
    }
    setFrameScript(frame);
}

// Goes through the tags last to first, so that later changes of a frame are undone before the
// earlier ones they may build on.
void SpriteInstance::executeFrameTagsReverse(int frame)
{
    smart_ptr<Character> keep(this);
    array<ExecuteTag*> const* tags = mDefinition ? mDefinition->getPlaylist(frame) : nullptr;
    if (!tags)
        return;
    for (int i = tags->size() - 1; i >= 0; --i)
        (*tags)[i]->executeStateReverse(this, frame);
}

// Finds the latest placement of this id at this depth before the given frame: frames are searched
// backwards and so are the tags within each. The given frame itself is not searched.
ExecuteTag* SpriteInstance::findPreviousReplaceOrAddTag(int frame, int depth, int id)
{
    if (!mDefinition)
        return nullptr;
    // Depth 5 and id 12 give 0x0005000C. The id is masked to 16 bits so that a negative one, such
    // as -1, can't spill into the depth.
    int key = static_cast<int>(static_cast<std::uint32_t>(depth) << 16 | (static_cast<std::uint32_t>(id) & 0xFFFFu));
    for (int f = frame - 1; f >= 0; --f) {
        array<ExecuteTag*> const* tags = mDefinition->getPlaylist(f);
        if (!tags)
            continue;
        for (int i = tags->size() - 1; i >= 0; --i) {
            if ((*tags)[i]->getDepthIdOfReplaceOrAddTag() == key)
                return (*tags)[i];
        }
    }
    return nullptr;
}

// The label is tried first here, the reverse of gotoFrame(String): "3" means index 3 unless a
// label has that name. If neither fits, the frame stays negative and runFrameActions() logs it.
void SpriteInstance::callFrameActions(String const& frameText)
{
    int frame = getFrameIdFromLabel(StringI(frameText));
    double number = 0;
    // A text that names no label is a 0-based index.
    if (frame < 0 && readNumber(frameText.c_str(), &number) && std::fabs(number) < 1e9)
        frame = static_cast<int>(number);
    runFrameActions(frame, frameText.c_str());
}

void SpriteInstance::callFrameActions(double frameNumber)
{
    // This form is 1-based: 3 means index 2 and 0.5 gives -1. NaN, infinities and huge values also
    // give -1, since converting them to int would be undefined.
    int frame = std::isfinite(frameNumber) && std::fabs(frameNumber) < 1e9 ? static_cast<int>(frameNumber) - 1 : -1;
    char text[40];
    std::snprintf(text, sizeof text, "%g", frameNumber);
    runFrameActions(frame, text);
}

// Runs another frame's script blocks in place, without moving the playhead, changing the play
// state or touching the display list through other tags.
void SpriteInstance::runFrameActions(int frame, char const* frameText)
{
    if (frame < 0 || frame >= getFrameCount()) {
        logError("error: call_frame('%s') -- unknown frame\n", frameText);
        return;
    }
    int n = mFrameActions.size();
    // The range check also proves that mDefinition is set, because without one the frame count is
    // 0.
    array<ExecuteTag*> const* tags = mDefinition->getPlaylist(frame);
    for (int i = 0; tags && i < tags->size(); ++i) {
        if ((*tags)[i]->isActionTag())
            (*tags)[i]->execute(this);
    }
    // Blocks queued before the call stay queued.
    Player* player = getPlayer();
    Player::ScriptRunner* runner = player ? player->getScriptRunner() : nullptr;
    // If two blocks were queued before, n is 2 and the loop takes entry 2 until it has caught up.
    // Each block is removed before it runs, so a block it queues goes to the end and runs in this
    // same loop.
    while (mFrameActions.size() > n) {
        ActionBuffer* block = mFrameActions[n];
        mFrameActions.remove(n);
        if (runner)
            runner->execute(block, this);
    }
}

// Adds copies to the events already present. The enter-frame flag has to be set along with them,
// since advance() looks at the flag and not at the list.
void SpriteInstance::setClipEvents(array<swf_event*> const& events)
{
    for (int i = 0; i < events.size(); ++i) {
        mClipEvents.push_back(*events[i]);
        if (events[i]->event.code == EventId::kEnterFrame)
            mHasEnterFrame = true;
    }
}

// The script object's own handler runs first, then the clip events in the order they were added.
// The extra reference covers a handler that removes the clip.
void SpriteInstance::onEvent(EventId const& id)
{
    Player* player = getPlayer();
    Player::ScriptRunner* runner = player ? player->getScriptRunner() : nullptr;
    if (!runner)
        return;
    smart_ptr<Character> keep(this);
    runner->onEvent(this, id);
    for (int i = 0; i < mClipEvents.size(); ++i) {
        EventId const& e = mClipEvents[i].event;
        // Key presses must also match in key code; other events match on the code alone. Entries
        // without actions are passed over.
        if (e.code == id.code && (e.code != EventId::kKeyPress || e.keyCode == id.keyCode) && mClipEvents[i].actions)
            runner->execute(mClipEvents[i].actions.get_ptr(), this);
    }
}

// Returns the new child, or null both on failure and when an existing child was moved, so null
// alone doesn't mean an error.
Character* SpriteInstance::addDisplayObject(int id, String const* name, array<swf_event*> const& events, int depth,
                                            bool replace, CxForm const* cx, Matrix const* mx, Effect const* effect,
                                            float ratio, int clipDepth)
{
    CharacterDef* def = mDefinition ? mDefinition->getCharacterDef(id) : nullptr;
    if (!def) {
        logError("sprite::addDisplayObject(): unknown cid = %d\n", id);
        return nullptr;
    }
    if (!mayMakeChild("sprite::addDisplayObject()", id))
        return nullptr;
    // The conditional yields a temporary in either case, and binding it to the reference keeps it
    // alive until the method returns.
    String const& wanted = name ? *name : String();
    // A looping timeline re-places children that are still there: a move.
    for (int i = mDisplayList.get_display_index(depth); i >= 0 && i < mDisplayList.size(); ++i) {
        Character* existing = mDisplayList.get(i);
        // Several children can share a depth, so the walk goes on from the first of them until the
        // depth changes.
        if (existing->getDepth() != depth)
            break;
        // Both id and name must agree. The same symbol under another name is a new child, not a
        // move.
        if (existing->getId() == id && existing->getName() == wanted) {
            moveDisplayObject(depth, cx, mx, effect, ratio, clipDepth);
            return nullptr;
        }
    }
    smart_ptr<Character> child(def->createCharacterInstance(this, id));
    if (!child)
        return nullptr;
    child->setName(wanted);
    // Clip events are attached before the child enters the list, so they are in place for its
    // construct event. Characters that are not clips get none.
    if (auto* clip = castTo<SpriteInstance>(child.get_ptr()))
        clip->setClipEvents(events);
    mDisplayList.addDisplayObject(child.get_ptr(), depth, replace, cx, mx, effect, ratio, clipDepth);
    // The construct event comes once the child has its name, its events and its place in the list.
    // The load event follows later, in a clip's first step.
    EventId e;
    e.code = EventId::kConstruct;
    child->onEvent(e);
    return child.get_ptr();
}

void SpriteInstance::moveDisplayObject(int depth, CxForm const* cx, Matrix const* mx, Effect const* effect,
                                       float ratio, int clipDepth)
{
    mDisplayList.moveDisplayObject(depth, cx, mx, effect, ratio, clipDepth);
}

// Unlike addDisplayObject(), this attaches no clip events and fires no construct event.
void SpriteInstance::replaceDisplayObject(int id, char const* name, int depth, CxForm const* cx, Matrix const* mx,
                                          Effect const* effect, float ratio, int clipDepth)
{
    CharacterDef* def = mDefinition ? mDefinition->getCharacterDef(id) : nullptr;
    if (!def) {
        logError("sprite::replaceDisplayObject(): unknown cid = %d\n", id);
        return;
    }
    if (!mayMakeChild("sprite::replaceDisplayObject()", id))
        return;
    smart_ptr<Character> child(def->createCharacterInstance(this, id));
    if (child)
        replaceDisplayObject(child.get_ptr(), name, depth, cx, mx, effect, ratio, clipDepth);
}

void SpriteInstance::replaceDisplayObject(Character* ch, char const* name, int depth, CxForm const* cx,
                                          Matrix const* mx, Effect const* effect, float ratio, int clipDepth)
{
    // A null or empty name leaves the character with the name it already has.
    if (name && *name)
        ch->setName(String(name));
    mDisplayList.replaceDisplayObject(ch, depth, cx, mx, effect, ratio, clipDepth);
}

void SpriteInstance::removeDisplayObject(int depth, int id)
{
    mDisplayList.removeDisplayObject(depth, id);
}

void SpriteInstance::removeDisplayObject(String const& name)
{
    if (Character* ch = mDisplayList.get_character_by_name(name))
        removeDisplayObject(ch->getDepth(), ch->getId());
}

// An empty depth gives -1, but clips from attachMovie() are made with that id too, so the result
// doesn't prove that the depth is free.
int SpriteInstance::getIdAtDepth(int depth) const
{
    Character* ch = mDisplayList.get_character_at_depth(depth);
    return ch ? ch->getId() : -1;
}

// Starts from the flat matrix, puts the depth into the translation part and then multiplies the
// rotations on the right, so they turn the clip about its own origin. The x rotation is multiplied
// last and so acts on the clip's points first; swapping the two changes the result when both are
// set.
void SpriteInstance::getTransform(Transform& out) const
{
    out = Transform(getMatrix());
    Placement3D const& p = get3D();
    out.at(2, 3) = p.z;
    if (p.yRotation != 0.0f) {
        Quaternion q;
        q.setAngleAxis(p.yRotation, 0, 1, 0);
        out.postRotateQuat(q.x, q.y, q.z, q.w);
    }
    if (p.xRotation != 0.0f) {
        Quaternion q;
        q.setAngleAxis(p.xRotation, 1, 0, 0);
        out.postRotateQuat(q.x, q.y, q.z, q.w);
    }
}

// The clip's own matrix comes first, because the children's world matrices build on it. The colour
// transforms below follow the same order.
void SpriteInstance::updateWorldMatrix()
{
    Character::updateWorldMatrix();
    mDisplayList.updateWorldMatrix();
}

void SpriteInstance::updateWorldCxForm()
{
    Character::updateWorldCxForm();
    mDisplayList.updateWorldCxForm();
}

// Fills order with one index per child, back to front, and leaves the display list itself in depth
// order. The placement must map this clip's coordinates to the 3-D space.
void SpriteInstance::sortByCameraDistance(Transform const& placement, array<int>* order)
{
    int const n = mDisplayList.size();
    order->resize(n);
    for (int i = 0; i < n; ++i) {
        (*order)[i] = i;
        Character* ch = mDisplayList.get(i);
        // A child that isn't a clip keeps the distance it already has and still takes part in the
        // sort.
        if (!ch->is(kClassId))
            continue;
        Transform c = placement;
        Transform local;
        ch->getTransform3D(local);
        c.postMultiply(local);
        // The child's bound in its own coordinates, its two corners placed in the 3-D space.
        Rect bound;
        ch->getBound(&bound);
        // getBound() answers in the parent's coordinates, with the child's flat matrix applied.
        // The inverse takes that out again, since the 3-D transform already contains the matrix
        // and would apply it twice.
        Matrix inverse;
        inverse.setInverse(ch->getMatrix());
        inverse.transform(&bound);
        vector3df corners[2] = {{bound.x_min, bound.y_min, 0}, {bound.x_max, bound.y_max, 0}};
        c.transform(corners, 2);
        float const d = (corners[0].z + corners[1].z) * 0.5f;
        // The distance is the middle of the two corners: z of 100 and 300 gives 200. NaN is turned
        // into 0 because it would break the ordering that stable_sort requires.
        ch->setCameraDistance(std::isfinite(d) ? d : 0.0f);
    }
    // Farthest first; equal distances keep their depth order.
    std::stable_sort(order->begin(), order->end(), [this](int a, int b) {
        return mDisplayList.get(a)->get3D().cameraDistance > mDisplayList.get(b)->get3D().cameraDistance;
    });
}

void SpriteInstance::display()
{
    // A clip shown on a scene node is drawn by that node, into its texture.
    if (!getVisible() || getSceneNode())
        return;
    // A clip drawn before its first step takes that step now, so that it is constructed and its
    // first blocks have run before the children are drawn.
    if (!mAdvancedOnce)
        advance(1.0f);
    // The children refresh their caches when this clip's changed.
    bool matrixChanged = getWorldMatrixRootChange() != nullptr;
    bool cxformChanged = getWorldCxFormRootChange() != nullptr;
    // The results are not used; the calls bring the cached values up to date before the children
    // draw. They come after the two change flags are read, as a refresh may end the change those
    // flags report.
    getWorldMatrix();
    getWorldCxForm();
    if (mDisplayList.size() != 0) {
        Effect const& effect = *getEffect();
        bool effectPass = false;
        for (int i = 0; i < effect.filters.size(); ++i)
            effectPass = effectPass || effect.filters[i].type == 1 || effect.filters[i].type == 6;
        Player* player = getPlayer();
        // The stack belongs to the player and is shared by all clips, which is how a nested clip
        // sees that an outer one has already set a blend mode.
        array<int>* blendModes = player ? &player->getBlendModeStack() : nullptr;
        // Only the outermost blend mode takes effect; a filter pass wins over it.
        bool pushBlend = !effectPass && effect.blendMode != 0 && blendModes && blendModes->size() == 0;
        RenderHandler* handler = getRenderHandler();
        if (effectPass && handler)
            handler->beginEffect();
        if (pushBlend) {
            blendModes->push_back(effect.blendMode);
            if (handler)
                handler->setBlendMode(effect.blendMode);
        }
        // A 3-D clip draws its children, whose positions arrive in world coordinates, through
        // its placement in the 3-D space of the clip it sits in.
        bool pushed3D = false;
        bool sorted = false;
        array<int> drawOrder;
        if (get3D().enabled && handler) {
            Transform t;
            // The product is read from right to left: a child's world point goes back into this
            // clip's coordinates, through its 3-D placement, then into the world of the enclosing
            // clip, and last through the transform already in force.
            Character* outer = handler->getCompositeTransform(t);
            Character* base = outer ? outer : getParent();
            if (base)
                t.postMultiply(Transform(base->getWorldMatrix()));
            Transform local;
            getTransform(local);
            t.postMultiply(local);
            // Sorting has to come before the inverse world matrix is multiplied in, because it
            // places children from this clip's coordinates and not from world coordinates. Fewer
            // than two children need no order.
            if (get3D().cameraDistanceSort && mDisplayList.size() >= 2) {
                sortByCameraDistance(t, &drawOrder);
                sorted = true;
            }
            Matrix inverse;
            inverse.setInverse(getWorldMatrix());
            t.postMultiply(Transform(inverse));
            handler->pushTransform(t, this);
            pushed3D = true;
        }
        mDisplayList.display(matrixChanged, cxformChanged, sorted ? &drawOrder : nullptr);
        // What was set up is undone in reverse: the 3-D transform, the effect, then the blend
        // mode. Each is undone under the condition that set it, so nothing leaks into the next
        // sibling.
        if (pushed3D)
            handler->popTransform();
        if (effectPass && handler)
            handler->endEffect(effect);
        if (pushBlend) {
            // The mode was pushed on an empty stack, so removing it leaves the stack empty again
            // and the handler returns to mode 0.
            blendModes->resize(blendModes->size() - 1);
            if (handler)
                handler->setBlendMode(0);
        }
    }
    // Runs for a clip without children too, but not for one that is hidden or drawn by a scene
    // node.
    doDisplayCallback();
}

} // namespace vecta

namespace vecta {
namespace {

// The handler names that mark a clip as taking input.
char const* const FN_NAMES[] = {"onKeyPress", "onRelease", "onDragOver", "onDragOut",
                                "onPress", "onReleaseOutside", "onRollout", "onRollover"};

bool emptyBound(Rect const& r)
{
    // Written as a negated comparison so that NaN counts as empty as well. A bound without width
    // or height is also empty.
    return !(r.x_max - r.x_min > 0.0f) || !(r.y_max - r.y_min > 0.0f);
}

void grow(Rect* out, Rect const& r, bool* first)
{
    // The first bound is copied, not merged. Merging it into the zeroed rectangle would draw in
    // the origin and turn 100 to 200 into 0 to 200.
    if (*first) {
        *out = r;
        *first = false;
        return;
    }
    out->expandToInclude(r);
}

// The character's bound in stage coordinates.
Rect stageBound(Character* ch)
{
    Rect r{};
    ch->getBound(&r);
    // getBound() already includes the character's own matrix, so it is the parent's world matrix
    // that leads to the stage. Without a parent the bound is used as it is.
    if (Character* parent = ch->getParent())
        parent->getWorldMatrix().transform(&r);
    return r;
}

} // namespace

// A character whose name contains "btn" counts as taking input without any handler: a clip as long
// as its enabled flag is set, other characters regardless. For other names the input-handler mark
// decides.
bool sprite_can_handle_mouse_event_callback(Character* ch)
{
    if (std::strstr(ch->getName().c_str(), "btn")) {
        auto* clip = castTo<SpriteInstance>(ch);
        return clip ? clip->getEnabledFlag() : true;
    }
    return ch->getInputHandler();
}

// Called with the name of a member being set. The enter-frame name must match in case and turns on
// the per-step event; the handler names in the table mark the clip as taking input. The mark is
// not taken back here when a handler is removed.
void SpriteInstance::notifySetMember(StringI const& name)
{
    if (std::strcmp(name.c_str(), "onEnterFrame") == 0) {
        setHasEnterFrame();
        return;
    }
    // A cheap filter before the table, as most member names don't begin with these letters.
    if (std::strncmp(name.c_str(), "on", 2) != 0)
        return;
    for (char const* handler : FN_NAMES) {
        if (name == handler) {
            setInputHandler();
            return;
        }
    }
}

bool SpriteInstance::hasKeypressEvent() const
{
    for (int i = 0; i < mClipEvents.size(); ++i) {
        if (mClipEvents[i].event.code == EventId::kKeyPress)
            return true;
    }
    return false;
}

// Disabling a clip disables everything inside it, since each clip also asks its parent.
bool SpriteInstance::isEnabled() const
{
    if (!mEnabled)
        return false;
    Character* parent = getParent();
    return parent ? parent->isEnabled() : true;
}

// The enabled test comes first, so a disabled clip refuses the pointer even when it has handlers.
// The const_cast is there because the callback takes a plain pointer; it just reads from the clip.
bool SpriteInstance::canHandleMouseEvent() const
{
    if (!isEnabled())
        return false;
    if (getInputHandler())
        return true;
    return sprite_can_handle_mouse_event_callback(const_cast<SpriteInstance*>(this));
}

// The clip's own movie is searched first, then the nearest clip above it, which repeats the search
// from there. The closest movie that exports the name therefore wins over the main one.
CharacterDef* SpriteInstance::findExportedResource(String const& name) const
{
    if (auto* movie = castTo<MovieDefImpl>(mDefinition.get_ptr())) {
        if (CharacterDef* def = movie->getExportedResource(name))
            return def;
    }
    for (Character* c = getParent(); c; c = c->getParent()) {
        if (auto* clip = castTo<SpriteInstance>(c))
            return clip->findExportedResource(name);
    }
    return nullptr;
}

// Gives null when the symbol isn't found or isn't a sprite. The id of -1 says the clip was not
// placed by a character id of the timeline.
Character* SpriteInstance::attachMovie(String const& symbol, String const& name, int depth)
{
    auto* definition = castTo<SpriteDefinition>(findExportedResource(symbol));
    Player* player = getPlayer();
    if (!definition || !player || !mayMakeChild("attachMovie()", -1))
        return nullptr;
    smart_ptr<Character> child(create<SpriteInstance>(player, definition, mRoot.get_ptr(), this, -1));
    child->setName(name);
    // The attached clip starts with this clip's own transform.
    mDisplayList.addDisplayObject(child.get_ptr(), depth, true, &getCxForm(), &getMatrix(), getEffect(), 0.0f, 0);
    // Advanced at once, so the clip is constructed and has had its load event before the caller's
    // script goes on with it.
    child->advance(1.0f);
    return child.get_ptr();
}

// The clip gets a new definition of its own with no content, to be filled by script. A null name
// becomes an empty one, and unlike attachMovie() the clip waits for an ordinary step.
Character* SpriteInstance::add_empty_movieclip(char const* name, int depth)
{
    Player* player = getPlayer();
    if (!mayMakeChild("createEmptyMovieClip()", 0))
        return nullptr;
    smart_ptr<SpriteDefinition> definition(create<SpriteDefinition>(player, nullptr));
    smart_ptr<Character> child(create<SpriteInstance>(player, definition.get_ptr(), mRoot.get_ptr(), this, 0));
    child->setName(String(name ? name : ""));
    mDisplayList.addDisplayObject(child.get_ptr(), depth, true, nullptr, nullptr, nullptr, 0.0f, 0);
    return child.get_ptr();
}

// The copy becomes a sibling that shares the definition. Clip events and the input mark are
// carried over, while children and script members are not, so the copy plays its timeline afresh.
SpriteInstance* SpriteInstance::cloneDisplayObject(String const& name, int depth)
{
    auto* parent = castTo<SpriteInstance>(getParent());
    if (!parent) {
        logError("can't clone _root\n");
        return nullptr;
    }
    if (!parent->mayMakeChild("duplicateMovieClip()", getId()))
        return nullptr;
    // An id of -1 is passed on so the copy of an attached clip keeps it; a copy of a placed clip
    // gets 0 and not the original's id, so the timeline doesn't take it for its own child.
    smart_ptr<SpriteInstance> clone(
        create<SpriteInstance>(getPlayer(), mDefinition.get_ptr(), mRoot.get_ptr(), parent, getId() == -1 ? -1 : 0));
    clone->setName(name);
    clone->setClipEvents(array<swf_event*>());
    clone->mClipEvents.append(mClipEvents);
    // Copied on its own because the append above goes past setClipEvents(), and a handler assigned
    // by script also sets this flag.
    clone->mHasEnterFrame = mHasEnterFrame;
    if (getInputHandler())
        clone->setInputHandler();
    parent->mDisplayList.addDisplayObject(clone.get_ptr(), depth, true, nullptr, nullptr, nullptr, getRatio(),
                                          getClipDepth());
    clone->setCxForm(getCxForm());
    clone->setMatrix(getMatrix());
    clone->setEffect(getEffect());
    return clone.get_ptr();
}

// The result is in the parent's coordinates: each child's bound arrives in this clip's coordinates
// and goes through the clip's matrix. Empty children are left out, as their position would stretch
// the result, and a clip without content gives a zero rectangle.
void SpriteInstance::getBound(Rect* out)
{
    Rect result{};
    bool first = true;
    for (int i = 0; i < mDisplayList.size(); ++i) {
        Rect r{};
        mDisplayList.get(i)->getBound(&r);
        if (emptyBound(r))
            continue;
        getMatrix().transform(&r);
        grow(&result, r, &first);
    }
    *out = result;
}

// Compares the two stage boxes, not the shapes. Boxes that merely touch count as a hit, such as 0
// to 10 and 10 to 20.
bool SpriteInstance::hitTest(Character* other)
{
    Rect a = stageBound(this);
    Rect b = stageBound(other);
    return !(a.y_max < b.y_min || b.y_max < a.y_min || a.x_max < b.x_min || b.x_max < a.x_min);
}

bool SpriteInstance::hitTest(float x, float y, bool shapeFlag)
{
    // The box test includes the edges and doesn't look at visibility. The shape test below does,
    // and asks the visible children one by one.
    if (!shapeFlag) {
        Rect r = stageBound(this);
        return r.x_min <= x && x <= r.x_max && r.y_min <= y && y <= r.y_max;
    }
    if (!getVisible())
        return false;
    Point local = parentToLocal(x, y);
    for (int i = 0; i < mDisplayList.size(); ++i) {
        Character* child = mDisplayList.get(i);
        if (child->getVisible() && child->hitTest(local.x, local.y))
            return true;
    }
    return false;
}

// Returns the character under the pointer. A clip that takes input answers for its contents, so
// the parts of a button don't receive the pointer in its place.
Character* SpriteInstance::getTopmostMouseEntity(float x, float y)
{
    if (!getVisible())
        return nullptr;
    if (SceneNode* node = getSceneNode())
        node->getLocalMouse(this, x, y);
    Point local = parentToLocal(x, y);
    if (get3D().enabled) {
        // A turned or pushed-back clip is met by the eye's ray through the pointer, not by
        // the flat point.
        int mx = 0, my = 0, buttons = 0;
        getMouseState(&mx, &my, &buttons);
        // The pointer comes in pixels and the clip works in twentieths of a pixel: 15 becomes 300.
        // The zeros set above stand if there is no root to ask.
        local = Point{static_cast<float>(mx) * 20.0f, static_cast<float>(my) * 20.0f};
        transformByInverse(local);
    }
    bool hit = false;
    Character* stopped = nullptr;
    Character* last = nullptr;
    // The last entry is drawn on top, so the search goes from the end and meets the front child
    // first.
    for (int i = mDisplayList.size() - 1; i >= 0; --i) {
        Character* child = mDisplayList.get(i);
        if (!child || !child->getVisible())
            continue;
        Character* h = child->getTopmostMouseEntity(local.x, local.y);
        // Keeps the answer of the child visited last, null included; it is used if no child takes
        // input.
        last = h;
        if (h && h->canHandleMouseEvent()) {
            hit = true;
            stopped = h;
            break;
        }
        // A child that was hit but takes no input doesn't end the search: one beneath it may, and
        // the hit still counts for this clip.
        if (h)
            hit = true;
        // A child with this name ends the search whether it was hit or not, so the children
        // beneath it are not tested.
        if (child->getName() == "hitzone")
            break;
    }
    if (hit && canHandleMouseEvent())
        return this;
    return stopped ? stopped : last;
}

void SpriteInstance::dump(String& indent)
{
    String const outer = indent;
    // The string is shared with the caller, so it is deepened by two spaces for the contents and
    // put back at the end.
    indent = stringPrintf("%s  ", outer.c_str());
    // glibc's %p already writes the 0x.
    std::printf("%s*** movieclip %p ***\n", indent.c_str(), static_cast<void*>(this));
    ASObject::dump(indent);
    mDisplayList.dump(indent);
    indent = outer;
}

} // namespace vecta
