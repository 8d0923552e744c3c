#pragma once
// The labels floating over the 3D view (the HUD movie's screen "ALLIESNAME"): the names and
// health bars of the level's named characters, up to five generic tags pointing at objectives,
// flags and zones ("displayTarget0".., each with its text, type and arrow frame), and the
// three lock-on markers. Name-tag clips
// form a pool ("allyName1".. outside a match, "allyNameMulti1".. in one); each refresh
// (every 75 ms) chooses the characters to label: outside a match the nearest named character
// under the reticle, in front of the player and in sight, whose name then shows beside the
// screen's centre; in a match also every ally and close enemy in sight, labelled over its head.
// The HUD drives it each frame with itself: the overlay keeps no pointer to the HUD.
#include "Menus/MenuBase.h"

#include <array>
#include <string>
#include <vector>

class Character;
class GameObject;
class Hud;
class Objective;

class MenuDisplayName : public MenuBase {
public:
    static constexpr int kRefreshPeriod = 75;
    static constexpr int kLockOnTags = 3;
    static constexpr int kGenericTags = 5;

    MenuDisplayName() : MenuBase("ALLIESNAME") {}

    // The characters of the HUD's view that have a name (the player's never) get a tag; the
    // pool is bound once (5 clips, 9 in a match); every clip starts hidden.
    void Init(Hud& hud);
    // Forgets the level's characters (before the next level loads).
    void Clear();
    // The character gets a tag (not shown until chosen).
    void AddAllyTag(Character* character);
    // The interaction button's icon ("weaponName") shows while tags may show and the button is
    // offered.
    vecta::CharacterHandle const& GetClickableIcon() const { return m_clickableIcon; }
    // One frame: the choice when due, then every tag placed, the lock-on markers following
    // their targets.
    void UpdateTags(int dt, Hud& hud);
    // The next update writes every shown name again.
    void ForceRefreshTags();
    // The character's tag bar shows its health (the bar's mask moved to health / max x 2000
    // twips).
    void UpdateCharaterHealthBar(Character const* character);
    // The first free lock-on marker follows the target; with three in use nothing changes.
    void SetLockOnTag(GameObject* target);
    void ClearLockOnTag();
    // Generic tag i (0 to 4) points at the target with its type and text, hidden until shown;
    // with showDistance its text carries the distance in metres.
    void SetGenericTag(int i, GameObject* target, int type, char const* text, bool showDistance);
    // The same over an objective's marker: the objective says whether the tag shows its
    // distance and fades with it.
    void SetGenericTag(int i, int type, char const* text, Objective const& objective);
    void ClearGenericTag(int i);
    void ClearGenericTags();
    void ShowGenericTag(int i);
    void HideGenericTag(int i);
    // Markers stay hidden while the player mans a turret unless a level script forces them.
    void SetForceShowInTurretMode(bool on) { m_forceInTurret = on; }
    bool IsForceShowInTurretMode() const { return m_forceInTurret; }
    void Pause() override;
    void Unpause() override;

    struct Instance {
        vecta::CharacterHandle root, healthBar, healthMask;
        bool reserved = false;
        int owner = -1;
    };
    struct Tag {
        Character* character = nullptr;
        int instance = -1;
        bool shown = false;
        bool wanted = false;
    };
    struct LockOn {
        GameObject* target = nullptr;
        bool visible = false;
        vecta::CharacterHandle clip;
    };
    struct GenericTag {
        GameObject* target = nullptr;
        int type = -1;
        std::string text;
        bool visible = false;
        bool showDistance = false;
        bool fadeWithDistance = false;
        int lastDistance = 0;
        int frame = 0;
        vecta::CharacterHandle clip;
    };
    GenericTag const& GetGenericTag(int i) const { return m_generic[static_cast<std::size_t>(i)]; }
    std::vector<Tag> const& GetTags() const { return m_tags; }
    std::vector<Instance> const& GetPool() const { return m_pool; }
    LockOn const& GetLockOn(int i) const { return m_lockOn[static_cast<std::size_t>(i)]; }

private:
    void Choose(Hud& hud, bool allowed);
    void Place(Hud& hud);
    // The player's icon beside his name in a match (-1: none).
    static int PlayerIcon(Hud const& hud, Character const& character);
    void WriteName(Instance& instance, Character const& character, bool match, int icon);
    void PlaceGenericTags(Hud& hud);
    GenericTag* Generic(int i);
    int ReserveTagInstance();
    void ReleaseTagInstance(Tag& tag);

    int m_refreshTimer = 0;
    std::vector<Instance> m_pool;
    std::vector<Tag> m_tags;
    std::array<LockOn, kLockOnTags> m_lockOn{};
    std::array<GenericTag, kGenericTags> m_generic{};
    bool m_forceInTurret = false;
    vecta::CharacterHandle m_clickableIcon;
};
