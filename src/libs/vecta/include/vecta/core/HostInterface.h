#pragma once
// What the Flash player asks of its host: files by path, textures by name, font files by name
// and style, and the log. The host
// is recorded with setHostInterface and never owned. Without a host, files do not open, no
// texture is found and messages are dropped.
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"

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

// A device font asked for by name and style.
struct FontDescriptor {
    String name;
    bool bold = false;
    bool italic = false;
};

// Where the host keeps a font's file, and whether the player should read it whole into memory
// (through getFile) rather than hand the path to the rasterizer.
struct FontInfos {
    String path;
    bool loadIntoMemory = true;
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
    // Fills the font file's path; false when the host has no file for the font (the default).
    virtual bool getFont(FontDescriptor const& font, FontInfos& infos);
    // The default prints the text as one console line.
    virtual void logMessage(bool isError, char const* text);
};

void setHostInterface(HostInterface* host);
HostInterface* getHostInterface();

} // namespace vecta
