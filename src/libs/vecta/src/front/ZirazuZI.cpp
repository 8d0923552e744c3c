/*
 * Hosts one movie: loads it into a script player, advances and draws it, finds characters by path
 * or name, and turns cursor states into focus, press, release and click events. Calls that need
 * the movie do nothing until load has produced a root. Four controllers each have their own focus,
 * hovered, pressed and pending character. updateCursor hit-tests below the context clip, changes
 * the focus through setFocus and sends events to the listener first and then to the script method;
 * clicks held back for an animation are sent later by update.
 */
#include "vecta/front/ZirazuZI.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vecta/core/Log.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/EngineTexture.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/render/TextureCache.h"
#include "vecta/script/Player.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/swf/BitmapCharacterDef.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/MovieLibrary.h"
#include "vecta/text/BitmapGlyphProvider.h"
#include "vecta/text/EditTextCharacter.h"
#include "vecta/text/Font.h"
#include "vecta/text/GlyphProvider.h"
#include "vecta/text/GlyphRecordDrawing.h"
#include "vecta/text/GlyphTextureCache.h"

namespace vecta {

ZirazuZI::~ZirazuZI()
{
    unload();
}

bool ZirazuZI::load(char const* path, PlayerContext* context)
{
    mPath = path;
    smart_ptr<Player> player(create<Player>(context));
    player->setOwner(this);
    player->enableScripts();
    // The old root goes before its player, and the old player loses its owner pointer in case
    // something else still holds a reference to it.
    mRoot = nullptr;
    if (mPlayer)
        mPlayer->setOwner(nullptr);
    mPlayer = player;
    // The folder of the movie is where its relative imports are found.
    char const* slash = nullptr;
    for (char const* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            slash = p;
    }
    // Keeps the slash: ui/menu/main.swf gives the folder ui/menu/. For a path without a slash no
    // working folder is set.
    if (slash)
        mPlayer->setWorkdir(String(path, static_cast<int>(slash - path + 1)).c_str());
    smart_ptr<MovieDefImpl> movie = createMovie(mPlayer.get_ptr(), path);
    if (movie)
        mRoot = Root::create(mPlayer.get_ptr(), movie.get_ptr());
    // Input starts with the whole movie as its context. After a failed load the player exists but
    // the root is null.
    mContext = mRoot ? mRoot->getRootMovie() : nullptr;
    return mRoot.get_ptr() != nullptr;
}

void ZirazuZI::unload()
{
    if (RenderHandler* handler = getRenderHandler())
        handler->reset();
    // The focus, hover and press references are dropped before the root and player those
    // characters belong to.
    for (Controller& c : mControllers) {
        c.focus = nullptr;
        c.hovered = nullptr;
        c.pressed = nullptr;
    }
    mRoot = nullptr;
    if (mPlayer)
        mPlayer->setOwner(nullptr);
    mPlayer = nullptr;
    mPath = "";
    mContext = static_cast<Character*>(nullptr);
}

void ZirazuZI::update(int ms, bool catchUp)
{
    // The local reference keeps the root alive until the end of the call, even if a script run by
    // advance unloads the movie. The time goes in as seconds, so 33 ms becomes 0.033.
    smart_ptr<Root> keep(mRoot);
    if (keep)
        keep->advance(static_cast<float>(ms) / 1000.0f, catchUp);
    if (mInputBehavior & kPlainFlash)
        return;
    // Deferred clicks fire once the clicked clip's animation has stopped.
    for (int i = 0; i < 4; ++i) {
        smart_ptr<Character> clicked(mControllers[i].pendingClick);
        if (clicked && clicked->getPlayState() == Character::kStopped) {
            // Sent before the slot is cleared, so anyPendingClick is still true while the click
            // handlers run.
            sendAt(kClicked, clicked.get_ptr(), i, Point(), false);
            mControllers[i].pendingClick = nullptr;
        }
    }
}

void ZirazuZI::render(int screen)
{
    smart_ptr<Root> keep(mRoot);
    RenderHandler* handler = getRenderHandler();
    if (handler)
        handler->mCurrentScreen = screen;
    if (keep)
        keep->display();
    if (handler)
        handler->mCurrentScreen = 0;
}

void ZirazuZI::setOrientation(int orientation)
{
    if (RenderHandler* handler = getRenderHandler())
        handler->setOrientation(orientation);
}

void ZirazuZI::setViewport(int x, int y, int width, int height)
{
    if (mRoot)
        mRoot->setDisplayViewport(x, y, width, height);
}

void ZirazuZI::setBounds(int x, int y, int width, int height, Root::ScaleMode mode)
{
    if (mRoot)
        mRoot->setDisplayBounds(x, y, width, height, mode);
}

void ZirazuZI::setTextBufferingEnabled(bool on)
{
    if (mRoot)
        mRoot->setTextBufferingEnabled(on);
}

void ZirazuZI::setAutoLoadGlyphsEnabled(bool on)
{
    if (mRoot)
        mRoot->setAutoLoadGlyphsEnabled(on);
}

void ZirazuZI::setRenderCachingEnabled(bool on)
{
    if (mPlayer)
        mPlayer->setRenderCachingEnabled(on);
}

void ZirazuZI::preloadGlyphs(CharacterHandle const& handle)
{
    CharacterHandle target = handle.isValid() ? handle : getRootHandle();
    target.preloadGlyphs();
}

int ZirazuZI::preloadGlyphs(std::uint16_t const* codes, int count, char const* fontName, int size, bool bold,
                            bool italic, Filter const* filter)
{
    if (!mPlayer || !codes || count <= 0)
        return 0;
    smart_ptr<Font> font(create<Font>(mPlayer.get_ptr()));
    font->setName(fontName ? fontName : "");
    font->setBold(bold);
    font->setItalic(italic);
    return preloadGlyphCodes(mPlayer->getContext(), codes, count, font.get_ptr(), size, filter);
}

void ZirazuZI::setGarbageCollectorTime(int ms)
{
    if (mRoot)
        mRoot->setGarbageCollectorTime(ms);
}

void ZirazuZI::setCullingEnabled(bool on)
{
    if (mPlayer)
        mPlayer->setCullingEnabled(on);
}

CharacterHandle ZirazuZI::getRootHandle() const
{
    return CharacterHandle(mRoot ? mRoot->getRootMovie() : nullptr);
}

Character* ZirazuZI::depthSearch(Character* start, char const* path)
{
    // Breadth first, level by level; the two queues are kept so that searches allocate only
    // for a tree larger than any searched before.
    std::vector<SearchEntry>& level = mSearchLevel;
    std::vector<SearchEntry>& next = mSearchNext;
    // Each entry carries the part of the path still to match. A character named like the first
    // segment hands the rest to its children, and one with another name hands on the path
    // unchanged, so levels may be skipped: menu.ok finds ok at any depth below menu. The start
    // character is tested too, and the match nearest to it wins.
    level.clear();
    level.push_back({start, path});
    while (!level.empty()) {
        next.clear();
        for (SearchEntry const& e : level) {
            char const* dot = std::strchr(e.rest, '.');
            std::size_t length = dot ? static_cast<std::size_t>(dot - e.rest) : std::strlen(e.rest);
            char const* childRest = e.rest;
            String const& name = e.character->getName();
            // The segment is not null-terminated when a dot follows, so the lengths are compared
            // first and then only that many bytes.
            if (static_cast<std::size_t>(name.length()) == length && std::memcmp(name.c_str(), e.rest, length) == 0) {
                if (!dot)
                    return e.character;
                childRest = dot + 1;
            }
            if (auto* clip = castTo<SpriteInstance>(e.character)) {
                DisplayList& list = clip->getDisplayList();
                for (int i = 0; i < list.size(); ++i)
                    next.push_back({list.get(i), childRest});
            }
        }
        level.swap(next);
    }
    return nullptr;
}

void ZirazuZI::beginDisplay()
{
    if (mRoot)
        mRoot->beginDisplay();
}

void ZirazuZI::endDisplay()
{
    if (mRoot)
        mRoot->endDisplay();
}

void ZirazuZI::flushBufferedText()
{
    if (mRoot)
        mRoot->flushBufferedText();
}

void ZirazuZI::replaceTexture(char const* exportName, boost::intrusive_ptr<lumora::video::ITexture> const& texture,
                              Size const* size)
{
    Character* movie = mRoot ? mRoot->getRootMovie() : nullptr;
    auto* definition = movie ? castTo<MovieDefImpl>(movie->getCharacterDef()) : nullptr;
    if (!definition || !exportName)
        return;
    auto* bitmap = castTo<BitmapCharacterDef>(definition->getExportedResource(exportName));
    BitmapInfo* info = bitmap ? bitmap->getBitmapInfo() : nullptr;
    if (!info)
        return;
    // Without a size the bitmap keeps the one it has, and a null texture is passed on as null
    // instead of being wrapped.
    if (size)
        info->setSize(size->width, size->height);
    info->setTexture(texture ? create<EngineTexture>(texture) : nullptr);
}

void ZirazuZI::forceTexturesToVRAM(bool draw)
{
    RenderHandler* handler = getRenderHandler();
    if (!mRoot || !handler)
        return;
    PlayerContext* context = mPlayer ? mPlayer->getContext() : nullptr;
    if (context) {
        auto* vector = static_cast<GlyphProvider*>(context->getGlyphProviderObject());
        if (TextureCache* cache = vector ? vector->getTextureCache() : nullptr)
            handler->layout(cache->bitmap.get_ptr());
        auto* bitmaps = static_cast<BitmapGlyphProvider*>(context->getBitmapGlyphProviderObject());
        if (TextureCache* cache = bitmaps ? bitmaps->getTextureCache() : nullptr)
            handler->layout(cache->bitmap.get_ptr());
    }
    MovieDefImpl* definition = mRoot->getMovieDefinition();
    if (!definition)
        return;
    if (draw)
        mRoot->beginDisplay();
    for (int i = 0; i < definition->getBitmapInfoCount(); ++i) {
        BitmapInfo* bitmap = definition->getBitmapInfo(i);
        // The optional draw uses an all-zero target rectangle, so the texture takes part in a draw
        // call without covering any of the picture.
        handler->layout(bitmap);
        if (draw)
            handler->drawBitmap(Matrix(), bitmap, Rect{0, 0, 0, 0}, Rect{0, 1, 0, 1}, Color(255, 255, 255, 255));
    }
    if (draw)
        mRoot->endDisplay();
}

void ZirazuZI::unloadTextures()
{
    MovieDefImpl* definition = mRoot ? mRoot->getMovieDefinition() : nullptr;
    if (!definition)
        return;
    for (int i = 0; i < definition->getBitmapInfoCount(); ++i) {
        if (BitmapInfo* bitmap = definition->getBitmapInfo(i))
            bitmap->unlayout();
    }
}

void ZirazuZI::traceHierarchy(Character* character, int flags, int depth)
{
    Character* c = character ? character : (mRoot ? mRoot->getRootMovie() : nullptr);
    if (depth == 0)
        logMsg("Hierarchy:\n");
    if (!c)
        return;
    // Flag 0x01 leaves out a character that is not visible or whose world m[3][0] is zero, and
    // flag 0x20 one that needs no advance. Returning here drops the whole subtree as well, not
    // just the one line.
    if ((flags & 0x01) && (!c->getVisible() || c->getWorldCxForm().m[3][0] == 0.0f))
        return;
    if ((flags & 0x20) && !c->getNeedAdvance())
        return;
    // Three spaces a level; the line buffer of the dump holds 85 levels.
    char prefix[256];
    // 85 levels take 255 characters, and the last of the 256 holds the terminator; deeper levels
    // share that indent.
    int indent = depth < 85 ? depth : 85;
    for (int i = 0; i < indent * 3; ++i)
        prefix[i] = ' ';
    prefix[indent * 3] = '\0';
    // The log's address field is 32 bits wide: the low half of the pointer.
    auto address = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(c));
    char const* name = c->getName().c_str();
    if (auto* clip = castTo<SpriteInstance>(c)) {
        logMsg("%s sprite: '%s' f=%d %s @ 0x%x\n", prefix, name, clip->getCurrentFrame(),
               clip->getPlayState() != Character::kPlaying ? "STOP" : "PLAY", address);
        DisplayList& list = clip->getDisplayList();
        for (int i = 0; i < list.size(); ++i)
            traceHierarchy(list.get(i), flags, depth + 1);
    } else if (auto* text = castTo<EditTextCharacter>(c)) {
        logMsg("%s edit: '%s' text='%s' @ 0x%x\n", prefix, name, text->getText().c_str(), address);
    } else {
        logMsg("%s ch: '%s' @ 0x%x\n", prefix, name, address);
    }
}

namespace {

// A slash target path ("/a/b") from the root clip, child by child (names without regard to
// case), as the script engine resolves targets.
Character* resolveTargetPath(Character* rootClip, char const* path)
{
    if (!rootClip || path[0] != '/')
        return nullptr;
    Character* c = rootClip;
    char const* p = path + 1;
    // For /menu/ok the first step looks up menu and moves p by 5, the second looks up ok and
    // reaches the end. A lone slash gives the root clip itself, and a step through something that
    // is not a sprite gives null.
    while (*p && c) {
        char const* slash = std::strchr(p, '/');
        int length = slash ? static_cast<int>(slash - p) : static_cast<int>(std::strlen(p));
        auto* clip = castTo<SpriteInstance>(c);
        c = clip ? clip->getDisplayList().get_character_by_name_i(StringI(p, length)) : nullptr;
        p += length + (slash ? 1 : 0);
    }
    return c;
}

} // namespace

Character* ZirazuZI::findTarget(char const* path, Character* start)
{
    if (!path || !*path)
        return nullptr;
    Character* rootClip = mRoot ? mRoot->getRootMovie() : nullptr;
    // The absolute path is tried first, then a search below start, then one of the whole movie, so
    // a result may lie outside start when nothing inside it matches.
    if (Character* found = resolveTargetPath(rootClip, path))
        return found;
    if (start) {
        if (Character* found = depthSearch(start, path))
            return found;
    }
    return rootClip ? depthSearch(rootClip, path) : nullptr;
}

CharacterHandle ZirazuZI::find(char const* path, CharacterHandle const& start)
{
    return CharacterHandle(findTarget(path, start.getCharacter()));
}

void ZirazuZI::collectCharacters(array<CharacterHandle>& out, Character* c, char const* pattern, int flags)
{
    auto* clip = castTo<SpriteInstance>(c);
    // These three tests return before the children are visited, so a hidden or disabled clip takes
    // its whole subtree out of the result. A name that doesn't match only leaves out the character
    // itself. kEnabledOnly doesn't apply to characters that are not sprites.
    if ((flags & kVisibleOnly) && !c->getVisible())
        return;
    if ((flags & kEnabledOnly) && clip && !clip->getEnabledFlag())
        return;
    if ((flags & kSpritesOnly) && !clip)
        return;
    char const* name = c->getName().c_str();
    bool matches = !pattern || ((flags & kExactName) ? std::strcmp(name, pattern) == 0 : std::strstr(name, pattern) != nullptr);
    if ((flags & kNamedOnly) && !*name)
        matches = false;
    if (matches)
        out.push_back(CharacterHandle(c));
    if (clip) {
        DisplayList& list = clip->getDisplayList();
        for (int i = 0; i < list.size(); ++i)
            collectCharacters(out, list.get(i), pattern, flags);
    }
}

int ZirazuZI::findCharacters(array<CharacterHandle>& out, CharacterHandle const& start, char const* pattern, int flags)
{
    // Earlier contents are lost, and the start character can itself be a match. An invalid start
    // gives 0.
    out.clear();
    if (Character* c = start.getCharacter())
        collectCharacters(out, c, pattern, flags);
    return out.size();
}

} // namespace vecta

namespace vecta {
namespace {

// The script method of each event type; null for none.
char const* const kEventMethods[12] = {"on_focus_in", "on_focus_out", nullptr, "onPress", nullptr, "onRelease",
                                       "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut",
                                       "on_clicked"};

// Plays a frame label of the character; false when it has no such label.
bool playLabel(Character* c, char const* label)
{
    CharacterHandle h(c);
    return h.gotoAndPlay(label);
}

} // namespace

Point getLocalPosition(Character* character, float x, float y)
{
    // Positions arrive in pixels and SWF coordinates are twips, 20 to a pixel. With an unscaled
    // character at world x 100, an x of 10 becomes 200 and then 100 in its own space.
    Matrix inverse;
    inverse.setInverse(character->getWorldMatrix());
    return inverse.transform(Point{x * 20.0f, y * 20.0f});
}

void ZirazuZI::sendEvent(Event& event)
{
    // The listener comes first and can set handled to keep the script method from running. Types
    // outside 0 to 11, the bounds of the method table, and types with a null entry reach the
    // listener alone.
    if (mListener)
        mListener->onEvent(event);
    if (event.handled || event.type < 0 || event.type > 11 || !kEventMethods[event.type] || !event.character)
        return;
    event.character->invokeMethod(kEventMethods[event.type]);
}

ZirazuZI::Event ZirazuZI::pointerEvent(int type, Character* target, int controller, float lx, float ly, bool pressed)
{
    Event e;
    e.type = type;
    e.character = target;
    e.controller = controller;
    Point local = getLocalPosition(target, lx, ly);
    e.cursor = {local.x, local.y, pressed};
    return e;
}

bool ZirazuZI::offerEvent(Event& event)
{
    // A refusal stops both the listener's onEvent and the script method; sendAt, by contrast,
    // sends without asking.
    if (mListener && !mListener->canHandleEvent(event))
        return false;
    sendEvent(event);
    return true;
}

void ZirazuZI::sendAt(int type, Character* target, int controller, Point const& local, bool pressed)
{
    Event e;
    e.type = type;
    e.character = target;
    e.controller = controller;
    e.cursor.x = local.x;
    e.cursor.y = local.y;
    e.cursor.pressed = pressed;
    sendEvent(e);
}

void ZirazuZI::sendEventBack(CharacterHandle const& handle, int controller)
{
    Event e;
    e.type = kClicked;
    e.character = handle.getCharacter();
    e.controller = controller;
    sendEvent(e);
}

void ZirazuZI::notifyFSCommand(char const* command, char const* arguments)
{
    if (mListener)
        mListener->onFSCommand(command, arguments);
}

void ZirazuZI::setFocus(CharacterHandle const& handle, int controller)
{
    Controller& ctl = mControllers[controller];
    Character* next = handle.getCharacter();
    if (next == ctl.focus.get_ptr())
        return;
    bool plain = (mInputBehavior & kPlainFlash) != 0;
    if (!plain) {
        CharacterHandle old(ctl.focus.get_ptr());
        if (old.isEnabled()) {
            // Holds the old character while its label and handlers run, since they may release
            // ctl.focus.
            smart_ptr<Character> keep(ctl.focus);
            playLabel(keep.get_ptr(), "focus_out");
            sendAt(kFocusOut, keep.get_ptr(), controller, Point(), false);
        }
    }
    // Stored before the new character is asked, so handlers already see it as the focus. A refusal
    // leaves no focus at all, as the old character may already have had its focus_out.
    ctl.focus = next;
    if (!plain && next) {
        Event e;
        e.type = kFocusIn;
        e.character = next;
        e.controller = controller;
        if (!mListener || mListener->canHandleEvent(e)) {
            playLabel(next, "focus_in");
            sendEvent(e);
        } else {
            ctl.focus = nullptr; // the character refused the focus
        }
    }
}

void ZirazuZI::resetFocus(int controller)
{
    setFocus(CharacterHandle(), controller);
    mControllers[controller].pressed = nullptr;
}

void ZirazuZI::updateCursor(Cursor& cursor, int controller)
{
    if (controller < 0 || controller > 3)
        return;
    Controller& ctl = mControllers[controller];
    // The stored cursor is replaced before the early returns below, so each call compares with the
    // one just before it. A press made while input is blocked is therefore used up and doesn't
    // turn into a press later.
    Cursor previous = ctl.cursor;
    ctl.cursor = cursor;
    if (!mRoot)
        return;
    mRoot->setLastPointer(cursor.x, cursor.y);
    mRoot->setActiveController(controller);
    Point logical(cursor.x, cursor.y);
    mRoot->screenToLogical(logical);
    float lx = logical.x;
    float ly = logical.y;
    Character* context = mContext.getCharacter();
    // With kWaitForClick the controller gets no further input handling until update has sent the
    // deferred click.
    if (!ctl.enabled || !context || ((mInputBehavior & kWaitForClick) && ctl.pendingClick))
        return;
    mRoot->notifyMouseState(static_cast<int>(lx), static_cast<int>(ly), 0);
    // press and release are edges, and move needs the button down: going from 10,10 to 12,10 with
    // it held is a move, without it none of the three.
    bool press = cursor.pressed && !previous.pressed;
    bool release = !cursor.pressed && previous.pressed;
    bool move = cursor.pressed && (cursor.x != previous.x || cursor.y != previous.y);

    // Hit test from the context (or the root clip), in its parent's coordinates.
    Character* hitRoot = (mInputBehavior & kHitFromRoot) ? mRoot->getRootMovie() : context;
    smart_ptr<Character> hit;
    if (hitRoot) {
        Point p(lx * 20.0f, ly * 20.0f);
        if (Character* parent = hitRoot->getParent()) {
            Matrix inverse;
            inverse.setInverse(parent->getWorldMatrix());
            p = inverse.transform(p);
        }
        hit = hitRoot->getTopmostMouseEntity(p.x, p.y);
    }
    smart_ptr<Character> oldFocus(ctl.focus);
    // While nothing is pressed the focus follows the hit, and a null hit clears it; kFocusOnPress
    // limits this to the press itself. While a character is pressed the focus stays on it unless
    // kFocusFollowsDrag is set, which is how a release elsewhere can be told apart below.
    if (!ctl.pressed) {
        if (press || !(mInputBehavior & kFocusOnPress))
            setFocus(CharacterHandle(hit.get_ptr()), controller);
        else if ((mInputBehavior & kFocusFollowsDrag) && move && hit)
            setFocus(CharacterHandle(hit.get_ptr()), controller);
    } else if ((mInputBehavior & kFocusFollowsDrag) && move && hit) {
        setFocus(CharacterHandle(hit.get_ptr()), controller);
    }
    // A press or release elsewhere cancels a click still waiting for its animation.
    if ((press || release) && ctl.pendingClick != ctl.focus)
        ctl.pendingClick = nullptr;
    if (ctl.pressed && !ctl.pressed->canHandleMouseEvent())
        ctl.pressed = nullptr;

    // ctl.hovered still holds the hit of the previous call here, which the roll-out and the drag
    // tests need; it is replaced only after both.
    if (ctl.focus != oldFocus) {
        if (Character* hovered = ctl.hovered.get_ptr(); hovered && hovered->canHandleMouseEvent()) {
            Event e = pointerEvent(kRollOut, hovered, controller, lx, ly, cursor.pressed);
            offerEvent(e);
        }
        if (hit && hit->canHandleMouseEvent()) {
            Event e = pointerEvent(kRollOver, hit.get_ptr(), controller, lx, ly, cursor.pressed);
            offerEvent(e);
        }
    }
    if (move && ctl.focus && !(mInputBehavior & kPlainFlash)) {
        Character* focus = ctl.focus.get_ptr();
        // Drag-out means the pointer was on the focus last time and is not now, drag-over the
        // reverse. Sliding off a held button and back gives one of each.
        int type = -1;
        if (focus == ctl.hovered.get_ptr() && focus != hit.get_ptr() && focus->canHandleMouseEvent())
            type = kDragOut;
        else if (focus != ctl.hovered.get_ptr() && focus == hit.get_ptr() && focus->canHandleMouseEvent())
            type = kDragOver;
        if (type >= 0) {
            Event e = pointerEvent(type, focus, controller, lx, ly, cursor.pressed);
            offerEvent(e);
        }
    }
    ctl.hovered = hit;

    // The handlers below may change or clear ctl.focus, so the rest works on its own reference.
    smart_ptr<Character> target(ctl.focus);
    if (!target || !target->canHandleMouseEvent())
        return;
    Point local = getLocalPosition(target.get_ptr(), lx, ly);
    bool plain = (mInputBehavior & kPlainFlash) != 0;
    bool keepFocus = (mInputBehavior & kKeepFocus) != 0;
    if (press) {
        if (!keepFocus && !hit) {
            resetFocus(controller);
            return;
        }
        if (!plain)
            playLabel(target.get_ptr(), "pressed");
        sendAt(kPress, target.get_ptr(), controller, local, cursor.pressed);
        ctl.pressed = target;
    } else if (release) {
        // Releasing off the target sends kReleaseOutside and gives no click. With kKeepFocus the
        // release counts for the focus wherever the pointer is.
        if (!keepFocus && target != hit) {
            sendAt(kReleaseOutside, target.get_ptr(), controller, local, cursor.pressed);
            resetFocus(controller);
        } else {
            Event e = pointerEvent(kRelease, target.get_ptr(), controller, lx, ly, cursor.pressed);
            // Asked here instead of through offerEvent because a refusal must also stop the
            // animation and the click.
            if (!mListener || mListener->canHandleEvent(e)) {
                // The clicked label is tried only when released doesn't exist. If either plays,
                // the click waits for update to see the clip stopped; otherwise, and under
                // kPlainFlash, it is sent at once.
                bool animated = !plain && (playLabel(target.get_ptr(), "released") || playLabel(target.get_ptr(), "clicked"));
                sendEvent(e);
                if (animated)
                    ctl.pendingClick = target;
                else
                    sendAt(kClicked, target.get_ptr(), controller, local, cursor.pressed);
            }
        }
        ctl.pressed = nullptr;
    } else if (move) {
        if (!plain) {
            Event e = pointerEvent(kDrag, target.get_ptr(), controller, lx, ly, cursor.pressed);
            sendEvent(e);
        }
        // The press moves with the focus, so with kFocusFollowsDrag a button that is dragged onto
        // can be clicked by releasing there.
        ctl.pressed = target;
    } else if (!keepFocus && !hit && !ctl.pressed) {
        // Reached when the pointer is over nothing with nothing pressed, where kFocusOnPress kept
        // the code above from clearing the focus.
        resetFocus(controller);
    }
}

} // namespace vecta
