/*
 * Mixes interleaved stereo blocks of 32-bit samples from registered generators through two
 * auxiliary buses into one master bus. The master's FillBuffer drives a pass: it pulls its own
 * generators, then lets each auxiliary bus add its dry signal to the master's input buffer and its
 * effect output to the master's output buffer, and sums the two. The manager is a single shared
 * instance that owns the buses and runs control calls under one manager mutex, while each bus has
 * its own mutex for its lists and effect. Volumes are requested as fades, advanced by Update and
 * handed to the mixing pass as atomic integers in which 16384 means 1.0.
 */
#include "audex/mixer/MiniBus.h"

#include <atomic>
#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/mixer/DriverInterface.h"
#include "vnf/text/String.h"

namespace audex {

// One rate for all buses, passed to generators on each pull and to an effect when it is installed.
int32_t MiniBus::s_driverSampleRate = 32000;

namespace {
Mutex& ManagerMutex()
{
    // The same thread must be able to take this lock twice: GetInstance holds it while deleting a
    // manager without a master, and the destructor locks it again.
    static Mutex m(true);
    return m;
}
std::atomic<MiniBusManager*> gInstance{nullptr};
std::atomic<bool> gActive{false};

float FadeValue(BusFade const& f)
{
    if (f.elapsed < f.duration)
        return f.duration > 0.0f ? f.start + (f.target - f.start) * f.elapsed / f.duration : f.start;
    return f.target;
}

// Adds rather than overwrites, so several sources can share one destination. The product is formed
// in 64 bits because a 32-bit sample times the volume can overflow an int; a sample of 1000 at
// volume 8192 adds 500. The sums are not clamped.
void AddScaled(int* into, int const* from, int values, int volume)
{
    // 16384 is unity gain, so the multiplication can be skipped with the same result.
    if (volume == 16384) {
        for (int i = 0; i < values; ++i)
            into[i] += from[i];
    } else {
        for (int i = 0; i < values; ++i)
            into[i] += static_cast<int>((static_cast<int64_t>(from[i]) * volume) >> 14);
    }
}
} // namespace

MiniBus::~MiniBus()
{
    AudexFree(mOutput);
    AudexFree(mInput);
}

void MiniBus::RegisterDataGenerator(MinibusDataGeneratorInterface* g)
{
    // FillBuffer holds this mutex for a whole pass, so the list cannot change while it is being
    // walked. Duplicates are not rejected: a generator registered twice would be pulled twice per
    // pass.
    MutexLock lock(mMutex);
    mGenerators.push_back(g);
}

bool MiniBus::UnregisterDataGenerator(MinibusDataGeneratorInterface* g)
{
    MutexLock lock(mMutex);
    for (auto it = mGenerators.begin(); it != mGenerators.end(); ++it) {
        // Matches by generator id, not by pointer, and removes the first match only. The argument
        // must still be alive, since its id is read here.
        if ((*it)->GetGeneratorId() == g->GetGeneratorId()) {
            mGenerators.erase(it);
            return true;
        }
    }
    return false;
}

int MiniBus::GeneratorCount()
{
    MutexLock lock(mMutex);
    return static_cast<int>(mGenerators.size());
}

// A fade that replaces a running one starts from the level reached so far, which avoids a jump:
// halfway from 1.0 to 0.0, a new fade starts at 0.5. Nothing is audible until the next Update
// publishes a value. The fade fields are not covered by the bus mutex; the manager calls this
// under its own lock.
void MiniBus::SetVolume(AudexDSPGeneralParameter::BusRoutingType type, float volume, float fadeTime)
{
    BusFade* f = type == 0 ? &mDryFade : (type == 1 ? &mWetFade : nullptr);
    if (!f)
        return;
    if (fadeTime > 0.0f) {
        f->start = FadeValue(*f);
        f->target = volume;
        f->elapsed = 0.0f;
        f->duration = fadeTime;
    } else {
        f->start = f->target = volume;
        f->elapsed = f->duration = 0.0f;
    }
    f->done = false;
}

// Reports the last published level, not the target of a fade. Truncation to 1/16384 steps shows in
// the result: 0.3 is stored as 4915 and read back as about 0.29999.
float MiniBus::GetVolume(int type) const
{
    if (type == 0)
        return static_cast<float>(mDryVolume.load(std::memory_order_relaxed)) / 16384.0f;
    if (type == 1)
        return static_cast<float>(mWetVolume.load(std::memory_order_relaxed)) / 16384.0f;
    return 0.0f;
}

void MiniBus::SetId(int id)
{
    if (id >= 0 && id <= 2)
        mId = id;
}

// Makes both buffers hold the block and clears them. A frame takes 8 bytes, two channels of 4-byte
// ints, so 256 frames need 2048 bytes. Buffers grow but never shrink, and old contents need no
// copying because each pass starts from silence.
bool MiniBus::PrepareBuffers(int frames)
{
    if (mCapacity < frames) {
        AudexFree(mOutput);
        AudexFree(mInput);
        mOutput = static_cast<int*>(AudexAlloc(static_cast<size_t>(frames) * 8));
        mInput = static_cast<int*>(AudexAlloc(static_cast<size_t>(frames) * 8));
        if (!mOutput || !mInput) {
            AudexFree(mOutput);
            AudexFree(mInput);
            mOutput = mInput = nullptr;
            // Zero capacity makes the next pass try the allocation again.
            mCapacity = 0;
            return false;
        }
        mCapacity = frames;
    }
    if (mCapacity < 1)
        return false;
    std::memset(mOutput, 0, static_cast<size_t>(frames) * 8);
    std::memset(mInput, 0, static_cast<size_t>(frames) * 8);
    return true;
}

// All generators receive the same buffer one after another, so each has to add to it; overwriting
// would drop the earlier ones. The caller holds the bus mutex.
void MiniBus::GatherGenerators(int* into, int frames)
{
    for (MinibusDataGeneratorInterface* g : mGenerators)
        g->GetData(into, frames, s_driverSampleRate);
}

MiniAuxBus::~MiniAuxBus()
{
    // The bus holds one reference to its effect and gives it up here, on replacement or on
    // removal.
    if (mEffect)
        mEffect->Release();
}

// The done flag is set one call after elapsed reaches the duration, so the exact target is stored
// before the fade goes idle. With duration 1.0 and steps of 0.6, the second call already stores
// the target and the third marks the fade done.
void MiniAuxBus::Update(float dt)
{
    for (int k = 0; k < 2; ++k) {
        BusFade& f = k == 0 ? mDryFade : mWetFade;
        if (f.done)
            continue;
        if (f.elapsed < f.duration)
            f.elapsed += dt;
        else
            f.done = true;
        int32_t v = static_cast<int32_t>(FadeValue(f) * 16384.0f);
        (k == 0 ? mDryVolume : mWetVolume).store(v, std::memory_order_relaxed);
    }
}

// Adds into the caller's two buffers. If its own buffers cannot be prepared, the bus contributes
// nothing and its generators are not pulled.
void MiniAuxBus::FillBuffer(int* dry, int* wet, int frames)
{
    MutexLock lock(mMutex);
    if (!PrepareBuffers(frames))
        return;
    GatherGenerators(mInput, frames);
    bool hasInput = !mGenerators.empty();
    bool run = false;
    if (mEffectPresent) {
        // The effect is asked even when no generator is registered, so it may keep producing
        // output after its input has gone.
        run = mEffect->IsActive(hasInput);
        if (run)
            mEffect->Process(mInput, mOutput, frames);
        // A pending removal is carried out after the effect's last Process, under the mutex. The
        // block just produced is still mixed below, because run keeps its value.
        if (mRemovalRequested) {
            mEffectPresent = false;
            mRemovalRequested = false;
            mEffect->Release();
            mEffect = nullptr;
        }
    }
    int32_t dryVolume = mDryVolume.load(std::memory_order_relaxed);
    int32_t wetVolume = mWetVolume.load(std::memory_order_relaxed);
    if (dryVolume != 0)
        AddScaled(dry, mInput, 2 * frames, dryVolume);
    if (wetVolume != 0 && run)
        AddScaled(wet, mOutput, 2 * frames, wetVolume);
}

// A null effect or a failed Configure leaves the current effect in place. Setting the same effect
// again must not release it, hence the pointer comparison.
void MiniAuxBus::SetDSP(CustomDSP* effect)
{
    MutexLock lock(mMutex);
    if (!effect || !effect->Configure(static_cast<float>(s_driverSampleRate), 2, 0))
        return;
    mEffectPresent = true;
    if (mEffect && mEffect != effect)
        mEffect->Release();
    mEffect = effect;
}

bool MiniAuxBus::GetDSPPresence()
{
    MutexLock lock(mMutex);
    return mEffectPresent;
}

// Overwrites out with the sum of dry and processed signals, without clamping. The lock order is
// master bus first, then auxiliary bus; taking them the other way round could deadlock.
void MiniMasterBus::FillBuffer(int* out, int frames)
{
    MutexLock lock(mMutex);
    if (!PrepareBuffers(frames))
        return;
    GatherGenerators(mInput, frames);
    for (MiniAuxBus* aux : mInputs)
        aux->FillBuffer(mInput, mOutput, frames);
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = mOutput[i] + mInput[i];
}

void MiniMasterBus::RegisterInputBus(MiniAuxBus* bus)
{
    MutexLock lock(mMutex);
    mInputs.push_back(bus);
}

void MiniMasterBus::UnregisterInputBus(MiniAuxBus* bus)
{
    MutexLock lock(mMutex);
    for (auto it = mInputs.begin(); it != mInputs.end(); ++it) {
        if (*it == bus) {
            mInputs.erase(it);
            return;
        }
    }
}

// A missing master leaves the manager unusable, which GetInstance detects by its null pointer. A
// missing auxiliary bus is tolerated, so other methods check each one before use.
MiniBusManager::MiniBusManager()
{
    mMaster = New<MiniMasterBus>();
    if (!mMaster)
        return;
    mMaster->SetId(0);
    for (int i = 0; i < 2; ++i) {
        mAux[i] = New<MiniAuxBus>();
        if (!mAux[i]) {
            Log(2, "%s\n", i == 0 ? "Could not create auxiliary bus 1" : "Could not create auxiliary bus 2");
            continue;
        }
        mAux[i]->SetId(i + 1);
        mMaster->RegisterInputBus(mAux[i]);
    }
    gActive.store(true);
}

MiniBusManager::~MiniBusManager()
{
    MutexLock lock(ManagerMutex());
    for (int i = 0; i < 2; ++i) {
        if (!mAux[i])
            continue;
        // Unregistering waits for a running master pass to finish, so the master cannot reach the
        // bus once it is deleted.
        if (mMaster)
            mMaster->UnregisterInputBus(mAux[i]);
        Delete(mAux[i]);
        mAux[i] = nullptr;
    }
    Delete(mMaster);
    mMaster = nullptr;
}

// Double-checked creation: the first load avoids the lock, and the second catches an instance made
// while waiting for it. The release store pairs with the acquire loads, so other threads see a
// fully built manager. After a failure the pointer stays null and the next call tries again.
MiniBusManager* MiniBusManager::GetInstance()
{
    if (MiniBusManager* m = gInstance.load(std::memory_order_acquire))
        return m;
    MutexLock lock(ManagerMutex());
    if (MiniBusManager* m = gInstance.load(std::memory_order_acquire))
        return m;
    MiniBusManager* m = New<MiniBusManager>();
    if (m && !m->mMaster) {
        Delete(m);
        m = nullptr;
    }
    if (!m) {
        Log(2, "%s\n", "Could not create minibus manager");
        return nullptr;
    }
    gInstance.store(m, std::memory_order_release);
    return m;
}

// Never creates the manager, so the result may be null.
MiniBusManager* MiniBusManager::PeekInstance() { return gInstance.load(std::memory_order_acquire); }

void MiniBusManager::DestroyInstance()
{
    // The pointer is withdrawn before deletion, so new lookups cannot find the dying manager.
    // Pointers fetched earlier become invalid.
    MiniBusManager* m = gInstance.exchange(nullptr, std::memory_order_acq_rel);
    Delete(m);
    gActive.store(false);
}

// Case is ignored. Null and unknown names give 0, which FindAux turns into null, so the master
// cannot be addressed by name.
int MiniBusManager::BusIndexForName(char const* name)
{
    if (!name)
        return 0;
    if (vnf::Stricmp(name, "AUX1") == 0)
        return 1;
    if (vnf::Stricmp(name, "AUX2") == 0)
        return 2;
    return 0;
}

MiniAuxBus* MiniBusManager::FindAux(char const* name)
{
    int index = BusIndexForName(name);
    return index == 0 ? nullptr : mAux[index - 1];
}

// The caller must hold the manager mutex. The search can stop at the first hit because attaching
// detaches first, keeping a generator on one bus at a time.
bool MiniBusManager::_DetachDataGeneratorFromBus(MinibusDataGeneratorInterface* g)
{
    if (mMaster && mMaster->UnregisterDataGenerator(g))
        return true;
    for (MiniAuxBus* aux : mAux)
        if (aux && aux->UnregisterDataGenerator(g))
            return true;
    return false;
}

// Moves the generator, so a pass that falls between the two steps can miss it for one block. An
// unknown bus number or a missing auxiliary bus falls back to the master.
void MiniBusManager::AttachDataGeneratorToBus(int bus, MinibusDataGeneratorInterface* g)
{
    if (!g)
        return;
    MutexLock lock(ManagerMutex());
    _DetachDataGeneratorFromBus(g);
    if (bus == 1 && mAux[0])
        mAux[0]->RegisterDataGenerator(g);
    else if (bus == 2 && mAux[1])
        mAux[1]->RegisterDataGenerator(g);
    else if (mMaster)
        mMaster->RegisterDataGenerator(g);
}

void MiniBusManager::DetachDataGeneratorFromBus(MinibusDataGeneratorInterface* g)
{
    if (!g)
        return;
    MutexLock lock(ManagerMutex());
    _DetachDataGeneratorFromBus(g);
}

void MiniBusManager::SetBusRoutingVolumeChange(BusRoutingChange* change)
{
    if (!change)
        return;
    MutexLock lock(ManagerMutex());
    MiniAuxBus* bus = FindAux(change->busName);
    if (!bus) {
        Log(4, "%s\n", "Trying to set routing volume to invalid or unused bus");
        return;
    }
    switch (change->routingType) {
    case 0:
        bus->SetVolume(AudexDSPGeneralParameter::BusRoutingDry, change->dryVolume, change->fadeTime);
        break;
    case 1:
        bus->SetVolume(AudexDSPGeneralParameter::BusRoutingWet, change->wetVolume, change->fadeTime);
        break;
    case 2:
        bus->SetVolume(AudexDSPGeneralParameter::BusRoutingDry, change->dryVolume, change->fadeTime);
        bus->SetVolume(AudexDSPGeneralParameter::BusRoutingWet, change->wetVolume, change->fadeTime);
        break;
    default:
        Log(4, "Minibus system doesn't support property %d\n", change->routingType);
        break;
    }
}

// Volumes are set without a fade but still need the next Update to be heard. A null effect pointer
// does not remove the installed one.
void MiniBusManager::SetDSPGeneralParameter(AudexDSPGeneralParameters const& p)
{
    MutexLock lock(ManagerMutex());
    CustomDSP* effects[2] = {p.aux1Dsp, p.aux2Dsp};
    float dry[2] = {p.aux1DryVolume, p.aux2DryVolume};
    float wet[2] = {p.aux1WetVolume, p.aux2WetVolume};
    for (int i = 0; i < 2; ++i) {
        if (!mAux[i])
            continue;
        mAux[i]->SetDSP(effects[i]);
        mAux[i]->SetVolume(AudexDSPGeneralParameter::BusRoutingDry, dry[i], 0.0f);
        mAux[i]->SetVolume(AudexDSPGeneralParameter::BusRoutingWet, wet[i], 0.0f);
    }
}

void MiniBusManager::GetDSPGeneralParameter(AudexDSPGeneralParameters& p)
{
    MutexLock lock(ManagerMutex());
    p.aux1Dsp = mAux[0] ? mAux[0]->GetDSP() : nullptr;
    p.aux2Dsp = mAux[1] ? mAux[1]->GetDSP() : nullptr;
    p.aux1DryVolume = mAux[0] ? mAux[0]->GetVolume(0) : 0.0f;
    p.aux1WetVolume = mAux[0] ? mAux[0]->GetVolume(1) : 0.0f;
    p.aux2DryVolume = mAux[1] ? mAux[1]->GetVolume(0) : 0.0f;
    p.aux2WetVolume = mAux[1] ? mAux[1]->GetVolume(1) : 0.0f;
}

void MiniBusManager::SetDSPGeneralParameteri(char const* busName, int param, int value)
{
    MutexLock lock(ManagerMutex());
    MiniAuxBus* bus = FindAux(busName);
    if (!bus) {
        Log(4, "%s\n", "Trying to set parameter to invalid or unused bus");
        return;
    }
    if (param == 0 && value == 0)
        bus->RemoveDSP();
    else
        Log(4, "Bus parameter %d doesn't exist\n", param);
}

// The output is left unchanged for an unknown bus or parameter, so the caller should initialise
// it.
void MiniBusManager::GetDSPGeneralParameteri(char const* busName, int param, int& out)
{
    MutexLock lock(ManagerMutex());
    MiniAuxBus* bus = FindAux(busName);
    if (!bus) {
        Log(4, "%s\n", "Trying to get parameter from invalid or unused bus.");
        return;
    }
    if (param == 0)
        out = bus->GetDSPPresence() ? 1 : 0;
    else
        Log(4, "Bus parameter %d doesn't exist\n", param);
}

void MiniBusManager::GetDSPGeneralParameterf(char const* busName, int param, float& out)
{
    MutexLock lock(ManagerMutex());
    MiniAuxBus* bus = FindAux(busName);
    if (!bus) {
        Log(4, "%s\n", "Trying to get parameter from invalid or unused bus.");
        return;
    }
    // The parameter doubles as the volume type: 0 is dry, 1 is wet.
    if (param == 0 || param == 1)
        out = bus->GetVolume(param);
    else
        Log(4, "Bus parameter %d doesn't exist\n", param);
}

// The step must be in the same time unit as the fade times given to SetVolume.
void MiniBusManager::Update(float dt)
{
    MutexLock lock(ManagerMutex());
    for (MiniAuxBus* aux : mAux)
        if (aux)
            aux->Update(dt);
}

// Effects already installed are not configured again, so the rate should be set before them.
void MiniBusManager::SetDriverSampleRate(int rate) { MiniBus::s_driverSampleRate = rate; }

} // namespace audex
