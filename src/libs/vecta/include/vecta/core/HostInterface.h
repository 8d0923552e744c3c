#pragma once
// What the Flash player asks of its host: files by path and the log. The host is recorded with
// setHostInterface and never owned. Without a host, files do not open and messages are dropped.
namespace vnf {
class IOStream;
}

namespace vecta {

class HostInterface {
public:
    virtual ~HostInterface() = default;
    // A new stream made in library storage (the file that takes it frees it there), or null.
    // The default opens the path for reading in the data location, whatever the mode.
    virtual vnf::IOStream* getFile(char const* path, char const* mode);
    // The default prints the text as one console line.
    virtual void logMessage(bool isError, char const* text);
};

void setHostInterface(HostInterface* host);
HostInterface* getHostInterface();

} // namespace vecta
