// The Hud's match messages: texts of the string tables, kill-chain announcements and the kill
// feed, queued on the multi-message overlay's lines.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Hud/Layout/HudClipVecta.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Hud/Controls/HUDControlSWF.h"
#include "Hud/Controls/HUDEngine.h"
#include "Level/WorldMusic.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"
#include "Sound/SoundManager.h"
#include "World/World.h"
#include "Weapons/Weapon.h"

namespace {

// Match events become InGameMessage entries here and go to the queues kept in m_messages, with
// separate queues for kill chains, general events and the kill feed. BindMessageClip chooses the
// clip that shows them: the overlay's own while that screen can be found, otherwise one looked up
// in the layout. Sound and music ids travel inside the message, and PlayMessageSounds starts those
// that are not -1. The perk and nuke icon switches bypass the queues and act on their clips
// directly.
constexpr int kNameColourText = 131882;
constexpr int kKillChainMusic = 6878;

// Returns a copy, so a caller's c_str() lasts as long as its own string. A negative id, an absent
// string table and an id without text all come back as an empty string.
std::string Text(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

} // namespace

void Hud::StartMessageKillchain(int textId, int image, int soundEvent)
{
    InGameMessage m;
    m.type = InGameMessage::kKillChain;
    m.image = image;
    m.customEvent = soundEvent;
    m.music = kKillChainMusic;
    std::string const colour = Text(kNameColourText);
    m.parts[0] = HudMessageClip::FormatText(Text(textId).c_str(), InGameMessage::Coloured(colour.c_str(), ""));
    m_messages.AddMessage(std::move(m), HudMessageQueues::kRewardsQueue, false);
}

void Hud::StartMessagePlayer(int textId, int soundEvent)
{
    // An urgent message naming no player: on the game events' line, the name colour's text in
    // the name's place.
    InGameMessage m;
    m.customEvent = soundEvent;
    std::string const colour = Text(kNameColourText);
    m.parts[0] = HudMessageClip::FormatText(Text(textId).c_str(), InGameMessage::Coloured(colour.c_str(), ""));
    m_messages.AddMessage(std::move(m), HudMessageQueues::kEventsQueue, false);
}

void Hud::StartKillMessage(Character const& killer, Character const& victim, int deathCause)
{
    // A match's shared objects (turrets, kill-streak machines) have no place in the kill feed.
    if (killer.IsNetworkObjectSlaveMP() || killer.IsNetworkObjectMasterMP() || victim.IsNetworkObjectSlaveMP() ||
        victim.IsNetworkObjectMasterMP())
        return;
    // Casting a null weapon is harmless and gives null again. A killer without a Weapon passes -1,
    // which leaves the death cause to decide the icon.
    auto const* weapon = dynamic_cast<Weapon const*>(killer.GetCurrentWeapon());
    int const icon = InGameMessage::KillIcon(deathCause, weapon ? weapon->GetWeaponId() : -1);
    // A negative icon means the death has no feed line, so nothing is queued.
    if (icon < 0)
        return;
    char const* killerName = killer.GetCharacterName();
    char const* victimName = victim.GetCharacterName();
    m_messages.AddMessage(InGameMessage::Kill(killerName ? killerName : "", PlayerNameColour(killer),
                                              victimName ? victimName : "", PlayerNameColour(victim), icon,
                                              m_textLanguage),
                          HudMessageQueues::kKillsQueue, false);
}

void Hud::CheckNewKillchain(int streak, HudKillChains::Match const& match)
{
    // The decision to announce rests with m_killChains; the callback just turns what it reports
    // into a queued message.
    m_killChains.CheckNewKillchain(streak, match, [this](HudKillChains::Announcement const& a) {
        StartMessageKillchain(a.textId, a.image, a.soundEvent);
    });
}

MenuMultiMessage* Hud::GetMultiMessage() const
{
    // The cast gives null for a menu of another type too, so callers must test the result.
    return m_menus ? dynamic_cast<MenuMultiMessage*>(m_menus->GetMenuByName("MultiMessages", MenuManager::kAllMovies)) : nullptr;
}

void Hud::BindMessageClip()
{
    // The overlay screen of a loaded movie shows the lines; without one, the layout's clip.
    if (MenuMultiMessage* overlay = GetMultiMessage()) {
        // Repeated calls leave the binding alone while the overlay keeps the same character; a
        // different handle, or a clip of another kind, causes a rebind. m_messageClip is given a
        // raw pointer that m_messageClipHandle owns, so the two have to change together.
        auto const* bound = dynamic_cast<HudClipVecta const*>(m_messageClipHandle.get());
        if (!bound || bound->GetHandle() != overlay->getCharacter()) {
            m_messageClipHandle = std::make_unique<HudClipVecta>(overlay->getCharacter(), overlay->getCharacter());
            m_messageClip.SetClip(m_messageClipHandle.get(), true);
        }
        return;
    }
    // Detach before freeing: m_messageClip would otherwise keep a pointer to the clip that reset()
    // destroys.
    if (m_messageClipHandle && !m_messageClipHandle->IsValid()) {
        m_messageClip.SetClip(nullptr);
        m_messageClipHandle.reset();
    }
    // If the layout has no such clip the handle stays empty, and the next call searches again.
    if (!m_messageClipHandle && m_clipSource) {
        m_messageClipHandle = m_clipSource->FindClip("MultiMessages");
        m_messageClip.SetClip(m_messageClipHandle.get());
    }
}

void Hud::SetIGMMessageAvailable(int queue)
{
    m_messages.SetMessageAvailable(queue);
}

void Hud::SetIGMMessageReady(int queue)
{
    m_messages.SetMessageReady(queue);
}

void Hud::ShowMPHostChanged(char const* text)
{
    if (MenuMultiMessage* overlay = GetMultiMessage())
        overlay->ShowMPHostChanged(text);
}

void Hud::ClearMessages()
{
    m_messages.ClearMessages();
    if (MenuMultiMessage* overlay = GetMultiMessage())
        overlay->ClearMessages();
}

void Hud::PlayHudSound(int id)
{
    if (SoundManager* sounds = SoundManager::s_instance)
        sounds->PlayEx(id, nullptr, false, 1.0f, 1.0f, 0, false, nullptr, -1, -1.0f, -1.0f);
}

void Hud::PlayMessageSounds(InGameMessage const& m)
{
    if (SoundManager* sounds = SoundManager::s_instance) {
        if (m.sound != -1)
            PlayHudSound(m.sound);
        if (m.customEvent != -1)
            sounds->PlayCustomEvent(m.customEvent, nullptr, false);
    }
    // Music goes through the world rather than the sound manager, so it is tested apart from the
    // two sounds above.
    if (m.music != -1)
        if (WorldMusic* music = m_world ? m_world->GetMusic() : nullptr)
            music->PlayNoneLoopingMusic(m.music);
}

void Hud::SetPerkPrivilegeIconVisible(bool visible)
{
    if (MenuMultiMessage* overlay = GetMultiMessage()) {
        vecta::ASValue const arg(visible);
        ClipMember::Invoke(overlay->getCharacter(), "showPerkPrevilege", &arg, 1);
    }
}

void Hud::SetNukeIconVisible(bool visible)
{
    auto const* timer = m_engine ? dynamic_cast<HUDControlSWF const*>(m_engine->FindControlByName("Timer")) : nullptr;
    if (!timer || !m_clipSource || timer->GetClipPath().empty())
        return;
    // The clip's path is built from the timer's: a timer at "a.b" gives "a.b.nukeIcon". The
    // returned object is released when this statement ends, so it is looked up afresh at each
    // call.
    if (std::unique_ptr<HudClip> icon = m_clipSource->FindClip((timer->GetClipPath() + ".nukeIcon").c_str()))
        icon->SetVisible(visible);
}
