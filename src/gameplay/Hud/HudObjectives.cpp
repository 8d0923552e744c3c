// The mission's objectives on the HUD: the in-game menu's checklist (labels "labels1",
// "labels2"... of "menu_IGM", each with its tick "Obj" and its text "lblObjective"), the current
// objective on the hint overlay with its sound, and the match's opening announcement.
#include "Hud/Hud.h"

#include "Data/GameSettings.h"
#include "Data/MultiplayerMatchSettings.h"
#include "Data/StringMgr.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Layout/HudDisplayModes.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Hud/Widgets/HudMessageClip.h"
#include "Level/Objective.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"
#include "Multiplayer/Match/WorldSynchronizer.h"
#include "InGame/Gameplay.h"
#include "World/World.h"

#include <string>
#include <vector>

namespace {

// Objective state flows from the objective engine to three displays: the in-game menu's checklist,
// the hint overlay and the marker drawn through the name tags. Checklist work passes through
// WithObjectiveLabels, which hands m_checklist an adapter over the menu movie, or null when the
// menu can't be reached. SwitchObjective records the current objective and refreshes checklist,
// hint and sound, while UpdateObjectiveIndicator works out the marker separately. At a match's
// first spawn, FirstSpawnMP picks a text and ShowMPStartGameObjective sends it to the
// multi-message overlay.
constexpr int kHostTextId = 17;
constexpr int kNewHostTextId = 16;

// Gives the table's own pointer, not a copy, and an empty string in place of null, so the result
// can go straight to calls that need text.
char const* StringText(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

// The checklist's labels in the in-game menu's clip.
class InGameMenuLabels : public HudObjectiveChecklist::Labels {
public:
    // Holds references and copies no movie, so it must not outlive the menu manager or the movie
    // it was built from.
    InGameMenuLabels(MenuManager& menus, int movieId, vecta::RuzoDA& movie, vecta::CharacterHandle root)
        : m_menus(menus), m_movieId(movieId), m_movie(movie), m_root(root)
    {
    }
    bool Exists(int number) const override { return Label(number).isValid(); }
    void SetVisible(int number, bool visible) override
    {
        if (vecta::CharacterHandle label = Label(number); label.isValid())
            label.setVisible(visible);
    }
    void SetComplete(int number, bool complete) override
    {
        vecta::CharacterHandle const label = Label(number);
        // With no label the tick becomes a default handle, which fails the second test; the search
        // for "Obj" therefore never starts from an invalid parent.
        if (vecta::CharacterHandle tick = label.isValid() ? m_movie.find("Obj", label) : vecta::CharacterHandle(); tick.isValid())
            tick.gotoAndStop(complete ? "complete" : "incomplete");
    }
    void SetText(int number, int stringId) override
    {
        if (vecta::CharacterHandle label = Label(number); label.isValid())
            m_menus.SetText("lblObjective", StringText(stringId), label, false, m_movieId);
    }

private:
    vecta::CharacterHandle Label(int number) const
    {
        // Number 3 looks for "labels3" under the menu's root. The search runs at each call and
        // nothing is cached, so a number without a label simply gives an invalid handle.
        return m_movie.find(("labels" + std::to_string(number)).c_str(), m_root);
    }

    MenuManager& m_menus;
    int m_movieId;
    vecta::RuzoDA& m_movie;
    vecta::CharacterHandle m_root;
};

HudObjectiveChecklist::Objective ChecklistEntry(Objective const& objective)
{
    return {objective.Node().descriptionTextId, objective.Node().missionObjectiveId};
}

} // namespace

// Calls use exactly once, with either null or a pointer to an adapter on this stack frame. The
// callback must accept null and must not keep the pointer after it returns.
template <typename Use>
void Hud::WithObjectiveLabels(Use&& use)
{
    vecta::RuzoDA* movie = m_menus && m_inGameMenuMovieId >= 0 ? m_menus->GetRoot(m_inGameMenuMovieId) : nullptr;
    vecta::CharacterHandle const root = movie && movie->getRoot() ? movie->find(kInGameMenu, movie->getRootHandle())
                                                                 : vecta::CharacterHandle();
    if (!root.isValid()) {
        // The callback still runs without a menu, so SetMissionObjectives and SwitchObjective can
        // pass their change to m_checklist when there are no labels to draw on.
        use(static_cast<HudObjectiveChecklist::Labels*>(nullptr));
        return;
    }
    InGameMenuLabels labels(*m_menus, m_inGameMenuMovieId, *movie, root);
    use(static_cast<HudObjectiveChecklist::Labels*>(&labels));
}

ObjectiveEngine* Hud::GetObjectives() const
{
    // The gameplay state makes its objectives after the HUD's load: they are asked for here.
    if (m_objectives)
        return m_objectives;
    // The fallback is not stored in m_objectives, so it is looked up again at each call and can be
    // null until the gameplay has its engine.
    return m_world && m_world->GetGameplay() ? m_world->GetGameplay()->GetObjectiveEngine() : nullptr;
}

void Hud::SetMissionObjectives(std::vector<std::int32_t> const& ids)
{
    GameplayHud::SetMissionObjectives(ids);
    WithObjectiveLabels([&](HudObjectiveChecklist::Labels* labels) {
        m_checklist.SetMissionObjectives(std::vector<int>(ids.begin(), ids.end()), labels);
    });
}

void Hud::InitMissionObjectiveDisplay(int done)
{
    std::vector<HudObjectiveChecklist::Objective> entries;
    // Takes the objectives at indexes 0 to done - 1: a done of 2 reads 0 and 1. Missing ones are
    // skipped, so the list may be shorter than done, and zero or less leaves it empty.
    if (ObjectiveEngine* objectives = GetObjectives())
        for (int i = 0; i < done; ++i)
            if (Objective* o = objectives->GetObjective(i))
                entries.push_back(ChecklistEntry(*o));
    WithObjectiveLabels([&](HudObjectiveChecklist::Labels* labels) {
        // Unlike SetMissionObjectives, this needs real labels: with no menu loaded the collected
        // entries are dropped.
        if (labels)
            m_checklist.InitMissionObjectiveDisplay(entries, *labels);
    });
}

void Hud::ClearMissionObjectiveDisplay()
{
    WithObjectiveLabels([&](HudObjectiveChecklist::Labels* labels) {
        if (labels)
            m_checklist.ClearMissionObjectiveDisplay(*labels);
    });
}

void Hud::SwitchObjective(Objective* current)
{
    // Null is recorded as well, but then the checklist and the hint keep what they last showed.
    m_currentObjective = current;
    if (!current)
        return;
    WithObjectiveLabels(
        [&](HudObjectiveChecklist::Labels* labels) { m_checklist.SwitchObjective(ChecklistEntry(*current), labels); });
    if (MenuHUD* hints = GetHintOverlay()) {
        hints->SetObjectiveText(current->Node().titleTextId, current->Node().descriptionTextId);
        hints->StartObjective();
    }
    if (current->Node().soundId != -1)
        PlayHudSound(current->Node().soundId);
}

void Hud::UpdateObjectiveIndicator()
{
    MenuDisplayName* names = GetNameTags();
    if (!names)
        return;
    // The objective engine's current objective: the list asks before the world switches the
    // HUD's.
    ObjectiveEngine* objectives = GetObjectives();
    // Index -1 asks the engine for its current objective. m_currentObjective is used when there is
    // no engine at all, not when the engine answers null.
    Objective const* current = objectives ? objectives->GetObjective(-1) : m_currentObjective;
    // The last objective done stays the list's current one: its marker goes all the same.
    if (current && current->GetState() != Objective::kRunning)
        current = nullptr;
    // Zero stands for no text, and the test below for textId > 0 turns it and negative ids into a
    // hidden marker.
    int const textId = current ? current->Node().indicatorTextId : 0;
    // The player's options may take the marker away.
    GameSettings const* settings = GameSettings::GetInstance();
    // Missing settings count as the option being on.
    bool const wanted = !settings || settings->m_objectiveArrow;
    if (current && current->GetMarker() && textId > 0 && m_objectivesShown && wanted) {
        names->SetGenericTag(0, 0, StringText(textId), *current);
        names->ShowGenericTag(0);
    } else {
        names->ClearGenericTags();
    }
}

void Hud::ShowObjectives(bool show)
{
    // Must be stored before the update below, which reads it to decide whether the marker may
    // show.
    m_objectivesShown = show;
    MenuDisplayName* names = GetNameTags();
    // In a match the tags are cleared even when show is true, so the single objective marker stays
    // out of multiplayer. With no name overlay the other branch runs and returns at its own null
    // test.
    if (names && (!show || m_multiplayer))
        names->ClearGenericTags();
    else
        UpdateObjectiveIndicator();
}

char const* Hud::MatchModeName(int mode, bool hostAlone)
{
    // The mode is the index, so order matters: 2 gives "ctf", and both 6 and 8 give "bombDefuse".
    // Values outside 0 to 8 give an empty string.
    static constexpr char const* kNames[] = {"deathMatch", "teamDeathMatch", "ctf",        "kingOfTheHill", "conquest",
                                             "sabotage",   "bombDefuse",     "vip",        "bombDefuse"};
    // A host alone gets the warm-up name whatever the mode, even one outside the table.
    if (hostAlone)
        return "warmUp";
    return mode >= 0 && mode < static_cast<int>(std::size(kNames)) ? kNames[mode] : "";
}

void Hud::ShowMPStartGameObjective(int textId)
{
    WorldSynchronizer* sync = GetMatch();
    MenuMultiMessage* overlay = GetMultiMessage();
    if (!sync || !overlay)
        return;
    // The arguments are positional: mode name, local team, then text. The movie's function has to
    // expect the same order.
    vecta::ASValue const args[3] = {MatchModeName(sync->GetSettings().GetGameMode(), sync->IsHostAlone()),
                                    sync->GetLocalTeam(), StringText(textId)};
    ClipMember::Invoke(overlay->getCharacter(), "introGameModeAndTeam", args, 3);
    if (Gameplay* gameplay = m_world ? m_world->GetGameplay() : nullptr)
        gameplay->PlayMultiplayerStartGameSound();
}

int Hud::StartObjectiveTextId(int mode, bool hostAlone, int team, bool vip)
{
    // The first two arguments change places here. Since bool and int convert silently into each
    // other, the compiler would not report a mix-up.
    return HudDisplayModes::StartObjectiveString(hostAlone, mode, team, vip);
}

void Hud::SetDamageOverlaysVisible(bool visible)
{
    for (char const* name : {"damage_overlay1", "damage_overlay2"})
        if (HUDControl* overlay = m_engine ? m_engine->FindControlByName(name) : nullptr)
            overlay->SetVisible(visible);
}

void Hud::HideDamageOverlay()
{
    SetDamageOverlaysVisible(false);
}

void Hud::SetObjectiveText(char const* text)
{
    MenuHUD* hints = GetHintOverlay();
    if (!hints)
        return;
    // Null takes the place of a title; this overload receives finished text, while SwitchObjective
    // passes string ids.
    hints->SetObjectiveText(nullptr, text ? text : "");
    if (text && *text)
        hints->StartObjective();
    else
        hints->StopObjective();
}

void Hud::FirstSpawnMP()
{
    SetDamageOverlaysVisible(true);
    WorldSynchronizer* sync = GetMatch();
    // A finished match gets no announcement unless the lobby is the current screen. The damage
    // overlays are switched on before this test, so they show either way.
    if (!sync || (IsMatchFinished() && CurrentMatchScreen() != MatchScreen::Lobby))
        return;
    int const textId = StartObjectiveTextId(sync->GetSettings().GetGameMode(), sync->IsHostAlone(), sync->GetLocalTeam(),
                                            sync->IsVIP(sync->GetLocalPlayerId()));
    // Zero passes as a valid text id here; a negative one means there is nothing to announce.
    if (textId >= 0)
        ShowMPStartGameObjective(textId);
}

void Hud::ShowHostMessage(bool thisDeviceHosts, char const* hostName)
{
    // ShowMPHostChanged tests the overlay again; leaving early spares the text lookup and
    // formatting.
    if (!GetMultiMessage())
        return;
    std::string const text = thisDeviceHosts ? StringText(kHostTextId)
                                             : HudMessageClip::FormatText(StringText(kNewHostTextId), hostName ? hostName : "");
    ShowMPHostChanged(text.c_str());
}
