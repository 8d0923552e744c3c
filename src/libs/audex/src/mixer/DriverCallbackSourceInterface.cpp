/*
 * Plays one voice's queued 16-bit PCM into a shared stereo int mix. The client polls NeedData and
 * calls UploadData, which fills the ring slot at mWriteIndex; FillBuffer consumes from mReadIndex
 * and marks finished slots free. It mixes directly when the step is exactly one source frame per
 * output frame and interpolates otherwise. Gains, pitch, steps and fractions are fixed point, with
 * 16384 meaning 1.0. mState is 0 when fresh, 1 playing, 2 paused, 3 stopped and -1 unusable. The
 * fill helpers rely on FillBuffer holding mVoiceMutex.
 */
#include "audex/mixer/DriverCallbackSourceInterface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audex/core/AudexLog.h"
#include "audex/mixer/DriverCallbackInterface.h"
#include "audex/mixer/MiniBus.h"

namespace audex {

ListenerParameters DriverCallbackSourceInterface::s_listenerParameters = DefaultListener();
float DriverCallbackSourceInterface::s_dopplerFactor = 1.0f;
float DriverCallbackSourceInterface::s_alteredSpeedOfSound = 343.3f;
int32_t DriverCallbackSourceInterface::s_distanceModel = 4;
int32_t DriverCallbackSourceInterface::s_enable3dSimulation = 0;
float DriverCallbackSourceInterface::s_tweakParameters[18] = {};

// Copies the driver's settings into statics shared by all sources, so one call before mixing
// serves every voice.
void DriverCallbackSourceInterface::Set3DParameters(ListenerParameters const& listener,
                                                    Audex3DGeneralParameters const& general)
{
    s_listenerParameters = listener;
    s_dopplerFactor = general.dopplerFactor;
    s_distanceModel = general.distanceModel;
    s_enable3dSimulation = general.enable3DSimulation;
    std::memcpy(s_tweakParameters, general.tweak, sizeof s_tweakParameters);
    // Folds the Doppler factor into the speed of sound: 343.3 with factor 2 becomes 171.65. A
    // factor of zero or less keeps the plain speed and avoids the division.
    s_alteredSpeedOfSound = general.dopplerFactor > 0.0f ? general.speedOfSound / general.dopplerFactor
                                                         : general.speedOfSound;
}

DriverCallbackSourceInterface::DriverCallbackSourceInterface(void* trackParams, void* sourceConfig,
                                                             unsigned sourceId)
    : mSourceId(static_cast<int32_t>(sourceId))
{
    if (trackParams) {
        TrackParams const* t = static_cast<TrackParams const*>(trackParams);
        mChannels = t->numChannels;
        mSamplingRate = t->samplingRate;
        mBits = t->bitsPerSample;
        mNumFrames = t->numSamples;
    }
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes.
    mBytesPerFrame = mChannels * (mBits / 8);
    // Three milliseconds of frames at the source's own rate, truncated: 44100 Hz gives 132. It
    // sets the length of gain ramps and fade-outs.
    mRampLength = static_cast<int32_t>(static_cast<double>(mSamplingRate) * 0.003);
    // The first int32_t of the configuration is the number of ring slots; without a configuration
    // it is 3.
    mBufferCount = sourceConfig ? *static_cast<int32_t const*>(sourceConfig) : 3;
    mStep = mTargetPitch = mCurrentPitch = 16384;
    mPitchStep = mAppliedLeft = mAppliedRight = mState = 0;
}

DriverCallbackSourceInterface::~DriverCallbackSourceInterface() { Cleanup(); }

// Builds the ring and derives the rate and pitch limits. The driver's sample rate and callback
// period must be set beforehand, because they are read here and the results are kept.
void DriverCallbackSourceInterface::Init()
{
    MutexLock lock(mVoiceMutex);
    mTargetPitch = 16384;
    mUserGain = 16384;
    mRateRatio = static_cast<float>(mSamplingRate) / static_cast<float>(s_driverSampleRate);
    m3D = Emitter3DState{};
    mReadIndex = mWriteIndex = 0;
    // The period is in units of 1/16384 second. A period of 256 gives 0.25 / 0.0159375, a limit of
    // about 15.7 source frames per output frame.
    mMaxStep = 0.25f / (static_cast<float>(s_driverCallbackPeriod) * 1.02f / 16384.0f);
    // Dividing by 2.9 leaves room for Doppler: at the highest user pitch, Doppler can still raise
    // the step 2.9 times before FillBuffer clamps it.
    mMaxUserPitch = mRateRatio > 0.0f ? mMaxStep / mRateRatio / 2.9f : 0.0f;
    int wanted = mBufferCount;
    int got = 0;
    try {
        if (wanted > 0)
            mRing.assign(static_cast<size_t>(wanted), DriverBuffer{});
        got = static_cast<int>(mRing.size());
    } catch (...) {
        got = 0;
    }
    if (got < wanted)
        Log(3, "Could not allocate all buffer for source % d : %d allocated on %d\n", mSourceId, got,
            wanted);
    mBufferCount = got;
    // Without slots the source is unusable; Play, NeedData and UploadData all refuse state -1.
    if (got <= 0)
        mState = -1;
    mByteOffset = 0;
}

void DriverCallbackSourceInterface::Cleanup()
{
    mRing.clear();
    mRing.shrink_to_fit();
}

// Empties the queue by marking the slots free. The sample memory is not released, since slots hold
// only pointers to the uploader's data.
void DriverCallbackSourceInterface::FreeAllBuffer()
{
    for (DriverBuffer& b : mRing)
        b.free = true;
    mReadIndex = mWriteIndex = 0;
}

void DriverCallbackSourceInterface::Play()
{
    MutexLock lock(mVoiceMutex);
    if (mState != -1)
        mState = 1;
}

void DriverCallbackSourceInterface::Pause()
{
    MutexLock lock(mVoiceMutex);
    if (mState == 1) {
        // With the applied gains at zero, a resumed voice ramps up from silence instead of jumping
        // to full level. The queue and read position are kept.
        mAppliedLeft = mAppliedRight = 0;
        mState = 2;
    }
}

void DriverCallbackSourceInterface::Stop()
{
    MutexLock lock(mVoiceMutex);
    if (mState == -1)
        return;
    mState = 3;
    FreeAllBuffer();
    mAppliedLeft = mAppliedRight = 0;
    mByteOffset = 0;
}

void DriverCallbackSourceInterface::Reset()
{
    MutexLock lock(mVoiceMutex);
    // A source whose ring could not be built stays at -1. One that lost only its work buffer still
    // has slots, so it becomes usable again here.
    if (mBufferCount <= 0)
        return;
    mState = 0;
    FreeAllBuffer();
    mByteOffset = 0;
}

// A playing voice with nothing queued is reported as 3, although mState stays 1. The next upload
// therefore resumes it without another Play.
int DriverCallbackSourceInterface::GetState()
{
    MutexLock lock(mVoiceMutex);
    if (mState == 1 && (mBufferCount <= 0 || mRing[static_cast<size_t>(mReadIndex)].free))
        return 3;
    return mState;
}

int DriverCallbackSourceInterface::GetByteOffset()
{
    MutexLock lock(mVoiceMutex);
    return mByteOffset;
}

void DriverCallbackSourceInterface::SetByteOffset(int offset)
{
    MutexLock lock(mVoiceMutex);
    // Changes only the reported counter; the read position in the queue does not move.
    mByteOffset = offset;
}

bool DriverCallbackSourceInterface::NeedData()
{
    MutexLock lock(mVoiceMutex);
    if (mState == -1 || mBufferCount <= 0)
        return false;
    // The write slot is still occupied when the ring is full, as mWriteIndex has then wrapped
    // round to the oldest queued slot.
    return mRing[static_cast<size_t>(mWriteIndex)].free;
}

void DriverCallbackSourceInterface::UploadData(void* data, int bytes)
{
    MutexLock lock(mVoiceMutex);
    if (mState == -1 || bytes <= 0 || mBufferCount <= 0)
        return;
    DriverBuffer& b = mRing[static_cast<size_t>(mWriteIndex)];
    if (!b.free) {
        Log(3, "Trying to upload to source %d, but no buffer free\n", mSourceId);
        return;
    }
    // Keeps the pointer and copies nothing, so the caller must leave the memory valid and
    // unchanged until the slot has been played or dropped.
    b.data = static_cast<unsigned char*>(data);
    b.size = b.uploadedSize = bytes;
    b.fraction = b.position = 0;
    b.free = false;
    mWriteIndex = (mWriteIndex + 1) % mBufferCount;
}

void DriverCallbackSourceInterface::SetGain(float gain)
{
    MutexLock lock(mVoiceMutex);
    if (gain > 1.0f)
        mUserGain = 16384;
    else if (!(gain >= 0.0f))
        mUserGain = 0;
    else
        mUserGain = static_cast<int32_t>(gain * 16384.0f);
}

float DriverCallbackSourceInterface::GetGain()
{
    MutexLock lock(mVoiceMutex);
    return static_cast<float>(mUserGain) / 16384.0f;
}

// Sets the pitch target within 1/16384 and mMaxUserPitch. NaN fails both comparisons' positive
// sense and takes the low limit. A playing voice glides to the target, while any other voice takes
// it at once.
void DriverCallbackSourceInterface::SetPitch(float pitch)
{
    MutexLock lock(mVoiceMutex);
    if (pitch > mMaxUserPitch) {
        Log(4, "Clamping a too high user pitch at %1.2f\n", static_cast<double>(mMaxUserPitch));
        mTargetPitch = static_cast<int32_t>(mMaxUserPitch * 16384.0f);
    } else if (!(pitch > 0.0f)) {
        Log(4, "Limiting a too low user pitch at %1.2f\n", 1.0 / 16384.0);
        mTargetPitch = 1;
    } else {
        mTargetPitch = static_cast<int32_t>(pitch * 16384.0f);
    }
    if (mState == 1) {
        float k = 1.0f;
        if (mSmoothedUpdateInterval > s_driverCallbackPeriod && mSmoothedUpdateInterval > 0)
            k = static_cast<float>(s_driverCallbackPeriod) / static_cast<float>(mSmoothedUpdateInterval);
        // Spreads the change over the fills expected before the next update. Going from 16384 to
        // 20480 with an update interval of 512 and a callback period of 128 gives k = 0.25, so
        // 1024 per fill over four fills.
        mPitchStep = static_cast<int32_t>(static_cast<float>(mTargetPitch - mCurrentPitch) * k);
    } else {
        mCurrentPitch = mTargetPitch;
    }
}

float DriverCallbackSourceInterface::GetPitch()
{
    MutexLock lock(mVoiceMutex);
    return static_cast<float>(mTargetPitch) / 16384.0f;
}

void DriverCallbackSourceInterface::Update(float dt)
{
    int32_t v = static_cast<int32_t>(dt * 16384.0f);
    // Moves an eighth of the way to the newest interval, which evens out jitter: from 0, an
    // interval of 256 gives 32 after one call. The unit matches s_driverCallbackPeriod.
    mSmoothedUpdateInterval += (v - mSmoothedUpdateInterval) >> 3;
}

// Stores emitter settings that the next fill reads. SourceRelative points to an int32_t, Position,
// Velocity and Direction to three floats, and the rest to one float.
void DriverCallbackSourceInterface::Set3DParameter(int id, void* value)
{
    MutexLock lock(mVoiceMutex);
    if (!value) {
        Log(4, "Remote IO source doesn't support property %d\n", id);
        return;
    }
    float const* f = static_cast<float const*>(value);
    switch (id) {
    case SourceRelative:
        m3D.sourceRelative = *static_cast<int32_t const*>(value);
        break;
    case MaxDistance:
        m3D.maxDistance = *f;
        break;
    case ReferenceDistance:
        m3D.referenceDistance = *f;
        break;
    case RolloffFactor:
        m3D.rolloffFactor = *f;
        break;
    case ConeInnerAngle:
        m3D.coneInnerAngle = *f;
        break;
    case ConeOuterAngle:
        m3D.coneOuterAngle = *f;
        break;
    case ConeOuterGain:
        m3D.coneOuterGain = *f;
        break;
    case Position:
        std::memcpy(m3D.position, f, sizeof m3D.position);
        break;
    case Velocity:
        std::memcpy(m3D.velocity, f, sizeof m3D.velocity);
        break;
    case Direction:
        std::memcpy(m3D.direction, f, sizeof m3D.direction);
        break;
    default:
        Log(4, "Remote IO source doesn't support property %d\n", id);
        break;
    }
}

// Property 0 is the one supported; its value is a bus name, and this source is attached to the bus
// with that name.
void DriverCallbackSourceInterface::SetDSPParameter(int id, void* value)
{
    if (id != 0) {
        Log(4, "DriverCallback source doesn't support property %d\n", id);
        return;
    }
    if (MiniBusManager* m = MiniBusManager::PeekInstance())
        m->AttachDataGeneratorToBus(MiniBusManager::BusIndexForName(static_cast<char const*>(value)),
                                    this);
}

// Adds up to frames stereo frames to mix without clearing it, so several voices can share the
// buffer. Pitch moves one glide step per call, then the final step is computed and picks the fill
// routine.
void DriverCallbackSourceInterface::FillBuffer(int* mix, int frames)
{
    MutexLock lock(mVoiceMutex);
    if (mState != 1 || mBufferCount <= 0 || mRing[static_cast<size_t>(mReadIndex)].free || frames <= 0)
        return;
    if (mCurrentPitch != mTargetPitch) {
        // Snaps to the target when less than one step remains, so the glide cannot overshoot: with
        // 500 left and a step of 1024 it lands exactly.
        if (std::abs(mTargetPitch - mCurrentPitch) < std::abs(mPitchStep))
            mCurrentPitch = mTargetPitch;
        else
            mCurrentPitch += mPitchStep;
        // A step of 0 would never get there.
        if (mPitchStep == 0)
            mCurrentPitch = mTargetPitch;
    }
    float doppler = 1.0f;
    // Only mono voices are positioned in 3D; TargetGains makes the same distinction.
    if (mChannels == 1)
        doppler = GetDopplerPitch(m3D, s_listenerParameters, s_dopplerFactor, s_alteredSpeedOfSound);
    float step = static_cast<float>(mCurrentPitch) / 16384.0f * mRateRatio * doppler;
    // Bounds the source data one block can consume, and with it the size of the work buffer.
    step = std::min(mMaxStep, step);
    mStep = static_cast<int32_t>(step * 16384.0f);
    // FillInterpolated divides by mStep, so it must not be zero.
    if (mStep <= 0)
        mStep = 1;
    if (mBits != 16 || (mChannels != 1 && mChannels != 2))
        return;
    // At exactly 1.0 each output frame is one source frame and nothing needs interpolating.
    if (mStep == 16384)
        FillDirect(mix, frames);
    else
        FillInterpolated(mix, frames);
}

// Stereo voices use the user gain on both sides. Mono voices multiply user, distance, directional
// and pan gains, shifting by 14 after each product to return to the 16384 scale.
void DriverCallbackSourceInterface::TargetGains(int& left, int& right)
{
    if (mChannels != 1) {
        left = right = mUserGain;
        return;
    }
    ListenerParameters const& l = s_listenerParameters;
    int dist = GetDistanceGain(m3D, l, s_distanceModel);
    int dir = GetDirectionalGain(m3D, l);
    int panL = 0, panR = 0;
    GetStereoPanning(m3D, l, &panL, &panR);
    // User gain 8192 and distance gain 8192 give 4096; a directional gain of 16384 leaves it at
    // 4096. The products are 64-bit so they cannot overflow before the shift.
    int g = static_cast<int>((static_cast<int64_t>(dir) * ((static_cast<int64_t>(mUserGain) * dist) >> 14)) >> 14);
    left = static_cast<int>((static_cast<int64_t>(panL) * g) >> 14);
    right = static_cast<int>((static_cast<int64_t>(panR) * g) >> 14);
}

// Plans a linear move from the applied gains to the targets over L frames, which avoids clicks.
// From 0 to 14400 over 144 frames the step is 100. A remainder lost in the division is picked up
// by the next block's ramp.
void DriverCallbackSourceInterface::PlanRamp(int targetLeft, int targetRight, int L, int& stepLeft,
                                             int& stepRight, int& rampFrames)
{
    stepLeft = stepRight = rampFrames = 0;
    // The very first block starts at the target gain, so the attack of a sound is not softened.
    if (!mGainInitialised) {
        mAppliedLeft = targetLeft;
        mAppliedRight = targetRight;
        mGainInitialised = true;
        return;
    }
    if (L <= 0)
        return;
    stepLeft = (targetLeft - mAppliedLeft) / L;
    stepRight = (targetRight - mAppliedRight) / L;
    rampFrames = L;
    // A difference smaller than L divides to 0 and would never be closed. Moving 1000 to 1100 over
    // 144 frames instead uses a step of 1 for 100 frames.
    if (stepLeft == 0 && targetLeft != mAppliedLeft) {
        stepLeft = targetLeft > mAppliedLeft ? 1 : -1;
        rampFrames = std::abs(targetLeft - mAppliedLeft);
    }
    if (stepRight == 0 && targetRight != mAppliedRight) {
        stepRight = targetRight > mAppliedRight ? 1 : -1;
        rampFrames = std::abs(targetRight - mAppliedRight);
    }
}

namespace {
// Per-frame gain application shared by the four fill routines. Frames are produced by the
// caller's sample source; gains move by their steps during the ramp and after the fade start.
struct GainRun {
    int appliedLeft;
    int appliedRight;
    int stepLeft;
    int stepRight;
    int rampFrames;
    // A value beyond the block length means that no fade takes place in this block.
    int fadeStart;
    int fadeLength;

    void BeforeFrame(int i)
    {
        // The fade step comes from the gains reached at this moment, not from the targets, so it
        // also fits a ramp that ended short. Division truncates, so non-negative gains do not fall
        // below zero.
        if (i == fadeStart && fadeLength > 0) {
            stepLeft = -std::abs(appliedLeft / fadeLength);
            stepRight = -std::abs(appliedRight / fadeLength);
        }
        if (i < rampFrames || i >= fadeStart) {
            appliedLeft += stepLeft;
            appliedRight += stepRight;
        }
    }
};

// A gain of up to 16384 times a 16-bit sample stays within 2^29, so int is wide enough.
inline int Scale(int gain, int sample) { return (gain * sample) >> 14; }
} // namespace

// Moves a slot's read position by a fixed-point amount. Fraction 8192 plus an advance of 24576 is
// 32768, which adds 2 frames and leaves fraction 0. The position may pass the slot's end;
// GetWorkData carries the excess over.
void DriverCallbackSourceInterface::AdvanceSlot(DriverBuffer& b, int64_t advance)
{
    int64_t fraction = b.fraction + advance;
    b.position += static_cast<int32_t>(fraction >> 14);
    b.fraction = static_cast<int32_t>(fraction & 16383);
}

// Copies up to bytes of queued samples into out, across slots if needed, and moves the read
// position by advance. The copy is longer than the advance because interpolation looks ahead, so
// the two are tracked separately. Returns the bytes copied, which is less than asked when the
// queue runs dry.
int DriverCallbackSourceInterface::GetWorkData(unsigned char* out, int bytes, int64_t advance)
{
    if (mRing[static_cast<size_t>(mReadIndex)].free)
        return 0;
    int copied = 0;
    int wanted = bytes;
    while (true) {
        DriverBuffer& b = mRing[static_cast<size_t>(mReadIndex)];
        int r = b.size - b.position * mBytesPerFrame;
        if (r < 0)
            r = 0;
        if (r > wanted) {
            std::memcpy(out + copied, b.data + b.position * mBytesPerFrame, static_cast<size_t>(wanted));
            copied += wanted;
            AdvanceSlot(b, advance);
            break;
        }
        std::memcpy(out + copied, b.data + b.position * mBytesPerFrame, static_cast<size_t>(r));
        copied += r;
        wanted -= r;
        AdvanceSlot(b, advance);
        int sizeFrames = b.size / mBytesPerFrame;
        int next = (mReadIndex + 1) % mBufferCount;
        DriverBuffer& nb = mRing[static_cast<size_t>(next)];
        // The copy reached the slot's end, but the play position is still inside it.
        if (b.position < sizeFrames) {
            // No slot follows, so the few frames left are given up and the voice runs dry.
            if (nb.free || next == mReadIndex) {
                b.free = true;
                mReadIndex = next;
            } else if (wanted >= mBytesPerFrame) {
                // Interpolating at the slot's last frame needs just one neighbour, the first frame
                // of the next slot. That slot's position stays put, so the frame is played later
                // as usual.
                std::memcpy(out + copied, nb.data, static_cast<size_t>(mBytesPerFrame));
                copied += mBytesPerFrame;
            }
            break;
        }
        // The distance past the end is carried into the next slot. Ending a 100-frame slot at
        // position 102 with fraction 4096 gives 36864, so the next slot starts at 2.25 frames.
        int64_t overshoot = b.fraction + static_cast<int64_t>(b.position - sizeFrames) * 16384;
        b.free = true;
        mReadIndex = next;
        advance = overshoot;
        if (nb.free || wanted <= 0)
            break;
    }
    mByteOffset += copied;
    return copied;
}

// Counts unplayed frames from the read slot on, up to n, and stops at the first free slot. Returns
// -1 when there is no ring.
int DriverCallbackSourceInterface::GetNbAvailableSamples(int n)
{
    if (mBufferCount <= 0)
        return -1;
    int sum = 0;
    for (int j = 0; j < mBufferCount; ++j) {
        DriverBuffer const& b = mRing[static_cast<size_t>((mReadIndex + j) % mBufferCount)];
        if (b.free)
            return sum;
        sum += b.size / mBytesPerFrame - b.position;
        if (sum >= n)
            return n;
    }
    return sum;
}

// Mixes n frames at any step by linear interpolation. The source frames are first gathered into
// the shared work buffer, so the loops can read across slot borders. If the queue cannot cover the
// block, the output fades out before the data ends.
void DriverCallbackSourceInterface::FillInterpolated(int* mix, int n)
{
    int targetLeft = 0, targetRight = 0;
    TargetGains(targetLeft, targetRight);
    int64_t advance = static_cast<int64_t>(n) * mStep;
    // The 3 extra frames cover the starting fraction and the neighbour used by interpolation. With
    // n = 256 and mStep = 24576, the advance is 384 frames and m is 387.
    int64_t m64 = (advance >> 14) + 3;
    int sampleBytes = 2 * mChannels;
    if (m64 * 4 * mChannels > INT32_MAX)
        return;
    int m = static_cast<int>(m64);
    MixBuffer& work = DriverCallbackInterface::GetWorkBuffer(4 * m);
    if (work.capacity < 4 * m) {
        // Play and Stop leave this state alone; Reset clears it.
        mState = -1;
        return;
    }
    // Must be read before GetWorkData, which changes the fraction and may move mReadIndex.
    int32_t startFraction = mRing[static_cast<size_t>(mReadIndex)].fraction;
    int bytes = GetWorkData(static_cast<unsigned char*>(work.memory), sampleBytes * m, advance);
    // The look-ahead past the copied frames reads silence, never a previous voice's samples.
    std::memset(static_cast<unsigned char*>(work.memory) + bytes, 0, static_cast<size_t>(4 * m - bytes));
    // The output frames that the copied data can feed: 150 source frames at a step of 1.5 give
    // 100.
    int64_t c = static_cast<int64_t>(bytes / sampleBytes) * 16384 / mStep;
    int produce, fadeStart, fadeLength = 0;
    if (c >= n) {
        produce = n;
        fadeStart = n + 1;
    } else if (c < 2) {
        produce = 0;
        fadeStart = n + 1;
    } else {
        // One frame less than c, because the last output frame needs a following source frame. The
        // fade covers the end of what is produced and is shortened when that is less than a ramp.
        produce = static_cast<int>(c) - 1;
        fadeStart = produce - mRampLength;
        fadeLength = mRampLength;
        if (fadeStart < 0) {
            fadeStart = 0;
            fadeLength = produce;
        }
    }
    // Ends the ramp no later than the fade begins, so the two do not overlap.
    int L = fadeStart < mRampLength ? fadeStart : std::min(mRampLength, n);
    GainRun g{};
    PlanRamp(targetLeft, targetRight, L, g.stepLeft, g.stepRight, g.rampFrames);
    g.appliedLeft = mAppliedLeft;
    g.appliedRight = mAppliedRight;
    g.fadeStart = fadeStart;
    g.fadeLength = fadeLength;
    short const* w = static_cast<short const*>(work.memory);
    int64_t x = startFraction;
    // With constant gains and no fade, the per-frame gain work can be skipped.
    bool fast = g.stepLeft == 0 && g.stepRight == 0 && fadeStart > n;
    if (fast) {
        // A silent voice skips the mixing, but GetWorkData has already consumed its samples, so it
        // keeps its place in time.
        if (targetLeft != 0 || targetRight != 0) {
            for (int i = 0; i < produce; ++i, x += mStep) {
                int k = static_cast<int>(x >> 14);
                int f = static_cast<int>(x & 16383);
                if (mChannels == 1) {
                    // Between samples 1000 and 2000 with f = 4096, the result is 1000 + 250 =
                    // 1250.
                    int s = w[k] + ((f * (w[k + 1] - w[k])) >> 14);
                    mix[2 * i] += Scale(targetLeft, s);
                    mix[2 * i + 1] += Scale(targetRight, s);
                } else {
                    int sl = w[2 * k] + ((f * (w[2 * k + 2] - w[2 * k])) >> 14);
                    int sr = w[2 * k + 1] + ((f * (w[2 * k + 3] - w[2 * k + 1])) >> 14);
                    mix[2 * i] += Scale(targetLeft, sl);
                    mix[2 * i + 1] += Scale(targetRight, sr);
                }
            }
        }
        mAppliedLeft = targetLeft;
        mAppliedRight = targetRight;
        return;
    }
    for (int i = 0; i < produce; ++i, x += mStep) {
        g.BeforeFrame(i);
        int k = static_cast<int>(x >> 14);
        int f = static_cast<int>(x & 16383);
        if (mChannels == 1) {
            int s = w[k] + ((f * (w[k + 1] - w[k])) >> 14);
            mix[2 * i] += Scale(g.appliedLeft, s);
            mix[2 * i + 1] += Scale(g.appliedRight, s);
        } else {
            int sl = w[2 * k] + ((f * (w[2 * k + 2] - w[2 * k])) >> 14);
            int sr = w[2 * k + 1] + ((f * (w[2 * k + 3] - w[2 * k + 1])) >> 14);
            mix[2 * i] += Scale(g.appliedLeft, sl);
            mix[2 * i + 1] += Scale(g.appliedRight, sr);
        }
    }
    // The next block ramps from here; after a fade these are near zero, so a refilled voice comes
    // back in gradually.
    mAppliedLeft = g.appliedLeft;
    mAppliedRight = g.appliedRight;
}

// Mixes n frames straight from the ring slots, one source frame per output frame, without the work
// buffer.
void DriverCallbackSourceInterface::FillDirect(int* mix, int n)
{
    DriverBuffer* rb = &mRing[static_cast<size_t>(mReadIndex)];
    // An earlier interpolated block can leave a fraction. Rounding up to the next whole frame,
    // such as 10.5 to 11, realigns the voice and may finish the slot.
    if (rb->fraction != 0) {
        rb->position += 1;
        rb->fraction = 0;
        if (rb->position * mBytesPerFrame >= rb->size) {
            rb->free = true;
            mReadIndex = (mReadIndex + 1) % mBufferCount;
            if (mRing[static_cast<size_t>(mReadIndex)].free)
                return;
        }
    }
    int targetLeft = 0, targetRight = 0;
    TargetGains(targetLeft, targetRight);
    int a = GetNbAvailableSamples(n);
    int fadeStart, fadeLength = 0;
    // The queue ends inside this block, so the fade is placed to finish with the last frame. With
    // n = 512, a = 300 and a ramp of 132, it starts at 168.
    if (a < n) {
        fadeStart = a - mRampLength;
        fadeLength = mRampLength;
        if (fadeStart < 0) {
            fadeStart = 0;
            fadeLength = a;
        }
    } else {
        fadeStart = n + 1;
    }
    int L = fadeStart < mRampLength ? fadeStart : std::min(mRampLength, n);
    GainRun g{};
    PlanRamp(targetLeft, targetRight, L, g.stepLeft, g.stepRight, g.rampFrames);
    g.appliedLeft = mAppliedLeft;
    g.appliedRight = mAppliedRight;
    g.fadeStart = fadeStart;
    g.fadeLength = fadeLength;
    bool fast = g.stepLeft == 0 && g.stepRight == 0 && fadeStart > n;
    // The samples are not read, but the loop still uses up the queue so that playback time goes
    // on.
    bool silent = fast && targetLeft == 0 && targetRight == 0;
    int i = 0;
    while (i < n) {
        DriverBuffer& b = mRing[static_cast<size_t>(mReadIndex)];
        int left = b.size / mBytesPerFrame - b.position;
        // Each pass handles one slot and stops at the end of the slot or of the block, whichever
        // comes first.
        int run = std::min(n - i, std::max(left, 0));
        short const* s = reinterpret_cast<short const*>(b.data + b.position * mBytesPerFrame);
        if (!silent) {
            for (int j = 0; j < run; ++j, ++i) {
                int sl = mChannels == 1 ? s[j] : s[2 * j];
                int sr = mChannels == 1 ? s[j] : s[2 * j + 1];
                if (fast) {
                    mix[2 * i] += Scale(targetLeft, sl);
                    mix[2 * i + 1] += Scale(targetRight, sr);
                } else {
                    g.BeforeFrame(i);
                    mix[2 * i] += Scale(g.appliedLeft, sl);
                    mix[2 * i + 1] += Scale(g.appliedRight, sr);
                }
            }
        } else {
            i += run;
        }
        mByteOffset += run * mBytesPerFrame;
        b.position += run;
        if (b.position * mBytesPerFrame >= b.size) {
            // From here on NeedData can offer the slot again and its sample memory is no longer
            // read.
            b.free = true;
            mReadIndex = (mReadIndex + 1) % mBufferCount;
            // Nothing more is queued; the rest of mix keeps what other voices put there.
            if (mRing[static_cast<size_t>(mReadIndex)].free)
                break;
        }
    }
    if (fast) {
        mAppliedLeft = targetLeft;
        mAppliedRight = targetRight;
    } else {
        mAppliedLeft = g.appliedLeft;
        mAppliedRight = g.appliedRight;
    }
}

// Takes back up to bytes of queued data, newest first, while keeping a margin for the coming
// callbacks. The first loop walks forward to find where the margin ends, and the second walks
// backward, freeing or shortening slots until the request is met or the margin is reached.
void DriverCallbackSourceInterface::FreeDisposableData(int bytes, int& buffersFreed, int& bytesFreed)
{
    MutexLock lock(mVoiceMutex);
    buffersFreed = bytesFreed = 0;
    if (bytes <= 0 || mBufferCount <= 0 || mBytesPerFrame <= 0)
        return;
    int64_t rate = s_driverSampleRate;
    // Output frames in one callback period, rounded up: rate 48000 and period 256 give 753.
    int64_t f = ((rate * s_driverCallbackPeriod + rate) >> 14) + 1;
    int64_t k = f * mStep / 16384;
    // Three periods of source data; at step 1.0 in 16-bit stereo, 753 frames give 3 * 4 * 754 =
    // 9048 bytes.
    int64_t keep = 3 * static_cast<int64_t>(mBytesPerFrame) * (k + 1);
    int keepSlot = -1;
    int64_t keepLimit = 0;
    int64_t sum = 0;
    for (int j = 0; j < mBufferCount; ++j) {
        int idx = (mReadIndex + j) % mBufferCount;
        DriverBuffer const& b = mRing[static_cast<size_t>(idx)];
        if (b.free)
            continue;
        int64_t u = b.size - static_cast<int64_t>(b.position) * mBytesPerFrame;
        if (sum + u > keep) {
            keepSlot = idx;
            // The byte offset in this slot that must survive. With three unplayed slots of 4096
            // bytes and a margin of 9048, two slots cover 8192 and the third must keep 856.
            keepLimit = static_cast<int64_t>(b.position) * mBytesPerFrame + keep - sum;
            break;
        }
        sum += u;
    }
    // Everything queued lies within the margin: nothing may go.
    if (keepSlot < 0)
        return;
    int64_t remaining = bytes;
    for (int j = 1; j <= mBufferCount && remaining > 0; ++j) {
        // Starts just behind the read slot, which is the newest end of the ring, and reaches the
        // read slot last. Adding mBufferCount keeps the index non-negative: read index 0 and j = 1
        // in a ring of 3 give 2.
        int idx = ((mReadIndex - j) % mBufferCount + mBufferCount) % mBufferCount;
        DriverBuffer& b = mRing[static_cast<size_t>(idx)];
        if (b.free)
            continue;
        int64_t played = static_cast<int64_t>(b.position) * mBytesPerFrame;
        int64_t u = b.size - played;
        // The margin ends in this slot, so it is cut no lower than keepLimit and the walk stops;
        // older slots are not touched.
        if (idx == keepSlot) {
            int64_t newSize = u + played - remaining;
            if (newSize >= keepLimit) {
                bytesFreed += static_cast<int>(b.size - newSize);
                b.size = static_cast<int32_t>(newSize);
                mWriteIndex = (idx + 1) % mBufferCount;
            } else {
                bytesFreed += static_cast<int>(b.size - keepLimit);
                b.size = static_cast<int32_t>(keepLimit);
                // The margin ended exactly at the start of an unplayed slot, so the whole slot can
                // go.
                if (keepLimit == 0) {
                    b.free = true;
                    ++buffersFreed;
                    mWriteIndex = idx;
                } else {
                    mWriteIndex = (idx + 1) % mBufferCount;
                }
            }
            return;
        }
        // This slot alone can meet the rest of the request: its tail is cut and its beginning
        // still plays.
        if (u >= remaining) {
            int64_t newSize = u + played - remaining;
            bytesFreed += static_cast<int>(b.size - newSize);
            b.size = static_cast<int32_t>(newSize);
            mWriteIndex = (idx + 1) % mBufferCount;
            return;
        }
        b.free = true;
        ++buffersFreed;
        bytesFreed += b.size;
        remaining -= b.size;
        // The write position moves back to the freed slot, so the next upload follows directly
        // after the data that was kept.
        mWriteIndex = idx;
    }
}

} // namespace audex
