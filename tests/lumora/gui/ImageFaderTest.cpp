/*
 * Checks the image and the in-out fader on the null driver. The image test copies one image's
 * state to another through an attribute set. The fade tests set the engine timer by hand before
 * starting a fade, because the fade counts from that moment, and then ask for the colour at chosen
 * times. colourAt takes its time as an argument, whereas isReady and draw go by the timer.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIImage.h"
#include "lumora/gui/controls/CGUIInOutFader.h"
#include "lumora/os/Timer.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;
using video::SColor;

TEST(GUIImage, defaults_setters_and_attributes)
{
    guitest::GUIWorld w;
    auto image = w.Env->addImage(nullptr, core::vector2d<int>(5, 6), true);
    EXPECT_STREQ(image->getTypeName(), "image");
    EXPECT_EQ(image->getRelativePosition(), core::rect<int>(5, 6, 5, 6)) << "no texture: no size";
    EXPECT_TRUE(image->isAlphaChannelUsed());
    EXPECT_FALSE(image->isImageScaled());
    auto plain = w.Env->addImage(core::rect<int>(0, 0, 100, 50), nullptr, 4, L"pic");
    EXPECT_FALSE(plain->isAlphaChannelUsed());
    EXPECT_EQ(static_cast<CGUIImage*>(plain.get())->getColor(), SColor(0xFFFFFFFFu));
    plain->setColor(SColor(200, 10, 20, 30));
    plain->setScaleImage(true);
    auto attributes = w.Fs->createEmptyAttributes(nullptr);
    plain->serializeAttributes(attributes.get(), nullptr);
    // The target began with alpha on, scaling off and no text, the opposite of the source, so the
    // checks below can't pass on old values.
    image->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(static_cast<CGUIImage*>(image.get())->getColor(), SColor(200, 10, 20, 30));
    EXPECT_TRUE(image->isImageScaled());
    EXPECT_FALSE(image->isAlphaChannelUsed());
    EXPECT_STREQ(image->getText(), L"pic");
    image->draw(); // the placeholder, with the skin, on the null driver
}

TEST(GUIInOutFader, set_color_gives_the_opaque_and_clear_pair)
{
    guitest::GUIWorld w;
    auto fader = w.Env->addInOutFader();
    EXPECT_STREQ(fader->getTypeName(), "inOutFader");
    EXPECT_EQ(fader->getRelativePosition(), core::rect<int>(0, 0, 640, 480)) << "the screen without a rectangle";
    EXPECT_EQ(fader->getColor(), SColor(0, 0, 0, 0));
    fader->setColor(SColor(77, 10, 20, 30));
    // The given alpha of 77 is dropped: one colour becomes an opaque and a clear version of
    // itself, and with no fade started the clear one shows.
    EXPECT_EQ(fader->getColor(), SColor(0, 10, 20, 30));
    fader->setColor(SColor(0, 10, 20, 30));
    auto attributes = w.Fs->createEmptyAttributes(nullptr);
    fader->serializeAttributes(attributes.get(), nullptr);
    // These are the colours a fade works with, not the pair set above, so they are still black.
    EXPECT_EQ(attributes->getColor("FullColor"), SColor(255, 0, 0, 0)) << "defined before the first fade";
    EXPECT_EQ(attributes->getColor("TransColor"), SColor(0, 0, 0, 0));
}

TEST(GUIInOutFader, fade_table_in_and_out)
{
    guitest::GUIWorld w;
    struct Case {
        bool in;
        std::uint32_t at;
        unsigned alpha;
        bool ready;
    };
    // The fade lasts from 5000 to 6000. Halfway, 255 * 0.5 = 127.5 is cut to 127. At 6000 the
    // alpha has reached its end, but ready turns true only after that, at 6001.
    const Case cases[] = {{true, 5000, 255, false},  {true, 5500, 127, false}, {true, 6000, 0, false},
                          {true, 6001, 0, true},     {false, 5000, 0, false},  {false, 5500, 127, false},
                          {false, 6000, 255, false}, {false, 9000, 255, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.in ? "in " : "out ") << c.at);
        // A new fader for each case, since draw() can end the action and would affect the next
        // one.
        boost::intrusive_ptr<CGUIInOutFader> fader(
            new CGUIInOutFader(w.Env.get(), w.Env->getRootGUIElement(), -1, {0, 0, 10, 10}));
        os::Timer::setTime(5000);
        if (c.in)
            fader->fadeIn(1000);
        else
            fader->fadeOut(1000);
        os::Timer::setTime(c.at);
        EXPECT_EQ(fader->colourAt(c.at).getAlpha(), c.alpha);
        EXPECT_EQ(fader->isReady(), c.ready);
        fader->draw();
        // Needs the draw() before it: drawing past the end resets a fade-in to 0, while a fade-out
        // stays at 2 and keeps covering the screen, even at 9000.
        EXPECT_EQ(fader->getAction(), c.in && c.at > 6000 ? 0 : (c.in ? 1 : 2));
        fader->remove();
    }
}

TEST(GUIInOutFader, a_new_pair_during_a_fade_out_turns_the_rest_of_it)
{
    guitest::GUIWorld w;
    boost::intrusive_ptr<CGUIInOutFader> fader(
        new CGUIInOutFader(w.Env.get(), w.Env->getRootGUIElement(), -1, {0, 0, 10, 10}));
    os::Timer::setTime(100);
    fader->fadeOut(200);
    fader->setColor(SColor(255, 200, 0, 0), SColor(255, 0, 0, 200));
    // The fade-out runs from 100 to 300, from the second colour of the pair to the first.
    EXPECT_EQ(fader->colourAt(100), SColor(255, 0, 0, 200));
    EXPECT_EQ(fader->colourAt(300), SColor(255, 200, 0, 0));
    // A fade of no length shows its end at once.
    fader->fadeIn(0);
    // A fade-in runs the other way, so its end is the second colour.
    EXPECT_EQ(fader->colourAt(100), SColor(255, 0, 0, 200));
}
