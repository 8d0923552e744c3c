#pragma once
// A data folder holding one generated level (descriptor, scene files, grids, object files,
// metatypes, campaign and kill-chain tables) with its resource table loaded, as the game finds
// it when a level is chosen.
#include "gameplay/data/GameDataFolder.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/FileManager.h"
#include "vntools/LevelFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace gametest {

namespace gd = vntools::gamedata;

class LevelFolder {
public:
    explicit LevelFolder(gd::LevelOptions const& options = {}) : m_level(gd::GenerateLevel(options))
    {
        std::string error;
        m_written = gd::WriteLevel(m_folder.Path(), m_level, &error) && FileManager::Init();
        EXPECT_TRUE(m_written) << error << FileManager::LastError();
    }

    bool Written() const { return m_written; }
    gd::GeneratedLevel const& Level() const { return m_level; }
    int Id(std::string const& fileName) const { return m_level.ids.at(gd::ShortName(fileName)); }
    int DescriptorId() const { return m_level.ids.at(m_level.descriptorName); }
    // The stored file of a level file ("m1_light.lsdb" and so on).
    std::string PathOf(std::string const& fileName) const
    {
        return m_folder.Stored("data/" + fileName, gd::Storage::Plain);
    }
    void Remove(std::string const& fileName) const { std::filesystem::remove(PathOf(fileName)); }
    void Replace(std::string const& fileName, std::string const& bytes) const
    {
        m_folder.Write("data/" + fileName, bytes);
    }
    std::string const& Path() const { return m_folder.Path(); }

private:
    GameDataFolder m_folder;
    gd::GeneratedLevel m_level;
    bool m_written = false;
};

// A stream over bytes, as the readers see a resource.
class BytesStream {
public:
    explicit BytesStream(std::string bytes) : m_bytes(std::move(bytes)), m_buffer(1, static_cast<int>(m_bytes.size()), m_bytes.data()), m_stream(m_buffer, DataStream::kLittleEndian) {}
    DataStream& Stream() { return m_stream; }
    int Position() const { return m_stream.Tell(); }

private:
    std::string m_bytes;
    BufferStream m_buffer;
    DataStream m_stream;
};

} // namespace gametest
