/*
 * Runs one node of a tree of screen controls, from loading to drawing. Load copies the layout
 * record, Init looks up the controls it names and enters the state machine, and Update and Render
 * go down the tree. Update reads the touch before it runs the machine, whose states call back with
 * instructions that reach ProcessScriptInstruction. A control's place is relative to a context its
 * parent hands down, so a change of position or shake has to be followed by
 * RefreshChildrenContext. m_inMachine and m_inScripts mark callbacks in progress, so that a script
 * cannot restart its own machine or list.
 */
#include "Hud/Controls/HUDControl.h"

#include "Hud/Controls/HUDControlIds.h"
#include "Data/DataStream.h"
#include "Data/GameSettings.h"
#include "Hud/Controls/HUDControlState.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"
#include "InGame/Gameplay.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace {

// One reference frame: fade steps and pull speeds are given per such frame, and Update turns the
// real time into a multiple of it, 50 ms being about 1.5.
constexpr float kFrameMs = 33.333332f;
// How far a dragged control may leave the screen.
constexpr float kDragMargin = 15.0f;

float Length(HUDControl::Vec const& v)
{
    return std::sqrt(v.X * v.X + v.Y * v.Y);
}

// Marks a control busy while its machine or its scripts call back into it.
class BusyScope {
public:
    // The old value is put back rather than false, so a nested scope does not clear the mark while
    // an outer callback is still running.
    explicit BusyScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~BusyScope() { m_flag = m_was; }
    BusyScope(BusyScope const&) = delete;
    BusyScope& operator=(BusyScope const&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace

HUDControl::HUDControl(int type, HUDEngine& engine, HUDControl* parent)
    : m_parent(parent), m_engine(engine), m_type(type)
{
}

HUDControl::~HUDControl()
{
    // Exit scripts do not run at teardown: they would act on a tree being destroyed.
    m_automat.reset();
    m_children.clear();
}

Hud& HUDControl::GetHud() const
{
    return m_engine.GetHud();
}

HUDControl::Vec HUDControl::DisplayScaledFactors() const
{
    Hud const& hud = GetHud();
    return {hud.m_displayScaledFactorX, hud.m_displayScaledFactorY};
}

// ---------------------------------------------------------------- state machine

Structs::SA_State* HUDControl::SA_CreateStateData(int type, DataStream& stream)
{
    // The record passes to the caller. One that fails to read goes through FreeStateRecord before
    // it is deleted, and null tells of the failure as it does of a foreign type.
    if (type != Structs::HUDControlState::kType)
        return nullptr;
    auto* record = new Structs::HUDControlState;
    if (!record->Read(stream)) {
        StateAutomat::FreeStateRecord(*record);
        delete record;
        return nullptr;
    }
    return record;
}

StateAutomat::State* HUDControl::SA_CreateState(StateAutomat&, Structs::SA_State const& record)
{
    if (record.type != Structs::HUDControlState::kType)
        return nullptr;
    return new HUDControlState(static_cast<Structs::HUDControlState const&>(record));
}

namespace {

Structs::HUDControlState const* StateRecord(StateAutomat::State const& state)
{
    if (!state.m_record || state.m_record->type != Structs::HUDControlState::kType)
        return nullptr;
    return static_cast<Structs::HUDControlState const*>(state.m_record);
}

} // namespace

int HUDControl::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    // Some ids answer yes or no, others return a stored number such as the long press time, so a
    // result is not always 0 or 1.
    Structs::HUDControlState const* record = StateRecord(state);
    switch (id) {
    // Asked through the virtual call, so a subclass that answers ANIMATION_DONE answers this id
    // too.
    case HudControlCond::OWN_ANIMATION_DONE: return SA_CheckCondition(state, HudControlCond::ANIMATION_DONE);
    case HudControlCond::ANIMATION_DONE: return 0;
    case HudControlCond::ACTIVE: return m_active ? 1 : 0;
    case HudControlCond::HAS_TOUCH: return m_hasTouch ? 1 : 0;
    case HudControlCond::TOUCH_IN_ZONE: return m_hasTouch && TestInZone(m_touchPosition) ? 1 : 0;
    // A match uses up a button or control event, so it satisfies one check only. HUD events below
    // are read without being used up, which leaves them for other controls.
    case HudControlCond::BUTTON_EVENT: return record && DetectButtonEvent(record->controlEvent, true) ? 1 : 0;
    case HudControlCond::HUD_CONTROL_EVENT: return record && DetectHUDControlEvent(record->controlEvent, true) ? 1 : 0;
    case HudControlCond::HUD_EVENT: return record && DetectHUDEvent(record->hudEvent, false) ? 1 : 0;
    case HudControlCond::LONG_PRESS_TIME: return m_conditionValues[0];
    case HudControlCond::VALUE_A: return m_conditionValues[1];
    case HudControlCond::VALUE_B: return m_conditionValues[2];
    case HudControlCond::VALUE_C: return m_conditionValues[3];
    case HudControlCond::SPARE: return m_spareValue;
    case HudControlCond::MOVED: {
        if (!HasValidTouchPoint())
            return 0;
        return Length(m_touchPosition - m_touchStart) > static_cast<float>(m_conditionValues[4]) ? 1 : 0;
    }
    case HudControlCond::PLAY_APPEARING: return m_playAppearing ? 1 : 0;
    case HudControlCond::PLAY_DISAPPEARING: return m_playDisappearing ? 1 : 0;
    case HudControlCond::STATE_TIME: {
        // The machine's time is divided by the world's time scale: 500 ms at a scale of 0.5 are
        // reported as 1000. At a scale of 0 the time is returned unscaled, which avoids the
        // division.
        float const scale = GetHud().WorldTimeScale();
        int const ms = m_automat ? m_automat->GetCurrentStateTime() : 0;
        return scale > 0.0f ? static_cast<int>(static_cast<float>(ms) / scale) : ms;
    }
    case HudControlCond::FIRST_CHILD_ACTIVE: return !m_children.empty() && m_children[0]->m_active ? 1 : 0;
    case HudControlCond::LINKED_ACTIVE: return m_linkedControl && m_linkedControl->m_active ? 1 : 0;
    case HudControlCond::GRENADE_NEAR: return GetHud().HasGrenadeInProximity() ? 1 : 0;
    case HudControlCond::FRAG_GRENADE_NEAR: return GetHud().HasFragGrenadeInProximity() ? 1 : 0;
    case HudControlCond::FLASH_GRENADE_NEAR: return GetHud().HasFlashGrenadeInProximity() ? 1 : 0;
    default: return 0;
    }
}

void HUDControl::SA_OnFocusGain(StateAutomat::State& state)
{
    Structs::HUDControlState const* record = StateRecord(state);
    if (!record)
        return;
    // While the mark is set, Activate, DeActivate and InitAutomats leave the machine alone, so an
    // enter instruction cannot enter or exit it from within.
    BusyScope const busy(m_inMachine);
    SetAnim(record->enterAnim, record->enterAnimParam);
    if (record->enterInstruction != -1)
        ProcessScriptInstruction(record->enterInstruction, record->enterParam, record->text.c_str());
}

void HUDControl::SA_OnUpdate(StateAutomat::State& state, int)
{
    Structs::HUDControlState const* record = StateRecord(state);
    BusyScope const busy(m_inMachine);
    if (record && record->updateInstruction != -1)
        ProcessScriptInstruction(record->updateInstruction, record->updateParam, record->text.c_str());
}

void HUDControl::SA_OnFocusLost(StateAutomat::State& state)
{
    Structs::HUDControlState const* record = StateRecord(state);
    BusyScope const busy(m_inMachine);
    if (record && record->exitInstruction != -1)
        ProcessScriptInstruction(record->exitInstruction, record->exitParam, record->text.c_str());
}

// ---------------------------------------------------------------- scripts

bool HUDControl::DetectButtonEvent(int id, bool consume)
{
    // The slot holds one event: a newer one replaces it, and -1 empties it once it is used up.
    bool const match = m_buttonEvent == id;
    if (match && consume)
        m_buttonEvent = -1;
    return match;
}

bool HUDControl::DetectHUDControlEvent(int id, bool consume)
{
    bool const match = m_controlEvent == id;
    if (match && consume)
        m_controlEvent = -1;
    return match;
}

bool HUDControl::DetectHUDEvent(int id, bool consume)
{
    return GetHud().DetectEvent(id, consume);
}

void HUDControl::InitAutomats()
{
    // Restarts the machine from its beginning; from within one of its own callbacks the request is
    // dropped.
    if (!m_automat || m_inMachine)
        return;
    m_automat->Exit();
    m_automat->Enter();
}

void HUDControl::PerformScripts()
{
    for (int i = 0; i < m_scriptCount; ++i)
        PerformScript(i);
}

void HUDControl::PerformScript(int index)
{
    // A script does not start scripts: a layout's 24 or 25 would otherwise run for ever.
    if (index < 0 || index >= m_scriptCount || m_inScripts)
        return;
    BusyScope const busy(m_inScripts);
    ProcessScriptInstruction(m_scriptIds[index], m_scriptParams[index], nullptr);
}

void HUDControl::ProcessScriptInstruction(int id, int param, char const*)
{
    // Param is a child index for the child instructions and a plain value for others. GetChild
    // gives null outside the range, so the child cases test the result before they use it.
    HUDControl* child = GetChild(param);
    switch (id) {
    case HudControlOp::SET_BUTTON_EVENT: m_buttonEvent = param; break;
    case HudControlOp::RAISE_HUD_EVENT:
        // Placing controls in custom mode must not set off game events.
        if (!m_inCustom)
            GetHud().SetEvent(param);
        break;
    case HudControlOp::SET_CONTROL_EVENT: m_controlEvent = param; break;
    case HudControlOp::PASS_TOUCH_TO_CHILD:
    case HudControlOp::PASS_TOUCH_TO_LINKED: {
        HUDControl* to = id == HudControlOp::PASS_TOUCH_TO_CHILD ? child : m_linkedControl;
        if (!to)
            break;
        // The touch moves in the engine first, because the receiver's UpdateTouchInfo asks the
        // engine for it; then this control forgets the touch.
        m_engine.RemapTouch(this, to);
        to->UpdateTouchInfo();
        ResetTouchInfo();
        break;
    }
    case HudControlOp::PASS_TOUCH_TO_SOURCE:
        if (m_touchSource) {
            m_engine.RemapTouch(this, m_touchSource);
            m_touchSource->UpdateTouchInfo();
        }
        break;
    case HudControlOp::REDISPATCH_TOUCH: {
        if (!HasValidTouchPoint() || !m_engine.IsControlMapped(this))
            break;
        // Auto mapping is off on this control only during the search from the root. The field is
        // written directly because SetAutoTouchMapping does nothing when the layout fixes the
        // mapping.
        bool const mapping = m_autoTouchMapping;
        m_autoTouchMapping = false;
        HUDControl* root = m_engine.GetRoot();
        HUDControl* hit = root ? root->CollideTouchPoint(m_touchPosition, false, -1) : nullptr;
        if (hit) {
            m_engine.RemapTouch(this, hit);
            hit->UpdateTouchInfo();
            hit->StoreTouchStartPosition();
        }
        m_autoTouchMapping = mapping;
        break;
    }
    case HudControlOp::UNMAP_TOUCH: m_engine.UnmapTouch(this); break;
    case HudControlOp::MOVE_CHILD_TO_TOUCH:
        if (child)
            child->SetAbsolutePosition(m_touchPosition);
        break;
    case HudControlOp::MOVE_CHILDREN_TO_TOUCH: SetChildrenAbsolutePosition(param == 1, m_touchPosition); break;
    case HudControlOp::RESET_CHILDREN_POSITIONS: ResetChildrenRelativePosition(param == 1); break;
    case HudControlOp::ACTIVATE_CHILD:
        // An active child is left alone, since Activate would enter its machine and request its
        // appearing animation again. ACTIVATE_CHILDREN below has no such test.
        if (child && !child->m_active)
            child->Activate();
        break;
    case HudControlOp::DEACTIVATE_CHILD:
        if (child)
            child->DeActivate();
        break;
    case HudControlOp::ACTIVATE_CHILDREN:
        for (auto& c : m_children)
            c->Activate();
        break;
    case HudControlOp::DEACTIVATE_CHILDREN: DeActivateChildren(false); break;
    case HudControlOp::DEACTIVATE_LINKED:
        if (m_linkedControl)
            m_linkedControl->DeActivate();
        break;
    case HudControlOp::SHOW_CHILD:
    case HudControlOp::HIDE_CHILD:
        if (child)
            child->SetVisible(id == HudControlOp::SHOW_CHILD);
        break;
    case HudControlOp::SHOW_CHILDREN:
    case HudControlOp::HIDE_CHILDREN:
        for (auto& c : m_children)
            c->SetVisible(id == HudControlOp::SHOW_CHILDREN);
        break;
    case HudControlOp::SHOW_LINKED:
    case HudControlOp::HIDE_LINKED:
        if (m_linkedControl)
            m_linkedControl->SetVisible(id == HudControlOp::SHOW_LINKED);
        break;
    case HudControlOp::PERFORM_SCRIPTS: PerformScripts(); break;
    case HudControlOp::PERFORM_SCRIPT: PerformScript(param); break;
    case HudControlOp::RESTART: Restart(); break;
    case HudControlOp::PUSH_LAYOUT: m_engine.RequestPush(param, 0); break;
    case HudControlOp::POP_LAYOUT: m_engine.RequestPop(); break;
    case HudControlOp::POP_ALL_LAYOUTS: m_engine.RequestPopAll(); break;
    case HudControlOp::QUIT_TO_MENU:
        m_engine.RequestPopAll();
        if (Gameplay::s_instance)
            Gameplay::s_instance->QuitToMenu();
        break;
    case HudControlOp::RESTART_WORLD:
        if (Gameplay::s_instance)
            Gameplay::s_instance->RestartWorld();
        break;
    case HudControlOp::LOAD_WORLD:
        if (Gameplay::s_instance)
            Gameplay::s_instance->SetWorldToLoad(param, false);
        break;
    case HudControlOp::ACTIVATE: Activate(); break;
    case HudControlOp::DEACTIVATE: DeActivate(); break;
    case HudControlOp::SHOW:
    case HudControlOp::HIDE: SetVisible(id == HudControlOp::SHOW); break;
    case HudControlOp::ACTIVATE_LINKED:
        if (m_linkedControl)
            m_linkedControl->Activate();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- lifecycle

void HUDControl::Load(Structs::HUDControlBase const& r)
{
    m_interactionCount = 0;
    // Interactions count only when the first control name is filled in. The list of kinds sets
    // their number, up to kMaxInteractions, and shorter lists are made up with empty names or
    // zeros.
    if (!r.firstControlNames.empty() && !r.firstControlNames[0].empty()) {
        m_interactionCount = std::min<int>(static_cast<int>(r.interactionKinds.size()), kMaxInteractions);
        for (int i = 0; i < m_interactionCount; ++i) {
            auto const k = static_cast<std::size_t>(i);
            m_interactionKinds[i] = r.interactionKinds[k];
            m_interactionFirstNames[i] = k < r.firstControlNames.size() ? r.firstControlNames[k] : std::string();
            m_interactionSecondNames[i] = k < r.secondControlNames.size() ? r.secondControlNames[k] : std::string();
            m_interactionDistances[i] = k < r.interactionDistances.size() ? r.interactionDistances[k] : 0;
            m_interactionSpeeds[i] = k < r.interactionSpeeds.size() ? r.interactionSpeeds[k] : 0;
            m_interactionExtras[i] = k < r.interactionExtras.size() ? r.interactionExtras[k] : 0;
        }
    }
    m_linkedControlName = r.linkedControlName;
    m_activeAtStart = r.activeAtStart;
    m_active = r.activeAtStart && r.activatable;
    m_layoutAlpha = std::clamp(r.alpha, 0, 255);
    m_returnHomeOnRelease = r.returnHomeOnRelease;
    if (r.autoMappingChangeable)
        m_autoTouchMapping = r.autoTouchMapping;
    // Percent of full alpha; computed wide so that no layout value overflows.
    m_blinkAlpha = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{r.blinkAlpha} * 255 / 100, 0, 255));
    m_blinkPeriod = r.blinkPeriod;
    m_blinkScalePercent = r.blinkScale;
    m_activatable = r.activatable;
    m_visibilityChangeable = r.visibilityChangeable;
    m_autoMappingChangeable = r.autoMappingChangeable;
    m_defaultAnim = r.defaultAnim;
    m_defaultAnimParam = r.defaultAnimParam;
    m_conditionValues[0] = r.longPressTime;
    m_conditionValues[1] = r.conditionA;
    m_conditionValues[2] = r.conditionB;
    m_conditionValues[3] = r.conditionC;
    m_conditionValues[4] = r.moveThreshold;
    m_dualWidth = r.dualWidth;
    m_dualHeight = r.dualHeight;
    m_dualX = r.dualX;
    m_dualY = r.dualY;
    m_followTouch = r.followTouch;
    m_keepGrabOffset = r.keepGrabOffset;
    // On the dual screen the layout's own dual values apply, with -1 meaning that the ordinary
    // value is used.
    bool const dual = GetHud().m_dualScreen;
    float const w = static_cast<float>(dual && r.dualWidth != -1 ? r.dualWidth : r.width);
    float const h = static_cast<float>(dual && r.dualHeight != -1 ? r.dualHeight : r.height);
    m_size = m_defaultSize = {w, h};
    m_customisable = r.customisable;
    m_hasAppearAnims = r.hasAppearAnims;
    m_snapOnMove = r.snapOnMove;
    m_shakeFactor = static_cast<float>(r.shake) / 100.0f;
    m_keepScaleRatio = r.keepScaleRatio;
    m_stateMachineId = r.stateMachine;
    m_name = r.name;
    m_scriptCount = std::min<int>(static_cast<int>(r.scriptIds.size()), kMaxScripts);
    for (int i = 0; i < m_scriptCount; ++i) {
        m_scriptIds[i] = r.scriptIds[static_cast<std::size_t>(i)];
        m_scriptParams[i] =
            static_cast<std::size_t>(i) < r.scriptParams.size() ? r.scriptParams[static_cast<std::size_t>(i)] : 0;
    }
    m_zoneKind = r.zoneKind;
    m_boxSize = m_defaultBoxSize = {static_cast<float>(r.boxWidth), static_cast<float>(r.boxHeight)};
    m_takesMappedTouches = r.takesMappedTouches;
    m_zoneSize = m_defaultZoneSize = {static_cast<float>(r.zoneWidth), static_cast<float>(r.zoneHeight)};
    m_touchSourceName = r.touchSourceName;
    m_touchPriority = r.touchPriority;
    m_zoneGrowsWithBox = r.zoneGrowsWithBox;
    // A control shown only while touched starts hidden; UpdateTouchInfo shows it when a finger
    // arrives.
    m_defaultVisible = r.visibleOnlyWhileTouched ? false : (r.visibleAtStart && r.visibilityChangeable);
    m_visibleOnlyWhileTouched = r.visibleOnlyWhileTouched;
    float const x = static_cast<float>(dual && r.dualX != -1 ? r.dualX : r.x);
    float const y = static_cast<float>(dual && r.dualY != -1 ? r.dualY : r.y);
    m_relativePosition = m_defaultRelativePosition = {x, y};
    // A machine that fails to load is dropped and the control runs without one. A loaded one is
    // not entered until Init, when the linked control and the touch source have been looked up.
    if (r.stateMachine != -1) {
        auto machine = std::make_unique<StateAutomat>(*this, nullptr);
        if (machine->Load(r.stateMachine))
            m_automat = std::move(machine);
    }
}

void HUDControl::ResolveAll()
{
    ResolveAnimObject();
    ResolveSize();
}

void HUDControl::Init()
{
    ResolveAll();
    // The layout's alpha reaches the clip: the control starts opaque and is set to it.
    SetAlpha(m_layoutAlpha);
    m_relativePosition = m_defaultRelativePosition;
    SetAnim(m_defaultAnim, m_defaultAnimParam);
    SetVisible(m_defaultVisible);
    SetShouldPlayAppearingAnim(m_defaultVisible);
    // Names are resolved here and not in Load, because a name may belong to a control loaded
    // later.
    m_touchSource = m_touchSourceName.empty() ? nullptr : m_engine.FindControlByName(m_touchSourceName.c_str());
    m_linkedControl = m_linkedControlName.empty() ? nullptr : m_engine.FindControlByName(m_linkedControlName.c_str());
    for (int i = 0; i < m_interactionCount; ++i) {
        m_interactionControls[i][0] = m_engine.FindControlByName(m_interactionFirstNames[i].c_str());
        m_interactionControls[i][1] = m_engine.FindControlByName(m_interactionSecondNames[i].c_str());
        // One name that is not found drops all of this control's interactions, even those resolved
        // before it.
        if (!m_interactionControls[i][0] || !m_interactionControls[i][1]) {
            for (int k = 0; k < kMaxInteractions; ++k) {
                m_interactionFirstNames[k].clear();
                m_interactionSecondNames[k].clear();
                m_interactionControls[k][0] = m_interactionControls[k][1] = nullptr;
            }
            m_interactionCount = 0;
            break;
        }
    }
    // Enter scripts may use the linked control and the touch source, so both are set by now. The
    // children's Init comes later and puts their own default position, animation and visibility
    // over what such a script gave them.
    if (m_automat)
        m_automat->Enter();
    RefreshChildrenContext();
    for (auto& c : m_children)
        c->Init();
}

void HUDControl::Update(int ms)
{
    m_frameScale = static_cast<float>(ms) / kFrameMs;
    // A control out of play freezes its whole subtree: neither the touch nor the machine nor the
    // children are updated.
    if (!TakesPart()) {
        if (IsBlinking())
            StopBlink();
        return;
    }
    if (m_blinkTimer < 0)
        m_blinkTimer = m_blinkPeriod;
    else
        m_blinkTimer -= ms;
    UpdateTouchInfo();
    UpdateAlpha();
    UpdateSelf(ms);
    UpdateAnim(ms);
    // kPulled interactions run before the children are updated, the other kinds after, when the
    // children have followed their touches.
    UpdateChildInteractions(ms, false);
    UpdateChildren(ms);
    UpdateChildInteractions(ms, true);
}

void HUDControl::UpdateAlpha()
{
    // The step is scaled by the frame time and the result cut to a whole number: from alpha 100, a
    // step of 10 over 50 ms gives about 115.
    if (m_fadeStep > 0 && m_alpha < 255)
        SetAlpha(static_cast<int>(static_cast<float>(m_alpha) + static_cast<float>(m_fadeStep) * m_frameScale));
    else if (m_fadeStep < 0 && m_alpha > 0)
        SetAlpha(static_cast<int>(static_cast<float>(m_alpha) + static_cast<float>(m_fadeStep) * m_frameScale));
}

void HUDControl::UpdateSelf(int ms)
{
    if (m_automat && !m_inCustom) {
        // A script that deactivated the control left the machine entered, so it is exited below.
        // Whether it was left that way or ended by itself, a machine that was entered before the
        // update and no longer is leads to DeActivate, which also clears the touch and the blink.
        bool const wasEntered = m_automat->IsEntered();
        m_automat->Update(ms);
        // Deactivated by its own scripts: the machine is left now that they have returned.
        if (!m_active && m_automat->IsEntered())
            m_automat->Exit();
        if (wasEntered && !m_automat->IsEntered())
            DeActivate();
    }
    // The frame in which the touch begins adds no time. UpdateTouchInfo has already run in this
    // update, so a long press is seen one update after the time is reached.
    if (m_hasTouch && !m_touchJustBegan)
        m_heldTime += ms;
}

void HUDControl::UpdateChildren(int ms)
{
    for (auto& c : m_children)
        c->Update(ms);
}

void HUDControl::UpdateChildInteractions(int, bool second)
{
    for (int i = 0; i < m_interactionCount; ++i) {
        HUDControl* first = m_interactionControls[i][0];
        HUDControl* other = m_interactionControls[i][1];
        if (!first || !other || first->m_interactionsSuspended || other->m_interactionsSuspended)
            continue;
        switch (m_interactionKinds[i]) {
        case kPull:
            if (second)
                Pull(first, other, m_interactionDistances[i], m_interactionSpeeds[i]);
            break;
        // kPulled swaps the roles: the second control is the anchor and the first one moves.
        case kPulled:
            if (!second)
                Pull(other, first, m_interactionDistances[i], m_interactionSpeeds[i]);
            break;
        case kKeepInZone:
            if (second)
                KeepInZone(first, other);
            break;
        case kExcludeFromZone:
            if (second)
                ExcludeFromZone(first, other);
            break;
        default: break;
        }
    }
}

void HUDControl::Render()
{
    // In custom mode a customisable control is drawn even while hidden, so that it can be placed.
    if (!(m_visible || (m_inCustom && m_customisable)))
        return;
    // A period below 2 would make h zero and the division below fail.
    if (IsBlinking() && m_blinkPeriod >= 2) {
        int const h = m_blinkPeriod / 2;
        // Falls from 1 to 0 and rises back to 1 over a period: with 1000 ms, h is 500 and the
        // timer values 1000, 500 and 0 give 1, 0 and 1.
        float const x = static_cast<float>(std::abs(m_blinkTimer - h)) / static_cast<float>(h);
        SetAlpha(static_cast<int>(static_cast<float>(m_blinkAlpha) * x));
        float const s = static_cast<float>(m_blinkScalePercent) * x / 100.0f + 1.0f;
        // The size already carries the last blink scale, so only the ratio is applied: from 1.2 to
        // 1.1 the factor is about 0.917.
        float factor = s / m_blinkScale;
        AdjustScale(factor, true, true);
        m_blinkScale = s;
    }
    if (m_alpha > 0) {
        ResolveSize();
        RenderSelf();
        RenderChildren();
    }
}

void HUDControl::RenderChildren()
{
    for (auto& c : m_children)
        c->Render();
}

// ---------------------------------------------------------------- touches

void HUDControl::SetTouchStartRecursive(Vec const& start)
{
    m_touchStart = start;
    for (auto& c : m_children)
        c->SetTouchStartRecursive(start);
}

void HUDControl::UpdateTouchInfo()
{
    TouchScreenBase::_TouchPointInfo const* info = nullptr;
    // A control with a touch source reads that control's touch; in custom mode it reads its own,
    // so that it can be dragged by itself.
    if (m_touchSource && !m_inCustom) {
        info = m_engine.GetTouchPointInfo(m_touchSource);
        if (m_touchSource->IsTouchPointInZone())
            SetTouchStartRecursive(m_touchSource->m_touchStart);
    } else {
        info = m_engine.GetTouchPointInfo(this);
    }
    m_touchDelta = {0, 0};
    if (!info || !info->active) {
        m_heldTime = 0;
        // Set for the update in which the touch goes away, as m_hasTouch is cleared right after;
        // the two lines must keep this order.
        m_touchJustEnded = m_hasTouch;
        m_hasTouch = m_touchJustBegan = m_longPress = m_touchIgnored = false;
        if (m_visibleOnlyWhileTouched) {
            ResetRelativePosition();
            SetVisible(false);
        }
    } else if (m_touchIgnored) {
        // A finger that was down when the control was deactivated stays ignored until it lifts;
        // the branch above then clears the flag.
        m_hasTouch = m_longPress = m_touchJustBegan = false;
    } else {
        Vec const f = DisplayScaledFactors();
        m_touchPosition = info->position * f;
        m_touchDelta = m_touchPosition - info->previousPosition * f;
        bool const had = m_hasTouch;
        if (!had)
            m_touchStart = m_touchPosition;
        m_touchJustBegan = !had;
        m_hasTouch = true;
        m_longPress = m_heldTime > m_conditionValues[0];
        if (m_visibleOnlyWhileTouched)
            SetVisible(true);
        // The distance from the control's position to the finger is kept from the first contact,
        // so a dragged control need not jump to be centred under the finger.
        if (m_touchJustBegan)
            m_grabOffset = m_touchPosition - GetAbsolutePosition();
    }
    if (m_followTouch || (m_inCustom && m_customTouchMapping)) {
        if (HasValidTouchPoint()) {
            HudBox const box = GetRelativeBoundingBox();
            Hud const& hud = GetHud();
            float W = hud.m_flashLogicalBox[2] - hud.m_flashLogicalBox[0];
            float H = hud.m_flashLogicalBox[3] - hud.m_flashLogicalBox[1];
            // The box is measured once the movie shows; until then the reference screen stands in.
            if (W <= 0.0f || H <= 0.0f) {
                W = static_cast<float>(hud.m_referenceWidth);
                H = static_cast<float>(hud.m_referenceHeight);
            }
            Vec target = m_touchPosition;
            if (m_keepGrabOffset)
                target = target - m_grabOffset;
            // The whole box, not just the centre, is held on the screen with a margin of 15. A box
            // 100 wide on a width of 480 lets the centre go from 35 to 445. The lower limit is
            // applied last, so it wins when the box is too large for both.
            float const minX = -kDragMargin - box.left, maxX = W - box.right + kDragMargin;
            float const minY = -kDragMargin - box.top, maxY = H - box.bottom + kDragMargin;
            target.X = std::max(minX, std::min(target.X, maxX));
            target.Y = std::max(minY, std::min(target.Y, maxY));
            // SetAbsolutePosition takes the shake off again; adding it here keeps the shake out of
            // the stored position.
            SetAbsolutePosition(target + m_shakeOffset);
        } else if (m_returnHomeOnRelease && !(m_inCustom && m_customTouchMapping)) {
            ResetRelativePosition();
        }
    }
    m_lastTouchInfo = info;
}

bool HUDControl::HasValidTouchPoint() const
{
    // Negative coordinates, such as the -1 set by ResetTouchInfo, mean that no position is known.
    return m_hasTouch && m_touchPosition.X >= 0.0f && m_touchPosition.Y >= 0.0f;
}

bool HUDControl::IsTouchPointInZone() const
{
    return HasValidTouchPoint() && TestInZone(m_touchPosition);
}

void HUDControl::ResetTouchInfo()
{
    m_heldTime = 0;
    m_touchPosition = m_touchStart = {-1, -1};
    m_hasTouch = m_touchJustBegan = m_longPress = m_touchIgnored = false;
}

HUDControl* HUDControl::CollideTouchPoint(Vec const& point, bool mapped, int best)
{
    if (!TakesPart())
        return nullptr;
    HUDControl* candidate = nullptr;
    // Children are asked before the control itself. A hit raises the bar for the next sibling:
    // with priorities 5 and 5 the first keeps the touch, with 5 and 7 the second takes it. A
    // control with m_takesMappedTouches is not held to the bar.
    for (auto& c : m_children) {
        if (HUDControl* hit = c->CollideTouchPoint(point, mapped, best)) {
            candidate = hit;
            best = hit->m_touchPriority;
        }
    }
    if (candidate)
        return candidate;
    if (TouchMappingOn() && ((!mapped && best < m_touchPriority) || m_takesMappedTouches) && TestInZone(point))
        return this;
    return nullptr;
}

bool HUDControl::TestInZone(Vec const& point) const
{
    // A size of -1 on either axis means that the control has no touch zone.
    if (m_zoneSize.X == -1.0f || m_zoneSize.Y == -1.0f)
        return false;
    Vec const c = GetAbsolutePosition();
    Vec const d = point - c;
    if (m_zoneKind == 0)
        return std::fabs(d.X) <= m_zoneSize.X * 0.5f && std::fabs(d.Y) <= m_zoneSize.Y * 0.5f;
    if (m_zoneKind == 1) {
        // For a circle the zone's width is the diameter; its height matters only in the -1 test
        // above.
        float const r = m_zoneSize.X * 0.5f;
        return d.X * d.X + d.Y * d.Y <= r * r;
    }
    return false;
}

HudBox HUDControl::GetRelativeBoundingBox() const
{
    return {-m_boxSize.X * 0.5f, -m_boxSize.Y * 0.5f, m_boxSize.X * 0.5f, m_boxSize.Y * 0.5f};
}

// ---------------------------------------------------------------- scaling

void HUDControl::ResizeHUD(Vec factors, bool apply)
{
    for (auto& c : m_children)
        c->ResizeHUD(factors, apply);
}

void HUDControl::AdjustScale(float& factor, bool apply, bool recursive)
{
    // Factor goes in as the wish and comes out as what was applied, since the width is kept
    // between half and twice its default. With a default of 100 and a width of 150, a factor of 2
    // becomes 1.33 and the width 200.
    float const w = m_size.X, d = m_defaultSize.X;
    // A layout without a width has nothing to scale.
    if (!(w > 0.0f) || !(d > 0.0f) || !std::isfinite(factor) || !(factor > 0.0f)) {
        factor = 1.0f;
        return;
    }
    if (w * factor > 2.0f * d)
        factor = 2.0f * d / w;
    else if (d > 2.0f * w * factor)
        factor = d / (2.0f * w);
    if (factor == 1.0f)
        return;
    m_size = m_size * factor;
    if (m_size.X > 2.0f * m_defaultSize.X)
        m_size = m_defaultSize * 2.0f;
    else if (m_size.X < 0.5f * m_defaultSize.X)
        m_size = m_defaultSize * 0.5f;
    Vec const oldBox = m_boxSize;
    m_boxSize = m_boxSize * factor;
    // The zone either gains the same pixels as the box or scales with it: when a box of 100 grows
    // to 150, a zone of 120 becomes 170 in the first case and 180 in the second.
    if (m_zoneGrowsWithBox)
        m_zoneSize = m_zoneSize + (m_boxSize - oldBox);
    else
        m_zoneSize = m_zoneSize * factor;
    if (recursive)
        for (auto& c : m_children)
            c->AdjustScale(factor, apply, true);
}

void HUDControl::ResetScale(bool recursive)
{
    m_size = m_defaultSize;
    m_zoneSize = m_defaultZoneSize;
    m_boxSize = m_defaultBoxSize;
    if (recursive)
        for (auto& c : m_children)
            c->ResetScale(true);
}

// ---------------------------------------------------------------- tree

void HUDControl::AddChild(HUDControl& child)
{
    assert(m_children.size() < kMaxChildren && "a control holds at most 64 children");
    // The child now belongs to this control's list, which frees it, so it must have been created
    // with new. When the list is full and asserts are off, the child is not taken and stays with
    // the caller.
    if (m_children.size() >= kMaxChildren)
        return;
    child.m_parent = this;
    m_children.emplace_back(&child);
}

HUDControl* HUDControl::GetChild(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

HUDControl* HUDControl::FindControlByName(char const* name)
{
    // The search goes depth first, with the control itself before its children, so of several
    // equal names the first in that order is found. A null name matches nothing.
    if (name && m_name == name)
        return this;
    for (auto& c : m_children)
        if (HUDControl* found = c->FindControlByName(name))
            return found;
    return nullptr;
}

HUDControl* HUDControl::FindControlByType(int type)
{
    if (m_type == type)
        return this;
    for (auto& c : m_children)
        if (HUDControl* found = c->FindControlByType(type))
            return found;
    return nullptr;
}

// ---------------------------------------------------------------- position

void HUDControl::SetContext(Context const& context)
{
    m_context = context;
    RefreshChildrenContext();
}

void HUDControl::RefreshChildrenContext()
{
    // Each child passes the new context on through SetContext, so one call moves the whole
    // subtree.
    Context const child = CreateChildContext();
    for (auto& c : m_children)
        c->SetContext(child);
}

void HUDControl::SetRelativePosition(Vec const& position)
{
    m_relativePosition = position;
    RefreshChildrenContext();
    if (m_snapOnMove) {
        Vec const d = m_relativePosition - m_defaultRelativePosition;
        // The comparison is on squares, so SetSnapAnim(false) is called once the control is more
        // than 3 pixels from its default place.
        if (d.X * d.X + d.Y * d.Y > 9.0f)
            SetSnapAnim(false);
    }
}

void HUDControl::SetAbsolutePosition(Vec const& position)
{
    SetRelativePosition(position - m_context - m_shakeOffset);
}

void HUDControl::ResetRelativePosition()
{
    m_relativePosition = m_defaultRelativePosition;
    RefreshChildrenContext();
    if (m_snapOnMove)
        SetSnapAnim(true);
}

void HUDControl::ResetRelativePositionAndSize()
{
    ResetRelativePosition();
    if (m_size.X != 0.0f) {
        float factor = m_defaultSize.X / m_size.X;
        AdjustScale(factor, true, true);
    }
}

void HUDControl::ResetChildrenRelativePosition(bool recursive)
{
    for (auto& c : m_children) {
        c->ResetRelativePosition();
        if (recursive)
            c->ResetChildrenRelativePosition(true);
    }
}

void HUDControl::SetChildrenAbsolutePosition(bool recursive, Vec const& position)
{
    for (auto& c : m_children) {
        // The control is moved before its own children, since moving it changes their context; the
        // other way round would carry them off the point again.
        c->SetAbsolutePosition(position);
        if (recursive)
            c->SetChildrenAbsolutePosition(true, position);
    }
}

void HUDControl::SetShakeOffset(Vec const& offset)
{
    if (!m_shakeEnabled)
        return;
    m_shakeOffset = offset * m_shakeFactor;
    RefreshChildrenContext();
}

void HUDControl::updateShakeOffset(int ms, Vec& target)
{
    // A factor of zero must take this branch, as the other divides by it.
    if (m_shakeFactor == 0.0f || !m_shakeEnabled || GetHud().m_externalDisplay) {
        m_shakeOffset = {0, 0};
        RefreshChildrenContext();
    } else {
        // The offset is brought back to unscaled units, as the target is the same for the whole
        // tree while each control has its own factor.
        Vec c = m_shakeOffset / m_shakeFactor;
        if (std::fabs(c.X - target.X) <= 0.000001f && std::fabs(c.Y - target.Y) <= 0.000001f)
            return;
        // Each axis moves at most 0.1 per millisecond, so 1.6 in 16 ms, and stops on the target
        // instead of passing it.
        float const step = static_cast<float>(ms) * 0.1f;
        auto approach = [step](float from, float to) {
            if (std::fabs(to - from) <= step)
                return to;
            return from < to ? from + step : from - step;
        };
        c.X = approach(c.X, target.X);
        c.Y = approach(c.Y, target.Y);
        SetShakeOffset(c);
    }
    for (auto& child : m_children)
        child->updateShakeOffset(ms, target);
}

void HUDControl::ActivateShakeOffset(bool on)
{
    if (m_shakeEnabled != on) {
        m_shakeEnabled = on;
        m_shakeOffset = {0, 0};
        RefreshChildrenContext();
    }
    for (auto& c : m_children)
        c->ActivateShakeOffset(on);
}

// ---------------------------------------------------------------- state

void HUDControl::SetVisible(bool visible)
{
    if (m_visibilityChangeable)
        m_visible = visible;
}

void HUDControl::Activate()
{
    if (!m_activatable)
        return;
    m_active = true;
    if (m_hasAppearAnims) {
        // SetShouldPlayAppearingAnim refuses while m_currentAnim is 4, so it is cleared first and
        // the animation can be asked for again.
        m_currentAnim = -1;
        SetShouldPlayAppearingAnim(true);
    }
    // A machine's own scripts do not restart it (an enter script that activates would
    // re-enter for ever).
    if (m_automat && !m_inMachine)
        m_automat->Enter();
    StopBlink();
}

void HUDControl::DeActivate()
{
    m_active = false;
    ResetTouchInfo();
    // Must follow ResetTouchInfo, which clears the flag. A finger still down is then ignored until
    // it lifts.
    m_touchIgnored = true;
    // From the machine's own scripts the machine is left running (an exit script that
    // deactivates would exit for ever); an inactive control does not update it.
    if (m_automat && !m_inMachine)
        m_automat->Exit();
    StopBlink();
}

void HUDControl::DeActivateChildren(bool recursive)
{
    for (auto& c : m_children) {
        c->DeActivate();
        if (recursive)
            c->DeActivateChildren(true);
    }
}

void HUDControl::StartBlink(int mode, bool hintsOnly)
{
    GameSettings const* settings = GameSettings::GetInstance();
    // Without settings a hint blinks as if hints were on.
    if (hintsOnly && settings && !settings->m_hints)
        return;
    m_blinkMode = mode;
    m_blinkTimer = m_blinkPeriod;
    SetAlpha(255);
}

void HUDControl::StopBlink()
{
    // Undoes the scale the blink left: 1.2 is answered with a factor of about 0.833. The alpha
    // goes to 255 even when no blink was running, so Activate and DeActivate also make a dimmed
    // control opaque.
    if (m_blinkScale != 0.0f) {
        float factor = 1.0f / m_blinkScale;
        AdjustScale(factor, true, true);
    }
    m_blinkScale = 1.0f;
    m_blinkMode = -1;
    SetAlpha(255);
}

void HUDControl::SetAutoTouchMapping(bool on)
{
    if (m_autoMappingChangeable)
        m_autoTouchMapping = on;
}

void HUDControl::SetShouldPlayAppearingAnim(bool on)
{
    m_playAppearing = on && m_hasAppearAnims && m_currentAnim != 4;
    m_playDisappearing = !on;
    SetAutoTouchMapping(true);
}

void HUDControl::SetShouldPlayDisappearingAnim(bool on)
{
    m_playDisappearing = on && m_hasAppearAnims && m_currentAnim != 5;
    m_playAppearing = !on;
    // Auto mapping goes off as the control leaves and comes back with SetShouldPlayAppearingAnim;
    // a layout that fixes the mapping is not affected.
    SetAutoTouchMapping(false);
}

void HUDControl::SetInCustom(bool on)
{
    m_inCustom = on;
    if (m_customisable)
        ApplyVisibility();
    for (auto& c : m_children)
        c->SetInCustom(on);
}

// ---------------------------------------------------------------- interactions

void HUDControl::DisplaceRelativeToAnchor(HUDControl* other, int distance, float speed, bool pull)
{
    if (!other)
        return;
    Vec const p = GetAbsolutePosition();
    Vec const q = other->GetAbsolutePosition();
    float const l = Length(q - p);
    // With both controls on the same point there is no direction, so the other stays there.
    Vec const u = l > 0.0f ? (q - p) / l : Vec(0, 0);
    float const d = static_cast<float>(distance);
    float step = 0.0f;
    if (speed > 0.0f) {
        // A positive speed moves the other by a hundredth of it per call, so 500 gives 5 pixels;
        // when pulling, the step ends at the anchor and the distance is not looked at.
        step = std::min(speed * 0.01f, pull ? l : d);
    } else {
        // Without a speed the distance is kept at once: pulling, a control 80 away with a distance
        // of 50 is brought to 50, while one 40 away stays; pushing, the one 40 away goes out to
        // 50.
        step = pull ? l - d : d - l;
        if (step < 0.0f)
            step = 0.0f;
    }
    float const length = pull ? l - step : l + step;
    other->SetAbsolutePosition(p + u * length);
    // Moving the other may have carried this control along if it lies below the other in the tree,
    // so its place is set again.
    SetAbsolutePosition(p);
}

void HUDControl::DisplaceRelativeToZone(HUDControl* other, float speed, bool inside)
{
    if (!other)
        return;
    if (m_zoneKind == 1) {
        // Half the box's width is the radius, cut to a whole number, and a speed of 0 makes the
        // correction complete in one call.
        DisplaceRelativeToAnchor(other, static_cast<int>(m_boxSize.X * 0.5f), 0.0f, inside);
        return;
    }
    // A rectangle: the other's position is kept within (or pushed out of) this control's box.
    (void)speed;
    Vec const p = GetAbsolutePosition();
    Vec q = other->GetAbsolutePosition();
    float const hw = m_boxSize.X * 0.5f, hh = m_boxSize.Y * 0.5f;
    Vec const d = q - p;
    if (inside) {
        q.X = p.X + std::max(-hw, std::min(d.X, hw));
        q.Y = p.Y + std::max(-hh, std::min(d.Y, hh));
    } else {
        // Being outside on one axis is enough, and a position on the edge counts as outside.
        if (std::fabs(d.X) >= hw || std::fabs(d.Y) >= hh)
            return;
        // Out through the nearest edge.
        float const ex = hw - std::fabs(d.X), ey = hh - std::fabs(d.Y);
        // With half sizes 50 and 30 and an offset of 40 and 10, the ways out are 10 and 20, so the
        // control moves sideways to 50.
        if (ex <= ey)
            q.X = p.X + (d.X < 0.0f ? -hw : hw);
        else
            q.Y = p.Y + (d.Y < 0.0f ? -hh : hh);
    }
    other->SetAbsolutePosition(q);
    SetAbsolutePosition(p);
}

void HUDControl::Pull(HUDControl* anchor, HUDControl* other, int distance, int speed)
{
    // The speed is per reference frame and scaled by the frame time of the control that owns the
    // interaction: 200 moves 2 pixels in 33.3 ms.
    if (anchor)
        anchor->DisplaceRelativeToAnchor(other, distance, static_cast<float>(speed) * m_frameScale, true);
}

// The anchor's box bounds the other control, not the anchor's touch zone.
void HUDControl::KeepInZone(HUDControl* anchor, HUDControl* other)
{
    if (anchor)
        anchor->DisplaceRelativeToZone(other, -m_frameScale, true);
}

void HUDControl::ExcludeFromZone(HUDControl* anchor, HUDControl* other)
{
    if (anchor)
        anchor->DisplaceRelativeToZone(other, -m_frameScale, false);
}
