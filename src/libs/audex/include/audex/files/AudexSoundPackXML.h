/*
 * Turns a soundpack into plain records that the game can look up. The Def structs own their text
 * and lists and are what the object stores; the Info structs are views with raw pointers, filled
 * for a caller by the Get methods. Loading comes first, through the constructor or LoadXML, and
 * lookups by uid or label follow. Plain lookups are const, while picking from an event, resetting
 * it or editing it is not, because EventXMLDef carries a history and a cursor from one pick to the
 * next.
 */
#pragma once
// The soundpack: an XML description of every sound (file, format, loading, playback values),
// the groups with their bus and 3D mode, named group masks, the priority banks and the events
// (named lists of sounds picked at random or in order). Read once through the sound file
// system; answers queries by uid or label. The engine does not apply it: the game does.
#include <cstdint>
#include <map>
#include <vector>

#include "audex/core/AudexTypes.h"
#include "audex/files/FileInterface.h"

namespace audex {

// Values 1 to 4 equal the decoder types AudexUtils uses for wav, ogg, mpc and adn, and -1 equals
// its answer for no extension. Keep the two numberings in step.
enum FormatTypes : int {
    FormatType_None = -1,
    FormatType_Wav = 1,
    FormatType_Ogg = 2,
    FormatType_Mpc = 3,
    FormatType_Adn = 4,
    FormatType_Bcwav = 5,
};

enum Audex3DSoundType : int {
    Audex3DSound_None = 0,
    Audex3DSound_Positional = 1,
    Audex3DSound_Relative = 2,
};

using AudexTextList = std::vector<AudexString, AudexAllocator<AudexString>>;
using AudexIntList = std::vector<int32_t, AudexAllocator<int32_t>>;

// The distance defaults of 100 and 5000 and the rolloff of 1 are also the numbers EmitterObj
// starts with in params3D.
struct SoundXMLDef {
    int32_t uid = 0;
    int32_t priority = 0;
    AudexString label;
    AudexString filename;
    bool hasFilename = false;
    int32_t loadingFlags = 0;
    // Stored in eight bits, as are bank and group, so values must stay within -128 to 127; the
    // Info structs widen them to 32 bits.
    int8_t format = -1;
    int8_t bank = 0;
    int8_t group = 0;
    bool loop = false;
    float refDistance = 100.0f;
    float maxDistance = 5000.0f;
    float rolloff = 1.0f;
    float baseGain = 1.0f;
    float minGainMod = 1.0f;
    float maxGainMod = 1.0f;
    bool gainModulated = false;
    float basePitch = 1.0f;
    float minPitchMod = 1.0f;
    float maxPitchMod = 1.0f;
    bool pitchModulated = false;
    AudexTextList customParams;
};

struct GroupXMLDef {
    int32_t uid = 0;
    AudexString bus;
    AudexString name;
    int32_t pos3d = 0;
};

// The defaults equal those of PriorityBank: refuse when full, but with a limit of 2147483647
// playbacks.
struct BankXMLDef {
    int32_t uid = 0;
    int32_t behaviour = 3;
    int32_t maxPlaybacks = 2147483647;
    int32_t threshold = -2147483647;
    AudexString name;
};

struct EventXMLDef {
    int32_t uid = 0;
    AudexString label;
    // Starts false, so a default-made element can be told from an event that was filled in.
    bool defined = false;
    AudexIntList history;
    AudexIntList sounds;
    int16_t type = -1;
    int16_t noRepeat = 0;
    int16_t probability = 100;
    // -1 lies outside sounds, whose first index is 0.
    int16_t cursor = -1;
    AudexTextList customParams;
};

// The name is borrowed: this struct frees nothing, and the text must outlive it.
struct BankInfoXML {
    int32_t uid = 0;
    PriorityBankBehavior behaviour = PriorityBankBehavior_Refuse;
    int32_t maxPlaybacks = 0;
    int32_t threshold = 0;
    char const* name = nullptr;
};

struct GroupInfoXML {
    int32_t uid = 0;
    char const* bus = nullptr;
    char const* name = nullptr;
    Audex3DSoundType type = Audex3DSound_None;
};

struct DataSourceInfoXML {
    int32_t uid = 0;
    char const* label = nullptr;
    char const* filename = nullptr;
    int32_t format = -1;
    int32_t group = 0;
    int32_t bank = 0;
    // The type LoadDataSourceFromFileEx takes. For example, 65537 is bit 16 plus bit 0: load
    // asynchronously and copy into memory.
    AudexSourceLoadingFlags loadingFlags = AudexSourceLoading_Streamed;
    int32_t customParamCount = 0;
    // Points at the first of customParamCount strings, so valid indexes run from 0 to
    // customParamCount - 1.
    AudexString const* customParams = nullptr;
};

struct EmitterInfoXML {
    int32_t uid = 0;
    char const* label = nullptr;
    int32_t priority = 0;
    int32_t group = 0;
    bool loop = false;
    // SoundXMLDef has neither a 3D type nor a bus but GroupXMLDef has both, so these two describe
    // the sound's group.
    Audex3DSoundType type = Audex3DSound_None;
    char const* bus = nullptr;
    float refDistance = 0, maxDistance = 0, rolloff = 0, baseGain = 0, minGainMod = 0, maxGainMod = 0;
    bool gainModulated = false;
    float basePitch = 0, minPitchMod = 0, maxPitchMod = 0;
    bool pitchModulated = false;
    int32_t customParamCount = 0;
    AudexString const* customParams = nullptr;
};

struct EventInfoXML {
    int32_t uid = 0;
    char const* label = nullptr;
    AudexIntList const* sounds = nullptr;
    int32_t type = -1;
    int16_t noRepeat = 0;
    int16_t probability = 0;
    int32_t customParamCount = 0;
    AudexString const* customParams = nullptr;
};

// A write through one of these pointers changes its target directly, with no setter in between.
// History and cursor are not offered, so shortening sounds leaves both as they were.
struct EventXmlEditable {
    AudexIntList* sounds = nullptr;
    int16_t* type = nullptr;
    int16_t* noRepeat = nullptr;
    int16_t* probability = nullptr;
};

// ASCII case-insensitive order of labels.
struct stringcomp {
    // Serves as the key order of both maps, so "Boom" and "BOOM" are one key and cannot have
    // separate entries.
    bool operator()(AudexString const& a, AudexString const& b) const;
};

class AudexSoundPackXML {
public:
    AudexSoundPackXML() = default;
    // Drops the result of LoadXML; a caller that must know about failure should default-construct
    // and call LoadXML itself.
    explicit AudexSoundPackXML(char const* path) { LoadXML(path); }

    // 1 on success, 0 when the file cannot be read or does not parse (the description is then
    // empty).
    int LoadXML(char const* path);

    bool GetDataSourceInfo(int uid, DataSourceInfoXML& info) const;
    bool GetDataSourceInfo(char const* label, DataSourceInfoXML& info) const;
    bool GetEmitterInfo(int uid, EmitterInfoXML& info) const;
    bool GetEmitterInfo(char const* label, EmitterInfoXML& info) const;
    // Not const, unlike its neighbours, so a call may change the stored state.
    bool GetEmitterInfoFromSoundOrEvent(char const* label, EmitterInfoXML& info);
    bool GetGroupInfo(int uid, GroupInfoXML& info) const;
    bool GetGroupInfo(char const* name, GroupInfoXML& info) const;
    bool GetBankInfo(int uid, BankInfoXML& info) const;
    bool GetBankInfo(char const* name, BankInfoXML& info) const;
    bool GetEventInfo(int uid, EventInfoXML& info) const;
    bool GetEventInfo(char const* label, EventInfoXML& info) const;
    bool GetSoundCustomParam(int uid, int index, char const*& text) const;
    bool GetEventCustomParam(int uid, int index, char const*& text) const;
    int GetEventSize(int uid) const;
    // The next sound of the event (-1: nothing this time).
    bool GetEventSoundUid(int uid, int& soundUid);
    bool GetEventSoundUid(char const* label, int& soundUid);
    bool ResetEvent(int uid);
    bool GetEventEditableParam(int uid, EventXmlEditable& editable);

    int GetSoundUid(char const* label) const;
    int GetEventUid(char const* label) const;
    int GetBankUid(char const* name) const;
    int GetGroupUid(char const* name) const;
    bool GetGroupMask(char const* label, int& mask) const;

    int SoundCount() const { return static_cast<int>(mSounds.size()); }
    int EventCount() const { return static_cast<int>(mEvents.size()); }

    // The random source of event picks (rand by default); tests inject their own.
    using RandomFunction = int (*)();
    // Static, so one replacement serves all soundpack objects, not just one.
    static void SetRandomFunction(RandomFunction f);

private:
    void Clear();
    bool ValidSound(int uid) const;
    void SetCursor(EventXMLDef& e);

    // Growing or clearing one of these vectors moves or destroys its elements, which leaves
    // earlier pointers into them dangling.
    std::vector<SoundXMLDef, AudexAllocator<SoundXMLDef>> mSounds;
    std::vector<GroupXMLDef, AudexAllocator<GroupXMLDef>> mGroups;
    std::vector<BankXMLDef, AudexAllocator<BankXMLDef>> mBanks;
    std::vector<EventXMLDef, AudexAllocator<EventXMLDef>> mEvents;
    std::map<AudexString, int, stringcomp, AudexAllocator<std::pair<AudexString const, int>>> mSoundLabels;
    std::map<AudexString, int, stringcomp, AudexAllocator<std::pair<AudexString const, int>>> mGroupMasks;
};

} // namespace audex
