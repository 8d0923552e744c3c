/*
 * Connects script sound objects to the sound handler through a sound id. ctor makes the object and
 * installs its methods, attachSound looks up an exported sample and stores its id, and start and
 * stop pass that id to the handler. An id of -1 means that no sound is attached, so both then do
 * nothing. They also do nothing when there is no sound handler.
 */
#include "vecta/script/builtins/ASSound.h"

#include "vecta/core/Log.h"
#include "vecta/display/SpriteInstance.h"
#include "vecta/script/object/NativeArgs.h"
#include "vecta/swf/MovieDefinition.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/SoundSample.h"

namespace vecta {

ASSound::ASSound(Player* player) : ASObject(player) {}

ASSound::~ASSound()
{
    clear();
}

// Deletes the sound only if this object owns it, then resets both fields, so a second call finds
// nothing to delete. The destructor relies on this.
void ASSound::clear()
{
    SoundHandler* handler = getSoundHandler();
    if (mOwned && mSoundId >= 0 && handler)
        handler->deleteSound(mSoundId);
    mOwned = false;
    mSoundId = -1;
}

void ASSound::ctor(FunctionCall const& call)
{
    ASSound* sound = create<ASSound>(callPlayer(call));
    ASValue result(sound);
    // The target is optional; it decides later which movie attachSound searches.
    if (call.nargs >= 1 && call.env)
        sound->mTarget = castTo<Character>(call.env->findTarget(call.arg(0)));
    addBuiltinNative(sound, "attachSound", attach);
    addBuiltinNative(sound, "start", start);
    addBuiltinNative(sound, "stop", stop);
    addBuiltinNative(sound, "setVolume", volume);
    addBuiltinNative(sound, "loadSound", load);
    ASValue getter;
    getter.setASCppFunction(getPosition);
    ASValue position;
    // The property has a getter and an empty setter value, so reading position runs getPosition.
    position.setProperty(create<ASProperty>(getter, ASValue()));
    sound->builtinMember("position", position);
    setResult(call, result);
}

void ASSound::attach(FunctionCall const& call)
{
    if (call.nargs < 1) {
        logError("attach sound needs one argument\n");
        return;
    }
    ASSound* sound = castTo<ASSound>(call.thisPtr);
    if (!sound)
        return;
    Character* where = sound->mTarget.get_ptr();
    // Without a usable target the lookup falls back to the environment's current target.
    if (!where) {
        sound->mTarget = nullptr;
        where = call.env ? call.env->getTarget() : nullptr;
    }
    if (!where)
        return;
    MovieDefinition* movie = where->getMovieDefinition();
    // The name is looked up among the exports of the movie that the chosen character belongs to.
    // An unknown name leaves the current sound attached.
    CharacterDef* resource = movie ? movie->getExportedResource(call.arg(0).toString()) : nullptr;
    if (!resource)
        return;
    if (auto* sample = castTo<SoundSample>(resource)) {
        // Must come before the new id is stored: clear acts on mSoundId and mOwned, which still
        // describe the old sound here.
        sound->clear();
        sound->mSoundId = sample->getSoundId();
        // The id comes from the movie's sample, so this object must not delete it.
        sound->mOwned = false;
    } else {
        logError("sound sample is NULL\n");
    }
}

void ASSound::start(FunctionCall const& call)
{
    ASSound* sound = castTo<ASSound>(call.thisPtr);
    SoundHandler* handler = getSoundHandler();
    if (!sound || !handler)
        return;
    call.arg(0).toNumber();
    // The loop count is 0 unless a second argument gives one.
    int loops = call.nargs >= 2 ? toInt32Sat(call.arg(1).toNumber()) : 0;
    if (sound->mSoundId >= 0)
        handler->playSound(sound->mSoundId, loops);
}

void ASSound::stop(FunctionCall const& call)
{
    ASSound* sound = castTo<ASSound>(call.thisPtr);
    SoundHandler* handler = getSoundHandler();
    if (sound && handler && sound->mSoundId >= 0)
        handler->stopSound(sound->mSoundId);
}

// The sound handler has no volume control: a valid volume is read and has no effect.
void ASSound::volume(FunctionCall const& call)
{
    if (call.nargs < 1) {
        logError("set volume of sound needs one argument\n");
        return;
    }
    if (castTo<ASSound>(call.thisPtr))
        toInt32Sat(call.arg(0).toNumber());
}

// The sound handler loads no files: a load changes nothing.
void ASSound::load(FunctionCall const& call)
{
    ASSound* sound = castTo<ASSound>(call.thisPtr);
    if (!sound || call.nargs < 2 || !getSoundHandler())
        return;
}

// The sound handler reports no position: the read gives undefined.
void ASSound::getPosition(FunctionCall const&) {}

} // namespace vecta
