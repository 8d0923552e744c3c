// Saved games over arbitrary bytes: a file either is refused or reads into a record that saves
// and reads back to the same bytes.
#include "Data/SavedGame.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    SavedGame saved;
    std::string why;
    if (SavedGame::Read(bytes, saved, why) != SavedGame::Result::Read)
        return 0;
    std::string const written = saved.Write();
    SavedGame again;
    if (SavedGame::Read(written, again, why) != SavedGame::Result::Read || again.Write() != written)
        std::abort();
    return 0;
}
