#pragma once
// Playlists of a native music bank. A playlist is an ordered list of groups; a group hands out
// element positions in stored order (sequential) or by a weighted draw that can exclude recent
// picks (random). The bank's manager is built by the reader and never played; every cursor and
// every snapshot of its sub-decoder plays or keeps a deep copy.
#include <cstdint>
#include <memory>
#include <vector>

namespace audex {

struct PlaylistInfos {
    int32_t interleaveGroups = 0;
    int32_t loopCount = 1;
};

struct GroupInfos {
    int32_t playlist = -1;
    uint32_t unread = 0;
    int32_t selectMode = 0;
    int32_t noRepeatCount = 0;
    int32_t loopCount = 0;
    int32_t playCount = 0;
};

struct PlaylistElementInfos {
    int32_t playlist = -1;
    int32_t position = -1;
    int32_t group = -1;
    int32_t segment = -1;
    int32_t entryPoint = 0;
    int32_t exitPoint = 0;
    int32_t loopCount = 1;
    int32_t weight = 0;
};

struct PlaylistElement {
    int32_t segment = -1;
    int32_t positionMode = 0;
    int32_t entryPoint = 0;
    int32_t exitPoint = 0;
    int32_t loopCount = 1;
    void Reset() { *this = PlaylistElement{}; }
};

enum GroupPeekMode : int { k_nPeekRespectCounters = 0, k_nPeekIgnoreCounters = 1 };

// The draw of every random group: a uniform integer from 0 up. Tests install their own; null
// restores the C library's rand().
using NativeRandomSource = uint32_t (*)(void* user);
void SetNativeRandomSource(NativeRandomSource source, void* user);

class SegmentGroup {
public:
    explicit SegmentGroup(GroupInfos const& infos);
    virtual ~SegmentGroup() = default;
    // Copy of the same kind, as a cursor's or snapshot's copy is made.
    virtual std::unique_ptr<SegmentGroup> Clone() const = 0;
    // Takes the next element position; -1 when the group is exhausted.
    virtual int GetGroupElementPosition() = 0;
    virtual int PeekAtNextGroupElement(GroupPeekMode mode) const = 0;
    virtual void Reset(int keepPlays) = 0;
    // The base counters only.
    virtual void SetState(SegmentGroup const& other);
    // The whole playing state of a group of the same kind (snapshots, hand-overs); the base
    // counters only for a group of another kind.
    virtual void CopyPlayState(SegmentGroup const& other) = 0;
    virtual void SetToPreviousState() = 0;
    virtual bool AddElement(int32_t position, int32_t weight) = 0;
    virtual int ElementCount() const = 0;
    int GetSelectMode() const { return selectMode; }
    bool IsValid() const { return valid; }

    bool valid = true;
    int32_t selectMode = 0;
    int32_t loopCount = 0;
    int32_t playCount = 0;
    int32_t remainingLoops = 0;
    int32_t remainingPlays = 0;
    int32_t previousRemainingLoops = 0;
    int32_t previousRemainingPlays = 0;
};

class SequentialGroup : public SegmentGroup {
public:
    explicit SequentialGroup(GroupInfos const& infos) : SegmentGroup(infos) {}
    std::unique_ptr<SegmentGroup> Clone() const override;
    int GetGroupElementPosition() override;
    int PeekAtNextGroupElement(GroupPeekMode mode) const override;
    void Reset(int keepPlays) override;
    void CopyPlayState(SegmentGroup const& other) override;
    void SetToPreviousState() override;
    bool AddElement(int32_t position, int32_t weight) override;
    int ElementCount() const override { return static_cast<int>(elements.size()); }

    std::vector<int32_t> elements;
    int32_t listIndex = 0;
    int32_t previousListIndex = 0;
};

struct RandomGroupElement {
    int32_t position = 0;
    int32_t weight = 0;
};

class RandomGroup : public SegmentGroup {
public:
    explicit RandomGroup(GroupInfos const& infos);
    RandomGroup(RandomGroup const& other);
    std::unique_ptr<SegmentGroup> Clone() const override;
    int GetGroupElementPosition() override;
    int PeekAtNextGroupElement(GroupPeekMode mode) const override;
    void Reset(int keepPlays) override;
    void CopyPlayState(SegmentGroup const& other) override;
    void SetToPreviousState() override;
    bool AddElement(int32_t position, int32_t weight) override;
    int ElementCount() const override { return elementCount; }
    // The draw: an index into candidates, -1 when nothing can be drawn.
    int GetActiveElementIndex() const;

    std::vector<RandomGroupElement> candidates;
    std::vector<RandomGroupElement> usedList;  // oldest first
    int32_t elementCount = 0;
    int32_t noRepeatCount = 0;
    int32_t storedNoRepeatCount = 0;
    int32_t activeIndex = -1;
    int32_t totalWeight = 0;
    int32_t loopCountdown = 0;
    int32_t previousActiveIndex = -1;
    int32_t previousLoopCountdown = 0;
    bool refilled = false;
};

class NativePlaylist {
public:
    explicit NativePlaylist(PlaylistInfos const& infos);
    NativePlaylist(NativePlaylist const& other);
    NativePlaylist& operator=(NativePlaylist const&) = delete;

    void AddGroup(GroupInfos const& infos);
    void AddPlaylistElement(PlaylistElementInfos const& infos);
    // The next element (advances); null when the playlist has run out.
    PlaylistElement* GetPlaylistElement();
    // Element n; null once the playlist has run out of loops or for an index out of range.
    PlaylistElement* GetPlaylistElement(int n);
    PlaylistElement* PeekAtNextElement();
    PlaylistElement* GetCurrentElement();
    int GetCurrentPosition() const { return currentElement; }
    void Reset();
    void SetToPreviousState();
    // Snapshot copy: counters and every group's playing state.
    void SetState(NativePlaylist const& other);
    // Hand-over of the position of another playlist.
    void TakePosition(NativePlaylist const& other);
    bool IsValid() const { return valid; }
    int GroupCount() const { return static_cast<int>(groups.size()); }
    int ElementCount() const { return static_cast<int>(elements.size()); }
    SegmentGroup const* Group(int i) const;

    bool valid = true;
    int32_t interleaveGroups = 0;
    int32_t loopCount = 1;
    int32_t currentGroup = 0;
    int32_t currentElement = 0;
    int32_t remainingLoops = 1;
    int32_t previousGroup = 0;
    int32_t previousElement = 0;
    int32_t previousRemainingLoops = 1;
    std::vector<std::unique_ptr<SegmentGroup>> groups;
    std::vector<PlaylistElement> elements;

private:
    int Take(int group);
    int Peek(int group, GroupPeekMode mode) const;
    PlaylistElement* ElementAt(int position);
};

class NativePlaylistsManager {
public:
    NativePlaylistsManager() = default;
    NativePlaylistsManager(NativePlaylistsManager const& other);
    NativePlaylistsManager& operator=(NativePlaylistsManager const&) = delete;

    bool Init(int count);
    bool AddPlaylist(int index, PlaylistInfos const& infos);
    void AddGroup(GroupInfos const& infos);
    void AddPlaylistElement(PlaylistElementInfos const& infos);
    bool IsValid() const { return valid; }
    int GetNbPlaylists() const { return nbPlaylists; }
    // type 0: next element (advances); 1: the current element; 2: element n. Null for an
    // unknown playlist or type.
    PlaylistElement* GetPlaylistElement(int playlist, int type, int n = 0);
    PlaylistElement* PeekAtNextPlaylistElement(int playlist);
    void ResetPlaylist(int playlist);
    void ResetAll();
    void SetPlaylistToPreviousState(int playlist);
    void TransposePlaylistParameters(int from, int to);
    void SetState(NativePlaylistsManager const& other);
    NativePlaylist* GetPlaylist(int index);
    NativePlaylist const* GetPlaylist(int index) const;

private:
    bool valid = true;
    int32_t nbPlaylists = 0;
    std::vector<std::unique_ptr<NativePlaylist>> playlists;
};

} // namespace audex
