/*
 * Implements the script methods of movie clips. Each native function finds its clip with
 * spriteGetPtr(), checks the arguments, calls the SpriteInstance or the root, and hands any answer
 * back with setResult(). Two conversions run through the file: script depths differ from display
 * depths by kDepthOffset, and script coordinates are pixels while the display side mostly works in
 * twips, 20 to the pixel. A bad call is logged or ignored, and what the script then receives
 * depends on whether a default result was set before the check failed.
 */
#include "vecta/script/clip/ASSprite.h"

#include "vecta/core/Log.h"
#include "vecta/core/Rect.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/object/ASMethodMap.h"
#include "vecta/script/object/NativeArgs.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/SpriteDefinition.h"
#include "vecta/text/EditTextCharacter.h"

namespace vecta {

namespace {

// Script name on the left, native function on the right. The names need not match: addFrameScript
// runs addScript.
NativeMember const kMethods[] = {
    {"play", ASSprite::play},
    {"stop", ASSprite::stop},
    {"gotoAndStop", ASSprite::gotoAndStop},
    {"gotoAndPlay", ASSprite::gotoAndPlay},
    {"nextFrame", ASSprite::nextFrame},
    {"prevFrame", ASSprite::prevFrame},
    {"getBytesLoaded", ASSprite::getBytesLoaded},
    {"getBytesTotal", ASSprite::getBytesTotal},
    {"swapDepths", ASSprite::swapDepths},
    {"duplicateMovieClip", ASSprite::duplicateMovieClip},
    {"getDepth", ASSprite::getDepth},
    {"createEmptyMovieClip", ASSprite::createEmptyMovieClip},
    {"removeMovieClip", ASSprite::removeMovieClip},
    {"hitTest", ASSprite::hitTest},
    {"getBounds", ASSprite::getBounds},
    {"localToGlobal", ASSprite::localToGlobal},
    {"globalToLocal", ASSprite::globalToLocal},
    {"startDrag", ASSprite::startDrag},
    {"stopDrag", ASSprite::stopDrag},
    {"loadMovie", ASSprite::loadMovie},
    {"unloadMovie", ASSprite::unloadMovie},
    {"getNextHighestDepth", ASSprite::getNextHighestDepth},
    {"getInstanceAtDepth", ASSprite::getInstanceAtDepth},
    {"createTextField", ASSprite::createTextField},
    {"attachMovie", ASSprite::attachMovie},
    {"beginFill", ASSprite::beginFill},
    {"endFill", ASSprite::endFill},
    {"lineTo", ASSprite::lineTo},
    {"moveTo", ASSprite::moveTo},
    {"curveTo", ASSprite::curveTo},
    {"clear", ASSprite::clear},
    {"lineStyle", ASSprite::lineStyle},
    {"setFPS", ASSprite::setFPS},
    {"addFrameScript", ASSprite::addScript},
};

int scriptInt(ASValue const& v)
{
    return toInt32Sat(v.toNumber());
}

// A script depth as a display depth; out-of-range depths stay out of range.
int displayDepth(ASValue const& v)
{
    // The sum is made in 64 bits because a large script depth plus the offset can pass the int
    // range. Such a sum is held at 2147483647, which validDepth() then refuses, where a wrapped
    // sum could have landed on a valid depth.
    long long d = static_cast<long long>(scriptInt(v)) + ASSprite::kDepthOffset;
    return d > 2147483647LL ? 2147483647 : static_cast<int>(d);
}

// Display depths are 16-bit: a depth outside them is refused, not wrapped onto another child.
bool validDepth(int depth)
{
    return depth >= 0 && depth <= 65535;
}

String nameArg(ASValue const& v)
{
    // A number or object given as a name is not converted; the child simply gets an empty name.
    return v.isString() ? v.toString() : String();
}

MovieDefImpl* wholeMovie(SpriteInstance* clip)
{
    // Null when the clip's definition is not a MovieDefImpl, as with a clip made by ctor() from a
    // SpriteDefinition. The byte counters then report 0.
    return castTo<MovieDefImpl>(clip->getDefinition());
}

// Shared by gotoAndStop and gotoAndPlay. The frame may be a number or a string; both are turned
// into text and gotoFrame() resolves it. Any other type returns before the play state is touched.
void gotoFrameArg(FunctionCall const& call, bool play, char const* message)
{
    SpriteInstance* clip = ASSprite::spriteGetPtr(call);
    if (!clip)
        return;
    if (call.nargs < 1) {
        logError("%s", message);
        return;
    }
    ASValue const& frame = call.arg(0);
    if (!frame.isString() && !frame.isNumber())
        return;
    // The clip is used again after the jump, so it is held here in case the jump releases it.
    smart_ptr<SpriteInstance> keep(clip);
    String buffer;
    String text = frame.toString(buffer);
    bool jumped = clip->gotoFrame(text);
    // The two cases differ when the jump fails: gotoAndStop still stops the clip where it is,
    // while gotoAndPlay leaves its play state as it was.
    if (!play)
        clip->setPlayState(Character::kStopped);
    else if (jumped)
        clip->setPlayState(Character::kPlaying);
}

// A point object's x and y through the matrix, both in pixels.
void transformPoint(ASObject* point, Matrix const& m)
{
    ASValue x(0);
    ASValue y(0);
    point->getMember("x", &x);
    point->getMember("y", &y);
    // The matrix offsets m02 and m12 are in twips, so the point is scaled up first and back down
    // after. With x 10, no rotation, scale 1 and m02 100, this gives 200 + 100 = 300 twips, so x
    // becomes 15.
    auto px = static_cast<float>(x.toNumber() * 20);
    auto py = static_cast<float>(y.toNumber() * 20);
    float tx = (m.m00 * px + m.m01 * py + m.m02) / 20.0f;
    float ty = (m.m10 * px + m.m11 * py + m.m12) / 20.0f;
    point->setMember("x", ASValue(static_cast<double>(tx)));
    point->setMember("y", ASValue(static_cast<double>(ty)));
}

// The answer is written into the script's own point object and no result is set. World matrix for
// local to global, its inverse for the other way.
void convertPoint(FunctionCall const& call, bool toGlobal)
{
    SpriteInstance* clip = ASSprite::spriteGetPtr(call);
    ASObject* point = call.arg(0).toObject();
    if (!clip || call.nargs != 1 || !point)
        return;
    smart_ptr<ASObject> keep(point);
    Matrix m = clip->getWorldMatrix();
    if (!toGlobal) {
        Matrix inverse;
        inverse.setInverse(m);
        m = inverse;
    }
    transformPoint(point, m);
}

} // namespace

// Prefers the object the method was called on and falls back to the environment's current target,
// which lets a bare call act on the running clip. Null when neither is a sprite, so callers must
// check.
SpriteInstance* ASSprite::spriteGetPtr(FunctionCall const& call)
{
    if (auto* clip = castTo<SpriteInstance>(call.thisPtr))
        return clip;
    return call.env ? castTo<SpriteInstance>(call.env->getTargetObject()) : nullptr;
}

void ASSprite::fillMethodMap()
{
    addBuiltinMethods(kBuiltinSprite, kMethods);
}

// Makes ctor() reachable from scripts as the global MovieClip.
void ASSprite::registerClass(ASObject* global)
{
    global->builtinMember("MovieClip", ASValue(static_cast<ASObject*>(create<ASCppFunction>(nullptr, ctor))));
}

void ASSprite::ctor(FunctionCall const& call)
{
    Player* player = callPlayer(call);
    Root* root = player ? player->getRoot() : nullptr;
    // A new clip needs a definition to play from, so an empty one is made; the local reference
    // holds it until the instance has been created. Without a root, both the root and the parent
    // passed on are null.
    smart_ptr<SpriteDefinition> definition(create<SpriteDefinition>(player, nullptr));
    Character* parent = root ? root->getRootMovie() : nullptr;
    setResult(call, ASValue(create<SpriteInstance>(player, definition.get_ptr(), root, parent, 0)));
}

void ASSprite::play(FunctionCall const& call)
{
    if (SpriteInstance* clip = spriteGetPtr(call))
        clip->setPlayState(Character::kPlaying);
}

void ASSprite::stop(FunctionCall const& call)
{
    if (SpriteInstance* clip = spriteGetPtr(call))
        clip->setPlayState(Character::kStopped);
}

void ASSprite::gotoAndStop(FunctionCall const& call)
{
    gotoFrameArg(call, false, "error: sprite_goto_and_stop needs one arg\n");
}

void ASSprite::gotoAndPlay(FunctionCall const& call)
{
    gotoFrameArg(call, true, "error: sprite_goto_and_play needs one arg\n");
}

void ASSprite::nextFrame(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    // Frames count from 0. In a clip of 5 frames at frame 4, 4 + 1 < 5 fails and no jump is made,
    // but the clip is stopped all the same.
    if (clip->getCurrentFrame() + 1 < clip->getFrameCount())
        clip->gotoFrame(clip->getCurrentFrame() + 1);
    clip->setPlayState(Character::kStopped);
}

void ASSprite::prevFrame(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    // Frame 0 has nothing before it, so the clip stays there and is only stopped.
    if (clip->getCurrentFrame() > 0)
        clip->gotoFrame(clip->getCurrentFrame() - 1);
    clip->setPlayState(Character::kStopped);
}

void ASSprite::getBytesLoaded(FunctionCall const& call)
{
    if (SpriteInstance* clip = spriteGetPtr(call)) {
        MovieDefImpl* movie = wholeMovie(clip);
        setResult(call, ASValue(movie ? static_cast<double>(movie->getLoadedBytes()) : 0.0));
    }
}

void ASSprite::getBytesTotal(FunctionCall const& call)
{
    if (SpriteInstance* clip = spriteGetPtr(call)) {
        MovieDefImpl* movie = wholeMovie(clip);
        setResult(call, ASValue(movie ? static_cast<double>(movie->getFileBytes()) : 0.0));
    }
}

// Takes a depth or another clip. A number naming a free depth just moves the clip there; one
// naming an occupied depth turns into a swap with the clip found. A clip argument goes straight to
// the swap. Both swaps share the checks at the end.
void ASSprite::swapDepths(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    if (call.nargs != 1) {
        logError("swapDepths needs one arg\n");
        return;
    }
    smart_ptr<SpriteInstance> keep(clip);
    ASValue const& arg = call.arg(0);
    SpriteInstance* other = nullptr;
    if (arg.isNumber()) {
        int depth = displayDepth(arg);
        // Must come before the parent check, so that asking for the depth the clip already has is
        // silent even for a clip without a sprite parent.
        if (depth == clip->getDepth())
            return;
        auto* parent = castTo<SpriteInstance>(clip->getParent());
        if (!parent) {
            logError("can't do _root.swapDepths\n");
            return;
        }
        if (!validDepth(depth))
            return;
        Character* there = parent->getDisplayList().get_character_at_depth(depth);
        if (!there) {
            parent->getDisplayList().change_character_depth(clip, depth);
            return;
        }
        // If the depth is taken by something that is not a sprite, such as a text field, the cast
        // gives null and the call ends in the error below.
        other = castTo<SpriteInstance>(there);
    } else if (arg.isObject()) {
        other = castTo<SpriteInstance>(arg.toObject());
    } else {
        logError("swapDepths has received invalid arg\n");
        return;
    }
    if (!other) {
        logError("It is impossible to swap NULL character\n");
        return;
    }
    // The swap happens inside one display list, so both clips have to be children of the same
    // sprite.
    auto* parent = castTo<SpriteInstance>(clip->getParent());
    if (!parent || other->getParent() != parent) {
        logError("MovieClips should have the same parent\n");
        return;
    }
    if (other == clip)
        return;
    // The clips trade depth numbers first, then the list trades their entries. Clips at 5 and 8
    // end at 8 and 5; doing only one of the two steps would leave the list and the clips
    // disagreeing.
    int a = clip->getDepth();
    clip->setDepth(other->getDepth());
    other->setDepth(a);
    parent->getDisplayList().swap_characters(clip, other);
}

void ASSprite::duplicateMovieClip(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    if (call.nargs < 2) {
        logError("duplicateMovieClip needs 2 or 3 args\n");
        return;
    }
    // Set ahead of the remaining checks, so a refused depth or a failed clone answers null. Too
    // few arguments return earlier and set nothing.
    setResult(call, ASValue::null());
    int depth = displayDepth(call.arg(1));
    if (!validDepth(depth))
        return;
    smart_ptr<SpriteInstance> keep(clip);
    SpriteInstance* copy = clip->cloneDisplayObject(nameArg(call.arg(0)), depth);
    if (!copy)
        return;
    ASObject* init = call.arg(2).toObject();
    // The init object's members are copied only when exactly three arguments were passed, and only
    // after the copy exists.
    if (call.nargs == 3 && init)
        init->copyTo(copy);
    setResult(call, ASValue(copy));
}

void ASSprite::getDepth(FunctionCall const& call)
{
    // The reverse of displayDepth(), so a script can pass the number back to swapDepths() and mean
    // the same depth.
    if (SpriteInstance* clip = spriteGetPtr(call))
        setResult(call, ASValue(clip->getDepth() - kDepthOffset));
}

void ASSprite::createEmptyMovieClip(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    if (call.nargs != 2) {
        logError("createEmptyMovieClip needs 2 args\n");
        return;
    }
    // From here a refused depth or a failed creation sets no result, unlike duplicateMovieClip()
    // and attachMovie(), which answer null.
    int depth = displayDepth(call.arg(1));
    if (!validDepth(depth))
        return;
    String name = nameArg(call.arg(0));
    if (Character* made = clip->add_empty_movieclip(name.c_str(), depth))
        setResult(call, ASValue(made));
}

void ASSprite::removeMovieClip(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    // Removal may drop the parent's reference, so the clip is held until removeDisplayObject() has
    // returned. A clip without a sprite parent, such as the root movie, is left in place.
    smart_ptr<SpriteInstance> keep(clip);
    if (auto* parent = castTo<SpriteInstance>(clip->getParent()))
        parent->removeDisplayObject(clip);
}

void ASSprite::hitTest(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    // The default answer for the error exits below.
    setResult(call, ASValue(false));
    if (call.nargs == 0) {
        logError("hitTest() wrong parameters\n");
        return;
    }
    // One argument names another character to test against; two or more are a point, with an
    // optional shape flag.
    if (call.nargs == 1) {
        auto* other = castTo<Character>(call.env ? call.env->findTarget(call.arg(0)) : nullptr);
        if (!other) {
            logError("hitTest: can't find target\n");
            return;
        }
        setResult(call, ASValue(clip->hitTest(other)));
        return;
    }
    // Pixels to twips, so 15 becomes 300. A coordinate that is not a number counts as 0.
    double x = call.arg(0).isNumber() ? call.arg(0).toNumber() * 20 : 0.0;
    double y = call.arg(1).isNumber() ? call.arg(1).toNumber() * 20 : 0.0;
    // The flag is read only when there are exactly three arguments.
    bool shapeFlag = call.nargs == 3 && call.arg(2).toBool();
    setResult(call, ASValue(clip->hitTest(static_cast<float>(x), static_cast<float>(y), shapeFlag)));
}

void ASSprite::getBounds(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    smart_ptr<SpriteInstance> keep(clip);
    Rect r{};
    clip->getBound(&r);
    auto* space = castTo<Character>(call.arg(0).toObject());
    Matrix inverse;
    // For another character's space the rectangle goes up through the parent's world matrix and
    // then down through the inverse of that character's world matrix.
    if (call.nargs == 1 && space && space != clip) {
        if (Character* parent = clip->getParent())
            parent->getWorldMatrix().transform(&r);
        inverse.setInverse(space->getWorldMatrix());
    } else {
        // Also for a target that is no display object: it has no space of its own.
        inverse.setInverse(clip->getWorldMatrix());
    }
    inverse.transform(&r);
    ASObject* o = create<ASObject>(clip->getPlayer());
    ASValue result(o);
    // Back from twips to pixels: an edge at 400 is reported as 20.
    o->setMember("xMin", ASValue(static_cast<double>(r.x_min / 20.0f)));
    o->setMember("yMin", ASValue(static_cast<double>(r.y_min / 20.0f)));
    o->setMember("xMax", ASValue(static_cast<double>(r.x_max / 20.0f)));
    o->setMember("yMax", ASValue(static_cast<double>(r.y_max / 20.0f)));
    setResult(call, result);
}

void ASSprite::localToGlobal(FunctionCall const& call)
{
    convertPoint(call, true);
}

void ASSprite::globalToLocal(FunctionCall const& call)
{
    convertPoint(call, false);
}

void ASSprite::startDrag(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    Player* player = callPlayer(call);
    Root* root = player ? player->getRoot() : nullptr;
    if (!clip || !root)
        return;
    // Without arguments the drag is neither centred nor bounded.
    bool lockCentre = call.nargs >= 1 && call.arg(0).toBool();
    bool bounded = call.nargs >= 2;
    Rect bounds{};
    if (bounded) {
        // A second argument is enough to bound the drag. It gives the left edge, and each edge
        // that is not passed falls back to 199980 in its own direction, which in practice leaves
        // that side open.
        bounds.x_min = narrowFloat(call.arg(1));
        bounds.y_min = call.nargs >= 3 ? narrowFloat(call.arg(2)) : -199980.0f;
        bounds.x_max = call.nargs >= 4 ? narrowFloat(call.arg(3)) : 199980.0f;
        bounds.y_max = call.nargs >= 5 ? narrowFloat(call.arg(4)) : 199980.0f;
    }
    root->startDrag(clip, lockCentre, bounded, bounds);
}

void ASSprite::stopDrag(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    Player* player = callPlayer(call);
    Root* root = player ? player->getRoot() : nullptr;
    // Only the clip being dragged can end the drag; a call on another clip leaves it running.
    if (clip && root && root->getDragState().target == clip)
        root->stopDrag();
}

void ASSprite::loadMovie(FunctionCall const& call)
{
    // Works on the object the method was called on and does not use spriteGetPtr(), so there is no
    // fallback to the environment's target.
    if (call.nargs < 1 || !call.env || !call.thisPtr)
        return;
    call.env->loadFile(call.arg(0).toCStr(), ASValue(call.thisPtr));
}

void ASSprite::unloadMovie(FunctionCall const& call)
{
    if (call.env && call.thisPtr)
        call.env->loadFile("", ASValue(call.thisPtr));
}

void ASSprite::getNextHighestDepth(FunctionCall const& call)
{
    // The clip's highest depth is a display depth, so the offset comes off before the script sees
    // it.
    if (SpriteInstance* clip = spriteGetPtr(call))
        setResult(call, ASValue(clip->getHighestDepth() - kDepthOffset));
}

void ASSprite::getInstanceAtDepth(FunctionCall const& call)
{
    // Stays the answer for a missing argument, a depth out of range and a depth with no child.
    setResult(call, ASValue::null());
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip || call.nargs < 1)
        return;
    int depth = displayDepth(call.arg(0));
    if (!validDepth(depth))
        return;
    if (Character* child = clip->getDisplayList().get_character_at_depth(depth))
        setResult(call, ASValue(child));
}

void ASSprite::createTextField(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    setResult(call, ASValue::null());
    // The arguments are name, depth, x, y, width and height, and all six are required.
    if (call.nargs != 6) {
        logError("createTextField: the number of arguments must be 6\n");
        return;
    }
    int depth = displayDepth(call.arg(1));
    Player* player = clip->getPlayer();
    // Every check comes before the first object is made, so a refused call changes nothing.
    if (!validDepth(depth) || !player || !clip->mayMakeChild("createTextField()", -1))
        return;
    int x = scriptInt(call.arg(2));
    int y = scriptInt(call.arg(3));
    int width = scriptInt(call.arg(4));
    int height = scriptInt(call.arg(5));
    // These references hold the definition and the field until the display list has taken the
    // field and the result is set.
    smart_ptr<EditTextCharacterDef> def(create<EditTextCharacterDef>(player, width, height));
    smart_ptr<EditTextCharacter> field(create<EditTextCharacter>(player, clip, def.get_ptr(), -1));
    field->setName(nameArg(call.arg(0)));
    Matrix m;
    // The position goes into the matrix in twips, so x 15 becomes 300. Width and height were
    // handed to the definition unscaled.
    m.m02 = static_cast<float>(x) * 20.0f;
    m.m12 = static_cast<float>(y) * 20.0f;
    clip->getDisplayList().addDisplayObject(field.get_ptr(), depth, true, nullptr, &m, nullptr, 0.0f, 0);
    setResult(call, ASValue(field.get_ptr()));
}

void ASSprite::attachMovie(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    if (!clip)
        return;
    if (call.nargs < 3) {
        logError("attachMovie needs 3 or 4 args\n");
        return;
    }
    // Comes after the argument count check, so a call with fewer than three arguments sets no
    // result, while later failures answer null.
    setResult(call, ASValue::null());
    int depth = displayDepth(call.arg(2));
    if (!validDepth(depth))
        return;
    Character* made = clip->attachMovie(nameArg(call.arg(0)), nameArg(call.arg(1)), depth);
    if (!made)
        return;
    ASObject* init = call.arg(3).toObject();
    // Members are copied once the clip has been attached; extra arguments after the fourth are
    // ignored.
    if (call.nargs >= 4 && init)
        init->copyTo(made);
    setResult(call, ASValue(made));
}

void ASSprite::setFPS(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    Root* root = clip ? clip->getRoot() : nullptr;
    // The rate belongs to the root, so a call on one clip changes the speed of the whole movie.
    if (root && call.nargs == 1)
        root->setFrameRate(narrowFloat(call.arg(0)));
}

void ASSprite::addScript(FunctionCall const& call)
{
    SpriteInstance* clip = spriteGetPtr(call);
    // The frame number is passed on as the script gave it, with no shift between counting from 0
    // and from 1.
    if (clip && call.nargs == 2)
        clip->addScript(scriptInt(call.arg(0)), call.arg(1).toFunction());
}

} // namespace vecta
