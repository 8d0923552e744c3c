/*
 * Owns the engine singleton and its update thread, and forwards the public sound calls to one
 * AudexEngineInternal held in an atomic pointer. Construction fetches that internal; Initialize
 * then registers the stream and decoder types and starts the thread, whose work function updates
 * the sources and then the emitters. A forwarding call fetches the pointer first and, when it is
 * null, returns a fixed default or leaves its output arguments alone. Teardown takes the thread
 * down first, then the internal, then the bus, file system and decoder state.
 */
#include "audex/core/AudexEngine.h"

#include "audex/core/AudexClock.h"
#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamCFile.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderMPC8.h"
#include "audex/decoder/DecoderMSWav.h"
#include "audex/decoder/DecoderNative.h"
#include "audex/decoder/DecoderRaw.h"
#include "audex/decoder/DecoderStbVorbis.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/mixer/DriverInterface.h"
#include "audex/mixer/MiniBus.h"
#include "vnf/console/Console.h"

namespace audex {

// Atomic because the update thread and the callers' threads both read it while construction and
// destruction replace it. Methods copy it into a local once and work with that copy, so the null
// test and the call see the same value.
std::atomic<AudexEngineInternal*> AudexEngine::m_internal{nullptr};
AudexEngine* AudexEngine::s_audexEngine = nullptr;

// Builds the engine on first use. When creation fails and LogAssert returns, the result is null
// and the pointer stays null, so the next call tries again.
AudexEngine* AudexEngine::GetAudexEngine()
{
    if (s_audexEngine)
        return s_audexEngine;
    s_audexEngine = New<AudexEngine>();
    if (!s_audexEngine)
        LogAssert("GetAudexEngine", 24, "AudexEngine creation failed\n\n");
    return s_audexEngine;
}

// Does nothing when there is no engine. The pointer is cleared after the deletion, so a later
// GetAudexEngine builds a new engine, which needs its own Initialize.
void AudexEngine::DestroyAudexEngine()
{
    if (!s_audexEngine)
        return;
    Delete(s_audexEngine);
    s_audexEngine = nullptr;
}

// Construction stops at fetching the internal. Until Initialize has run there is no update thread
// and no stream or decoder type registered from here.
AudexEngine::AudexEngine()
{
    // A start-up trace like the game's own: printed only with the console's output switched on.
    vnf::Console::Print("AUDEX: Internal init.\n");
    m_internal.store(AudexEngineInternal::GetAudexEngineInternal());
    if (!m_internal.load())
        LogAssert("AudexEngine", 41, "AUDEX: Internal couldn't init.\n");
}

AudexEngine::~AudexEngine()
{
    // The update thread calls into the internal, so it has to go before the internal is deleted
    // below.
    Shutdown();
    // The exchange empties the shared pointer before the object is deleted, so a call that loads
    // it from here on gets null and takes its default path instead of reaching a dying object.
    if (AudexEngineInternal* internal = m_internal.exchange(nullptr))
        Delete(internal);
    // These singletons live outside the internal and are cleared after it, so that an engine
    // created later in the same process starts with fresh ones.
    MiniBusManager::DestroyInstance();
    FileSystemInterface::DestroyInstance();
    AudexNativeSubDecoder::Clean();
}

// Common entry of the forwarding calls: operation and line serve just to label the log message. If
// LogAssert returns, the pointer is read once more, so an internal stored in the meantime is still
// picked up. The result can be null, and the caller has to test it.
AudexEngineInternal* AudexEngine::Internal(char const* operation, int line)
{
    AudexEngineInternal* internal = m_internal.load();
    if (!internal) {
        LogAssert(operation, line, "AudexInternal doesn't exist\n\n");
        internal = m_internal.load();
    }
    return internal;
}

// Prepares the internal, registers the types and starts the thread, in that order, because the
// thread begins using the internal as soon as it exists. Without an internal nothing is changed,
// not even the initialised flag.
void AudexEngine::Initialize()
{
    AudexEngineInternal* internal = Internal("Initialize", 64);
    if (!internal)
        return;
    // A second call would register the types again under new ids and replace the running thread's
    // pointer, so it is logged and ignored. Shutdown leaves the flag set, which means that the
    // same engine object refuses to be initialised again after it.
    if (mInitialized) {
        LogAssert("Initialize", 68, "Audex already initialized\n\n");
        return;
    }
    mInitialized = true;
    internal->Initialize();
    // Stream types are numbered by their order too: the memory buffer comes first and the C file
    // second. Swapping the two lines would swap their ids.
    RegisterStreamType(StreamMemoryBufferFactory);
    RegisterStreamType(StreamCFileFactory);
    // Registration order is the type id.
    RegisterDecoderType(DecoderRawFactory);
    // With 5 as the empty entry, the count starts at 0: raw is 0, MS WAV 1, stb_vorbis 2, MPC8 3
    // and native 4. A new decoder put between these lines would shift the ids after it.
    RegisterDecoderType(DecoderMSWavFactory);
    RegisterDecoderType(DecoderStbVorbisFactory);
    RegisterDecoderType(DecoderMPC8Factory);
    RegisterDecoderType(DecoderNativeFactory);
    // 5 is the empty entry.
    RegisterDecoderType(nullptr);
    // Taken before the thread starts: from then on only the update thread touches it.
    mLastEmitterUpdate = GetTime();
    // UpdateThreaded is overloaded: a member without arguments and a static function taking two
    // pointers. The typed variable selects the static one; handed straight to the New template,
    // the bare name would leave the compiler unable to deduce which is meant.
    ThreadCallback work = &AudexEngine::UpdateThreaded;
    // The thread gets this engine as its first argument, which the static UpdateThreaded casts
    // back. The second argument is not used there, hence null.
    mThread = New<AudexThread>(work, this, nullptr, "AudexEngine::Update");
}

// Deletes the update thread and leaves the internal in place, so the forwarding calls still reach
// it. Clearing the pointer makes a repeated call harmless, which matters because the destructor
// calls this again after an explicit Shutdown.
void AudexEngine::Shutdown()
{
    if (mThread) {
        Delete(mThread);
        mThread = nullptr;
    }
}

// Reads the pointer directly rather than through Internal, so suspending before the engine is up
// or after it is gone does nothing and logs nothing.
void AudexEngine::SuspendEngine()
{
    if (AudexEngineInternal* internal = m_internal.load())
        internal->Suspend();
}

void AudexEngine::ResumeEngine()
{
    if (AudexEngineInternal* internal = m_internal.load())
        internal->Resume();
}

// With no internal there is nothing running, so the answer is suspended, and no message is logged.
bool AudexEngine::IsEngineSuspended()
{
    AudexEngineInternal* internal = m_internal.load();
    return internal ? internal->IsSuspended() : true;
}

// The manual update calls do no work and just log, because the update thread does that job.
// Running it from a second thread as well would have two callers advancing mLastEmitterUpdate.
void AudexEngine::Update(float) { Log(1, "%s cannot be call when threading is enabled\n", "Update"); }

void AudexEngine::UpdateSources()
{
    Log(1, "%s cannot be call when threading is enabled\n", "UpdateSources");
}

void AudexEngine::UpdateEmitters(float)
{
    Log(1, "%s cannot be call when threading is enabled\n", "UpdateEmitters");
}

// The first half of a turn of the update thread. A missing internal is logged and the turn goes on
// to the emitters.
void AudexEngine::UpdateSourcesThreaded()
{
    if (AudexEngineInternal* internal = Internal("UpdateSourcesThreaded", 125))
        internal->UpdateSources();
}

// Passes the seconds since the previous emitter update. With the last update at 10.00 and the
// clock now at 10.02, the emitters advance by 0.02. If the internal is missing the stored time
// stays as it was, so the next successful update covers the whole gap.
void AudexEngine::UpdateEmittersThreaded()
{
    AudexEngineInternal* internal = Internal("UpdateEmittersThreaded", 131);
    if (!internal)
        return;
    double now = GetTime();
    // The difference is taken in double and narrowed afterwards. At a clock reading of 100000
    // seconds neighbouring floats are about 0.008 seconds apart, too coarse for the short steps
    // between updates.
    double dt = now - mLastEmitterUpdate;
    // SetClock can install a clock that reads lower than the one before. Going from 100.0 to 5.0
    // would give a step of -95 seconds and run fades backwards, so it counts as 0.
    if (dt < 0.0)
        dt = 0.0;
    // Stored even after a step was raised to 0, so the next step is measured on the new clock's
    // scale; otherwise steps would stay at 0 until that clock had caught up with the old reading.
    mLastEmitterUpdate = now;
    internal->UpdateEmitters(static_cast<float>(dt));
}

// One turn of work: sources first, then emitters, one after the other on the same thread. The
// emitter step is measured after the source update, so time spent on the sources is included in
// it.
void AudexEngine::UpdateThreaded()
{
    UpdateSourcesThreaded();
    UpdateEmittersThreaded();
}

// Adapter with the plain function signature that the thread takes. The first pointer must be the
// AudexEngine given at thread creation, since the cast has no check; the two adapters below work
// in the same way.
void AudexEngine::UpdateThreaded(void* engine, void*) { static_cast<AudexEngine*>(engine)->UpdateThreaded(); }

void AudexEngine::UpdateSourcesThreaded(void* engine, void*)
{
    static_cast<AudexEngine*>(engine)->UpdateSourcesThreaded();
}

void AudexEngine::UpdateEmittersThreaded(void* engine, void*)
{
    static_cast<AudexEngine*>(engine)->UpdateEmittersThreaded();
}

// Unlike GetAllDataSources, this reports 0 without a log message when there is no internal. The
// array is then left unwritten, so go by the returned count.
int AudexEngine::GetAllEmitters(EmitterHandle* handles, int capacity)
{
    AudexEngineInternal* internal = m_internal.load();
    return internal ? internal->GetAllEmitters(handles, capacity) : 0;
}

// A null generator is turned down before the internal is looked up, so it is refused without a
// message. False therefore means a null argument, no internal or a refusal by the internal.
bool AudexEngine::RegisterExternalDataGenerator(MinibusDataGeneratorInterface* generator, char const* bus)
{
    if (!generator)
        return false;
    AudexEngineInternal* internal = Internal("RegisterExternalDataGenerator", 170);
    return internal ? internal->RegisterExternalDataGenerator(generator, bus) : false;
}

// Null is accepted and ignored, so the result of a failed creation can be passed here without a
// test.
void AudexEngine::UnregisterExternalDataGenerator(MinibusDataGeneratorInterface* generator)
{
    if (!generator)
        return;
    if (AudexEngineInternal* internal = Internal("UnregisterExternalDataGenerator", 178))
        internal->UnregisterExternalDataGenerator(generator);
}

// Returns the id under which streams of this kind are requested later, or -1 when there is no
// internal. Initialize has already taken the first ids for the built-in types.
int AudexEngine::RegisterStreamType(StreamFactory factory)
{
    AudexEngineInternal* internal = Internal("RegisterStreamType", 300);
    if (!internal)
        return -1;
    return internal->RegisterStreamType(factory);
}

// A null factory is passed on like any other, and Initialize depends on that to reserve id 5.
// Types added by the application after Initialize are therefore numbered behind the reserved
// entry.
int AudexEngine::RegisterDecoderType(DecoderFactory factory)
{
    AudexEngineInternal* internal = Internal("RegisterDecoderType", 307);
    if (!internal)
        return -1;
    return internal->RegisterDecoderType(factory);
}

// streamType and decoderType are ids in registration order, so 1 and 2 name the C file stream and
// the stb_vorbis decoder. The two parameter pointers are untyped and must suit the chosen types.
// Without an internal the result is a default-constructed handle.
DataHandle AudexEngine::LoadDataSource(int streamType, void* streamParams, int decoderType, void* decoderParams, int group)
{
    AudexEngineInternal* internal = Internal("LoadDataSource", 314);
    if (!internal)
        return DataHandle();
    return internal->LoadDataSource(streamType, streamParams, decoderType, decoderParams, group);
}

// Takes the same ids and parameters as LoadDataSource plus flags. A returned handle need not be
// usable yet; IsReady is the call to ask.
DataHandle AudexEngine::LoadDataSourceAsync(int streamType, void* streamParams, int decoderType, void* decoderParams, int group, int flags)
{
    AudexEngineInternal* internal = Internal("LoadDataSourceAsync", 321);
    if (!internal)
        return DataHandle();
    return internal->LoadDataSourceAsync(streamType, streamParams, decoderType, decoderParams, group, flags);
}

// The answer comes back as a handle of its own, so keep using the returned one. It is a
// default-constructed handle if the internal is missing.
DataHandle AudexEngine::ConvertToRamBufferSource(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("ConvertToRamBufferSource", 328);
    if (!internal)
        return DataHandle();
    return internal->ConvertToRamBufferSource(h);
}

DataHandle AudexEngine::ConvertToRawSource(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("ConvertToRawSource", 335);
    if (!internal)
        return DataHandle();
    return internal->ConvertToRawSource(h);
}

// Returning the result of a void call is legal in a void function; the forwarding calls use this
// form throughout whether or not there is a value.
void AudexEngine::ReleaseDatasource(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("ReleaseDatasource", 342);
    if (!internal)
        return;
    return internal->ReleaseDatasource(h);
}

// This overload takes a group mask instead of a handle and can therefore release several sources
// at once. LoadDataSource, by contrast, takes a single group as an int.
void AudexEngine::ReleaseDatasource(unsigned groupMask)
{
    AudexEngineInternal* internal = Internal("ReleaseDatasource", 349);
    if (!internal)
        return;
    return internal->ReleaseDatasource(groupMask);
}

// False covers a missing internal as well as a handle the internal rejects, so callers need no
// separate test for the engine being down.
bool AudexEngine::IsValid(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsValid", 356);
    if (!internal)
        return false;
    return internal->IsValid(h);
}

bool AudexEngine::IsReady(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsReady", 363);
    if (!internal)
        return false;
    return internal->IsReady(h);
}

// A missing internal gives 0, so test for 0 before dividing by the duration, for example to turn a
// play cursor into a fraction.
float AudexEngine::GetDuration(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetDuration", 370);
    if (!internal)
        return 0.0f;
    return internal->GetDuration(h);
}

// Returns -1 when there is no internal. SetUid uses the same value, so an application that wants
// to notice this case should not hand out -1 as a uid.
int AudexEngine::GetUid(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetUid", 377);
    if (!internal)
        return -1;
    return internal->GetUid(h);
}

int AudexEngine::SetUid(DataHandle const& h, int uid)
{
    AudexEngineInternal* internal = Internal("SetUid", 384);
    if (!internal)
        return -1;
    return internal->SetUid(h, uid);
}

// Without an internal the caller gets a value-initialised structure, not uninitialised memory.
// SetUserData below does the same.
DataHandleUserData AudexEngine::GetUserData(DataHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetUserData", 391);
    if (!internal)
        return DataHandleUserData{};
    return internal->GetUserData(h);
}

DataHandleUserData AudexEngine::SetUserData(DataHandle const& h, DataHandleUserData const& d)
{
    AudexEngineInternal* internal = Internal("SetUserData", 398);
    if (!internal)
        return DataHandleUserData{};
    return internal->SetUserData(h, d);
}

void AudexEngine::SetPriorityBankId(DataHandle const& h, int bankId)
{
    AudexEngineInternal* internal = Internal("SetPriorityBankId", 405);
    if (!internal)
        return;
    return internal->SetPriorityBankId(h, bankId);
}

// capacity is the number of handles the array has room for. The result is 0 and the array
// untouched when the internal is missing.
int AudexEngine::GetAllDataSources(DataHandle* handles, int capacity)
{
    AudexEngineInternal* internal = Internal("GetAllDataSources", 412);
    if (!internal)
        return 0;
    return internal->GetAllDataSources(handles, capacity);
}

int AudexEngine::GetEmitterHandles(DataHandle const& h, EmitterHandle* handles, int capacity)
{
    AudexEngineInternal* internal = Internal("GetEmitterHandles", 419);
    if (!internal)
        return 0;
    return internal->GetEmitterHandles(h, handles, capacity);
}

void AudexEngine::SetPriorityBank(int bankId, int minPriority, int maxPlaybacks, PriorityBankBehavior behavior)
{
    AudexEngineInternal* internal = Internal("SetPriorityBank", 426);
    if (!internal)
        return;
    return internal->SetPriorityBank(bankId, minPriority, maxPlaybacks, behavior);
}

// sourceParams is untyped and goes on unchanged. A failed lookup of the internal gives a
// default-constructed handle, which can still be passed to the other emitter calls: those do their
// own lookup and fall back to their own defaults.
EmitterHandle AudexEngine::CreateEmitter(DataHandle const& h, int priority, void* sourceParams)
{
    AudexEngineInternal* internal = Internal("CreateEmitter", 433);
    if (!internal)
        return EmitterHandle();
    return internal->CreateEmitter(h, priority, sourceParams);
}

EmitterHandle AudexEngine::CreateEmitterAsync(DataHandle const& h, int priority, void* sourceParams)
{
    AudexEngineInternal* internal = Internal("CreateEmitterAsync", 440);
    if (!internal)
        return EmitterHandle();
    return internal->CreateEmitterAsync(h, priority, sourceParams);
}

// Ends an emitter by its handle; SetAutoKillAfterDone sets this up in advance for emitters nobody
// wants to track.
void AudexEngine::KillEmitter(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("KillEmitter", 447);
    if (!internal)
        return;
    return internal->KillEmitter(h);
}

// This and the next three calls may come from a thread other than the update thread, which
// advances the emitters at the same time. Nothing is locked at this level; the request goes
// straight to the internal.
void AudexEngine::Play(EmitterHandle const& h, bool loop, float fadeTime)
{
    AudexEngineInternal* internal = Internal("Play", 454);
    if (!internal)
        return;
    return internal->Play(h, loop, fadeTime);
}

void AudexEngine::Stop(EmitterHandle const& h, float fadeTime)
{
    AudexEngineInternal* internal = Internal("Stop", 461);
    if (!internal)
        return;
    return internal->Stop(h, fadeTime);
}

void AudexEngine::Pause(EmitterHandle const& h, float fadeTime)
{
    AudexEngineInternal* internal = Internal("Pause", 468);
    if (!internal)
        return;
    return internal->Pause(h, fadeTime);
}

void AudexEngine::Resume(EmitterHandle const& h, float fadeTime)
{
    AudexEngineInternal* internal = Internal("Resume", 475);
    if (!internal)
        return;
    return internal->Resume(h, fadeTime);
}

// The four calls on all emitters select by a group mask, whereas GetGroup and SetGroup deal in a
// single int per emitter.
void AudexEngine::PlayAllEmitters(unsigned groupMask, float fadeTime)
{
    AudexEngineInternal* internal = Internal("PlayAllEmitters", 482);
    if (!internal)
        return;
    return internal->PlayAllEmitters(groupMask, fadeTime);
}

void AudexEngine::StopAllEmitters(unsigned groupMask, float fadeTime)
{
    AudexEngineInternal* internal = Internal("StopAllEmitters", 489);
    if (!internal)
        return;
    return internal->StopAllEmitters(groupMask, fadeTime);
}

void AudexEngine::PauseAllEmitters(unsigned groupMask, float fadeTime)
{
    AudexEngineInternal* internal = Internal("PauseAllEmitters", 496);
    if (!internal)
        return;
    return internal->PauseAllEmitters(groupMask, fadeTime);
}

void AudexEngine::ResumeAllEmitters(unsigned groupMask, float fadeTime)
{
    AudexEngineInternal* internal = Internal("ResumeAllEmitters", 503);
    if (!internal)
        return;
    return internal->ResumeAllEmitters(groupMask, fadeTime);
}

DataHandle AudexEngine::GetData(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetData", 510);
    if (!internal)
        return DataHandle();
    return internal->GetData(h);
}

// False when there is no internal, in step with IsAlive, IsValid and IsReady. IsDone alone answers
// true in that case.
bool AudexEngine::IsPlaying(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsPlaying", 517);
    if (!internal)
        return false;
    return internal->IsPlaying(h);
}

bool AudexEngine::IsAlive(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsAlive", 524);
    if (!internal)
        return false;
    return internal->IsAlive(h);
}

bool AudexEngine::IsValid(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsValid", 531);
    if (!internal)
        return false;
    return internal->IsValid(h);
}

bool AudexEngine::IsReady(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsReady", 538);
    if (!internal)
        return false;
    return internal->IsReady(h);
}

// A missing internal counts as done. A caller that waits for a sound to end would otherwise wait
// forever once the engine is gone.
bool AudexEngine::IsDone(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("IsDone", 545);
    if (!internal)
        return true;
    return internal->IsDone(h);
}

int AudexEngine::GetStatus(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetStatus", 552);
    if (!internal)
        return 0;
    return internal->GetStatus(h);
}

// Falls back to -1073741824, minus 2 to the power of 30, where the other int getters use 0 or -1.
// SetPriority returns the same number, so one comparison covers both.
int AudexEngine::GetPriority(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetPriority", 559);
    if (!internal)
        return -1073741824;
    return internal->GetPriority(h);
}

int AudexEngine::SetPriority(EmitterHandle const& h, int priority)
{
    AudexEngineInternal* internal = Internal("SetPriority", 566);
    if (!internal)
        return -1073741824;
    return internal->SetPriority(h, priority);
}

bool AudexEngine::GetLoop(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetLoop", 573);
    if (!internal)
        return false;
    return internal->GetLoop(h);
}

// The returned bool comes from the internal and is not a plain success flag to rely on: false is
// also what a missing internal gives.
bool AudexEngine::SetLoop(EmitterHandle const& h, bool loop)
{
    AudexEngineInternal* internal = Internal("SetLoop", 580);
    if (!internal)
        return false;
    return internal->SetLoop(h, loop);
}

// The fallback is 0, not the neutral pitch of 1. Code that reads the pitch, scales it and writes
// it back would carry that 0 along, so check IsValid first.
float AudexEngine::GetPitch(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetPitch", 587);
    if (!internal)
        return 0.0f;
    return internal->GetPitch(h);
}

float AudexEngine::SetPitch(EmitterHandle const& h, float pitch, float fadeTime)
{
    AudexEngineInternal* internal = Internal("SetPitch", 594);
    if (!internal)
        return 0.0f;
    return internal->SetPitch(h, pitch, fadeTime);
}

float AudexEngine::GetGain(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetGain", 601);
    if (!internal)
        return 0.0f;
    return internal->GetGain(h);
}

// fadeTime goes on with the target gain, and the emitter updates on the other thread receive the
// elapsed time. GetGain asked right after this call need not match the value passed here.
float AudexEngine::SetGain(EmitterHandle const& h, float gain, float fadeTime)
{
    AudexEngineInternal* internal = Internal("SetGain", 608);
    if (!internal)
        return 0.0f;
    return internal->SetGain(h, gain, fadeTime);
}

int AudexEngine::GetGroup(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetGroup", 615);
    if (!internal)
        return 0;
    return internal->GetGroup(h);
}

int AudexEngine::SetGroup(EmitterHandle const& h, int group)
{
    AudexEngineInternal* internal = Internal("SetGroup", 622);
    if (!internal)
        return 0;
    return internal->SetGroup(h, group);
}

// The cursor is in seconds, like the argument of SetPlayCursor. A result of 0 can mean the very
// start or a missing internal.
float AudexEngine::GetPlayCursor(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetPlayCursor", 629);
    if (!internal)
        return 0.0f;
    return internal->GetPlayCursor(h);
}

float AudexEngine::SetPlayCursor(EmitterHandle const& h, float seconds)
{
    AudexEngineInternal* internal = Internal("SetPlayCursor", 636);
    if (!internal)
        return 0.0f;
    return internal->SetPlayCursor(h, seconds);
}

void AudexEngine::SetAutoKillAfterDone(EmitterHandle const& h, bool value)
{
    AudexEngineInternal* internal = Internal("SetAutoKillAfterDone", 643);
    if (!internal)
        return;
    return internal->SetAutoKillAfterDone(h, value);
}

EmitterHandleUserData AudexEngine::GetUserData(EmitterHandle const& h)
{
    AudexEngineInternal* internal = Internal("GetUserData", 650);
    if (!internal)
        return EmitterHandleUserData{};
    return internal->GetUserData(h);
}

EmitterHandleUserData AudexEngine::SetUserData(EmitterHandle const& h, EmitterHandleUserData const& d)
{
    AudexEngineInternal* internal = Internal("SetUserData", 657);
    if (!internal)
        return EmitterHandleUserData{};
    return internal->SetUserData(h, d);
}

void AudexEngine::SetInteractiveMusicState(EmitterHandle const& h, char const* name)
{
    AudexEngineInternal* internal = Internal("SetInteractiveMusicState", 664);
    if (!internal)
        return;
    return internal->SetInteractiveMusicState(h, name);
}

// value has no type of its own, so it must point to the kind of data that id calls for. The
// pointer is const here, though the driver interfaces below take a plain void pointer.
void AudexEngine::SetDSPEmitterParameter(EmitterHandle const& h, int id, void const* value)
{
    AudexEngineInternal* internal = Internal("SetDSPEmitterParameter", 671);
    if (!internal)
        return;
    return internal->SetDSPEmitterParameter(h, id, value);
}

// The suffix tells the value type, i for int and f for float. The id must belong to a parameter of
// that type, since the number alone is passed on.
void AudexEngine::Set3DEmitterParameteri(EmitterHandle const& h, int id, int value)
{
    AudexEngineInternal* internal = Internal("Set3DEmitterParameteri", 678);
    if (!internal)
        return;
    return internal->Set3DEmitterParameteri(h, id, value);
}

void AudexEngine::Set3DEmitterParameterf(EmitterHandle const& h, int id, float value)
{
    AudexEngineInternal* internal = Internal("Set3DEmitterParameterf", 685);
    if (!internal)
        return;
    return internal->Set3DEmitterParameterf(h, id, value);
}

// Hands over a whole parameter block in one call, which saves a separate lookup of the internal
// for each value.
void AudexEngine::Set3DEmitterParameters(EmitterHandle const& h, Audex3DEmitterParameters const& p)
{
    AudexEngineInternal* internal = Internal("Set3DEmitterParameters", 692);
    if (!internal)
        return;
    return internal->Set3DEmitterParameters(h, p);
}

void AudexEngine::Set3DEmitterPosition(EmitterHandle const& h, float x, float y, float z)
{
    AudexEngineInternal* internal = Internal("Set3DEmitterPosition", 699);
    if (!internal)
        return;
    return internal->Set3DEmitterPosition(h, x, y, z);
}

void AudexEngine::Set3DEmitterVelocity(EmitterHandle const& h, float x, float y, float z)
{
    AudexEngineInternal* internal = Internal("Set3DEmitterVelocity", 706);
    if (!internal)
        return;
    return internal->Set3DEmitterVelocity(h, x, y, z);
}

void AudexEngine::Set3DEmitterDirection(EmitterHandle const& h, float x, float y, float z)
{
    AudexEngineInternal* internal = Internal("Set3DEmitterDirection", 713);
    if (!internal)
        return;
    return internal->Set3DEmitterDirection(h, x, y, z);
}

// Like the other getters with reference arguments, this leaves value unwritten when the internal
// is missing. Give the variable a sensible value before the call.
void AudexEngine::Get3DEmitterParameteri(EmitterHandle const& h, int id, int& value)
{
    AudexEngineInternal* internal = Internal("Get3DEmitterParameteri", 720);
    if (!internal)
        return;
    return internal->Get3DEmitterParameteri(h, id, value);
}

void AudexEngine::Get3DEmitterParameterf(EmitterHandle const& h, int id, float& value)
{
    AudexEngineInternal* internal = Internal("Get3DEmitterParameterf", 727);
    if (!internal)
        return;
    return internal->Get3DEmitterParameterf(h, id, value);
}

void AudexEngine::Get3DEmitterParameters(EmitterHandle const& h, Audex3DEmitterParameters& p)
{
    AudexEngineInternal* internal = Internal("Get3DEmitterParameters", 734);
    if (!internal)
        return;
    return internal->Get3DEmitterParameters(h, p);
}

// The three outputs keep what the caller put in them when there is no internal, so they must be
// initialised beforehand; the velocity and direction getters below behave alike.
void AudexEngine::Get3DEmitterPosition(EmitterHandle const& h, float& x, float& y, float& z)
{
    AudexEngineInternal* internal = Internal("Get3DEmitterPosition", 741);
    if (!internal)
        return;
    return internal->Get3DEmitterPosition(h, x, y, z);
}

void AudexEngine::Get3DEmitterVelocity(EmitterHandle const& h, float& x, float& y, float& z)
{
    AudexEngineInternal* internal = Internal("Get3DEmitterVelocity", 748);
    if (!internal)
        return;
    return internal->Get3DEmitterVelocity(h, x, y, z);
}

void AudexEngine::Get3DEmitterDirection(EmitterHandle const& h, float& x, float& y, float& z)
{
    AudexEngineInternal* internal = Internal("Get3DEmitterDirection", 755);
    if (!internal)
        return;
    return internal->Get3DEmitterDirection(h, x, y, z);
}

// The listener calls take no handle: the engine has one listener, and emitters are placed relative
// to it by the mixer's 3D model.
void AudexEngine::Set3DListenerPosition(float x, float y, float z)
{
    AudexEngineInternal* internal = Internal("Set3DListenerPosition", 762);
    if (!internal)
        return;
    return internal->Set3DListenerPosition(x, y, z);
}

void AudexEngine::Set3DListenerVelocity(float x, float y, float z)
{
    AudexEngineInternal* internal = Internal("Set3DListenerVelocity", 769);
    if (!internal)
        return;
    return internal->Set3DListenerVelocity(x, y, z);
}

// Six floats describe the orientation as two vectors, and Get3DListenerOrientation returns them in
// the same order. The mixer's default listener looks along (0, 0, -1) with (0, 1, 0) as up.
void AudexEngine::Set3DListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz)
{
    AudexEngineInternal* internal = Internal("Set3DListenerOrientation", 776);
    if (!internal)
        return;
    return internal->Set3DListenerOrientation(ax, ay, az, ux, uy, uz);
}

void AudexEngine::Get3DListenerPosition(float& x, float& y, float& z)
{
    AudexEngineInternal* internal = Internal("Get3DListenerPosition", 783);
    if (!internal)
        return;
    return internal->Get3DListenerPosition(x, y, z);
}

void AudexEngine::Get3DListenerVelocity(float& x, float& y, float& z)
{
    AudexEngineInternal* internal = Internal("Get3DListenerVelocity", 790);
    if (!internal)
        return;
    return internal->Get3DListenerVelocity(x, y, z);
}

void AudexEngine::Get3DListenerOrientation(float& ax, float& ay, float& az, float& ux, float& uy, float& uz)
{
    AudexEngineInternal* internal = Internal("Get3DListenerOrientation", 797);
    if (!internal)
        return;
    return internal->Get3DListenerOrientation(ax, ay, az, ux, uy, uz);
}

// General parameters hold for the whole 3D model rather than for one emitter, such as the distance
// model and the Doppler factor that the voices share.
void AudexEngine::Set3DGeneralParameteri(int id, int value)
{
    AudexEngineInternal* internal = Internal("Set3DGeneralParameteri", 804);
    if (!internal)
        return;
    return internal->Set3DGeneralParameteri(id, value);
}

void AudexEngine::Set3DGeneralParameterf(int id, float value)
{
    AudexEngineInternal* internal = Internal("Set3DGeneralParameterf", 811);
    if (!internal)
        return;
    return internal->Set3DGeneralParameterf(id, value);
}

void AudexEngine::Set3DGeneralParameter(Audex3DGeneralParameters const& p)
{
    AudexEngineInternal* internal = Internal("Set3DGeneralParameter", 818);
    if (!internal)
        return;
    return internal->Set3DGeneralParameter(p);
}

void AudexEngine::Get3DGeneralParameteri(int id, int& value)
{
    AudexEngineInternal* internal = Internal("Get3DGeneralParameteri", 825);
    if (!internal)
        return;
    return internal->Get3DGeneralParameteri(id, value);
}

void AudexEngine::Get3DGeneralParameterf(int id, float& value)
{
    AudexEngineInternal* internal = Internal("Get3DGeneralParameterf", 832);
    if (!internal)
        return;
    return internal->Get3DGeneralParameterf(id, value);
}

void AudexEngine::Get3DGeneralParameter(Audex3DGeneralParameters& p)
{
    AudexEngineInternal* internal = Internal("Get3DGeneralParameter", 839);
    if (!internal)
        return;
    return internal->Get3DGeneralParameter(p);
}

// Takes a mask, so one call can change several groups with the same fade. GetGroupGain takes a
// single group number instead; the two arguments are not interchangeable.
void AudexEngine::SetGroupGain(unsigned groupMask, float gain, float fadeTime)
{
    AudexEngineInternal* internal = Internal("SetGroupGain", 846);
    if (!internal)
        return;
    return internal->SetGroupGain(groupMask, gain, fadeTime);
}

float AudexEngine::GetGroupGain(int group)
{
    AudexEngineInternal* internal = Internal("GetGroupGain", 853);
    if (!internal)
        return 0.0f;
    return internal->GetGroupGain(group);
}

// Sets one gain for the whole output, separate from the group and emitter gains, and can fade to
// it. GetMasterGain falls back to 0, which reads as silence.
void AudexEngine::SetMasterGain(float gain, float fadeTime)
{
    AudexEngineInternal* internal = Internal("SetMasterGain", 860);
    if (!internal)
        return;
    return internal->SetMasterGain(gain, fadeTime);
}

float AudexEngine::GetMasterGain()
{
    AudexEngineInternal* internal = Internal("GetMasterGain", 867);
    if (!internal)
        return 0.0f;
    return internal->GetMasterGain();
}

// The type picks which of a bus's volumes is meant; the mixer keeps a dry one for the bus's sum
// and a wet one for the output of its effect.
void AudexEngine::SetRoutingVolume(char const* source, char const* target, AudexDSPGeneralParameter::BusRoutingType type, float a, float b, float c)
{
    AudexEngineInternal* internal = Internal("SetRoutingVolume", 874);
    if (!internal)
        return;
    return internal->SetRoutingVolume(source, target, type, a, b, c);
}

// The text is passed on as the caller's own pointer; no copy is made at this level. The dynamic
// routing call does the same.
void AudexEngine::SetStaticBusRouting(char* routing)
{
    AudexEngineInternal* internal = Internal("SetStaticBusRouting", 881);
    if (!internal)
        return;
    return internal->SetStaticBusRouting(routing);
}

void AudexEngine::SetDynamicBusRouting(char* routing)
{
    AudexEngineInternal* internal = Internal("SetDynamicBusRouting", 888);
    if (!internal)
        return;
    return internal->SetDynamicBusRouting(routing);
}

void AudexEngine::SetDSPGeneralParameter(AudexDSPGeneralParameters const& p)
{
    AudexEngineInternal* internal = Internal("SetDSPGeneralParameter", 895);
    if (!internal)
        return;
    return internal->SetDSPGeneralParameter(p);
}

// bus is a name, not an index. In the mixer, AUX1 and AUX2 are matched in any case, and null
// matches neither of them.
void AudexEngine::SetDSPGeneralParameteri(char const* bus, int id, int value)
{
    AudexEngineInternal* internal = Internal("SetDSPGeneralParameteri", 902);
    if (!internal)
        return;
    return internal->SetDSPGeneralParameteri(bus, id, value);
}

void AudexEngine::SetDSPGeneralParameterf(char const* bus, int id, float value)
{
    AudexEngineInternal* internal = Internal("SetDSPGeneralParameterf", 909);
    if (!internal)
        return;
    return internal->SetDSPGeneralParameterf(bus, id, value);
}

void AudexEngine::GetDSPGeneralParameter(AudexDSPGeneralParameters& p)
{
    AudexEngineInternal* internal = Internal("GetDSPGeneralParameter", 916);
    if (!internal)
        return;
    return internal->GetDSPGeneralParameter(p);
}

// value stays as the caller left it when the internal is missing, so set it before asking.
void AudexEngine::GetDSPGeneralParameteri(char const* bus, int id, int& value)
{
    AudexEngineInternal* internal = Internal("GetDSPGeneralParameteri", 923);
    if (!internal)
        return;
    return internal->GetDSPGeneralParameteri(bus, id, value);
}

void AudexEngine::GetDSPGeneralParameterf(char const* bus, int id, float& value)
{
    AudexEngineInternal* internal = Internal("GetDSPGeneralParameterf", 930);
    if (!internal)
        return;
    return internal->GetDSPGeneralParameterf(bus, id, value);
}

void AudexEngine::SetSFXPresetActive(int preset, bool active, float fadeTime)
{
    AudexEngineInternal* internal = Internal("SetSFXPresetActive", 937);
    if (!internal)
        return;
    return internal->SetSFXPresetActive(preset, active, fadeTime);
}

void AudexEngine::SetOutputMode(AudexOutputMode mode)
{
    AudexEngineInternal* internal = Internal("SetOutputMode", 944);
    if (!internal)
        return;
    return internal->SetOutputMode(mode);
}

// The fallback is -1, which no output driver using the base class's answer of 1 would return, so a
// missing internal can be told apart from that default.
int AudexEngine::GetOutputMode()
{
    AudexEngineInternal* internal = Internal("GetOutputMode", 951);
    if (!internal)
        return -1;
    return internal->GetOutputMode();
}

// info is filled by the internal alone. Start with a cleared structure, or old numbers may be
// shown when the engine is down.
void AudexEngine::GetDebugInfo(DebugInfo& info)
{
    AudexEngineInternal* internal = Internal("GetDebugInfo", 958);
    if (!internal)
        return;
    return internal->GetDebugInfo(info);
}

void AudexEngine::PrintDebug()
{
    AudexEngineInternal* internal = Internal("PrintDebug", 965);
    if (!internal)
        return;
    return internal->PrintDebug();
}
} // namespace audex
