/*
 * Lets outside code hold and steer a character without depending on its type or its continued
 * presence. Nearly every call first resolves the character through getCharacter, which can find it
 * again by path, and then forwards to it; with no suitable character, setters do nothing and
 * getters return a neutral value. Timeline, variable and child-list calls work only on sprite
 * instances, and text calls only on edit text characters. Placement setters rebuild a matrix and
 * hand it to the character, which marks its world values stale.
 */
#include "vecta/display/CharacterHandle.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "vecta/display/SpriteInstance.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/render/Effect.h"
#include "vecta/script/interpreter/ASEnvironment.h"
#include "vecta/script/Player.h"
#include "vecta/text/EditTextCharacter.h"

namespace vecta {
namespace {

// getName returns a reference, so its empty answer must outlive the call.
String const s_empty;

// Depth offset between script depths and display-list depths.
constexpr int kScriptDepthOffset = 0x4000;

// The length of the first matrix row, made negative when the determinant is. yScaleOf is never
// negative, so a mirrored matrix keeps its flip in x: m00 = -2 and m11 = 3 give a determinant of
// -6 and scales of -2 and 3.
float xScaleOf(Matrix const& m)
{
    float s = std::sqrt(m.m00 * m.m00 + m.m01 * m.m01);
    return m.m00 * m.m11 - m.m10 * m.m01 < 0.0f ? -s : s;
}

float yScaleOf(Matrix const& m)
{
    return std::sqrt(m.m10 * m.m10 + m.m11 * m.m11);
}

} // namespace

// Assigning the character already held changes nothing, not even the stored path. Otherwise the
// owner comes from the character's player, and the path is recorded only if this handle resolves
// by path. Null clears all three.
CharacterHandle& CharacterHandle::operator=(Character* c)
{
    Character* held = mCharacter.get_ptr();
    if (c && c == held)
        return *this;
    if (c) {
        Player* player = c->getPlayer();
        mOwner = player ? player->getOwner() : nullptr;
        mCharacter = c;
        mPath = mResolveByPath ? c->getTarget() : String();
    } else {
        mOwner = nullptr;
        mCharacter = static_cast<Character*>(nullptr);
        mPath = "";
    }
    return *this;
}

// Takes the other handle's resolved character, not its raw pointer, so a lookup by path may happen
// here. mResolveByPath is not copied.
CharacterHandle& CharacterHandle::operator=(CharacterHandle const& other)
{
    if (this == &other)
        return *this;
    mOwner = other.mOwner;
    mCharacter = other.getCharacter();
    mPath = other.mPath;
    return *this;
}

// Returns the held character while it still seems to be on a display list. Otherwise it looks up
// the path through the owner and caches the result, even a null one. Without a path or owner, the
// held pointer is returned as it is, including a character that was taken off.
Character* CharacterHandle::getCharacter() const
{
    Character* c = mCharacter.get_ptr();
    if (c) {
        // The root clip has depth 0, no parent and id -1; anything else at depth 0 has left
        // its display list.
        bool takenOff = c->getDepth() == 0 && (c->getParent() != nullptr || c->getId() != -1);
        if (!takenOff)
            return c;
    }
    if (!mPath.isEmpty() && mOwner) {
        Character* found = mOwner->findTarget(mPath.c_str(), nullptr);
        mCharacter = found;
        return found;
    }
    return c;
}

bool CharacterHandle::isTextField() const
{
    Character* c = getCharacter();
    return c && c->is(33);
}

// Null counts as empty text. The flag passed on is what separates plain text here from HTML in
// setHtml.
void CharacterHandle::setText(char const* text)
{
    if (auto* field = castTo<EditTextCharacter>(getCharacter()))
        field->setTextValue(text ? text : "", false);
}

void CharacterHandle::setHtml(char const* html)
{
    if (auto* field = castTo<EditTextCharacter>(getCharacter()))
        field->setTextValue(html ? html : "", true);
}

namespace {

char s_formatBuffer[8192];

// Formats into one static buffer, so the result holds only until the next call and must be used at
// once. Text beyond 8191 characters is cut off.
char const* formatShared(char const* format, va_list args)
{
    std::vsnprintf(s_formatBuffer, sizeof s_formatBuffer, format ? format : "", args);
    return s_formatBuffer;
}

} // namespace

void CharacterHandle::formatText(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    char const* text = formatShared(format, args);
    va_end(args);
    setText(text);
}

void CharacterHandle::formatHtml(char const* format, ...)
{
    va_list args;
    va_start(args, format);
    char const* html = formatShared(format, args);
    va_end(args);
    setHtml(html);
}

void CharacterHandle::loadMovie(char const* url)
{
    Character* c = getCharacter();
    Player* player = c ? c->getPlayer() : nullptr;
    if (!player || !url)
        return;
    // The load targets this very character, so a reference is held while it runs.
    smart_ptr<Character> keep(c);
    ASEnvironment env(player);
    env.setTarget(c);
    env.loadFile(url, ASValue(static_cast<ASObject*>(c)));
}

String CharacterHandle::getText() const
{
    auto* field = castTo<EditTextCharacter>(getCharacter());
    return field ? field->getText() : String();
}

// A text field preloads its own glyphs; anything else passes the request to its children.
// Characters that are not sprites have an empty child list, which ends the recursion.
void CharacterHandle::preloadGlyphs() const
{
    Character* c = getCharacter();
    if (auto* field = castTo<EditTextCharacter>(c)) {
        field->preloadGlyphs();
        return;
    }
    array<CharacterHandle> children;
    getChildren(children);
    for (CharacterHandle const& child : children)
        child.preloadGlyphs();
}

bool CharacterHandle::invokeMethod(char const* name, ASValue const* args, int count) const
{
    Character* c = getCharacter();
    return c && name && c->invokeMethod(name, args, count);
}

// A missing character, a null name and an unknown member all give undefined, so the caller cannot
// tell them apart.
ASValue CharacterHandle::getMember(char const* name) const
{
    ASValue v;
    Character* c = getCharacter();
    if (!c || !name || !c->getMember(name, &v))
        v.setUndefined();
    return v;
}

void CharacterHandle::setMember(char const* name, ASValue const& value) const
{
    if (Character* c = getCharacter(); c && name)
        c->setMember(name, value);
}

// Looks the name up in the clip's own script environment, with no with-blocks in force. Only
// sprite instances have one here; others give a default value.
ASValue CharacterHandle::getLocalVariable(char const* name) const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    ASEnvironment* env = clip ? clip->getEnvironment() : nullptr;
    if (!env || !name)
        return ASValue();
    array<WithStackEntry> noWith;
    return env->getVariable(name, noWith);
}

void CharacterHandle::setLocalVariable(char const* name, ASValue const& value) const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    if (ASEnvironment* env = clip ? clip->getEnvironment() : nullptr; env && name)
        env->setLocal(name, value);
}

bool CharacterHandle::isSprite() const
{
    return castTo<SpriteInstance>(getCharacter()) != nullptr;
}

String const& CharacterHandle::getName() const
{
    Character* c = getCharacter();
    return c ? c->getName() : s_empty;
}

String CharacterHandle::getTarget() const
{
    Character* c = getCharacter();
    return c ? c->getTarget() : String();
}

CharacterHandle CharacterHandle::getParent() const
{
    Character* c = getCharacter();
    return CharacterHandle(c ? c->getParent() : nullptr);
}

// The output is cleared first, so a character that is not a sprite gives an empty list and not the
// old contents. Handles follow display-list order.
void CharacterHandle::getChildren(array<CharacterHandle>& out) const
{
    out.clear();
    auto* clip = castTo<SpriteInstance>(getCharacter());
    if (!clip)
        return;
    DisplayList& list = clip->getDisplayList();
    for (int i = 0; i < list.size(); ++i)
        out.push_back(CharacterHandle(list.get(i)));
}

// This is the stored display-list depth. swapDepths adds 0x4000 to its argument, but nothing is
// subtracted here.
int CharacterHandle::getDepth() const
{
    Character* c = getCharacter();
    return c ? c->getDepth() : 0;
}

int CharacterHandle::getHighestDepth() const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    return clip ? clip->getHighestDepth() : 0;
}

// The argument is a script depth: 1 becomes 16385 on the display list. Nothing happens if the
// character is already there or its parent is not a sprite instance.
void CharacterHandle::swapDepths(int depth)
{
    Character* c = getCharacter();
    if (!c)
        return;
    int target = depth + kScriptDepthOffset;
    if (target == c->getDepth())
        return;
    auto* parent = castTo<SpriteInstance>(c->getParent());
    if (!parent)
        return;
    DisplayList& list = parent->getDisplayList();
    Character* other = list.get_character_at_depth(target);
    if (other) {
        // Only another sprite instance may be swapped; if anything else occupies the depth, the
        // move is dropped.
        if (!castTo<SpriteInstance>(other))
            return;
        // The other clip must take the old depth before the next line overwrites it.
        other->setDepth(c->getDepth());
        c->setDepth(target);
        list.swap_characters(c, other);
    } else {
        list.change_character_depth(c, target);
    }
}

void CharacterHandle::removeMovieClip()
{
    Character* c = getCharacter();
    if (!c)
        return;
    if (Character* parent = c->getParent()) {
        // Removal may release the parent's reference, so this one keeps the character alive until
        // the handle has been cleared.
        smart_ptr<Character> keep(c);
        parent->removeDisplayObject(c);
        *this = static_cast<Character*>(nullptr);
    } else {
        c->setParent(nullptr);
    }
}

// Gives an empty handle when the held character is not a sprite instance. A null name is passed on
// as an empty one.
CharacterHandle CharacterHandle::duplicateMovieClip(char const* name, int depth)
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    if (!clip)
        return CharacterHandle();
    return CharacterHandle(clip->cloneDisplayObject(String(name ? name : ""), depth));
}

void CharacterHandle::gotoAndStop(int frame)
{
    if (auto* clip = castTo<SpriteInstance>(getCharacter())) {
        clip->gotoFrame(frame);
        clip->setPlayState(Character::kStopped);
    }
}

void CharacterHandle::gotoAndPlay(int frame)
{
    if (auto* clip = castTo<SpriteInstance>(getCharacter())) {
        clip->gotoFrame(frame);
        clip->setPlayState(Character::kPlaying);
    }
}

// An unknown label returns false before the play state is touched, so a playing clip goes on
// playing. The overload that plays follows the same rule.
bool CharacterHandle::gotoAndStop(char const* label)
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    if (!clip || !label || !clip->gotoLabeledFrame(StringI(label)))
        return false;
    clip->setPlayState(Character::kStopped);
    return true;
}

bool CharacterHandle::gotoAndPlay(char const* label)
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    if (!clip || !label || !clip->gotoLabeledFrame(StringI(label)))
        return false;
    clip->setPlayState(Character::kPlaying);
    return true;
}

void CharacterHandle::stop()
{
    if (auto* clip = castTo<SpriteInstance>(getCharacter()))
        clip->setPlayState(Character::kStopped);
}

void CharacterHandle::play()
{
    if (auto* clip = castTo<SpriteInstance>(getCharacter()))
        clip->setPlayState(Character::kPlaying);
}

bool CharacterHandle::isPlaying() const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    return clip && clip->getPlayState() == Character::kPlaying;
}

int CharacterHandle::getCurrentFrame() const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    return clip ? clip->getCurrentFrame() : 0;
}

int CharacterHandle::getTotalFrames() const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    return clip ? clip->getFrameCount() : 0;
}

// Returns -1 when there is no sprite instance or no label to look up.
int CharacterHandle::getFrameIdFromLabel(char const* label) const
{
    auto* clip = castTo<SpriteInstance>(getCharacter());
    return clip && label ? clip->getFrameIdFromLabel(StringI(label)) : -1;
}

void CharacterHandle::setVisible(bool visible)
{
    if (Character* c = getCharacter())
        c->setVisible(visible);
}

bool CharacterHandle::isVisible() const
{
    Character* c = getCharacter();
    return c && c->getVisible();
}

// Acts on sprite instances only, whereas isEnabled asks a character of any type.
void CharacterHandle::setEnabled(bool enabled)
{
    if (auto* clip = castTo<SpriteInstance>(getCharacter()))
        clip->setEnabled(enabled);
}

bool CharacterHandle::isEnabled() const
{
    Character* c = getCharacter();
    return c && c->isEnabled();
}

void CharacterHandle::setInputEventHandler()
{
    if (Character* c = getCharacter())
        c->setInputHandler();
}

void CharacterHandle::attachSceneNode(lumora::scene::ISceneNode* node, SceneNodeParameters const& parameters)
{
    if (Character* c = getCharacter())
        c->attachSceneNode(node, parameters);
}

void CharacterHandle::detachSceneNode()
{
    if (Character* c = getCharacter())
        c->detachSceneNode();
}

void CharacterHandle::registerDisplayCallback(Character::DisplayCallback callback, void* userData)
{
    if (Character* c = getCharacter())
        c->setDisplayCallback(callback, userData);
}

// Returns a copy, so changes to it reach the character only through setMatrix.
Matrix CharacterHandle::getMatrix() const
{
    Character* c = getCharacter();
    return c ? c->getMatrix() : Matrix::identity;
}

void CharacterHandle::setMatrix(Matrix const& m)
{
    if (Character* c = getCharacter())
        c->setMatrix(m);
}

Matrix CharacterHandle::getWorldMatrix() const
{
    Character* c = getCharacter();
    return c ? c->getWorldMatrix() : Matrix::identity;
}

Point CharacterHandle::getPosition() const
{
    Matrix m = getMatrix();
    return Point(m.m02, m.m12);
}

Point CharacterHandle::getWorldPosition() const
{
    Matrix m = getWorldMatrix();
    return Point(m.m02, m.m12);
}

// Rebuilds the matrix from its two scales and its rotation, then sets the new translation. Skew
// cannot be expressed by those three numbers and does not carry over. The position is in the
// parent's space, in the same units as the matrix translation.
void CharacterHandle::setPosition(Point const& p)
{
    Character* c = getCharacter();
    if (!c)
        return;
    Matrix const& current = c->getMatrix();
    Matrix m;
    m.setScaleRotation(xScaleOf(current), yScaleOf(current), current.getRotation());
    m.m02 = finiteOrZero(p.x);
    m.m12 = finiteOrZero(p.y);
    c->setMatrix(m);
}

// Goes through setPosition with y unchanged, so the matrix is rebuilt here too.
void CharacterHandle::setX(float x)
{
    Point p = getPosition();
    p.x = x;
    setPosition(p);
}

void CharacterHandle::setY(float y)
{
    Point p = getPosition();
    p.y = y;
    setPosition(p);
}

// Returns the matrix's angle in radians, although setRotation takes degrees.
float CharacterHandle::getRotation() const
{
    Character* c = getCharacter();
    return c ? c->getMatrix().getRotation() : 0.0f;
}

// Keeps the scales and translation and replaces the angle, converted to radians: 90 becomes about
// 1.5708.
void CharacterHandle::setRotation(float degrees)
{
    Character* c = getCharacter();
    if (!c)
        return;
    Matrix const& current = c->getMatrix();
    Matrix m;
    m.setScaleRotation(xScaleOf(current), yScaleOf(current), degrees * 3.1415927f / 180.0f);
    m.m02 = current.m02;
    m.m12 = current.m12;
    c->setMatrix(m);
}

void CharacterHandle::getBound(Rect* r) const
{
    *r = Rect();
    if (Character* c = getCharacter())
        c->getBound(r);
}

// Character bounds already include the character's own matrix, so only the parent's world matrix
// is applied. Using the character's own world matrix would count its placement twice. Without a
// parent the bounds are returned as they are.
void CharacterHandle::getWorldBound(Rect* r) const
{
    *r = Rect();
    Character* c = getCharacter();
    if (!c)
        return;
    c->getBound(r);
    if (Character* parent = c->getParent())
        parent->getWorldMatrix().transform(r);
}

CxForm CharacterHandle::getCxForm() const
{
    Character* c = getCharacter();
    return c ? c->getCxForm() : CxForm::identity;
}

void CharacterHandle::setCxForm(CxForm const& cx)
{
    if (Character* c = getCharacter())
        c->setCxForm(cx);
}

// Multipliers are scaled to 0 to 1, while the added amounts stay at 0 to 255. A multiply word of
// 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128 / 255, about 0.502.
void CharacterHandle::setCxForm(unsigned int multiply, unsigned int add)
{
    CxForm cx;
    // Channels in the order red, green, blue, alpha; the words are 0xAARRGGBB.
    int const shifts[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) {
        cx.m[i][0] = static_cast<float>((multiply >> shifts[i]) & 0xFFu) / 255.0f;
        cx.m[i][1] = static_cast<float>((add >> shifts[i]) & 0xFFu);
    }
    setCxForm(cx);
}

// Starts from a default colour transform, so this replaces the whole transform and not just its
// alpha factor. Here 1 leaves the alpha unscaled and 0.5 halves it.
void CharacterHandle::setAlpha(float alpha)
{
    CxForm cx;
    cx.m[3][0] = finiteOrZero(alpha);
    setCxForm(cx);
}

float CharacterHandle::getAlpha() const
{
    return getCxForm().m[3][0];
}

// Returns a reference, so the fallback is static and outlives the call.
Effect const& CharacterHandle::getEffect() const
{
    static Effect const s_empty_effect;
    Character* c = getCharacter();
    return c ? *c->getEffect() : s_empty_effect;
}

void CharacterHandle::setEffect(Effect const& effect)
{
    if (Character* c = getCharacter())
        c->setOwnEffect(effect);
}

// Recolours one filter of the current effect; an index outside the filter list does nothing.
void CharacterHandle::setColorFilter(int index, unsigned int color)
{
    Character* c = getCharacter();
    if (!c)
        return;
    Effect const& current = *c->getEffect();
    if (index < 0 || index >= current.filters.size())
        return;
    // The current effect may be the shared identity or belong to someone else, so the edit is made
    // on a copy that setOwnEffect then takes over.
    Effect copy;
    copy.blendMode = current.blendMode;
    copy.filters.append(current.filters);
    Filter& f = copy.filters[index];
    // Only filter types 0 and 2 with at least four data bytes are recoloured. The lowest byte goes
    // first: 0x11223344 is stored as 44, 33, 22, 11 in hex. For other filters the copy is still
    // set, with its data unchanged.
    if ((f.type == 0 || f.type == 2) && f.data.size() >= 4) {
        for (int i = 0; i < 4; ++i)
            f.data[i] = static_cast<std::uint8_t>(color >> (8 * i));
    }
    c->setOwnEffect(copy);
}

} // namespace vecta
