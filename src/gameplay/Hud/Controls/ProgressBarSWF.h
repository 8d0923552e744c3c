#pragma once
// A progress bar drawn by a clip of the HUD's movies: the bar clip's "TimeBarValue" takes the
// percentage (100 minus it on a reversed bar), the bar shows and hides with its screen's
// "show" and "hide" labels, and the text clip is shown or hidden with the text part. The
// caption's texts are written into the movie by the HUD, not by the bar.
#include "Hud/Controls/ProgressBar.h"

#include "vecta/display/CharacterHandle.h"

class ProgressBarSWF : public ProgressBar {
public:
    ProgressBarSWF(vecta::CharacterHandle bar, vecta::CharacterHandle text, Clock clock = nullptr);

    void Show(ProgressBarPart part) override;
    void Hide(ProgressBarPart part) override;
    bool IsVisible(ProgressBarPart part) const override;
    void SetText(char const* text) override;
    char const* GetText() const override;

protected:
    void _SetValue(float percent) override;

private:
    vecta::CharacterHandle m_bar;
    vecta::CharacterHandle m_text;
    mutable std::string m_shownText;
};
