#pragma once
// A player: the owner of the movies it loads. It interns the permanent strings of frame labels
// and instance names, caches loaded movies by URL and knows the folder that relative imports
// are retried in. Definitions hold it weakly.
#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/script/interpreter/EventId.h"

namespace vecta {

class ActionBuffer;
class ASObject;
class Character;
class CharacterDef;
class EditTextCharacterDef;
class PlayerContext;
class MovieDefImpl;
class Root;
class ZirazuZI;
class SpriteDefinition;

class Player : public RefCounted {
public:
    // A null context means the library's default context (none when it is not running).
    explicit Player(PlayerContext* context = nullptr);
    ~Player() override;

    PlayerContext* getContext() const { return mContext; }
    // Players alive in the process.
    static int getLiveCount();

    // The permanent string with this text (compared with case), made on first request. The
    // strings themselves are the process-wide ones, alive until the library stops, so a value
    // holding one may outlive the player; the player keeps the index of those it asked for.
    String const* getConstString(char const* text);
    String const* getConstString(String const& text);
    int getConstStringCount() const { return mConstStringIndex.size(); }

    // Movie clips are made by the clip layer, which hands its maker down; without one a sprite
    // has no instance.
    using SpriteInstanceMaker = Character* (*)(Player* player, SpriteDefinition* definition,
                                               Character* root, Character* parent, int id);
    void setSpriteInstanceMaker(SpriteInstanceMaker maker) { mSpriteInstanceMaker = maker; }
    Character* createSpriteInstance(SpriteDefinition* definition, Character* root, Character* parent, int id);
    // A text field of the definition, and a plain display instance (shapes, images) that takes
    // its bounds from the definition and never advances.
    Character* createEditTextCharacter(EditTextCharacterDef* definition, Character* parent, int id);
    Character* createGenericCharacter(CharacterDef* definition, Character* parent, int id);

    // The library-wide switches of parse and action tracing.
    static void verboseParse(bool on);
    static void verboseAction(bool on);

    // What runs script code for the display objects: action blocks on their target clip, and
    // event handlers. enableScripts installs the script engine; tests may install their own.
    // Without one, actions and events do nothing.
    class ScriptRunner {
    public:
        virtual ~ScriptRunner() = default;
        virtual void execute(ActionBuffer* actions, Character* target) = 0;
        virtual void onEvent(Character* target, EventId const& id) = 0;
        // A script method of the character with the given arguments (count may be 0).
        virtual void callMethod(Character*, char const*, ASValue const*, int) {}
    };
    void setScriptRunner(ScriptRunner* runner) { mScriptRunner = runner; }
    // Runs the movie's scripts with the script engine (the front end turns it on).
    void enableScripts();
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
    // The movie's flash variables, "name=value" pairs separated by ",", given to the root
    // clip before its first frame.
    String const& getFlashVars() const { return mFlashVars; }
    void setFlashVars(String const& text) { mFlashVars = text; }

    // Characters alive on this player. A movie whose clips place several copies of each other
    // grows without end, so nothing new is placed past the limit.
    static constexpr int kMaxLiveCharacters = 100000;
    int getLiveCharacterCount() const { return mLiveCharacters; }
    bool hasRoomForCharacter() const { return mLiveCharacters < kMaxLiveCharacters; }
    void characterMade() { ++mLiveCharacters; }
    void characterGone() { --mLiveCharacters; }

    // The script global object and the Stage object, made with the player.
    ASObject* getGlobal() const;
    ASObject* getStage() const { return mStage; }
    // Milliseconds of the library timer when the player was made; getTimer counts from it.
    long long getStartTime() const { return mStartTime; }
    // A host key event for the global "Key" object (it reaches the root's key listeners after).
    void notifyKeyObject(int code, bool down);
    // A command from a script ("FSCommand:" URLs) for the front end that owns the player.
    void notifyFSCommand(char const* command, char const* arguments);
    using FSCommandHandler = void (*)(void* userData, char const* command, char const* arguments);
    // Where commands go when no front end owns the player (tools and tests).
    void setFSCommandHandler(FSCommandHandler handler, void* userData)
    {
        mFSCommandHandler = handler;
        mFSCommandData = userData;
    }

    // The object heap and its cycle collector. Every script object of the player is held once
    // here; a collection marks what the roots reach (the root movie and the global object),
    // then unmarked objects drop their references to each other and leave the heap, so
    // counting frees the cycles. Objects held from outside survive but leave the heap.
    void registerObject(ASObject* object);
    // Objects owned elsewhere (display characters): held weakly, swept for their references.
    void registerOutsideHeap(ASObject* object);
    void unregisterObject(ASObject* object);
    bool contains(ASObject const* object) const;
    int getHeapSize() const;
    int getCurrentMark() const { return mCurrentMark; }
    // Queues a newly marked object; its references are marked from a loop, not by recursion.
    void markLater(ASObject* object);
    void setAsGarbage();
    // Marks from the root movie and the global object; run right after setAsGarbage.
    void markRoots();
    // Does the pending phase (sweep or clearing) whatever the deadline.
    void clearGarbage(long long deadline);
    void clearGarbageWait();
    void clearHeap();
    // Unreached objects outside the heap drop their references to unreached objects.
    void clearOutsideHeap();
    // A whole collection: start, mark, sweep and the clearing pass.
    void collect();

    // Movies loaded by URL, kept alive while the player lives. One still held elsewhere when
    // the player goes is reported on the standard output as a leak.
    RefCounted* getCachedMovie(char const* url) const;
    void cacheMovie(char const* url, RefCounted* movie);
    // The movie of that path (from the library when loaded before), or null, logged.
    smart_ptr<MovieDefImpl> createMovie(char const* path);
    // A new root playing the movie of that path, or null (reported on the standard error).
    smart_ptr<Root> loadFile(char const* path);

private:
    PlayerContext* mContext;
    array<smart_ptr<ASObject>>* mHeap;
    array<weak_ptr<ASObject>>* mOutsideHeap;
    array<ASObject*>* mMarkQueue;
    bool mMarking = false;
    int mCurrentMark = 1;
    int mPhase = 0;
    int mCursor = 0;
    bool mGarbageHeld = false;
    ASObject* mGlobal = nullptr; // counted
    ASObject* mStage = nullptr;  // counted
    long long mStartTime = 0;
    FSCommandHandler mFSCommandHandler = nullptr;
    void* mFSCommandData = nullptr;
    hash<String, String const*, string_hash_functor> mConstStringIndex;
    // Keyed without regard to case: one file under two spellings is read once.
    hash<StringI, smart_ptr<RefCounted>, stringi_hash_functor> mMovies;
    String mWorkdir;
    String mFlashVars;
    bool mCullingEnabled = false;
    bool mRenderCachingEnabled = false;
    SpriteInstanceMaker mSpriteInstanceMaker = nullptr;
    ScriptRunner* mScriptRunner = nullptr;
    ScriptRunner* mScriptEngine = nullptr; // owned
    Root* mRoot = nullptr;
    ZirazuZI* mOwner = nullptr;
    int mLiveCharacters = 0;
    array<smart_ptr<Character>> mCharacterStack;
    array<int> mBlendModeStack;
};

} // namespace vecta
