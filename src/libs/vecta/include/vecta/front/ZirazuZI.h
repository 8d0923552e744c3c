#pragma once
// The game-facing front end of one loaded movie: it owns the player and the movie root,
// advances and draws the movie once per game frame, passes display geometry through, and
// finds characters by path or name for the game's handles.
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/display/CharacterHandle.h"
#include "vecta/display/Root.h"

namespace vecta {

class Player;
class PlayerContext;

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

    ZirazuZI() = default;
    ZirazuZI(ZirazuZI const&) = delete;
    ZirazuZI& operator=(ZirazuZI const&) = delete;
    virtual ~ZirazuZI();

    // Loads the movie file at path (which must not be null) on a new player; false when the
    // file does not load.
    virtual bool load(char const* path, PlayerContext* context = nullptr);
    virtual void unload();
    virtual void update(int ms, bool catchUp);
    void render();

    void setViewport(int x, int y, int width, int height);
    void setBounds(int x, int y, int width, int height, Root::ScaleMode mode);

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

private:
    Character* depthSearch(Character* start, char const* path);
    void collectCharacters(array<CharacterHandle>& out, Character* c, char const* pattern, int flags);

    smart_ptr<Player> mPlayer;
    smart_ptr<Root> mRoot;
    CharacterHandle mContext;
    String mPath;
};

} // namespace vecta
