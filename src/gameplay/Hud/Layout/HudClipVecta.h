#pragma once
// The HUD's clips in the Flash player: a clip is reached through a handle that never dangles
// (a clip the movie removed answers neutral values), members are set as numbers or booleans and
// the clip's own script methods are called with one argument. The source finds clips by path
// below the HUD screen's clip.
#include "Hud/Layout/HudClip.h"
#include "vecta/display/CharacterHandle.h"

namespace vecta {
class ZirazuZI;
}

class HudClipVecta : public HudClip {
public:
    // `screen` is the clip of the HUD screen; clips directly under it are the top-level ones.
    HudClipVecta(vecta::CharacterHandle const& clip, vecta::CharacterHandle const& screen);

    bool IsValid() const override { return m_clip.isValid(); }
    void SetVisible(bool visible) override { m_clip.setVisible(visible); }
    void SetMember(char const* name, double value) override;
    void SetMember(char const* name, bool value) override;
    void Invoke(char const* method, double argument) override;
    void Invoke(char const* method, char const* argument) override;
    void InvokeValues(char const* method, Value const* arguments, int count) override;
    bool IsPlaying() const override { return m_clip.isPlaying(); }
    void GotoFrame(int frame) override { m_clip.gotoAndStop(frame); }
    void SetText(char const* text, bool html) override;
    Bounds GetBounds() const override;
    void GetParentWorldPosition(float& x, float& y) const override;
    void SetPosition(float x, float y) override { m_clip.setPosition(vecta::Point(x, y)); }
    bool IsTopLevel() const override;
    vecta::CharacterHandle const& GetHandle() const { return m_clip; }

private:
    void Call(char const* method, vecta::ASValue const* arguments, int count);

    vecta::CharacterHandle m_clip;
    vecta::CharacterHandle m_screen;
};

class HudClipSourceVecta : public HudClipSource {
public:
    HudClipSourceVecta(vecta::ZirazuZI& player, vecta::CharacterHandle const& screen)
        : m_player(player), m_screen(screen)
    {
    }
    std::unique_ptr<HudClip> FindClip(char const* path) override;

private:
    vecta::ZirazuZI& m_player;
    vecta::CharacterHandle m_screen;
};
