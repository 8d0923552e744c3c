#pragma once
// A null driver over a device whose file system reads a temporary data folder, with a
// logger that keeps every engine message as "<level> <text>".
#include "lumora/device/IDevice.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/os/Printer.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texmgrtest {

// The shared line logger, honouring the level set on it as an installed logger does.
class LineLogger : public videotest::LineLogger {
public:
    lumora::E_LOG_LEVEL getLogLevel() const override { return level; }
    void setLogLevel(lumora::E_LOG_LEVEL l) override { level = l; }
    void log(char const* text, lumora::E_LOG_LEVEL l) override
    {
        if (l >= level)
            videotest::LineLogger::log(text, l);
    }
    void log(char const* text, char const* hint, lumora::E_LOG_LEVEL l) override
    {
        if (l >= level)
            videotest::LineLogger::log(text, hint, l);
    }
    void logv(lumora::E_LOG_LEVEL l, char const* format, std::va_list args) override
    {
        if (l >= level)
            videotest::LineLogger::logv(l, format, args);
    }

    // line is "<level> <text>".
    bool has(std::string const& line) const
    {
        for (auto const& l : lines)
            if (std::to_string(static_cast<int>(l.level)) + " " + l.text == line)
                return true;
        return false;
    }

    lumora::E_LOG_LEVEL level = lumora::ELL_TRACE;
};

class ScopedLogger {
public:
    ScopedLogger() : logger(new LineLogger) { lumora::os::Printer::Logger = logger; }
    ~ScopedLogger() { lumora::os::Printer::Logger.reset(); }
    ScopedLogger(ScopedLogger const&) = delete;
    ScopedLogger& operator=(ScopedLogger const&) = delete;
    LineLogger* operator->() const { return logger.get(); }

    boost::intrusive_ptr<LineLogger> logger;
};

class TestDevice : public lumora::IDevice {
public:
    explicit TestDevice(lumora::io::IFileSystem* fs) : IDevice(lumora::SCreationParameters())
    {
        FileSystem = fs;
    }
};

// A texture whose binds succeed, as on a device: it then holds a device object.
class BindableTexture : public lumora::video::CNullDriver::CTexture {
public:
    using CTexture::CTexture;

protected:
    bool bindImpl(unsigned flags, unsigned unit) override
    {
        CTexture::bindImpl(flags, unit);
        StateFlags |= ESF_BOUND;
        if (flags & EBF_DROP_DATA)
            setData(nullptr, true, hasOnlyLevel0());
        return true;
    }
    bool unbindImpl(unsigned, unsigned) override
    {
        StateFlags &= ~ESF_BOUND;
        return true;
    }
};

// The null driver with the texture types the placeholders need; its textures can be made
// bindable.
class TestDriver : public lumora::video::CNullDriver {
public:
    explicit TestDriver(lumora::IDevice* device) : CNullDriver(device)
    {
        using namespace lumora::video;
        for (auto f : {EVDF_TEXTURE_1D, EVDF_TEXTURE_2D, EVDF_TEXTURE_3D, EVDF_TEXTURE_CUBE_MAP,
                       EVDF_TEXTURE_RECTANGLE, EVDF_TEXTURE_SHADOW_2D, EVDF_TEXTURE_SHADOW_CUBE,
                       EVDF_TEXTURE_PROJECTION, EVDF_TEXTURE_NPOT, EVDF_TEXTURE_NPOT_REPEAT,
                       EVDF_TEXTURE_NON_SQUARE, EVDF_MIPMAP_GENERATION})
            setFeature(f, true);
    }
    bool bindable = false;

protected:
    boost::intrusive_ptr<lumora::video::ITexture> createTextureImpl(
        const char* name, const lumora::video::STextureDesc& desc) override
    {
        if (bindable)
            return new BindableTexture(name, this, desc);
        return CNullDriver::createTextureImpl(name, desc);
    }
};

class TextureManagerTest : public ::testing::Test {
protected:
    lumora::video::CTextureManager& manager() { return *driver->getTextureManager(); }

    // A 2D texture made through the manager, with a CPU copy of its pixels.
    boost::intrusive_ptr<lumora::video::ITexture> make(char const* name, int width, int height,
                                                       lumora::video::E_PIXEL_FORMAT format)
    {
        lumora::video::STextureDesc desc;
        desc.Format = format;
        desc.Size = lumora::core::dimension2d<int>(width, height);
        auto texture = manager().addTexture(name, desc, true);
        if (texture && texture->map(lumora::video::EBMA_WRITE_CLIENT))
            texture->unmap();
        return texture;
    }

    ScopedLogger log;
    iotest::DataFolder data;
    boost::intrusive_ptr<lumora::io::CVnfFileSystem> fs{new lumora::io::CVnfFileSystem(data.Fs())};
    boost::intrusive_ptr<TestDevice> device{new TestDevice(fs.get())};
    boost::intrusive_ptr<TestDriver> driver{new TestDriver(device.get())};
};

} // namespace texmgrtest
