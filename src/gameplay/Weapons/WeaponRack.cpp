/*
 * Keeps parallel lists of icon frames, weapon ids and cartridges, indexed by button, and swaps a
 * character's weapon against one of them. Load fills and pads the lists, and the HUD calls read
 * them together with ButtonPositions. SwitchButtonFromWeapons is the way into a swap: a dropped
 * weapon unspawns and may leave a pooled pick-up behind, while a rack rewrites its buttons through
 * ExchangeOnButtons. Both ways answer the cartridges that go with the taken weapon and leave 0 or
 * the given-up weapon's count in their place.
 */
#include "Weapons/WeaponRack.h"

#include "Characters/Character.h"
#include "Characters/Context/CharacterContext.h"
#include "Weapons/RackUser.h"
#include "Weapons/Weapon.h"
#include "World/Objects/GameObjectManager.h"
#include "World/LevelData/LevelObjectRecords.h"
#include "World/GameplayHud.h"
#include "World/World.h"

#include <algorithm>
#include <utility>

namespace {

// The sign is tested before the cast to unsigned, so -1 or an index past the end gives the
// fallback instead of reading outside the list.
int At(std::vector<int> const& list, int i, int fallback)
{
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)] : fallback;
}

} // namespace

void WeaponRack::RegisterObjectMaker()
{
    auto make = [](int type, GameObject* parent, World* world) -> GameObject* { return new WeaponRack(type, parent, world); };
    GameObjectManager::RegisterObjectMaker(kTypeWeaponRack, make);
    GameObjectManager::RegisterObjectMaker(kTypeDroppedWeapon, make);
}

void WeaponRack::Load(std::unique_ptr<Structs::GameObjectBasic> record)
{
    auto const* r = dynamic_cast<Structs::WeaponRackZone const*>(record.get());
    GameObject::Load(std::move(record));
    if (!r)
        return;
    m_userObjectType = r->rackValue;
    RackUser::Preload(*this, m_userObjectType);
    m_ammo.assign(r->rackLists[0].begin(), r->rackLists[0].end());
    m_initialAmmo = m_ammo;
    m_buttonFrames.assign(r->rackLists[1].begin(), r->rackLists[1].end());
    // Every button has an id and cartridges: lists shorter than the buttons are padded.
    m_buttonWeaponIds.assign(r->rackLists[2].begin(), r->rackLists[2].end());
    m_buttonWeaponIds.resize(m_buttonFrames.size(), -1);
    // The cartridge list only grows: 1 entry for 3 buttons becomes 3 entries, while 4 entries for
    // 3 buttons stay 4, and the surplus one still counts in IsEmpty.
    m_ammo.resize(std::max(m_ammo.size(), m_buttonFrames.size()), 0);
    m_initialAmmo.resize(m_ammo.size(), 0);
}

void WeaponRack::Respawn()
{
    GameObject::Respawn();
    // The first cartridges were padded to the same size in Load, so each button still has an
    // entry. Frames and ids stay as the last swap left them.
    m_ammo = m_initialAmmo;
    SetUser(nullptr);
}

void WeaponRack::Unspawn(bool keepState)
{
    RackUser::Release(*this);
    GameObject::Unspawn(keepState);
}

int WeaponRack::ProcessScriptInstruction(int opcode, int arg)
{
    if (opcode == 295) {
        // The flag is set even while the rack is inactive and DisplayButtons shows nothing;
        // SwitchButtonFromWeapons tests it later to decide on a refresh.
        m_flags |= kButtonsOn;
        if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
            DisplayButtons(*hud);
        return 0;
    }
    if (opcode == 297) {
        RackUser::Place(*this, m_userObjectType);
        return 0;
    }
    if (opcode == 296) {
        m_flags &= ~kButtonsOn;
        if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
            hud->DeactivateWeaponRackButtons();
        return 0;
    }
    return GameObject::ProcessScriptInstruction(opcode, arg);
}

int WeaponRack::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    if (id == 262) {
        auto const* player = m_world ? dynamic_cast<Character const*>(m_world->GetPlayer()) : nullptr;
        int const wanted = GetWeaponIdFromButton(0);
        // An id of -1 means no first button or a padded one, and ends the test before it could
        // match a weapon.
        if (!player || wanted < 0)
            return 0;
        std::vector<GameObject*> const& weapons = player->GetWeapons();
        for (std::size_t i = 0; i < weapons.size(); ++i) {
            auto const* weapon = dynamic_cast<Weapon const*>(weapons[i]);
            if (weapon && weapon->GetWeaponId() == wanted && player->GetWeaponUnlockedAt(static_cast<int>(i)))
                return 1;
        }
        return 0;
    }
    return GameObject::SA_CheckCondition(state, id);
}

void WeaponRack::DisplayButtons(GameplayHud& hud) const
{
    if (!(m_flags & ACTIVE))
        return;
    std::vector<int> const x = ButtonPositions(hud.RackScreenWidth());
    for (int i = 0; i < ButtonCount(); ++i)
        hud.ActivateWeaponRackButton(m_buttonFrames[static_cast<std::size_t>(i)], i, x[static_cast<std::size_t>(i)]);
}

void WeaponRack::UpdateButtons(GameplayHud& hud) const
{
    // Centred on s x s / (2 v): the middle of the screen as the present viewport stretches it.
    int const s = hud.RackScreenWidth(), v = std::max(1, hud.RackViewportWidth());
    // With s = 800 and v = 400 the width passed on is 800 * 800 / 400 = 1600, which centres the
    // buttons on 800. The product is formed in 64 bits so that it can't overflow int.
    std::vector<int> const x = ButtonPositions(static_cast<int>(static_cast<long long>(s) * s / v));
    for (int i = 0; i < ButtonCount(); ++i)
        hud.UpdateWeaponRackButton(m_buttonFrames[static_cast<std::size_t>(i)], i, x[static_cast<std::size_t>(i)]);
}

int WeaponRack::GetWeaponIdFromButton(int button) const
{
    return At(m_buttonWeaponIds, button, -1);
}

int WeaponRack::GetWeaponFrameFromButton(int button) const
{
    return At(m_buttonFrames, button, -1);
}

int WeaponRack::GetButtonAmmo(int button) const
{
    return At(m_ammo, button, 0);
}

void WeaponRack::SetAmmoFromSwapWeapon(int ammo)
{
    if (!m_ammo.empty())
        m_ammo[0] = ammo;
}

bool WeaponRack::IsEmpty() const
{
    // A rack without entries counts as empty too, since all_of is true for an empty range.
    return std::all_of(m_ammo.begin(), m_ammo.end(), [](int a) { return a == 0; });
}

std::vector<int> WeaponRack::ButtonPositions(int screenWidth) const
{
    int const n = ButtonCount();
    // Half the span between the first and last centre is taken off the middle: 3 buttons on a
    // width of 800 start at 400 - 160 / 2 = 320 and stand at 320, 400 and 480.
    int const x0 = screenWidth / 2 - (kButtonSpacing * n - kButtonSpacing) / 2;
    std::vector<int> x;
    for (int i = 0; i < n; ++i)
        x.push_back(x0 + kButtonSpacing * i);
    return x;
}

int WeaponRack::ButtonWithFrame(int frame) const
{
    auto const found = std::find(m_buttonFrames.begin(), m_buttonFrames.end(), frame);
    return found == m_buttonFrames.end() ? -1 : static_cast<int>(found - m_buttonFrames.begin());
}

int WeaponRack::Exchange(int j, int weaponId, int frame, int ammo)
{
    // j must be a valid button index, as nothing is checked here; callers pass a loop index or a
    // ButtonWithFrame result already tested against -1.
    std::size_t const b = static_cast<std::size_t>(j);
    int const held = m_ammo[b];
    m_buttonFrames[b] = frame;
    m_buttonWeaponIds[b] = weaponId;
    m_ammo[b] = ammo;
    return held;
}

void WeaponRack::OfferGifts()
{
    CharacterContext::SetGiftRackFinder([](World* world, GameObject const* weapon, int team) -> GameObject* {
        return GetSpawnableWeaponRack(world, dynamic_cast<Weapon const*>(weapon), team);
    });
}

WeaponRack* WeaponRack::GetSpawnableWeaponRack(World* world, Weapon const* weapon, int team)
{
    if (!world || !weapon)
        return nullptr;
    int const type = team == 0 ? weapon->m_pickupType : weapon->m_pickupTypeOther;
    if (type < 0)
        return nullptr;
    // The cast also turns an object that is not a rack into nullptr, so callers test only one
    // case.
    return dynamic_cast<WeaponRack*>(world->GetAvailableObject(type));
}

int WeaponRack::SwitchButtonFromWeapons(Weapon const* left, Weapon const* taken, int leftAmmo, bool keep)
{
    int const leftId = left ? left->GetWeaponId() : -1;
    int const leftFrame = left ? left->m_iconFrame : -1;
    int const takenId = taken ? taken->GetWeaponId() : -1;
    int const takenFrame = taken ? taken->m_iconFrame : -1;

    if (m_type == kTypeDroppedWeapon) {
        if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
            hud->DeactivateWeaponRackButtons();
        Unspawn(false);
        // Taking the same weapon leaves no pick-up, nor does keeping the left one. Without a left
        // weapon the finder below answers nullptr.
        if (leftId != takenId && !keep) {
            if (WeaponRack* pickup = GetSpawnableWeaponRack(m_world, left, -1)) {
                pickup->SetPosition(m_position);
                // Respawn clears the user and restores the first cartridges, so the user and the
                // given-up count must be set after it.
                pickup->Respawn();
                // The player who left it there.
                pickup->SetUser(m_world ? m_world->GetPlayer() : nullptr);
                pickup->SetAmmoFromSwapWeapon(leftAmmo);
            }
        }
        if (m_ammo.empty())
            return 0;
        // The count is handed over once: the entry is left at 0, so a second take from this object
        // yields nothing.
        return std::exchange(m_ammo[0], 0);
    }
    int const cartridges = ExchangeOnButtons(leftId, leftFrame, takenId, takenFrame, leftAmmo, keep);
    // The buttons he stands before show at once what the rack offers now.
    if ((m_flags & kButtonsOn) && (m_flags & ACTIVE))
        if (GameplayHud* hud = GameplayHud::OfWorld(m_world))
            UpdateButtons(*hud);
    return cartridges;
}

int WeaponRack::ExchangeOnButtons(int leftId, int leftFrame, int takenId, int takenFrame, int leftAmmo, bool keep)
{
    // A given-up weapon goes back to the button that already shows its icon. With frames 10 and 20
    // holding 30 and 60, giving up frame 10 with 5 cartridges for frame 20 leaves 5 and 0 and
    // answers 60. With keep nothing is put on a button, and the taken weapon's icon or its empty
    // variant also counts as a match.
    if (leftId != takenId) {
        for (int i = 0; i < ButtonCount(); ++i) {
            int const frame = m_buttonFrames[static_cast<std::size_t>(i)];
            bool const match = frame == leftFrame || (keep && (frame == takenFrame || frame == takenFrame + 1));
            if (!match)
                continue;
            if (!keep) {
                // An empty weapon into an empty slot shows the empty icon.
                bool const empty = leftAmmo < 1 && m_ammo[static_cast<std::size_t>(i)] == 0;
                Exchange(i, leftId, empty ? leftFrame + 1 : leftFrame, leftAmmo);
            }
            int const j = ButtonWithFrame(takenFrame);
            // When only the empty variant of the taken weapon is shown, its plain frame isn't
            // found and the answer is 0.
            return j < 0 ? 0 : std::exchange(m_ammo[static_cast<std::size_t>(j)], 0);
        }
    }
    // Reached when both ids are equal or no button matched: the taken weapon's own button then
    // offers the left one. With frames 10 and 20, giving up frame 30 with 5 for frame 20 holding
    // 60 turns the second button into frame 30 with 5 and answers 60.
    int const j = ButtonWithFrame(takenFrame);
    return j < 0 ? 0 : Exchange(j, leftId, leftFrame, leftAmmo);
}
