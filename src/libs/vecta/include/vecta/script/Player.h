#pragma once
// A player: the owner of the movies it loads. It interns the permanent strings of frame labels
// and instance names, caches loaded movies by URL and knows the folder that relative imports
// are retried in. Definitions hold it weakly.
#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/EventId.h"

namespace vecta {

class ActionBuffer;
class Character;
class PlayerContext;
class Root;
class ZirazuZI;
class SpriteDefinition;

class Player : public RefCounted {
public:
    // A null context means the library's default context (none when it is not running).
    explicit Player(PlayerContext* context = nullptr);
    ~Player() override;

    PlayerContext* getContext() const { return mContext; }

    // The permanent string with this text (compared with case), made on first request.
    String const* getConstString(char const* text);
    int getConstStringCount() const { return mConstStrings.size(); }

    // Movie clips are made by the clip layer, which hands its maker down; without one a sprite
    // has no instance.
    using SpriteInstanceMaker = Character* (*)(Player* player, SpriteDefinition* definition,
                                               Character* root, Character* parent, int id);
    void setSpriteInstanceMaker(SpriteInstanceMaker maker) { mSpriteInstanceMaker = maker; }
    Character* createSpriteInstance(SpriteDefinition* definition, Character* root, Character* parent, int id);

    // What runs script code for the display objects until the script engine is in: action
    // blocks on their target clip, and event handlers. Without one, actions and events do
    // nothing.
    class ScriptRunner {
    public:
        virtual ~ScriptRunner() = default;
        virtual void execute(ActionBuffer* actions, Character* target) = 0;
        virtual void onEvent(Character* target, EventId const& id) = 0;
        // A script method of the character, without arguments.
        virtual void callMethod(Character*, char const*) {}
    };
    void setScriptRunner(ScriptRunner* runner) { mScriptRunner = runner; }
    ScriptRunner* getScriptRunner() const { return mScriptRunner; }

    // The one stack that every display list advances and constructs its children through,
    // so a pass allocates nothing once it has grown.
    array<smart_ptr<Character>>& getCharacterStack() { return mCharacterStack; }
    // The blend modes of the clips being drawn; only the outermost takes effect.
    array<int>& getBlendModeStack() { return mBlendModeStack; }

    // The movie root playing on this player (registered by the root, not counted) and the
    // front end that made the player (not owned); null when there is none.
    Root* getRoot() const { return mRoot; }
    void setRoot(Root* root) { mRoot = root; }
    ZirazuZI* getOwner() const { return mOwner; }
    void setOwner(ZirazuZI* owner) { mOwner = owner; }

    // Off-screen characters are skipped when drawing while culling is on.
    bool isCullingEnabled() const { return mCullingEnabled; }
    void setCullingEnabled(bool on) { mCullingEnabled = on; }
    // Text fields replay their last drawing while nothing changed when render caching is on.
    bool isRenderCachingEnabled() const { return mRenderCachingEnabled; }
    void setRenderCachingEnabled(bool on) { mRenderCachingEnabled = on; }

    String const& getWorkdir() const { return mWorkdir; }
    void setWorkdir(char const* dir) { mWorkdir = dir; }

    // Characters alive on this player. A movie whose clips place several copies of each other
    // grows without end, so nothing new is placed past the limit.
    static constexpr int kMaxLiveCharacters = 100000;
    int getLiveCharacterCount() const { return mLiveCharacters; }
    bool hasRoomForCharacter() const { return mLiveCharacters < kMaxLiveCharacters; }
    void characterMade() { ++mLiveCharacters; }
    void characterGone() { --mLiveCharacters; }

    // Movies loaded by URL, kept alive while the player lives.
    RefCounted* getCachedMovie(char const* url) const;
    void cacheMovie(char const* url, RefCounted* movie);

private:
    PlayerContext* mContext;
    array<String*> mConstStrings;
    hash<String, String*, string_hash_functor> mConstStringIndex;
    hash<String, smart_ptr<RefCounted>, string_hash_functor> mMovies;
    String mWorkdir;
    bool mCullingEnabled = false;
    bool mRenderCachingEnabled = false;
    SpriteInstanceMaker mSpriteInstanceMaker = nullptr;
    ScriptRunner* mScriptRunner = nullptr;
    Root* mRoot = nullptr;
    ZirazuZI* mOwner = nullptr;
    int mLiveCharacters = 0;
    array<smart_ptr<Character>> mCharacterStack;
    array<int> mBlendModeStack;
};

} // namespace vecta
