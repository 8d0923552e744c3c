// On Mesa, read back what the player sees of the start-up: the white progress bar grows frame
// by frame along the bottom of the screen (static texts of the engine GUI, which keeps them), and
// the frames after it clear to black whatever colour the state reports.
#include "gameplay/app/StartedGame.h"

#include "App/iZul.h"
#include "Menus/MenuManager.h"
#include "Menus/MenuTextKeyboard.h"
#include "Scene/Manager/CustomSceneManager.h"

#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/environment/IGUIEnvironment.h"

#include <GLES2/gl2.h>
#include "support/MesaPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Pixel = std::array<int, 3>;

// Screen rows count from the top, OpenGL rows from the bottom.
Pixel ReadPixel(int x, int y)
{
    return vntest::ReadScreenPixel(x, y);
}

struct Frame {
    int flags;              // of the swap that presented it
    std::vector<int> row;   // brightness (red) along the bar's row, every 4 pixels
    Pixel centre;
    Pixel belowBar;
};

std::vector<Frame> gFrames;

void Capture(int flags)
{
    Frame f;
    f.flags = flags;
    for (int x = 2; x < 1024; x += 4)
        f.row.push_back(ReadPixel(x, 505)[0]);
    f.centre = ReadPixel(512, 300);
    f.belowBar = ReadPixel(50, 520);
    gFrames.push_back(f);
}

// The right edge of the white run that starts at the left of the row (0 for none).
int BarEnd(Frame const& f)
{
    int end = 0;
    for (std::size_t i = 0; i < f.row.size() && f.row[i] > 240; ++i)
        end = static_cast<int>(i) * 4 + 2;
    return end;
}

// The game, reporting a red clear colour from its state.
class MesaGame : public iZul {
public:
    bool GetClearColor(lumora::video::SColor& colour) override
    {
        colour = lumora::video::SColor(255, 255, 0, 0);
        return true;
    }
};

iZul* MakeMesaGame()
{
    return new MesaGame;
}

TEST(ApplicationMesa, ProgressBarGrowsThenFramesClearToBlack)
{
    gFrames.clear();
    Application::SwapObserver const oldObserver = Application::SetSwapObserver(&Capture);
    bool const ready = apptest::WithStartedGame([](iZul& game) {
        game.Update();
        // The bars are the engine GUI's static texts: its pass, on while debug information
        // shows, draws them again.
        game.SetShowDebugInfo(true);
        game.Update();
    }, MakeMesaGame);
    Application::SetSwapObserver(oldObserver);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";

    // Start-up steps 2 to 8 draw eight bars (step 5 two), then three regular frames and one with
    // debug information.
    ASSERT_EQ(gFrames.size(), 8u + 3u + 1u);
    Frame const withGui = gFrames.back();
    gFrames.pop_back();
    EXPECT_GE(BarEnd(withGui), 1020) << "the GUI keeps the start-up's bars";
    EXPECT_EQ(withGui.belowBar, (Pixel{0, 0, 0}));
    int const expected[] = {100, 300, 400, 500, 700, 824, 924, 1024};
    int previous = 0;
    for (int i = 0; i < 8; ++i) {
        Frame const& f = gFrames[static_cast<std::size_t>(i)];
        SCOPED_TRACE("bar " + std::to_string(i));
        EXPECT_EQ(f.flags, 7);
        int const end = BarEnd(f);
        EXPECT_GE(end, expected[i] - 4);
        EXPECT_LE(end, expected[i]);
        EXPECT_GT(end, previous) << "the bar grows";
        previous = end;
        EXPECT_EQ(f.centre, (Pixel{0, 0, 0})) << "nothing but the bar";
        EXPECT_EQ(f.belowBar, (Pixel{0, 0, 0})) << "the bar is 10 pixels high";
    }
    for (std::size_t i = 8; i < gFrames.size(); ++i) {
        Frame const& f = gFrames[i];
        SCOPED_TRACE("frame " + std::to_string(i - 8));
        EXPECT_EQ(f.flags, 0);
        EXPECT_EQ(BarEnd(f), 0) << "the frame clears the bars away";
        EXPECT_EQ(f.centre, (Pixel{0, 0, 0})) << "black, not the state's red";
    }
}

// Debug drawing queued during a frame shows on that frame's screen, over the state's layers,
// and the queue is empty afterwards.
std::vector<Pixel> gDebugRow;

void CaptureDebugRow(int)
{
    gDebugRow.clear();
    for (int y = 97; y <= 103; ++y)
        gDebugRow.push_back(ReadPixel(200, y));
}

TEST(ApplicationMesa, QueuedDebugDrawingIsDrawnAndFlushedByTheFrame)
{
    bool queued = false;
    std::size_t left2D = 1, left3D = 1;
    gDebugRow.clear();
    bool const ready = apptest::WithStartedGame([&](iZul& game) {
        if (CustomSceneManager* scene = CustomSceneManager::Get()) {
            queued = true;
            // A green line across row 100 and a 3D box somewhere off the view.
            scene->RenderDebug(lumora::core::line2d<float>(50.0f, 100.0f, 400.0f, 100.0f), lumora::video::SColor(255, 0, 255, 0));
            scene->RenderDebug(lumora::core::aabbox3df(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), lumora::video::SColor(255, 0, 0, 255));
            Application::SwapObserver const oldObserver = Application::SetSwapObserver(&CaptureDebugRow);
            game.Update();
            Application::SetSwapObserver(oldObserver);
            left2D = scene->GetDebugItems2D().size();
            left3D = scene->GetDebugItems3D().size();
        }
    }, MakeMesaGame);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(queued) << "the game has its scene manager";
    EXPECT_EQ(left2D, 0u);
    EXPECT_EQ(left3D, 0u);
    ASSERT_FALSE(gDebugRow.empty()) << "the frame was presented";
    bool green = false;
    for (Pixel const& p : gDebugRow)
        green = green || (p[1] > 200 && p[0] < 50 && p[2] < 50);
    EXPECT_TRUE(green) << "the queued line is on the screen";
}

// While the menus' keyboard is up, the frame puts the engine's edit box, focused, at the
// keyboard's rectangle with the first 16 typed characters, masked for a password; once the
// edit ends the box is hidden and loses the focus.
TEST(ApplicationMesa, TheMenusKeyboardShowsItsTextInAFocusedEditBoxUntilTheEditEnds)
{
    struct Seen {
        bool focused = false, password = false, visible = false;
        std::wstring text;
        lumora::core::rect<int> at;
        bool focusAfter = true, visibleAfter = true;
    };
    struct Case {
        int type;
        char const* text;
        wchar_t const* shown;
    } const cases[] = {{MenuTextKeyboard::kEmail, "abcdefghijklmnopqrst", L"abcdefghijklmnop"},
                       {MenuTextKeyboard::kPassword, "secret", L"secret"},
                       {MenuTextKeyboard::kPlain, "", L""}};
    std::vector<Seen> seen;
    bool menus = false;
    bool const ready = apptest::WithStartedGame([&](iZul& game) {
        lumora::gui::IGUIEnvironment* gui = game.GetDevice() ? game.GetDevice()->getGUIEnvironment() : nullptr;
        menus = MenuManager::s_instance && gui;
        for (Case const& c : cases) {
            if (!menus)
                break;
            MenuTextKeyboard& keyboard = MenuManager::s_instance->GetEnvironment().GetKeyboard();
            keyboard.m_type = c.type;
            keyboard.m_x = 100;
            keyboard.m_y = 120;
            keyboard.m_width = 300;
            keyboard.m_height = 40;
            keyboard.SetKeyboardText(c.text);
            keyboard.ShowKeyboard();
            game.Update();
            Seen s;
            auto* box = dynamic_cast<lumora::gui::IGUIEditBox*>(gui->getFocus());
            s.focused = box != nullptr;
            if (box) {
                s.password = box->isPasswordBox();
                s.visible = box->isVisible();
                s.text = box->getText();
                s.at = box->getAbsolutePosition();
            }
            keyboard.OnKey(MenuTextKeyboard::kKeyEnter);
            game.Update();
            s.focusAfter = gui->getFocus() != nullptr;
            s.visibleAfter = box && box->isVisible();
            seen.push_back(s);
        }
    }, MakeMesaGame);
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
    ASSERT_TRUE(menus) << "the game has its menus and the engine's GUI";
    ASSERT_EQ(seen.size(), std::size(cases));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Seen const& s = seen[i];
        SCOPED_TRACE(cases[i].text);
        ASSERT_TRUE(s.focused) << "no edit box has the focus";
        EXPECT_TRUE(s.visible);
        EXPECT_EQ(s.password, cases[i].type == MenuTextKeyboard::kPassword);
        EXPECT_EQ(s.text, cases[i].shown);
        EXPECT_EQ(s.at, lumora::core::rect<int>(100, 120, 400, 160));
        EXPECT_FALSE(s.focusAfter) << "the box kept the focus after the edit";
        EXPECT_FALSE(s.visibleAfter) << "the box stayed after the edit";
    }
}

} // namespace
