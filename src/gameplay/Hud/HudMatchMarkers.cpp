// The match's markers over its objects: the generic tags of the name-tag overlay put on the
// bomb, the bomb sites, the flags, the sabotage device and the conquest zones, and the message
// overlay told whether the player carries the bomb or a flag. The HUD sets them again whenever
// what they show changes.
#include "Hud/Hud.h"

#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Hud/Overlays/MenuDisplayName.h"
#include "Hud/Overlays/MenuMultiMessage.h"
#include "Menus/ClipMember.h"
#include "Multiplayer/Match/WorldMatchWorld.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <algorithm>

namespace {

// A negative id, a missing table and an unknown string all give an empty text, so a marker without
// a label needs no special case.
char const* MarkerText(int id)
{
    StringMgr const* strings = StringMgr::Get();
    char const* text = strings && id >= 0 ? strings->GetString(id) : nullptr;
    return text ? text : "";
}

// Accepts a null overlay, so callers can pass GetMultiMessage() on unchecked.
void TellOverlay(MenuMultiMessage* overlay, char const* method, bool carried)
{
    if (!overlay)
        return;
    vecta::ASValue const arg(carried);
    ClipMember::Invoke(overlay->getCharacter(), method, &arg, 1);
}

} // namespace

// Reads the mode's objects out of the world into the situation from which HudMatchMarkers::Build()
// makes a plan. Sites and zones are appended, so the situation has to arrive empty, as it does
// from the callers here.
void Hud::GatherMatchObjects(WorldMatchWorld const& objects, WorldSynchronizer const& match, HudMatchMarkers::Situation& s)
{
    s.bomb = objects.GetModeObject(MatchObjectKind::Bomb, match.GetModes().GetBombIndex());
    s.pickableBomb = objects.GetPickableBomb();
    for (int i = 0; i < objects.ModeObjectCount(MatchObjectKind::PlantZone); ++i)
        s.bombSites.push_back(objects.GetModeObject(MatchObjectKind::PlantZone, i));
    // Indexes 0 and 1 fill the two flag places; -1 asks for the hill flag, which is kept apart
    // from them.
    s.flags[0] = objects.GetFlag(0);
    s.flags[1] = objects.GetFlag(1);
    s.hillFlag = objects.GetFlag(-1);
    // The current device is the first one standing with health left.
    if (int const device = objects.CurrentSabotageDevice(); device >= 0)
        s.device = objects.GetModeObject(MatchObjectKind::SabotageDevice, device);
    // The world may hold more zones than the mode state has places for. The smaller count keeps
    // the contested and team queries within kZones.
    int const zones = std::min(objects.ModeObjectCount(MatchObjectKind::ConquestZone), MatchModeState::kZones);
    for (int i = 0; i < zones; ++i)
        s.zones.push_back({objects.GetModeObject(MatchObjectKind::ConquestZone, i), match.GetModes().IsConquestZoneContested(i),
                           match.GetModes().GetConquestZoneTeam(i)});
}

// With any other kind of world the situation keeps its objects unset, and MatchMarkerSituation()
// still succeeds with mode, team and player filled in.
void Hud::GatherMatchObjects(WorldSynchronizer& match, HudMatchMarkers::Situation& s) const
{
    if (auto const* objects = dynamic_cast<WorldMatchWorld const*>(&match.GetWorld()))
        GatherMatchObjects(*objects, match, s);
}

bool Hud::MatchMarkerSituation(HudMatchMarkers::Situation& s) const
{
    WorldSynchronizer* match = GetMatch();
    if (!match || !m_multiplayer)
        return false;
    s.mode = match->GetSettings().GetGameMode();
    s.hostAlone = match->IsHostAlone();
    s.team = match->GetLocalTeam();
    s.player = m_character;
    GatherMatchObjects(*match, s);
    return true;
}

void Hud::ApplyMatchMarkers(HudMatchMarkers::Plan const& plan)
{
    // Stored before anything else, even for an inactive plan, because RefreshMatchMarkers()
    // compares against it to see whether something changed.
    m_matchMarkers = plan;
    MenuDisplayName* names = GetNameTags();
    // Old tags go first; one that the new plan no longer lists would otherwise stay on its object.
    if (names)
        names->ClearGenericTags();
    if (!plan.active)
        return;
    if (names)
        for (HudMatchMarkers::Marker const& m : plan.markers) {
            names->SetGenericTag(m.tag, m.target, m.type, MarkerText(m.textId), false);
            if (m.shown)
                names->ShowGenericTag(m.tag);
        }
    // This call gathers the situation and builds a plan again instead of using the one passed in,
    // then sets tag visibility and the flag indicator from it.
    if (plan.flagMode)
        UpdateFlagIndicator();
    TellOverlay(GetMultiMessage(), "bombIndicatorVisibility", plan.bombCarried);
}

// Applies without comparing, so the tags are set again even if nothing changed. Outside a
// multiplayer match a default plan is applied, which removes the tags.
void Hud::UpdateTargetObjectiveMP()
{
    HudMatchMarkers::Situation s;
    ApplyMatchMarkers(MatchMarkerSituation(s) ? HudMatchMarkers::Build(s) : HudMatchMarkers::Plan{});
}

// Only shows or hides tags that ApplyMatchMarkers() has set, and does not update m_matchMarkers.
// The message overlay is made visible in other modes too, where its flag indicator is told false.
void Hud::UpdateFlagIndicator()
{
    HudMatchMarkers::Situation s;
    if (!MatchMarkerSituation(s))
        return;
    HudMatchMarkers::Plan const plan = HudMatchMarkers::Build(s);
    MenuMultiMessage* overlay = GetMultiMessage();
    if (overlay)
        overlay->SetVisible(true);
    if (MenuDisplayName* names = GetNameTags(); names && plan.flagMode)
        for (HudMatchMarkers::Marker const& m : plan.markers) {
            if (m.shown)
                names->ShowGenericTag(m.tag);
            else
                names->HideGenericTag(m.tag);
        }
    TellOverlay(overlay, "flagIndicatorVisibility", plan.flagMode && plan.flagCarried);
}

// The inexpensive counterpart of UpdateTargetObjectiveMP(): the tags are cleared and set again
// only when the new plan differs from the applied one. Without a match it leaves the markers as
// they are.
void Hud::RefreshMatchMarkers()
{
    HudMatchMarkers::Situation s;
    if (!MatchMarkerSituation(s))
        return;
    HudMatchMarkers::Plan const plan = HudMatchMarkers::Build(s);
    if (!(plan == m_matchMarkers))
        ApplyMatchMarkers(plan);
}
