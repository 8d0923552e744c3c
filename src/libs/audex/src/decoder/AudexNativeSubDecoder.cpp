/*
 * Plays a bank of music segments whose order follows playlists, states and transition rules.
 * SetState notes the wanted state and when to change; Run then produces sound in stretches and
 * calls UpdateSegmentsStates when a transition falls due or the current element's last pass ends.
 * Up to three slots sound together: a new element starts in current, the one it replaces moves to
 * old, and the one before that to dying. ReadSlot fetches a slot's frames, AddSlot applies its
 * fade, and Mix adds the slots up. activeSegments counts the slots in use and must follow each
 * start and stop.
 */
#include "audex/decoder/AudexNativeSubDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "vnf/base/Saturate.h"

namespace audex {

namespace {

// The accumulators of a mix. One set per thread: sub-decoders on different threads never share.
thread_local std::vector<int32_t> tMixing;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Stops at INT32_MIN instead of overflowing. A loop count that starts at 0 or below never passes
// through 1, so such a segment repeats until a transition replaces it.
int32_t CountDown(int32_t v) { return v == INT32_MIN ? v : v - 1; }

// A gain of 0 here does not mean silence: AddSlot looks at fadeRemaining first and, when it is 0,
// adds the slot at full volume.
void ClearFade(SegmentState& s)
{
    s.fadeDelay = 0;
    s.fadeLength = 0;
    s.fadeRemaining = 0;
    s.gainStep = 0;
    s.gain = 0;
}

} // namespace

AudexNativeSubDecoder::AudexNativeSubDecoder(StreamCursorInterface* streamCursor, NativeBank const& bank,
                                             NativePlaylistsManager* playlists)
    : streamCursor(streamCursor), formatTag(bank.chunks.formatTag), channels(bank.chunks.channels),
      sampleRate(bank.chunks.sampleRate), blockAlign(bank.chunks.blockAlign),
      bitsPerSample(bank.chunks.bitsPerSample), audioDataOffset(bank.chunks.audioDataOffset), bank(bank),
      playlists(playlists)
{
    EmptySlot(dying, k_nRoleDying);
    EmptySlot(old, k_nRoleOld);
    EmptySlot(current, k_nRoleCurrent);
}

// The accumulators are per thread, so this frees only those of the calling thread.
void AudexNativeSubDecoder::Clean()
{
    tMixing.clear();
    tMixing.shrink_to_fit();
}

// With no channels the frame size is 0, and Run returns 0 from then on.
void AudexNativeSubDecoder::DisableFormat()
{
    formatTag = 0;
    channels = 0;
    sampleRate = 0;
    blockAlign = 0;
    bitsPerSample = 0;
}

TrackParams AudexNativeSubDecoder::GetTrackParams() const
{
    TrackParams t;
    t.numChannels = channels;
    t.samplingRate = static_cast<int32_t>(sampleRate);
    t.bitsPerSample = bitsPerSample;
    // There is no fixed length to report; how long the music lasts depends on the states requested
    // and on the loop counts.
    t.numSamples = 0;
    return t;
}

// Returns null for an index out of range, which includes the negative index of an empty element.
SegmentInfos const* AudexNativeSubDecoder::Segment(int index) const
{
    if (index < 0 || index >= static_cast<int>(bank.segments.records.size()))
        return nullptr;
    return &bank.segments.records[static_cast<size_t>(index)];
}

int32_t AudexNativeSubDecoder::Cue(int segment, size_t index) const
{
    if (segment < 0 || segment >= static_cast<int>(bank.segmentCues.size()))
        return 0;
    auto const& cues = bank.segmentCues[static_cast<size_t>(segment)];
    return index < cues.size() ? cues[index] : 0;
}

int32_t AudexNativeSubDecoder::LastCue(int segment) const
{
    if (segment < 0 || segment >= static_cast<int>(bank.segmentCues.size()))
        return 0;
    auto const& cues = bank.segmentCues[static_cast<size_t>(segment)];
    return cues.empty() ? 0 : cues.back();
}

// In 64 bits, as the data offset and the segment's offset are added; -1 means the slot has no
// segment.
int64_t AudexNativeSubDecoder::SegmentStart(SegmentState const& slot) const
{
    SegmentInfos const* s = Segment(slot.segment);
    return s ? int64_t{audioDataOffset} + s->byteOffset : -1;
}

// The product is taken in single precision, so doing it in double could move a fade or cue by a
// frame. At 48000 Hz, 0.5 seconds are 24000 frames.
int32_t AudexNativeSubDecoder::Frames(double seconds) const
{
    return vnf::SaturateCast<int32_t>(static_cast<double>(static_cast<float>(sampleRate) * static_cast<float>(seconds)));
}

TransitionRule const* AudexNativeSubDecoder::Rule(int index) const
{
    if (index < 0 || index >= static_cast<int>(bank.rules.records.size()))
        return nullptr;
    return &bank.rules.records[static_cast<size_t>(index)];
}

int AudexNativeSubDecoder::PlaylistOfState(int state) const
{
    if (state < 0 || state >= static_cast<int>(bank.states.playlists.size()))
        return -1;
    return static_cast<int>(bank.states.playlists[static_cast<size_t>(state)]);
}

// Overwrites the buffer index along with the rest, without giving the buffer back; StopSegment
// releases it before coming here.
void AudexNativeSubDecoder::EmptySlot(SegmentState& s, int role)
{
    s = SegmentState{};
    s.role = role;
}

// The slot's content moves on; its decoding buffer goes with it, and one the target held is
// given back, so no two slots ever decode into the same buffer.
void AudexNativeSubDecoder::MoveSlot(SegmentState& from, SegmentState& to, int role)
{
    if (to.bufferIndex >= 0 && to.bufferIndex != from.bufferIndex)
        ReleaseDecodingBuffer(to.bufferIndex);
    to = from;
    to.role = role;
    // Only the buffer is taken from the source slot. Its segment and sample position stay behind,
    // and UpdateCurrentSegmentState needs that position when the next element carries on from the
    // same place.
    from.bufferIndex = -1;
}

// Returns to the point before any state was set. With currentState at -1, the next SetState starts
// playing at once instead of looking for a transition.
void AudexNativeSubDecoder::Reset()
{
    if (playlists)
        playlists->ResetAll();
    previousState = currentState = requestedState = -1;
    previousPlaylist = currentPlaylist = requestedPlaylist = -1;
    previousRuleIndex = pendingRuleIndex = -1;
    resetPlaylistOnEntry = true;
    activeSegments = 0;
    formerElement.Reset();
    playingElement.Reset();
    nextElement.Reset();
    EmptySlot(dying, k_nRoleDying);
    EmptySlot(old, k_nRoleOld);
    EmptySlot(current, k_nRoleCurrent);
    nextTransitionPosition = -1;
    transitionOffset = 0;
    hasData = true;
}

// Looks up the rule for going from the current state to the wanted one and lets InterpretRule
// decide when it applies. The very first state starts at once. Without a rule the request is
// merely stored, and the new playlist takes over at the next advance. A state out of range is
// ignored.
void AudexNativeSubDecoder::SetState(int state)
{
    if (!IsUsable() || state < 0 || state >= bank.states.count)
        return;
    requestedState = state;
    pendingRuleIndex = -1;
    if (currentState >= 0 && currentState < static_cast<int>(bank.transitions.size())) {
        auto const& list = bank.transitions[static_cast<size_t>(currentState)];
        if (state < static_cast<int>(list.size())) {
            pendingRuleIndex = list[static_cast<size_t>(state)].ruleIndex;
            resetPlaylistOnEntry = list[static_cast<size_t>(state)].resetPlaylist != 0;
        }
    }
    requestedPlaylist = PlaylistOfState(state);
    if (TransitionRule const* rule = Rule(pendingRuleIndex))
        InterpretRule(*rule);
    else if (currentState == -1)
        UpdateSegmentsStates();
}

// A syncPoint of 0, or no next element, makes the change now; otherwise it is scheduled in frames
// of the current segment. An element with entryPoint 1 also plays what lies before its entry cue,
// so it starts early enough for that cue to meet the exit cue: exit at 96000 and entry at 4800
// give 91200.
void AudexNativeSubDecoder::InterpretRule(TransitionRule const& rule)
{
    if (rule.syncPoint == 0) {
        UpdateSegmentsStates();
        return;
    }
    PlaylistElement const* next = playlists->PeekAtNextPlaylistElement(requestedPlaylist);
    if (!next) {
        UpdateSegmentsStates();
        return;
    }
    int32_t exitCue = ExitCue(current.segment);
    nextTransitionPosition = next->entryPoint == 1 ? exitCue - EntryCue(next->segment) : exitCue;
}

// Picks the next element, by rule or from the playlist, makes room by shifting the slots, starts
// the element in current and then records the change. The helpers compare the requested with the
// current state and the next with the playing element, so these may be overwritten only at the
// end.
void AudexNativeSubDecoder::UpdateSegmentsStates()
{
    TransitionRule const* rule = nullptr;
    // pendingRuleIndex keeps its value after a transition. The comparison of states stops an
    // ordinary advance within the same playlist from applying that rule again.
    if (requestedState != currentState && currentState >= 0)
        rule = Rule(pendingRuleIndex);
    if (rule) {
        ApplyTransitionRule(*rule);
    } else {
        PlaylistElement* e = playlists->GetPlaylistElement(requestedPlaylist, 0);
        if (e)
            nextElement = *e;
        else
            nextElement.Reset();
    }
    if (nextElement.segment >= 0) {
        // Without an extra slot and with one segment active, neither branch below runs and the new
        // element simply takes over current.
        bool extra = IsExtraSegmentNeeded(rule);
        if (extra && activeSegments < 3)
            ++activeSegments;
        if (activeSegments == 3) {
            // Old has to move to dying before current moves to old, or the older segment would be
            // overwritten.
            UpdateDyingSegmentState(rule);
            UpdateOldSegmentState(rule);
        } else if (activeSegments == 2) {
            UpdateOldSegmentState(rule);
        }
        UpdateCurrentSegmentState(rule, extra);
        if (current.samplePosition != 0)
            current.resync = true;
        nextTransitionPosition = -1;
        // In the last pass the next start can already be placed. A lead-in has to begin ahead of
        // the exit cue by the length of its entry; a tail after the exit cue lets the next element
        // start on the cue while this one sounds on.
        if (current.loopsLeft == 1) {
            PlaylistElement const* peek = playlists->PeekAtNextPlaylistElement(requestedPlaylist);
            if (peek && peek->entryPoint == 1)
                nextTransitionPosition = ExitCue(current.segment) - EntryCue(peek->segment);
            else if (peek && nextElement.exitPoint == 1)
                nextTransitionPosition = ExitCue(current.segment);
            // Otherwise the element plays to its loopEnd, where its pass rules advance.
        }
    } else {
        // Nothing follows, so the current slot is only marked as playing for the last time.
        UpdateCurrentSegmentState(rule, false);
    }
    previousState = currentState;
    currentState = requestedState;
    previousPlaylist = currentPlaylist;
    currentPlaylist = requestedPlaylist;
    formerElement = playingElement;
    playingElement = nextElement;
    previousRuleIndex = pendingRuleIndex;
}

// Chooses the element a rule leads to. With positionMode 1 the new segment continues at the
// position of the one playing, so the playlist's progress is carried over too; otherwise the
// playlist starts from its own state, reset first if the transition asked for it.
void AudexNativeSubDecoder::ApplyTransitionRule(TransitionRule const& rule)
{
    int life = GetNextDyingSegmentLifeState();
    PlaylistElement* e = nullptr;
    if (rule.positionMode == 1) {
        if (life == 2) {
            playlists->TransposePlaylistParameters(currentPlaylist, requestedPlaylist);
        } else if (life == 1) {
            // The older segment is the one being heard, so the music continues from it: the
            // playlist progress comes from the previous playlist, and the swap makes the older
            // slot current again.
            if (currentPlaylist == previousPlaylist)
                playlists->SetPlaylistToPreviousState(currentPlaylist);
            playlists->TransposePlaylistParameters(previousPlaylist, requestedPlaylist);
            SwapOldAndCurrentSegments();
        }
        e = playlists->GetPlaylistElement(requestedPlaylist, 1);
        // Without a fade-out the older slots are cut at once. They are counted down here, so
        // StopSegment must not count them again, which is why they are marked as cut and not as
        // finished.
        if (Frames(rule.fadeOutDuration) <= 0) {
            for (SegmentState* s : {&old, &dying}) {
                if (s->playStatus > k_nSegmentIdle) {
                    s->playStatus = k_nSegmentCut;
                    activeSegments = std::max(0, activeSegments - 1);
                }
            }
        }
    } else {
        if (resetPlaylistOnEntry) {
            playlists->ResetPlaylist(requestedPlaylist);
            resetPlaylistOnEntry = false;
        }
        e = playlists->GetPlaylistElement(requestedPlaylist, 0);
    }
    if (!e) {
        nextElement.Reset();
        return;
    }
    nextElement = *e;
    // The rule's entry settings replace those of the playlist element, while its loop count and
    // exit point stay.
    nextElement.positionMode = rule.positionMode;
    nextElement.entryPoint = rule.entryPoint;
}

// Two segments must overlap when a rule waits for a sync point or fades out. Without a rule they
// overlap when the playing one has a tail after its exit cue or the next has a lead-in before its
// entry cue.
bool AudexNativeSubDecoder::IsExtraSegmentNeeded(TransitionRule const* rule) const
{
    if (activeSegments == 0)
        return true;
    if (activeSegments < 0)
        return false;
    if (rule)
        return rule->syncPoint != 0 || rule->fadeOutDuration > 0.0f;
    return playingElement.exitPoint == 1 || nextElement.entryPoint == 1;
}

// Starts nextElement in the current slot and works out its fade-in. With no next element, the slot
// keeps its segment and plays on for one last pass.
void AudexNativeSubDecoder::UpdateCurrentSegmentState(TransitionRule const* rule, bool extra)
{
    SegmentState& c = current;
    int32_t const offset = transitionOffset;
    if (nextElement.segment < 0) {
        nextTransitionPosition = -1;
        c.loopsLeft = 1;
        c.loopCount = 1;
        c.playStatus = k_nSegmentPlayingLast;
        return;
    }
    int const seg = nextElement.segment;
    // Keeps the sample position, the loop counters and the end of the pass; only the segment and
    // the byte position that belongs to it change.
    if (nextElement.positionMode == 1) {
        c.segment = seg;
        c.bytePosition = GetBytePositionFromSampleOffset(static_cast<uint32_t>(std::max(c.samplePosition, 0)));
    } else {
        c.segment = seg;
        c.loopStart = nextElement.entryPoint == 1 ? 0 : EntryCue(seg);
        // A negative offset means the transition was noticed late. For an element that enters at
        // frame 0, an offset of -300 starts it at frame 300, where it would have been by now.
        c.samplePosition = offset < 0 ? -offset : c.loopStart;
        c.loopEnd = ExitCue(seg);
        c.loopCount = nextElement.loopCount;
        c.loopsLeft = nextElement.loopCount;
        c.exitPoint = nextElement.exitPoint;
        c.bytePosition = GetBytePositionFromSampleOffset(static_cast<uint32_t>(c.samplePosition));
        c.playStatus = k_nSegmentPlaying;
    }
    // A late start is used once; later starts begin at their own entry.
    if (offset < 0)
        transitionOffset = 0;
    if (UsesDecodingBuffers()) {
        (void)extra;
        if (c.bufferIndex < 0)
            c.bufferIndex = GetDecodingBuffer();
        // The buffer holds another segment's block (or none): reload at the start position.
        c.resync = true;
    }
    int32_t L = rule ? Frames(rule->fadeInDuration) : 0;
    if (!rule || L <= 0) {
        ClearFade(c);
        return;
    }
    int64_t delay = c.fadeDelay;
    int64_t reference = 0;
    bool const entryAtStart = nextElement.entryPoint == 1;
    // The rule says when the fade ends, so its start is the end less the duration: an end at 2
    // seconds and a duration of 0.5 at 48000 Hz give a delay of 72000 frames and a ramp of 24000.
    if (rule->syncPoint == 0) {
        delay = Frames(rule->fadeInEnd - rule->fadeInDuration);
        reference = nextElement.positionMode == 1 ? c.samplePosition : (entryAtStart ? 0 : EntryCue(seg));
    } else if (rule->syncPoint == 6 && nextElement.positionMode != 1) {
        // Here the fade's end counts from the entry cue. With that cue at 4800, fadeInEnd 0 and a
        // ramp of 2400, the delay is 2400 and full volume falls on the cue. The offset is added
        // because the silent frames before a later start also use up the delay.
        delay = int64_t{Frames(rule->fadeInEnd)} - L + (entryAtStart ? EntryCue(seg) : 0) + offset;
        reference = entryAtStart ? 0 : EntryCue(seg);
    }
    int64_t length = L;
    // The part of the ramp that would lie in the past is taken off its length: a delay of -100
    // turns 1000 frames into 900.
    if (delay < 0) {
        length = std::max<int64_t>(0, length + delay);
        delay = 0;
    }
    // In the last pass the ramp must fit before the end. The end frame is itself played, hence the
    // + 1.
    if (c.loopsLeft == 1) {
        int32_t end = rule->exitPoint == 1 ? LastCue(seg) : ExitCue(seg);
        length = std::min<int64_t>(length, int64_t{end} - reference + 1);
    }
    if (length <= 0) {
        ClearFade(c);
        return;
    }
    c.fadeDelay = Clamp32(delay);
    c.fadeLength = c.fadeRemaining = Clamp32(length);
    c.gain = 0;
    // length is above 0 here, so the division is defined. Its remainder leaves the ramp slightly
    // short of full gain; AddSlot goes over to plain mixing right after it.
    c.gainStep = k_nNativeUnityGain / c.fadeLength;
}

// Moves the current segment to old and plans how it leaves. Without a fade-out it plays its
// present pass to the end, and with one the ramp is placed by the rule's sync point.
void AudexNativeSubDecoder::UpdateOldSegmentState(TransitionRule const* rule)
{
    MoveSlot(current, old, k_nRoleOld);
    SegmentState& o = old;
    int32_t const L = rule ? Frames(rule->fadeOutDuration) : 0;
    if (!rule || L <= 0) {
        if (rule)
            o.exitPoint = rule->exitPoint;
        ClearFade(o);
        o.loopCount = o.loopsLeft = 1;
        o.playStatus = k_nSegmentPlayingLast;
        return;
    }
    o.exitPoint = rule->exitPoint;
    int64_t const D = Frames(rule->fadeOutOffset);
    int64_t delay = 0;
    int64_t position = o.samplePosition;
    bool endBound = true;
    auto const& cues = bank.segmentCues[static_cast<size_t>(std::max(o.segment, 0))];
    // Returns the first cue beyond the present position, searching from the given entry on, or 0
    // when there is none.
    auto firstCueAfter = [&](size_t from) -> int32_t {
        for (size_t i = from; i < cues.size(); ++i)
            if (cues[i] > o.samplePosition)
                return cues[i];
        return 0;
    };
    // Without a sync point the fade counts from now, and the segment's end limits it only in the
    // last pass, since otherwise the segment loops on beneath the ramp.
    if (rule->syncPoint == 0) {
        delay = D;
        endBound = o.loopsLeft == 1;
    } else {
        int32_t cue = 0;
        if (rule->syncPoint == 4)
            cue = firstCueAfter(0);
        else if (rule->syncPoint == 5)
            cue = firstCueAfter(3);
        else if (rule->syncPoint == 6)
            cue = ExitCue(o.segment);
        // The offset may be negative, which starts the fade before the cue. At position 40000 with
        // the cue at 48000 and an offset of -4800, the delay is 3200 frames.
        delay = D + (int64_t{cue} - o.samplePosition);
        position = cue;
    }
    int64_t length = L;
    if (delay < 0) {
        length = std::max<int64_t>(0, length + delay);
        delay = 0;
    }
    if (endBound) {
        int32_t end = o.exitPoint == 1 ? LastCue(o.segment) : ExitCue(o.segment);
        length = std::min<int64_t>(length, int64_t{end} - position + 1);
    }
    // A slot still in a fade goes on from the gain it has reached; starting from full gain would
    // make it jump.
    int32_t start = o.fadeLength > 0 ? o.gain : k_nNativeUnityGain;
    length = std::max<int64_t>(length, 0);
    o.fadeDelay = Clamp32(delay);
    o.fadeLength = o.fadeRemaining = Clamp32(length);
    o.gain = start;
    o.gainStep = o.fadeLength > 0 ? Clamp32(-int64_t{start} / o.fadeLength) : 0;
    if (o.fadeLength == 0)
        ClearFade(o);
    if (endBound) {
        o.loopCount = o.loopsLeft = 1;
        o.playStatus = k_nSegmentPlayingLast;
    }
}

// Makes room for a new old slot. Mix lets a dying slot sound for one block only, so what is left
// of it is faded out quickly, over 256 frames if there is neither a rule nor a fade under way.
void AudexNativeSubDecoder::UpdateDyingSegmentState(TransitionRule const* rule)
{
    MoveSlot(old, dying, k_nRoleDying);
    SegmentState& d = dying;
    if (d.playStatus > k_nSegmentIdle)
        d.playStatus = k_nSegmentPlayingLast;
    bool const wasFading = d.fadeLength > 0;
    if (!wasFading)
        d.gain = k_nNativeUnityGain;
    int64_t L = rule ? Frames(rule->fadeOutDuration) : (wasFading ? d.fadeRemaining : 256);
    int32_t end = d.exitPoint == 1 ? LastCue(d.segment) : ExitCue(d.segment);
    // The ramp must not outlast the frames up to the segment's last one, the end frame included.
    L = std::min<int64_t>(L, int64_t{end} - d.samplePosition + 1);
    L = std::max<int64_t>(L, 0);
    // Squeezed into its last block: no waiting before the ramp.
    d.fadeDelay = 0;
    d.fadeLength = d.fadeRemaining = Clamp32(L);
    d.gainStep = L > 0 ? Clamp32(-int64_t{d.gain} / L) : 0;
}

// Tells which segment a position-keeping transition continues from: 2 for current, 1 for old. Old
// is chosen while it is still the louder one of a crossfade, or while current has not yet reached
// its entry cue.
int AudexNativeSubDecoder::GetNextDyingSegmentLifeState() const
{
    if (activeSegments <= 1)
        return 2;
    if (playingElement.positionMode == 1)
        return requestedState != currentState && current.gain < old.gain ? 1 : 2;
    if (playingElement.entryPoint == 1 && current.samplePosition < EntryCue(current.segment))
        return 1;
    return 2;
}

// The roles are set again afterwards because the swap exchanges whole slots, role and buffer index
// included.
void AudexNativeSubDecoder::SwapOldAndCurrentSegments()
{
    std::swap(old, current);
    current.role = k_nRoleCurrent;
    old.role = k_nRoleOld;
}

void AudexNativeSubDecoder::StopSegment(SegmentState& slot)
{
    if (slot.bufferIndex >= 0)
        ReleaseDecodingBuffer(slot.bufferIndex);
    // Only finished slots lower the count; a cut one was taken off when it was cut.
    if (slot.playStatus == k_nSegmentFinished)
        activeSegments = std::max(0, activeSegments - 1);
    if (&slot == &current)
        hasData = false;
    EmptySlot(slot, k_nRoleNone);
}

// The end of a pass: repeat, move on, or finish, as the slot's counters say. The current
// slot's advance is left to the caller: the next element may need a slot of its own, and the
// segment it replaces must then sound on from this very frame beside it.
void AudexNativeSubDecoder::PassEnd(SegmentState& s)
{
    int const segment = s.segment;
    // After the first pass the loop starts at the entry cue, so a lead-in is heard once. The cast
    // turns negative counts into large ones, so they take this path too, while 0 and 1 do not.
    if (static_cast<uint32_t>(s.loopCount) >= 2 && s.loopsLeft == s.loopCount)
        s.loopStart = EntryCue(segment);
    int32_t const was = s.loopsLeft;
    s.loopsLeft = CountDown(s.loopsLeft);
    if (was == 1) {
        // The tail after the exit cue becomes part of the pass. For an old slot, FinishPass then
        // sees the position before the new end and lets it play on; the next PassEnd finds
        // loopsLeft at 0 and the slot finishes.
        if (s.exitPoint == 1)
            s.loopEnd = LastCue(segment);
        if (&s == &current) {
            advanceDue = true;
            return;
        }
    }
    FinishPass(s);
}

void AudexNativeSubDecoder::FinishPass(SegmentState& s)
{
    // A tail to the last frame, or the next element already started in this slot.
    if (s.samplePosition <= s.loopEnd && s.playStatus > k_nSegmentIdle)
        return;
    if (s.playStatus == k_nSegmentPlaying && s.loopsLeft != 0) {
        if (Seek(-1, &s) != 0)
            s.playStatus = k_nSegmentFinished;
        return;
    }
    if (s.playStatus > k_nSegmentIdle)
        s.playStatus = k_nSegmentFinished;
}

// Reads up to the end of the pass, lets PassEnd decide what follows, and goes on until the request
// is met or the slot ends. loopEnd is the last frame played, so at position 990 with loopEnd 999
// there are 10 frames to read. A null dst advances the slot in the same way without writing.
int AudexNativeSubDecoder::ReadSlot(int16_t* dst, int frames, SegmentState& s)
{
    int done = 0;
    // Every pass holds at least one frame, so a read that makes no progress twice is stuck on
    // broken data and ends the slot.
    int stalls = 0;
    while (done < frames && s.playStatus > k_nSegmentIdle && Segment(s.segment)) {
        int64_t want = std::min<int64_t>(frames - done, int64_t{s.loopEnd} - s.samplePosition + 1);
        if (want > 0) {
            int got = ReadFrames(dst ? dst + static_cast<size_t>(done) * channels : nullptr,
                                 static_cast<int>(want), s);
            if (got <= 0) {
                s.playStatus = k_nSegmentFinished;
                break;
            }
            done += got;
            stalls = 0;
        } else if (++stalls > 2) {
            s.playStatus = k_nSegmentFinished;
            break;
        }
        if (s.samplePosition > s.loopEnd) {
            PassEnd(s);
            // Returns short on purpose, so that Run can start the next element on exactly this
            // frame.
            if (advanceDue && &s == &current)
                break;
        }
    }
    if (&s == &dying && s.playStatus > k_nSegmentIdle)
        s.playStatus = k_nSegmentFinished;
    return done;
}

// Puts silence before a segment that starts later in the block and counts it as produced.
// RunStretch triggers a transition only when it falls within the coming block, so the offset fits
// and can be cleared in one go.
int AudexNativeSubDecoder::ReadCurrentWithOffset(int16_t* dst, int frames)
{
    int silent = 0;
    if (transitionOffset > 0) {
        silent = std::min(transitionOffset, frames);
        if (dst)
            std::memset(dst, 0, static_cast<size_t>(silent) * channels * sizeof(int16_t));
        transitionOffset = 0;
    }
    int n = ReadSlot(dst ? dst + static_cast<size_t>(silent) * channels : nullptr, frames - silent, current);
    return n > 0 || silent > 0 ? silent + n : 0;
}

// Adds one slot's samples to the accumulators and advances its fade. src is null when decoding is
// emulated; the fade counters and gain must still move, so only the additions are left out.
void AudexNativeSubDecoder::AddSlot(int16_t const* src, int32_t* acc, int frames, SegmentState& s, bool isDying)
{
    int const ch = channels;
    int i = 0;
    auto addPlain = [&](int from, int to) {
        if (!src)
            return;
        for (size_t k = static_cast<size_t>(from) * ch; k < static_cast<size_t>(to) * ch; ++k)
            acc[k] += src[k];
    };
    if (s.fadeRemaining > 0) {
        int delay = std::min(frames, s.fadeDelay);
        // Before its ramp a fade-out sounds at full volume, while a fade-in is silent and adds
        // nothing.
        if (s.gainStep < 0)
            addPlain(0, delay);
        s.fadeDelay -= delay;
        i = delay;
        int left = frames - i;
        // A dying slot has only this block left, so its ramp is made steep enough to arrive at
        // zero by the end: a gain of 1000000 over 500 frames takes steps of -2000.
        if (isDying && left > 0 && s.fadeRemaining > left)
            s.gainStep = Clamp32(-int64_t{s.gain} / left);
        int ramp = std::min(left, s.fadeRemaining);
        for (int f = 0; f < ramp; ++f, ++i) {
            if (src) {
                // Half of the scaling is done before the multiplication and half after it;
                // together the two shifts divide by 2 to the 30th.
                int64_t g = s.gain >> 15;
                for (int c = 0; c < ch; ++c) {
                    size_t k = static_cast<size_t>(i) * ch + c;
                    acc[k] += static_cast<int32_t>((src[k] * g) >> 15);
                }
            }
            s.gain = Clamp32(int64_t{s.gain} + s.gainStep);
        }
        s.fadeRemaining = std::max(0, s.fadeRemaining - ramp);
        if (s.fadeRemaining == 0) {
            // The sign of the step is the only sign of the fade's direction, and ClearFade erases
            // it, so it is read first. A completed fade-out ends the slot; after a fade-in the
            // rest of the block is added plain.
            bool const fadedOut = s.gainStep < 0;
            ClearFade(s);
            if (fadedOut) {
                s.playStatus = k_nSegmentFinished;
                return;
            }
            addPlain(i, frames);
        }
        return;
    }
    addPlain(0, frames);
}

// Uses dst as scratch space for each slot in turn, adds them up in 32 bits and writes the sum
// back. Clamping comes once at the end, so that loud segments which cancel each other are not
// clipped beforehand.
int AudexNativeSubDecoder::Mix(int16_t* dst, int frames)
{
    size_t const samples = static_cast<size_t>(frames) * channels;
    int32_t* acc = nullptr;
    if (dst) {
        // Grows when needed and is kept for later calls; resizing does not clear old sums, hence
        // the fill.
        if (tMixing.size() < samples)
            tMixing.resize(samples);
        acc = tMixing.data();
        std::fill(acc, acc + samples, 0);
    }
    // The current slot first: when its last pass ends inside the block, the others play only up
    // to there, and the rest of the block is mixed after the advance.
    int n = ReadCurrentWithOffset(dst, frames);
    AddSlot(dst, acc, n, current, false);
    int const span = advanceDue ? n : frames;
    int most = n;
    for (SegmentState* s : {&dying, &old}) {
        if (s->playStatus > k_nSegmentIdle && span > 0) {
            bool const isDying = s == &dying;
            int m = ReadSlot(dst, span, *s);
            AddSlot(dst, acc, m, *s, isDying);
            if (isDying && s->playStatus > k_nSegmentIdle)
                s->playStatus = k_nSegmentFinished;
            most = std::max(most, m);
        }
    }
    if (dst) {
        for (size_t k = 0; k < static_cast<size_t>(most) * channels; ++k)
            dst[k] = static_cast<int16_t>(std::clamp(acc[k], -32768, 32767));
    }
    return most;
}

void AudexNativeSubDecoder::StopFinishedSlots()
{
    for (SegmentState* s : {&dying, &old, &current})
        if (s->playStatus == k_nSegmentCut || s->playStatus == k_nSegmentFinished)
            StopSegment(*s);
}

// Starts a transition that falls within the next frames, then takes the cheapest way to produce
// them: a lone slot without a fade is read straight into dst, anything else goes through Mix.
int AudexNativeSubDecoder::RunStretch(short* dst, int frames)
{
    if (nextTransitionPosition >= 0 && int64_t{nextTransitionPosition} <= int64_t{current.samplePosition} + frames) {
        // Must be taken before UpdateSegmentsStates gives current a new position. With current at
        // 90000, a transition due at 91200 and 2048 frames wanted, the new segment starts after
        // 1200 frames; a position already passed gives a negative offset.
        transitionOffset = nextTransitionPosition - current.samplePosition;
        nextTransitionPosition = -1;
        UpdateSegmentsStates();
    }
    int produced = 0;
    if (activeSegments > 1 || (activeSegments == 1 && current.fadeRemaining > 0))
        produced = Mix(dst, frames);
    else if (activeSegments == 1)
        produced = ReadSlot(dst, frames, current);
    // An offset the direct path did not use must not delay a later start.
    if (transitionOffset > 0)
        transitionOffset = 0;
    return produced;
}

// Runs stretches until the request is met or nothing more is due, and returns bytes. One stretch
// is enough unless the current element ends inside it; then the next element is started and the
// rest of the buffer filled from there. A null dst advances playback without output.
int AudexNativeSubDecoder::Run(short* dst, int bytes)
{
    int const frameBytes = channels * 2;
    if (frameBytes == 0 || bytes < frameBytes || !playlists)
        return 0;
    int const frames = bytes / frameBytes;
    int produced = 0;
    // Every pass holds at least one frame, so stretches that make no progress over and over
    // are stuck on broken data.
    int idle = 0;
    while (true) {
        advanceDue = false;
        int n = RunStretch(dst ? dst + static_cast<size_t>(produced) * channels : nullptr, frames - produced);
        produced += n;
        StopFinishedSlots();
        if (!advanceDue)
            break;
        // Cleared first because ReadSlot stops as soon as it is set. FinishPass comes after the
        // update: if no element followed, current still stands past its end and is finished there,
        // and the second StopFinishedSlots removes it.
        advanceDue = false;
        UpdateSegmentsStates();
        FinishPass(current);
        StopFinishedSlots();
        idle = n > 0 ? 0 : idle + 1;
        if (produced >= frames || idle > 2 || activeSegments == 0)
            break;
    }
    if (activeSegments == 0)
        hasData = false;
    return produced * frameBytes;
}

int AudexNativeSubDecoder::Decode(short* dst, int bytes)
{
    if (!dst)
        return 0;
    return Run(dst, bytes);
}

// Takes the same path as Decode, so playlists, fades and positions end up where real decoding
// would have left them.
int AudexNativeSubDecoder::EmulateDecode(int bytes)
{
    int n = Run(nullptr, bytes);
    AfterEmulation();
    return n;
}

// Copies all that decides what is played next; the bank and the format fields are not part of it.
// A new field that affects playback has to be added here and in the matching SetState, or a
// restored decoder will go on differently.
void AudexNativeSubDecoder::GetState(NativeSubDecoderState& s) const
{
    if (playlists)
        s.playlists.SetState(*playlists);
    s.previousState = previousState;
    s.currentState = currentState;
    s.requestedState = requestedState;
    s.previousPlaylist = previousPlaylist;
    s.currentPlaylist = currentPlaylist;
    s.requestedPlaylist = requestedPlaylist;
    s.resetPlaylistOnEntry = resetPlaylistOnEntry;
    s.formerElement = formerElement;
    s.playingElement = playingElement;
    s.nextElement = nextElement;
    s.previousRuleIndex = previousRuleIndex;
    s.pendingRuleIndex = pendingRuleIndex;
    s.activeSegments = activeSegments;
    s.dying = dying;
    s.old = old;
    s.current = current;
    s.nextTransitionPosition = nextTransitionPosition;
    s.transitionOffset = transitionOffset;
    s.hasData = hasData;
}

// Overwrites the playback fields directly and does not run UpdateSegmentsStates, so no transition
// starts here; playback continues with the next Run.
void AudexNativeSubDecoder::SetState(NativeSubDecoderState const& s)
{
    if (playlists)
        playlists->SetState(s.playlists);
    previousState = s.previousState;
    currentState = s.currentState;
    requestedState = s.requestedState;
    previousPlaylist = s.previousPlaylist;
    currentPlaylist = s.currentPlaylist;
    requestedPlaylist = s.requestedPlaylist;
    resetPlaylistOnEntry = s.resetPlaylistOnEntry;
    formerElement = s.formerElement;
    playingElement = s.playingElement;
    nextElement = s.nextElement;
    previousRuleIndex = s.previousRuleIndex;
    pendingRuleIndex = s.pendingRuleIndex;
    activeSegments = s.activeSegments;
    dying = s.dying;
    old = s.old;
    current = s.current;
    nextTransitionPosition = s.nextTransitionPosition;
    transitionOffset = s.transitionOffset;
    hasData = s.hasData;
}

} // namespace audex
