/*
 * Script object that loads movies into clips and reports progress to listeners. loadClip opens the
 * movie and queues a LoadableMovie record; advance works through mPending, creates the clip for a
 * new record and compares loaded with total bytes until the record is finished. Events go out
 * through notify, which calls the listener member named by the event code. Listener code can
 * change mPending during a call, so an index into it needs checking again after notify.
 */
#include "vecta/script/net/ASMovieClipLoader.h"

#include "vecta/display/Root.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/object/NativeArgs.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieDefImpl.h"
#include "vecta/swf/MovieLibrary.h"

namespace vecta {

namespace {

ASMovieClipLoader* loaderOf(FunctionCall const& call)
{
    return castTo<ASMovieClipLoader>(call.thisPtr);
}

} // namespace

ASMovieClipLoader::ASMovieClipLoader(Player* player) : ASObject(player)
{
    addBuiltinNative(this, "addListener", addListener);
    addBuiltinNative(this, "removeListener", removeListener);
    addBuiltinNative(this, "loadClip", loadClip);
    addBuiltinNative(this, "unloadClip", unloadClip);
    addBuiltinNative(this, "getProgress", getProgress);
}

ASMovieClipLoader::~ASMovieClipLoader() = default;

void ASMovieClipLoader::ctor(FunctionCall const& call)
{
    setResult(call, ASValue(create<ASMovieClipLoader>(callPlayer(call))));
}

// Finds the handler by the name EventId gives for the code and calls it with args in a fresh
// environment per listener. A member that is not a function needs no test here, as call_method
// ignores it.
void ASMovieClipLoader::notify(int code, array<ASValue> const& args)
{
    EventId id;
    id.code = code;
    // A handler may drop the last other reference to the loader.
    smart_ptr<ASObject> keep(this);
    // A snapshot: a handler may add or remove listeners.
    array<smart_ptr<ASObject>> listeners;
    for (int i = 0; i < mListeners.size(); ++i)
        listeners.push_back(mListeners[i]);
    for (smart_ptr<ASObject> const& listener : listeners) {
        if (!listener)
            continue;
        ASValue handler;
        if (!listener->getMember(id.getFunctionName(), &handler))
            continue;
        ASEnvironment env(getPlayer());
        for (int a = args.size() - 1; a >= 0; --a)
            env.push(args[a]);
        call_method(handler, &env, ASValue(listener.get_ptr()), args.size(), env.getStackSize() - 1,
                    id.getFunctionName());
    }
}

void ASMovieClipLoader::addListener(FunctionCall const& call)
{
    ASMovieClipLoader* loader = loaderOf(call);
    if (!loader || call.nargs != 1) {
        setResult(call, ASValue(false));
        return;
    }
    if (ASObject* o = call.arg(0).toObject())
        loader->mListeners.add(o);
    setResult(call, ASValue(true));
    Player* player = loader->getPlayer();
    if (Root* root = player ? player->getRoot() : nullptr)
        root->getAdvanceListeners().add(loader);
}

void ASMovieClipLoader::removeListener(FunctionCall const& call)
{
    ASMovieClipLoader* loader = loaderOf(call);
    if (!loader || call.nargs != 1) {
        setResult(call, ASValue(false));
        return;
    }
    if (ASObject* o = call.arg(0).toObject())
        loader->mListeners.remove(o);
    setResult(call, ASValue(true));
}

void ASMovieClipLoader::loadClip(FunctionCall const& call)
{
    // Set first so that each early return reports failure; only a queued load turns it to true.
    setResult(call, ASValue(false));
    ASMovieClipLoader* loader = loaderOf(call);
    Player* player = callPlayer(call);
    if (!loader || call.nargs != 2 || !player)
        return;
    smart_ptr<ASObject> keep(loader);
    array<ASValue> args;
    // The first event argument is the clip's place; no clip exists yet, so it keeps the default
    // value.
    args.push_back(ASValue());
    char const* url = call.arg(0).toCStr();
    smart_ptr<MovieDefImpl> movie;
    // A movie names files inside its own folder only.
    if (isSafeMovieUrl(url))
        movie = createMovie(player, getFullURL(player->getWorkdir(), url).c_str());
    // A URL that isSafeMovieUrl refuses and a movie that createMovie does not deliver end the same
    // way, with a load error.
    if (!movie) {
        args.push_back(ASValue("URLNotFound"));
        loader->notify(EventId::kLoadError, args);
        return;
    }
    LoadableMovie record;
    record.movie = movie;
    record.url = url;
    record.target = castTo<Character>(call.env->findTarget(call.arg(1)));
    // Queued before the start event, so the record is already pending when listeners run.
    loader->mPending.push_back(record);
    loader->notify(EventId::kLoadStart, args);
    setResult(call, ASValue(true));
}

void ASMovieClipLoader::advance(float)
{
    smart_ptr<ASObject> keep(this);
    Player* player = getPlayer();
    if (mPending.size() == 0) {
        if (Root* root = player ? player->getRoot() : nullptr)
            root->getAdvanceListeners().remove(this);
        return;
    }
    // The index moves on only past an unfinished load. A record at 400 of 1000 bytes stays and i
    // increases; one at 1000 of 1000 is removed, and the next record slides into the same index.
    int i = 0;
    while (i < mPending.size()) {
        array<ASValue> args;
        Character* clip = mPending[i].clip.get_ptr();
        args.push_back(clip ? ASValue(clip) : ASValue::null());
        if (!clip) {
            Character* target = mPending[i].target.get_ptr();
            if (target && player) {
                ASEnvironment env(player);
                env.setTarget(target);
                Character* made = env.loadFile(mPending[i].url.c_str(), ASValue(target));
                mPending[i].clip = made;
            }
            // Cleared so that a later pass does not load into the target a second time.
            mPending[i].target = nullptr;
            notify(EventId::kLoadInit, args);
            // A listener may have started or dropped loads.
            if (i >= mPending.size())
                break;
        }
        MovieDefImpl* movie = mPending[i].movie.get_ptr();
        double loaded = movie->getLoadedBytes();
        double total = movie->getFileBytes();
        args.push_back(ASValue(loaded));
        args.push_back(ASValue(total));
        notify(EventId::kLoadProgress, args);
        if (loaded < total) {
            ++i;
            continue;
        }
        notify(EventId::kLoadComplete, args);
        if (i < mPending.size())
            mPending.remove(i);
    }
}

void ASMovieClipLoader::unloadClip(FunctionCall const& call)
{
    if (!loaderOf(call) || call.nargs != 1 || !call.env) {
        setResult(call, ASValue(false));
        return;
    }
    // The result says that the request was made, not how loadFile ended.
    call.env->loadFile("", call.arg(0));
    setResult(call, ASValue(true));
}

void ASMovieClipLoader::getProgress(FunctionCall const& call)
{
    // Null stays the result unless the argument is a SpriteInstance. A clip whose definition is
    // not a MovieDefImpl gets 0 for both counts.
    setResult(call, ASValue::null());
    auto* clip = castTo<SpriteInstance>(call.arg(0).toObject());
    if (!loaderOf(call) || call.nargs != 1 || !clip)
        return;
    auto* movie = castTo<MovieDefImpl>(clip->getDefinition());
    ASObject* o = create<ASObject>(callPlayer(call));
    ASValue result(o);
    o->setMember("bytesLoaded", ASValue(movie ? static_cast<double>(movie->getLoadedBytes()) : 0.0));
    o->setMember("bytesTotal", ASValue(movie ? static_cast<double>(movie->getFileBytes()) : 0.0));
    setResult(call, result);
}

} // namespace vecta
