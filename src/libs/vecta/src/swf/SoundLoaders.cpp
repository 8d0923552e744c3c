// The sound tags: DefineSound, StartSound, SoundStreamHead(2) and SoundStreamBlock, and the
// handler hook they feed.
#include <cstring>

#include "vecta/core/Log.h"
#include "vecta/swf/AdpcmDecoder.h"
#include "vecta/swf/MovieDefinitionSub.h"
#include "vecta/swf/SoundHandler.h"
#include "vecta/swf/SoundLoaders.h"
#include "vecta/swf/SoundSample.h"
#include "vecta/swf/StartSoundTag.h"
#include "vecta/swf/Stream.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {
namespace {

// The installed handler, or null for no sound. It is not destroyed here.
SoundHandler* s_sound_handler = nullptr;

// The bytes from the stream position to the end of the open tag.
void copyRestOfTag(Stream* in, array<std::uint8_t>* out)
{
    out->clear();
    while (tagHasMore(in))
        out->push_back(in->readU8());
}

} // namespace

void set_sound_handler(SoundHandler* handler)
{
    s_sound_handler = handler;
}

// Gives the handler only while it reports itself active, so streaming code treats an inactive
// handler as none. getInstalledSoundHandler skips that test.
SoundHandler* getSoundHandler()
{
    return s_sound_handler && s_sound_handler->isActive() ? s_sound_handler : nullptr;
}

SoundHandler* getInstalledSoundHandler()
{
    return s_sound_handler;
}

int get_sample_rate(int index)
{
    static int const kRates[4] = {5512, 11025, 22050, 44100};
    // The mask keeps the index within the table: 3 gives 44100, and 5 would wrap to 11025.
    return kRates[index & 3];
}

// Each sample stands for one sound in the handler, so the sound goes when the sample does.
SoundSample::~SoundSample()
{
    if (s_sound_handler)
        s_sound_handler->deleteSound(mSoundId);
}

void StartSoundTag::execute(Character*)
{
    if (!s_sound_handler)
        return;
    if (mStop)
        s_sound_handler->stopSound(mSoundId);
    else
        s_sound_handler->playSound(mSoundId, mLoopCount);
}

// Registers an event sound with the handler under the movie's id. ADPCM is decoded to 16-bit
// samples first; other formats are passed on as their raw bytes.
void define_sound_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int id = in->readU16();
    int format = static_cast<int>(in->readUInt(4));
    int rate = static_cast<int>(in->readUInt(2));
    bool sixteenBits = in->readBool();
    bool stereo = in->readBool();
    std::uint32_t sampleCount = in->readU32();
    // With no handler the sample is not registered either. The unread rest of the tag is passed
    // over when readTag closes it.
    if (!s_sound_handler)
        return;
    array<std::uint8_t> data;
    if (format == SoundHandler::kADPCM) {
        // Every sample after a packet's first costs at least two bits per channel, so a
        // count the tag cannot hold is cut to what it can.
        int channels = stereo ? 2 : 1;
        long long bytesLeft = static_cast<long long>(in->getTagEndPosition()) - in->getPosition();
        long long possible = bytesLeft > 0 ? bytesLeft * 4 + 4096 : 0;
        // The sound's bytes are counted in an int.
        long long const most = 0x7FFFFFFF / (2 * channels);
        // First the estimate from the tag's size: 100 bytes allow 100 * 4 + 4096 = 4496 samples.
        // Then the limit from the byte count: at most 1073741823 samples in mono, or 536870911 in
        // stereo.
        possible = possible < most ? possible : most;
        if (sampleCount > possible) {
            logError("define_sound_loader: %u ADPCM samples cannot fit in %lld bytes\n", sampleCount, bytesLeft);
            sampleCount = static_cast<std::uint32_t>(possible);
        }
        array<std::int16_t> samples;
        int decoded = decodeAdpcm(in, &samples, static_cast<int>(sampleCount), stereo, in->getTagEndPosition());
        // The handler must be told the number of samples that really came out, not the number
        // declared.
        if (static_cast<std::uint32_t>(decoded) < sampleCount) {
            logError("define_sound_loader: ADPCM data ends after %d of %u samples\n", decoded, sampleCount);
            sampleCount = static_cast<std::uint32_t>(decoded);
        }
        data.resize(samples.size() * 2);
        for (int i = 0; i < samples.size(); ++i) {
            auto v = static_cast<std::uint16_t>(samples[i]);
            // Low byte first: the sample -2 is 0xFFFE and is stored as FE, FF.
            data[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            data[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        format = SoundHandler::kNative16;
    } else {
        copyRestOfTag(in, &data);
        // 16-bit raw data already has the layout the ADPCM branch writes, so relabeling it is
        // enough.
        if (format == SoundHandler::kRawLittleEndian && sixteenBits)
            format = SoundHandler::kNative16;
    }
    int soundId = s_sound_handler->createSound(data.data(), data.size(), static_cast<int>(sampleCount),
                                               format, get_sample_rate(rate), stereo);
    // From here the sample owns soundId. If the target does not keep it, as a sprite does not,
    // releasing this pointer deletes the sound again.
    smart_ptr<SoundSample> sample(create<SoundSample>(target->getPlayer(), soundId));
    target->addSoundSample(id, sample.get_ptr());
}

// Reads the playback options of a sound start. A field whose flag is clear is not in the data and
// keeps the value it had.
void SoundInfo::read(Stream* in)
{
    in->readUInt(2);
    syncStop = in->readBool();
    syncNoMultiple = in->readBool();
    hasEnvelope = in->readBool();
    hasLoops = in->readBool();
    hasOutPoint = in->readBool();
    hasInPoint = in->readBool();
    // The fields come in the reverse order of their flags. A flags byte of 0x05 means loops and an
    // in point: the 32-bit in point is read first, then the 16-bit loop count.
    if (hasInPoint)
        inPoint = in->readU32();
    if (hasOutPoint)
        outPoint = in->readU32();
    if (hasLoops)
        loopCount = in->readU16();
    envelope.clear();
    if (hasEnvelope) {
        int count = in->readU8();
        // The count is one byte from the data, so the loop also ends where the tag does.
        for (int i = 0; i < count && tagHasMore(in); ++i) {
            SoundEnvelopePoint p;
            p.position = in->readU32();
            p.left = in->readU16();
            p.right = in->readU16();
            envelope.push_back(p);
        }
    }
}

// Adds a record that starts or stops a sound at the current frame. The sound has to be defined
// earlier in the movie, because the lookup happens now and not at playback.
void start_sound_loader(Stream* in, int, MovieDefinitionSub* target)
{
    int id = in->readU16();
    SoundSample* sample = target->getSoundSample(id);
    if (!sample) {
        // Without a handler define_sound_loader registers nothing, so a missing sample is then
        // expected and not logged.
        if (s_sound_handler)
            logError("start_sound_loader: sound_id %d is not defined\n", id);
        return;
    }
    auto* record = create<StartSoundTag>();
    // The record keeps the handler's id for the sound, not the movie's id, since
    // StartSoundTag::execute talks to the handler directly.
    record->mSoundId = static_cast<std::uint16_t>(sample->getSoundId());
    SoundInfo info;
    info.read(in);
    record->mStop = info.syncStop;
    record->mLoopCount = info.loopCount;
    record->mEnvelope.swap(info.envelope);
    target->addExecuteTag(record);
}

// Opens the timeline's streaming sound. It is created empty, and sound_stream_block_loader appends
// the data block by block.
void sound_stream_head_loader(Stream* in, int, MovieDefinitionSub* target)
{
    in->readU8(); // playback settings
    int format = static_cast<int>(in->readUInt(4));
    int rate = static_cast<int>(in->readUInt(2));
    in->readUInt(1); // sample size
    bool stereo = in->readBool();
    int sampleCount = in->readU16();
    if (format == SoundHandler::kMP3)
        in->readS16(); // latency seek
    SoundHandler* handler = getSoundHandler();
    if (!handler)
        return;
    // Kept in the target so later blocks can find the sound and ~MovieDefinitionSub can delete it.
    target->mStreamSoundId = handler->createSound(nullptr, 0, sampleCount, format, get_sample_rate(rate), stereo);
    target->mStreamSoundFormat = format;
}

void sound_stream_block_loader(Stream* in, int, MovieDefinitionSub* target)
{
    // No stream head created a sound, so there is nothing to append to.
    if (target->mStreamSoundId < 0)
        return;
    // The first block fixes the frame at which the stream starts; later blocks leave it.
    if (target->mStreamSoundStartFrame == -1)
        target->mStreamSoundStartFrame = target->getLoadingFrame();
    // MP3 blocks begin with a sample count and a seek offset, which are not part of the sound
    // data.
    if (target->mStreamSoundFormat == SoundHandler::kMP3) {
        in->readU16();
        in->readS16();
    }
    array<std::uint8_t> data;
    copyRestOfTag(in, &data);
    if (data.empty())
        return;
    if (SoundHandler* handler = getSoundHandler())
        handler->appendSound(target->mStreamSoundId, data.data(), data.size());
}

} // namespace vecta
