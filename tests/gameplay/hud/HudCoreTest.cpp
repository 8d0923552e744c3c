/*
 * Checks the HUD's basic parts one at a time, without a layout or a world. The Hud tests cover its
 * event flags and the factors that take window pixels to reference units, including that the shot,
 * the drawn reticle and a touch agree on one point. The sensor tests feed samples in and call
 * update, which closes a frame by making the current sample the previous one. The keyboard and
 * edit box tests cover which characters are kept, how many, and what is displayed.
 */
#include "Hud/Input/AccelerometerBase.h"
#include "Hud/Controls/CCustomControl.h"
#include "Hud/Input/GyroscopeBase.h"
#include "Hud/Hud.h"
#include "Hud/Input/Keyboard.h"
#include "Menus/MenuFitting.h"

#include <gtest/gtest.h>

#include <string>

TEST(HudEvents, DetectAndConsume)
{
    Hud hud(Hud::Screen{});
    hud.SetEvent(7);
    // An event is a flag and not a count: set twice, it is gone after one consuming call. Passing
    // false only looks.
    hud.SetEvent(7);
    EXPECT_TRUE(hud.DetectEvent(7, false));
    EXPECT_TRUE(hud.DetectEvent(7, false));
    EXPECT_TRUE(hud.DetectEvent(7, true));
    EXPECT_FALSE(hud.DetectEvent(7, false));
    // Valid ids run from 0 to 41; others are ignored both when set and when asked for.
    for (int id : {-1, 42, 1000}) {
        hud.SetEvent(id);
        EXPECT_FALSE(hud.DetectEvent(id, true)) << id;
    }
    hud.SetEvent(0);
    hud.SetEvent(41);
    hud.ClearEvents();
    EXPECT_FALSE(hud.DetectEvent(0, false));
    EXPECT_FALSE(hud.DetectEvent(41, false));
}

TEST(HudGeometry, ReferenceScreenOntoTheViewport)
{
    // In the tablet row the widths agree, yet both axes get 768 / 600 = 1.28. In the last row the
    // display scale of 2 counts twice across: the factor is 2 on both axes, and X is multiplied by
    // it again to 4.
    struct Case {
        bool tablet;
        int w, h;
        float displayX, displayY;
        float factor, scaledX, scaledY;
        int refW, refH;
    } const cases[] = {
        {true, 1024, 600, 1, 1, 1.28f, 1.28f, 1.28f, 1024, 768},
        {false, 960, 640, 1, 1, 1.0f, 1.0f, 1.0f, 960, 640},
        {false, 1920, 1280, 1, 1, 0.5f, 0.5f, 0.5f, 960, 640},
        {false, 960, 640, 2, 1, 2.0f, 4.0f, 2.0f, 960, 640},
    };
    for (Case const& c : cases) {
        Hud::Screen s;
        s.tabletResolution = c.tablet;
        s.viewportWidth = c.w;
        s.viewportHeight = c.h;
        s.displayScaleX = c.displayX;
        s.displayScaleY = c.displayY;
        Hud hud(s);
        EXPECT_EQ(hud.m_referenceWidth, c.refW);
        EXPECT_EQ(hud.m_referenceHeight, c.refH);
        EXPECT_FLOAT_EQ(hud.m_scaleFactorX, c.factor) << c.w;
        EXPECT_FLOAT_EQ(hud.m_scaleFactorY, c.factor) << c.w;
        EXPECT_FLOAT_EQ(hud.m_displayScaledFactorX, c.scaledX) << c.w;
        EXPECT_FLOAT_EQ(hud.m_displayScaledFactorY, c.scaledY) << c.w;
        EXPECT_FLOAT_EQ(hud.m_referenceToDesignX, c.refW / 1024.0f);
        EXPECT_FLOAT_EQ(hud.m_referenceToDesignY, c.refH / 600.0f);
    }
}

TEST(HudGeometry, TheShotsCentreIsWhereTheHudMovieDrawsTheReticleAndWhereATouchOnItLands)
{
    // Without a layout the shot aims at the reference screen's centre. On every screen shape it
    // must land on the pixel where the HUD movie (960 x 640, fitted by the menus, not kept in
    // aspect) draws that point, and a finger on that pixel must land on it in HUD units.
    struct Case {
        int w, h;
    } const cases[] = {{960, 640}, {1024, 600}, {1024, 768}, {800, 480}, {1280, 720}, {480, 320}};
    for (Case const& c : cases) {
        Hud::Screen s;
        s.viewportWidth = c.w;
        s.viewportHeight = c.h;
        Hud hud(s);
        MenuFitting::BoundsInput in;
        in.w = c.w;
        in.h = c.h;
        in.fit = MenuFitting::FitViewport(c.w, c.h, 1.0f, 1.0f, 1024, 600);
        MenuFitting::Bounds const b = MenuFitting::DisplayBounds(in);
        // 480, 320 is the middle of the 960 x 640 movie. It is carried through the bounds the
        // menus chose, so a border on the left or top counts too.
        float const drawnX = static_cast<float>(b.x) + 480.0f * static_cast<float>(b.width) / 960.0f;
        float const drawnY = static_cast<float>(b.y) + 320.0f * static_cast<float>(b.height) / 640.0f;
        Hud::Vec const aim = hud.GetAbsPixelsPositionForReticle();
        // One pixel is allowed because the bounds are rounded to whole pixels.
        EXPECT_NEAR(aim.X, drawnX, 1.0f) << c.w << " x " << c.h;
        EXPECT_NEAR(aim.Y, drawnY, 1.0f) << c.w << " x " << c.h;
        // The touches' mapping, as the HUD engine applies it.
        EXPECT_NEAR(aim.X * hud.m_displayScaledFactorX, 480.0f, 0.01f) << c.w << " x " << c.h;
        EXPECT_NEAR(aim.Y * hud.m_displayScaledFactorY, 320.0f, 0.01f) << c.w << " x " << c.h;
    }
}

TEST(Gyroscope, AngleChangesTakeTheShortWayRound)
{
    GyroscopeBase g;
    g.moved(0.0f, 6.2f, 0.0f);
    g.update(33);
    g.moved(0.0f, 0.1f, 0.0f);
    // From 6.2 to 0.1 the plain difference is -6.1, almost a full turn back; the short way is
    // 0.183 forward.
    EXPECT_NEAR(g.getDRoll(), 0.1f + 6.2831853f - 6.2f, 1e-4);
    g.update(33);
    EXPECT_EQ(g.getDRoll(), 0.0f);
}

TEST(Gyroscope, SmoothedStepDependsOnItsRingSlot)
{
    // A +0.4 pitch step recorded in slot s weighs (2s + 1) / 16, then zeros replace it.
    for (int slot = 0; slot < 4; ++slot) {
        GyroscopeBase g;  // the constructor's clear used slot 0
        // The constructor leaves the ring at slot 1, so slot 1 needs no update first and slot 0
        // needs three.
        int const updatesBefore = (slot + 3) % 4;
        for (int i = 0; i < updatesBefore; ++i)
            g.update(33);
        ASSERT_EQ(g.m_ringIndex, slot);
        g.moved(0.4f, 0.0f, 0.0f);
        g.update(33);
        // The weights 1, 3, 5 and 7 sixteenths add up to 1. In slot 2 the step of 0.4 counts 5 /
        // 16, which is 0.125.
        float const weight = static_cast<float>(2 * slot + 1) / 16.0f;
        EXPECT_NEAR(g.getDPitchSmoothed(), 0.4f * weight, 1e-6) << slot;
        EXPECT_EQ(g.getDPitch(), 0.0f);
        // The weight belongs to the slot and not to the sample's age, so the value stays the same
        // while the three other slots take zeros. The fourth update overwrites the step itself.
        for (int i = 0; i < 3; ++i) {
            g.update(33);
            EXPECT_NEAR(g.getDPitchSmoothed(), 0.4f * weight, 1e-6) << slot;
        }
        g.update(33);
        EXPECT_EQ(g.getDPitchSmoothed(), 0.0f) << slot;
    }
}

TEST(Accelerometer, SamplesAndWide)
{
    AccelerometerWin32 a;
    a.setWide(true);
    EXPECT_EQ(a.m_x, -0.5f);
    EXPECT_EQ(a.m_y, 0.0f);
    // Switching the orientation changes the current sample at once, but the previous one follows
    // only at the next update.
    EXPECT_EQ(a.m_previousX, 0.0f);
    a.update(33);
    EXPECT_EQ(a.m_previousX, -0.5f);
    a.setWide(false);
    EXPECT_EQ(a.m_x, 0.0f);
    EXPECT_EQ(a.m_y, -0.5f);
    EXPECT_FALSE(a.IsWide());
}

TEST(KeyboardBuffer, KeysLengthsAndBackspace)
{
    // Modes 0 and 1 keep 15 characters and mode 2 keeps 255; what is typed beyond that is dropped.
    struct Case {
        int mode;
        int typed;
        int kept;
    } const cases[] = {{0, 16, 15}, {2, 256, 255}, {1, 15, 15}};
    for (Case const& c : cases) {
        Keyboard k;
        k.m_mode = c.mode;
        for (int i = 0; i < c.typed; ++i)
            k.HandleChar('a' + i % 26);
        EXPECT_EQ(k.GetLength(), c.kept) << c.mode;
        EXPECT_EQ(std::string(k.GetDisplayText()).size(), static_cast<std::size_t>(c.kept));
    }
    Keyboard k;
    // Letters, digits, underscore and full stop are kept; the space, comma, hyphen and 0xE9 are
    // dropped.
    for (int key : {int(' '), int(','), 0xE9, int('-'), int('Z'), int('9'), int('_'), int('.')})
        k.HandleChar(key);
    EXPECT_STREQ(k.GetDisplayText(), "Z9_.");
    // Six backspaces for four characters: the two on an empty text must do nothing.
    for (int i = 0; i < 6; ++i)
        k.HandleChar(Keyboard::kBackspaceKey);
    EXPECT_EQ(k.GetLength(), 0);
    EXPECT_STREQ(k.GetDisplayText(), "");
    k.SetKeyboardText("abcdefghijklmnopqrst");
    EXPECT_EQ(k.GetText(), "abcdefghijklmno");
    k.ShowKeyboard();
    EXPECT_TRUE(k.m_shown);
    EXPECT_TRUE(IsVirtualKeyboardShown());
    SetTabletKeyboard(&k);
    TabletKeyBoard(Keyboard::kEnterKey);
    // The keyboard is a local object, so the global pointer is cleared before it goes out of
    // scope.
    SetTabletKeyboard(nullptr);
    EXPECT_FALSE(k.m_shown);
    EXPECT_FALSE(IsVirtualKeyboardShown());
}

TEST(CustomEditBox, PasswordIsMasked)
{
    CCustomEditBox box(0, 0, 100, 20, 0, 0, false, false);
    box.SetValue("secret");
    EXPECT_STREQ(box.GetText(), "secret");
    box.SetPassword(true);
    // Only the displayed text is masked, one star for each character; GetValue still returns what
    // was entered.
    EXPECT_STREQ(box.GetText(), "******");
    EXPECT_STREQ(box.GetValue(), "secret");
    box.SetValue(std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(box.GetValue()).size(), 256u);
    CCustomControl plain(CCustomControl::kEditBox, 0, 0, 1, 1, 0, 0, false, false);
    // A control without text of its own returns an empty string and not null.
    EXPECT_STREQ(plain.GetValue(), "");
}
