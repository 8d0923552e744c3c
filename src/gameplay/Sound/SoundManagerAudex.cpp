/*
 * Plays sounds through the Audex engine from a soundpack description. Build fills the tables of
 * sounds and events; an id below m_soundCount is a sound, and the ids after it are events. PlayEx
 * turns an event into one sound, loads it if needed, starts an emitter and notes the start time.
 * Whether a sound still plays is worked out from that time and m_clock, which Update advances, so
 * Update has to keep running. It also steps the ambient sounds, carries out a requested pause and
 * plays queued custom events.
 */
#include "Sound/SoundManagerAudex.h"

#include "Core/DeviceProfile.h"
#include "Core/Sys.h"
#include "Data/GameSettings.h"
#include "Data/ResourcePath.h"
#include "Data/SettingsListener.h"

#include "audex/core/AudexEngine.h"
#include "audex/files/AudexSoundPackXML.h"
#include "audex/files/AudexUtils.h"
#include "audex/files/FileSystemInterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kMaxBanks = 64;
// The first events are barks, laid out line by line with one event per voice set: line *
// kVoiceSets + voice.
constexpr int kBarkEvents = SoundManagerAudex::kBarkLines * SoundManagerAudex::kVoiceSets;
constexpr int kDialogGroup = 7;
constexpr int kMultiplayerDialogGroup = 8;
constexpr int kPitchedGroup = 2;

// The description's text as an int (0 for none).
int Number(char const* text)
{
    return text ? std::atoi(text) : 0;
}

// Every engine group.
constexpr unsigned kAllGroups = 0xFFFFFFFFu;

// The engine's groups are numbered one higher than the game's, so the music slider's mask 17
// (groups 0 and 4) becomes 34.
unsigned EngineMask(int groupMask)
{
    return static_cast<unsigned>(groupMask) << 1;
}

} // namespace

namespace {

// The device's sound switches, from the application when there is one.
SoundManagerAudex::Config DeviceConfig()
{
    // Config's own defaults stand when no listener answers.
    SoundManagerAudex::Config config;
    if (std::optional<DeviceProfile const*> profile = SettingsListener::Ask<DeviceProfile const*>(
            [](SettingsListener const& l) { return l.RunningDeviceProfile(); })) {
        config.keepAllEventSounds = (*profile)->keepAllEventSounds;
        config.sound3D = (*profile)->sound3DOption;
    }
    return config;
}

} // namespace

SoundManagerAudex::SoundManagerAudex() : SoundManagerAudex(DeviceConfig()) {}

SoundManagerAudex::SoundManagerAudex(Config const& config)
{
    Build(config);
}

// The engine goes last, since stopping ambients and releasing sounds still call it.
SoundManagerAudex::~SoundManagerAudex()
{
    StopAllAmbientSounds();
    for (int i = 0; i < m_soundCount; ++i)
        ReleaseSound(i);
    m_description.reset();
    audex::AudexEngine::DestroyAudexEngine();
}

// The order matters: events look up their sounds' policies, so the sound table is filled first,
// and both need the description loaded.
void SoundManagerAudex::Build(Config const& config)
{
    m_engine = audex::AudexEngine::GetAudexEngine();
    m_engine->Initialize();
    audex::FileSystemInterface::GetInstance()->SetArchive("data/DATA_3", true, true, false);
    m_description = std::make_unique<audex::AudexSoundPackXML>();
    char const* path = config.descriptionPath.empty() ? resources::GetResourcePath(kDescriptionResource)
                                                      : config.descriptionPath.c_str();
    if (!path || !m_description->LoadXML(path))
        sys::println("sound: no soundpack description (%s); the game runs silent", path ? path : "resource 10852");

    for (int bank = 1; bank < kMaxBanks; ++bank) {
        audex::BankInfoXML info;
        if (m_description->GetBankInfo(bank, info))
            m_engine->SetPriorityBank(bank, info.threshold, info.maxPlaybacks, info.behaviour);
    }
    m_engine->Set3DGeneralParameteri(2, 4);
    if (config.sound3D)
        m_engine->Set3DGeneralParameteri(3, 1);

    // The highest described group sets the count, so groups 0, 1 and 5 give 6 and the gaps keep
    // volume 1.
    for (int g = 0; g < kMaxGroups; ++g) {
        audex::GroupInfoXML info;
        if (m_description->GetGroupInfo(g, info))
            m_groupCount = g + 1;
    }
    m_groupVolumes.assign(std::size_t(std::max(m_groupCount, 1)), 1.0f);

    m_soundCount = m_description->SoundCount();
    m_sounds.resize(std::size_t(m_soundCount));
    for (int i = 0; i < m_soundCount; ++i) {
        Sound& s = m_sounds[std::size_t(i)];
        audex::DataSourceInfoXML data;
        if (m_description->GetDataSourceInfo(i, data)) {
            s.resourceId = data.filename ? Number(data.filename) : -1;
            s.loadPlain = data.loadingFlags != audex::AudexSourceLoading_Raw;
            s.format = data.format;
            s.bank = data.bank;
            s.group = data.group;
            // The first custom parameter decides when a sound is loaded. Policy 0 loads here; 1
            // loads here through an event whose first sound has it; 4 loads in
            // LoadMultiplayerSounds; 6 loads when forced, as the dialogue loader does. Other
            // sounds wait for an explicit load or their first play. ReleaseLvlSounds frees 2 to 6.
            s.policy = data.customParamCount > 0 ? Number(data.customParams[0].c_str()) : -1;
        }
        audex::EmitterInfoXML emitter;
        if (m_description->GetEmitterInfo(i, emitter)) {
            s.priority = emitter.priority;
            s.maxDistance = emitter.maxDistance;
            s.baseGain = emitter.baseGain;
        }
    }
    for (int i = 0; i < m_soundCount; ++i)
        if (m_sounds[std::size_t(i)].policy == 0)
            LoadSound(i, false);

    m_eventCount = m_description->EventCount();
    m_events.resize(std::size_t(m_eventCount));
    for (int i = 0; i < m_eventCount; ++i) {
        Event& e = m_events[std::size_t(i)];
        audex::EventInfoXML info;
        if (!m_description->GetEventInfo(i, info) || !info.sounds)
            continue;
        // Ids outside the sound table are dropped here, so later code can index m_sounds with an
        // event's ids unchecked.
        for (int id : *info.sounds)
            if (IsSound(id))
                e.soundIds.push_back(id);
        e.type = info.type;
        // The first sound's policy speaks for the whole event.
        int const first = e.soundIds.empty() ? -1 : m_sounds[std::size_t(e.soundIds[0])].policy;
        bool const trimmed = first == 1 || first == 3 || first == 5;
        if (trimmed && !config.keepAllEventSounds) {
            int const n = e.SoundCount();
            // Keeps 40 percent of the choices to save memory: 10 become 4, and 2 would become 0
            // but are held at 1.
            e.soundIds.resize(std::size_t(std::max(1, n * 40 / 100)));
            m_description->ResetEvent(i);
        }
        if (first == 1)
            for (int id : e.soundIds)
                LoadSound(id, false);
        // Capped at one below the number of sounds, so ChooseEventSound has at least one to draw
        // from: 4 sounds with a noRepeat of 10 keep a history of 3.
        e.historySize = std::clamp<int>(info.noRepeat, 0, std::max(0, e.SoundCount() - 1));
        if (info.customParamCount > 0) {
            // "A-B", "A" (no range) or "-B" (from 0).
            std::string const delay = info.customParams[0].c_str();
            // "200-500" gives 200 and 500, "300" gives 300 and -1, and "-400" gives 0 and 400.
            std::size_t const dash = delay.find('-');
            if (dash == std::string::npos) {
                e.delayMin = Number(delay.c_str());
                e.delayMax = -1;
            } else {
                e.delayMin = dash == 0 ? 0 : Number(delay.substr(0, dash).c_str());
                e.delayMax = Number(delay.substr(dash + 1).c_str());
            }
        }
        if (info.customParamCount > 1)
            e.cooldownMs = Number(info.customParams[1].c_str());
        if (info.customParamCount > 2)
            e.probability = Number(info.customParams[2].c_str());
        if (e.type == 0)
            ShuffleList(e.soundIds, false);
    }
}

bool SoundManagerAudex::IsLoaded(int sound) const
{
    return IsSound(sound) && m_sounds[std::size_t(sound)].loaded;
}

// Swaps a random later entry, or the entry itself, into each place in turn. With keepLastOut the
// first place draws from all but the last entry, so the sound that ended one round does not open
// the next: of five entries, place 0 takes one from places 0 to 3.
void SoundManagerAudex::ShuffleList(std::vector<int>& ids, bool keepLastOut) const
{
    int const n = static_cast<int>(ids.size());
    for (int i = 0; i + 1 < n; ++i) {
        int const k = keepLastOut && i == 0 ? 1 : 0;
        int const range = n - i - k;
        if (range <= 0)
            continue;
        int const j = std::rand() % range;
        std::swap(ids[std::size_t(i)], ids[std::size_t(i + j)]);
    }
}

void SoundManagerAudex::LoadSound(int id, bool force)
{
    // An event loads all its sounds. Their ids were checked in Build, so the recursion goes one
    // level deep.
    if (IsEvent(id)) {
        for (int sound : m_events[std::size_t(id - m_soundCount)].soundIds)
            LoadSound(sound, force);
        return;
    }
    if (!IsSound(id))
        return;
    Sound& s = m_sounds[std::size_t(id)];
    // Sounds of policy 6 are refused without force, so a plain play cannot bring them in.
    if (s.loaded || (s.policy == 6 && !force))
        return;
    char const* path = resources::GetResourcePath(s.resourceId);
    if (!path)
        return;
    // Match levels keep every sound as stored (no decoding at load). The engine's groups are
    // the game's plus one.
    bool const plain = s.loadPlain || SettingsListener::Ask<bool>([](SettingsListener const& l) { return l.IsMatchLevel(); }).value_or(false);
    s.data = plain ? audex::AudexUtils::LoadDataSourceFromFile(path, s.format, s.group + 1)
                         : audex::AudexUtils::LoadDataSourceFromFileAsRAW(path, s.format, s.group + 1);
    if (s.data.GetId() == -1) {
        // Tried again at the next play.
        s.data = audex::DataHandle();
        return;
    }
    s.loaded = true;
    m_engine->SetPriorityBankId(s.data, s.bank);
    // The engine answers in seconds: 1.5 is kept as 1500 ms. SoundPlaying needs it to tell when a
    // sound that does not loop has ended.
    s.durationMs = static_cast<std::int32_t>(m_engine->GetDuration(s.data) * 1000.0f);
}

// The index must be valid. Releasing a sound that is not loaded does nothing, so overlapping
// releases do no harm.
void SoundManagerAudex::ReleaseSound(int sound)
{
    Sound& s = m_sounds[std::size_t(sound)];
    if (!s.loaded)
        return;
    m_engine->ReleaseDatasource(s.data);
    s.data = audex::DataHandle();
    s.loaded = false;
}

// Turns a bark line's first event into the event of a randomly chosen loaded voice. Indices
// outside the bark range come back unchanged, negative ones included, so callers still have to
// check the range.
int SoundManagerAudex::GetSoundIdWithBarksOffset(int eventIndex) const
{
    if (eventIndex < 0 || eventIndex >= kBarkEvents)
        return eventIndex;
    if (m_voiceCount == 0)
        return 0;
    // Walks the set bits until r runs out. With voices 0 and 2 loaded, r = 1 passes voice 0 and
    // returns eventIndex + 2.
    int r = std::rand() % m_voiceCount;
    for (int v = 0; v < kVoiceSets; ++v)
        if (m_voiceMask & (1 << v)) {
            if (r == 0)
                return eventIndex + v;
            --r;
        }
    return eventIndex;
}

int SoundManagerAudex::ChooseEventSound(int eventIndex)
{
    if (eventIndex < 0 || eventIndex >= m_eventCount)
        return -1;
    Event& e = m_events[std::size_t(eventIndex)];
    int const n = e.SoundCount();
    if (n == 0)
        return -1;
    // Types 1 and 2 play their list in order and wrap round. Type 0 draws at random, and other
    // types choose nothing.
    if (e.type == 1 || e.type == 2) {
        int const sound = e.soundIds[std::size_t(e.cursor % n)];
        e.cursor = (e.cursor + 1) % n;
        return sound;
    }
    if (e.type != 0)
        return -1;
    // Take h = 2, sounds a b c d e and cursor 0. A pick of place 3 swaps d and a, giving d b c a
    // e; d is returned and the cursor moves to 1. The next pick comes from places 2 to 4, so d
    // cannot return until two others have played. The cursor is reduced by h because ResetEvent
    // may set it anywhere in the list.
    int const h = e.historySize;
    int const pick = h + std::rand() % (n - h);
    if (h == 0)
        return e.soundIds[std::size_t(pick)];
    // The first h places hold the last h choices, which are not taken again.
    int const cursor = e.cursor % h;
    std::swap(e.soundIds[std::size_t(pick)], e.soundIds[std::size_t(cursor)]);
    int const sound = e.soundIds[std::size_t(cursor)];
    if (h > 1)
        e.cursor = (cursor + 1) % h;
    return sound;
}

// Returns 1 when a sound was started and -1 when nothing plays. The emitter argument, if given,
// points to an engine handle that is both read and written. A distance of -1 means not given, and
// a sourceParam below 1 is not passed on.
int SoundManagerAudex::PlayEx(int id, vector3d const* position, bool loop, float gain, float pitch, int fadeInMs,
                              bool highPriority, void* emitter, int sourceParam, float refDistance, float maxDistance)
{
    int sound = id;
    if (IsEvent(id))
        sound = ChooseEventSound(GetSoundIdWithBarksOffset(id - m_soundCount));
    if (!IsSound(sound))
        return -1;
    Sound& s = m_sounds[std::size_t(sound)];
    // Steps of 10000 leave room for distance within one priority. Priority 3 at 20 engine units
    // gives 30000 - 400 = 29600, and from 100 units on it stays at 20000. High priority gets
    // 100000 with nothing taken off.
    int priority = (highPriority ? 10 : s.priority) * 10000;
    if (position && !highPriority) {
        float lx = 0, ly = 0, lz = 0;
        m_engine->Get3DListenerPosition(lx, ly, lz);
        float const dx = position->X * kSoundUnits - lx, dy = position->Y * kSoundUnits - ly,
                    dz = position->Z * kSoundUnits - lz;
        float const d2 = dx * dx + dy * dy + dz * dz;
        priority -= d2 < 10000.0f ? static_cast<int>(d2) : 10000;
    }
    // A sound not loaded ahead is loaded at its first play. The second test catches a failed load
    // and a policy 6 sound, which needs force.
    if (!s.loaded)
        LoadSound(sound, false);
    if (!s.loaded)
        return -1;
    auto* wanted = static_cast<audex::EmitterHandle*>(emitter);
    audex::EmitterHandle e;
    // The caller's emitter is used again if it is alive and still holds this sound's data;
    // otherwise a new one is made and its handle written back at the end.
    if (wanted && m_engine->IsAlive(*wanted) && m_engine->GetData(*wanted) == s.data) {
        e = *wanted;
        m_engine->SetPriority(e, priority);
    } else {
        e = m_engine->CreateEmitter(s.data, priority, sourceParam >= 1 ? &sourceParam : nullptr);
    }
    if (e.GetId() == -1)
        return -1;
    if (position) {
        // The caller's distance comes first, then the sound's own, then 50. These are engine
        // units, like the scaled position below.
        float const maxD = maxDistance != -1.0f ? maxDistance : s.maxDistance != 0.0f ? s.maxDistance : 50.0f;
        float const refD = refDistance != -1.0f ? refDistance : 5.0f;
        m_engine->Set3DEmitterParameterf(e, 2, refD);
        m_engine->Set3DEmitterParameterf(e, 1, maxD);
        m_engine->Set3DEmitterParameteri(e, 0, 0);
        m_engine->Set3DEmitterPosition(e, position->X * kSoundUnits, position->Y * kSoundUnits,
                                       position->Z * kSoundUnits);
    } else {
        // Written in both branches, so a reused emitter does not keep the setting of its previous
        // play.
        m_engine->Set3DEmitterParameteri(e, 0, 1);
    }
    // SetMasterPitch reads this index back to find the group of a running emitter.
    m_engine->SetUserData(e, audex::EmitterHandleUserData{static_cast<std::uint32_t>(sound)});
    m_engine->SetPitch(e, s.group == kPitchedGroup ? pitch * m_masterPitch : pitch, 0.0f);
    m_engine->SetGain(e, gain * s.baseGain, 0.0f);
    m_engine->Play(e, loop, static_cast<float>(fadeInMs) / 1000.0f);
    // Read by SoundPlaying, where a start time of 0 means stopped.
    s.startTime = m_clock;
    s.looping = loop;
    if (wanted)
        *wanted = e;
    return 1;
}

// Judged by the clock without asking the engine. A sound of 1500 ms started at 5000 counts as
// playing through 6499; a looping one counts until its start time is cleared. The sum is unsigned,
// so it wraps instead of overflowing.
bool SoundManagerAudex::SoundPlaying(Sound const& s) const
{
    return s.startTime != 0 &&
           (s.looping || static_cast<std::uint32_t>(m_clock) <
                             static_cast<std::uint32_t>(s.startTime) + static_cast<std::uint32_t>(s.durationMs));
}

bool SoundManagerAudex::IsPlaying(int id, bool)
{
    if (IsSound(id))
        return SoundPlaying(m_sounds[std::size_t(id)]);
    // An event counts as playing when any of its sounds does, even one started by its own id.
    if (IsEvent(id))
        for (int sound : m_events[std::size_t(id - m_soundCount)].soundIds)
            if (SoundPlaying(m_sounds[std::size_t(sound)]))
                return true;
    return false;
}

int SoundManagerAudex::GetPlayingTime(int id)
{
    return IsSound(id) ? m_clock - m_sounds[std::size_t(id)].startTime : 0;
}

int SoundManagerAudex::GetDuration(int id)
{
    return IsSound(id) ? m_sounds[std::size_t(id)].durationMs : 0;
}

void SoundManagerAudex::StopSound(int sound, int fadeOutMs)
{
    Sound& s = m_sounds[std::size_t(sound)];
    // Cleared before the loaded test, so IsPlaying turns false at once, also while the fade-out
    // can still be heard.
    s.startTime = 0;
    if (!s.loaded)
        return;
    // Stops up to five emitters of this sound. The extra bound on i keeps the loop inside the
    // array should the engine report more.
    audex::EmitterHandle handles[5];
    int const n = m_engine->GetEmitterHandles(s.data, handles, 5);
    for (int i = 0; i < n && i < 5; ++i)
        m_engine->Stop(handles[i], static_cast<float>(fadeOutMs) / 1000.0f);
}

void SoundManagerAudex::Stop(int id, int fadeOutMs)
{
    if (IsSound(id)) {
        StopSound(id, fadeOutMs);
        return;
    }
    if (IsEvent(id))
        for (int sound : m_events[std::size_t(id - m_soundCount)].soundIds)
            if (SoundPlaying(m_sounds[std::size_t(sound)]))
                StopSound(sound, fadeOutMs);
}

void SoundManagerAudex::StopAllSounds(int groupMask, bool, float fadeSeconds)
{
    m_engine->StopAllEmitters(EngineMask(groupMask), fadeSeconds);
    // Brings the clock-based state in line with the engine. The range test on the group keeps the
    // shift below 32 bits.
    for (Sound& s : m_sounds)
        if (s.group >= 0 && s.group < 32 && (static_cast<unsigned>(groupMask) >> s.group) & 1u)
            s.startTime = 0;
}

void SoundManagerAudex::PauseAllSoundsMask(int groupMask, float fadeSeconds)
{
    m_engine->PauseAllEmitters(EngineMask(groupMask), fadeSeconds);
}

void SoundManagerAudex::ResumeAllSoundsMask(int groupMask, float fadeSeconds)
{
    m_engine->ResumeAllEmitters(EngineMask(groupMask), fadeSeconds);
}

void SoundManagerAudex::PauseAllSounds(EPauseType)
{
    // Nothing is paused yet. The next Update moves this to 1 and the one after it pauses the
    // engine.
    m_pendingPause = 0;
}

void SoundManagerAudex::ResumeAllSounds(EPauseType)
{
    // Resumes all groups first, so that the hook can pause again what must stay silent.
    m_engine->ResumeAllEmitters(kAllGroups, 0.1f);
    if (s_afterResumeAll)
        s_afterResumeAll();
}

int SoundManagerAudex::ResetEvent(int id)
{
    if (!IsEvent(id))
        return 0;
    Event& e = m_events[std::size_t(id - m_soundCount)];
    // An empty event has no place to start from.
    if (e.SoundCount() > 0)
        e.cursor = std::rand() % e.SoundCount();
    return 0;
}

// Plays the event's next sound, with at most one custom sound running at a time. Unless immediate,
// the event must first pass its chance and may be queued; Update later calls back with immediate
// set, which skips both. True means played, queued or still in cooldown.
bool SoundManagerAudex::PlayCustomEvent(int id, vector3d const* position, bool immediate)
{
    int const index = GetSoundIdWithBarksOffset(id - m_soundCount);
    if (index < 0 || index >= m_eventCount)
        return false;
    Event& e = m_events[std::size_t(index)];
    if (e.SoundCount() == 0)
        return false;
    if (!immediate) {
        // The draw is 0 to 99, so a probability of 100 passes each time and 0 never does.
        if (std::rand() % 100 >= e.probability)
            return false;
        if (e.delayMin != 0) {
            int const range = e.delayMax - e.delayMin;
            // A range of none (or a reversed one) waits the shortest delay.
            int const early = e.delayMax == -1 || range <= 0 ? 0 : std::rand() % range;
            // The queue holds the id as given, so a bark's voice is drawn again when it falls due.
            // The position is not kept.
            m_customEventQueue.push_back({id, m_clock + e.delayMin - early});
            return true;
        }
    }
    if (m_currentCustomSound != -1 && IsPlaying(m_currentCustomSound, false))
        return false;
    // Played at 1000 with a cooldown of 500, the event stays silent through 1500 and still answers
    // true.
    if (e.lastPlayTime + e.cooldownMs >= m_clock)
        return true;
    // The list is played through before it is shuffled again, with the sound just heard kept out
    // of the first place.
    if (e.cursor >= e.SoundCount()) {
        ShuffleList(e.soundIds, true);
        e.cursor = 0;
    }
    int const sound = e.soundIds[std::size_t(e.cursor)];
    // Returns before the cursor moves, so the blocked line is still the next one.
    if (m_dialogCustomEventsBlocked && m_sounds[std::size_t(sound)].group == kDialogGroup)
        return false;
    PlayEx(sound, position, false, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, -1.0f);
    m_currentCustomSound = sound;
    ++e.cursor;
    e.lastPlayTime = m_clock;
    return true;
}

void SoundManagerAudex::StopCurrentCustomEvent()
{
    if (m_currentCustomSound != -1 && IsPlaying(m_currentCustomSound, false))
        Stop(m_currentCustomSound, 0);
}

// Called with 0 as well, after sounds are released: the clock then stands still, but ambients and
// a waiting pause still take a step.
void SoundManagerAudex::Update(int dt)
{
    UpdateAmbientSounds(dt);
    if (m_pendingPause == 0) {
        m_pendingPause = 1;
    } else if (m_pendingPause == 1) {
        m_engine->PauseAllEmitters(kAllGroups, 0.5f);
        m_pendingPause = -1;
    }
    // The clock runs at the master pitch, so durations, delays and cooldowns stretch with slowed
    // sound: 33 ms at pitch 0.5 adds 16.
    m_clock += static_cast<std::int32_t>(static_cast<float>(dt) * m_masterPitch);
    for (auto it = m_customEventQueue.begin(); it != m_customEventQueue.end();) {
        if (it->due < m_clock) {
            int const id = it->id;
            // Erased before the play, so an event that falls due while another custom sound runs
            // is dropped, not retried. The immediate call adds nothing to the queue, so the
            // iterator stays valid.
            it = m_customEventQueue.erase(it);
            PlayCustomEvent(id, nullptr, true);
        } else {
            ++it;
        }
    }
}

void SoundManagerAudex::DeactivateContext()
{
    m_engine->SuspendEngine();
}

void SoundManagerAudex::ActivateContext()
{
    m_engine->ResumeEngine();
}

void SoundManagerAudex::SetListenerPos(vector3d const& position, vector3d const& forward, vector3d const& up)
{
    m_engine->Set3DListenerPosition(position.X * kSoundUnits, position.Y * kSoundUnits, position.Z * kSoundUnits);
    // Directions carry no length in world units, so they are passed unscaled.
    m_engine->Set3DListenerOrientation(forward.X, forward.Y, forward.Z, up.X, up.Y, up.Z);
}

void SoundManagerAudex::SetMasterPitch(float pitch)
{
    if (pitch == m_masterPitch)
        return;
    // Running emitters hold a pitch that already includes the old master, so it is divided out:
    // 1.2 set at master 1 becomes 0.6 at 0.5. From a master of 0 there is nothing to divide by,
    // and they keep their pitch.
    if (m_masterPitch != 0.0f) {
        audex::EmitterHandle handles[32];
        int const n = std::min(m_engine->GetAllEmitters(handles, 32), 32);
        for (int i = 0; i < n; ++i) {
            auto const sound = static_cast<int>(m_engine->GetUserData(handles[i]).value);
            if (IsSound(sound) && m_sounds[std::size_t(sound)].group == kPitchedGroup)
                m_engine->SetPitch(handles[i], pitch * m_engine->GetPitch(handles[i]) / m_masterPitch, 0.0f);
        }
    }
    m_masterPitch = pitch;
}

void SoundManagerAudex::SetMasterVolume(float volume)
{
    m_engine->SetMasterGain(volume, 0.0f);
}

// Multiplies the given gain by each group's custom volume. Group 0 is engine bit 2, and the change
// fades over 1.5 seconds unless immediate.
void SoundManagerAudex::SetVolume(int groupMask, float gain, bool immediate)
{
    for (int g = 0; g < m_groupCount && g < kMaxGroups; ++g)
        if ((static_cast<unsigned>(groupMask) >> g) & 1u)
            m_engine->SetGroupGain(1u << (g + 1), m_groupVolumes[std::size_t(g)] * gain, immediate ? 0.0f : 1.5f);
}

// The slider value in percent, 100 when there are no settings, and -1 for a group on neither
// slider, such as 8.
int SoundManagerAudex::VolumeSetting(int group) const
{
    GameSettings const* settings = GameSettings::GetInstance();
    if ((kBGMVolumeSliderMask >> group) & 1)
        return settings ? settings->m_musicVolume : 100;
    if ((kSFXVolumeSliderMask >> group) & 1)
        return settings ? settings->m_sfxVolume : 100;
    return -1;
}

void SoundManagerAudex::SetGroupCustomVolume(int groupMask, float volume)
{
    for (int g = 0; g < m_groupCount && g < kMaxGroups; ++g) {
        if (!((static_cast<unsigned>(groupMask) >> g) & 1u))
            continue;
        // Stored before SetVolume reads it: volume 0.5 with the slider at 80 sounds at 0.4. A
        // group on neither slider keeps the value without applying it here.
        m_groupVolumes[std::size_t(g)] = volume;
        int const setting = VolumeSetting(g);
        // SetVolume applies the custom volume itself: the slider's share is passed alone, so
        // the group sounds at volume x setting rather than volume squared.
        if (setting >= 0)
            SetVolume(1 << g, static_cast<float>(setting) / 100.0f, false);
    }
}

// Loads or releases the bark events of the voices in voiceMask. The mask is added to the loaded
// voices even when unloading, so UnloadDialogAISounds clears it afterwards.
void SoundManagerAudex::LoadDialogAISounds(int voiceMask, bool multiplayer, bool unload)
{
    m_voiceMask |= voiceMask;
    m_voiceCount = 0;
    for (int v = 0; v < kVoiceSets; ++v)
        m_voiceCount += (m_voiceMask >> v) & 1;
    for (int v = 0; v < kVoiceSets; ++v) {
        if (!((voiceMask >> v) & 1))
            continue;
        // Starting at v and stepping by kVoiceSets visits this voice's event in each bark line.
        for (int index = v; index < kBarkEvents && index < m_eventCount; index += kVoiceSets) {
            Event const& e = m_events[std::size_t(index)];
            if (e.soundIds.empty())
                continue;
            // The first sound's group decides for the event: dialogue is taken in both modes,
            // multiplayer dialogue when asked for.
            int const group = m_sounds[std::size_t(e.soundIds[0])].group;
            if (group != kDialogGroup && !(multiplayer && group == kMultiplayerDialogGroup))
                continue;
            for (int sound : e.soundIds) {
                if (unload)
                    ReleaseSound(sound);
                else
                    LoadSound(sound, true);
            }
        }
    }
    if (unload)
        Update(0);
}

void SoundManagerAudex::LoadBarks(int voiceMask)
{
    if (voiceMask == m_voiceMask)
        return;
    // The old voices go first, because loading adds to the mask and they would otherwise stay in
    // the random choice.
    UnloadDialogAISounds();
    LoadDialogAISounds(voiceMask, false, false);
}

void SoundManagerAudex::LoadMultiplayerBarks(int voiceMask)
{
    if (voiceMask == m_voiceMask)
        return;
    UnloadDialogAISounds();
    LoadDialogAISounds(voiceMask, true, false);
}

void SoundManagerAudex::UnloadDialogAISounds()
{
    // Passes multiplayer as true so that both dialogue groups are released, whichever mode loaded
    // them. The mask is zeroed after the call, which needs it.
    LoadDialogAISounds(m_voiceMask, true, true);
    m_voiceMask = 0;
    m_voiceCount = 0;
}

void SoundManagerAudex::LoadMultiplayerSounds()
{
    for (int i = 0; i < m_soundCount; ++i)
        if (m_sounds[std::size_t(i)].policy == 4)
            LoadSound(i, false);
}

void SoundManagerAudex::ReleaseLvlSounds()
{
    for (int i = 0; i < m_soundCount; ++i) {
        int const policy = m_sounds[std::size_t(i)].policy;
        // Policies 0 and 1 were loaded in Build and stay for the next level.
        if (policy >= 2 && policy <= 6)
            ReleaseSound(i);
    }
    UnloadDialogAISounds();
    Update(0);
}

void SoundManagerAudex::AddAmbientSound(IAmbientSound* sound)
{
    // A state of -1 means not in the list, so adding an object twice has no effect. The list keeps
    // a bare pointer: the object must be removed before it is destroyed.
    if (!sound || GetAmbientState(sound) != -1)
        return;
    // Inserting before the first equal or higher priority keeps the ascending order that the
    // pausing code walks by.
    auto at = std::find_if(m_ambientSounds.begin(), m_ambientSounds.end(), [sound](Ambient const& a) {
        return a.object->GetAmbientPriority() >= sound->GetAmbientPriority();
    });
    Ambient ambient;
    ambient.object = sound;
    m_ambientSounds.insert(at, ambient);
}

void SoundManagerAudex::RemoveAmbientSound(IAmbientSound* sound)
{
    for (auto it = m_ambientSounds.begin(); it != m_ambientSounds.end(); ++it)
        if (it->object == sound) {
            m_engine->Stop(it->emitter, 0.1f);
            m_ambientSounds.erase(it);
            // Erasing invalidates the iterator, so the loop must end here; AddAmbientSound lets an
            // object in just once.
            return;
        }
}

void SoundManagerAudex::StopAllAmbientSounds()
{
    for (Ambient& a : m_ambientSounds)
        m_engine->Stop(a.emitter, 0.1f);
    m_ambientSounds.clear();
}

int SoundManagerAudex::GetAmbientState(IAmbientSound const* sound) const
{
    for (Ambient const& a : m_ambientSounds)
        if (a.object == sound)
            return a.state;
    return -1;
}

// Squared distance to the listener in engine units, worked out once per update.
// UpdateAmbientSounds clears the flag, so it follows moving sounds and listeners.
float SoundManagerAudex::DistanceSq(Ambient& ambient)
{
    if (!ambient.distanceKnown) {
        float lx = 0, ly = 0, lz = 0;
        m_engine->Get3DListenerPosition(lx, ly, lz);
        vector3d const p = ambient.object->GetAmbientPosition();
        float const dx = p.X * kSoundUnits - lx, dy = p.Y * kSoundUnits - ly, dz = p.Z * kSoundUnits - lz;
        ambient.distanceSq = dx * dx + dy * dy + dz * dz;
        ambient.distanceKnown = true;
    }
    return ambient.distanceSq;
}

// Changes the state of up to count ambients, walking from the lowest priority. To pause two when
// priority 1 has one active sound, that one goes first, then the farthest of the next priority.
// When resuming, the nearest of equal priority goes first.
void SoundManagerAudex::PauseOrResumePrioAmbientSounds(bool pause, int count)
{
    auto candidate = [pause](Ambient const& a) {
        return pause ? a.state == kAmbientStart || a.state == kAmbientPlaying : a.state == kAmbientPaused;
    };
    auto it = m_ambientSounds.begin();
    while (count > 0 && it != m_ambientSounds.end()) {
        // One run of equal priority.
        int const priority = it->object->GetAmbientPriority();
        // These pointers into m_ambientSounds hold because the vector does not change size here.
        std::vector<Ambient*> run;
        for (; it != m_ambientSounds.end() && it->object->GetAmbientPriority() == priority; ++it)
            if (candidate(*it))
                run.push_back(&*it);
        std::stable_sort(run.begin(), run.end(), [this, pause](Ambient* a, Ambient* b) {
            return pause ? DistanceSq(*a) > DistanceSq(*b) : DistanceSq(*a) < DistanceSq(*b);
        });
        for (Ambient* a : run) {
            if (count == 0)
                break;
            a->state = pause ? kAmbientToPause : kAmbientStart;
            --count;
        }
    }
}

// Moves one ambient along: start to playing, then for a sound that does not loop, waiting and
// start again. Pausing goes through to-pause to paused, where it rests until
// PauseOrResumePrioAmbientSounds marks it to start.
void SoundManagerAudex::StepAmbient(Ambient& a, int dt)
{
    IAmbientSound const& o = *a.object;
    switch (a.state) {
    case kAmbientStart: {
        vector3d const position = o.GetAmbientPosition();
        bool const loop = o.GetReplayDelayMin() == -1 || o.GetReplayDelayMax() == -1;
        // The radii are kept squared, but PlayEx takes plain distances, hence the roots; max
        // guards them against negative values. Passing the emitter's address lets later steps ask
        // about this very play.
        PlayEx(o.GetAmbientSoundId(), &position, loop, 1.0f, 1.0f, 100, false, &a.emitter, 0,
               std::sqrt(std::max(0.0f, o.GetFullVolumeRadiusSq())), std::sqrt(std::max(0.0f, o.GetListenRadiusMaxSq())));
        a.state = kAmbientPlaying;
        break;
    }
    case kAmbientPlaying: {
        bool const loop = o.GetReplayDelayMin() == -1 || o.GetReplayDelayMax() == -1;
        if (loop || m_engine->IsPlaying(a.emitter))
            break;
        // Both ends are included: 2000 and 5000 give 2000 + rand() % 3001.
        int const lo = o.GetReplayDelayMin(), hi = o.GetReplayDelayMax();
        // A reversed range waits the shorter delay.
        a.timer = hi > lo ? lo + std::rand() % (hi - lo + 1) : lo;
        a.state = kAmbientWaiting;
        break;
    }
    case kAmbientToPause:
        // The emitter is stopped for good, so a resumed ambient begins anew with PlayEx.
        m_engine->Stop(a.emitter, 0.1f);
        a.state = kAmbientPaused;
        break;
    case kAmbientPaused: break;
    case kAmbientWaiting:
        // Counts plain dt, unaffected by the master pitch. Once the timer has run out, one update
        // sets the start state and the next one plays.
        if (a.timer > 0)
            a.timer -= dt;
        else
            a.state = kAmbientStart;
        break;
    default: a.state = kAmbientStart; break;
    }
}

void SoundManagerAudex::UpdateAmbientSounds(int dt)
{
    if (!m_ambientUpdateEnabled)
        return;
    int active = 0;
    int paused = 0;
    for (Ambient& a : m_ambientSounds) {
        a.distanceKnown = false;
        // Waiting ambients count neither as active nor as paused, since they make no sound.
        active += a.state == kAmbientStart || a.state == kAmbientPlaying;
        paused += a.state == kAmbientPaused;
    }
    int const total = static_cast<int>(m_ambientSounds.size());
    if (active > kMaxActiveAmbients)
        PauseOrResumePrioAmbientSounds(true, active - kMaxActiveAmbients);
    else if (active < kMaxActiveAmbients && active < total && paused > 1)
        PauseOrResumePrioAmbientSounds(false, kMaxActiveAmbients - active);
    // Runs after the balancing, so ambients just marked to pause or start are handled in the same
    // update.
    for (Ambient& a : m_ambientSounds)
        StepAmbient(a, dt);
}
