#include "Hud/Overlays/MenuDisplayName.h"

#include "Characters/Character.h"
#include "Data/StringMgr.h"
#include "Hud/Aim/HudTargetView.h"
#include "Hud/Hud.h"
#include "Hud/Widgets/HudTagPlacement.h"
#include "Level/Objective.h"
#include "Menus/ClipMember.h"
#include "Multiplayer/Match/WorldSynchronizer.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using vec3 = lumora::core::vector3df;

constexpr float kFrontAngle = 0.7853982f;
constexpr float kNearEnemySq = 1000000.0f;
constexpr float kTooCloseSq = 6400.0f;
constexpr float kTagOffsetTwips = 400.0f;
constexpr int kAllyColourText = 131883;
constexpr int kEnemyColourText = 131884;
// Flags and zones are marked above their base; in a match every other marker a little up.
constexpr float kRaisedMarker = 300.0f;
constexpr float kMatchMarker = 100.0f;
constexpr float kFlagDistanceRise = 150.0f;

bool RaisedMarker(int type)
{
    return type == 2 || type == 3 || (type >= 8 && type <= 25);
}

vecta::CharacterHandle Find(vecta::RuzoDA* movie, char const* path, vecta::CharacterHandle const& parent)
{
    return movie && parent.isValid() ? movie->find(path, parent) : vecta::CharacterHandle();
}

vec3 TagPoint(Character const& c)
{
    return c.IsHuman() ? c.GetHeadPosition() : c.GetPosition();
}

bool SameTeam(Character const& a, Character const& b)
{
    return a.GetTeam() != -1 && a.GetTeam() == b.GetTeam();
}

} // namespace

void MenuDisplayName::Init(Hud& hud)
{
    vecta::RuzoDA* movie = getOwner();
    bool const match = hud.m_multiplayer;
    char const* const family = match ? "allyNameMulti" : "allyName";
    char const* const other = match ? "allyName" : "allyNameMulti";
    if (m_pool.empty())
        m_pool.resize(match ? 9 : 5);
    Clear();
    // A new world's scripts choose again whether markers show over a turret.
    m_forceInTurret = false;
    Character const* player = hud.GetAttachedCharacter();
    for (Character* c : hud.GetTargetView().Characters())
        if (c && c != player && !c->IsMain() && c->GetCharacterName())
            AddAllyTag(c);
    // The other family's clips stay hidden; the chosen family's bind the pool.
    for (int n = 1;; ++n) {
        vecta::CharacterHandle clip = Find(movie, (other + std::to_string(n)).c_str(), getCharacter());
        if (!clip.isValid())
            break;
        clip.setVisible(false);
    }
    for (int n = 1;; ++n) {
        vecta::CharacterHandle clip = Find(movie, (family + std::to_string(n)).c_str(), getCharacter());
        if (!clip.isValid())
            break;
        if (static_cast<std::size_t>(n - 1) < m_pool.size()) {
            Instance& instance = m_pool[static_cast<std::size_t>(n - 1)];
            instance.root = clip;
            instance.healthBar = Find(movie, "HealthBar", clip);
            instance.healthMask = Find(movie, "mask", instance.healthBar);
            instance.reserved = false;
            instance.owner = -1;
        }
        clip.setVisible(false);
    }
    m_clickableIcon = Find(movie, "weaponName", getCharacter());
    if (m_clickableIcon.isValid())
        m_clickableIcon.setVisible(false);
    for (int i = 0; i < kLockOnTags; ++i) {
        LockOn& tag = m_lockOn[static_cast<std::size_t>(i)];
        tag = {};
        tag.clip = Find(movie, ("lockOnTarget" + std::to_string(i)).c_str(), getCharacter());
        if (tag.clip.isValid())
            tag.clip.setVisible(false);
    }
    ClearGenericTags();
    SetVisible(true);
}

void MenuDisplayName::Clear()
{
    for (Tag& tag : m_tags)
        ReleaseTagInstance(tag);
    m_tags.clear();
    m_refreshTimer = 0;
    for (LockOn& tag : m_lockOn) {
        tag.target = nullptr;
        tag.visible = false;
    }
}

void MenuDisplayName::AddAllyTag(Character* character)
{
    m_tags.push_back({character, -1, false, false});
}

void MenuDisplayName::UpdateTags(int dt, Hud& hud)
{
    bool const allowed = hud.GetAttachedCharacter() && hud.NameTagsAllowed();
    if (m_clickableIcon.isValid())
        m_clickableIcon.setVisible(allowed && hud.IsClickableIconActive());
    if (m_refreshTimer >= kRefreshPeriod || !allowed)
        Choose(hud, allowed);
    Place(hud);
    PlaceGenericTags(hud);
    m_refreshTimer += dt;
}

void MenuDisplayName::Choose(Hud& hud, bool allowed)
{
    Character* player = hud.GetAttachedCharacter();
    HudTargetView const& view = hud.GetTargetView();
    bool const match = hud.m_multiplayer;
    vec3 const eye = player ? TagPoint(*player) : vec3();
    Hud::Vec const reticle = hud.GetAbsPixelsPositionForReticle();
    Tag* best = nullptr;
    float bestD = 0.0f;
    for (Tag& tag : m_tags) {
        tag.wanted = false;
        Character* c = tag.character;
        if (!allowed || !c || c->IsUnspawned() || c->GetHealthPoints() <= 0.0f)
            continue;
        vec3 const d = TagPoint(*c) - eye;
        float const d2 = d.getLengthSQ();
        bool const ally = SameTeam(*c, *player);
        // Outside a match (and for far enemies in one) only a character under the reticle is
        // labelled; characters flagged for a tag are labelled in matches only.
        bool const anywhere = match && (ally || d2 <= kNearEnemySq || player->GetTarget() == c);
        if (!anywhere) {
            if (c->HasFlag(Character::CF_NAME_TAG)) {
                if (!match)
                    continue;
            } else {
                HudBox box;
                if (!view.ScreenBox(*c, box) || reticle.X < box.left || reticle.X > box.right || reticle.Y < box.top ||
                    reticle.Y > box.bottom)
                    continue;
            }
        }
        if (!player->IsObjInFront(*c, kFrontAngle))
            continue;
        GameObject* blocker = nullptr;
        if (view.LineOfSight(*player, *c, eye, d, blocker)) {
            if (match)
                tag.wanted = true;
        } else {
            // An ally standing in front of another ally in the same room does not hide it.
            auto const* screen = dynamic_cast<Character const*>(blocker);
            if (!screen || !screen->IsCharacter() || !screen->IsAllyCharacter() || !c->IsAllyCharacter() || screen->m_room != c->m_room)
                continue;
        }
        if (best && d2 >= bestD)
            continue;
        if (match && d2 <= kTooCloseSq)
            continue;
        best = &tag;
        bestD = d2;
    }
    m_refreshTimer = 0;
    if (best)
        best->wanted = true;
}

void MenuDisplayName::Place(Hud& hud)
{
    HudTargetView const& view = hud.GetTargetView();
    bool const match = hud.m_multiplayer;
    for (std::size_t i = 0; i < m_tags.size(); ++i) {
        Tag& tag = m_tags[i];
        if (tag.wanted && !tag.shown) {
            if (tag.instance < 0) {
                tag.instance = ReserveTagInstance();
                if (tag.instance >= 0) {
                    WriteName(m_pool[static_cast<std::size_t>(tag.instance)], *tag.character, match, PlayerIcon(hud, *tag.character));
                    m_pool[static_cast<std::size_t>(tag.instance)].owner = static_cast<int>(i);
                } else {
                    tag.wanted = false;
                }
            } else if (m_pool[static_cast<std::size_t>(tag.instance)].owner != static_cast<int>(i)) {
                WriteName(m_pool[static_cast<std::size_t>(tag.instance)], *tag.character, match, PlayerIcon(hud, *tag.character));
                m_pool[static_cast<std::size_t>(tag.instance)].owner = static_cast<int>(i);
            }
            if (tag.instance >= 0) {
                m_pool[static_cast<std::size_t>(tag.instance)].root.setVisible(true);
                UpdateCharaterHealthBar(tag.character);
            }
        }
        tag.shown = tag.wanted;
        if (!tag.shown) {
            ReleaseTagInstance(tag);
            continue;
        }
        Character const& c = *tag.character;
        vec3 const point = c.IsHuman() ? c.GetHeadPosition() + vec3(0, 30, 0) : c.GetPosition() + vec3(0, 100, 0);
        Hud::Vec screen;
        if (!view.ScreenPoint(point, screen)) {
            tag.wanted = tag.shown = false;
            ReleaseTagInstance(tag);
            continue;
        }
        // In a match over the character; otherwise beside the screen's centre, by the reticle.
        Hud::Vec flash;
        if (match) {
            flash = hud.ScreenToFlash(screen) + Hud::Vec(kTagOffsetTwips, 0);
        } else {
            Hud::Vec const centre(static_cast<float>(hud.GetViewportWidth() / 2), static_cast<float>(hud.GetViewportHeight() / 2));
            flash = hud.ScreenToFlash(centre) + Hud::Vec(kTagOffsetTwips, -kTagOffsetTwips);
        }
        if (tag.instance >= 0)
            m_pool[static_cast<std::size_t>(tag.instance)].root.setPosition({flash.X, flash.Y});
    }
    for (LockOn& tag : m_lockOn) {
        if (!tag.visible || !tag.target)
            continue;
        Hud::Vec screen;
        if (!view.ScreenPoint(tag.target->GetPosition(), screen) || screen.X <= 0 ||
            screen.X >= static_cast<float>(hud.GetViewportWidth()))
            continue;
        Hud::Vec const flash = hud.ScreenToFlash(hud.TagFrontPosition(screen));
        tag.clip.setPosition({flash.X, flash.Y});
    }
}

int MenuDisplayName::PlayerIcon(Hud const& hud, Character const& character)
{
    WorldSynchronizer const* sync = hud.m_multiplayer ? hud.GetMatch() : nullptr;
    return sync ? sync->GetPlayerIcon(&character) : -1;
}

void MenuDisplayName::WriteName(Instance& instance, Character const& character, bool match, int icon)
{
    vecta::RuzoDA* movie = getOwner();
    char const* name = character.GetCharacterName();
    std::string const plain = name ? name : "";
    vecta::CharacterHandle text = Find(movie, "text_name", instance.root);
    if (!text.isValid())
        return;
    if (match) {
        StringMgr const* strings = StringMgr::Get();
        char const* colour = strings ? strings->GetString(character.IsEnemy() ? kEnemyColourText : kAllyColourText) : nullptr;
        std::string html = "<font color='";
        html += colour ? colour : "#FFFFFF";
        html += "'>" + plain + "</font>";
        text.setHtml(html.c_str());
        if (icon >= 0) {
            vecta::ASValue const arg(icon);
            ClipMember::Invoke(instance.root, "setHUDPlayerIcon", &arg, 1);
        }
    } else {
        text.setHtml(plain.c_str());
    }
    vecta::CharacterHandle shadow = Find(movie, "shadow.text_name_shadow", instance.root);
    if (shadow.isValid())
        shadow.setHtml(plain.c_str());
    if (instance.healthBar.isValid())
        instance.healthBar.setVisible(character.HasFlag(Character::CF_NAME_TAG));
}

void MenuDisplayName::ForceRefreshTags()
{
    for (Tag& tag : m_tags)
        if (tag.instance >= 0) {
            tag.shown = false;
            m_pool[static_cast<std::size_t>(tag.instance)].owner = -1;
        }
}

void MenuDisplayName::UpdateCharaterHealthBar(Character const* character)
{
    for (Tag const& tag : m_tags) {
        if (tag.character != character)
            continue;
        if (tag.instance < 0)
            return;
        Instance const& instance = m_pool[static_cast<std::size_t>(tag.instance)];
        if (!instance.healthBar.isValid() || !instance.healthMask.isValid())
            return;
        float const maximum = character->GetFullHealth();
        float const x = maximum > 0.0f ? character->GetHealthPoints() / maximum * 2000.0f : 0.0f;
        vecta::Point p = instance.healthMask.getPosition();
        p.x = x;
        vecta::CharacterHandle(instance.healthMask).setPosition(p);
        return;
    }
}

void MenuDisplayName::SetLockOnTag(GameObject* target)
{
    for (LockOn& tag : m_lockOn)
        if (!tag.visible) {
            tag.target = target;
            tag.visible = true;
            if (tag.clip.isValid())
                tag.clip.setVisible(true);
            return;
        }
}

void MenuDisplayName::ClearLockOnTag()
{
    for (LockOn& tag : m_lockOn)
        if (tag.visible) {
            tag.target = nullptr;
            tag.visible = false;
            if (tag.clip.isValid())
                tag.clip.setVisible(false);
        }
}

int MenuDisplayName::ReserveTagInstance()
{
    for (std::size_t i = 0; i < m_pool.size(); ++i)
        if (!m_pool[i].reserved) {
            m_pool[i].reserved = true;
            return static_cast<int>(i);
        }
    return -1;
}

void MenuDisplayName::ReleaseTagInstance(Tag& tag)
{
    if (tag.instance < 0)
        return;
    Instance& instance = m_pool[static_cast<std::size_t>(tag.instance)];
    if (instance.root.isValid())
        instance.root.setVisible(false);
    instance.reserved = false;
    tag.instance = -1;
}

void MenuDisplayName::Pause()
{
    MenuBase::Pause();
    SetVisible(false);
}

void MenuDisplayName::Unpause()
{
    MenuBase::Unpause();
    SetVisible(true);
}

MenuDisplayName::GenericTag* MenuDisplayName::Generic(int i)
{
    return i >= 0 && i < kGenericTags ? &m_generic[static_cast<std::size_t>(i)] : nullptr;
}

void MenuDisplayName::SetGenericTag(int i, GameObject* target, int type, char const* text, bool showDistance)
{
    GenericTag* tag = Generic(i);
    if (!tag)
        return;
    tag->target = target;
    tag->type = type;
    tag->text = text ? text : "";
    tag->showDistance = showDistance;
    tag->lastDistance = 0;
    tag->visible = false;
    tag->clip = Find(getOwner(), ("displayTarget" + std::to_string(i)).c_str(), getCharacter());
    if (!tag->clip.isValid())
        return;
    vecta::ASValue const texts[2] = {tag->text.c_str(), ""};
    tag->clip.invokeMethod("SetObjectiveString", texts, 2);
    auto const* character = dynamic_cast<Character const*>(target);
    vecta::ASValue const isCharacter(character && character->IsCharacter() ? 1 : 0);
    tag->clip.invokeMethod("SetObjectiveType", &isCharacter, 1);
}

void MenuDisplayName::SetGenericTag(int i, int type, char const* text, Objective const& objective)
{
    SetGenericTag(i, objective.GetMarker(), type, text, false);
    if (GenericTag* tag = Generic(i)) {
        tag->showDistance = objective.Node().tagFlagA != 0;
        tag->fadeWithDistance = objective.Node().tagFlagB != 0;
    }
}

void MenuDisplayName::ClearGenericTag(int i)
{
    GenericTag* tag = Generic(i);
    if (!tag)
        return;
    *tag = {};
    tag->clip = Find(getOwner(), ("displayTarget" + std::to_string(i)).c_str(), getCharacter());
    if (tag->clip.isValid())
        tag->clip.setVisible(false);
}

void MenuDisplayName::ClearGenericTags()
{
    for (int i = 0; i < kGenericTags; ++i)
        ClearGenericTag(i);
}

void MenuDisplayName::ShowGenericTag(int i)
{
    GenericTag* tag = Generic(i);
    if (tag && !tag->visible && tag->clip.isValid() && tag->target) {
        tag->clip.setVisible(true);
        tag->visible = true;
    }
}

void MenuDisplayName::HideGenericTag(int i)
{
    GenericTag* tag = Generic(i);
    if (tag && tag->visible && tag->clip.isValid()) {
        tag->clip.setVisible(false);
        tag->visible = false;
    }
}

void MenuDisplayName::PlaceGenericTags(Hud& hud)
{
    Character const* player = hud.GetAttachedCharacter();
    HudTagPlacement::Screen screen;
    screen.width = static_cast<float>(hud.GetViewportWidth());
    screen.height = static_cast<float>(hud.GetViewportHeight());
    HudTagPlacement const placement(screen);
    for (GenericTag& tag : m_generic) {
        if (tag.type == -1 || !tag.target || !tag.clip.isValid())
            continue;
        if (!tag.visible || hud.IsInCutscene() || !player || (player->IsUsingTurret() && !m_forceInTurret)) {
            tag.clip.setVisible(false);
            continue;
        }
        vec3 point = tag.target->GetPosition();
        auto const* character = dynamic_cast<Character const*>(tag.target);
        if (RaisedMarker(tag.type))
            point.Y += kRaisedMarker;
        else if (character && character->IsCharacter())
            point = character->IsHuman() ? character->GetHeadPosition() + vec3(0, 30, 0) : character->GetPosition();
        else if (hud.m_multiplayer)
            point.Y += kMatchMarker;
        tag.clip.setVisible(true);
        // The first-person camera stands at the player: its place and direction measure what is
        // behind and how far the marker is.
        Hud::Vec s;
        HudTagPlacement::Place p;
        if (!hud.GetTargetView().ScreenPoint(point, s)) {
            vec3 const to = point - player->GetPosition();
            vec3 const look = player->GetDirection();
            p = placement.Behind(
                HudTagPlacement::Wrap(HudTagPlacement::Heading(to.X, to.Z) - HudTagPlacement::Heading(look.X, look.Z)));
        } else if (s.X > 0 && s.X < screen.width) {
            p = placement.Front(s.X, s.Y, 0, -10);
        } else {
            p = placement.Side(s.X);
        }
        tag.frame = p.frame;
        Hud::Vec const flash = hud.ScreenToFlash({p.x, p.y});
        tag.clip.setPosition({flash.X, flash.Y});
        tag.clip.setAlpha(tag.fadeWithDistance
                              ? HudTagPlacement::Alpha((tag.target->GetPosition() - player->GetPosition()).getLengthSQ())
                              : 1.0f);
        if (tag.showDistance) {
            vec3 d = player->GetPosition() - point;
            if (tag.type == 2 || tag.type == 3)
                d.Y += d.Y < 0 ? -kFlagDistanceRise : kFlagDistanceRise;
            int const metres = HudTagPlacement::Metres(d.getLength());
            if (metres != tag.lastDistance) {
                tag.lastDistance = metres;
                char distance[32];
                std::snprintf(distance, sizeof distance, "%d m", metres);
                vecta::ASValue const texts[2] = {tag.text.c_str(), distance};
                tag.clip.invokeMethod("SetObjectiveString", texts, 2);
            }
        }
        vecta::ASValue const frames[2] = {tag.type, tag.frame};
        tag.clip.invokeMethod("SetObjectiveFrame", frames, 2);
    }
}
