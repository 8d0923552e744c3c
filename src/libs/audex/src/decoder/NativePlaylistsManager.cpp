/*
 * Keeps playlists of music segments and picks the element that plays next. The manager owns
 * playlists by index, a playlist owns elements and groups, and a group holds positions into the
 * element list, given out in order or by weighted draw. A take asks the current group for a
 * position, goes to another group or begins a new pass on -1, and turns the position into an
 * element. Counters are saved along the way so that one take can be undone. Init must come first,
 * then AddPlaylist, AddGroup and AddPlaylistElement, since each builds on the one before.
 */
#include "audex/decoder/NativePlaylistsManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace audex {

namespace {

// One source serves the groups of all playlists. While it is null, Draw falls back to std::rand.
NativeRandomSource gRandom = nullptr;
void* gRandomUser = nullptr;

uint32_t Draw()
{
    if (gRandom)
        return gRandom(gRandomUser);
    return static_cast<uint32_t>(std::rand());
}

// Counters count down from their start; a negative start never reaches 0 and must not wrap.
int32_t CountDown(int32_t v) { return v == INT32_MIN ? v : v - 1; }

} // namespace

// Passing a null source brings std::rand back. The user pointer is stored as given and handed to
// the source at each draw, so what it points to has to stay alive as long as the source uses it.
void SetNativeRandomSource(NativeRandomSource source, void* user)
{
    gRandom = source;
    gRandomUser = user;
}

// The previous counters start equal to the running ones, so an undo before the first take leaves
// the counts as they were.
SegmentGroup::SegmentGroup(GroupInfos const& infos)
    : selectMode(infos.selectMode), loopCount(infos.loopCount), playCount(infos.playCount),
      remainingLoops(infos.loopCount), remainingPlays(infos.playCount),
      previousRemainingLoops(infos.loopCount), previousRemainingPlays(infos.playCount)
{
}

// Settings travel with the counters, so a later Reset refills from the loopCount and playCount
// that belong to them. The place within the group is not copied here; CopyPlayState in the derived
// groups adds it.
void SegmentGroup::SetState(SegmentGroup const& o)
{
    valid = o.valid;
    selectMode = o.selectMode;
    loopCount = o.loopCount;
    playCount = o.playCount;
    remainingLoops = o.remainingLoops;
    remainingPlays = o.remainingPlays;
    previousRemainingLoops = o.previousRemainingLoops;
    previousRemainingPlays = o.previousRemainingPlays;
}

// --- sequential ---

std::unique_ptr<SegmentGroup> SequentialGroup::Clone() const
{
    return std::make_unique<SequentialGroup>(*this);
}

// The weight is ignored because order alone decides here. The position is an index into the
// playlist's element list and is checked when it is taken, not now.
bool SequentialGroup::AddElement(int32_t position, int32_t)
{
    elements.push_back(position);
    return true;
}

// remainingPlays counts single elements and remainingLoops counts full runs through the list;
// whichever reaches 0 first ends the group. With elements {4, 7}, one loop and a play count of -1,
// the takes give 4, then 7, then -1.
int SequentialGroup::GetGroupElementPosition()
{
    if (remainingPlays == 0 || remainingLoops == 0 || elements.empty())
        return -1;
    // CopyPlayState can bring an index from a longer group, so one that does not fit here starts
    // again at the first element.
    int32_t p = listIndex;
    if (p < 0 || p >= static_cast<int32_t>(elements.size()))
        p = 0;
    // Every counter is saved as the take found it, so an undo restores exactly that.
    previousRemainingPlays = remainingPlays;
    previousRemainingLoops = remainingLoops;
    previousListIndex = listIndex;
    listIndex = p + 1;
    remainingPlays = CountDown(remainingPlays);
    // The index wraps in the same take that ends the run, so a peek right after it already sees
    // the first element of the next run.
    if (listIndex >= static_cast<int32_t>(elements.size())) {
        remainingLoops = CountDown(remainingLoops);
        listIndex = 0;
    }
    return elements[static_cast<size_t>(p)];
}

// Unlike a take, an index outside the list gives -1 instead of starting over. Ignoring the
// counters lets the playlist look into a group whose counters a new pass would refill.
int SequentialGroup::PeekAtNextGroupElement(GroupPeekMode mode) const
{
    if (elements.empty() || listIndex < 0 || listIndex >= static_cast<int32_t>(elements.size()))
        return -1;
    if (mode == k_nPeekRespectCounters && (remainingPlays == 0 || remainingLoops == 0))
        return -1;
    return elements[static_cast<size_t>(listIndex)];
}

// A playlist passes 1 when it begins a new pass, so playCount limits the plays over several
// passes, and 0 for a full reset that refills the plays too.
void SequentialGroup::Reset(int keepPlays)
{
    previousRemainingLoops = remainingLoops;
    previousListIndex = listIndex;
    remainingLoops = loopCount;
    listIndex = 0;
    if (keepPlays == 0) {
        previousRemainingPlays = remainingPlays;
        remainingPlays = playCount;
    }
}

// When the other group is of another kind, the base settings and counters are taken and the place
// in the list stays as it is.
void SequentialGroup::CopyPlayState(SegmentGroup const& other)
{
    SegmentGroup::SetState(other);
    if (auto const* o = dynamic_cast<SequentialGroup const*>(&other)) {
        listIndex = o->listIndex;
        previousListIndex = o->previousListIndex;
    }
}

// One step is remembered, so calling this twice in a row changes nothing more.
void SequentialGroup::SetToPreviousState()
{
    remainingLoops = previousRemainingLoops;
    remainingPlays = previousRemainingPlays;
    listIndex = previousListIndex;
}

// --- random ---

RandomGroup::RandomGroup(GroupInfos const& infos)
    : SegmentGroup(infos), noRepeatCount(infos.noRepeatCount == -1 ? 0 : infos.noRepeatCount),
      storedNoRepeatCount(infos.noRepeatCount)
{
}

// totalWeight covers the current candidates alone, so it fits the copied list without the used
// elements. elementCount is taken from that same list, and the loop countdown starts over from it.
// The pick is drawn in the body because it reads candidates and totalWeight, which must be set by
// then.
RandomGroup::RandomGroup(RandomGroup const& o)
    : SegmentGroup(o), candidates(o.candidates), elementCount(static_cast<int32_t>(o.candidates.size())),
      noRepeatCount(o.noRepeatCount), storedNoRepeatCount(o.storedNoRepeatCount),
      totalWeight(o.totalWeight), loopCountdown(elementCount), previousActiveIndex(-1),
      previousLoopCountdown(elementCount), refilled(o.refilled)
{
    // Every copy makes its own first pick.
    activeIndex = GetActiveElementIndex();
}

std::unique_ptr<SegmentGroup> RandomGroup::Clone() const { return std::make_unique<RandomGroup>(*this); }

bool RandomGroup::AddElement(int32_t position, int32_t weight)
{
    // A negative weight or a sum past 32 bits would break the draw.
    if (weight < 0 || int64_t{totalWeight} + weight > INT32_MAX) {
        valid = false;
        return false;
    }
    candidates.push_back({position, weight});
    totalWeight += weight;
    ++elementCount;
    // A loop lasts as many takes as the group has elements, so the countdown starts again at the
    // new size.
    loopCountdown = elementCount;
    previousLoopCountdown = elementCount;
    // With -1 the limit grows along with the group. usedList can then never exceed it, so no
    // element comes back before a Reset.
    if (storedNoRepeatCount == -1)
        ++noRepeatCount;
    // The earlier pick came from a smaller total, so it is drawn again with the new element
    // included.
    activeIndex = GetActiveElementIndex();
    return true;
}

// Walks the running sum of weights until it passes the drawn number. With weights 2, 3 and 5 the
// number lies in 0 to 9: 0 and 1 give index 0, 2 to 4 give index 1, and 5 to 9 give index 2. An
// element of weight 0 does not raise the sum and so is never picked.
int RandomGroup::GetActiveElementIndex() const
{
    // Nothing to draw from: no candidates, or weights that add up to nothing.
    if (candidates.empty() || totalWeight <= 0)
        return -1;
    uint32_t r = Draw() % static_cast<uint32_t>(totalWeight);
    int64_t sum = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        sum += candidates[i].weight;
        if (sum > static_cast<int64_t>(r))
            return static_cast<int>(i);
    }
    return -1;
}

// Gives out the pick drawn earlier and then draws the next one, which is how a peek can tell what
// comes. With a noRepeatCount of 1 and elements A, B and C, taking A puts it aside; taking B then
// puts B aside and lets A back in, so no element comes twice in a row within a pass.
int RandomGroup::GetGroupElementPosition()
{
    if (remainingPlays == 0 || remainingLoops == 0 || activeIndex < 0 ||
        activeIndex >= static_cast<int32_t>(candidates.size()))
        return -1;
    // Copied, because the slot is overwritten below before the position is returned.
    RandomGroupElement chosen = candidates[static_cast<size_t>(activeIndex)];
    if (noRepeatCount > 0) {
        usedList.push_back(chosen);
        totalWeight -= chosen.weight;
        // The last candidate fills the gap, which changes the order. SetToPreviousState depends on
        // exactly this move, so the two must be changed together.
        candidates[static_cast<size_t>(activeIndex)] = candidates.back();
        candidates.pop_back();
        // The oldest used element returns once more than noRepeatCount are put aside. It goes to
        // the end of the candidates, where an undo looks for it.
        if (static_cast<int32_t>(usedList.size()) > noRepeatCount) {
            candidates.push_back(usedList.front());
            totalWeight += usedList.front().weight;
            usedList.erase(usedList.begin());
            refilled = true;
        } else {
            refilled = false;
        }
    }
    previousRemainingPlays = remainingPlays;
    previousRemainingLoops = remainingLoops;
    remainingPlays = CountDown(remainingPlays);
    previousLoopCountdown = loopCountdown;
    loopCountdown = CountDown(loopCountdown);
    // A loop is counted in takes, not in distinct elements: 3 elements and a loopCount of 2 allow
    // six takes. After the last loop the countdown stays at 0.
    if (loopCountdown == 0) {
        remainingLoops = CountDown(remainingLoops);
        if (remainingLoops != 0)
            loopCountdown = elementCount;
    }
    previousActiveIndex = activeIndex;
    // Drawn after the lists have changed, since the index must fit the new order and the new
    // total.
    activeIndex = GetActiveElementIndex();
    return chosen.position;
}

// The mode makes no difference here: the pick drawn ahead is reported whatever the counters say.
int RandomGroup::PeekAtNextGroupElement(GroupPeekMode) const
{
    if (activeIndex < 0 || activeIndex >= static_cast<int32_t>(candidates.size()))
        return -1;
    return candidates[static_cast<size_t>(activeIndex)].position;
}

// Used elements and their weights go back first, so the new pick is drawn from the whole group.
// The element given last can therefore come first in the next pass.
void RandomGroup::Reset(int keepPlays)
{
    for (RandomGroupElement const& e : usedList) {
        candidates.push_back(e);
        totalWeight += e.weight;
    }
    usedList.clear();
    previousLoopCountdown = loopCountdown;
    loopCountdown = elementCount;
    previousActiveIndex = activeIndex;
    previousRemainingLoops = remainingLoops;
    remainingLoops = loopCount;
    activeIndex = GetActiveElementIndex();
    if (keepPlays == 0) {
        previousRemainingPlays = remainingPlays;
        remainingPlays = playCount;
    }
}

void RandomGroup::CopyPlayState(SegmentGroup const& other)
{
    SegmentGroup::SetState(other);
    // The pick is an index into the candidates as they are ordered over there, so lists, total
    // weight and pick have to be copied together.
    if (auto const* o = dynamic_cast<RandomGroup const*>(&other)) {
        candidates = o->candidates;
        usedList = o->usedList;
        totalWeight = o->totalWeight;
        activeIndex = o->activeIndex;
        loopCountdown = o->loopCountdown;
        previousActiveIndex = o->previousActiveIndex;
        previousLoopCountdown = o->previousLoopCountdown;
        refilled = o->refilled;
    }
}

// Runs the steps of a take backwards. With noRepeatCount 1, taking A from {A, B, C} leaves {C, B};
// the undo appends A and swaps it with slot 0, which gives {A, B, C} again.
void RandomGroup::SetToPreviousState()
{
    remainingLoops = previousRemainingLoops;
    remainingPlays = previousRemainingPlays;
    activeIndex = previousActiveIndex;
    loopCountdown = previousLoopCountdown;
    // Without a repeat limit a take leaves the lists alone, so counters and pick are all there is
    // to restore.
    if (noRepeatCount <= 0)
        return;
    // The take moved the last candidate into the taken one's slot: undo that too, so the next
    // take draws from the list exactly as it was and gives the same element again.
    if (refilled && !candidates.empty()) {
        RandomGroupElement refill = candidates.back();
        candidates.pop_back();
        totalWeight -= refill.weight;
        usedList.insert(usedList.begin(), refill);
    }
    // The newest used element is the one just taken. It is appended and then swapped into the slot
    // it came from.
    if (!usedList.empty()) {
        candidates.push_back(usedList.back());
        totalWeight += usedList.back().weight;
        usedList.pop_back();
        if (activeIndex >= 0 && activeIndex < static_cast<int32_t>(candidates.size()))
            std::swap(candidates[static_cast<size_t>(activeIndex)], candidates.back());
    }
    refilled = false;
}

// --- playlist ---

NativePlaylist::NativePlaylist(PlaylistInfos const& infos)
    : interleaveGroups(infos.interleaveGroups), loopCount(infos.loopCount),
      remainingLoops(infos.loopCount), previousRemainingLoops(infos.loopCount)
{
}

NativePlaylist::NativePlaylist(NativePlaylist const& o)
    : valid(o.valid), interleaveGroups(o.interleaveGroups), loopCount(o.loopCount),
      currentGroup(o.currentGroup), currentElement(o.currentElement), remainingLoops(o.remainingLoops),
      previousGroup(o.previousGroup), previousElement(o.previousElement),
      previousRemainingLoops(o.previousRemainingLoops), elements(o.elements)
{
    // Groups are held through base pointers, so Clone makes a copy of the right kind and the new
    // playlist owns its own groups. A random group makes a fresh pick on the way.
    for (auto const& g : o.groups)
        groups.push_back(g->Clone());
}

SegmentGroup const* NativePlaylist::Group(int i) const
{
    return i >= 0 && i < GroupCount() ? groups[static_cast<size_t>(i)].get() : nullptr;
}

// A selectMode of 0 gives a sequential group, any other value a random one. Groups are numbered in
// the order they are added, and elements refer to them by that number.
void NativePlaylist::AddGroup(GroupInfos const& infos)
{
    if (infos.selectMode == 0)
        groups.push_back(std::make_unique<SequentialGroup>(infos));
    else
        groups.push_back(std::make_unique<RandomGroup>(infos));
}

void NativePlaylist::AddPlaylistElement(PlaylistElementInfos const& infos)
{
    PlaylistElement e;
    e.segment = infos.segment;
    e.entryPoint = infos.entryPoint;
    e.exitPoint = infos.exitPoint;
    e.loopCount = infos.loopCount;
    // Stored before the group is checked, so the indices of later elements still follow the order
    // of the calls.
    elements.push_back(e);
    // An element in a group the playlist lacks makes the playlist unusable.
    if (infos.group < 0 || infos.group >= GroupCount()) {
        valid = false;
        return;
    }
    SegmentGroup& g = *groups[static_cast<size_t>(infos.group)];
    g.AddElement(infos.position, infos.weight);
    if (!g.IsValid())
        valid = false;
}

// -1 stands both for a group that does not exist and for one with nothing left, and the callers
// treat the two alike.
int NativePlaylist::Take(int group)
{
    if (group < 0 || group >= GroupCount())
        return -1;
    return groups[static_cast<size_t>(group)]->GetGroupElementPosition();
}

int NativePlaylist::Peek(int group, GroupPeekMode mode) const
{
    if (group < 0 || group >= GroupCount())
        return -1;
    return groups[static_cast<size_t>(group)]->PeekAtNextGroupElement(mode);
}

// The pointer leads into the element vector, so it holds until another element is added. The range
// check is also what stops positions that a group was given wrongly or took over from another
// playlist.
PlaylistElement* NativePlaylist::ElementAt(int position)
{
    if (position < 0 || position >= ElementCount())
        return nullptr;
    return &elements[static_cast<size_t>(position)];
}

// Without interleaving a group is played until it gives nothing, then the next one follows; with
// it the group changes after each take. Sequential groups {a, b} and {c} with one loop each give
// a, b, c in the first case and a, c, b in the second. Once remainingLoops is 0 the result is null
// until a Reset or a copied state brings loops back.
PlaylistElement* NativePlaylist::GetPlaylistElement()
{
    if (remainingLoops == 0 || groups.empty())
        return nullptr;
    int const n = GroupCount();
    int result = -1;
    int from = -1;  // the group that gave the element
    if (interleaveGroups == 0) {
        result = Take(currentGroup);
        if (result < 0) {
            previousGroup = currentGroup;
            ++currentGroup;
            if (currentGroup >= n) {
                currentGroup = 0;
                previousRemainingLoops = remainingLoops;
                remainingLoops = CountDown(remainingLoops);
                // The groups refill their loops but keep their play counts, so playCount goes on
                // across passes.
                for (auto& g : groups)
                    g->Reset(1);
            }
            if (remainingLoops == 0)
                return nullptr;
            result = Take(currentGroup);
        }
        from = currentGroup;
    } else {
        // Asks each group at most once, beginning with the one whose turn it is, so groups that
        // are used up are passed over.
        for (int tries = 0; tries < n && result < 0; ++tries) {
            int asked = currentGroup;
            result = Take(asked);
            previousGroup = asked;
            currentGroup = asked + 1 >= n ? 0 : asked + 1;
        }
        from = previousGroup;
        // No group had anything left, so a pass ends here. The new one starts with group 0, which
        // makes group 1 the next in turn if there is one.
        if (result < 0) {
            previousRemainingLoops = remainingLoops;
            remainingLoops = CountDown(remainingLoops);
            for (auto& g : groups)
                g->Reset(1);
            previousGroup = 0;
            currentGroup = n > 1 ? 1 : 0;
            if (remainingLoops != 0)
                result = Take(0);
            from = 0;
        }
    }
    PlaylistElement* e = ElementAt(result);
    if (!e)
        return nullptr;
    // An undo takes back this take only: the group that gave it, asked again at the same pass,
    // gives it again. Group changes and passes begun on the way stay made.
    previousGroup = from;
    previousRemainingLoops = remainingLoops;
    previousElement = currentElement;
    currentElement = result;
    return e;
}

// Looks the element up directly without moving any counter, but gives null once the loops are used
// up.
PlaylistElement* NativePlaylist::GetPlaylistElement(int n)
{
    if (remainingLoops == 0)
        return nullptr;
    return ElementAt(n);
}

// Reset puts currentElement at 0, so right after it this gives the first element although nothing
// has been taken yet.
PlaylistElement* NativePlaylist::GetCurrentElement() { return ElementAt(currentElement); }

PlaylistElement* NativePlaylist::PeekAtNextElement()
{
    if (remainingLoops == 0 || groups.empty())
        return nullptr;
    int const n = GroupCount();
    int result = -1;
    if (interleaveGroups == 0) {
        result = Peek(currentGroup, k_nPeekRespectCounters);
        if (result < 0) {
            int next = currentGroup + 1;
            if (next >= n) {
                // Going past the last group would end a pass, and with one loop left that pass is
                // the last.
                if (remainingLoops == 1)
                    return nullptr;
                next = 0;
            }
            // The next group's counters may still be at 0 from the last pass, so they are not
            // looked at.
            result = Peek(next, k_nPeekIgnoreCounters);
        }
    } else {
        int g = currentGroup;
        for (int tries = 0; tries < n && result < 0; ++tries) {
            result = Peek(g, k_nPeekRespectCounters);
            g = g + 1 >= n ? 0 : g + 1;
        }
        if (result < 0 && remainingLoops != 1)
            result = Peek(0, k_nPeekRespectCounters);
    }
    return ElementAt(result);
}

void NativePlaylist::Reset()
{
    previousGroup = currentGroup;
    previousElement = currentElement;
    // Set to the full count rather than the old one, so an undo right after a Reset does not bring
    // back a playlist that had run out.
    previousRemainingLoops = loopCount;
    currentGroup = 0;
    currentElement = 0;
    remainingLoops = loopCount;
    for (auto& g : groups)
        g->Reset(0);
}

// Undoes the one group that gave the last element and makes it current again, so the next take
// asks it first.
void NativePlaylist::SetToPreviousState()
{
    if (previousGroup >= 0 && previousGroup < GroupCount())
        groups[static_cast<size_t>(previousGroup)]->SetToPreviousState();
    currentGroup = previousGroup;
    currentElement = previousElement;
    remainingLoops = previousRemainingLoops;
}

// Takes the playlist's settings as well as its position. Elements are not copied, and groups are
// neither added nor removed.
void NativePlaylist::SetState(NativePlaylist const& o)
{
    valid = o.valid;
    interleaveGroups = o.interleaveGroups;
    loopCount = o.loopCount;
    TakePosition(o);
}

// The playlist keeps its own loopCount and interleaveGroups, while its groups take over settings
// along with counters through CopyPlayState.
void NativePlaylist::TakePosition(NativePlaylist const& o)
{
    currentGroup = o.currentGroup;
    currentElement = o.currentElement;
    remainingLoops = o.remainingLoops;
    previousGroup = o.previousGroup;
    previousElement = o.previousElement;
    previousRemainingLoops = o.previousRemainingLoops;
    // Playlists of different shapes hand over what their common groups share; positions that
    // do not exist here are refused when they are taken.
    size_t n = std::min(groups.size(), o.groups.size());
    for (size_t i = 0; i < n; ++i)
        groups[i]->CopyPlayState(*o.groups[i]);
}

// --- manager ---

NativePlaylistsManager::NativePlaylistsManager(NativePlaylistsManager const& o)
    : valid(o.valid), nbPlaylists(o.nbPlaylists)
{
    for (auto const& p : o.playlists) {
        playlists.push_back(p ? std::make_unique<NativePlaylist>(*p) : nullptr);
        // Copying stops at the first missing or invalid playlist. Later indices then do not exist
        // in the copy, and GetPlaylist gives null for them.
        if (!p || !p->IsValid()) {
            valid = false;
            break;
        }
    }
}

// Makes empty slots that AddPlaylist fills. A count of 0 or less leaves the manager empty and
// invalid.
bool NativePlaylistsManager::Init(int count)
{
    playlists.clear();
    nbPlaylists = 0;
    if (count <= 0) {
        valid = false;
        return false;
    }
    playlists.resize(static_cast<size_t>(count));
    return true;
}

bool NativePlaylistsManager::AddPlaylist(int index, PlaylistInfos const& infos)
{
    if (index < 0 || index >= static_cast<int>(playlists.size())) {
        valid = false;
        return false;
    }
    playlists[static_cast<size_t>(index)] = std::make_unique<NativePlaylist>(infos);
    ++nbPlaylists;
    return true;
}

// Null means either an index out of range or a slot that has not been filled.
NativePlaylist* NativePlaylistsManager::GetPlaylist(int index)
{
    if (index < 0 || index >= static_cast<int>(playlists.size()))
        return nullptr;
    return playlists[static_cast<size_t>(index)].get();
}

NativePlaylist const* NativePlaylistsManager::GetPlaylist(int index) const
{
    if (index < 0 || index >= static_cast<int>(playlists.size()))
        return nullptr;
    return playlists[static_cast<size_t>(index)].get();
}

void NativePlaylistsManager::AddGroup(GroupInfos const& infos)
{
    NativePlaylist* p = GetPlaylist(infos.playlist);
    if (!p) {
        valid = false;
        return;
    }
    p->AddGroup(infos);
    // Once false, valid stays false here, even if later additions succeed.
    valid = valid && p->IsValid();
}

void NativePlaylistsManager::AddPlaylistElement(PlaylistElementInfos const& infos)
{
    NativePlaylist* p = GetPlaylist(infos.playlist);
    if (!p) {
        valid = false;
        return;
    }
    p->AddPlaylistElement(infos);
    valid = valid && p->IsValid();
}

// Type 0 takes the next element and moves the playlist on, 1 gives the current one, and 2 gives
// element n; neither of the last two moves anything.
PlaylistElement* NativePlaylistsManager::GetPlaylistElement(int playlist, int type, int n)
{
    NativePlaylist* p = GetPlaylist(playlist);
    if (!p)
        return nullptr;
    switch (type) {
    case 0:
        return p->GetPlaylistElement();
    case 1:
        return p->GetCurrentElement();
    case 2:
        return p->GetPlaylistElement(n);
    default:
        return nullptr;
    }
}

PlaylistElement* NativePlaylistsManager::PeekAtNextPlaylistElement(int playlist)
{
    NativePlaylist* p = GetPlaylist(playlist);
    return p ? p->PeekAtNextElement() : nullptr;
}

void NativePlaylistsManager::ResetPlaylist(int playlist)
{
    if (NativePlaylist* p = GetPlaylist(playlist))
        p->Reset();
}

void NativePlaylistsManager::ResetAll()
{
    for (auto& p : playlists)
        if (p)
            p->Reset();
}

void NativePlaylistsManager::SetPlaylistToPreviousState(int playlist)
{
    if (NativePlaylist* p = GetPlaylist(playlist))
        p->SetToPreviousState();
}

void NativePlaylistsManager::TransposePlaylistParameters(int from, int to)
{
    if (from == to)
        return;
    NativePlaylist* source = GetPlaylist(from);
    NativePlaylist* target = GetPlaylist(to);
    if (source && target)
        target->TakePosition(*source);
}

// Slots filled on both sides are matched by index. Playlists that exist on one side alone are
// neither created nor removed.
void NativePlaylistsManager::SetState(NativePlaylistsManager const& o)
{
    valid = o.valid;
    size_t n = std::min(playlists.size(), o.playlists.size());
    for (size_t i = 0; i < n; ++i)
        if (playlists[i] && o.playlists[i])
            playlists[i]->SetState(*o.playlists[i]);
}

} // namespace audex
