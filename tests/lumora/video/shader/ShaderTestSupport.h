#pragma once
// Shared pieces of the shader tests: a program whose tables a test fills, a counted baker, a
// shader manager that makes both, a driver that takes any shader manager, and a device whose
// file system reads a temporary data folder.
#include "lumora/device/IDevice.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/DataFolder.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/shader/IShader.h"
#include "lumora/video/shader/IShaderManager.h"

#include <boost/intrusive_ptr.hpp>

#include <vector>

namespace shadertest {

class TestBaker : public lumora::video::IBatchBaker {
};

// A program with tables the test fills; it frees them itself, as a back end does.
class TestProgram : public lumora::video::IShader {
public:
    TestProgram(std::uint16_t id, const char* name, lumora::video::IVideoDriver* driver) : IShader(id, name, driver) {}

    void releaseDriverSpecificResources() override { ++released; }

    void setAttributes(std::vector<lumora::video::SShaderVertexAttributeDef> defs)
    {
        attributes = std::move(defs);
        VertexAttributes = attributes.empty() ? nullptr : attributes.data();
        VertexAttributeCount = static_cast<std::uint8_t>(attributes.size());
    }
    void setParameters(lumora::video::E_SHADER_STAGE stage, std::vector<lumora::video::SShaderParameterDef> defs,
                       std::uint16_t automatic = 0)
    {
        parameters[stage] = std::move(defs);
        Stages[stage].Parameters = parameters[stage].empty() ? nullptr : parameters[stage].data();
        Stages[stage].ParameterCount = static_cast<std::uint16_t>(parameters[stage].size());
        Stages[stage].AutomaticParameterCount = automatic;
    }
    void setMask(std::uint32_t mask) { VertexAttributeMask = mask; }
    void setDiscard(bool discard) { HasDiscard = discard ? 1 : 0; }

    int released = 0;

private:
    std::vector<lumora::video::SShaderVertexAttributeDef> attributes;
    std::vector<lumora::video::SShaderParameterDef> parameters[lumora::video::ESS_COUNT];
};

class TestShaderManager : public lumora::video::IShaderManager {
public:
    boost::intrusive_ptr<lumora::video::IShader> createEmptyShader(const char*) override
    {
        return boost::intrusive_ptr<lumora::video::IShader>(new TestProgram(0, "", Driver));
    }
    boost::intrusive_ptr<lumora::video::IBatchBaker> createBatchBaker(const lumora::video::IShader* shader) const override
    {
        ++bakersMade;
        lastBakedFor = shader;
        return boost::intrusive_ptr<lumora::video::IBatchBaker>(new TestBaker);
    }

    // A program filed under its own name with the next id.
    boost::intrusive_ptr<TestProgram> make(const char* name)
    {
        boost::intrusive_ptr<TestProgram> p(new TestProgram(getNextId(), name, Driver));
        addShader(p);
        return p;
    }

    mutable int bakersMade = 0;
    mutable const lumora::video::IShader* lastBakedFor = nullptr;
};

// The null driver with a shader manager of the test's choice in place of its own.
class ShaderDriver : public lumora::video::CNullDriver {
public:
    ShaderDriver(lumora::IDevice* device, lumora::video::IShaderManager* manager) : CNullDriver(device)
    {
        delete ShaderManager;
        ShaderManager = manager;
        ShaderManager->init(this, true);
    }
    void onShaderDestroyed(lumora::video::IShader* shader) override { destroyed.push_back(shader); }

    std::vector<lumora::video::IShader*> destroyed;
};

class FileDevice : public lumora::IDevice {
public:
    explicit FileDevice(lumora::io::IFileSystem* fs) : IDevice(lumora::SCreationParameters()) { FileSystem = fs; }
};

// A data folder, its file system and a device over it.
struct FileWorld {
    iotest::DataFolder data;
    boost::intrusive_ptr<lumora::io::CVnfFileSystem> fs{new lumora::io::CVnfFileSystem(data.Fs())};
    boost::intrusive_ptr<FileDevice> device{new FileDevice(fs.get())};
};

} // namespace shadertest
