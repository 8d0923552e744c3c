#pragma once
// A data source: one loaded sound (a stream and the decoder that reads it), the format of its
// decoded audio, its group and priority bank, and the ids of the emitters playing it. States:
// 0 ready, 3 waiting for its deferred load, 4 dying, -1 failed.
#include <cstdint>
#include <list>

#include "audex/core/AudexNew.h"
#include "audex/core/AudexTypes.h"
#include "audex/core/Handlable.h"

namespace audex {

class StreamInterface;
class DecoderInterface;

class DataObj : public Handlable {
public:
    DataObj(int64_t id, int group, TrackParams const& params, StreamInterface* stream,
            DecoderInterface* decoder, int state, int loadKind);
    ~DataObj() override = default;

    // The deferred load (run by the source update).
    void Update();
    bool IsReady();
    int GetState();
    bool ShouldDie();
    void NeedToDie();
    void RegisterEmitter(int64_t id);
    void UnregisterEmitter(int64_t id);
    float GetDuration();
    int GetGroup();
    bool IsGroup(unsigned mask);
    DataHandleUserData GetUserData();
    void SetUserData(DataHandleUserData const& data);
    void PrintDebug();
    int EmitterCount();
    bool HasEmitters();
    int64_t LastEmitterId();

    int32_t group;
    int32_t priorityBankId = 0;
    int32_t uid = -1;
    TrackParams trackParams;
    StreamInterface* stream;
    DecoderInterface* decoder;
    std::list<int64_t, AudexAllocator<int64_t>> emitterIds;
    DataHandleUserData userData;
    bool queuedForUpdate = false;
    bool needToDie = false;
    int32_t loadKind = 0;

private:
    int LoadStreamed();
    int LoadIntoMemory();
    int LoadRaw();

    int32_t mState;
    Mutex mStateMutex;
};

} // namespace audex
