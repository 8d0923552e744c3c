#pragma once
// Loading a sound file as a data source through the engine facade: streamed from the file,
// copied into memory, or decoded once to raw PCM; the decoder can come from the extension
// ("wav" 1, "ogg" 2, "mpc" 3, "adn" 4, any letter case). Every failure gives the invalid handle.
#include "audex/core/AudexTypes.h"
#include "audex/core/Handle.h"

namespace audex {

class AudexUtils {
public:
    static DataHandle LoadDataSourceFromFile(char const* path, int decoderType, int group);
    static DataHandle LoadDataSourceFromFileToRAM(char const* path, int decoderType, int group);
    static DataHandle LoadDataSourceFromFileAsRAW(char const* path, int decoderType, int group);
    // Bit 16: asynchronous, the low 16 bits choose the preparation; else 1 (bit 0) copies into
    // memory, exactly 2 decodes to raw, anything else streams.
    static DataHandle LoadDataSourceFromFileEx(char const* path, int decoderType,
                                               AudexSourceLoadingFlags flags, int group);
    static DataHandle LoadDataSourceFromFileAutoDetectDecoder(char const* path, int group);
    static DataHandle LoadDataSourceFromFileAutoDetectDecoderEx(char const* path, int group,
                                                                AudexSourceLoadingFlags flags,
                                                                DataHandleUserData* userData);
    // The decoder type for the path's extension, -1 when there is none.
    static int DecoderTypeFromExtension(char const* path);
};

} // namespace audex
