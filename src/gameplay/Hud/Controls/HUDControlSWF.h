#pragma once
// A HUD control whose look is a clip of the HUD movie: the clip is found by path at Init, placed
// and scaled to follow the control, and told which labelled animation ("Up", "Down",
// "Appearing", ...) and frame to show; the control's box comes from the clip's bounds. Without
// a clip (no path, or a path the movie lacks) the control still works: its box is the extent
// of its children and nothing reaches the movie.
#include "Hud/Controls/HUDControl.h"
#include "Hud/Layout/HudClip.h"

#include <memory>
#include <string>

class HUDControlSWF : public HUDControl {
public:
    HUDControlSWF(int type, HUDEngine& engine, HUDControl* parent);
    ~HUDControlSWF() override;

    int SA_CheckCondition(StateAutomat::State const& state, int id) override;
    void LoadTypeFields(Structs::HUDControlTypeFields const& fields) override;
    void ResolveAnimObject() override;
    void ResolveSize() override;
    virtual void ResolveVisualSize(float& w, float& h);
    void RenderSelf() override;
    void Render() override;
    void SetPosition(float x, float y) override;
    // The labelled animations an id shows; any id above the last shows "Inactive".
    enum Anim : int {
        kAnimInactive = 0,
        kAnimUp = 1,
        kAnimDown = 2,
        kAnimKeep = 3,  // the current animation stays
        kAnimAppearing = 4,
        kAnimDisappearing = 5,
        kAnimSpecial1 = 6,
        kAnimSpecial2 = 7,
    };
    void SetAnim(int id, int param) override;
    virtual void SetAnim(int id, char const* label, int param);
    void SetAnimFrame(int frame) override;
    int GetAnimFrame() const override { return m_clip ? m_currentFrame : 0; }
    int GetAnim() const override { return m_clip ? m_currentAnim : 0; }
    void Restart() override;
    void SetSnapAnim(bool atHome) override;
    void SetAlpha(int alpha) override;
    void SetVisible(bool visible) override;
    void ApplyVisibility() override;
    HudBox GetRelativeBoundingBox() const override;
    void ResizeHUD(Vec factors, bool apply) override;
    void AdjustScale(float& factor, bool apply, bool recursive) override;
    void ResetScale(bool recursive) override;

    // Screen pixels to the HUD movie's coordinates (twips with `twips`).
    Vec ConvertScreenToFlashPos(Vec const& p, bool twips) const;

    bool IsResolved() const { return m_resolved; }
    HudClip* GetClip() const { return m_clip.get(); }
    std::string const& GetClipPath() const { return m_clipPath; }
    Vec GetHudResizeFactors() const { return m_hudResizeFactors; }

protected:
    void ApplyClipScale();
    Vec FlashScale() const;

    std::unique_ptr<HudClip> m_clip;
    bool m_resolved = false;
    std::string m_clipPath;
    Vec m_lastPosition{0, 0};
    bool m_hasLastPosition = false;
    Vec m_hudResizeFactors{1, 1};
};
