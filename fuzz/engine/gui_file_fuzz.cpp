// Feeds arbitrary bytes as a GUI file to an environment over a null driver: elements of the
// types the default factory makes, their attribute blocks, the skin's block, unknown types and
// tags and deep nesting. Each input loads into an emptied tree.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/gui/environment/CGUIEnvironment.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One environment for the whole run; it stays reachable until exit.
    static lumora::gui::CGUIEnvironment* env = [] {
        auto* e = new lumora::gui::CGUIEnvironment(fuzzsupport::FileSystem(), fuzzsupport::NullDriver(), nullptr);
        e->grab();
        return e;
    }();
    env->loadGUI(fuzzsupport::MemoryFile(data, size, "fuzz.gui"), nullptr);
    // Lay out and draw what was made, then start the next input from an empty tree.
    env->drawAll();
    env->clear();
    return 0;
}
