/*
 * Runs a player's script heap and owns its global object, stage, script engine, movie cache and
 * constant string index. Garbage collection works with mark numbers: setAsGarbage raises the
 * current mark, markRoots renews the marks of what is still reachable, and clearGarbage drops heap
 * entries whose mark has stayed behind. The steps must run in that order, as collect does.
 * Construction and destruction also keep the player listed in its context and counted among the
 * live players.
 */
#include "vecta/script/Player.h"

#include <cstdio>

#include "vecta/core/Log.h"
#include "vecta/core/Random.h"
#include "vecta/core/Timer.h"
#include "vecta/display/Character.h"
#include "vecta/display/GenericCharacter.h"
#include "vecta/display/Root.h"
#include "vecta/front/ZirazuZI.h"
#include "vecta/script/object/ASFunction.h"
#include "vecta/script/builtins/ASGlobal.h"
#include "vecta/script/builtins/ASKey.h"
#include "vecta/script/object/ASListener.h"
#include "vecta/script/net/ASLocalConnection.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/builtins/ASStage.h"
#include "vecta/script/interpreter/ActionRunner.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/script/object/ScriptClasses.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/MovieLibrary.h"
#include "vecta/swf/TagLoaders.h"
#include "vecta/text/EditTextCharacter.h"

namespace vecta {

namespace {
// kSweeping removes stale objects from the heap. kClearing follows when a swept object is still
// referenced from elsewhere, and runs clearRefs on the objects that remain.
enum Phase { kIdle = 0, kSweeping = 1, kClearing = 2 };
int s_livePlayers = 0;
} // namespace

namespace {

// Definitions that something besides the library still holds when the player goes.
template <class Library>
void reportLeakedMovies(Library const& movies)
{
    for (auto it = movies.begin(); it != movies.end(); ++it) {
        RefCounted const* movie = it.value().get_ptr();
        if (movie && movie->getRefCount() > 1) {
            std::printf("memory leaks is found out: on exit MovieDefinitionSub ref_count > 1\n");
            std::printf("this = 0x%p, ref_count = %d\n", static_cast<void const*>(movie), movie->getRefCount());
        }
    }
}

} // namespace

int Player::getLiveCount()
{
    return s_livePlayers;
}

Player::Player(PlayerContext* context)
    : mContext(context ? context : getDefaultContext()), mHeap(create<array<smart_ptr<ASObject>>>()),
      mOutsideHeap(create<array<weak_ptr<ASObject>>>()), mMarkQueue(create<array<ASObject*>>())
{
    ++s_livePlayers;
    // The context stays null if none was given and no default is set, so uses of it are tested.
    if (mContext)
        mContext->getPlayers().push_back(this);
    mStartTime = static_cast<long long>(timer::getMilliseconds());
    mGlobal = create<ASObject>(this);
    // mGlobal and mStage are held by a manual reference, which the destructor gives back with
    // dropRef.
    mGlobal->addRef();
    fillGlobalObject(this, mGlobal);
    installScriptClasses(this, mGlobal);
    mStage = create<ASStage>(this);
    mStage->addRef();
    // Each run starts the shared random sequence at a different place.
    for (std::uint64_t n = timer::getSysTime() & 0xFF; n > 0; --n)
        random::nextRandom();
}

Player::~Player()
{
    // This comes first because it walks mHeap and mOutsideHeap, which are destroyed further down.
    clearHeap();
    // The runner may be an alias of the engine destroyed next, so it is reset here. A different
    // runner is left as it is.
    if (mScriptRunner == mScriptEngine)
        mScriptRunner = nullptr;
    if (mScriptEngine)
        destroy(static_cast<ActionRunner*>(mScriptEngine));
    if (mGlobal)
        mGlobal->dropRef();
    if (mStage)
        mStage->dropRef();
    destroy(mHeap);
    destroy(mOutsideHeap);
    destroy(mMarkQueue);
    if (mContext) {
        array<Player*>& players = mContext->getPlayers();
        for (int i = 0; i < players.size(); ++i) {
            if (players[i] == this) {
                players.remove(i);
                break;
            }
        }
    }
    // The report has to precede the clear: its threshold of 1 counts the reference the library
    // itself still holds.
    reportLeakedMovies(mMovies);
    mMovies.clear();
    --s_livePlayers;
    // The strings stay in the process-wide table: script values and member caches that
    // outlive this player may still point at them.
    mConstStringIndex.clear();
    if (s_livePlayers == 0)
        clearStaticStringsIfPending();
}

// Equal texts give the same pointer. The player's own index is tried first and the shared static
// table is asked on a miss. Null counts as the empty text.
String const* Player::getConstString(char const* text)
{
    String key(text ? text : "");
    String const* found = nullptr;
    if (mConstStringIndex.get(key, &found))
        return found;
    String const* s = getStaticString(key);
    mConstStringIndex.add(key, s);
    return s;
}

// Gives null when no sprite maker is installed.
Character* Player::createSpriteInstance(SpriteDefinition* definition, Character* root, Character* parent, int id)
{
    return mSpriteInstanceMaker ? mSpriteInstanceMaker(this, definition, root, parent, id) : nullptr;
}

Character* Player::createEditTextCharacter(EditTextCharacterDef* definition, Character* parent, int id)
{
    return create<EditTextCharacter>(this, parent, definition, id);
}

Character* Player::createGenericCharacter(CharacterDef* definition, Character* parent, int id)
{
    return create<GenericCharacter>(definition, this, parent, id);
}

void Player::verboseParse(bool on)
{
    setVerboseParse(on);
}

void Player::verboseAction(bool on)
{
    setVerboseAction(on);
}

// The returned pointer carries no reference, since the local one is dropped on return. A caller
// that keeps the movie must take its own.
RefCounted* Player::getCachedMovie(char const* url) const
{
    smart_ptr<RefCounted> movie;
    if (!mMovies.get(StringI(url ? url : ""), &movie))
        return nullptr;
    return movie.get_ptr();
}

void Player::cacheMovie(char const* url, RefCounted* movie)
{
    mMovies.set(StringI(url ? url : ""), smart_ptr<RefCounted>(movie));
}

smart_ptr<MovieDefImpl> Player::createMovie(char const* path)
{
    return vecta::createMovie(this, path);
}

// Gives null if either the definition or the instance can't be made, with a message on stderr.
smart_ptr<Root> Player::loadFile(char const* path)
{
    smart_ptr<MovieDefImpl> movie = createMovie(path);
    if (!movie) {
        std::fprintf(stderr, "error: can't create a movie from '%s'\n", path ? path : "");
        return nullptr;
    }
    smart_ptr<Root> root(Root::create(this, movie.get_ptr()));
    if (!root)
        std::fprintf(stderr, "error: can't create movie instance\n");
    return root;
}

} // namespace vecta

namespace vecta {

// A permanent string is its own constant, so the caller gets back the address it passed in.
String const* Player::getConstString(String const& text)
{
    if (text.isPermanent())
        return &text;
    return getConstString(text.c_str());
}

// The engine is created once; later calls just point the runner back at it.
void Player::enableScripts()
{
    if (!mScriptEngine)
        mScriptEngine = create<ActionRunner>();
    mScriptRunner = mScriptEngine;
}

ASObject* Player::getGlobal() const
{
    return mGlobal;
}

// Key is looked up in the global object on each event, so if a script has put something else under
// that name, the event is logged and dropped.
void Player::notifyKeyObject(int code, bool down)
{
    ASValue v;
    ASKey* key = mGlobal && mGlobal->getMember("Key", &v) ? castTo<ASKey>(v.toObject()) : nullptr;
    if (!key) {
        logError("notifyKeyEvent(): no Key built-in\n");
        return;
    }
    smart_ptr<ASObject> keep(key);
    if (down)
        key->setKeyDown(code);
    else
        key->setKeyUp(code);
}

// The owner comes first; the handler is called when there is no owner.
void Player::notifyFSCommand(char const* command, char const* arguments)
{
    if (mOwner)
        mOwner->notifyFSCommand(command, arguments);
    else if (mFSCommandHandler)
        mFSCommandHandler(mFSCommandData, command, arguments);
}

void Player::registerObject(ASObject* object)
{
    // Starting at the current mark keeps a new object out of a sweep that is already running.
    object->setMark(mCurrentMark);
    mHeap->push_back(smart_ptr<ASObject>(object));
}

// Turns recursive marking into a loop. If marking A queues B, the nested call returns at once and
// the outer loop handles B, so a long chain of objects does not deepen the call stack.
void Player::markLater(ASObject* object)
{
    // Marking frees nothing, so the queued objects stay alive until the loop reaches them.
    mMarkQueue->push_back(object);
    if (mMarking)
        return;
    mMarking = true;
    while (!mMarkQueue->empty()) {
        ASObject* o = (*mMarkQueue)[mMarkQueue->size() - 1];
        // The entry is removed before its references are marked, because marking may append to the
        // same queue.
        mMarkQueue->resize(mMarkQueue->size() - 1);
        o->markReferences();
    }
    mMarking = false;
}

// These objects are held weakly: the player does not keep them alive, but clearOutsideHeap still
// has them clear their references.
void Player::registerOutsideHeap(ASObject* object)
{
    object->setMark(mCurrentMark);
    mOutsideHeap->push_back(weak_ptr<ASObject>(object));
}

// Compacts the list in place while visiting it. With entries live, dead, live, the third moves to
// index 1 and the list shrinks to two.
void Player::clearOutsideHeap()
{
    array<weak_ptr<ASObject>>& outside = *mOutsideHeap;
    int kept = 0;
    for (int i = 0; i < outside.size(); ++i) {
        // A strong reference holds the object while its clearRefs runs.
        smart_ptr<ASObject> o(outside[i].get_ptr());
        if (!o)
            continue;
        if (o->getMark() < mCurrentMark)
            o->clearRefs(mCurrentMark);
        if (kept != i)
            outside[kept] = outside[i];
        ++kept;
    }
    outside.resize(kept);
}

// The heap entry stays where it is; the mark of -1 leaves it for a sweep to take.
void Player::unregisterObject(ASObject* object)
{
    object->setMark(-1);
}

// Scans the heap linearly, so the cost grows with the number of objects.
bool Player::contains(ASObject const* object) const
{
    for (int i = 0; i < mHeap->size(); ++i) {
        if ((*mHeap)[i].get_ptr() == object)
            return true;
    }
    return false;
}

int Player::getHeapSize() const
{
    return mHeap->size();
}

void Player::setAsGarbage()
{
    // A collection still under way uses the same mark and cursor, so its current phase is run
    // before they change.
    if (mPhase != kIdle)
        clearGarbageWait();
    ++mCurrentMark;
    mPhase = kSweeping;
    // Starting from the end lets the sweep fill a hole with the last entry, which it has already
    // passed.
    mCursor = mHeap->size() - 1;
    mGarbageHeld = false;
}

// Has to run between setAsGarbage and the sweep. Objects not reached from here keep their old mark
// and are dropped.
void Player::markRoots()
{
    if (Root* root = getRoot()) {
        if (Character* movie = root->getRootMovie())
            movie->thisAlive();
        // Listed timers keep firing though no script value holds them.
        root->getAdvanceListeners().alive();
    }
    if (mGlobal)
        mGlobal->thisAlive();
    if (mStage)
        mStage->thisAlive();
}

namespace {

// The heap is walked downwards and each step reads its object: asking for the objects a few
// steps ahead hides most of the memory latency of a large heap.
void prefetchAhead(array<smart_ptr<ASObject>> const& heap, int cursor)
{
    // At cursor 100 this asks for the object of entry 84; below 16 there is nothing left to ask
    // for.
    constexpr int kAhead = 16;
    if (cursor >= kAhead)
        __builtin_prefetch(heap[cursor - kAhead].get_ptr());
}

} // namespace

// One call runs the current phase down to the start of the heap. Sweeping then leads to kClearing
// or back to kIdle; in kIdle the call does nothing.
void Player::clearGarbage(long long)
{
    array<smart_ptr<ASObject>>& heap = *mHeap;
    if (mPhase == kSweeping) {
        for (; mCursor >= 0; --mCursor) {
            // Clearing references may have shrunk the heap below the cursor.
            if (mCursor >= heap.size())
                continue;
            prefetchAhead(heap, mCursor);
            ASObject* o = heap[mCursor].get_ptr();
            if (!o || o->getMark() >= mCurrentMark)
                continue;
            // Keeps the object alive while its slot is overwritten, so it can't be destroyed
            // before the heap is consistent again.
            smart_ptr<ASObject> keep(o);
            o->clearRefs(mCurrentMark);
            // Two references are accounted for, the heap slot and keep. A third means something
            // else still holds the object.
            if (o->getRefCount() > 2)
                mGarbageHeld = true;
            int last = heap.size() - 1;
            // Fills the hole in constant time, at the cost of heap order. With six entries and the
            // cursor at 3, entry 5 moves to 3 and the size becomes 5.
            heap[mCursor] = heap[last];
            heap.resize(last);
        }
        clearOutsideHeap();
        if (mGarbageHeld) {
            mPhase = kClearing;
            mCursor = heap.size() - 1;
        } else {
            mPhase = kIdle;
        }
        return;
    }
    if (mPhase == kClearing) {
        // A completed clearing pass leaves the cursor at -1, so it is the following call that
        // returns the phase to idle.
        if (mCursor < 0 || mCursor >= heap.size()) {
            mPhase = kIdle;
            return;
        }
        for (; mCursor >= 0; --mCursor) {
            if (mCursor < heap.size())
                prefetchAhead(heap, mCursor);
            if (mCursor < heap.size() && heap[mCursor])
                heap[mCursor]->clearRefs(mCurrentMark);
        }
    }
}

void Player::clearGarbageWait()
{
    clearGarbage(static_cast<long long>(timer::getMilliseconds()) + 2147483647LL);
}

// Empties the heap whatever is reachable: no roots are marked and the marks are forced to -1, so
// the sweep takes what is there.
void Player::clearHeap()
{
    setAsGarbage();
    for (int i = mHeap->size() - 1; i >= 0; --i) {
        if ((*mHeap)[i])
            (*mHeap)[i]->setMark(-1);
    }
    clearGarbageWait();
    // The clearing pass is forced even if the sweep found nothing held, so that objects registered
    // meanwhile also drop their references before the heap is cleared.
    mPhase = kClearing;
    mCursor = mHeap->size() - 1;
    clearGarbageWait();
    mHeap->clear();
    mPhase = kIdle;
}

// The three waits cover the longest course: sweep, clear, then the return to idle. If the sweep
// leaves nothing held, the last two do nothing.
void Player::collect()
{
    setAsGarbage();
    markRoots();
    clearGarbageWait();
    clearGarbageWait();
    clearGarbageWait();
}

} // namespace vecta
