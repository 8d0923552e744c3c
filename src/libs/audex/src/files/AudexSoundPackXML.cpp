/*
 * Loads a soundpack XML document into tables of sounds, groups, banks and events, and answers
 * lookups by uid or by name. LoadXML empties the tables, reads the whole file into memory, parses
 * it and fills each table at the index given by an element's uid. Lookups by label or name turn
 * the text into a uid first and then use the uid version. Drawing a sound from an event changes
 * that event's cursor or history, so the draws are not const. The info structures point into the
 * tables and go stale when these are cleared or loaded again.
 */
#include "audex/files/AudexSoundPackXML.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <tinyxml.h>

#include "audex/core/AudexLog.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/files/XmlParse.h"

namespace audex {

namespace {

// Shared by all packs in the process. Results are reduced with % and used as indices, so a
// replacement must return non-negative values, as rand does.
AudexSoundPackXML::RandomFunction gRandom = &std::rand;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(char const* a, char const* b)
{
    for (; *a && *b; ++a, ++b)
        if (Lower(*a) != Lower(*b))
            return false;
    // The loop ends when either text ends, so this is true only if both ended together: "ab"
    // against "abc" compares the terminator with 'c' and fails.
    return *a == *b;
}

// Finds a table element and reads the number of entries it declares. A missing section gives null
// with size 0, and a section without a readable size is still returned, with size 0.
TiXmlElement const* Section(TiXmlElement const* root, char const* name, int& size, size_t limit)
{
    TiXmlElement const* section = root->FirstChildElement(name);
    size = 0;
    if (section && section->QueryIntAttribute("size", &size) != TIXML_SUCCESS)
        size = 0;
    // A table larger than the document could describe is refused.
    if (size < 0 || static_cast<size_t>(size) > limit) {
        Log(2, "Soundpack section %s has an unusable size %d\n", name, size);
        size = 0;
        return nullptr;
    }
    return section;
}

// A missing or malformed attribute leaves value as it was, so the defaults of the definition
// structures survive. QueryInt works the same way.
void QueryFloat(TiXmlElement const* e, char const* name, float& value)
{
    double d;
    if (e->QueryDoubleAttribute(name, &d) == TIXML_SUCCESS)
        value = static_cast<float>(d);
}

template <class T>
void QueryInt(TiXmlElement const* e, char const* name, T& value)
{
    int v;
    if (e->QueryIntAttribute(name, &v) == TIXML_SUCCESS)
        value = static_cast<T>(v);
}

// Returns whether the attribute was given with a value other than 1.
bool QueryModulation(TiXmlElement const* e, char const* name, float& value)
{
    double d;
    if (e->QueryDoubleAttribute(name, &d) != TIXML_SUCCESS)
        return false;
    value = static_cast<float>(d);
    return value != 1.0f;
}

// "a;b;c" with a count of 2 gives "a" and "b;c"; a count beyond the parts is cut to them.
void CustomParams(TiXmlElement const* e, AudexTextList& out)
{
    char const* text = e->Attribute("customparam");
    if (!text)
        return;
    int count = 0;
    QueryInt(e, "customparamqty", count);
    out.clear();
    if (count < 1)
        return;
    AudexString rest = text;
    for (int i = 0; i < count; ++i) {
        size_t cut = rest.find(';');
        // The last requested part takes the whole remainder, further semicolons included.
        if (i == count - 1 || cut == AudexString::npos) {
            out.push_back(rest);
            break;
        }
        out.push_back(rest.substr(0, cut));
        rest.erase(0, cut + 1);
    }
}

// The codes from 1 to 5 also pick the file extension in LoadXML, as entry code - 1 of its table,
// so a new code needs an entry there. Unknown text gives -1.
int FormatFromText(char const* t)
{
    if (!t)
        return -1;
    if (!std::strcmp(t, "pcm") || !std::strcmp(t, "adpcm"))
        return 1;
    if (!std::strcmp(t, "ogg"))
        return 2;
    if (!std::strcmp(t, "mpc") || !std::strcmp(t, "mpc8"))
        return 3;
    if (!std::strcmp(t, "adn"))
        return 4;
    if (!std::strcmp(t, "bcwav"))
        return 5;
    return -1;
}

} // namespace

// Orders labels without regard to ASCII case, so "Kick" and "KICK" are the same key to a map that
// uses it. When one text is the start of the other, the shorter comes first.
bool stringcomp::operator()(AudexString const& a, AudexString const& b) const
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Comparing as unsigned char gives bytes above 127 the same order whether or not plain
        // char is signed.
        unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// Passing null brings back std::rand, so gRandom can be called without a check.
void AudexSoundPackXML::SetRandomFunction(RandomFunction f) { gRandom = f ? f : &std::rand; }

void AudexSoundPackXML::Clear()
{
    mSounds.clear();
    mGroups.clear();
    mBanks.clear();
    mEvents.clear();
    mSoundLabels.clear();
}

// Sets where the next draw from an event starts. It reads type and sounds, so both must be filled
// in first.
void AudexSoundPackXML::SetCursor(EventXMLDef& e)
{
    int n = static_cast<int>(e.sounds.size());
    // Type 2 starts at a random entry and then runs through the list in order; -1 marks an empty
    // list.
    if (e.type == 2)
        e.cursor = static_cast<int16_t>(n > 0 ? gRandom() % n : -1);
    else
        e.cursor = static_cast<int16_t>(std::min(n, 32767));
}

// Returns 1 on success and 0 on failure. The old tables are emptied before the file is opened, so
// a failed load does not leave the previous sounds in place.
int AudexSoundPackXML::LoadXML(char const* path)
{
    Clear();
    FileSystemInterface* fs = FileSystemInterface::GetInstance();
    FileInterface* file = fs && path ? fs->OpenFile(path, AudexFileAccess_Read) : nullptr;
    if (!file)
        return 0;
    // The size is found by seeking to the end and asking for the position; the second seek goes
    // back to the start for the read.
    int size = file->Seek(0, 2) == 0 ? file->Tell() : -1;
    if (size < 0 || file->Seek(0, 0) != 0) {
        fs->CloseFile(file);
        return 0;
    }
    AudexString text(static_cast<size_t>(size), '\0');
    // The file is read as one element of size bytes, so any result other than 1 is a failed read.
    // An empty file skips the read and fails later for want of a root element.
    int got = size > 0 ? file->Read(text.data(), size, 1) : 1;
    fs->CloseFile(file);
    if (got != 1)
        return 0;

    TiXmlDocument doc;
    ParseXml(doc, text.data(), text.size());
    TiXmlElement const* root = doc.RootElement();
    // A document that does not parse is a failed load.
    if (doc.Error() || !root || std::strcmp(root->Value(), "soundpack") != 0) {
        Log(2, "Could not parse soundpack %s: %s\n", path, doc.Error() ? doc.ErrorDesc() : "no soundpack root");
        return 0;
    }
    // Each entry takes at least one byte of text, so the document's length is an upper bound for
    // any table size it declares.
    size_t const limit = text.size();
    int count = 0;

    // Elements whose uid lies outside their table are skipped.
    auto uidOf = [&](TiXmlElement const* e, int tableSize, char const* kind) {
        int uid = -1;
        if (e->QueryIntAttribute("uid", &uid) != TIXML_SUCCESS || uid < 0 || uid >= tableSize) {
            Log(2, "Soundpack %s %s: uid %d outside the table of %d\n", path, kind, uid, tableSize);
            return -1;
        }
        return uid;
    };

    if (TiXmlElement const* s = Section(root, "sounds", count, limit)) {
        // All slots are created up front, so elements may come in any order and uids may have
        // gaps. A slot counts as filled only when its uid equals its index, which ValidSound
        // tests.
        mSounds.resize(static_cast<size_t>(count));
        for (TiXmlElement const* e = s->FirstChildElement("sound"); e; e = e->NextSiblingElement("sound")) {
            int uid = uidOf(e, count, "sound");
            if (uid < 0)
                continue;
            SoundXMLDef& d = mSounds[static_cast<size_t>(uid)];
            d.uid = uid;
            QueryInt(e, "bank", d.bank);
            QueryInt(e, "group", d.group);
            QueryInt(e, "priority", d.priority);
            if (char const* loop = e->Attribute("loop"))
                d.loop = loop[0] == 'y';
            // TinyXML returns null for a missing attribute, and a string can't be built from null,
            // hence the fallback here and for the names below.
            char const* label = e->Attribute("label");
            d.label = label ? label : "";
            if (char const* format = e->Attribute("format")) {
                // An unknown format name keeps the default, and so does an unknown loadingflags
                // text below.
                int f = FormatFromText(format);
                if (f != -1)
                    d.format = static_cast<int8_t>(f);
            }
            if (char const* flags = e->Attribute("loadingflags")) {
                if (!std::strcmp(flags, "none"))
                    d.loadingFlags = 0;
                else if (!std::strcmp(flags, "load to ram"))
                    d.loadingFlags = 1;
                else if (!std::strcmp(flags, "load and decode"))
                    d.loadingFlags = 2;
            }
            // An explicit filename wins. Otherwise it is built from label and format, so both must
            // be read before this: label "door" with format "ogg" has code 2, takes entry 1 and
            // gives "door.ogg".
            if (char const* name = e->Attribute("filename")) {
                d.filename = name;
                d.hasFilename = true;
            } else if (d.format != -1) {
                static char const* const kExtensions[] = {".wav", ".ogg", ".mpc", ".adn", ".bcwav"};
                d.filename = d.label + kExtensions[d.format - 1];
                d.hasFilename = true;
            }
            QueryFloat(e, "refdistance", d.refDistance);
            QueryFloat(e, "maxdistance", d.maxDistance);
            QueryFloat(e, "rolloff", d.rolloff);
            QueryFloat(e, "basegain", d.baseGain);
            // The flag is joined with |= so that either limit differing from 1 marks the gain as
            // modulated; a plain assignment would let the second limit overwrite the first. Pitch
            // works the same way.
            d.gainModulated |= QueryModulation(e, "mingainmod", d.minGainMod);
            d.gainModulated |= QueryModulation(e, "maxgainmod", d.maxGainMod);
            QueryFloat(e, "basepitch", d.basePitch);
            d.pitchModulated |= QueryModulation(e, "minpitchmod", d.minPitchMod);
            d.pitchModulated |= QueryModulation(e, "maxpitchmod", d.maxPitchMod);
            CustomParams(e, d.customParams);
            // When two sounds share a label, the later one in the document is found by it.
            mSoundLabels[d.label] = uid;
        }
    }

    if (TiXmlElement const* s = Section(root, "groups", count, limit)) {
        // Groups get one slot more than declared, so uids from 0 up to and including count fit: a
        // size of 4 allows uids 0 to 4. Banks do the same.
        mGroups.resize(static_cast<size_t>(count) + 1);
        for (TiXmlElement const* e = s->FirstChildElement("group"); e; e = e->NextSiblingElement("group")) {
            int uid = uidOf(e, count + 1, "group");
            if (uid < 0)
                continue;
            GroupXMLDef& g = mGroups[static_cast<size_t>(uid)];
            g.uid = uid;
            // Only the first letter counts: 'y' gives 1, 'r' gives 2 and anything else 0.
            // GetGroupInfo casts this number to Audex3DSoundType.
            if (char const* pos = e->Attribute("pos3d"))
                g.pos3d = pos[0] == 'y' ? 1 : (pos[0] == 'r' ? 2 : 0);
            char const* bus = e->Attribute("bus");
            g.bus = bus ? bus : "";
            char const* name = e->Attribute("name");
            g.name = name ? name : "";
        }
    }

    // Masks are kept by label and have no table size or uid. An entry missing either attribute is
    // skipped, and a repeated label takes the later mask.
    if (TiXmlElement const* s = root->FirstChildElement("groupmasks")) {
        for (TiXmlElement const* e = s->FirstChildElement("groupmask"); e;
             e = e->NextSiblingElement("groupmask")) {
            char const* label = e->Attribute("label");
            int mask;
            if (label && e->QueryIntAttribute("mask", &mask) == TIXML_SUCCESS)
                mGroupMasks[AudexString(label)] = mask;
        }
    }

    if (TiXmlElement const* s = Section(root, "banks", count, limit)) {
        mBanks.resize(static_cast<size_t>(count) + 1);
        for (TiXmlElement const* e = s->FirstChildElement("bank"); e; e = e->NextSiblingElement("bank")) {
            int uid = uidOf(e, count + 1, "bank");
            if (uid < 0)
                continue;
            BankXMLDef& b = mBanks[static_cast<size_t>(uid)];
            b.uid = uid;
            QueryInt(e, "maxplaybacks", b.maxPlaybacks);
            QueryInt(e, "threshold", b.threshold);
            char const* name = e->Attribute("name");
            b.name = name ? name : "";
            // The texts must match exactly; any other leaves the default. GetBankInfo casts the
            // number straight to PriorityBankBehavior, so the two must stay in step.
            if (char const* behaviour = e->Attribute("behaviour")) {
                if (!std::strcmp(behaviour, "steal oldest"))
                    b.behaviour = 0;
                else if (!std::strcmp(behaviour, "steal lowest priority"))
                    b.behaviour = 1;
                else if (!std::strcmp(behaviour, "steal low. prio. or old. same prio"))
                    b.behaviour = 2;
            }
        }
    }

    if (TiXmlElement const* s = Section(root, "events", count, limit)) {
        mEvents.resize(static_cast<size_t>(count));
        for (TiXmlElement const* e = s->FirstChildElement("event"); e; e = e->NextSiblingElement("event")) {
            int uid = uidOf(e, count, "event");
            if (uid < 0)
                continue;
            EventXMLDef& ev = mEvents[static_cast<size_t>(uid)];
            // Resetting the slot matters when a uid appears twice, because the sounds are appended
            // below and would otherwise join those of the earlier element.
            ev = EventXMLDef();
            ev.uid = uid;
            ev.defined = true;
            char const* label = e->Attribute("label");
            ev.label = label ? label : "";
            if (char const* type = e->Attribute("type")) {
                if (!std::strcmp(type, "random"))
                    ev.type = 0;
                else if (!std::strcmp(type, "playlist"))
                    ev.type = 1;
                else if (!std::strcmp(type, "pl_random"))
                    ev.type = 2;
            }
            if (char const* value = e->Attribute("value")) {
                // strtok_r writes terminators into its input, so it works on a copy and not on the
                // document's own text. "1 4,7" gives 1, 4 and 7, and repeated separators are
                // skipped.
                AudexString list = value;
                char* save = nullptr;
                for (char* tok = strtok_r(list.data(), " ,", &save); tok; tok = strtok_r(nullptr, " ,", &save))
                    ev.sounds.push_back(std::atoi(tok));
            }
            if (char const* params = e->Attribute("params")) {
                AudexString list = params;
                char* save = nullptr;
                char* first = strtok_r(list.data(), " ;", &save);
                char* second = first ? strtok_r(nullptr, " ;", &save) : nullptr;
                // The repeat distance is cut to the number of sounds, so value must be parsed
                // before params: "5;80" on an event with 3 sounds gives a noRepeat of 3 and a
                // probability of 80.
                if (first)
                    ev.noRepeat = static_cast<int16_t>(
                        std::clamp<long>(std::min<long>(std::atol(first), static_cast<long>(ev.sounds.size())), 0, 32767));
                if (second) {
                    // The lower bound only keeps the number within int16_t. Draws compare it with
                    // a number from 0 to 99, so 100 plays every time and 0 or less never does.
                    ev.probability = static_cast<int16_t>(std::clamp<long>(std::atol(second), -32768, 100));
                    if (std::atol(second) == 0)
                        Log(3, "Playback probability of %s is 0\n", ev.label.c_str());
                }
            }
            CustomParams(e, ev.customParams);
            SetCursor(ev);
        }
    }
    return 1;
}

// True only for a slot that a sound element has filled; a gap in the uids fails the last test.
bool AudexSoundPackXML::ValidSound(int uid) const
{
    return uid >= 0 && uid < SoundCount() && mSounds[static_cast<size_t>(uid)].uid == uid;
}

bool AudexSoundPackXML::GetDataSourceInfo(int uid, DataSourceInfoXML& info) const
{
    if (!ValidSound(uid))
        return false;
    SoundXMLDef const& d = mSounds[static_cast<size_t>(uid)];
    info.uid = uid;
    info.label = d.label.c_str();
    // A null filename tells the caller that the sound gave neither a filename nor a format to
    // build one from.
    info.filename = d.hasFilename ? d.filename.c_str() : nullptr;
    info.format = d.format;
    info.group = d.group;
    info.bank = d.bank;
    info.loadingFlags = static_cast<AudexSourceLoadingFlags>(d.loadingFlags);
    info.customParamCount = static_cast<int32_t>(d.customParams.size());
    // This points at the vector's own storage, so customParamCount must be checked before reading
    // from it.
    info.customParams = d.customParams.data();
    return true;
}

bool AudexSoundPackXML::GetDataSourceInfo(char const* label, DataSourceInfoXML& info) const
{
    // An unknown label gives uid -1, which the uid version rejects. The other overloads taking a
    // label or name rely on the same thing.
    return GetDataSourceInfo(GetSoundUid(label), info);
}

bool AudexSoundPackXML::GetEmitterInfo(int uid, EmitterInfoXML& info) const
{
    if (!ValidSound(uid))
        return false;
    SoundXMLDef const& d = mSounds[static_cast<size_t>(uid)];
    GroupInfoXML group;
    // Type and bus come from the group, so a sound whose group is not defined has no emitter info
    // at all.
    if (!GetGroupInfo(d.group, group))
        return false;
    info.uid = uid;
    info.label = d.label.c_str();
    info.priority = d.priority;
    info.group = d.group;
    info.loop = d.loop;
    info.type = group.type;
    // The group structure is local, but its bus pointer refers to the string held in mGroups and
    // outlives this call.
    info.bus = group.bus;
    info.refDistance = d.refDistance;
    info.maxDistance = d.maxDistance;
    info.rolloff = d.rolloff;
    info.baseGain = d.baseGain;
    info.minGainMod = d.minGainMod;
    info.maxGainMod = d.maxGainMod;
    info.gainModulated = d.gainModulated;
    info.basePitch = d.basePitch;
    info.minPitchMod = d.minPitchMod;
    info.maxPitchMod = d.maxPitchMod;
    info.pitchModulated = d.pitchModulated;
    info.customParamCount = static_cast<int32_t>(d.customParams.size());
    info.customParams = d.customParams.data();
    return true;
}

bool AudexSoundPackXML::GetEmitterInfo(char const* label, EmitterInfoXML& info) const
{
    return GetEmitterInfo(GetSoundUid(label), info);
}

// A sound label takes precedence over an event with the same label. For an event this makes a real
// draw and moves its state on, so calling it twice can give two different sounds.
bool AudexSoundPackXML::GetEmitterInfoFromSoundOrEvent(char const* label, EmitterInfoXML& info)
{
    if (GetEmitterInfo(label, info))
        return true;
    int sound = -1;
    if (!GetEventSoundUid(GetEventUid(label), sound))
        return false;
    // A draw that lost the probability roll yields sound -1, so this returns false and the caller
    // can't tell it from an unknown label.
    return GetEmitterInfo(sound, info);
}

bool AudexSoundPackXML::GetGroupInfo(int uid, GroupInfoXML& info) const
{
    if (uid < 0 || uid >= static_cast<int>(mGroups.size()) || mGroups[static_cast<size_t>(uid)].uid != uid)
        return false;
    GroupXMLDef const& g = mGroups[static_cast<size_t>(uid)];
    info.uid = uid;
    info.bus = g.bus.c_str();
    info.name = g.name.c_str();
    info.type = static_cast<Audex3DSoundType>(g.pos3d);
    return true;
}

bool AudexSoundPackXML::GetGroupInfo(char const* name, GroupInfoXML& info) const
{
    return GetGroupInfo(GetGroupUid(name), info);
}

bool AudexSoundPackXML::GetBankInfo(int uid, BankInfoXML& info) const
{
    if (uid < 0 || uid >= static_cast<int>(mBanks.size()) || mBanks[static_cast<size_t>(uid)].uid != uid)
        return false;
    BankXMLDef const& b = mBanks[static_cast<size_t>(uid)];
    info.uid = uid;
    info.behaviour = static_cast<PriorityBankBehavior>(b.behaviour);
    info.maxPlaybacks = b.maxPlaybacks;
    info.threshold = b.threshold;
    info.name = b.name.c_str();
    return true;
}

bool AudexSoundPackXML::GetBankInfo(char const* name, BankInfoXML& info) const
{
    return GetBankInfo(GetBankUid(name), info);
}

bool AudexSoundPackXML::GetEventInfo(int uid, EventInfoXML& info) const
{
    if (uid < 0 || uid >= EventCount() || mEvents[static_cast<size_t>(uid)].uid != uid)
        return false;
    EventXMLDef const& e = mEvents[static_cast<size_t>(uid)];
    info.uid = uid;
    info.label = e.label.c_str();
    info.sounds = &e.sounds;
    info.type = e.type;
    info.noRepeat = e.noRepeat;
    info.probability = e.probability;
    info.customParamCount = static_cast<int32_t>(e.customParams.size());
    info.customParams = e.customParams.data();
    return true;
}

bool AudexSoundPackXML::GetEventInfo(char const* label, EventInfoXML& info) const
{
    return GetEventInfo(GetEventUid(label), info);
}

// Sets text to null on every failure. An unfilled slot needs no check of its own, because its
// parameter list is empty and no index fits.
bool AudexSoundPackXML::GetSoundCustomParam(int uid, int index, char const*& text) const
{
    text = nullptr;
    if (uid < 0 || uid >= SoundCount())
        return false;
    auto const& params = mSounds[static_cast<size_t>(uid)].customParams;
    if (index < 0 || index >= static_cast<int>(params.size()))
        return false;
    text = params[static_cast<size_t>(index)].c_str();
    return true;
}

bool AudexSoundPackXML::GetEventCustomParam(int uid, int index, char const*& text) const
{
    text = nullptr;
    if (uid < 0 || uid >= EventCount())
        return false;
    auto const& params = mEvents[static_cast<size_t>(uid)].customParams;
    if (index < 0 || index >= static_cast<int>(params.size()))
        return false;
    text = params[static_cast<size_t>(index)].c_str();
    return true;
}

// Gives -1 for a uid outside the table, while 0 means an event without sounds or a slot that was
// never filled.
int AudexSoundPackXML::GetEventSize(int uid) const
{
    if (uid < 0 || uid >= EventCount())
        return -1;
    return static_cast<int>(mEvents[static_cast<size_t>(uid)].sounds.size());
}

// Draws the next sound of an event. False means a bad uid or no sounds; true with soundUid at -1
// means the event exists but the probability roll decided on silence.
bool AudexSoundPackXML::GetEventSoundUid(int uid, int& soundUid)
{
    if (uid < 0 || uid >= EventCount())
        return false;
    EventXMLDef& e = mEvents[static_cast<size_t>(uid)];
    if (e.sounds.empty())
        return false;
    // The roll comes before the draw, so a silent result uses up no sound and leaves cursor and
    // history alone.
    if (gRandom() % 100 >= e.probability) {
        soundUid = -1;
        return true;
    }
    int const n = static_cast<int>(e.sounds.size());
    if (e.type == 0) {
        int i = gRandom() % n;
        soundUid = e.sounds[static_cast<size_t>(i)];
        // Sounds just played wait in history, out of reach of the draw. With sounds 4, 7, 9 and
        // noRepeat 1, drawing 4 leaves 9, 7; drawing 7 next makes history 4, 7, which is over the
        // limit, so 4 returns and 7 can't come up in the following draw.
        e.history.push_back(soundUid);
        // Filling the gap with the last entry avoids shifting the rest; order does not matter for
        // a random draw.
        e.sounds[static_cast<size_t>(i)] = e.sounds.back();
        e.sounds.pop_back();
        // The test for an empty list keeps at least one sound available when noRepeat equals the
        // number of sounds. Without it the next call would find no sounds and fail.
        if (static_cast<int>(e.history.size()) > e.noRepeat || e.sounds.empty()) {
            e.sounds.push_back(e.history.front());
            e.history.erase(e.history.begin());
        }
    } else if (e.type == 1 || e.type == 2) {
        // Wraps the list after its last entry. It also catches a cursor left beyond the end when
        // the list was shortened through GetEventEditableParam.
        if (e.cursor < 0 || e.cursor >= n)
            e.cursor = 0;
        soundUid = e.sounds[static_cast<size_t>(e.cursor)];
        ++e.cursor;
    }
    return true;
}

bool AudexSoundPackXML::GetEventSoundUid(char const* label, int& soundUid)
{
    return GetEventSoundUid(GetEventUid(label), soundUid);
}

bool AudexSoundPackXML::ResetEvent(int uid)
{
    if (uid < 0 || uid >= EventCount())
        return false;
    EventXMLDef& e = mEvents[static_cast<size_t>(uid)];
    SetCursor(e);
    // Random draws move sounds out of the list, so those still in history are put back to make it
    // whole again, though not in their original order.
    for (int32_t s : e.history)
        e.sounds.push_back(s);
    e.history.clear();
    return true;
}

// Hands out pointers to the event's own fields for editing in place. The reset comes first so that
// the caller sees every sound, including those held in history. The pointers are valid until the
// tables are cleared or reloaded.
bool AudexSoundPackXML::GetEventEditableParam(int uid, EventXmlEditable& editable)
{
    if (!ResetEvent(uid))
        return false;
    EventXMLDef& e = mEvents[static_cast<size_t>(uid)];
    editable.sounds = &e.sounds;
    editable.type = &e.type;
    editable.noRepeat = &e.noRepeat;
    editable.probability = &e.probability;
    return true;
}

int AudexSoundPackXML::GetSoundUid(char const* label) const
{
    if (!label)
        return -1;
    auto it = mSoundLabels.find(AudexString(label));
    return it == mSoundLabels.end() ? -1 : it->second;
}

int AudexSoundPackXML::GetEventUid(char const* label) const
{
    if (!label)
        return -1;
    // Event labels are compared without regard to case, by a search through the table, and the
    // lowest matching uid wins. The defined flag skips slots that no element filled.
    for (auto const& e : mEvents)
        if (e.defined && EqualNoCase(e.label.c_str(), label))
            return e.uid;
    return -1;
}

int AudexSoundPackXML::GetBankUid(char const* name) const
{
    if (!name)
        return -1;
    for (auto const& b : mBanks)
        if (b.name == name)
            return b.uid;
    return -1;
}

int AudexSoundPackXML::GetGroupUid(char const* name) const
{
    if (!name)
        return -1;
    for (auto const& g : mGroups)
        if (g.name == name)
            return g.uid;
    return -1;
}

bool AudexSoundPackXML::GetGroupMask(char const* label, int& mask) const
{
    // The mask is set to 0 before any check, so a caller that ignores the result gets 0 for an
    // unknown label.
    mask = 0;
    if (!label)
        return false;
    auto it = mGroupMasks.find(AudexString(label));
    if (it == mGroupMasks.end())
        return false;
    mask = it->second;
    return true;
}

} // namespace audex
