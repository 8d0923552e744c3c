/*
 * Holds what a script run works on: the value stack, named locals, registers and the current
 * target clip. Names are resolved through the open with objects, then the locals, then the target,
 * and for reads the built-in names and the global object. Locals live in two parallel arrays, cut
 * back by size when a frame ends. The collector's calls, thisAlive and clearRefs, walk these same
 * stores. loadFile also lets a script replace a clip with another movie or an image.
 */
#include "vecta/script/interpreter/ASEnvironment.h"

#include <cstring>

#include "lumora/video/texture/ITexture.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/Log.h"
#include "vecta/display/Character.h"
#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/MovieLibrary.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/Player.h"

namespace vecta {
namespace {

// One object serves all such reads on purpose of being writable: the reference is good until the
// next call, and two references taken in a row name the same value.
ASValue& scratchUndefined()
{
    // Handed out for reads below the stack bottom; reset before each use.
    static ASValue s_undefined;
    s_undefined.setUndefined();
    s_undefined.setFlags(0);
    return s_undefined;
}

bool equalsIgnoreCase(String const& name, char const* text)
{
    return String::stricmp(name.c_str(), text) == 0;
}

} // namespace

ASEnvironment::ASEnvironment(Player* player) : mPlayer(player) {}

ASEnvironment::~ASEnvironment()
{
    mLocalValues.clear();
    mLocalNames.clear();
    // The owner is used as target without being counted, here and in setTarget; the two places
    // must agree or the count goes wrong.
    if (mTarget && mTarget != mOwner)
        mTarget->dropRef();
    mTarget = nullptr;
}

// An empty stack yields undefined instead of failing.
ASValue ASEnvironment::pop()
{
    int n = mStack.size();
    if (n == 0)
        return ASValue();
    ASValue v = mStack[n - 1];
    mStack.resize(n - 1);
    return v;
}

ASValue& ASEnvironment::missing()
{
    return scratchUndefined();
}

// Index 0 is the oldest value, unlike top(), which counts from the newest.
ASValue const& ASEnvironment::bottom(int index) const
{
    if (index < 0 || index >= mStack.size())
        return scratchUndefined();
    return mStack[index];
}

void ASEnvironment::setStackSize(int size)
{
    mStack.resize(size < 0 ? 0 : size);
}

// Registers are numbered back from the end of the array. After pushRegisterFrame(3) the newest
// frame has four slots: register 0 is the last slot, register 3 the first, and register 4 gives
// null.
ASValue* ASEnvironment::localRegister(int n)
{
    if (mRegisterFrames.empty())
        return nullptr;
    int count = mRegisterFrames[mRegisterFrames.size() - 1];
    if (n < 0 || n >= count)
        return nullptr;
    return &mLocalRegisters[mLocalRegisters.size() - 1 - n];
}

// One slot more than asked, so numbers from 0 up to and including count are valid. Growing the
// array may move it, so pointers from localRegister should not be kept across this call.
void ASEnvironment::pushRegisterFrame(int count)
{
    mRegisterFrames.push_back(count + 1);
    mLocalRegisters.resize(mLocalRegisters.size() + count + 1);
}

// The stored count already includes the extra slot, so it is taken off as it stands.
void ASEnvironment::popRegisterFrame()
{
    if (mRegisterFrames.empty())
        return;
    int count = mRegisterFrames[mRegisterFrames.size() - 1];
    mRegisterFrames.resize(mRegisterFrames.size() - 1);
    int size = mLocalRegisters.size() - count;
    mLocalRegisters.resize(size < 0 ? 0 : size);
}

Character* ASEnvironment::getTarget() const
{
    return castTo<Character>(mTarget);
}

void ASEnvironment::setTarget(Character* target)
{
    if (mTarget == target)
        return;
    // The new target is counted and stored before the old one is released. Releasing first could
    // free a target that only the old one kept alive, or leave mTarget pointing at a dead object.
    if (target && target != mOwner)
        target->addRef();
    ASObject* old = mTarget;
    mTarget = target;
    if (old && old != mOwner)
        old->dropRef();
}

// An empty text returns to the initial target. A path or object that does not lead to a character
// leaves the present target in place, as does a value of another kind.
void ASEnvironment::setTarget(ASValue const& where, Character* initialTarget)
{
    if (where.isString()) {
        if (where.toString().isEmpty()) {
            setTarget(initialTarget);
            return;
        }
        if (Character* c = castTo<Character>(findTarget(where.toCStr())))
            setTarget(c);
        return;
    }
    if (where.isObject()) {
        if (Character* c = castTo<Character>(findTarget(where)))
            setTarget(c);
    }
}

ASObject* ASEnvironment::findTarget(char const* path) const
{
    return mTarget ? mTarget->findTarget(path) : nullptr;
}

ASObject* ASEnvironment::findTarget(ASValue const& v) const
{
    return mTarget ? mTarget->findTarget(v) : nullptr;
}

bool ASEnvironment::getMember(String const& name, ASValue* out) const
{
    return mTarget && mTarget->getMember(name, out);
}

void ASEnvironment::setMember(String const& name, ASValue const& value)
{
    if (mTarget)
        mTarget->setMember(name, value);
}

// Searches from the newest local, so inner names hide outer ones. An empty name is a barrier
// between frames: with the names x, empty, y, looking for x gives -1, or 0 when barriers are
// ignored.
int ASEnvironment::findLocal(String const& name, bool ignoreBarrier) const
{
    for (int i = mLocalNames.size() - 1; i >= 0; --i) {
        String const& slot = mLocalNames[i];
        if (slot.isEmpty()) {
            if (!ignoreBarrier)
                return -1;
            continue;
        }
        if (&slot == &name || slot == name)
            return i;
    }
    return -1;
}

// Makes no check for an existing name; a second local of the same name hides the first until the
// frame is cut back.
void ASEnvironment::addLocal(String const& name, ASValue const& value)
{
    mLocalNames.push_back(name);
    mLocalValues.push_back(value);
}

// A name already declared since the last barrier keeps its value.
void ASEnvironment::declareLocal(String const& name)
{
    if (findLocal(name, false) < 0)
        addLocal(name, ASValue());
}

void ASEnvironment::setLocal(String const& name, ASValue const& value)
{
    int i = findLocal(name, false);
    if (i >= 0)
        mLocalValues[i] = value;
    else
        addLocal(name, value);
}

// Can shrink but not grow. Names and values are cut together because an index found in one array
// is used in the other.
void ASEnvironment::setLocalFrameSize(int size)
{
    if (size < 0)
        size = 0;
    if (size < mLocalNames.size()) {
        mLocalNames.resize(size);
        mLocalValues.resize(size);
    }
}

// The last colon wins over any dot, and one slash before it is dropped: "/clip/:x" splits into
// "/clip" and "x", while "/:x" keeps "/" as its path. Without a colon the last dot splits, so
// "a.b.c" gives "a.b" and "c".
bool ASEnvironment::parsePath(String const& varPath, String* path, String* var)
{
    char const* text = varPath.c_str();
    char const* colon = std::strrchr(text, ':');
    if (colon) {
        *var = colon + 1;
        int n = static_cast<int>(colon - text);
        if (n >= 2 && text[n - 1] == '/')
            --n;
        *path = String(text, n);
        return true;
    }
    char const* dot = std::strrchr(text, '.');
    if (dot) {
        *path = String(text, static_cast<int>(dot - text));
        *var = dot + 1;
        return true;
    }
    return false;
}

namespace {

// Names without ':' or '.' are plain: most names, checked without building the parts.
bool mayBePath(String const& name)
{
    for (char const* p = name.c_str(); *p; ++p) {
        if (*p == ':' || *p == '.')
            return true;
    }
    return false;
}

} // namespace

ASValue ASEnvironment::getVariable(String const& name, array<WithStackEntry> const& withStack, int* withIndex) const
{
    if (!mayBePath(name))
        return getVariableRaw(name, withStack, withIndex);
    String path, var;
    if (parsePath(name, &path, &var)) {
        // A path is tried from the target and then from the global object. With objects and locals
        // play no part, and withIndex is left untouched.
        ASObject* o = findTarget(path.c_str());
        if (!o) {
            Player* player = getPlayer();
            ASObject* global = player ? player->getGlobal() : nullptr;
            o = global ? global->findTarget(path.c_str()) : nullptr;
        }
        ASValue v;
        if (o)
            o->getMember(var, &v);
        return v;
    }
    return getVariableRaw(name, withStack, withIndex);
}

// withIndex is written just when a with object supplies the value, so a caller has to preset it,
// as callFunction does with -1.
ASValue ASEnvironment::getVariableRaw(String const& name, array<WithStackEntry> const& withStack, int* withIndex) const
{
    ASValue v;
    for (int i = withStack.size() - 1; i >= 0; --i) {
        ASObject* o = withStack[i].object.get_ptr();
        if (o && o->getMember(name, &v)) {
            if (withIndex)
                *withIndex = i;
            return v;
        }
    }
    // Barriers are ignored, so locals of enclosing frames are visible too.
    int local = findLocal(name, true);
    if (local >= 0)
        return mLocalValues[local];
    // Tested before the built-in names below, so a member of the target called "Stage" hides the
    // player's.
    if (mTarget && mTarget->getMember(name, &v))
        return v;
    Player* player = getPlayer();
    if (equalsIgnoreCase(name, "this")) {
        v.setObject(getTarget());
        return v;
    }
    if (equalsIgnoreCase(name, "_root") || equalsIgnoreCase(name, "_level0")) {
        Root* root = player ? player->getRoot() : nullptr;
        if (root)
            v.setObject(root->getRootMovie());
        return v;
    }
    if (equalsIgnoreCase(name, "_global")) {
        if (player)
            v.setObject(player->getGlobal());
        return v;
    }
    if (equalsIgnoreCase(name, "Stage")) {
        if (player)
            v.setObject(player->getStage());
        return v;
    }
    // The last resort; a name not found here either comes back as undefined.
    if (player && player->getGlobal())
        player->getGlobal()->getMember(name, &v);
    return v;
}

void ASEnvironment::setVariable(String const& name, ASValue const& value, array<WithStackEntry> const& withStack)
{
    if (!mayBePath(name)) {
        setVariableRaw(name, value, withStack);
        return;
    }
    String path, var;
    if (parsePath(name, &path, &var)) {
        // Writing through a path needs a character at its end. Reading in getVariable is wider and
        // accepts any object.
        if (Character* c = castTo<Character>(findTarget(path.c_str())))
            c->setMember(var, value);
        return;
    }
    setVariableRaw(name, value, withStack);
}

// Changes the variable where it already exists, in a with object or a local, and otherwise sets a
// member on the target. A new local is made here only when there is no target.
void ASEnvironment::setVariableRaw(String const& name, ASValue const& value, array<WithStackEntry> const& withStack)
{
    for (int i = withStack.size() - 1; i >= 0; --i) {
        ASObject* o = withStack[i].object.get_ptr();
        ASValue v;
        if (o && o->getMember(name, &v)) {
            o->setMember(name, value);
            return;
        }
    }
    int local = findLocal(name, true);
    if (local >= 0) {
        mLocalValues[local] = value;
        return;
    }
    if (mTarget) {
        mTarget->setMember(name, value);
        return;
    }
    addLocal(name, value);
}

namespace {

void markIn(ASValue const& v)
{
    if (ASObject* o = v.toObject())
        o->thisAlive();
}

// An object whose mark is below the given one was not reached in the current pass, so the
// reference to it is given up.
void clearIn(ASValue& v, int mark)
{
    if (ASObject* o = v.toObject()) {
        if (o->getMark() < mark)
            v.setUndefined();
    }
}

} // namespace

// Must visit the same stores as clearRefs: an object held in a store that is cleared but not
// marked would vanish while still in use.
void ASEnvironment::thisAlive()
{
    if (mTarget)
        mTarget->thisAlive();
    for (int i = 0; i < mLocalValues.size(); ++i)
        markIn(mLocalValues[i]);
    for (int i = 0; i < mStack.size(); ++i)
        markIn(mStack[i]);
    for (ASValue const& r : mGlobalRegisters)
        markIn(r);
    for (int i = 0; i < mLocalRegisters.size(); ++i)
        markIn(mLocalRegisters[i]);
}

void ASEnvironment::clearRefs(int mark)
{
    // Goes through setTarget so that the reference is also released.
    if (mTarget && mTarget->getMark() < mark)
        setTarget(nullptr);
    for (int i = 0; i < mLocalValues.size(); ++i)
        clearIn(mLocalValues[i], mark);
    for (int i = 0; i < mStack.size(); ++i)
        clearIn(mStack[i], mark);
    for (ASValue& r : mGlobalRegisters)
        clearIn(r, mark);
    for (int i = 0; i < mLocalRegisters.size(); ++i)
        clearIn(mLocalRegisters[i], mark);
}

namespace {

// An image file shown in a clip's place: the host's texture of that name, else the engine's.
Character* loadImage(Player* player, char const* name, Character* target, SpriteInstance* parent)
{
    smart_ptr<BitmapInfo> bitmap;
    // A texture from the host takes precedence, and the engine is asked just when the host has
    // none.
    if (HostInterface* host = getHostInterface()) {
        Size size;
        smart_ptr<HostTexture> texture = host->getTexture(name, size);
        if (texture) {
            bitmap = createBitmapInfoEmpty(size.width, size.height);
            bitmap->setTexture(texture.get_ptr());
        }
    }
    RenderHandler* handler = getRenderHandler();
    if (!bitmap && handler) {
        BitmapInfo::Params params = handler->createBitmapInfoParams(handler->getEngineTexture(name));
        if (params.texture)
            bitmap = createBitmapInfoTexture(params);
    }
    if (!bitmap)
        return nullptr;
    smart_ptr<BitmapCharacterDef> definition(create<BitmapCharacterDef>(player, bitmap.get_ptr()));
    smart_ptr<Character> image(player->createGenericCharacter(definition.get_ptr(), parent, 0));
    if (!image)
        return nullptr;
    // The image takes over the clip's name, depth, ratio and clip depth. Unlike the movie case in
    // loadFile, the clip's colour transform and matrix are not passed on.
    parent->replaceDisplayObject(image.get_ptr(), target->getName().c_str(), target->getDepth(), nullptr, nullptr,
                                 nullptr, target->getRatio(), target->getClipDepth());
    return image.get_ptr();
}

} // namespace

// Returns the new character, or null when the clip was unloaded or nothing could be loaded. The
// pointer is not counted for the caller.
Character* ASEnvironment::loadFile(char const* url, ASValue const& targetValue)
{
    Character* c = castTo<Character>(findTarget(targetValue));
    if (!c || !url)
        return nullptr;
    // Removing or replacing the clip may drop its last other reference while its name and matrix
    // are still being read.
    smart_ptr<Character> keep(c);
    auto* parent = castTo<SpriteInstance>(c->getParent());
    if (!*url) {
        // Unloading: the clip leaves its parent, or a root empties its list.
        if (parent)
            parent->removeDisplayObject(c);
        else
            c->clearDisplayObjects();
        return nullptr;
    }
    Player* player = getPlayer();
    if (!player)
        return nullptr;
    // A movie names files inside its own folder only.
    if (!isSafeMovieUrl(url)) {
        logError("error: refusing to load '%s': not a relative path inside the movie's folder\n", url);
        return nullptr;
    }
    // Joined after the check above, which has to see the url as the script wrote it.
    String full = getFullURL(player->getWorkdir(), url);
    int kind = getFileType(full.c_str());
    if (kind == 2) {
        logError("vecta is not linked to jpeglib -- can't load jpeg image data!\n");
        return nullptr;
    }
    // Any name not ending in .swf or .jpg is taken as a texture name. It needs a parent, because
    // the image replaces the clip in the parent's list.
    if (kind != 1) {
        if (!parent) {
            logError("character can't replace _root\n");
            return nullptr;
        }
        return loadImage(player, full.c_str(), c, parent);
    }
    smart_ptr<MovieDefImpl> movie = createMovie(player, full.c_str());
    if (!movie)
        return nullptr;
    if (!parent) {
        // A movie loaded into the root replaces the root's movie.
        Root* root = c->getRoot();
        // Applies when the clip is the root's own movie; another clip without a parent cannot be
        // replaced.
        return root && root->getRootMovie() == c ? root->replaceMovie(movie.get_ptr()) : nullptr;
    }
    smart_ptr<SpriteInstance> clip(create<SpriteInstance>(player, movie.get_ptr(), parent->getRoot(), parent, -1));
    // The new clip keeps the old one's name, depth, colour transform, matrix, ratio and clip
    // depth, so scripts still find it under the same name.
    parent->replaceDisplayObject(clip.get_ptr(), c->getName().c_str(), c->getDepth(), &c->getCxForm(), &c->getMatrix(),
                                 nullptr, c->getRatio(), c->getClipDepth());
    // Run after placement, so the first frame's tags work on a clip that already sits in its
    // parent.
    clip->executeFrameTags(0, false);
    return clip.get_ptr();
}

// Paths starting with a slash or a drive letter are returned as they are. Others are appended with
// no separator, so the folder must end in one: "movies/" and "a.swf" give "movies/a.swf".
String getFullURL(String const& workdir, char const* url)
{
    if (!url)
        return String();
    if (url[0] == '/' || (url[0] && url[1] == ':'))
        return String(url);
    String out = workdir;
    int n = out.length();
    int m = static_cast<int>(std::strlen(url));
    out.resize(n + m);
    std::memcpy(out.data() + n, url, static_cast<std::size_t>(m));
    // The bytes were written directly, so a hash computed for the shorter text would no longer
    // fit.
    out.resetHash();
    return out;
}

// Returns 1 for a movie, 2 for a jpeg and 0 for the rest, ignoring case. The extension needs
// something before it: ".swf" alone gives 0.
int getFileType(char const* url)
{
    int n = url ? static_cast<int>(std::strlen(url)) : 0;
    if (n <= 4)
        return 0;
    if (String::stricmp(url + n - 4, ".swf") == 0)
        return 1;
    if (String::stricmp(url + n - 4, ".jpg") == 0)
        return 2;
    return 0;
}

} // namespace vecta
