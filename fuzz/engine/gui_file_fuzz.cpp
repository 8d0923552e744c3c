// Feeds arbitrary bytes as a GUI file to an environment over a null driver: elements of the
// types the default factory makes, their attribute blocks, the skin's block, unknown types and
// tags and deep nesting. Each input loads into an emptied tree.
#include "lumora/gui/environment/CGUIEnvironment.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/video/driver/CNullDriver.h"
#include "vnf/io/Fs.h"

#include <cstdint>
#include <vector>

namespace {

using namespace lumora;

// One environment for the whole run; it stays reachable until exit.
struct Fixture {
    Fixture()
    {
        driver = new video::CNullDriver(static_cast<video::IDriverHost*>(nullptr));
        fileSystem = new io::CVnfFileSystem(fs);
        env = new gui::CGUIEnvironment(fileSystem, driver, nullptr);
    }
    vnf::Fs fs;
    boost::intrusive_ptr<video::IVideoDriver> driver;
    boost::intrusive_ptr<io::IFileSystem> fileSystem;
    boost::intrusive_ptr<gui::CGUIEnvironment> env;
};

Fixture& fixture()
{
    static Fixture* f = new Fixture();
    return *f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    std::vector<char> bytes(data, data + size);
    boost::intrusive_ptr<io::IReadFile> file(
        new io::CMemoryReadFile(bytes.data(), static_cast<long>(bytes.size()), "fuzz.gui", false, false));
    f.env->loadGUI(file, nullptr);
    // Lay out and draw what was made, then start the next input from an empty tree.
    f.env->drawAll();
    f.env->clear();
    return 0;
}
