/*
 * Turns file paths into engine data sources: streamed from disk, held whole in RAM, converted to
 * raw, or loaded asynchronously. LoadDataSourceFromFileEx picks the route from the flags and
 * passes the call to the matching loader. The auto-detecting variants first derive the decoder
 * type from the file extension and then join the same paths. Failures found here come back as a
 * default DataHandle, not as an error code.
 */
#include "audex/files/AudexUtils.h"

#include <algorithm>
#include <cstring>

#include "audex/core/AudexEngine.h"
#include "audex/core/AudexLog.h"
#include "audex/core/AudexNew.h"
#include "audex/core/StreamMemoryBuffer.h"
#include "audex/files/FileSystemInterface.h"

namespace audex {

namespace {
constexpr int kFileStreamType = 1;
constexpr int kMemoryStreamType = 0;
constexpr int kReadPiece = 65536;
} // namespace

DataHandle AudexUtils::LoadDataSourceFromFile(char const* path, int decoderType, int group)
{
    AudexEngine* engine = AudexEngine::GetAudexEngine();
    if (!engine || !path)
        return DataHandle();
    // The same engine argument carries a path for file streams and a StreamMemoryBufferParams for
    // memory streams, so the constness of the path has to be cast away.
    return engine->LoadDataSource(kFileStreamType, const_cast<char*>(path), decoderType, nullptr, group);
}

DataHandle AudexUtils::LoadDataSourceFromFileToRAM(char const* path, int decoderType, int group)
{
    FileSystemInterface* fs = FileSystemInterface::GetInstance();
    AudexEngine* engine = AudexEngine::GetAudexEngine();
    if (!fs || !engine || !path)
        return DataHandle();
    FileInterface* file = fs->OpenFile(path, AudexFileAccess_Read);
    if (!file)
        return DataHandle();
    // A failed seek becomes -1, so unreadable and empty files leave through the same size check.
    // The seek back to 0 matters as well: without it the reads would begin at the end.
    int size = file->Seek(0, 2) == 0 ? file->Tell() : -1;
    if (size <= 0 || file->Seek(0, 0) != 0) {
        fs->CloseFile(file);
        return DataHandle();
    }
    auto* buffer = static_cast<unsigned char*>(AudexAlloc(static_cast<size_t>(size)));
    if (!buffer) {
        fs->CloseFile(file);
        return DataHandle();
    }
    int done = 0;
    while (done < size) {
        // An item size of 1 makes the result a byte count. With full reads, a file of 150000 bytes
        // arrives as 65536, 65536 and 18928.
        int n = file->Read(buffer + done, 1, std::min(size - done, kReadPiece));
        if (n <= 0)
            break;
        done += n;
    }
    fs->CloseFile(file);
    // A short read would hand uninitialised bytes to the decoder as sound.
    if (done != size) {
        Log(2, "Could not read %s: %d of %d bytes\n", path, done, size);
        AudexFree(buffer);
        return DataHandle();
    }
    // The parameter block is a local, so its address is valid only until this function returns.
    StreamMemoryBufferParams params{buffer, size, false, true};
    return engine->LoadDataSource(kMemoryStreamType, &params, decoderType, nullptr, group);
}

DataHandle AudexUtils::LoadDataSourceFromFileAsRAW(char const* path, int decoderType, int group)
{
    AudexEngine* engine = AudexEngine::GetAudexEngine();
    if (!engine)
        return DataHandle();
    DataHandle streamed = LoadDataSourceFromFile(path, decoderType, group);
    if (streamed.GetId() == -1)
        return DataHandle();
    return engine->ConvertToRawSource(streamed);
}

DataHandle AudexUtils::LoadDataSourceFromFileEx(char const* path, int decoderType,
                                                AudexSourceLoadingFlags flags, int group)
{
    int const f = static_cast<int>(flags);
    // The asynchronous bit is tested first and wins over the low bits, which are passed on to the
    // engine: 0x10001 starts an asynchronous load with flags 1 and does not enter the RAM branch
    // below.
    if (f & 0x10000) {
        AudexEngine* engine = AudexEngine::GetAudexEngine();
        if (!engine || !path)
            return DataHandle();
        return engine->LoadDataSourceAsync(kFileStreamType, const_cast<char*>(path), decoderType,
                                           nullptr, group, f & 0xFFFF);
    }
    // Bit 0 is tested as a mask but 2 as an exact value. So 3 loads to RAM, 2 converts to raw, and
    // 6 falls through to plain streaming.
    if (f & 1)
        return LoadDataSourceFromFileToRAM(path, decoderType, group);
    if (f == 2)
        return LoadDataSourceFromFileAsRAW(path, decoderType, group);
    return LoadDataSourceFromFile(path, decoderType, group);
}

// Returns the one-based position in kTable, or -1 if there is no match. "music/Theme.OGG" yields
// "ogg", the second entry, and so 2. Reordering the table changes the decoder numbers.
int AudexUtils::DecoderTypeFromExtension(char const* path)
{
    if (!path)
        return -1;
    char const* dot = std::strrchr(path, '.');
    if (!dot)
        return -1;
    char ext[8] = {};
    size_t length = std::strlen(dot + 1);
    // At most seven characters fit, which leaves the last zero of the array as terminator for
    // strcmp.
    if (length >= sizeof ext)
        return -1;
    for (size_t i = 0; i < length; ++i) {
        char c = dot[1 + i];
        ext[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    static char const* const kTable[] = {"wav", "ogg", "mpc", "adn"};
    for (int i = 0; i < 4; ++i)
        if (std::strcmp(ext, kTable[i]) == 0)
            return i + 1;
    return -1;
}

DataHandle AudexUtils::LoadDataSourceFromFileAutoDetectDecoder(char const* path, int group)
{
    int type = DecoderTypeFromExtension(path);
    if (type < 0)
        return DataHandle();
    return LoadDataSourceFromFile(path, type, group);
}

DataHandle AudexUtils::LoadDataSourceFromFileAutoDetectDecoderEx(char const* path, int group,
                                                                 AudexSourceLoadingFlags flags,
                                                                 DataHandleUserData*)
{
    int type = DecoderTypeFromExtension(path);
    if (type < 0)
        return DataHandle();
    return LoadDataSourceFromFileEx(path, type, flags, group);
}

} // namespace audex
