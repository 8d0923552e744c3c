// The HUD's overlay screens in the in-game movie: a level load registers the trophy pop-up and
// the ammunition notices when the movie has their clips; an unlocked trophy shows its picture
// and text for 2 s while a second one waits; a pickup's notice goes to a free label; a radio
// line stays for the time its length gives; a hint shows for 10 s and keeps the radio quiet, and
// goes at a checkpoint reload; an objective text shows the overlay and the empty one hides it; a
// level script's timed bar fills its clip by the clock; the HUD measures its logical box in its
// own movie, not in the letterboxed in-game one.
#include "HudTestSupport.h"

#include "gameplay/menus/MenuTestSupport.h"
#include "Hud/Controls/ProgressBarSWF.h"
#include "Hud/Overlays/MenuAmmos.h"
#include "Hud/Overlays/MenuDialog.h"
#include "Hud/Overlays/MenuHUD.h"
#include "Hud/Overlays/MenuTrophy.h"
#include "Data/GameSettings.h"
#include "Menus/ClipMember.h"
#include "Menus/MenuManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kInGameMovie = 11221;

class HudOverlayScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = std::make_unique<MenuManager>(&env);
        menutest::Screen trophies{"ACHIEVEMENTS", {0, 0, 255, 255}};
        // function setAchievement(p, t) { this.picture = p; this.text = t; }
        swfwriter::As2Assembler a;
        a.defineFunction("setAchievement", {"p", "t"});
        a.pushString("this").op(0x1C).pushString("picture").pushString("p").op(0x1C).op(0x4F);
        a.pushString("this").op(0x1C).pushString("text").pushString("t").op(0x1C).op(0x4F);
        a.endFunction();
        trophies.script = a.finish();
        menutest::Screen ammos{"AMMO", {0, 255, 0, 255}};
        menutest::Screen dialog{"DIALOG", {255, 0, 0, 255}};
        dialog.widgets = {{"mc_dialog", "text_dialog", {}}};
        menutest::Screen hints{"HUD", {255, 255, 0, 255}};
        hints.widgets = {{"mc_hint", "text_hint", {}}, {"mc_objective", "mark", {}}, {"mc_checkpointSaved", "mark", {}}};
        menutest::Screen progress{"menu_ProgressBar", {0, 255, 255, 255}};
        progress.widgets = {{"topHealthBar", "Text", {}}, {"RankPop", "mark", {}}};
        env.paths[kInGameMovie] =
            dir.Write("igm.swf", menutest::Text(menutest::ScreensMovie({trophies, ammos, dialog, hints, progress})));
        hud.SetMenuManager(manager.get());
    }
    void TearDown() override
    {
        hud.SetMenuManager(nullptr);
        manager.reset();
    }
    double Member(char const* name)
    {
        double v = -1;
        ClipMember::GetNumber(manager->GetRoot(kInGameMovie)->find("ACHIEVEMENTS", vecta::CharacterHandle()), name, v);
        return v;
    }

    vntest::TempDir dir;
    menutest::FakeEnvironment env;
    std::unique_ptr<MenuManager> manager;
    Hud hud{hudtest::ReferenceScreen()};
};

} // namespace

TEST_F(HudOverlayScreensTest, ATrophyShowsForTwoSecondsWhileTheNextWaits)
{
    hud.QuickLoadBeforeWorld(false);
    MenuTrophy* trophies = hud.GetTrophyOverlay();
    ASSERT_NE(trophies, nullptr);
    EXPECT_FALSE(trophies->IsVisible());

    hud.ShowTrophy(3, 77);
    EXPECT_TRUE(trophies->IsVisible());
    EXPECT_EQ(Member("picture"), 3);
    EXPECT_EQ(trophies->GetTextId(), 77);
    // A second trophy while the first is up waits its turn.
    hud.ShowTrophy(5, 78);
    EXPECT_EQ(Member("picture"), 3);
    EXPECT_EQ(trophies->GetPopup().Queued(), 1u);

    hud.Update(1900);
    EXPECT_EQ(trophies->GetPopup().GetState(), HudTrophyPopup::kShown);
    hud.Update(100);
    EXPECT_EQ(trophies->GetPopup().GetState(), HudTrophyPopup::kHiding);
    EXPECT_EQ(trophies->getStatus(), MenuBase::kHiding) << "the screen plays its hiding";
}

TEST_F(HudOverlayScreensTest, ATrophyUnlockedInTheSettingsPopsUpOnceWithItsPictureAndText)
{
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.m_trophies.assign(4, {});
    settings.m_trophies[2].value2 = 91; // text id
    settings.m_trophies[2].value3 = 6;  // picture
    settings.UnlockTrophy(2);
    EXPECT_TRUE(settings.IsTrophyUnlocked(2)) << "without a HUD the unlock is only saved";
    hud.QuickLoadBeforeWorld(false);
    MenuTrophy* trophies = hud.GetTrophyOverlay();
    ASSERT_NE(trophies, nullptr);
    settings.UnlockTrophy(2);
    EXPECT_FALSE(trophies->IsVisible()) << "an unlocked trophy does not show again";

    settings.m_trophies[3].value2 = 92;
    settings.m_trophies[3].value3 = 7;
    settings.UnlockTrophy(3);
    EXPECT_TRUE(trophies->IsVisible());
    EXPECT_EQ(Member("picture"), 7);
    EXPECT_EQ(trophies->GetTextId(), 92);
    EXPECT_TRUE(settings.IsTrophyUnlocked(3));

    // A HUD that is gone is not called.
    TearDown();
    settings.m_trophies[1].value3 = 1;
    manager = std::make_unique<MenuManager>(&env);
    {
        Hud gone{hudtest::ReferenceScreen()};
        gone.SetMenuManager(manager.get());
        gone.QuickLoadBeforeWorld(false);
    }
    EXPECT_FALSE(settings.m_trophyNotice);
    settings.UnlockTrophy(1);
    EXPECT_TRUE(settings.IsTrophyUnlocked(1));
}

TEST_F(HudOverlayScreensTest, APickupsNoticeGoesToAFreeLabelAndALoadRegistersEachScreenOnce)
{
    hud.QuickLoadBeforeWorld(false);
    MenuAmmos* ammos = hud.GetAmmoOverlay();
    ASSERT_NE(ammos, nullptr);
    EXPECT_TRUE(ammos->IsVisible()) << "the notices' screen stays up";
    hud.ShowAmmos(1, 30);
    EXPECT_EQ(ammos->GetDisplayed(), 1);
    hud.ShowAmmos(8, 1);
    EXPECT_EQ(ammos->GetDisplayed(), 1) << "kind 8 shows nothing";

    // A second load of the same movie keeps the screens it has.
    hud.QuickLoadBeforeWorld(false);
    EXPECT_EQ(hud.GetAmmoOverlay(), ammos);
    EXPECT_EQ(manager->GetMenuInfo(kInGameMovie)->m_menus.size(), 5u) << "four overlays and the progress screen";
}

TEST_F(HudOverlayScreensTest, AMovieWithoutTheClipsHasNoOverlays)
{
    env.paths[kInGameMovie] = dir.Write("plain.swf", menutest::Text(menutest::ScreensMovie({{"menu_IGM", {9, 9, 9, 255}}})));
    hud.QuickLoadBeforeWorld(false);
    EXPECT_EQ(hud.GetTrophyOverlay(), nullptr);
    EXPECT_EQ(hud.GetAmmoOverlay(), nullptr);
    hud.ShowTrophy(1, 1);
    hud.ShowAmmos(1, 30);
    hud.Update(33);
}

TEST_F(HudOverlayScreensTest, ARadioLineStaysForItsTimeAndACheckpointReloadKeepsItAway)
{
    hud.QuickLoadBeforeWorld(false);
    MenuDialog* dialog = hud.GetDialogOverlay();
    ASSERT_NE(dialog, nullptr);
    hud.StartDialog(12);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(dialog->getStatus(), MenuBase::kShown);
    EXPECT_TRUE(dialog->GetLine().IsRunning());
    EXPECT_EQ(dialog->GetLine().GetDuration(), 3000) << "a short line";
    // The movie's own stop is the HUD's to decide.
    dialog->OnFSCommand("StopDialog", "");
    hud.Update(2999);
    EXPECT_TRUE(dialog->GetLine().IsRunning());
    hud.Update(1);
    EXPECT_FALSE(dialog->GetLine().IsRunning());
    EXPECT_EQ(dialog->getStatus(), MenuBase::kHiding);

    // A line cut by a checkpoint reload does not come back when the game resumes.
    hud.StartDialog(12);
    dialog->Pause();
    EXPECT_FALSE(dialog->IsVisible());
    hud.StartReloadCheckpoint();
    dialog->Unpause();
    EXPECT_FALSE(dialog->IsVisible());
    hud.StartDialog(12);
    dialog->Pause();
    dialog->Unpause();
    EXPECT_TRUE(dialog->IsVisible());
}

TEST_F(HudOverlayScreensTest, AMatchHasNoRadioDialog)
{
    env.paths[11220] = env.paths[kInGameMovie];
    hud.QuickLoadBeforeWorld(true);
    EXPECT_EQ(hud.GetDialogOverlay(), nullptr);
    EXPECT_NE(hud.GetTrophyOverlay(), nullptr);
    hud.StartDialog(12);
    // Nor an objective overlay: its text goes nowhere.
    EXPECT_EQ(hud.GetHintOverlay(), nullptr);
    hud.SetObjectiveText("");
}

TEST_F(HudOverlayScreensTest, AHintShowsForTenSecondsAndKeepsTheRadioQuiet)
{
    hud.QuickLoadBeforeWorld(false);
    MenuHUD* hints = hud.GetHintOverlay();
    MenuDialog* dialog = hud.GetDialogOverlay();
    ASSERT_NE(hints, nullptr);
    ASSERT_NE(dialog, nullptr);
    dialog->SetVisible(true);
    hud.ShowHint(5);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kShown);
    EXPECT_EQ(hints->getStatus(), MenuBase::kShown);
    EXPECT_FALSE(dialog->IsVisible()) << "the hint takes the dialog's place";
    hud.StartDialog(12);
    EXPECT_FALSE(dialog->GetLine().IsRunning()) << "no radio over a hint";

    hud.Update(9999);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kShown);
    hud.Update(1);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kHidden);
    EXPECT_TRUE(dialog->IsVisible());
    hud.StartDialog(12);
    EXPECT_TRUE(dialog->GetLine().IsRunning());

    // The hints setting off: none shows.
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.m_hints = false;
    hud.ShowHint(6);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kHidden);
    hud.ShowCheckPtHint();
    hud.HideCheckPtHint();
}

// Retried from a checkpoint, the player is not told of what he left behind: the hint up goes
// and stays gone past its time, the radio it hid kept away until its next line; the next hint
// shows again.
TEST_F(HudOverlayScreensTest, ACheckpointReloadTakesTheHintAway)
{
    hud.QuickLoadBeforeWorld(false);
    MenuHUD* hints = hud.GetHintOverlay();
    MenuDialog* dialog = hud.GetDialogOverlay();
    ASSERT_NE(hints, nullptr);
    ASSERT_NE(dialog, nullptr);
    dialog->SetVisible(true);
    hud.ShowHint(5);
    hud.Update(4000);
    ASSERT_EQ(hints->GetPanel().GetState(), HudHintPanel::kShown);
    ASSERT_FALSE(dialog->IsVisible());
    hud.StartReloadCheckpoint();
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kHidden);
    EXPECT_EQ(hints->getStatus(), MenuBase::kHiding);
    EXPECT_FALSE(dialog->IsVisible()) << "the radio came back with the reload";
    hud.EndReloadCheckpoint();
    hud.Update(10000);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kHidden);
    EXPECT_EQ(hints->getStatus(), MenuBase::kHiding);
    hud.StartDialog(12);
    EXPECT_TRUE(dialog->IsVisible()) << "no hint keeps the radio quiet after the reload";
    EXPECT_TRUE(dialog->GetLine().IsRunning());

    hud.ShowHint(6);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kShown);
    EXPECT_EQ(hints->getStatus(), MenuBase::kShown);
}

// The match's objective text: a text shows the overlay and plays its objective (the same text
// again is no change), the empty text stops and hides it.
TEST_F(HudOverlayScreensTest, AnObjectiveTextShowsTheOverlayAndTheEmptyTextStopsIt)
{
    hud.QuickLoadBeforeWorld(false);
    MenuHUD* hints = hud.GetHintOverlay();
    ASSERT_NE(hints, nullptr);
    static char const kText[] = "Hold the hill";
    hud.SetObjectiveText(kText);
    EXPECT_TRUE(hints->IsVisible());
    HudHintPanel played = hints->GetPanel();
    EXPECT_FALSE(played.StartObjective()) << "already played for this text";
    hud.SetObjectiveText("");
    EXPECT_FALSE(hints->IsVisible());
    HudHintPanel stopped = hints->GetPanel();
    EXPECT_TRUE(stopped.StartObjective()) << "stopped: the next text plays again";
    hud.SetObjectiveText(nullptr);
    EXPECT_FALSE(hints->IsVisible()) << "no text is the empty text";
}

// A hint after the player put the objective away is seen: the hint brings the screen back,
// while the objective's clip stays stopped at its first frame.
TEST_F(HudOverlayScreensTest, AHintAfterTheObjectiveWasPutAwayBringsTheScreenBackAlone)
{
    hud.QuickLoadBeforeWorld(false);
    MenuHUD* hints = hud.GetHintOverlay();
    ASSERT_NE(hints, nullptr);
    vecta::CharacterHandle const objective =
        manager->GetRoot(kInGameMovie)->find("HUD.mc_objective", vecta::CharacterHandle());
    ASSERT_TRUE(objective.isValid());
    static char const kText[] = "Take out the guard";
    hud.SetObjectiveText(kText);
    ASSERT_TRUE(hints->IsVisible());
    hints->StopObjective();
    ASSERT_FALSE(hints->IsVisible());
    int const stoppedAt = objective.getCurrentFrame();

    hud.ShowHint(5);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kShown);
    EXPECT_TRUE(hints->IsVisible()) << "the hint is seen";
    EXPECT_EQ(objective.getCurrentFrame(), stoppedAt) << "the objective stays put away";
    hud.Update(10000);
    EXPECT_EQ(hints->GetPanel().GetState(), HudHintPanel::kHidden);

    // The hints setting off: the screen stays as it was.
    hints->StopObjective();
    vntest::TempDir saves;
    GameSettings settings{saves.Path() + "/"};
    settings.m_hints = false;
    hud.ShowHint(6);
    EXPECT_FALSE(hints->IsVisible());
}

TEST_F(HudOverlayScreensTest, ATimedBarFillsItsClipByTheClockAndGoesAtACheckpointReload)
{
    std::uint32_t now = 1000;
    hud.SetProgressClock([&now] { return now; });
    hud.QuickLoadBeforeWorld(false);
    ProgressBarSWF* bar = hud.GetProgressBarSWF();
    ASSERT_NE(bar, nullptr);
    vecta::RuzoDA* movie = manager->GetRoot(kInGameMovie);
    vecta::CharacterHandle screen = movie->find("menu_ProgressBar", vecta::CharacterHandle());
    vecta::CharacterHandle clip = movie->find("topHealthBar", screen);
    EXPECT_FALSE(screen.isVisible()) << "hidden until a script starts it";
    EXPECT_FALSE(movie->find("RankPop", screen).isVisible());
    // The movie's bar keeps its fill in "TimeBarValue".
    ClipMember::Set(clip, "TimeBarValue", vecta::ASValue(0.0));
    auto fill = [&clip] {
        double v = -1;
        ClipMember::GetNumber(clip, "TimeBarValue", v);
        return v;
    };

    hud.StartProgressBar(4000);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_TRUE(bar->IsVisible(ProgressBar::kBoth));
    now += 1000;
    hud.Update(33);
    EXPECT_NEAR(fill(), 25.0, 0.01);
    EXPECT_NEAR(hud.GetProgressBar(), 25.0f, 0.01f);
    // Paused, it holds; frame times do not add up, the clock counts.
    hud.PauseProgressBar(true);
    now += 1000;
    hud.Update(33);
    EXPECT_NEAR(fill(), 25.0, 0.01);
    hud.PauseProgressBar(false);
    now += 5000;
    hud.Update(33);
    EXPECT_NEAR(fill(), 100.0, 0.01) << "never past full";

    hud.StartReloadCheckpoint();
    EXPECT_FALSE(screen.isVisible());
    EXPECT_FALSE(bar->IsRunning());
    EXPECT_NEAR(fill(), 0.0, 0.01);
    // A reversed bar (a match's) shows what is left; a clip holding no number is left alone.
    bar->Start(1000, 300, true);
    EXPECT_NEAR(fill(), 70.0, 0.01);
    ClipMember::Set(clip, "TimeBarValue", vecta::ASValue("full"));
    bar->SetValue(500);
    double v = -1;
    EXPECT_FALSE(ClipMember::GetNumber(clip, "TimeBarValue", v) && v == 50.0);
}

TEST_F(HudOverlayScreensTest, TheLogicalBoxIsTheHudMoviesWhenTheInGameMovieIsLetterboxed)
{
    // On 1024 x 600 the in-game movie keeps its 3:2 shape, centred (62 pixels each side); the
    // HUD movie is drawn from the screen's left edge. The controls' clips are placed in the HUD
    // movie, so the box is measured there: the screen's left edge is its x 0, where a touch
    // at the left edge lands in the control tree too.
    env.paths[11219] = dir.Write("hud.swf", menutest::Text(menutest::ScreensMovie({{"menu_newHUD", {9, 9, 9, 255}}})));
    Hud::Screen wide;
    wide.viewportWidth = 1024;
    wide.viewportHeight = 600;
    Hud game(wide);
    game.SetMenuManager(manager.get());
    game.QuickLoadBeforeWorld(false);
    game.LoadBeforeWorld(false);
    manager->Draw(0, 0, 1024, 600, false);
    float box[4] = {0, 0, 0, 0};
    ASSERT_TRUE(game.MeasureFlashLogicalBox(box));
    EXPECT_NEAR(box[0], 0.0f, 0.01f);
    EXPECT_NEAR(box[1], 0.0f, 0.01f);
    EXPECT_NEAR(box[2], 1024.0f * 640.0f / 600.0f, 0.5f) << "the screen's width in HUD units";
    EXPECT_NEAR(box[3], 640.0f, 0.01f);
    game.SetMenuManager(nullptr);
}
