#pragma once
// One level resource read whole into memory: the level readers parse many small fields, which
// would otherwise each be a read of the file.
#include "World/LevelData/LevelDataReader.h"

#include <cstddef>
#include <memory>
#include <string>

class LevelFile {
public:
    // what names the kind of file in the error ("object file", ...).
    LevelFile(int resId, char const* what);

    // False when the resource is unknown or does not open; Error() names it then.
    bool Valid() const { return m_valid; }
    std::string const& Error() const { return m_error; }
    // The resource's file ("data/...").
    std::string const& Name() const { return m_name; }
    // A reader at the start of the bytes.
    LevelDataReader Reader() const { return LevelDataReader(m_bytes.get(), static_cast<int>(m_size)); }

private:
    std::string m_name;
    std::string m_error;
    bool m_valid = false;
    // Not cleared before the read fills it.
    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_size = 0;
};
