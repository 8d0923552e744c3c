#pragma once
// The engine device: the root object that owns the video driver and the engine's services.
// This is the part the drawing core reads: the file system the texture side opens files
// through and the creation parameters. The driver holds a plain pointer back to its device,
// which outlives it.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/SCreationParameters.h"
#include "lumora/io/IFileSystem.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora {

class IDevice : public IReferenceCounted {
public:
    explicit IDevice(const SCreationParameters& parameters) : CreationParameters(parameters) {}
    ~IDevice() override = default;
    IDevice(const IDevice&) = delete;
    IDevice& operator=(const IDevice&) = delete;

    // Null until the device has made its file system.
    io::IFileSystem* getFileSystem() const { return FileSystem.get(); }
    const SCreationParameters& getCreationParameters() const { return CreationParameters; }

protected:
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    SCreationParameters CreationParameters;
};

} // namespace lumora
