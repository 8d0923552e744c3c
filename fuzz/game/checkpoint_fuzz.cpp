// Checkpoint files over arbitrary bytes: a record is read whole or refused, and a record read
// writes back to the same bytes.
#include "Level/CheckPointRecord.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    CheckPointRecord record;
    std::string why;
    if (!CheckPointRecord::Read(bytes, record, why))
        return 0;
    // Booleans read as any non-zero byte and the play time may be a NaN: compare what is written.
    std::string const written = record.Write();
    CheckPointRecord again;
    if (!CheckPointRecord::Read(written, again, why) || again.Write() != written || written.size() != size)
        std::abort();
    return 0;
}
