// Numeric-name archive reader over arbitrary bytes: the table parse, every member opened in
// plain and pooled mode, and reads and seeks that must stay inside each member.
#include "ArchiveFuzz.h"
#include "lumora/io/CZipReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace lumora::io;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    boost::intrusive_ptr<IReadFile> file = fuzzsupport::MemoryFile(data, size);

    for (unsigned pooled = 0; pooled < 2; ++pooled) {
        boost::intrusive_ptr<CZipReader> reader(new CZipReader(file, true, true, pooled, false));
        boost::intrusive_ptr<IReadFile> held;
        for (int i = 0; i < reader->getFileCount() && i < 64; ++i) {
            boost::intrusive_ptr<IReadFile> member = reader->openFile(i, "m");
            if (!member)
                std::abort();
            long memberSize = fuzzsupport::ReadWholeMember(*member, size);
            member->seek(-3, true);
            member->seek(memberSize / 2, false);
            member->seek(-memberSize - 10, true);
            if (member->getPos() != 0)
                std::abort();
            if (i % 2)
                held = member; // pooled members overlapping in time
        }
        char name[16];
        for (unsigned id = 0; id < 4; ++id) {
            std::snprintf(name, sizeof name, "d/%u.bin", id);
            reader->openFile(name);
        }
        reader->releaseUnusedPoolHandles();
    }
    return 0;
}
