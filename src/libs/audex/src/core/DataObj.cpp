/*
 * Holds one audio source, a stream with the decoder that reads it, and takes it from waiting
 * (state 3) to ready (0) or failed (-1). Update does the load on the calling thread, in the way
 * loadKind selects: from the original stream, from a copy of it in memory, or fully decoded. The
 * mutex guards the fields and mStateMutex guards mState alone, so the state can be read during a
 * long load. Where both are held, mutex is taken first.
 */
#include "audex/core/DataObj.h"

#include <algorithm>
#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/decoder/DecoderRaw.h"

namespace audex {

DataObj::DataObj(int64_t id_, int group_, TrackParams const& params, StreamInterface* stream_,
                 DecoderInterface* decoder_, int state, int loadKind_)
    : group(group_), trackParams(params), stream(stream_), decoder(decoder_),
      loadKind(loadKind_), mState(state)
{
    id = id_;
    queuedForUpdate = state == 3;
}

bool DataObj::IsReady()
{
    MutexLock lock(mStateMutex);
    return mState == 0;
}

int DataObj::GetState()
{
    MutexLock lock(mStateMutex);
    return mState;
}

bool DataObj::ShouldDie()
{
    // GetState lets go of mStateMutex before mutex is taken, which keeps the lock order used by
    // Update. A source dies when it has neither emitters nor references, when it was told to, or
    // when its load failed.
    int state = GetState();
    MutexLock lock(mutex);
    return (emitterIds.empty() && refCount == 0) || needToDie || state == -1;
}

void DataObj::NeedToDie()
{
    {
        MutexLock lock(mutex);
        // The flag stays set even if a load that is just finishing overwrites state 4, so
        // ShouldDie still reports true.
        needToDie = true;
    }
    MutexLock lock(mStateMutex);
    mState = 4;
}

void DataObj::RegisterEmitter(int64_t emitterId)
{
    MutexLock lock(mutex);
    emitterIds.push_back(emitterId);
}

void DataObj::UnregisterEmitter(int64_t emitterId)
{
    MutexLock lock(mutex);
    auto it = std::find(emitterIds.begin(), emitterIds.end(), emitterId);
    if (it != emitterIds.end())
        emitterIds.erase(it);
}

int DataObj::EmitterCount()
{
    MutexLock lock(mutex);
    return static_cast<int>(emitterIds.size());
}

bool DataObj::HasEmitters() { return EmitterCount() > 0; }

int64_t DataObj::LastEmitterId()
{
    MutexLock lock(mutex);
    return emitterIds.empty() ? -1 : emitterIds.back();
}

float DataObj::GetDuration()
{
    // Until the load is done trackParams may be incomplete, so the answer is 0 and the caller
    // isn't held up by the loader's lock.
    if (!IsReady()) {
        Log(4, "Current data source state doesn't allow %s calls\n", "GetDuration");
        return 0.0f;
    }
    MutexLock lock(mutex);
    if (trackParams.samplingRate <= 0)
        return 0.0f;
    // The sample count is read as unsigned. For example, 96000 samples at 48000 Hz give 2.0 s.
    return static_cast<float>(static_cast<uint32_t>(trackParams.numSamples)) /
           static_cast<float>(trackParams.samplingRate);
}

int DataObj::GetGroup()
{
    MutexLock lock(mutex);
    return group;
}

bool DataObj::IsGroup(unsigned mask)
{
    // Group 5 matches mask 0x20. Groups whose low byte is 32 or more, such as -1 (255), match no
    // mask, and the range test also prevents a shift beyond the mask's width.
    unsigned g = static_cast<unsigned>(GetGroup()) & 0xFFu;
    return g < 32 && (mask & (1u << g)) != 0;
}

DataHandleUserData DataObj::GetUserData()
{
    MutexLock lock(mutex);
    return userData;
}

void DataObj::SetUserData(DataHandleUserData const& data)
{
    MutexLock lock(mutex);
    userData = data;
}

void DataObj::PrintDebug()
{
    // Fetched before locking, because GetDuration takes mutex itself.
    float duration = GetDuration();
    MutexLock lock(mutex);
    char const* rule = "###############################################################################";
    Log(1, "%s\n", rule);
    Log(1, "%s\n", "############################      Data Source      ############################");
    Log(1, "%s\n", rule);
    Log(1, "%s\n", "#");
    Log(1, "#    Data source Id : %lld\n", static_cast<long long>(id));
    Log(1, "%s\n", "#");
    Log(1, "#    Stream : %d\n", stream ? stream->GetType() : -1);
    Log(1, "#    Decoder : %d\n", decoder ? decoder->GetType() : -1);
    Log(1, "%s\n", "#");
    Log(1, "#    Sampling Rate : %d\n", trackParams.samplingRate);
    Log(1, "#    Channels : %d\n", trackParams.numChannels);
    Log(1, "#    Bits per sample(per channel) : %d\n", trackParams.bitsPerSample);
    Log(1, "#    Duration : %4.3f s\n", static_cast<double>(duration));
    Log(1, "%s\n", "#");
    Log(1, "#    GroupId : %d\n", group);
    Log(1, "#    Reference count : %d\n", refCount);
    Log(1, "#    Active Emitter : %d\n", static_cast<int>(emitterIds.size()));
    Log(1, "%s\n", "#");
    Log(1, "%s\n", rule);
}

void DataObj::Update()
{
    // A quick exit that doesn't wait for mutex. The state is tested again under the lock, since
    // another thread may have finished the load meanwhile.
    if (GetState() == 0)
        return;
    MutexLock lock(mutex);
    if (GetState() != 3)
        return;
    int result = 0;
    switch (loadKind) {
    case 0:
        result = LoadStreamed();
        break;
    case 1:
        result = LoadIntoMemory();
        break;
    case 2:
        result = LoadRaw();
        break;
    // An unlisted loadKind loads nothing and leaves result at 0, so the source becomes ready as
    // constructed.
    default:
        break;
    }
    MutexLock stateLock(mStateMutex);
    mState = result;
}

int DataObj::LoadStreamed()
{
    if (!stream || !decoder)
        return -1;
    // The cursors are opened just to read the track parameters. If none can be opened, those given
    // to the constructor stand and the channel test below judges them.
    if (StreamCursorInterface* sc = stream->CreateNewCursor()) {
        if (DecoderCursorInterface* dc = decoder->CreateNewCursor(sc)) {
            trackParams = dc->GetTrackParams();
            decoder->DestroyCursor(dc);
        }
        stream->DestroyCursor(sc);
    }
    if (trackParams.numChannels <= 0) {
        Log(2, "%s\n", "Unable to load data source");
        return -1;
    }
    return 0;
}

int DataObj::LoadIntoMemory()
{
    if (!stream || !decoder || stream->Size() <= 0)
        return -1;
    int32_t size = stream->Size();
    unsigned char* buffer = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(size)));
    if (!buffer)
        return -1;
    StreamCursorInterface* sc = stream->CreateNewCursor();
    if (!sc) {
        AudexFree(buffer);
        return -1;
    }
    int32_t got = sc->Read(buffer, size);
    stream->DestroyCursor(sc);
    // A partial read counts as failure, as the decoder would run into bytes that were never
    // filled.
    if (got < size) {
        AudexFree(buffer);
        return -1;
    }
    StreamMemoryBufferParams params{buffer, size, false, true};
    StreamInterface* memory = New<StreamMemoryBuffer>(&params);
    if (!memory) {
        AudexFree(buffer);
        return -1;
    }
    // From here the memory stream owns buffer and replaces the original. A failure further down
    // returns -1 with the new stream already in place.
    Delete(stream);
    stream = memory;
    sc = stream->CreateNewCursor();
    if (!sc)
        return -1;
    DecoderCursorInterface* dc = decoder->CreateNewCursor(sc);
    int result = -1;
    if (dc) {
        trackParams = dc->GetTrackParams();
        decoder->DestroyCursor(dc);
        result = 0;
    }
    stream->DestroyCursor(sc);
    return result;
}

int DataObj::LoadRaw()
{
    if (!stream || !decoder)
        return -1;
    StreamCursorInterface* sc = stream->CreateNewCursor();
    if (!sc)
        return -1;
    DecoderCursorInterface* dc = decoder->CreateNewCursor(sc);
    if (!dc) {
        stream->DestroyCursor(sc);
        return -1;
    }
    trackParams = dc->GetTrackParams();
    int frameBytes = trackParams.numChannels * (trackParams.bitsPerSample / 8);
    // Widened to 64 bits before multiplying, so a long track can't overflow ahead of the range
    // test. 48000 samples of 16-bit stereo come to 48000 * 4 = 192000 bytes.
    int64_t size = static_cast<int64_t>(trackParams.numSamples) * frameBytes;
    unsigned char* buffer = nullptr;
    if (size >= 1 && size <= INT32_MAX)
        buffer = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(size)));
    if (!buffer) {
        decoder->DestroyCursor(dc);
        stream->DestroyCursor(sc);
        return -1;
    }
    int got = dc->Decode(buffer, static_cast<int>(size));
    // The decoder cursor goes first because it was created on top of the stream cursor.
    decoder->DestroyCursor(dc);
    stream->DestroyCursor(sc);
    if (got < 1) {
        AudexFree(buffer);
        return -1;
    }
    // A short decode describes only what was decoded, never the uninitialised tail.
    if (got < size) {
        // Cuts back to whole frames: 1002 bytes at 4 bytes per frame become 1000, or 250 samples.
        got -= got % frameBytes;
        trackParams.numSamples = got / frameBytes;
        if (got < 1) {
            AudexFree(buffer);
            return -1;
        }
    }
    StreamMemoryBufferParams params{buffer, got, false, true};
    StreamInterface* memory = New<StreamMemoryBuffer>(&params);
    // Built after the trim above, so the raw decoder is given the corrected sample count.
    DecoderInterface* raw = New<DecoderRaw>(&trackParams);
    if (!memory || !raw) {
        // Once the memory stream exists it owns buffer, so deleting it frees both. Freeing buffer
        // as well would release it twice.
        if (memory)
            Delete(memory);
        else
            AudexFree(buffer);
        Delete(raw);
        return -1;
    }
    // The old pair is dropped only when both replacements exist, so earlier failures leave the
    // source's stream and decoder as they were.
    Delete(stream);
    Delete(decoder);
    stream = memory;
    decoder = raw;
    return 0;
}

} // namespace audex
