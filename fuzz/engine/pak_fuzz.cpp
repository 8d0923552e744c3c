// PAK archive reader over arbitrary bytes: the directory parse, every member opened by index
// and by name, reads that must stay inside each member.
#include "ArchiveFuzz.h"
#include "lumora/io/CPakReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace lumora::io;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    boost::intrusive_ptr<IReadFile> file = fuzzsupport::MemoryFile(data, size);

    for (int options = 0; options < 4; ++options) {
        file->seek(0, false);
        boost::intrusive_ptr<CPakReader> reader(
            new CPakReader(file, options & 1, (options & 2) != 0, false));
        for (int i = 0; i < reader->getFileCount() && i < 64; ++i) {
            const SPakFileEntry* entry = reader->getFileInfo(i);
            std::string name = entry->fullName;
            if (reader->findFile(name.c_str()) < 0 && !(options & 2))
                std::abort();
            boost::intrusive_ptr<IReadFile> member = reader->openFile(i);
            if (!member)
                std::abort();
            fuzzsupport::ReadWholeMember(*member, size);
        }
        reader->openFile("a");
        reader->openFile("Maps\\Level1.BSP");
    }
    return 0;
}
