/*
 * Holds the engine-wide settings: listener and general 3D parameters, group and master gain, bus
 * routing and DSP parameters, plus debug output. The 3D setters store values under mGeneralMutex
 * and mark them dirty; Update3D later passes the marked ones to the driver. Routing changes travel
 * through a queue that UpdateDSP empties, while other DSP calls go straight to the driver or the
 * mini bus manager and are skipped if it does not exist.
 */
#include <cstring>

#include "audex/core/AudexEngineInternal.h"
#include "audex/core/AudexLog.h"
#include "audex/core/DataObj.h"
#include "audex/emitter/EmitterObj.h"
#include "audex/mixer/DriverInterface.h"
#include "audex/mixer/MiniBus.h"

namespace audex {
namespace {
// Returns a copy the caller must release with AudexFree. Null and empty text both give null, as
// does a failed allocation. The extra byte is for the terminator: "sfx" takes 4 bytes.
char* CopyName(char const* text)
{
    if (!text || !*text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(AudexAlloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}
} // namespace

// Stores the position and marks it for the next Update3D. Several calls between two updates lead
// to one driver call with the last values.
void AudexEngineInternal::Set3DListenerPosition(float x, float y, float z)
{
    MutexLock lock(mGeneralMutex);
    mListenerPosition[0] = x;
    mListenerPosition[1] = y;
    mListenerPosition[2] = z;
    mDirty[ListenerPosition] = true;
}

void AudexEngineInternal::Set3DListenerVelocity(float x, float y, float z)
{
    MutexLock lock(mGeneralMutex);
    mListenerVelocity[0] = x;
    mListenerVelocity[1] = y;
    mListenerVelocity[2] = z;
    mDirty[ListenerVelocity] = true;
}

void AudexEngineInternal::Set3DListenerOrientation(float ax, float ay, float az, float ux, float uy, float uz)
{
    MutexLock lock(mGeneralMutex);
    // The a vector fills entries 0 to 2 and the u vector 3 to 5; Get3DListenerOrientation reads
    // them back in that order.
    float v[6] = {ax, ay, az, ux, uy, uz};
    std::memcpy(mListenerOrientation, v, sizeof v);
    mDirty[ListenerOrientation] = true;
}

void AudexEngineInternal::Get3DListenerPosition(float& x, float& y, float& z)
{
    MutexLock lock(mGeneralMutex);
    x = mListenerPosition[0];
    y = mListenerPosition[1];
    z = mListenerPosition[2];
}

void AudexEngineInternal::Get3DListenerVelocity(float& x, float& y, float& z)
{
    MutexLock lock(mGeneralMutex);
    x = mListenerVelocity[0];
    y = mListenerVelocity[1];
    z = mListenerVelocity[2];
}

void AudexEngineInternal::Get3DListenerOrientation(float& ax, float& ay, float& az, float& ux, float& uy,
                                                   float& uz)
{
    MutexLock lock(mGeneralMutex);
    ax = mListenerOrientation[0];
    ay = mListenerOrientation[1];
    az = mListenerOrientation[2];
    ux = mListenerOrientation[3];
    uy = mListenerOrientation[4];
    uz = mListenerOrientation[5];
}

// Accepts the two integer parameters. Other ids change nothing and are logged: 5 is reported as
// not existing, while 7 is reported as not taking an int.
void AudexEngineInternal::Set3DGeneralParameteri(int id, int value)
{
    MutexLock lock(mGeneralMutex);
    if (id == DistanceModel || id == Enable3DSimulation) {
        (id == DistanceModel ? mGeneral.distanceModel : mGeneral.enable3DSimulation) = value;
        mDirty[id] = true;
    } else if (id < 0 || id > 24 || (id >= 4 && id <= 6)) {
        Log(4, "Emitter parameter %d doesn't exist\n", id);
    } else {
        Log(4, "Emitter parameter %d doesn't take an int as value\n", id);
    }
}

// A rejected id leaves value untouched, so the caller should initialise it.
void AudexEngineInternal::Get3DGeneralParameteri(int id, int& value)
{
    MutexLock lock(mGeneralMutex);
    // Parameter 3 can be set, so it can be read back too.
    if (id == DistanceModel)
        value = mGeneral.distanceModel;
    else if (id == Enable3DSimulation)
        value = mGeneral.enable3DSimulation;
    else if (id < 0 || id > 24 || (id >= 4 && id <= 6))
        Log(4, "Emitter parameter %d doesn't exist\n", id);
    else
        Log(4, "Emitter parameter %d doesn't take an int as value\n", id);
}

void AudexEngineInternal::Set3DGeneralParameterf(int id, float value)
{
    MutexLock lock(mGeneralMutex);
    // The range test also protects the tweak array: the index id - TweakParameter0 runs from 0 to
    // 17 and cannot leave it.
    if (id == DopplerFactor || id == SpeedOfSound || (id >= TweakParameter0 && id <= TweakParameter17)) {
        if (id == DopplerFactor)
            mGeneral.dopplerFactor = value;
        else if (id == SpeedOfSound)
            mGeneral.speedOfSound = value;
        else
            mGeneral.tweak[id - TweakParameter0] = value;
        mDirty[id] = true;
    } else if (id == DistanceModel || id == Enable3DSimulation) {
        Log(4, "Emitter parameter %d doesn't take a f32 as value\n", id);
    } else {
        Log(4, "Emitter parameter %d doesn't exist\n", id);
    }
}

void AudexEngineInternal::Get3DGeneralParameterf(int id, float& value)
{
    MutexLock lock(mGeneralMutex);
    if (id == DopplerFactor)
        value = mGeneral.dopplerFactor;
    else if (id == SpeedOfSound)
        value = mGeneral.speedOfSound;
    else if (id >= TweakParameter0 && id <= TweakParameter17)
        value = mGeneral.tweak[id - TweakParameter0];
    else if (id == DistanceModel || id == Enable3DSimulation)
        Log(4, "Emitter parameter %d doesn't take a f32 as value\n", id);
    else
        Log(4, "Emitter parameter %d doesn't exist\n", id);
}

// Replaces all general parameters at once and marks them dirty even if their values did not
// change.
void AudexEngineInternal::Set3DGeneralParameter(Audex3DGeneralParameters const& p)
{
    MutexLock lock(mGeneralMutex);
    mGeneral = p;
    for (int id = 0; id < k_n3DGeneralParameterCount; ++id)
        if (id < ListenerPosition || id > ListenerOrientation)
            mDirty[id] = true;
}

void AudexEngineInternal::Get3DGeneralParameter(Audex3DGeneralParameters& p)
{
    MutexLock lock(mGeneralMutex);
    p = mGeneral;
}

// Sends each dirty parameter to the driver as an untyped pointer to the engine's own storage, so
// the id alone tells the driver which type to read.
void AudexEngineInternal::Update3D()
{
    // The dirty flags stay set when there is no driver, so the values are sent once one exists.
    if (!mDriver)
        return;
    for (int id = 0; id < k_n3DGeneralParameterCount; ++id) {
        if (!mDirty[id])
            continue;
        void* value = nullptr;
        switch (id) {
        case DopplerFactor:
            value = &mGeneral.dopplerFactor;
            break;
        case SpeedOfSound:
            value = &mGeneral.speedOfSound;
            break;
        case DistanceModel:
            value = &mGeneral.distanceModel;
            break;
        case Enable3DSimulation:
            value = &mGeneral.enable3DSimulation;
            break;
        case ListenerPosition:
            value = mListenerPosition;
            break;
        case ListenerVelocity:
            value = mListenerVelocity;
            break;
        case ListenerOrientation:
            value = mListenerOrientation;
            break;
        // Ids without a case of their own are treated as tweak parameters, so a new id of another
        // kind needs its own case above.
        default:
            value = &mGeneral.tweak[id - TweakParameter0];
            break;
        }
        mDriver->Set3DParameter(id, value);
        mDirty[id] = false;
    }
}

// Clamps the gain to 0 through 1 and restarts the fader of each group whose bit is set. A mask of
// 5 affects groups 0 and 2; a mask of 0 is logged and ignored.
void AudexEngineInternal::SetGroupGain(unsigned mask, float gain, float fadeTime)
{
    if (gain < 0.0f) {
        Log(4, "Trying to set groups %#x gain lower than 0, set to 0\n", mask);
        gain = 0.0f;
    } else if (gain > 1.0f) {
        Log(4, "Trying to set groups %#x gain higher than 1, set to 1\n", mask);
        gain = 1.0f;
    }
    MutexLock lock(mGeneralMutex);
    if (mask == 0) {
        Log(4, "%s\n", "No group set to set gain to");
        return;
    }
    for (int g = 0; g < k_nAudexGroupCount; ++g)
        if (mask & (1u << g))
            mGroupFaders[g].Restart(gain, fadeTime + 0.001f);
}

void AudexEngineInternal::SetMasterGain(float gain, float fadeTime)
{
    if (gain < 0.0f) {
        Log(4, "%s\n", "Trying to set master gain lower than 0, set to 0");
        gain = 0.0f;
    } else if (gain > 1.0f) {
        Log(4, "%s\n", "Trying to set master gain higher than 1, set to 1");
        gain = 1.0f;
    }
    MutexLock lock(mGeneralMutex);
    mMasterFader.Restart(gain, fadeTime + 0.001f);
}

float AudexEngineInternal::GetGroupGain(int group)
{
    MutexLock lock(mGeneralMutex);
    if (static_cast<unsigned>(group) > 31)
        return 0.0f;
    // This is the fader's target, not the level a running fade has reached so far.
    return mGroupFaders[group].target;
}

float AudexEngineInternal::GetMasterGain()
{
    MutexLock lock(mGeneralMutex);
    return mMasterFader.target;
}

// Queues a routing change for UpdateDSP. The names are copied because the caller's strings may be
// gone by the time the queue is processed. The change is filled in before locking, so the mutex
// covers just the insertion. A null name drops the request.
void AudexEngineInternal::SetRoutingVolume(char const* source, char const* target,
                                           AudexDSPGeneralParameter::BusRoutingType type, float a, float b, float c)
{
    if (!source || !target)
        return;
    BusRoutingChange* change = New<BusRoutingChange>();
    if (!change)
        return;
    change->busName = CopyName(source);
    change->destinationName = CopyName(target);
    change->routingType = type;
    change->dryVolume = a;
    change->wetVolume = b;
    change->fadeTime = c;
    MutexLock lock(mGeneralMutex);
    mRoutingQueue.push_back(change);
}

// Hands queued routing changes to the driver in the order they were made, then updates it, so they
// are delivered before that update runs.
void AudexEngineInternal::UpdateDSP(float dt)
{
    while (!mRoutingQueue.empty()) {
        BusRoutingChange* change = mRoutingQueue.front();
        mRoutingQueue.pop_front();
        // Without a driver the change is still removed and freed, which keeps the queue from
        // growing.
        if (mDriver)
            mDriver->SetDSPParameter(0, change);
        // The change and its names are freed right after the call, so the driver must copy
        // whatever it wants to keep.
        AudexFree(change->busName);
        AudexFree(change->destinationName);
        Delete(change);
    }
    if (mDriver)
        mDriver->Update(dt);
}

// The string goes straight to the driver and no copy is kept here, so a call made before the
// driver exists has no effect.
void AudexEngineInternal::SetStaticBusRouting(char* routing)
{
    MutexLock lock(mGeneralMutex);
    if (mDriver)
        mDriver->SetStaticBusRouting(routing);
}

void AudexEngineInternal::SetDynamicBusRouting(char* routing)
{
    MutexLock lock(mGeneralMutex);
    if (mDriver)
        mDriver->SetDynamicBusRouting(routing);
}

void AudexEngineInternal::SetSFXPresetActive(int preset, bool active, float fadeTime)
{
    MutexLock lock(mGeneralMutex);
    if (mDriver)
        mDriver->SetSFXPresetActive(preset, active, fadeTime);
}

void AudexEngineInternal::SetDSPGeneralParameter(AudexDSPGeneralParameters const& p)
{
    MutexLock lock(mGeneralMutex);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->SetDSPGeneralParameter(p);
}

// If there is no manager, p is left as it was.
void AudexEngineInternal::GetDSPGeneralParameter(AudexDSPGeneralParameters& p)
{
    MutexLock lock(mGeneralMutex);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->GetDSPGeneralParameter(p);
}

void AudexEngineInternal::SetDSPGeneralParameteri(char const* bus, int id, int value)
{
    MutexLock lock(mGeneralMutex);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->SetDSPGeneralParameteri(bus, id, value);
}

void AudexEngineInternal::SetDSPGeneralParameterf(char const* bus, int id, float value)
{
    MutexLock lock(mGeneralMutex);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->SetDSPGeneralParameterf(bus, id, value);
}

void AudexEngineInternal::GetDSPGeneralParameteri(char const* bus, int id, int& value)
{
    MutexLock lock(mGeneralMutex);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->GetDSPGeneralParameteri(bus, id, value);
}

void AudexEngineInternal::GetDSPGeneralParameterf(char const* bus, int id, float& value)
{
    MutexLock lock(mGeneralMutex);
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->GetDSPGeneralParameterf(bus, id, value);
}

// Attaches a generator to the bus with the given name. True means that a generator and a manager
// were present; it does not say whether the name matched a bus.
bool AudexEngineInternal::RegisterExternalDataGenerator(MinibusDataGeneratorInterface* generator, char const* bus)
{
    MutexLock lock(mGeneralMutex);
    if (!generator) {
        Log(2, "%s\n", "Could not register null plugin upon minibus manager.\n");
        return false;
    }
    MiniBusManager* m = MiniBusManager::PeekInstance();
    if (!m) {
        Log(2, "%s\n", "Could not register plugin on null minibus manager.\n");
        return false;
    }
    m->AttachDataGeneratorToBus(MiniBusManager::BusIndexForName(bus), generator);
    return true;
}

// Needs no bus name, since the manager detaches by the generator pointer.
void AudexEngineInternal::UnregisterExternalDataGenerator(MinibusDataGeneratorInterface* generator)
{
    MutexLock lock(mGeneralMutex);
    if (!generator) {
        Log(2, "%s\n", "Could not unregister null plugin upon minibus manager.\n");
        return;
    }
    MiniBusManager* m = MiniBusManager::PeekInstance();
    if (!m) {
        Log(2, "%s\n", "Could not unregister plugin on null minibus manager.\n");
        return;
    }
    m->DetachDataGeneratorFromBus(generator);
}

void AudexEngineInternal::SetOutputMode(AudexOutputMode mode)
{
    if (mDriver)
        mDriver->SetOutputMode(mode);
}

// Returns -1 when there is no driver.
int AudexEngineInternal::GetOutputMode() { return mDriver ? mDriver->GetOutputMode() : -1; }

// Counts data sources and emitters. The two gates are taken one after the other, so the numbers
// may come from slightly different moments. Emitters still waiting in mPendingEmitters are not
// included.
void AudexEngineInternal::GetDebugInfo(DebugInfo& info)
{
    {
        ReadAccess gate(mDataGate);
        info.dataSourceCount = mData.Size();
    }
    ReadAccess gate(mEmitterGate);
    info.emitterCount = mEmitters.Size();
    info.playingEmitterCount = 0;
    for (auto& entry : mEmitters)
        if (static_cast<EmitterObj*>(entry.second)->IsPlaying())
            ++info.playingEmitterCount;
    info.reserved = -1;
}

// Prints the driver state, then each data object followed by its emitters. Emitters that are still
// pending are not found in mEmitters and are skipped.
void AudexEngineInternal::PrintDebug()
{
    {
        // Released before the gates are taken, because the loop below locks this mutex while
        // holding them, and the reverse order could deadlock.
        MutexLock lock(mGeneralMutex);
        if (mDriver)
            mDriver->PrintDebug();
    }
    ReadAccess data(mDataGate);
    ReadAccess emitters(mEmitterGate);
    for (auto& entry : mData) {
        DataObj* d = static_cast<DataObj*>(entry.second);
        d->PrintDebug();
        std::list<int64_t, AudexAllocator<int64_t>> ids;
        {
            MutexLock lock(d->mutex);
            // Working on a copy of the ids lets the data object's mutex go before mGeneralMutex is
            // taken and the emitters are printed.
            ids = d->emitterIds;
        }
        MutexLock lock(mGeneralMutex);
        for (int64_t id : ids)
            if (EmitterObj* e = static_cast<EmitterObj*>(mEmitters.Find(id)))
                e->PrintDebug();
    }
}

} // namespace audex
