// The match statistics' news on the message overlay: experience earned, a new rank and a
// completed challenge on the rewards line, a game event about a player on the events line.
// Texts come from the string tables (data): they are filled in, never used as formats.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Menus/MenuText.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "Profiles/ChallengesMP.h"
#include "Profiles/UnlockConditionsMP.h"

#include <string>

namespace {

constexpr int kAmountFormat = 131561;
constexpr int kNewRankFormat = 131558;
constexpr int kChallengeText = 131576;
constexpr int kXpSound = 6880;
constexpr int kNewRankMusic = 6874;
constexpr int kChallengeMusic = 6877;
constexpr int kChallengeImage = 4;
// An award for this action is shown at once, ahead of the rewards waiting.
constexpr int kImmediateAction = 10;

std::string Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

// The amount format with its sign and the amount's size ("+50", "-10").
std::string AmountText(int amount)
{
    long long const size = amount < 0 ? -static_cast<long long>(amount) : amount;
    return MenuText::FormatValues(Text(kAmountFormat).c_str(), {amount < 0 ? "-" : "+", std::to_string(size)}, "scdi");
}

// A challenge tier's condition with the tier's target as an amount; empty outside the table.
std::string ChallengeConditionText(int challenge, int tier)
{
    ChallengesMP::Challenge const* record = ChallengesMP::GetChallenge(challenge);
    if (!record || tier < 0 || tier >= ChallengesMP::kTiers)
        return "";
    StringMgr* strings = StringMgr::Get();
    char const* amount = strings ? strings->formatAmount(record->targets[tier], false, false) : nullptr;
    std::string const target = amount ? amount : std::to_string(record->targets[tier]);
    int const condition = UnlockConditionsMP::GetUnlockConditionString(record->conditions[tier]);
    return MenuText::FormatValues(Text(condition).c_str(), {target}, "sdi");
}

} // namespace

char const* Hud::PlayerNameColour(Character const& character) const
{
    WorldSynchronizer const* match = GetMatch();
    StringMgr const* strings = StringMgr::Get();
    if (!match || !strings)
        return "#FFFFFF";
    // String-table texts live as long as the language: the messages may keep the pointer.
    return strings->GetString(match->GetPlayerNameColorText(&character));
}

std::string Hud::MatchPlayerName(Character const* character) const
{
    if (!character)
        return "";
    WorldSynchronizer const* match = GetMatch();
    char const* name = match ? match->GetPlayerName(character) : nullptr;
    if (!name)
        name = character->GetCharacterName();
    return name ? name : "";
}

void Hud::StartXPMessage(int textId, int xp, int action)
{
    InGameMessage m;
    m.type = InGameMessage::kExperience;
    m.image = action;
    m.sound = kXpSound;
    m.parts[0] = Text(textId);
    m.parts[1] = AmountText(xp);
    m_messages.AddMessage(std::move(m), HudMessageQueues::kRewardsQueue, action == kImmediateAction);
}

void Hud::StartNewRankMessage(int textId, int rank)
{
    InGameMessage m;
    m.type = InGameMessage::kNewRank;
    m.image = rank;
    m.music = kNewRankMusic;
    m.parts[0] = MenuText::FormatTexts(Text(kNewRankFormat).c_str(), {Text(textId)});
    m_messages.AddMessage(std::move(m), HudMessageQueues::kRewardsQueue, false);
}

void Hud::StartChallengeCompletedMessage(int xp, int challenge, int tier)
{
    InGameMessage m;
    m.type = InGameMessage::kChallenge;
    m.image = kChallengeImage;
    m.music = kChallengeMusic;
    m.parts[0] = Text(kChallengeText);
    m.parts[1] = ChallengeConditionText(challenge, tier);
    m.parts[2] = AmountText(xp);
    m_messages.AddMessage(std::move(m), HudMessageQueues::kRewardsQueue, false);
}

void Hud::StartGameEventMessage(Character const* character, int textId, int soundEvent)
{
    InGameMessage m;
    m.type = InGameMessage::kGameEvent;
    m.customEvent = soundEvent;
    if (textId != -1) {
        std::string const name = InGameMessage::ShortName(InGameMessage::CutName(MatchPlayerName(character)), m_textLanguage);
        char const* colour = character ? PlayerNameColour(*character) : "#FFFFFF";
        m.parts[0] = MenuText::FormatTexts(Text(textId).c_str(), {InGameMessage::Coloured(colour, name)});
    }
    m_messages.AddMessage(std::move(m), HudMessageQueues::kEventsQueue, false);
}
