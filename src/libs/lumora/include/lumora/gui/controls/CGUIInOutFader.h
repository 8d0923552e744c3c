#pragma once
// The fader element. Times come from the engine timer in milliseconds; a fade-in returns to
// doing nothing at the first draw after its end.
#include "lumora/gui/controls/IGUIInOutFader.h"

#include <cstdint>

namespace lumora::gui {

class CGUIInOutFader : public IGUIInOutFader {
public:
    enum EFadeAction : int { EFA_NOTHING = 0, EFA_FADE_IN, EFA_FADE_OUT };

    CGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle);

    void draw() override;
    video::SColor getColor() const override { return Color[1]; }
    void setColor(video::SColor color) override;
    void setColor(video::SColor source, video::SColor dest) override;
    void fadeIn(unsigned time) override;
    void fadeOut(unsigned time) override;
    bool isReady() const override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    int getAction() const { return Action; }
    // The colour a draw at time now shows.
    video::SColor colourAt(std::uint32_t now) const;

private:
    void start(unsigned time, EFadeAction action);

    std::uint32_t StartTime = 0;
    std::uint32_t EndTime = 0;
    int Action = EFA_NOTHING;
    video::SColor Color[2];
    video::SColor FullColor;
    video::SColor TransColor;
};

} // namespace lumora::gui
