#pragma once
// Enumerations shared by buffers and textures: the kind of a buffer, how its contents are
// expected to change, and the one numbering of mapping accesses (0 and 1 read, 2 and 3
// write-only and read-write preferring a device mapping, 4 and 5 write-only and read-write on
// the client copy).
namespace lumora::video {

enum E_BUFFER_TYPE : unsigned char {
    EBT_VERTEX = 0,
    EBT_INDEX = 1,
    EBT_PIXEL_PACK = 2,
    EBT_PIXEL_UNPACK = 3,
    EBT_TEXTURE_REFERENCE = 4,
    EBT_VERTEX_STATE_COLLECTION = 5,
    EBT_COUNT
};

// EBU_NONE has no display name: a buffer in client memory only, never marked for upload.
enum E_BUFFER_USAGE : unsigned char {
    EBU_STATIC = 0,
    EBU_DYNAMIC = 1,
    EBU_STREAM = 2,
    EBU_SYSTEM = 3,
    EBU_NONE = 4
};

enum E_BUFFER_READ_MAP_ACCESS : unsigned char {
    EBRMA_READ = 0,
    EBRMA_READ_CLIENT = 1
};

enum E_BUFFER_MAP_ACCESS : unsigned char {
    EBMA_WRITE = 2,
    EBMA_READ_WRITE = 3,
    EBMA_WRITE_CLIENT = 4,
    EBMA_READ_WRITE_CLIENT = 5
};

const char* const* getStringsInternal(E_BUFFER_TYPE*);
const char* const* getStringsInternal(E_BUFFER_USAGE*);

} // namespace lumora::video
