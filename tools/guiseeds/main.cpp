// vnguiseeds <directory>: saves a few GUIs with the environment, as fuzz seeds: nested static
// texts and edit boxes under a skin's attribute block, a GUI without a skin, an empty one, and
// one holding every kind of widget with items, pages, columns and sub-menus.
#include "lumora/gui/environment/CGUIEnvironment.h"
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUICheckBox.h"
#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/controls/IGUIScrollBar.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/gui/windows/IGUIColorSelectDialog.h"
#include "lumora/gui/controls/IGUIComboBox.h"
#include "lumora/gui/menus/IGUIContextMenu.h"
#include "lumora/gui/windows/IGUIFileOpenDialog.h"
#include "lumora/gui/controls/IGUIImage.h"
#include "lumora/gui/controls/IGUIInOutFader.h"
#include "lumora/gui/controls/IGUIListBox.h"
#include "lumora/gui/controls/IGUIMeshViewer.h"
#include "lumora/gui/controls/IGUISpinBox.h"
#include "lumora/gui/controls/IGUITabControl.h"
#include "lumora/gui/controls/IGUITable.h"
#include "lumora/gui/menus/IGUIToolBar.h"
#include "lumora/gui/windows/IGUIWindow.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

using namespace lumora;

namespace {

// Holds the file system and the null driver that the seeds share, while save makes a fresh
// environment per call. Members are built in declaration order, so Fs must stay above FileSystem,
// whose constructor argument it is.
struct Seeds {
    // The cast gives the null pointer a type, which settles the choice of driver constructor: the
    // one that takes a host pointer gets no host.
    Seeds()
        : Driver(new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr))), FileSystem(new io::CVnfFileSystem(Fs))
    {
    }

    // Builds one GUI through the callback and writes it under dir, which must exist by then; main
    // creates it first. The new environment per call keeps widgets and skin changes of one seed
    // out of the next.
    bool save(const std::filesystem::path& dir, const char* name,
              const std::function<void(gui::CGUIEnvironment&)>& build)
    {
        boost::intrusive_ptr<gui::CGUIEnvironment> env(new gui::CGUIEnvironment(FileSystem, Driver, nullptr));
        build(*env);
        // The temporary string lives until the end of this full expression, so the pointer from
        // c_str() stays valid for the whole call.
        return env->saveGUI((dir / name).string().c_str());
    }

    vnf::Fs Fs;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
};

} // namespace

int main(int argc, char** argv)
{
    // argc counts the program name too, so 2 means exactly one argument. Wrong usage exits with 2,
    // a failed write with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnguiseeds <directory>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // A directory that already exists is no error here; a real failure throws, since no error_code
    // is passed.
    std::filesystem::create_directories(dir);
    Seeds seeds;
    bool ok = seeds.save(dir, "texts.gui", [](gui::CGUIEnvironment& env) {
        auto outer = env.addStaticText(L"outer text", {10, 10, 300, 100}, true, true, nullptr, 1, true);
        outer->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_LOWERRIGHT);
        // The box gets outer as its parent and so nests one level deeper, while the text added
        // after it is given no parent.
        auto box = env.addEditBox(L"typed", {5, 5, 100, 30}, true, outer.get(), 2);
        box->setMultiLine(true);
        box->setMax(40);
        env.addStaticText(L"second", {0, 200, 50, 220}, false, false, nullptr, 3);
    });
    // save stands left of && so that it runs even after an earlier seed has failed; with the
    // operands swapped, one failure would skip the rest. The earlier result still counts.
    ok = seeds.save(dir, "no_skin.gui", [](gui::CGUIEnvironment& env) {
        env.setSkin(nullptr);
        env.addEditBox(L"alone", {0, 0, 80, 20});
    }) && ok;
    ok = seeds.save(dir, "widgets.gui", [](gui::CGUIEnvironment& env) {
        auto push = env.addButton({10, 10, 90, 30}, nullptr, 4, L"push", L"tip");
        push->setIsPushButton(true);
        push->setPressed(true);
        push->setDrawBorder(false);
        env.addCheckBox(true, {10, 40, 120, 60}, nullptr, 5, L"check");
        auto bar = env.addScrollBar(true, {10, 70, 210, 86}, nullptr, 6);
        // The maximum is raised before the position is set, so 42 lies inside the range whatever
        // the bar started with.
        bar->setMax(300);
        bar->setPos(42);
        bar->setSmallStep(3);
        env.addScrollBar(false, {220, 10, 236, 200});
    }) && ok;
    ok = seeds.save(dir, "all_widgets.gui", [](gui::CGUIEnvironment& env) {
        auto window = env.addWindow({10, 10, 300, 200}, false, L"window", nullptr, 20);
        auto list = env.addListBox({10, 30, 150, 150}, window.get(), 21, true);
        for (const wchar_t* item : {L"one", L"two", L"three"})
            list->addItem(item);
        // Items count from 0, so index 2 is "three", the last one added; the loop above has to run
        // first.
        list->setItemOverrideColor(2, video::SColor(255, 200, 0, 0));
        auto combo = env.addComboBox({160, 30, 280, 50}, window.get(), 22);
        combo->addItem(L"red");
        combo->addItem(L"green");
        auto spin = env.addSpinBox(L"1.5", {160, 60, 280, 80}, window.get(), 23);
        spin->setRange(-5, 5);
        spin->setDecimalPlaces(2);
        auto tabs = env.addTabControl({310, 10, 600, 200}, nullptr, true, true, 24);
        tabs->addTab(L"First");
        // The second page is kept because the button below goes into it; the first page stays
        // empty.
        auto page = tabs->addTab(L"Second");
        env.addButton({10, 10, 90, 30}, page.get(), 25, L"in a page");
        auto table = env.addTable({10, 210, 300, 400}, nullptr, 26, true);
        table->addColumn(L"Name");
        table->addColumn(L"Score");
        for (int r = 0; r < 3; ++r) {
            // The row is added before its cells are filled: row r must exist when setCellText
            // names it, and so must columns 0 and 1.
            table->addRow(r);
            table->setCellText(r, 0, L"player");
            table->setCellText(r, 1, L"10");
        }
        auto menu = env.addMenu(nullptr, 27);
        // The next lines use getSubMenu(0) without a test, so this first item has to be created
        // together with its sub-menu.
        menu->addItem(L"File", 1, true, true);
        menu->getSubMenu(0)->addItem(L"Open", 2);
        menu->getSubMenu(0)->addSeparator();
        env.addToolBar(nullptr, 28)->addButton(3, L"tool");
        env.addImage({310, 210, 400, 300}, nullptr, 29, L"image");
        env.addInOutFader(nullptr, nullptr, 30);
        env.addMeshViewer({410, 210, 500, 300}, nullptr, 31);
        env.addMessageBox(L"Note", L"A message", false, 3, nullptr, 32);
        env.addContextMenu({0, 0, 100, 100}, nullptr, 33)->addItem(L"Pop", 4);
        env.addFileOpenDialog(L"Open", true, nullptr, 34);
        env.addColorSelectDialog(L"Colour", false, nullptr, 35);
    }) && ok;
    ok = seeds.save(dir, "burning_skin.gui", [](gui::CGUIEnvironment& env) {
        // The skin is created by the same environment that then uses it, and no widget is added,
        // so this seed differs from an empty GUI by its skin.
        env.setSkin(env.createSkin(gui::EGST_BURNING_SKIN));
    }) && ok;
    // One failed seed is enough for exit code 1, though the other files may well have been
    // written.
    if (!ok) {
        std::fprintf(stderr, "vnguiseeds: could not write the seeds\n");
        return 1;
    }
    return 0;
}
