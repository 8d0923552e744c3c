#pragma once
// The single-player overlay of the HUD's movies (its screen "HUD"): the tutorial hint panel
// ("mc_hint" with its "text_hint"), the current objective ("mc_objective", "text_objective")
// and the checkpoint-saved notice ("mc_checkpointSaved"). A hint shows for 10 s and hides the
// radio dialog meanwhile; one asked for during a cutscene waits for its end.
#include "Hud/Widgets/HudHintPanel.h"
#include "Menus/MenuBase.h"

#include <functional>

class MenuHUD : public MenuBase {
public:
    struct Hooks {
        std::function<bool()> inCutscene;
        // The hint's skip button on or off.
        std::function<void(bool)> skipButton;
    };
    explicit MenuHUD(Hooks hooks) : MenuBase("HUD"), m_hooks(std::move(hooks)) {}

    // A hint of the string tables (-1: the text already set).
    void ShowHint(int stringId);
    void HideHint();
    // At a checkpoint reload: the hint up goes, one held back by a cutscene never shows.
    void DropHint();
    // The objective's title (into the hint's field) and description; -1: none.
    void SetObjectiveText(int titleId, int descriptionId);
    // The same with texts (null: the field untouched).
    void SetObjectiveText(char const* title, char const* description);
    void StartObjective();
    void StopObjective();
    void ShowCheckPtHint();
    void HideCheckPtHint();
    void Update(int dt) override;
    void Pause() override { SetVisible(false); }
    void Unpause() override { SetVisible(true); }

    HudHintPanel const& GetPanel() const { return m_panel; }

private:
    vecta::CharacterHandle Find(char const* path) const;
    void ShowDialogScreen(bool show) const;
    bool InCutscene() const { return m_hooks.inCutscene && m_hooks.inCutscene(); }

    Hooks m_hooks;
    HudHintPanel m_panel;
};
