/*
 * Backs the script calls of the armory presets, the kill-signature menus and the list of match
 * unlocks. Each native checks its arguments through NativeArgs, then fills the script arrays it
 * was handed, answers a number or returns a new object; if the arguments or the data it needs are
 * absent, it leaves without a result. Preset and signature choices live in the profile's
 * MultiplayerGameSettings, and the natives that change them call SaveArmory afterwards. The four
 * signature lists share ListSignature and RowOf, and their setters share SetChoice. Lists and
 * setters speak the same language: the position of a row in its table.
 */
#include "Natives/PresetNatives.h"

#include <cstring>
#include <string>

#include "Data/GameSettings.h"
#include "Natives/ArmorySave.h"
#include "Natives/NativeArgs.h"
#include "Natives/NativeMatchRows.h"
#include "Natives/NativeServices.h"
#include "Natives/NativeText.h"
#include "Profiles/DescriptionsMP.h"
#include "Profiles/KillSignaturesMP.h"
#include "Profiles/MultiplayerGameSettings.h"
#include "Profiles/PlayerProfileBase.h"
#include "Profiles/RanksMP.h"
#include "Profiles/UnlockConditionsMP.h"
#include "vecta/script/object/ASObject.h"

namespace {

using enum PlayerProfileBase::StoreCategory;

// Takes one argument, the slot number counted from 1.
constexpr int kPresetNameText = 131116;
// Takes two arguments in this order: the player's name, then the title text, which may be empty.
constexpr int kKillTitleText = 131887;
// What a match unlocked, kind by kind.
constexpr int kVeteranUnlockText = 131547;
// The weapon, attachment, perk and title texts take the name of the item as their one argument.
constexpr int kWeaponUnlockText = 131549;
constexpr int kAttachmentUnlockText = 131550;
// Takes the count first and the grenade's name second, so swapping the two would garble the
// sentence.
constexpr int kGrenadeUnlockText = 131551;
constexpr int kPerkUnlockText = 131552;
constexpr int kTitleUnlockText = 131554;
// The background, picture and sound texts are used without arguments; only the index in the row
// tells two such unlocks apart.
constexpr int kBackgroundUnlockText = 131555;
constexpr int kPictureUnlockText = 131556;
constexpr int kSoundUnlockText = 131557;
// How many low bits of an unlock mask are examined; a bit above the limit yields no row. Grenades
// and the signature parts take their limits from their own tables instead.
constexpr int kWeaponBits = 32;
constexpr int kAttachmentBits = 32;
constexpr int kPerkBits = 16;

// These values reach the script as plain numbers, so renumbering them changes what the menus
// receive.
enum ItemState { kOwned = 0, kForSale = 1, kLocked = 2 };

// Returns an owned string, so c_str() on the result stays valid until the end of the full
// expression that formats with it, but no longer.
std::string Text(int id)
{
    return TableText(id);
}

// One row of a kill-signature table, as the lists show it.
struct SignatureRow {
    // An ItemState value.
    int state;
    // Filled only for a locked row; an owned or purchasable row leaves it empty.
    std::string conditionText;
};

// The lock is judged before ownership, so a bought item whose condition is not met still shows as
// kLocked. For a locked row the target is formatted as an amount and set into the text of its
// condition: a target of 50 puts the formatted 50 into that sentence. Owned and purchasable rows
// differ only by the store lookup of category and row.
SignatureRow RowOf(PlayerProfileBase const& profile, int category, int row, int condition, int target, bool noText)
{
    // A row without text is locked whatever its condition says; the condition is not even
    // evaluated then.
    bool locked = noText || !UnlockConditionsMP::IsUnlocked(condition, target, &profile);
    if (!locked)
        return {profile.IsItemBought(category, row, 0) ? kOwned : kForSale, {}};
    std::string amount = GetNativeServices().FormatAmount(target);
    return {kLocked, FormatTableText(Text(UnlockConditionsMP::GetUnlockConditionString(condition)).c_str(), {amount})};
}

// Points into the profile itself, so a change made through the pointer changes the stored
// settings. Null when there is no profile, which callers must check.
MultiplayerGameSettings* Choices()
{
    PlayerProfileBase* profile = NativeProfile();
    return profile ? &profile->GetMultiplayerGameSettings() : nullptr;
}

// The kill-signature lists: arrays by position, the choice of that kind as the result.
template <class Fill>
void ListSignature(vecta::FunctionCall const& call, char const* signature, int (MultiplayerGameSettings::*choice)() const,
                   Fill fill)
{
    // The signature holds one 'o' for each array that the fill writes, so a fill that gains an
    // array needs a longer signature too.
    NativeArgs args(call, signature);
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return;
    fill(args, *profile);
    // The stored choice goes out as it is, without a check against the table; a reader has to cope
    // with a value that matches no row.
    args.SetNumber((profile->GetMultiplayerGameSettings().*choice)());
}

// The setters store a row of their table; anything else is refused.
void SetChoice(vecta::FunctionCall const& call, int rows, void (MultiplayerGameSettings::*set)(int))
{
    // rows is the length of the table: with 5 rows the values 0 to 4 pass, and -1 or 5 leaves the
    // stored choice as it was.
    NativeArgs args(call, "n");
    MultiplayerGameSettings* choices = Choices();
    if (!args || !choices || !args.InRange(0, 0, rows - 1))
        return;
    (choices->*set)(args.Int(0));
    // Comes after the new value is in place; a refused value returns earlier and causes no save.
    SaveArmory(false);
}

} // namespace

// Without a profile no number is set at all, which differs from answering preset 0.
void NativeGetCurrentArmoryPreset(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    MultiplayerGameSettings* choices = Choices();
    if (args && choices)
        args.SetNumber(choices->GetSelectedPreset());
}

void NativeSetPreset(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    MultiplayerGameSettings* choices = Choices();
    // A preset outside the six would be read back as no preset at all.
    if (!args || !choices || !args.InRange(0, 0, MultiplayerGameSettings::kPresets - 1))
        return;
    choices->SetSelectedPreset(args.Int(0));
    SaveArmory(false);
}

// Fills three parallel arrays by slot: the name, the state and the promotion flag. The state uses
// the same numbers as kOwned and kForSale; slots have no unlock condition here, so kLocked does
// not occur.
void NativeGetPresetList(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "|ooo");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile)
        return;
    NativeServices& services = GetNativeServices();
    // Fetched once, since the same pattern serves all slots.
    std::string format = Text(kPresetNameText);
    for (int i = 0; i < MultiplayerGameSettings::kPresets; ++i) {
        // Slots count from 0 but are named from 1, so slot 0 is formatted with "1" and slot 5 with
        // "6".
        std::string name = FormatTableText(format.c_str(), {std::to_string(i + 1)});
        NativeArgs::Put(args.Object(0), i, vecta::ASValue(name.c_str()));
        NativeArgs::Put(args.Object(1), i, vecta::ASValue(profile->IsItemBought(kStorePresetSlots, i, 0) ? 0.0 : 1.0));
        NativeArgs::Put(args.Object(2), i, vecta::ASValue(services.IsStorePromo(kStorePresetSlots, i)));
    }
}

// Accepts -1 as well as the slot numbers and hands it to GetArmoryPreset unchanged; a null answer
// from there ends the call without a result. NativeSetPreset is stricter and refuses -1.
void NativeGetPreset(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "n");
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !profile || !args.InRange(0, -1, MultiplayerGameSettings::kPresets - 1))
        return;
    MultiplayerArmory* preset = profile->GetMultiplayerGameSettings().GetArmoryPreset(args.Int(0));
    if (!preset)
        return;
    auto number = [](int v) { return vecta::ASValue(static_cast<double>(v)); };
    // A perk number doubles as its row in the upgrade category of the store. A negative one counts
    // as not upgraded and is never looked up.
    auto upgraded = [&](int perk) { return vecta::ASValue(perk >= 0 && profile->IsItemBought(kStorePerksUpgrade, perk, 0)); };
    vecta::ASObject* o = args.NewObject();
    // The script finds these values by member name, so the names must stay in step with the
    // scripts that read them. The primary weapon carries two attachments, the secondary one.
    o->setMember("PrimaryWeapon", number(preset->GetPrimaryWeapon()));
    o->setMember("PrimaryWeaponAttach0", number(preset->GetPrimaryAttachment(0)));
    o->setMember("PrimaryWeaponAttach1", number(preset->GetPrimaryAttachment(1)));
    o->setMember("SecondaryWeapon", number(preset->GetSecondaryWeapon()));
    o->setMember("SecondaryWeaponAttach0", number(preset->GetSecondaryAttachment(0)));
    o->setMember("Grenade", number(preset->GetGrenade()));
    o->setMember("Perk0", number(preset->GetSkill(0)));
    o->setMember("IsPerk0Upgraded", upgraded(preset->GetSkill(0)));
    o->setMember("Perk1", number(preset->GetSkill(1)));
    o->setMember("IsPerk1Upgraded", upgraded(preset->GetSkill(1)));
    args.SetObject(o);
}

// Arrays in order: text, state, promotion flag. The position in the arrays is the number that
// NativeSetKillSignatureString takes back.
void NativeGetKillSignatureStrings(vecta::FunctionCall const& call)
{
    ListSignature(call, "|ooo", &MultiplayerGameSettings::GetKillSignatureString,
                  [](NativeArgs const& args, PlayerProfileBase const& profile) {
                      for (int i = 0; i < KillSignaturesMP::kStrings; ++i) {
                          auto const& e = KillSignaturesMP::killSignaturesString[i];
                          // An id of -1 marks a row without a title, which RowOf then reports as
                          // locked.
                          SignatureRow row = RowOf(profile, kStoreSignatureStrings, i, e.condition, e.value, e.id == -1);
                          // A locked row shows what it takes to unlock it in place of its title.
                          std::string text = row.state == kLocked ? row.conditionText : Text(e.id);
                          NativeArgs::Put(args.Object(0), i, vecta::ASValue(text.c_str()));
                          NativeArgs::Put(args.Object(1), i, vecta::ASValue(static_cast<double>(row.state)));
                          NativeArgs::Put(args.Object(2), i, vecta::ASValue(GetNativeServices().IsStorePromo(kStoreSignatureStrings, i)));
                      }
                  });
}

// Backgrounds have no name, so the first array carries only the unlock condition and holds an
// empty string for a row that is not locked.
void NativeGetKillSignatureBackgrounds(vecta::FunctionCall const& call)
{
    ListSignature(call, "|ooo", &MultiplayerGameSettings::GetKillSignatureBackground,
                  [](NativeArgs const& args, PlayerProfileBase const& profile) {
                      for (int i = 0; i < KillSignaturesMP::kBackgrounds; ++i) {
                          auto const& e = KillSignaturesMP::killSignaturesBackground[i];
                          SignatureRow row = RowOf(profile, kStoreSignatureBackgrounds, i, e.condition, e.value, false);
                          NativeArgs::Put(args.Object(0), i, vecta::ASValue(row.conditionText.c_str()));
                          NativeArgs::Put(args.Object(1), i, vecta::ASValue(static_cast<double>(row.state)));
                          NativeArgs::Put(args.Object(2), i,
                                          vecta::ASValue(GetNativeServices().IsStorePromo(kStoreSignatureBackgrounds, i)));
                      }
                  });
}

// Takes two arrays only, state and promotion flag; the condition text that RowOf builds is not
// passed on.
void NativeGetKillSignaturePicture(vecta::FunctionCall const& call)
{
    ListSignature(call, "|oo", &MultiplayerGameSettings::GetKillSignaturePicture,
                  [](NativeArgs const& args, PlayerProfileBase const& profile) {
                      for (int i = 0; i < KillSignaturesMP::kPictures; ++i) {
                          auto const& e = KillSignaturesMP::killSignaturesPicture[i];
                          SignatureRow row = RowOf(profile, kStoreSignaturePictures, i, e.condition, e.value, false);
                          NativeArgs::Put(args.Object(0), i, vecta::ASValue(static_cast<double>(row.state)));
                          NativeArgs::Put(args.Object(1), i,
                                          vecta::ASValue(GetNativeServices().IsStorePromo(kStoreSignaturePictures, i)));
                      }
                  });
}

void NativeGetKillSignatureSounds(vecta::FunctionCall const& call)
{
    ListSignature(call, "|oooo", &MultiplayerGameSettings::GetKillSignatureSound,
                  [](NativeArgs const& args, PlayerProfileBase const& profile) {
                      for (int i = 0; i < KillSignaturesMP::kSounds; ++i) {
                          auto const& e = KillSignaturesMP::killSignaturesSound[i];
                          SignatureRow row = RowOf(profile, kStoreSignatureSounds, i, e.condition, e.value, false);
                          std::string name = row.state == kLocked ? row.conditionText : Text(e.textId);
                          NativeArgs::Put(args.Object(0), i, vecta::ASValue(name.c_str()));
                          NativeArgs::Put(args.Object(1), i, vecta::ASValue(static_cast<double>(row.state)));
                          // The sound id is a separate number from the row position.
                          // NativeSetKillSignatureSound expects the position, not this id.
                          NativeArgs::Put(args.Object(2), i, vecta::ASValue(static_cast<double>(e.soundId)));
                          NativeArgs::Put(args.Object(3), i, vecta::ASValue(GetNativeServices().IsStorePromo(kStoreSignatureSounds, i)));
                      }
                  });
}

// Stores the position in the table, not the text id found there; NativeSetOverallKillSignature
// turns the position back into text.
void NativeSetKillSignatureString(vecta::FunctionCall const& call)
{
    SetChoice(call, KillSignaturesMP::kStrings, &MultiplayerGameSettings::SetKillSignatureString);
}

void NativeSetKillSignatureBackground(vecta::FunctionCall const& call)
{
    SetChoice(call, KillSignaturesMP::kBackgrounds, &MultiplayerGameSettings::SetKillSignatureBackground);
}

void NativeSetKillSignaturePicture(vecta::FunctionCall const& call)
{
    SetChoice(call, KillSignaturesMP::kPictures, &MultiplayerGameSettings::SetKillSignaturePicture);
}

void NativeSetKillSignatureSound(vecta::FunctionCall const& call)
{
    SetChoice(call, KillSignaturesMP::kSounds, &MultiplayerGameSettings::SetKillSignatureSound);
}

// Changes nothing in the profile, whatever its name suggests: it gathers name, title, background,
// picture, rank and sound into one object for the script.
void NativeSetOverallKillSignature(vecta::FunctionCall const& call)
{
    NativeArgs args(call, "");
    NativeServices& services = GetNativeServices();
    GameSettings* settings = services.GetSettings();
    PlayerProfileBase* profile = NativeProfile();
    if (!args || !settings || !profile)
        return;
    MultiplayerGameSettings const& choices = profile->GetMultiplayerGameSettings();
    // Offline the name comes from a fixed-size buffer; strnlen stops at its size, so a name that
    // fills it without a terminator is not read past the end.
    std::string name = services.IsOnline()
                           ? services.GetOnlineUserName()
                           : std::string(settings->m_multiplayerName,
                                         strnlen(settings->m_multiplayerName, GameSettings::kNameSize));
    // A stored choice outside its table shows no title and plays no sound.
    int title = choices.GetKillSignatureString();
    // Stays empty unless the choice lies inside the table and its row has a text id. The range is
    // tested first because the choice is then used as an index.
    std::string titleText;
    if (title >= 0 && title < KillSignaturesMP::kStrings && KillSignaturesMP::killSignaturesString[title].id >= 0)
        titleText = Text(KillSignaturesMP::killSignaturesString[title].id);
    int sound = choices.GetKillSignatureSound();
    // -1 stands for no sound.
    int soundId = sound >= 0 && sound < KillSignaturesMP::kSounds ? KillSignaturesMP::killSignaturesSound[sound].soundId : -1;
    // One rank feeds both XPIndex and RankIcon; the icon depends on the veteran rank as well.
    int rank = NativePlayerRank();
    vecta::ASObject* o = args.NewObject();
    o->setMember("KillTitle", vecta::ASValue(FormatTableText(Text(kKillTitleText).c_str(), {name, titleText}).c_str()));
    o->setMember("BgIndex", vecta::ASValue(static_cast<double>(choices.GetKillSignatureBackground())));
    o->setMember("AvatarIndex", vecta::ASValue(static_cast<double>(choices.GetKillSignaturePicture())));
    o->setMember("XPIndex", vecta::ASValue(static_cast<double>(rank)));
    o->setMember("RankIcon", vecta::ASValue(static_cast<double>(NativeRankIcon(rank, profile->GetVeteranRank()))));
    o->setMember("SoundId", vecta::ASValue(static_cast<double>(soundId)));
    args.SetObject(o);
}

// The rows of what the last match unlocked, kind by kind in a fixed order.
void NativeGetUnlockEarned(vecta::FunctionCall const& call)
{
    // Works from the match record alone and needs no profile. If there is no record, the arrays
    // stay untouched.
    NativeArgs args(call, "|ooo");
    NativeMatchUnlocks unlocks;
    if (!args || !GetNativeServices().GetMatchUnlocks(unlocks))
        return;
    // Shared by all kinds, so the rows follow each other without gaps. Grenades 0 and 2 plus
    // weapon 5 give rows 0, 1 and 2 with the indices 0, 2 and 5.
    int row = 0;
    auto put = [&](char const* kind, std::string const& text, int index) {
        NativeArgs::Put(args.Object(0), row, vecta::ASValue(kind));
        NativeArgs::Put(args.Object(1), row, vecta::ASValue(text.c_str()));
        NativeArgs::Put(args.Object(2), row, vecta::ASValue(static_cast<double>(index)));
        ++row;
    };
    // Calls each for every set bit, lowest first. The mask is taken as 64 bits wide so that one
    // walk serves masks of different widths.
    auto walk = [&](std::uint64_t mask, int bits, auto&& each) {
        for (int i = 0; i < bits; ++i) {
            // The shift binds tighter than the bit test: for a mask of 5 the positions 0 and 2
            // pass and 1 does not.
            if (mask >> i & 1u)
                each(i);
        }
    };
    // The order of these walks is the order in which the script sees the kinds.
    walk(unlocks.grenades, NativeMatchUnlocks::kGrenades, [&](int i) {
        put("Grenade", FormatTableText(Text(kGrenadeUnlockText).c_str(), {std::to_string(unlocks.grenadeCounts[i]), Text(DescriptionsMP::GetGrenadeName(i))}), i);
    });
    walk(unlocks.weapons, kWeaponBits, [&](int i) { put("Weapon", FormatTableText(Text(kWeaponUnlockText).c_str(), {Text(DescriptionsMP::GetWeaponName(i))}), i); });
    walk(unlocks.attachments, kAttachmentBits, [&](int i) {
        put("Attachment", FormatTableText(Text(kAttachmentUnlockText).c_str(), {Text(DescriptionsMP::GetAttachmentName(i))}), i);
    });
    walk(unlocks.skills, kPerkBits, [&](int i) { put("Peark", FormatTableText(Text(kPerkUnlockText).c_str(), {Text(DescriptionsMP::GetPerkName(i))}), i); });
    walk(unlocks.titles, KillSignaturesMP::kStrings, [&](int i) {
        put("KillSignatureString", FormatTableText(Text(kTitleUnlockText).c_str(), {Text(KillSignaturesMP::killSignaturesString[i].id)}), i);
    });
    walk(unlocks.backgrounds, KillSignaturesMP::kBackgrounds, [&](int i) { put("KillSignatureBackground", Text(kBackgroundUnlockText), i); });
    walk(unlocks.pictures, KillSignaturesMP::kPictures, [&](int i) { put("KillSignaturePicture", Text(kPictureUnlockText), i); });
    walk(unlocks.sounds, KillSignaturesMP::kSounds, [&](int i) { put("KillSignatureSound", Text(kSoundUnlockText), i); });
    // A flag rather than a mask, so it adds at most one row, and its index is the veteran rank
    // itself.
    if (unlocks.veteran) {
        put("Veteran", FormatTableText(Text(kVeteranUnlockText).c_str(), {Text(RanksMP::GetVeteranTitle(unlocks.veteranRank))}),
            unlocks.veteranRank);
    }
}
