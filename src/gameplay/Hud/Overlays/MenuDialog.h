#pragma once
// The radio dialog of the HUD movie (its screen "DIALOG"): the speaker's face and name and one
// line of text, timed by the line's length; in a cutscene the cutscene variant of the face
// ("mc_dialogCS") shows instead of the normal one ("mc_dialog").
#include "Hud/Widgets/HudOverlayTimers.h"
#include "Menus/MenuBase.h"

#include <functional>

class MenuDialog : public MenuBase {
public:
    // inCutscene tells whether the player watches a cutscene.
    explicit MenuDialog(std::function<bool()> inCutscene) : MenuBase("DIALOG"), m_inCutscene(std::move(inCutscene)) {}

    // The face's frame (at most the face clip's last) and its name "NAME_<face + 1>" of the
    // "str_HUD" table, when it has one.
    void SetDialogFace(int face);
    // A line: its text and time; the screen shows unless it is already up with the same face.
    void StartDialog(int textId);
    void SetDialogText(int textId);
    void StopDialog();
    void Update(int dt) override;
    void Pause() override;
    void Unpause() override;
    // A checkpoint reload keeps the line from coming back when the game resumes.
    void Suppress() { m_line.Suppress(); }
    // The movie's own "StopDialog" is the HUD's to decide: it is swallowed.
    void OnFSCommand(char const* command, char const* argument) override;
    void OnEvent(vecta::ZirazuZI::Event& event) override { (void)event; }

    HudDialogLine const& GetLine() const { return m_line; }

private:
    vecta::CharacterHandle Find(char const* path, vecta::CharacterHandle const& parent) const;

    std::function<bool()> m_inCutscene;
    HudDialogLine m_line;
    bool m_faceChanged = true;
};
