// On Mesa, the sample mission in play: stepping through the doorway into room b plays the radio
// line the level gives there: the HUD's dialog panel comes in over the view with the speaker's
// face (the level's face, not the other), his name and the line in white, and goes again once
// the line's time, set by its length, is up.
#include "gameplay/sample/SampleMesaRun.h"
#include "gameplay/sample/SampleTouch.h"

#include "Characters/Character.h"
#include "Hud/Hud.h"
#include "Hud/Overlays/MenuDialog.h"
#include "World/World.h"

#include "vntools/SampleHud.h"
#include "vntools/SampleMission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

// Named apart: the sample tests share unity batches.
namespace sampleradio {

namespace sample = vntools::sample;

struct Panel {
    int panel = 0, face = 0, otherFace = 0, name = 0, line = 0;
};

Panel See()
{
    Panel p;
    std::array<int, 4> const& box = sample::kHudDialogPanel;
    p.panel = sampletest::HudBoxPixels(box, sample::kHudDialogColour, 10);
    p.face = sampletest::HudBoxPixels(sample::kHudDialogFace, sample::kHudDialogFaceColours[sample::kRadioFace], 10);
    p.otherFace = sampletest::HudBoxPixels(sample::kHudDialogFace, sample::kHudDialogFaceColours[1 - sample::kRadioFace], 10);
    // The name's band above the line's, both right of the face, white on the panel.
    int const right = box[2] - 4, between = sample::kHudDialogLine[1] - 2;
    p.name = sampletest::HudBoxPixels({sample::kHudDialogName[0], box[1], right, between}, {255, 255, 255}, 60);
    p.line = sampletest::HudBoxPixels({sample::kHudDialogLine[0], between, right, box[3]}, {255, 255, 255}, 60);
    return p;
}

std::string Text(Panel const& p)
{
    return "panel " + std::to_string(p.panel) + " px, face " + std::to_string(p.face) + ", other face " +
           std::to_string(p.otherFace) + ", name " + std::to_string(p.name) + ", line " + std::to_string(p.line);
}

TEST(SampleRadioMesa, SteppingIntoRoomBPlaysTheLevelsRadioLineWithItsFaceAndNameUntilItsTimeIsUp)
{
    std::string missing;
    Panel before, shown, gone;
    int startFrames = -1, shownFrames = -1;
    sampletest::MesaRun const run = sampletest::RunSampleMissionOnMesa([&](sampletest::SampleGame& game) {
        World* world = game.Game() ? game.Game()->GetWorld() : nullptr;
        auto* hud = game.Game() ? dynamic_cast<Hud*>(game.Game()->GetHud()) : nullptr;
        Character* player = world ? Character::Cast(world->GetPlayer()) : nullptr;
        MenuDialog* dialog = hud ? hud->GetDialogOverlay() : nullptr;
        if (!player || !dialog || !sampletest::HasMesaFrame()) {
            missing = !player ? "no player" : !dialog ? "the HUD movie has no dialog screen" : "no frame";
            return;
        }
        for (int i = 0; i < 10; ++i)
            game.Frame();
        before = See();
        // Through the doorway from room a, facing on into room b.
        player->SetPosition({sample::kRoomSize + 15.0f, player->GetPosition().Y, 500.0f});
        player->InitRoom();
        player->InitFloor();
        for (startFrames = 0; startFrames < 60 && !dialog->GetLine().IsRunning(); ++startFrames)
            game.Frame();
        if (!dialog->GetLine().IsRunning()) {
            missing = "no line started in the doorway";
            return;
        }
        // Out of the doorway again: the zone starts its line once only.
        player->SetPosition({sample::kRoomSize + 200.0f, player->GetPosition().Y, 500.0f});
        player->InitRoom();
        for (int i = 0; i < 6; ++i)
            game.Frame();
        shown = See();
        for (shownFrames = 6; shownFrames < 400 && dialog->GetLine().IsRunning(); ++shownFrames)
            game.Frame();
        for (int i = 0; i < 6; ++i)
            game.Frame();
        gone = See();
        if (dialog->GetLine().IsRunning())
            missing = "the line never ended";
    });
    if (!run.ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(run.played) << run.why;
    ASSERT_EQ(missing, "");
    EXPECT_EQ(before.panel, 0) << "a dialog before the doorway: " << Text(before);
    // The panel is 320 x 60 HUD units, the face 44 square: over 12,000 and 1,500 pixels here.
    EXPECT_GT(shown.panel, 12000) << Text(shown);
    EXPECT_GT(shown.face, 1500) << "the level's face is not drawn: " << Text(shown);
    EXPECT_EQ(shown.otherFace, 0) << "the face clip shows another face: " << Text(shown);
    EXPECT_GT(shown.name, 40) << "no name beside the face: " << Text(shown);
    EXPECT_GT(shown.line, 100) << "no line on the panel: " << Text(shown);
    // Timed by its length: 3 s up to 10 bytes, 8 s more over the next 140.
    int const length = static_cast<int>(std::strlen(sample::kRadioLine));
    int const duration = 3000 + (std::clamp(length, 10, 150) - 10) * 8000 / 140;
    int const shownMs = shownFrames * sampletest::SampleGame::kFrameMs;
    EXPECT_GE(shownMs, duration - 2 * sampletest::SampleGame::kFrameMs) << "ended early";
    EXPECT_LE(shownMs, duration + 2 * sampletest::SampleGame::kFrameMs) << "ended late";
    EXPECT_EQ(gone.panel, 0) << "still drawn after its time: " << Text(gone);
    EXPECT_EQ(gone.face + gone.line, 0) << Text(gone);
}

} // namespace sampleradio
