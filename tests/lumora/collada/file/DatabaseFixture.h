/*
 * Gives the database tests their common ground: byte access to written images, a log they can
 * search, and a resource cache over a temporary folder. Write serialises a database into Data,
 * whose file system TestDevice installs as its own, and the cache reads through that device.
 * Messages logged on the way end up in the Messages object that LogCapture puts in place of the
 * global logger. The order of CacheTest's members matters, since each later one builds on those
 * before it.
 */
#pragma once
// What the scene database tests share: images in memory, and a cache over a temporary data
// folder reached through the engine's file system.
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/file/CResFileReader.h"
#include "lumora/device/IDevice.h"
#include "lumora/io/ArchiveFixtures.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "vntools/LsdbSamples.h"
#include "vntools/LsdbWriter.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace lsdbtest {

using namespace lumora;
using namespace lumora::collada;

// Reads a little-endian word whatever the host's byte order: bytes 37 03 00 00 give 0x337. The
// cast to unsigned char stops a byte of 0x80 or more from being sign-extended over the rest.
// Reading past the end throws from at().
inline std::uint32_t Word(const std::string& bytes, std::uint32_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::uint32_t>(i)));
    return v;
}

// The inverse of Word, low byte first. It overwrites in place and never grows the string, so
// offsets elsewhere in the image stay valid.
inline void SetWord(std::string& bytes, std::uint32_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + static_cast<std::uint32_t>(i)) = static_cast<char>(v >> (8 * i));
}

// Loads bytes through the reader path (no cache, no shared file).
inline int LoadImage(res::File& image, const std::string& bytes,
                     const res::File::DependencyLoader& dependency = {})
{
    CResFileReader reader(iotest::MemoryFile(bytes, "image.lsdb"));
    return image.Init(&reader, dependency);
}

// Keeps every engine message, formatted, with its level, while it lives.
class Messages : public ILogger {
public:
    E_LOG_LEVEL getLogLevel() const override { return ELL_TRACE; }
    void setLogLevel(E_LOG_LEVEL) override {}
    void log(const char* text, E_LOG_LEVEL level) override { add(text ? text : "", level); }
    // Joins both parts as "text: hint", so has() can match across them; a null part counts as
    // empty.
    void log(const char* text, const char* hint, E_LOG_LEVEL level) override
    {
        add(std::string(text ? text : "") + ": " + (hint ? hint : ""), level);
    }
    // Wide text isn't converted. The marker shows that a message came and at what level, but its
    // words can't be searched.
    void log(const wchar_t*, E_LOG_LEVEL level) override { add("(wide)", level); }
    void logv(E_LOG_LEVEL level, const char* format, std::va_list args) override
    {
        // Formatted messages are cut after 1023 characters, so has() can't find anything beyond
        // that.
        char buffer[1024];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        add(buffer, level);
    }

    std::vector<std::pair<E_LOG_LEVEL, std::string>> Lines;

    // The level must match exactly, while `part` may stand anywhere in the text; an empty `part`
    // matches any message of that level.
    bool has(E_LOG_LEVEL level, const std::string& part) const
    {
        for (const auto& [l, text] : Lines)
            if (l == level && text.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> at(E_LOG_LEVEL level) const
    {
        std::vector<std::string> out;
        for (const auto& [l, text] : Lines)
            if (l == level)
                out.push_back(text);
        return out;
    }

private:
    // Loads on other threads log too.
    void add(std::string text, E_LOG_LEVEL level)
    {
        std::lock_guard<std::mutex> lock(Lock);
        Lines.emplace_back(level, std::move(text));
    }
    std::mutex Lock;
};

// Holds the previous logger for as long as it lives and puts it back at the end, so nested
// captures must end in reverse order. A copy would restore the old logger a second time, at the
// wrong moment, hence no copying.
class LogCapture {
public:
    LogCapture() : Logger(new Messages), Old(os::Printer::Logger) { os::Printer::Logger = Logger; }
    ~LogCapture() { os::Printer::Logger = Old; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    Messages* operator->() const { return Logger.get(); }

private:
    boost::intrusive_ptr<Messages> Logger;
    boost::intrusive_ptr<ILogger> Old;
};

class TestDevice : public IDevice {
public:
    explicit TestDevice(vnf::Fs& fs) : IDevice(SCreationParameters{})
    {
        FileSystem = new io::CVnfFileSystem(fs);
    }
    // What meshes built on demand through the cache's device draw with.
    void setVideoDriver(const boost::intrusive_ptr<video::IVideoDriver>& driver) { VideoDriver = driver; }
};

class CacheTest : public ::testing::Test {
protected:
    CacheTest()
        : Device(new TestDevice(Data.Fs())), Cache(new CResFileManager(Device.get()))
    {
    }
    // Members of derived fixtures, such as database handles, are already destroyed when this body
    // runs, so the cache goes after them and before the device and the folder.
    ~CacheTest() override { Cache.reset(); }

    std::string Write(const std::string& name, const std::string& bytes) { return Data.Write(name, bytes); }
    std::string Write(const std::string& name, const vntools::lsdb::Database& db)
    {
        return Write(name, vntools::lsdb::WriteDatabase(db));
    }

    // Declared first so that messages logged while the device and the cache are set up, or torn
    // down, are captured too.
    LogCapture Log;
    iotest::DataFolder Data;
    boost::intrusive_ptr<TestDevice> Device;
    boost::intrusive_ptr<CResFileManager> Cache;
};

} // namespace lsdbtest
