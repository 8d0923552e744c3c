#pragma once
// One level resource read whole into memory and offered as a little-endian DataStream: the level
// readers parse many small fields, which would otherwise each be a read of the file.
#include "Data/BufferStream.h"
#include "Data/DataStream.h"

#include <memory>
#include <string>
#include <vector>

class LevelFile {
public:
    // what names the kind of file in the error ("object file", ...).
    LevelFile(int resId, char const* what);
    LevelFile(LevelFile const&) = delete;
    LevelFile& operator=(LevelFile const&) = delete;

    // False when the resource is unknown or does not open; Error() names it then.
    bool Valid() const { return m_valid; }
    std::string const& Error() const { return m_error; }
    // The resource's file ("data/...").
    std::string const& Name() const { return m_name; }
    DataStream& Stream() { return m_stream; }

private:
    std::string m_name;
    std::string m_error;
    bool m_valid = false;
    std::vector<unsigned char> m_bytes;
    BufferStream m_buffer;
    DataStream m_stream;
};
