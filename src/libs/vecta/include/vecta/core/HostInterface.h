#pragma once
// What the Flash player asks of its host: files by path, textures by name and the log. The host
// is recorded with setHostInterface and never owned. Without a host, files do not open, no
// texture is found and messages are dropped.
#include "vecta/core/RefCounted.h"

namespace vnf {
class IOStream;
}

namespace vecta {

// A texture of the host's engine, handed to bitmaps that the host supplies by name; the player
// only holds and releases it.
class HostTexture : public RefCounted {};

struct Size {
    int width = 0;
    int height = 0;
};

class HostInterface {
public:
    virtual ~HostInterface() = default;
    // A new stream made in library storage (the file that takes it frees it there), or null.
    // The default opens the path for reading in the data location, whatever the mode.
    virtual vnf::IOStream* getFile(char const* path, char const* mode);
    // The texture of that name, with its size written to size; the default finds none and
    // leaves the size as it was.
    virtual smart_ptr<HostTexture> getTexture(char const* name, Size& size);
    // The default prints the text as one console line.
    virtual void logMessage(bool isError, char const* text);
};

void setHostInterface(HostInterface* host);
HostInterface* getHostInterface();

} // namespace vecta
