/*
 * Drives the engine's periodic work: loading or retiring queued data sources, and advancing
 * faders, 3D, DSP and emitters. New objects wait in pending containers, and each update first
 * merges them into the live ones under both write gates, live gate before pending gate. Objects
 * due to die are detached under the write gate, so lookups can't meet a half-removed entry.
 * Suspend and Resume keep a nesting count that makes both updates return early while it is above
 * zero.
 */
#include "audex/core/AudexEngineInternal.h"
#include "audex/core/AudexLog.h"
#include "audex/core/DataObj.h"
#include "audex/emitter/EmitterObj.h"
#include "audex/emitter/PriorityBankManager.h"
#include "audex/mixer/DriverInterface.h"

namespace audex {

void AudexEngineInternal::UpdateSources()
{
    if (mSuspension.load() > 0)
        return;
    {
        WriteAccess gate(mDataGate);
        WriteAccess pending(mPendingDataGate);
        // Merge copies the pointers and leaves the source filled, so the pending container must
        // then forget them. Clearing it would delete objects that mData now holds.
        if (!mPendingData.Empty()) {
            mData.Merge(&mPendingData);
            mPendingData.Forget();
        }
    }
    size_t n;
    {
        MutexLock lock(mQueueMutex);
        // The count is fixed up front, so sources queued during this pass wait for the next call
        // and can't keep the loop running.
        n = mQueue.size();
    }
    for (size_t i = 0; i < n; ++i) {
        DataObj* data = nullptr;
        mDataGate.GetWriteAccess();
        {
            MutexLock lock(mQueueMutex);
            if (!mQueue.empty()) {
                data = mQueue.front();
                mQueue.pop_front();
            }
        }
        if (!data) {
            mDataGate.ReleaseWriteAccess();
            break;
        }
        if (data->ShouldDie()) {
            DataObj* detached = DetachDataObject(data->id);
            // Bumped before the gate opens, so no lookup can take the fast path to it.
            if (detached)
                BumpStamp(detached->stampSlot);
            mDataGate.ReleaseWriteAccess();
            if (detached)
                ReleaseDatasource(detached);
            continue;
        }
        {
            MutexLock lock(mQueueMutex);
            data->queuedForUpdate = false;
        }
        mDataGate.ReleaseWriteAccess();
        // A load may take long, so it runs under read access, which lets other readers through.
        ReadAccess gate(mDataGate);
        data->Update();
    }
}

void AudexEngineInternal::UpdateEmitters(float dt)
{
    {
        MutexLock lock(mGeneralMutex);
        if (mSuspension.load() > 0)
            return;
        // Written as a negation so that NaN, which fails every comparison, becomes zero along with
        // negative steps.
        if (!(dt >= 0.0f))
            dt = 0.0f;
        // After a stall of 0.5 s the faders and emitters advance by 0.1 s only.
        if (dt > 0.1f)
            dt = 0.1f;
        Update3D();
        UpdateDSP(dt);
        mMasterFader.Advance(dt);
        float master = mMasterFader.Value();
        for (int g = 0; g < k_nAudexGroupCount; ++g) {
            mGroupFaders[g].Advance(dt);
            mGroupGains[g] = master * mGroupFaders[g].Value();
        }
    }
    {
        WriteAccess gate(mEmitterGate);
        WriteAccess pending(mPendingEmitterGate);
        if (!mPendingEmitters.Empty()) {
            mEmitters.Merge(&mPendingEmitters);
            mPendingEmitters.Forget();
        }
    }
    {
        ReadAccess gate(mEmitterGate);
        for (auto& entry : mEmitters) {
            EmitterObj* e = static_cast<EmitterObj*>(entry.second);
            // The mask keeps the index within 0 to 31: group 35 uses slot 3, and -1 uses slot 31.
            unsigned g = static_cast<unsigned>(e->GetGroup()) & 31u;
            e->SetGainModifier(mGroupGains[g]);
            e->Update(dt);
        }
        // Dying emitters are only collected here, because detaching needs write access and would
        // change the map under this loop.
        for (auto& entry : mEmitters) {
            EmitterObj* e = static_cast<EmitterObj*>(entry.second);
            if (e->ShouldDie())
                mDying.push_back(e);
        }
        if (mBanks)
            mBanks->Update();
    }
    if (!mDying.empty()) {
        WriteAccess gate(mEmitterGate);
        while (!mDying.empty()) {
            EmitterObj* e = DetachEmitterObject(mDying.back()->id);
            mDying.pop_back();
            KillEmitter(e);
        }
    }
}

void AudexEngineInternal::Suspend()
{
    Log(2, "%s\n", "Suspend");
    if (!mDriver)
        return;
    MutexLock lock(mGeneralMutex);
    // Only the step from 0 to 1 reaches the driver, and Resume mirrors it from 1 to 0, so two
    // Suspend calls need two Resume calls. Without a driver the count stays as it is.
    if (mSuspension.load() == 0)
        mDriver->Suspend();
    mSuspension.fetch_add(1);
}

void AudexEngineInternal::Resume()
{
    Log(2, "%s\n", "Resume");
    if (mSuspension.load() < 1)
        Log(1, "%s\n", "Trying to resume a non-suspended engine");
    if (!mDriver)
        return;
    MutexLock lock(mGeneralMutex);
    int count = mSuspension.load();
    if (count > 1) {
        mSuspension.store(count - 1);
    } else if (count == 1) {
        mDriver->Resume();
        mSuspension.store(0);
    }
}

bool AudexEngineInternal::IsSuspended()
{
    MutexLock lock(mGeneralMutex);
    return mSuspension.load() > 0;
}

} // namespace audex
