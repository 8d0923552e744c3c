// vnguiseeds <directory>: saves a few GUIs with the environment, as fuzz seeds: nested static
// texts and edit boxes under a skin's attribute block, a GUI without a skin, and an empty one.
#include "lumora/gui/CGUIEnvironment.h"
#include "lumora/gui/IGUIButton.h"
#include "lumora/gui/IGUICheckBox.h"
#include "lumora/gui/IGUIEditBox.h"
#include "lumora/gui/IGUIScrollBar.h"
#include "lumora/gui/IGUIStaticText.h"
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

struct Seeds {
    Seeds()
        : Driver(new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr))), FileSystem(new io::CVnfFileSystem(Fs))
    {
    }

    bool save(const std::filesystem::path& dir, const char* name,
              const std::function<void(gui::CGUIEnvironment&)>& build)
    {
        boost::intrusive_ptr<gui::CGUIEnvironment> env(new gui::CGUIEnvironment(FileSystem, Driver, nullptr));
        build(*env);
        return env->saveGUI((dir / name).string().c_str());
    }

    vnf::Fs Fs;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnguiseeds <directory>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Seeds seeds;
    bool ok = seeds.save(dir, "texts.gui", [](gui::CGUIEnvironment& env) {
        auto outer = env.addStaticText(L"outer text", {10, 10, 300, 100}, true, true, nullptr, 1, true);
        outer->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_LOWERRIGHT);
        auto box = env.addEditBox(L"typed", {5, 5, 100, 30}, true, outer.get(), 2);
        box->setMultiLine(true);
        box->setMax(40);
        env.addStaticText(L"second", {0, 200, 50, 220}, false, false, nullptr, 3);
    });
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
        bar->setMax(300);
        bar->setPos(42);
        bar->setSmallStep(3);
        env.addScrollBar(false, {220, 10, 236, 200});
    }) && ok;
    ok = seeds.save(dir, "burning_skin.gui", [](gui::CGUIEnvironment& env) {
        env.setSkin(env.createSkin(gui::EGST_BURNING_SKIN));
    }) && ok;
    if (!ok) {
        std::fprintf(stderr, "vnguiseeds: could not write the seeds\n");
        return 1;
    }
    return 0;
}
