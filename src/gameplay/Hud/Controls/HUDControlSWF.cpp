/*
 * Shows a HUD control through a Flash clip and keeps that clip in step with the control's state.
 * The clip path is stored at load time, then ResolveAnimObject finds the clip and sends it the
 * first scale, animation and visibility; later setters pass on changes. Without a clip the control
 * acts as a container for its children. Positions are kept in screen pixels and turned into twips
 * on the way to the movie, and ApplyVisibility combines the visible flag, alpha, animation and
 * custom mode into one result.
 */
#include "Hud/Controls/HUDControlSWF.h"

#include "Hud/Controls/HUDControlState.h"
#include "Hud/Controls/HUDEngine.h"
#include "Hud/Hud.h"

#include <algorithm>
#include <limits>

namespace {

// A twip is a twentieth of a pixel, so clip bounds 400 twips wide make a box of 20.
constexpr float kTwips = 20.0f;

} // namespace

HUDControlSWF::HUDControlSWF(int type, HUDEngine& engine, HUDControl* parent) : HUDControl(type, engine, parent) {}

HUDControlSWF::~HUDControlSWF()
{
    // Hidden before the handle is released, so the picture does not stay up after its control has
    // gone.
    if (m_clip && m_clip->IsValid())
        m_clip->SetVisible(false);
}

int HUDControlSWF::SA_CheckCondition(StateAutomat::State const& state, int id)
{
    // 20 is ANIMATION_DONE; the base class answers the other conditions.
    if (id != 20)
        return HUDControl::SA_CheckCondition(state, id);
    // The record's type is checked first, because the cast itself would accept any state record.
    auto const* record = state.m_record && state.m_record->type == Structs::HUDControlState::kType
                             ? static_cast<Structs::HUDControlState const*>(state.m_record)
                             : nullptr;
    // With no enter animation or no clip there is nothing to wait for, so the answer is "done" and
    // a state waiting on it can move on.
    if (!record || record->enterAnim == -1 || !m_clip)
        return 1;
    return m_clip->IsPlaying() ? 0 : 1;
}

void HUDControlSWF::LoadTypeFields(Structs::HUDControlTypeFields const& fields)
{
    m_clipPath = fields.clipPath;
}

void HUDControlSWF::ResolveAnimObject()
{
    if (m_clipPath.empty())
        return;
    HudClipSource* source = GetHud().GetClipSource();
    std::unique_ptr<HudClip> clip = source ? source->FindClip(m_clipPath.c_str()) : nullptr;
    if (!clip || !clip->IsValid())
        return;
    // The clip and m_resolved must both be set before SetAnim below, which returns early without
    // them.
    m_clip = std::move(clip);
    m_resolved = true;
    m_clip->SetVisible(true);
    m_clip->SetMember("_xscale", static_cast<double>(m_size.X));
    m_clip->SetMember("_yscale", static_cast<double>(m_size.Y));
    SetAnim(m_currentAnim != -1 ? m_currentAnim : m_defaultAnim, 0);
    // Needed even after SetAnim, which can return before it settles visibility, and the clip was
    // switched on above.
    ApplyVisibility();
    SetSnapAnim(true);
    if (m_keepScaleRatio)
        m_clip->SetMember("keepScaleRatio", true);
}

void HUDControlSWF::ResolveSize()
{
    // -1 means the layout gave no size. One missing axis replaces both: a box of 80 by -1 is
    // measured afresh. The box comes first because the zone falls back to it.
    if (m_boxSize.X == -1.0f || m_boxSize.Y == -1.0f) {
        float w = -1, h = -1;
        ResolveVisualSize(w, h);
        m_boxSize = m_defaultBoxSize = {w, h};
    }
    if (m_zoneSize.X == -1.0f || m_zoneSize.Y == -1.0f)
        m_zoneSize = m_defaultZoneSize = m_boxSize;
}

void HUDControlSWF::ResolveVisualSize(float& w, float& h)
{
    if (m_clip) {
        HudClip::Bounds const b = m_clip->GetBounds();
        w = (b.right - b.left) / kTwips;
        h = (b.bottom - b.top) / kTwips;
        return;
    }
    // Starting from the opposite extremes lets the first measured child set all four edges. Two
    // children 20 wide at x 0 and 50 give left -10, right 60 and a width of 70.
    float left = std::numeric_limits<float>::max(), top = left;
    float right = std::numeric_limits<float>::lowest(), bottom = right;
    bool any = false;
    for (auto const& c : m_children) {
        Vec const box = c->GetBoxSize();
        // A negative size marks a child without a known box, which would distort the extent.
        if (box.X < 0.0f || box.Y < 0.0f)
            continue;
        Vec const p = c->GetRelativePosition();
        left = std::min(left, p.X - box.X * 0.5f);
        right = std::max(right, p.X + box.X * 0.5f);
        top = std::min(top, p.Y - box.Y * 0.5f);
        bottom = std::max(bottom, p.Y + box.Y * 0.5f);
        any = true;
    }
    if (!any) {
        w = h = -1.0f;
        return;
    }
    w = right - left;
    h = bottom - top;
}

void HUDControlSWF::RenderSelf()
{
    if (m_clip) {
        Vec const p = GetAbsolutePosition();
        SetPosition(p.X, p.Y);
    }
}

void HUDControlSWF::Render()
{
    // In custom mode a customisable control is drawn even when hidden, matching ApplyVisibility.
    if (m_visible || (m_inCustom && m_customisable))
        HUDControl::Render();
}

// A zero divisor gives a scale of 1 on that axis instead of a division by zero.
HUDControl::Vec HUDControlSWF::FlashScale() const
{
    Hud const& hud = GetHud();
    float const sx = hud.m_displayScaledFactorX != 0.0f
                         ? hud.m_scaleFactorX * hud.m_displayScaleX / hud.m_displayScaledFactorX
                         : 1.0f;
    float const sy = hud.m_displayScaledFactorY != 0.0f
                         ? hud.m_scaleFactorY * hud.m_displayScaleY / hud.m_displayScaledFactorY
                         : 1.0f;
    return {sx, sy};
}

HUDControl::Vec HUDControlSWF::ConvertScreenToFlashPos(Vec const& p, bool twips) const
{
    Hud const& hud = GetHud();
    Vec const s = FlashScale();
    // With a logical box starting at 10 and a scale of 0.5, screen x 100 becomes 10 + 50 = 60, or
    // 1200 in twips.
    Vec r(hud.m_flashLogicalBox[0] + p.X * s.X, hud.m_flashLogicalBox[1] + p.Y * s.Y);
    return twips ? r * kTwips : r;
}

void HUDControlSWF::SetPosition(float x, float y)
{
    Vec const p(x, y);
    // An unchanged position costs no call to the movie. ResizeHUD clears the flag, since the same
    // screen point may then need to be sent again.
    if (m_hasLastPosition && p == m_lastPosition)
        return;
    m_lastPosition = p;
    m_hasLastPosition = true;
    if (m_clip) {
        Vec const f = ConvertScreenToFlashPos(p, true);
        float px = 0, py = 0;
        // The clip is placed relative to its parent, so the parent's world position is taken off.
        m_clip->GetParentWorldPosition(px, py);
        m_clip->SetPosition(f.X - px, f.Y - py);
    }
    // Works back from the absolute position to the relative one. The shake offset is removed so
    // that it does not build up in the stored position, and the children are refreshed afterwards
    // because their context depends on it.
    m_relativePosition = p - m_context - m_shakeOffset;
    RefreshChildrenContext();
}

void HUDControlSWF::SetAnim(int id, int param)
{
    char const* label = "";
    if (id < 0) {
        // Ids above the last label fall back to Inactive, so 9 is handled as 0.
        label = "";
    } else if (id == kAnimInactive || id > kAnimSpecial2) {
        id = kAnimInactive;
        label = "Inactive";
    } else {
        switch (id) {
        case kAnimUp: label = "Up"; break;
        case kAnimDown: label = "Down"; break;
        case kAnimKeep: return;
        case kAnimAppearing:
        case kAnimDisappearing:
            if (m_currentAnim != id)
                m_playAppearing = m_playDisappearing = false;
            label = id == kAnimAppearing ? "Appearing" : "Disappearing";
            break;
        case kAnimSpecial1: label = "Special1"; break;
        case kAnimSpecial2: label = "Special2"; break;
        default: break;
        }
    }
    SetAnim(id, label, param);
}

void HUDControlSWF::SetAnim(int id, char const* label, int param)
{
    if (id == m_currentAnim || !m_resolved || !m_clip)
        return;
    if (id < 0) {
        m_animParam = 0;
    } else {
        m_clip->SetVisible(true);
        m_animParam = param;
        m_clip->Invoke("setAnim", label ? label : "");
        m_currentAnim = id;
        // Setting the frame to -1 makes SetAnimFrame see a change and send the same frame again,
        // now to the new animation.
        int const frame = m_currentFrame;
        m_currentFrame = -1;
        SetAnimFrame(frame);
    }
    ApplyVisibility();
}

void HUDControlSWF::SetAnimFrame(int frame)
{
    if (frame != m_currentFrame && m_resolved && m_clip)
        m_clip->Invoke("setFrame", static_cast<double>(frame));
    // Stored even without a clip, so that a later SetAnim can send it.
    m_currentFrame = frame;
}

void HUDControlSWF::Restart()
{
    if (m_clip)
        SetAnim(m_currentAnim, m_animParam);
}

void HUDControlSWF::SetSnapAnim(bool atHome)
{
    if (!m_snapOnMove || !m_clip)
        return;
    // Form 0 is used only at home on a single screen; two screens or a moved control use form 1.
    double const form = GetHud().m_dualScreen ? 1.0 : (atHome ? 0.0 : 1.0);
    m_clip->Invoke("setImageForm", form);
}

void HUDControlSWF::SetAlpha(int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == m_alpha)
        return;
    if (m_clip) {
        // Visibility depends on alpha only through zero or not zero, so it is reapplied just on
        // that crossing, and after m_alpha is updated because ApplyVisibility reads it.
        bool const crossed = (m_alpha == 0) != (alpha == 0);
        m_alpha = alpha;
        // Converts 0 to 255 into Flash's 0 to 100: 255 gives 100 and 128 gives 50. A control with
        // a clip does not hand its alpha to its children.
        m_clip->SetMember("_alpha", static_cast<double>(static_cast<int>(static_cast<float>(alpha) / 2.55f)));
        if (crossed)
            ApplyVisibility();
        return;
    }
    m_alpha = alpha;
    for (auto& c : m_children)
        c->SetAlpha(alpha);
}

void HUDControlSWF::SetVisible(bool visible)
{
    if (!m_visibilityChangeable || visible == m_visible)
        return;
    m_visible = visible;
    ApplyVisibility();
    // Unlike alpha, visibility goes to the children whether or not there is a clip.
    for (auto& c : m_children)
        c->SetVisible(visible);
}

void HUDControlSWF::ApplyVisibility()
{
    if (!m_clip)
        return;
    m_clip->SetVisible((m_visible && m_alpha > 0 && m_currentAnim >= 0) || (m_inCustom && m_customisable));
}

HudBox HUDControlSWF::GetRelativeBoundingBox() const
{
    if (!m_clip)
        return {};
    HudClip::Bounds const b = m_clip->GetBounds();
    return {b.left / kTwips, b.top / kTwips, b.right / kTwips, b.bottom / kTwips};
}

void HUDControlSWF::ApplyClipScale()
{
    if (!m_clip)
        return;
    m_clip->SetMember("_xscale", static_cast<double>(m_hudResizeFactors.X * m_size.X));
    m_clip->SetMember("_yscale", static_cast<double>(m_hudResizeFactors.Y * m_size.Y));
}

void HUDControlSWF::ResizeHUD(Vec factors, bool apply)
{
    m_hasLastPosition = false;
    if (apply && m_clip && m_clip->IsTopLevel()) {
        // The smaller factor serves both axes, so 1.5 by 1.2 becomes 1.2 by 1.2, and the children
        // receive the reduced pair too.
        if (m_keepScaleRatio)
            factors.X = factors.Y = std::min(factors.X, factors.Y);
        m_hudResizeFactors = factors;
        ApplyClipScale();
    }
    for (auto& c : m_children)
        c->ResizeHUD(factors, apply);
}

void HUDControlSWF::AdjustScale(float& factor, bool apply, bool)
{
    // The base call is told not to recurse because the loops below visit the children. Once this
    // clip has been scaled, they are called with apply off.
    HUDControl::AdjustScale(factor, apply, false);
    if (m_clip && apply) {
        ApplyClipScale();
        for (auto& c : m_children)
            c->AdjustScale(factor, false, true);
    } else {
        for (auto& c : m_children)
            c->AdjustScale(factor, apply, true);
    }
}

void HUDControlSWF::ResetScale(bool recursive)
{
    HUDControl::ResetScale(false);
    ApplyClipScale();
    if (recursive)
        for (auto& c : m_children)
            c->ResetScale(true);
}
