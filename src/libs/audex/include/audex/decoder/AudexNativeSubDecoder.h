#pragma once
// Plays a native music bank for one cursor: walks the playlist of the current state, keeps up to
// three segments sounding (current, old being left, dying being cut), changes state by the
// bank's transition rules (at once or at the current segment's exit cue, with fades) and mixes
// the sounding segments into 16-bit frames. Its whole playing state can be saved and restored,
// which the cursor uses to rewind. Formats read the segment data (PCM, IMA and MS ADPCM).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "audex/core/AudexTypes.h"
#include "audex/decoder/NativeBank.h"
#include "audex/decoder/NativePlaylistsManager.h"

namespace audex {

class StreamCursorInterface;

enum SegmentRole : int { k_nRoleNone = 0, k_nRoleCurrent = 1, k_nRoleOld = 2, k_nRoleDying = 3 };
enum SegmentPlayStatus : int {
    k_nSegmentCut = 0,
    k_nSegmentFinished = 1,
    k_nSegmentIdle = 2,
    k_nSegmentPlaying = 3,      // repeats while passes are left
    k_nSegmentPlayingLast = 4,  // plays to loopEnd, then finishes
};

// Gains are fixed point, 1.0 = 0x40000000.
constexpr int32_t k_nNativeUnityGain = 0x40000000;

struct SegmentState {
    int32_t segment = -1;
    int32_t role = k_nRoleNone;
    uint32_t bytePosition = 0;
    int32_t samplePosition = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t loopCount = 1;
    int32_t loopsLeft = 1;
    int32_t exitPoint = 0;
    int32_t playStatus = k_nSegmentIdle;
    int32_t fadeDelay = 0;
    int32_t fadeLength = 0;
    int32_t fadeRemaining = 0;
    int32_t gainStep = 0;
    int32_t gain = 0;
    int32_t bufferIndex = -1;
    bool resync = false;
};

// A complete snapshot of a sub-decoder, with its own copy of the playlists.
class NativeSubDecoderState {
public:
    explicit NativeSubDecoderState(NativePlaylistsManager const& playlists) : playlists(playlists) {}
    bool IsValid() const { return playlists.IsValid(); }

    NativePlaylistsManager playlists;
    int32_t previousState = -1, currentState = -1, requestedState = -1;
    int32_t previousPlaylist = -1, currentPlaylist = -1, requestedPlaylist = -1;
    bool resetPlaylistOnEntry = true;
    PlaylistElement formerElement, playingElement, nextElement;
    int32_t previousRuleIndex = -1, pendingRuleIndex = -1;
    int32_t activeSegments = 0;
    SegmentState dying, old, current;
    int32_t nextTransitionPosition = -1;
    int32_t transitionOffset = 0;
    bool hasData = true;
    std::array<bool, 3> buffersInUse = {};  // ADPCM decoding buffers
};

class AudexNativeSubDecoder {
public:
    AudexNativeSubDecoder(StreamCursorInterface* streamCursor, NativeBank const& bank,
                          NativePlaylistsManager* playlists);
    virtual ~AudexNativeSubDecoder() = default;
    AudexNativeSubDecoder(AudexNativeSubDecoder const&) = delete;
    AudexNativeSubDecoder& operator=(AudexNativeSubDecoder const&) = delete;

    bool HasData() const { return hasData; }
    // Frame seeks do not apply to interactive music.
    virtual int Seek(unsigned int) { return 0; }
    virtual void Reset();
    TrackParams GetTrackParams() const;
    // Asks for a state; made at once or when the bank's rule says.
    void SetState(int state);
    // Bytes of 16-bit interleaved frames written.
    int Decode(short* dst, int bytes);
    // The same progress as Decode without output.
    int EmulateDecode(int bytes);
    virtual void GetState(NativeSubDecoderState& snapshot) const;
    virtual void SetState(NativeSubDecoderState const& snapshot);
    // Frees the calling thread's mixing accumulators.
    static void Clean();

    // Read-only views for tests and tools.
    int ActiveSegments() const { return activeSegments; }
    int CurrentState() const { return currentState; }
    SegmentState const& Current() const { return current; }
    SegmentState const& Old() const { return old; }
    SegmentState const& Dying() const { return dying; }
    bool IsUsable() const { return channels != 0; }

protected:
    // Moves a slot to frame (negative: its loopStart); 0, or -1 when refused.
    virtual int Seek(int frame, SegmentState* slot) = 0;
    virtual uint32_t GetBytePositionFromSampleOffset(uint32_t frame) const = 0;
    virtual int GetDecodingBuffer() { return -1; }
    virtual void ReleaseDecodingBuffer(int) {}
    // Reads up to frames frames of the slot (never past its segment's data) into dst, or only
    // moves on when dst is null; the frames read, 0 when nothing comes.
    virtual int ReadFrames(int16_t* dst, int frames, SegmentState& slot) = 0;
    virtual void AfterEmulation() {}
    virtual bool UsesDecodingBuffers() const { return false; }

    SegmentInfos const* Segment(int index) const;
    int32_t Cue(int segment, size_t index) const;
    int32_t EntryCue(int segment) const { return Cue(segment, 1); }
    int32_t ExitCue(int segment) const { return Cue(segment, 2); }
    int32_t LastCue(int segment) const;
    int64_t SegmentStart(SegmentState const& slot) const;
    void DisableFormat();

    StreamCursorInterface* streamCursor;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t audioDataOffset = 0;
    NativeBank const& bank;
    NativePlaylistsManager* playlists;

    int32_t previousState = -1, currentState = -1, requestedState = -1;
    int32_t previousPlaylist = -1, currentPlaylist = -1, requestedPlaylist = -1;
    bool resetPlaylistOnEntry = true;
    PlaylistElement formerElement, playingElement, nextElement;
    int32_t previousRuleIndex = -1, pendingRuleIndex = -1;
    int32_t activeSegments = 0;
    SegmentState dying, old, current;
    int32_t nextTransitionPosition = -1;
    int32_t transitionOffset = 0;
    bool hasData = true;
    // The current slot ended its last pass inside a read; the advance waits for the stretch to end.
    bool advanceDue = false;

private:
    int Run(short* dst, int bytes);
    // One stretch of a block: up to frames frames, ending early where the current slot's last
    // pass ends (advanceDue is then set).
    int RunStretch(short* dst, int frames);
    void StopFinishedSlots();
    int ReadSlot(int16_t* dst, int frames, SegmentState& slot);
    int ReadCurrentWithOffset(int16_t* dst, int frames);
    void PassEnd(SegmentState& slot);
    // What follows a pass end once any advance is made: repeat, play a tail, or finish.
    void FinishPass(SegmentState& slot);
    int Mix(int16_t* dst, int frames);
    void AddSlot(int16_t const* src, int32_t* acc, int frames, SegmentState& slot, bool isDying);
    void StopSegment(SegmentState& slot);
    void EmptySlot(SegmentState& slot, int role);
    void MoveSlot(SegmentState& from, SegmentState& to, int role);
    void UpdateSegmentsStates();
    void ApplyTransitionRule(TransitionRule const& rule);
    bool IsExtraSegmentNeeded(TransitionRule const* rule) const;
    void UpdateCurrentSegmentState(TransitionRule const* rule, bool extra);
    void UpdateOldSegmentState(TransitionRule const* rule);
    void UpdateDyingSegmentState(TransitionRule const* rule);
    int GetNextDyingSegmentLifeState() const;
    void SwapOldAndCurrentSegments();
    void InterpretRule(TransitionRule const& rule);
    int32_t Frames(double seconds) const;
    TransitionRule const* Rule(int index) const;
    int PlaylistOfState(int state) const;
};

// The format's sub-decoder for a bank; null for a format the engine cannot play.
std::unique_ptr<AudexNativeSubDecoder> CreateNativeSubDecoder(StreamCursorInterface* streamCursor,
                                                              NativeBank const& bank,
                                                              NativePlaylistsManager* playlists);

} // namespace audex
