// Numeric-name archive reader over arbitrary bytes: the table parse, every member opened in
// plain and pooled mode, and reads and seeks that must stay inside each member.
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CZipReader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace lumora::io;

// A broken rule ends in abort, which libFuzzer reports as a crash together with the input that
// caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    void* block = ::operator new(size + 1);
    if (size)
        std::memcpy(block, data, size);
    boost::intrusive_ptr<IReadFile> file =
        createMemoryReadFile(block, static_cast<long>(size), "fuzz", true);

    for (unsigned pooled = 0; pooled < 2; ++pooled) {
        boost::intrusive_ptr<CZipReader> reader(new CZipReader(file, true, true, pooled, false));
        // Declared after the reader, so it is released before the reader is.
        boost::intrusive_ptr<IReadFile> held;
        for (int i = 0; i < reader->getFileCount() && i < 64; ++i) {
            boost::intrusive_ptr<IReadFile> member = reader->openFile(i, "m");
            if (!member)
                std::abort();
            long memberSize = member->getSize();
            // No member may claim more bytes than the whole archive has.
            if (memberSize < 0 || memberSize > static_cast<long>(size))
                std::abort();
            unsigned char buffer[512];
            long total = 0;
            int n;
            while ((n = member->read(buffer, sizeof buffer)) > 0)
                total += n;
            // The reads must add up to exactly the stated size, neither short nor over.
            if (total != memberSize)
                std::abort();
            // For a 100-byte member the three seeks ask for positions 97, 50 and -60, and the last
            // must end at 0 rather than fail or go negative.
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
            // The archive may lack this name, so the result is ignored.
            reader->openFile(name);
        }
        // The last odd member may still be held here, so the release can run with a handle in use.
        reader->releaseUnusedPoolHandles();
    }
    return 0;
}
