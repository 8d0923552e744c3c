/*
 * Lays a coloured rectangle over an element and blends it over time from one colour to another.
 * fadeIn and fadeOut go through start, which records the time window and the direction, and
 * setColor then orders the colour pair to suit that direction. While an action is set, draw takes
 * the blend for the current time from colourAt. A finished fade-in switches itself off, while a
 * finished fade-out keeps its end colour on screen.
 */
#include "lumora/gui/controls/CGUIInOutFader.h"

#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/os/Timer.h"
#include "lumora/video/driver/C2DDriver.h"

#include <algorithm>

namespace lumora::gui {

namespace {

// Blends one channel linearly: full 200, trans 100 and progress 0.25 give 175. The cast drops any
// fraction.
int channel(std::uint32_t full, std::uint32_t trans, float progress)
{
    const float f = static_cast<float>(full);
    const float v = f + progress * (static_cast<float>(trans) - f);
    return static_cast<int>(std::clamp(v, 0.0f, 255.0f));
}

} // namespace

// The full and trans colours start as the colour pair, so a fader saved before its first fade
// writes defined colours.
CGUIInOutFader::CGUIInOutFader(IGUIEnvironment* environment, IGUIElement* parent, int id,
                               const core::rect<int>& rectangle)
    : IGUIInOutFader(environment, parent, id, rectangle)
{
    setColor(video::SColor(0u));
    FullColor = Color[0];
    TransColor = Color[1];
}

void CGUIInOutFader::setColor(video::SColor color)
{
    video::SColor opaque = color;
    opaque.setAlpha(255);
    video::SColor clear = color;
    clear.setAlpha(0);
    setColor(opaque, clear);
}

void CGUIInOutFader::setColor(video::SColor source, video::SColor dest)
{
    Color[0] = source;
    Color[1] = dest;
    // A fade runs from FullColor to TransColor, so fading out swaps the pair: with the one-colour
    // overload it goes from clear to opaque.
    if (Action == EFA_FADE_OUT) {
        FullColor = Color[1];
        TransColor = Color[0];
    } else if (Action == EFA_FADE_IN) {
        FullColor = Color[0];
        TransColor = Color[1];
    }
}

void CGUIInOutFader::start(unsigned time, EFadeAction action)
{
    StartTime = os::Timer::getTime();
    EndTime = StartTime + time;
    Action = action;
    // Action must already be set here, because setColor picks the direction from it.
    setColor(Color[0], Color[1]);
}

void CGUIInOutFader::fadeIn(unsigned time)
{
    start(time, EFA_FADE_IN);
}

void CGUIInOutFader::fadeOut(unsigned time)
{
    start(time, EFA_FADE_OUT);
}

bool CGUIInOutFader::isReady() const
{
    return os::Timer::getTime() > EndTime;
}

// A fade of no length shows its end colour at once instead of dividing 0 by 0.
video::SColor CGUIInOutFader::colourAt(std::uint32_t now) const
{
    float remaining = 0.0f;
    // With a start of 1000, an end of 1500 and now at 1125, remaining is 375 / 500 = 0.75 and
    // progress 0.25. Past EndTime remaining stays 0, which holds the end colour.
    if (now <= EndTime && EndTime != StartTime)
        remaining = std::clamp(static_cast<float>(EndTime - now) / static_cast<float>(EndTime - StartTime), 0.0f, 1.0f);
    const float progress = 1.0f - remaining;
    return video::SColor(static_cast<std::uint32_t>(channel(FullColor.getAlpha(), TransColor.getAlpha(), progress)),
                         static_cast<std::uint32_t>(channel(FullColor.getRed(), TransColor.getRed(), progress)),
                         static_cast<std::uint32_t>(channel(FullColor.getGreen(), TransColor.getGreen(), progress)),
                         static_cast<std::uint32_t>(channel(FullColor.getBlue(), TransColor.getBlue(), progress)));
}

void CGUIInOutFader::draw()
{
    if (!isVisible() || Action == EFA_NOTHING)
        return;
    const std::uint32_t now = os::Timer::getTime();
    if (now > EndTime && Action == EFA_FADE_IN) {
        Action = EFA_NOTHING;
        return;
    }
    if (video::IVideoDriver* driver = Environment->getVideoDriver())
        video::C2DDriver::draw2DRectangle(driver, colourAt(now), AbsoluteRect, &AbsoluteClippingRect);
    IGUIElement::draw();
}

void CGUIInOutFader::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addColor("FullColor", FullColor);
    out->addColor("TransColor", TransColor);
}

void CGUIInOutFader::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUIElement::deserializeAttributes(in, options);
    FullColor = in->getColor("FullColor");
    TransColor = in->getColor("TransColor");
}

} // namespace lumora::gui
