/*
 * Parses animation event sheets and fires their events as an animation's time moves on. The first
 * script of a resource parses the sheet into a set held in a shared map; later scripts of that
 * resource take the same set and count themselves on it. AdvanceTo walks a row's events in time
 * order and hands each due one to Execute, which either acts on the object directly or goes
 * through the registered AnimEventActions. An event may switch the animation while it runs, so
 * AdvanceTo checks its row after each one.
 */
#include "World/States/AnimScript.h"

#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "Data/FileStream.h"
#include "World/Objects/GameObject.h"
#include "Sound/SoundManager.h"
#include "World/States/AnimEventActions.h"
#include "World/WorldScene.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

constexpr int kNameBuffer = 256;
// Bytes an event takes at least (its time and its type).
constexpr int kMinEventBytes = 8;

// Sets by resource id. A null value records that the resource was missing, so further scripts do
// not try to load it again while the entry stands.
std::map<int, AnimScript::AnimDopeSheetSet*>& Sets()
{
    static std::map<int, AnimScript::AnimDopeSheetSet*> sets;
    return sets;
}


// Int fields after the type, and strings before them, of each event type.
struct Layout {
    int strings;
    int ints;
};
// Indexed by AnimDope::Type, so it needs one entry per type up to kQte, in enum order. No entry
// may exceed the 2 strings and 6 ints an AnimDope has room for.
constexpr Layout kLayouts[] = {{0, 6}, {0, 0}, {2, 0}, {0, 3}, {0, 0}, {0, 0},
                               {0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 4}};

} // namespace

bool AnimScript::ReadAnimDope(DataStream& stream, Structs::AnimDope& out)
{
    // Clears what a reused record held, so fields the type does not carry read as 0 or empty.
    out = {};
    out.type = stream.ReadInt();
    if (stream.Failed() || out.type < 0 || out.type > Structs::AnimDope::kQte)
        return false;
    Layout const layout = kLayouts[out.type];
    for (int i = 0; i < layout.strings; ++i)
        if (!stream.ReadString(out.text[i]))
            return false;
    for (int i = 0; i < layout.ints; ++i)
        out.values[i] = stream.ReadInt();
    return !stream.Failed();
}

AnimScript::AnimDopeSheetSet::AnimDopeSheetSet(DataStream& stream, LevelSceneObject const* model, int resId)
{
    auto refuse = [resId](char const* why) {
        std::fprintf(stderr, "animation events %d: %s, the sheet is refused\n", resId, why);
        return false;
    };
    auto readAll = [&]() {
        while (stream.Remaining() > 0) {
            stream.ReadInt();  // row key, not used
            char name[kNameBuffer];
            stream.ReadString(name, kNameBuffer);
            int const count = stream.ReadInt();
            if (stream.Failed())
                return refuse("a block is short");
            // Checked before any event is read: 100 events need at least 800 bytes. The product is
            // taken in 64 bits so that a huge count cannot wrap past the test.
            if (count < 0 || std::int64_t{count} * kMinEventBytes > stream.Remaining())
                return refuse("an impossible event count");
            std::string key = name;
            // The cast to unsigned char matters because tolower is undefined for negative char
            // values. A block named Walk looks up walk_lsdb.
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            key += "_lsdb";
            int const animResId = FileManager::s_mgr ? FileManager::s_mgr->_GetId(key.c_str()) : -1;
            int row = -1;
            // Row 0 stands for the model's own resource; other animations use the index FindAnim
            // gives. AdvanceTo must be called with the same numbering.
            if (model && animResId >= 0)
                row = animResId == model->ResId() ? 0 : model->FindAnim(animResId);
            Row block;
            for (int i = 0; i < count; ++i) {
                std::int32_t const time = stream.ReadInt();
                Structs::AnimDope event;
                // Events are read even when the block has no row, since the next block starts
                // right after them.
                if (!ReadAnimDope(stream, event))
                    return refuse("an event is damaged or of an unknown type");
                // Equal times are allowed. AdvanceTo stops at the first event that is not yet due,
                // so a later time placed before an earlier one would hold the earlier one back.
                if (!block.times.empty() && time < block.times.back())
                    return refuse("events out of time order");
                block.times.push_back(time);
                block.events.push_back(std::move(event));
            }
            // A block for an animation the model lacks has no row to go to.
            if (row < 0 || row >= LevelSceneObject::kMaxAnims)
                continue;
            // Rows skipped over by the resize stay empty and fire nothing. A second block for the
            // same row replaces the first.
            if (static_cast<int>(m_rows.size()) <= row)
                m_rows.resize(static_cast<std::size_t>(row) + 1);
            m_rows[static_cast<std::size_t>(row)] = std::move(block);
        }
        return true;
    };
    m_valid = readAll();
    if (!m_valid) {
        // Drops the blocks read before the damage too. The set stays in the map without rows, so
        // GetRow answers null and its scripts fire nothing.
        m_rows.clear();
        return;
    }
    // The sounds of sound and shot events are loaded now, not when they fire.
    if (SoundManager* sounds = SoundManager::s_instance) {
        for (Row const& row : m_rows) {
            for (Structs::AnimDope const& event : row.events) {
                if (event.type == Structs::AnimDope::kSound)
                    sounds->LoadSound(event.values[0], false);
                // The first two values of a shot are its plain and silenced sound ids; a negative
                // one is skipped.
                for (int i = 0; event.type == Structs::AnimDope::kShot && i < 2; ++i)
                    if (event.values[i] >= 0)
                        sounds->LoadSound(event.values[i], false);
            }
        }
    }
}

AnimScript::Row const* AnimScript::AnimDopeSheetSet::GetRow(int row) const
{
    return row >= 0 && row < RowCount() ? &m_rows[static_cast<std::size_t>(row)] : nullptr;
}

// Row numbers in the set come from the model of the object that loads it first. Later scripts with
// the same resId reuse them without looking at their own model.
AnimScript::AnimScript(int resId, GameObject& object) : m_object(object), m_resId(resId)
{
    auto& sets = Sets();
    auto found = sets.find(resId);
    if (found == sets.end()) {
        ResStream res(resId);
        AnimDopeSheetSet* set = nullptr;
        if (res.IsValid()) {
            DataStream stream(res, DataStream::kLittleEndian);
            set = new AnimDopeSheetSet(stream, object.Get3DObject(), resId);
        } else {
            std::fprintf(stderr, "animation events %d: the resource is missing\n", resId);
        }
        found = sets.emplace(resId, set).first;
    }
    m_set = found->second;
    if (m_set)
        ++m_set->m_refCount;
}

// The last script to go deletes the set, so pointers obtained from Set() must not outlive the
// scripts.
AnimScript::~AnimScript()
{
    auto& sets = Sets();
    auto const found = sets.find(m_resId);
    if (found == sets.end())
        return;
    // A null entry has no count to keep, so the first script destroyed removes it. Others of the
    // same missing resource may then find no entry, which the test above allows for.
    if (!found->second) {
        sets.erase(found);
        return;
    }
    if (--found->second->m_refCount <= 0) {
        delete found->second;
        sets.erase(found);
    }
}

int AnimScript::SetCount()
{
    return static_cast<int>(Sets().size());
}

// Fires the events later than the previous call's time and up to this one. A change of row, a loop
// or a time of -1 starts the row afresh, and row -1 means no animation.
void AnimScript::AdvanceTo(int row, int time, bool looped)
{
    Row const* current = m_set ? m_set->GetRow(m_row) : nullptr;
    // Plays out the end of the finished pass before the new one starts. With events at 0, 100 and
    // 900 and a last time of 850, a looped call at 50 fires 900 here, then resets and fires 0.
    if (looped && row == m_row && current && !current->times.empty())
        AdvanceTo(row, current->times.back(), false);
    if (looped || row != m_row || time == -1) {
        m_lastTime = -1;
        m_cursor = 0;
    }
    m_row = row;
    if (row == -1)
        return;
    Row const* events = m_set ? m_set->GetRow(row) : nullptr;
    if (events) {
        int const count = static_cast<int>(events->times.size());
        while (m_cursor >= 0 && m_cursor < count) {
            int const t = events->times[static_cast<std::size_t>(m_cursor)];
            if (t > time || t <= m_lastTime)
                break;
            // Moved on before the event runs, so that an event which leads back into AdvanceTo is
            // not fired a second time.
            ++m_cursor;
            Execute(t, events->events[static_cast<std::size_t>(m_cursor - 1)]);
            // An event that switched the animation has moved the script on.
            if (m_row != row)
                return;
        }
    }
    // Stored after the loop, so several events with the same time all fire in one call. The early
    // return above skips it, because the time by then belongs to the new row.
    m_lastTime = time;
}

AnimEventActions* AnimScript::s_actions = nullptr;

namespace {

// A character itself, or the owner of first-person arms.
GameObject* CharacterOf(GameObject* o)
{
    if (!o)
        return nullptr;
    if (o->IsCharacter())
        return o;
    // Arms whose owner is missing or not a character give null, and their events are then dropped.
    if (o->m_type == GameObject::kTypeFPArms && o->GetOwner() && o->GetOwner()->IsCharacter())
        return o->GetOwner();
    return nullptr;
}

} // namespace

GameObject* AnimScript::EventCharacter(GameObject& object, bool reload)
{
    if (object.IsCharacter() || object.m_type == GameObject::kTypeFPArms)
        return CharacterOf(&object);
    // A weapon's owner may be the arms rather than the character; CharacterOf takes that further
    // step.
    if (reload && object.m_type == GameObject::kTypeWeapon)
        return CharacterOf(object.GetOwner());
    return nullptr;
}

void AnimScript::Execute(int, Structs::AnimDope const& event)
{
    using D = Structs::AnimDope;
    // Script and sound events come before the network check and the test for actions, so they run
    // on network copies and with no actions registered.
    if (event.type == D::kScript) {
        // A named target holds for this one instruction; the object's previous target is put back
        // afterwards.
        GameObject* const remembered = m_object.m_target;
        bool const named = !event.text[0].empty();
        if (named)
            m_object.SetTargetByName(event.text[0].c_str());
        m_object.ProcessScriptInstruction(event.values[0], event.values[1]);
        if (named)
            m_object.SetTarget(remembered);
        return;
    }
    if (event.type == D::kSound) {
        int const sound = event.values[0];
        // A play field of 0 turns the event into a stop for that sound.
        if (event.values[2] == 0) {
            m_object.StopSound(sound, 0);
            return;
        }
        if (event.values[5] != 0 && SoundManager::s_instance && SoundManager::s_instance->IsPlaying(sound, false))
            return;
        // Objects have no volume of their own: the factor is 1 either way, passed where the
        // sound's pitch goes.
        m_object.PlaySound(sound, event.values[1] != 0, event.values[4] != 0, 0, 1.0f);
        return;
    }
    AnimEventActions* const actions = s_actions;
    // A network copy plays its sounds; its actions come from the device that owns it.
    if (actions && actions->IsNetworkSlave(m_object))
        return;
    // Step sounds need no registered actions, but standing after the network check they are not
    // played for a network copy.
    if (event.type == D::kStepSound) {
        m_object.PlayTPStepSound();
        return;
    }
    if (!actions)
        return;
    switch (event.type) {
    case D::kShot:
        ExecuteShot(event, *actions);
        return;
    case D::kQte:
        ExecuteQte(event, *actions);
        return;
    default:
        break;
    }
    // Named-pair events also get this far and match no case below, so they do nothing.
    GameObject* const character = EventCharacter(m_object, event.type == D::kReload);
    if (!character)
        return;
    switch (event.type) {
    case D::kReload:
        // The event completes the reload the character is performing.
        if (actions->IsReloading(*character))
            actions->Reload(*character);
        break;
    case D::kMelee:
        actions->Melee(*character);
        break;
    case D::kKick:
        actions->Kick(*character);
        break;
    case D::kThrowGrenade:
        // Only first-person arms are tested for health; a throw event on the character itself goes
        // through regardless.
        if (m_object.m_type != GameObject::kTypeFPArms || actions->Health(*character) > 0.0f)
            actions->ThrowGrenade(*character);
        break;
    case D::kGrabGrenade:
        actions->GrabGrenade(*character);
        break;
    default:
        break;
    }
}

// Who fires depends on what carries the animation. A weapon or turret shoots for its owner if
// there is ammunition, a non-human character shoots directly, and a human or first-person arms
// only get the weapon's animation.
void AnimScript::ExecuteShot(Structs::AnimDope const& event, AnimEventActions& actions)
{
    bool const loop = event.values[2] != 0;
    if (m_object.m_type == GameObject::kTypeWeapon || m_object.m_type == GameObject::kTypeTurret) {
        GameObject* const owner = CharacterOf(m_object.GetOwner());
        if (owner && actions.HasWeaponAmmo(*owner))
            actions.Shoot(*owner, actions.HasSilencer(*owner) ? event.values[1] : event.values[0], loop);
        return;
    }
    GameObject* const character = EventCharacter(m_object, false);
    if (!character)
        return;
    // This path makes no ammunition check and uses the plain sound id, never the silenced one.
    if (m_object.IsCharacter() && !actions.IsHuman(*character)) {
        actions.Shoot(*character, event.values[0], loop);
        return;
    }
    // A human's shot comes from the controls; the event only plays the weapon's shoot animation.
    if (actions.MayFire(*character) && actions.HasWeaponAmmo(*character))
        actions.WeaponShootAnim(*character);
}

void AnimScript::ExecuteQte(Structs::AnimDope const& event, AnimEventActions& actions)
{
    // The fourth value is the start flag: 0 ends the event and the other fields are ignored.
    if (event.values[3] == 0) {
        actions.EndQTE(m_object);
        return;
    }
    int const param = event.values[2];
    if (!event.text[0].empty()) {
        actions.StartQTE(m_object, event.text[0].c_str(), 0.0f, 0.0f, param);
        return;
    }
    // The division drops the fraction: 33 percent of a width of 320 gives 105, not 105.6. The
    // 64-bit product keeps large values from overflowing.
    int width = 0, height = 0;
    actions.HudReferenceSize(width, height);
    // Percentages of the HUD's reference screen, in whole units as the layouts use.
    std::int64_t const x = std::int64_t{event.values[0]} * width / 100;
    std::int64_t const y = std::int64_t{event.values[1]} * height / 100;
    actions.StartQTE(m_object, nullptr, static_cast<float>(x), static_cast<float>(y), param);
}
