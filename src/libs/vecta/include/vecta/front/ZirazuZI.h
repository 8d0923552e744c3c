#pragma once
// The game-facing front end of one loaded movie: it owns the player and the movie root,
// advances and draws the movie once per game frame, passes display geometry through, and
// finds characters by path or name for the game's handles.
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "vecta/core/Array.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/display/Root.h"
#include "vecta/script/Player.h"

namespace lumora::video {
class ITexture;
} // namespace lumora::video

namespace vecta {

class PlayerContext;
class BitmapInfo;
struct Filter;

class ZirazuZI {
public:
    // Flags of findCharacters.
    enum FindFlags {
        kVisibleOnly = 0x01,
        kEnabledOnly = 0x02,
        kNamedOnly = 0x04,
        kSpritesOnly = 0x08,
        kExactName = 0x40,
    };

    struct Cursor {
        float x = 0; // screen pixels (local twips in events)
        float y = 0;
        bool pressed = false;
    };

    struct Controller {
        Cursor cursor;
        smart_ptr<Character> focus;
        smart_ptr<Character> hovered;
        // Released with a "released" or "clicked" animation; clicked once the clip stops.
        smart_ptr<Character> pendingClick;
        smart_ptr<Character> pressed;
        bool enabled = true;
    };

    enum EventType {
        kFocusIn = 0, kFocusOut = 1, kPress = 3, kDrag = 4, kRelease = 5, kReleaseOutside = 6,
        kRollOver = 7, kRollOut = 8, kDragOver = 9, kDragOut = 10, kClicked = 11,
    };

    struct Event {
        int type = 0;
        Character* character = nullptr;
        int controller = 0;
        // A listener sets it to keep the script method from running.
        bool handled = false;
        Cursor cursor;
    };

    class EventListener {
    public:
        virtual ~EventListener() = default;
        virtual void onEvent(Event& event) = 0;
        virtual void onFSCommand(char const* command, char const* arguments) = 0;
        virtual bool canHandleEvent(Event&) { return true; }
    };

    // Input behaviour bits.
    enum InputBehavior {
        kKeepFocus = 0x01,
        kHitFromRoot = 0x02,
        kDisableCovered = 0x04,
        kFocusOnPress = 0x08,
        kPlainFlash = 0x10,
        kFocusFollowsDrag = 0x20,
        kWaitForClick = 0x40,
    };

    ZirazuZI() = default;
    ZirazuZI(ZirazuZI const&) = delete;
    ZirazuZI& operator=(ZirazuZI const&) = delete;
    virtual ~ZirazuZI();

    // Loads the movie file at path (which must not be null) on a new player; false when the
    // file does not load.
    virtual bool load(char const* path, PlayerContext* context = nullptr);
    virtual void unload();
    virtual void update(int ms, bool catchUp);
    // Draws the movie for one screen (the render handler's current screen while it draws).
    void render(int screen = 0);
    // The device orientation, for the render handler.
    void setOrientation(int orientation);

    void setViewport(int x, int y, int width, int height);
    void setBounds(int x, int y, int width, int height, Root::ScaleMode mode);

    // One pointer sample of one controller (0 to 3), screen pixels.
    virtual void updateCursor(Cursor& cursor, int controller);
    void sendEvent(Event& event);
    void sendEventBack(CharacterHandle const& handle, int controller);
    void setFocus(CharacterHandle const& handle, int controller);
    void resetFocus(int controller);
    Controller* getController(int controller) { return &mControllers[controller]; }
    void setControllerEnabled(int controller, bool enabled) { mControllers[controller].enabled = enabled; }
    void setInputBehavior(int flags) { mInputBehavior = flags; }
    int getInputBehavior() const { return mInputBehavior; }
    void setEventListener(EventListener* listener) { mListener = listener; }
    void notifyFSCommand(char const* command, char const* arguments);

    float getDisplayRatio(int width, int height) const { return mRoot ? mRoot->getDisplayRatio(width, height) : 0.0f; }
    int getViewportWidth() const { return mRoot ? mRoot->getViewportWidth() : 0; }
    int getViewportHeight() const { return mRoot ? mRoot->getViewportHeight() : 0; }
    int getBoundWidth() const { return mRoot ? mRoot->getBoundWidth() : 0; }
    int getBoundHeight() const { return mRoot ? mRoot->getBoundHeight() : 0; }
    int getMovieWidth() const { return mRoot ? mRoot->getMovieWidth() : 0; }
    int getMovieHeight() const { return mRoot ? mRoot->getMovieHeight() : 0; }

    // Switches stored in the root and the player.
    void setTextBufferingEnabled(bool on);
    void setAutoLoadGlyphsEnabled(bool on);
    void setGarbageCollectorTime(int ms);
    void setCullingEnabled(bool on);
    void setRenderCachingEnabled(bool on);
    // Fills the glyph textures for every text field below the handle (the root when empty).
    void preloadGlyphs(CharacterHandle const& handle);
    // Fills the glyph textures for codes of a device font (name, size in pixels, style).
    int preloadGlyphs(std::uint16_t const* codes, int count, char const* fontName, int size, bool bold, bool italic,
                      Filter const* filter = nullptr);

    Player* getPlayerObject() const { return mPlayer.get_ptr(); }
    Root* getRoot() const { return mRoot.get_ptr(); }
    CharacterHandle getRootHandle() const;
    CharacterHandle getContext() const { return mContext; }
    void setContext(CharacterHandle const& context) { mContext = context; }
    String const& getPath() const { return mPath; }

    // A target path ("/menu/play_btn") from the root clip; else a dot-separated path of
    // instance names, each component anywhere below the previous one (breadth first),
    // searched from start and then from the root clip.
    Character* findTarget(char const* path, Character* start);
    CharacterHandle find(char const* path, CharacterHandle const& start);
    // Every character at or below start whose name matches the pattern; the count found.
    int findCharacters(array<CharacterHandle>& out, CharacterHandle const& start, char const* pattern, int flags);

    // Drawing in parts, for a game that draws between the movie's layers.
    void beginDisplay();
    void endDisplay();
    void flushBufferedText();
    // The engine texture takes the place of the exported bitmap's pixels (with its size when
    // given); nothing when the export is missing or is not a bitmap.
    void replaceTexture(char const* exportName, boost::intrusive_ptr<lumora::video::ITexture> const& texture,
                        Size const* size);
    // Makes the glyph caches' and the movie's bitmaps resident; with draw, also draws each
    // bitmap into an empty rectangle inside a display, which uploads it.
    void forceTexturesToVRAM(bool draw);
    // Lets the textures of the movie's bitmaps go; they are made again when next drawn.
    void unloadTextures();

    // Logs the display tree below the character (the root clip for null). Flags: 0x01 visible
    // characters only, 0x20 only those that need advancing.
    void traceHierarchy(Character* character, int flags, int depth = 0);
    void traceHierarchy(CharacterHandle const& handle, int flags) { traceHierarchy(handle.getCharacter(), flags, 0); }

private:
    struct SearchEntry {
        Character* character;
        char const* rest;
    };
    Character* depthSearch(Character* start, char const* path);
    void collectCharacters(array<CharacterHandle>& out, Character* c, char const* pattern, int flags);

    // An event carrying the pointer (movie pixels lx, ly) in the target's coordinates.
    static Event pointerEvent(int type, Character* target, int controller, float lx, float ly, bool pressed);
    // Sends the event when the listener accepts it; whether it did.
    bool offerEvent(Event& event);
    void sendAt(int type, Character* target, int controller, Point const& local, bool pressed);

    std::vector<SearchEntry> mSearchLevel;
    std::vector<SearchEntry> mSearchNext;
    smart_ptr<Player> mPlayer;
    smart_ptr<Root> mRoot;
    CharacterHandle mContext;
    String mPath;
    Controller mControllers[4];
    int mInputBehavior = 0;
    EventListener* mListener = nullptr;
};

// A point in movie pixels in the character's own coordinates, twips.
Point getLocalPosition(Character* character, float x, float y);

} // namespace vecta
