#pragma once
// The script MovieClipLoader: loads a movie file in place of a target clip and reports the
// load to its listeners ("onLoadStart" at once; "onLoadInit", "onLoadProgress" and
// "onLoadComplete" from its root's next advance, or "onLoadError" when no movie was made).
// While it has listeners and pending loads it sits on its root's advance list.
#include "vecta/core/Array.h"
#include "vecta/core/RefCounted.h"
#include "vecta/script/object/ASObject.h"
#include "vecta/script/interpreter/EventId.h"
#include "vecta/script/object/Listener.h"

namespace vecta {

class Character;
class MovieDefImpl;
struct FunctionCall;

class ASMovieClipLoader : public ASObject {
public:
    static constexpr int kClassId = 38;

    explicit ASMovieClipLoader(Player* player);
    ~ASMovieClipLoader() override;
    bool is(int classId) const override { return classId == kClassId || ASObject::is(classId); }
    void advance(float delta) override;
    int getPendingCount() const { return mPending.size(); }

    // "MovieClipLoader": a new loader of the environment's player.
    static void ctor(FunctionCall const& call);

private:
    struct LoadableMovie {
        smart_ptr<MovieDefImpl> movie;
        String url;
        weak_ptr<Character> target;
        weak_ptr<Character> clip;
    };

    void notify(int code, array<ASValue> const& args);

    static void addListener(FunctionCall const& call);
    static void removeListener(FunctionCall const& call);
    static void loadClip(FunctionCall const& call);
    static void unloadClip(FunctionCall const& call);
    static void getProgress(FunctionCall const& call);

    Listener mListeners;
    array<LoadableMovie> mPending;
};

} // namespace vecta
