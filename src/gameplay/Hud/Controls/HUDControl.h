/*
 * Declares the abstract base from which concrete HUD controls derive: it holds layout, touch,
 * fade, blink and script state, and leaves drawing, animation and size resolution to pure virtual
 * methods. Absolute positions are not stored but summed on demand from the context, the relative
 * position and the shake offset. Each node keeps its own copy of its context, so movement of a
 * parent has to be pushed down to its children. Ownership runs downwards through the child list,
 * while links to parents, partners and touch data are plain pointers. One mode flag, m_inCustom,
 * decides which touch settings count.
 */
#pragma once
// One node of the HUD's data-driven tree of touch controls: a button, stick, marker or
// container. A node has a position relative to its parent's context, a box and a touch zone, a
// touch priority, visibility, alpha with fades, blinking, shaking and scaling, children, and an
// optional state machine (state type 10) whose conditions read the node's touch and whose
// instructions post events, pass touches and switch layouts. The engine gives each tracked touch
// to the node under it; the node keeps its own view of that touch (start, position, held time,
// just began, just ended). The look and the zone test come from HUDControlSWF.
// Main thread only.
#include "StateMachine/StateAutomat.h"
#include "Hud/Controls/HUDControlBase.h"
#include "Hud/Input/TouchScreenBase.h"
#include "lumora/core/vector2d.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Forward declarations are enough because this header only uses these classes by reference. Inline
// methods here can't call into them; code that does needs their full headers.
class HUDEngine;
class Hud;

// Stores four edges, not a position and a size, so width is right minus left. A default box is
// empty and sits at the origin.
struct HudBox {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class HUDControl : public StateAutomat::Interface {
public:
    using Vec = lumora::core::vector2d<float>;
    using Context = Vec;
    static constexpr int kMaxChildren = 64;
    // Both limits come from the layout record and size the fixed arrays below, so a full record
    // fits without a separate bound to keep in step.
    static constexpr int kMaxScripts = Structs::HUDControlBase::kMaxScripts;
    static constexpr int kMaxInteractions = Structs::HUDControlBase::kMaxInteractions;

    // The numbers are spelled out because m_interactionKinds holds kinds as plain ints.
    // Renumbering would change the meaning of any value already stored as a number.
    enum InteractionKind { kPull = 0, kPulled = 1, kKeepInZone = 2, kExcludeFromZone = 3 };

    // The engine is kept as a reference, so it must outlive the control. The type and parent
    // members have no default values and must be set here. Members initialise in declaration order
    // (parent, engine, type), not in parameter order.
    HUDControl(int type, HUDEngine& engine, HUDControl* parent);
    // Must stay virtual: children are deleted through pointers to this base class.
    virtual ~HUDControl();
    HUDControl(HUDControl const&) = delete;
    HUDControl& operator=(HUDControl const&) = delete;

    // ---- state machine ----
    Structs::SA_State* SA_CreateStateData(int type, DataStream& stream) override;
    StateAutomat::State* SA_CreateState(StateAutomat& machine, Structs::SA_State const& record) override;
    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    void SA_OnFocusGain(StateAutomat::State& state) override;
    void SA_OnUpdate(StateAutomat::State& state, int ms) override;
    void SA_OnFocusLost(StateAutomat::State& state) override;

    // ---- lifecycle ----
    virtual void Load(Structs::HUDControlBase const& record);
    // The fields of the control's layout type after the base record.
    virtual void LoadTypeFields(Structs::HUDControlTypeFields const& fields) { (void)fields; }
    virtual void Init();
    virtual void ResolveAll();
    // Implemented by the derived class, so it can't be reached from the base constructor; the
    // object has to be fully built first.
    virtual void ResolveAnimObject() = 0;
    virtual void ResolveSize() = 0;
    // Not virtual, so a derived control changes its behaviour through the virtual steps below. A
    // method of the same name in a derived class would be bypassed by calls made through
    // HUDControl.
    void Update(int ms);
    virtual void UpdateTouchInfo();
    virtual void UpdateSelf(int ms);
    // Empty by default and not pure, so a control with nothing to do here needs no override.
    virtual void UpdateAnim(int) {}
    virtual void UpdateChildren(int ms);
    virtual void UpdateChildInteractions(int ms, bool second);
    virtual void updateShakeOffset(int ms, Vec& target);
    virtual void ActivateShakeOffset(bool on);
    virtual void Render();
    virtual void RenderSelf() = 0;
    virtual void RenderChildren();

    // ---- scripts ----
    virtual void ProcessScriptInstruction(int id, int param, char const* text);
    virtual void PerformScripts();
    virtual void PerformScript(int index);
    bool DetectButtonEvent(int id, bool consume);
    bool DetectHUDControlEvent(int id, bool consume);
    bool DetectHUDEvent(int id, bool consume);
    void InitAutomats();
    // Returns null while no machine exists. The control keeps ownership, so callers must not
    // delete the result or hold it beyond the control's life.
    StateAutomat* GetAutomat() const { return m_automat.get(); }

    // ---- animation and look ----
    virtual void SetAnim(int id, int param) = 0;
    virtual void SetAnimFrame(int frame) = 0;
    virtual int GetAnimFrame() const = 0;
    virtual int GetAnim() const = 0;
    virtual void Restart() = 0;
    virtual void SetPosition(float x, float y) = 0;
    virtual void SetSnapAnim(bool atHome) = 0;
    virtual bool TestInZone(Vec const& point) const;
    virtual HudBox GetRelativeBoundingBox() const;
    virtual void ResizeHUD(Vec factors, bool apply);
    virtual void AdjustScale(float& factor, bool apply, bool recursive);
    virtual void ResetScale(bool recursive);
    virtual void SetVisible(bool visible);
    virtual void ApplyVisibility() {}
    virtual void SetAlpha(int alpha) = 0;
    // Goes through the virtual SetVisible, so an override also sees toggles. It flips m_visible
    // alone: a control faded to alpha 0 still counts as visible and would be toggled to hidden.
    void ToggleVisible() { SetVisible(!m_visible); }
    // Uses the caller's parameter, not m_defaultAnimParam. Until a default animation is set, the
    // id passed on is -1.
    void SetDefaultAnim(int param) { SetAnim(m_defaultAnim, param); }

    // ---- tree ----
    void AddChild(HUDControl& child);
    HUDControl* GetChild(int index) const;
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    HUDControl* GetParent() const { return m_parent; }
    HUDControl* FindControlByName(char const* name);
    HUDControl* FindControlByType(int type);

    // ---- position ----
    Context const& GetContext() const { return m_context; }
    void SetContext(Context const& context);
    // The origin handed to children. With context (100, 50), relative position (20, 10) and shake
    // (3, -2) it is (123, 58), so a child at relative (5, 5) lands on (128, 63). As the shake is
    // included, a shaking parent carries its whole subtree along.
    Context CreateChildContext() const { return m_context + m_relativePosition + m_shakeOffset; }
    // Needed after anything that changes this node's context, relative position or shake, because
    // children hold copies of the origin and would otherwise stay at the old place.
    void RefreshChildrenContext();
    Vec GetAbsolutePosition() const { return m_context + m_relativePosition + m_shakeOffset; }
    void SetRelativePosition(Vec const& position);
    void SetAbsolutePosition(Vec const& position);
    void ResetRelativePosition();
    void ResetRelativePositionAndSize();
    void ResetChildrenRelativePosition(bool recursive);
    void SetChildrenAbsolutePosition(bool recursive, Vec const& position);
    void SetShakeOffset(Vec const& offset);

    // ---- state ----
    void Activate();
    virtual void DeActivate();
    void DeActivateChildren(bool recursive);
    // The sign of the one shared step gives the direction, so starting a fade replaces one already
    // running in the other direction. Alpha itself is not touched here.
    void StartFadeIn(int step) { m_fadeStep = step; }
    // Expects a positive step and negates it: 15 is stored as -15. A negative argument would turn
    // this into a fade in.
    void StartFadeOut(int step) { m_fadeStep = -step; }
    int GetAlpha() const { return m_alpha; }
    // An exact comparison: a control at alpha 254 is neither opaque nor transparent.
    bool IsOpaque() const { return m_alpha == 255; }
    bool IsTransparent() const { return m_alpha == 0; }
    void StartBlink(int mode, bool hintsOnly);
    void StopBlink();
    // Mode -1 means no blinking, so mode 0 counts as a real blink mode.
    bool IsBlinking() const { return m_blinkMode != -1; }
    void SetAutoTouchMapping(bool on);
    bool IsAutoTouchMapping() const { return m_autoTouchMapping; }
    bool IsShakeOffsetActive() const { return m_shakeEnabled; }
    // Leaves m_defaultZoneSize alone, so the default size is still there to go back to.
    void SetTouchDetectionZoneSize(float w, float h) { m_zoneSize = {w, h}; }
    void SetShouldPlayAppearingAnim(bool on);
    void SetShouldPlayDisappearingAnim(bool on);
    void SetInCustom(bool on);
    // Has an effect on TouchMappingOn only while m_inCustom is set; otherwise the automatic
    // mapping flag decides.
    void SetCustomTouchMapping(bool on) { m_customTouchMapping = on; }
    void SetCustomisable(bool on) { m_customisable = on; }
    bool IsCustomTouchMapping() const { return m_customTouchMapping; }
    // The current touch counts for nothing until it ends.
    void IgnoreCurrentTouch() { m_touchIgnored = true; }
    bool IsIgnoringCurrentTouch() const { return m_touchIgnored; }
    // While suspended the layout's interactions neither pull nor push the control.
    void SuspendInteractions(bool on) { m_interactionsSuspended = on; }
    bool AreInteractionsSuspended() const { return m_interactionsSuspended; }

    // ---- touches ----
    bool HasValidTouchPoint() const;
    bool IsTouchPointInZone() const;
    // Moves the start to the present touch position, so distances measured from the start begin
    // again at zero. Before any touch position is recorded this stores (-1, -1).
    void StoreTouchStartPosition() { m_touchStart = m_touchPosition; }
    void ResetTouchInfo();
    HUDControl* CollideTouchPoint(Vec const& point, bool mapped, int best);

    // ---- child interactions ----
    void DisplaceRelativeToAnchor(HUDControl* other, int distance, float speed, bool pull);
    void DisplaceRelativeToZone(HUDControl* other, float speed, bool inside);
    void Pull(HUDControl* anchor, HUDControl* other, int distance, int speed);
    void KeepInZone(HUDControl* anchor, HUDControl* other);
    void ExcludeFromZone(HUDControl* anchor, HUDControl* other);

    // ---- read by the HUD, the engine and scripts ----
    int GetType() const { return m_type; }
    std::string const& GetName() const { return m_name; }
    bool IsActive() const { return m_active; }
    bool IsVisible() const { return m_visible; }
    bool HasTouch() const { return m_hasTouch; }
    bool IsTouchJustBegan() const { return m_touchJustBegan; }
    bool IsTouchJustEnded() const { return m_touchJustEnded; }
    bool IsInCustom() const { return m_inCustom; }
    bool IsCustomisable() const { return m_customisable; }
    bool IsFollowTouch() const { return m_followTouch; }
    // Starts as (-1, -1), so check HasTouch before treating it as a point on screen.
    Vec GetTouchPosition() const { return m_touchPosition; }
    Vec GetRelativePosition() const { return m_relativePosition; }
    Vec GetSize() const { return m_size; }
    Vec GetDefaultSize() const { return m_defaultSize; }
    Vec GetBoxSize() const { return m_boxSize; }
    Vec GetZoneSize() const { return m_zoneSize; }
    int GetButtonEvent() const { return m_buttonEvent; }
    bool HasAppearAnims() const { return m_hasAppearAnims; }
    Hud& GetHud() const;

protected:
    void UpdateAlpha();
    void SetTouchStartRecursive(Vec const& start);
    // The two flags are never combined. With automatic mapping on and custom mapping off, the
    // result is true normally but false while m_inCustom is set.
    bool TouchMappingOn() const { return m_inCustom ? m_customTouchMapping : m_autoTouchMapping; }
    // An active control takes part in either mode. An inactive one does so only when m_inCustom
    // and m_customisable are both set.
    bool TakesPart() const { return m_active || (m_inCustom && m_customisable); }
    Vec DisplayScaledFactors() const;

    float m_frameScale = 1.0f;
    std::unique_ptr<StateAutomat> m_automat;
    int m_buttonEvent = -1;
    int m_controlEvent = -1;
    int m_spareValue = 0;
    int m_currentAnim = -1;
    int m_animParam = 0;
    int m_currentFrame = 0;
    bool m_snapOnMove = false;
    bool m_hasAppearAnims = false;
    bool m_playAppearing = false;
    bool m_playDisappearing = false;
    bool m_visible = false;
    bool m_defaultVisible = false;
    bool m_visibleOnlyWhileTouched = false;
    bool m_customisable = false;
    int m_blinkMode = -1;
    int m_blinkTimer = 0;
    int m_blinkPeriod = 0;
    int m_blinkAlpha = 0;
    float m_blinkScale = 1.0f;
    int m_blinkScalePercent = 50;
    int m_alpha = 255;
    int m_layoutAlpha = 255;
    // Signed change of alpha: positive fades in, negative fades out, and zero is the resting
    // value.
    int m_fadeStep = 0;
    Vec m_size{100, 100};
    Vec m_defaultSize{100, 100};
    bool m_keepScaleRatio = false;
    int m_dualWidth = -1, m_dualHeight = -1, m_dualX = -1, m_dualY = -1;
    bool m_active = false;
    bool m_touchJustBegan = false;
    bool m_touchJustEnded = false;
    bool m_hasTouch = false;
    bool m_longPress = false;
    bool m_autoTouchMapping = false;
    int m_heldTime = 0;
    int m_touchPriority = 0;
    // Non-owning pointer back to the parent, which owns this node through its own child list.
    HUDControl* m_parent;
    // Destroying a node destroys its subtree. By then the derived part of the parent is already
    // gone, so a child's destructor must not rely on the parent's overrides.
    std::vector<std::unique_ptr<HUDControl>> m_children;
    // Like the other control pointers below, this does not own its target and won't become null by
    // itself if that control is destroyed.
    HUDControl* m_linkedControl = nullptr;
    HUDControl* m_interactionControls[kMaxInteractions][2] = {};
    HUDControl* m_touchSource = nullptr;
    bool m_touchIgnored = false;
    bool m_interactionsSuspended = false;
    // Borrowed, read-only touch data, valid only as long as its owner keeps it.
    TouchScreenBase::_TouchPointInfo const* m_lastTouchInfo = nullptr;
    HUDEngine& m_engine;
    std::string m_name;
    int m_type;
    Vec m_relativePosition{0, 0};
    Vec m_shakeOffset{0, 0};
    Vec m_defaultRelativePosition{0, 0};
    Vec m_touchPosition{-1, -1};
    Vec m_touchStart{-1, -1};
    Vec m_touchDelta{0, 0};
    Vec m_grabOffset{0, 0};
    float m_shakeFactor = 0.0f;
    bool m_shakeEnabled = true;
    Context m_context{0, 0};
    Vec m_defaultBoxSize{-1, -1};
    Vec m_boxSize{-1, -1};
    Vec m_defaultZoneSize{-1, -1};
    Vec m_zoneSize{-1, -1};
    bool m_zoneGrowsWithBox = false;
    int m_zoneKind = 0;
    int m_defaultAnim = -1;
    int m_defaultAnimParam = 0;
    // long-press time, condition values A, B, C, move threshold
    int m_conditionValues[5] = {};
    bool m_activatable = true;
    bool m_visibilityChangeable = true;
    bool m_autoMappingChangeable = true;
    bool m_followTouch = false;
    bool m_keepGrabOffset = false;
    bool m_returnHomeOnRelease = false;
    bool m_takesMappedTouches = false;
    int m_scriptCount = 0;
    int m_scriptIds[kMaxScripts] = {};
    int m_scriptParams[kMaxScripts] = {};
    // Number of slots in use in the parallel arrays below, where one index describes one
    // interaction. Loops must stop at this count: an unused slot has kind 0, which reads as kPull,
    // not as empty.
    int m_interactionCount = 0;
    int m_interactionKinds[kMaxInteractions] = {};
    std::string m_interactionFirstNames[kMaxInteractions];
    std::string m_interactionSecondNames[kMaxInteractions];
    int m_interactionDistances[kMaxInteractions] = {};
    int m_interactionSpeeds[kMaxInteractions] = {};
    int m_interactionExtras[kMaxInteractions] = {};
    std::string m_linkedControlName;
    std::string m_touchSourceName;
    bool m_customTouchMapping = false;
    bool m_inCustom = false;
    bool m_activeAtStart = false;
    int m_stateMachineId = -1;
    // The machine is calling back into this control; its scripts are running.
    bool m_inMachine = false;
    bool m_inScripts = false;
};
