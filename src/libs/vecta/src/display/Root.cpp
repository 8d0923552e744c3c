/*
 * Runs one movie for a player: it turns elapsed time into frame steps of the root clip, sets up
 * and closes the drawing of a frame, and maps between screen and movie coordinates. advance()
 * collects time until a frame is due, prepares the clip before its first step and then lets the
 * player collect garbage. display() draws the clip between beginDisplay() and endDisplay(), using
 * the viewport and the display bounds, which are kept separately. Key listeners, the pointer state
 * and the drag target are held here for the whole movie.
 */
#include "vecta/display/Root.h"

#include "vecta/render/RenderHandler.h"

#include <cmath>
#include <cstring>

#include "vecta/core/Random.h"
#include "vecta/core/Timer.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefImpl.h"

namespace vecta {

Root::Root(Player* player, MovieDefImpl* definition) : mDefinition(definition), mPlayer(player)
{
    mBackground = Color(0, 0, 0, 255);
    setDisplayViewport(0, 0, static_cast<int>(movieWidth()), static_cast<int>(movieHeight()));
    float rate = definition ? definition->getFrameRate() : 0.0f;
    // A missing or zero rate gives one second per frame. The interval must stay above zero, since
    // advance() subtracts it in a loop and takes a remainder by it.
    mFrameInterval = rate > 0.0f ? 1.0f / rate : 1.0f;
    // Clips of this movie come from the clip layer.
    if (player) {
        player->setSpriteInstanceMaker(&SpriteInstance::make);
        player->setRoot(this);
    }
}

Root::~Root()
{
    // Clips kept alive by scripts outlive the root: from here on they see no root, and the
    // ones let go below unload before the root's members are gone.
    detachWeakProxy();
    markDragTarget(nullptr);
    mKeyListeners.release_buffer();
    Player* player = mPlayer.get_ptr();
    // The player may meanwhile have been given another root, which must stay in place.
    if (player && player->getRoot() == this)
        player->setRoot(nullptr);
    mBufferedTexts.release_buffer();
    mActiveEntity = nullptr;
    mReplacedMovie = nullptr;
    mRootMovie = nullptr;
    mDefinition = nullptr;
}

Root* Root::create(Player* player, MovieDefImpl* definition)
{
    if (!definition)
        return nullptr;
    Root* root = vecta::create<Root>(player, definition);
    // The local reference keeps the clip alive until the root holds it. The frame tags run after
    // that, so that they can already reach the clip through the root.
    smart_ptr<SpriteInstance> clip(vecta::create<SpriteInstance>(player, definition, root, nullptr, -1));
    root->setRootMovie(clip.get_ptr());
    clip->executeFrameTags(0, false);
    return root;
}

Character* Root::replaceMovie(MovieDefImpl* definition)
{
    if (!definition)
        return nullptr;
    mDefinition = definition;
    float const rate = definition->getFrameRate();
    mFrameInterval = rate > 0.0f ? 1.0f / rate : 1.0f;
    // Opens the first-frame steps of advance() for the new clip: flash variables, init actions and
    // construct().
    mFirstFrameDone = false;
    smart_ptr<SpriteInstance> clip(vecta::create<SpriteInstance>(mPlayer.get_ptr(), definition, this, nullptr, -1));
    // Keeps the old clip alive until the next advance() starts, because the call may come from
    // code that is still running in it.
    mReplacedMovie = mRootMovie;
    mRootMovie = clip.get_ptr();
    if (Player* player = mPlayer.get_ptr())
        player->setRoot(this);
    clip->executeFrameTags(0, false);
    return clip.get_ptr();
}

SpriteInstance* Root::getRootClip() const
{
    return castTo<SpriteInstance>(mRootMovie.get_ptr());
}

// The frame size is in twips, 20 to a pixel, so a frame from 0 to 11000 is 550 wide. Without a
// definition the result is 1, which keeps the divisions by it valid.
float Root::movieWidth() const
{
    if (!mDefinition)
        return 1.0f;
    Rect const& r = mDefinition->getFrameSize();
    return (r.x_max - r.x_min) / 20.0f;
}

float Root::movieHeight() const
{
    if (!mDefinition)
        return 1.0f;
    Rect const& r = mDefinition->getFrameSize();
    return (r.y_max - r.y_min) / 20.0f;
}

int Root::getMovieVersion() const
{
    return mDefinition ? mDefinition->getVersion() : 0;
}

float Root::getCameraDistance() const
{
    Rect const& frame = mDefinition ? mDefinition->getFrameSize() : Rect();
    // Takes the frame edge in twips, the same unit that beginDisplay() hands to setCamera().
    return RenderHandler::cameraDistance(mFieldOfView, static_cast<int>(frame.x_max));
}

int Root::getMovieWidth() const
{
    return static_cast<int>(movieWidth());
}

int Root::getMovieHeight() const
{
    return static_cast<int>(movieHeight());
}

float Root::getMovieFPS() const
{
    return mDefinition ? mDefinition->getFrameRate() : 0.0f;
}

int Root::getCurrentFrame() const
{
    return mRootMovie ? mRootMovie->getCurrentFrame() : -1;
}

void Root::setFrameRate(float fps)
{
    // Also false for a value that is not a number.
    if (!(fps >= 1.0f && fps <= 120.0f))
        return;
    mFrameInterval = 1.0f / fps;
    if (mDefinition)
        mDefinition->setFrameRate(fps);
}

// Splits text such as "a=1,b=2" into string members of the root clip. A value runs to the next
// comma and may itself contain an equals sign, so "a=b=c" sets a to "b=c". A comma cannot be part
// of a value.
void Root::setFlashVars(String const& text)
{
    Character* clip = mRootMovie.get_ptr();
    if (!clip)
        return;
    char const* p = text.c_str();
    while (char const* equals = std::strchr(p, '=')) {
        char const* value = equals + 1;
        char const* comma = std::strchr(value, ',');
        int valueLength = comma ? static_cast<int>(comma - value) : static_cast<int>(std::strlen(value));
        clip->setMember(String(p, static_cast<int>(equals - p)), ASValue(String(value, valueLength)));
        if (!comma)
            break;
        p = comma + 1;
    }
}

void Root::advance(float seconds, bool catchUp)
{
    // The clip kept by replaceMovie() is let go here, before any code of this step runs.
    mReplacedMovie = nullptr;
    mAdvanceListeners.advance(seconds);
    if (Player* p = mPlayer.get_ptr())
        mConnections.update(p);
    mTimeAccumulator += seconds;
    mCollectCountdown -= seconds;
    bool frameDue = mTimeAccumulator >= mFrameInterval;
    if (frameDue) {
        random::nextRandom();
        SpriteInstance* clip = getRootClip();
        if (!mFirstFrameDone) {
            // Set before the init actions and construct() below, so that the movie's first scripts
            // can read the variables.
            if (Player* p = mPlayer.get_ptr())
                setFlashVars(p->getFlashVars());
        }
        // With an interval of 0.04 and 0.1 seconds passed, catch-up makes two steps of 0.04 and
        // keeps 0.02. Without it there is one step of the full 0.1; 0.06 is left, and the
        // remainder below cuts that to 0.02 as well.
        while (mTimeAccumulator >= mFrameInterval) {
            if (!mFirstFrameDone && clip) {
                clip->doInitActions();
                clip->construct();
            }
            if (mRootMovie)
                mRootMovie->advance(catchUp ? mFrameInterval : seconds);
            // The clip's own first step has sent onLoad; a second one would run its handlers twice.
            mFirstFrameDone = true;
            mTimeAccumulator -= mFrameInterval;
            if (!catchUp)
                break;
        }
        // Without catch-up further whole intervals are dropped.
        mTimeAccumulator = std::fmod(mTimeAccumulator, mFrameInterval);
    }
    Player* player = mPlayer.get_ptr();
    if (!player)
        return;
    // A marking pass needs a due frame and at least two seconds since the last one. setAsGarbage()
    // has to come first, because the two calls after it pick out what is still in use.
    if (frameDue && mCollectCountdown <= 0.0f) {
        player->setAsGarbage();
        mConnections.alive();
        player->markRoots();
        mCollectCountdown = 2.0f;
    }
    // Runs on each advance, with the current time plus the budget in milliseconds as its limit, so
    // that clearing can be spread over several calls.
    player->clearGarbage(static_cast<long long>(timer::getMilliseconds()) + mCollectionBudget);
}

void Root::display()
{
    if (!mRootMovie || !mRootMovie->getVisible())
        return;
    // A movie that has not been stepped yet gets its first frame before it is drawn. One second is
    // enough to make a frame due at rates of 1 or more.
    if (!mFirstFrameDone)
        advance(1.0f, false);
    beginDisplay();
    mRootMovie->display();
    endDisplay();
}

void Root::beginDisplay()
{
    RenderHandler* handler = getRenderHandler();
    if (handler) {
        handler->setPixelScale(mPixelScale);
        Rect const& frame = mDefinition ? mDefinition->getFrameSize() : Rect();
        handler->setCamera(mFieldOfView, Size{static_cast<int>(frame.x_max), static_cast<int>(frame.y_max)});
        handler->setBlendMode(0);
        Player* player = getPlayer();
        handler->setContext(player ? player->getContext() : nullptr);
        // The movie twips that the viewport's edges show.
        Point topLeft(static_cast<float>(mViewportX), static_cast<float>(mViewportY));
        Point bottomRight(static_cast<float>(mViewportX + mViewportW), static_cast<float>(mViewportY + mViewportH));
        // With a movie 550 wide shown in a viewport and bounds of 1100 from 0, the right edge 1100
        // becomes 550 movie pixels and is passed on as 11000 twips.
        screenToLogical(topLeft);
        screenToLogical(bottomRight);
        handler->beginDisplay(mBackground, mViewportX, mViewportY, mViewportW, mViewportH, topLeft.x * 20.0f,
                              bottomRight.x * 20.0f, topLeft.y * 20.0f, bottomRight.y * 20.0f);
    }
}

void Root::endDisplay()
{
    RenderHandler* handler = getRenderHandler();
    // Buffered text goes out before the handler closes the frame, so it belongs to this frame and
    // lies over what was drawn before.
    flushBufferedText();
    if (handler) {
        handler->endDisplay();
        handler->setContext(nullptr);
    }
}

void Root::flushBufferedText()
{
    // The flag stands while the texts draw themselves, so that their display() can tell the flush
    // from the normal pass.
    mFlushingText = true;
    for (int i = 0; i < mBufferedTexts.size(); ++i)
        mBufferedTexts[i]->display();
    mBufferedTexts.clear();
    mFlushingText = false;
}

// A changed viewport resets the bounds to the same rectangle, so a fill or fit mode has to be set
// again after it. An unchanged viewport returns early and leaves such bounds alone.
void Root::setDisplayViewport(int x, int y, int w, int h)
{
    if (x == mViewportX && y == mViewportY && w == mViewportW && h == mViewportH)
        return;
    mViewportX = x;
    mViewportY = y;
    mViewportW = w;
    mViewportH = h;
    setDisplayBounds(x, y, w, h, kExact);
}

// Compares the vertical with the horizontal scale: a movie of 550 by 400 in a display of 550 by
// 800 gives 2, as there is twice the height needed.
float Root::getDisplayRatio(int w, int h) const
{
    return (static_cast<float>(h) / movieHeight()) / (static_cast<float>(w) / movieWidth());
}

void Root::setDisplayBounds(int x, int y, int w, int h, ScaleMode mode)
{
    float m = getDisplayRatio(w, h);
    bool wider = m >= 1.0f;
    // An empty display (or movie) has no ratio to fit: its bounds stay as given.
    if (!std::isfinite(m) || m <= 0.0f) {
    } else if (mode == kFill) {
        if (wider) {
            int w2 = static_cast<int>(static_cast<float>(w) * m);
            x -= (w2 - w) / 2;
            w = w2;
        } else {
            int h2 = static_cast<int>(static_cast<float>(h) / m);
            y -= (h2 - h) / 2;
            h = h2;
        }
    } else if (mode == kFit) {
        if (wider) {
            int h2 = static_cast<int>(static_cast<float>(h) / m);
            y -= (h2 - h) / 2;
            h = h2;
        } else {
            int w2 = static_cast<int>(static_cast<float>(w) * m);
            x -= (w2 - w) / 2;
            w = w2;
        }
    }
    if (x == mBoundsX && y == mBoundsY && w == mBoundsW && h == mBoundsH)
        return;
    mBoundsX = x;
    mBoundsY = y;
    mBoundsW = w;
    mBoundsH = h;
    float sx = static_cast<float>(w) / movieWidth();
    float sy = static_cast<float>(h) / movieHeight();
    // The larger of the two scales counts when the axes are stretched differently.
    mPixelScale = sx > sy ? sx : sy;
}

void Root::getDisplayBounds(int* x, int* y, int* w, int* h) const
{
    *x = mBoundsX;
    *y = mBoundsY;
    *w = mBoundsW;
    *h = mBoundsH;
}

// Takes screen pixels and gives movie pixels, not twips; callers that need twips multiply by 20.
void Root::screenToLogical(Point& p) const
{
    p.x = (p.x - static_cast<float>(mBoundsX)) / (static_cast<float>(mBoundsW) / movieWidth());
    p.y = (p.y - static_cast<float>(mBoundsY)) / (static_cast<float>(mBoundsH) / movieHeight());
}

void Root::logicalToScreen(Point& p) const
{
    float W = movieWidth();
    float H = movieHeight();
    float bw = static_cast<float>(mBoundsW);
    float bh = static_cast<float>(mBoundsH);
    p.x = (static_cast<float>(mViewportW) / bw) * p.x - static_cast<float>(mBoundsX - mViewportX) * 20.0f * W / bw;
    p.y = (static_cast<float>(mViewportH) / bh) * p.y - static_cast<float>(mBoundsY - mViewportY) * 20.0f * H / bh;
}

void Root::setBackgroundAlpha(float alpha)
{
    float v = alpha * 255.0f + 0.5f;
    // Written as a negated test so that a value that is not a number also ends up as 0. An alpha
    // of 0.5 gives 128 after rounding.
    if (!(v >= 0.0f))
        v = 0.0f;
    if (v > 255.0f)
        v = 255.0f;
    mBackground.a = static_cast<std::uint8_t>(v);
}

void Root::addKeyListener(Character* ch)
{
    // A character listed twice would get each key press twice.
    for (int i = 0; i < mKeyListeners.size(); ++i) {
        if (mKeyListeners[i].get_ptr() == ch)
            return;
    }
    mKeyListeners.push_back(weak_ptr<Character>(ch));
}

void Root::removeKeyListener(Character* ch)
{
    // Entries whose character is gone are dropped on the way. The index stays put after a removal,
    // because the next entry moves into its place.
    for (int i = 0; i < mKeyListeners.size();) {
        Character* c = mKeyListeners[i].get_ptr();
        if (!c || c == ch)
            mKeyListeners.remove(i);
        else
            ++i;
    }
}

int Root::getKeyListenerCount()
{
    removeKeyListener(nullptr); // drops the dead ones
    return mKeyListeners.size();
}

void Root::notifyKeyEvent(int keyCode, bool down)
{
    if (Player* player = mPlayer.get_ptr())
        player->notifyKeyObject(keyCode, down);
    // Releases go to the player alone; the listeners below get presses.
    if (!down)
        return;
    // A copy: handlers may add or remove listeners.
    array<smart_ptr<Character>> listeners;
    for (int i = 0; i < mKeyListeners.size(); ++i) {
        if (Character* c = mKeyListeners[i].get_ptr())
            listeners.push_back(smart_ptr<Character>(c));
    }
    EventId e;
    e.code = EventId::kKeyPress;
    e.keyCode = keyCode;
    for (auto& c : listeners)
        c->onEvent(e);
}

void Root::notifyMouseState(int x, int y, int buttons)
{
    mMouseX = x;
    mMouseY = y;
    mMouseButtons = buttons;
}

void Root::getMouseState(int* x, int* y, int* buttons) const
{
    if (x)
        *x = mMouseX;
    if (y)
        *y = mMouseY;
    if (buttons)
        *buttons = mMouseButtons;
}

// Keeps one drag mark on the current target. The old mark is taken off before the new one is set,
// and a repeated call with the same target returns early, so marks do not pile up.
void Root::markDragTarget(Character* target)
{
    Character* marked = mDragMarked.get_ptr();
    if (marked == target)
        return;
    if (marked)
        marked->removeDragMark();
    mDragMarked = target;
    if (target)
        target->addDragMark();
}

void Root::startDrag(Character* ch, bool lockCentre, bool bounded, Rect const& bounds)
{
    stopDrag();
    // Starts from a fresh state, so nothing of an earlier drag carries over.
    mDrag = Character::DragState();
    mDrag.target = ch;
    mDrag.lockCentre = lockCentre;
    mDrag.bounded = bounded;
    mDrag.xMin = bounds.x_min;
    mDrag.yMin = bounds.y_min;
    mDrag.xMax = bounds.x_max;
    mDrag.yMax = bounds.y_max;
    markDragTarget(ch);
    if (ch) {
        // A resting character is skipped by DisplayList::advance(), so the target is woken, and
        // its parent is told so that the step can reach it.
        ch->setNeedAdvance(true);
        if (Character* parent = ch->getParent())
            parent->notifyNeedAdvance();
    }
}

} // namespace vecta
