// The Hud's match messages: texts of the string tables, kill-chain announcements and the kill
// feed, queued on the multi-message overlay's lines.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Weapons/Weapon.h"

namespace {

constexpr int kNameColourText = 131882;
constexpr int kKillChainMusic = 6878;

std::string Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

} // namespace

char const* Hud::PlayerNameColour(Character const& character) const
{
    (void)character;
    return "#FFFFFF";
}

void Hud::StartMessage(int textId)
{
    InGameMessage m;
    m.parts[0] = HudMessageClip::FormatText(Text(textId).c_str(), "");
    m_messages.AddMessage(std::move(m), 2, false);
}

void Hud::StartMessageKillchain(int textId, int image, int soundEvent)
{
    InGameMessage m;
    m.type = InGameMessage::kKillChain;
    m.image = image;
    m.customEvent = soundEvent;
    m.music = kKillChainMusic;
    std::string const colour = Text(kNameColourText);
    m.parts[0] = HudMessageClip::FormatText(Text(textId).c_str(), InGameMessage::Coloured(colour.c_str(), ""));
    m_messages.AddMessage(std::move(m), 2, false);
}

void Hud::StartKillMessage(Character const& killer, Character const& victim, int deathCause)
{
    auto const* weapon = dynamic_cast<Weapon const*>(killer.GetCurrentWeapon());
    int const icon = InGameMessage::KillIcon(deathCause, weapon ? weapon->GetWeaponId() : -1);
    if (icon < 0)
        return;
    char const* killerName = killer.GetCharacterName();
    char const* victimName = victim.GetCharacterName();
    m_messages.AddMessage(InGameMessage::Kill(killerName ? killerName : "", PlayerNameColour(killer),
                                              victimName ? victimName : "", PlayerNameColour(victim), icon,
                                              m_textLanguage),
                          0, false);
}

void Hud::CheckNewKillchain(int streak, HudKillChains::Match const& match)
{
    m_killChains.CheckNewKillchain(streak, match, [this](HudKillChains::Announcement const& a) {
        StartMessageKillchain(a.textId, a.image, a.soundEvent);
    });
}
