/*
 * Supplies default answers for what the library asks of its host, and keeps the one host pointer
 * in use. Files open from the given path, while textures and fonts report nothing found.
 */
#include "vecta/core/HostInterface.h"

#include <new>

#include "vecta/core/Allocator.h"
#include "vnf/console/Console.h"
#include "vnf/io/FileStream.h"

namespace vecta {
namespace {
// Null until setHostInterface is called; replacing it doesn't delete the previous host.
HostInterface* s_hostInterface = nullptr;
}

vnf::IOStream* HostInterface::getFile(char const* path, char const*)
{
    return create<vnf::FileStream>(path, vnf::ios::in | vnf::ios::data);
}

smart_ptr<HostTexture> HostInterface::getTexture(char const*, Size&)
{
    return {};
}

bool HostInterface::getFont(FontDescriptor const&, FontInfos&)
{
    return false;
}

void HostInterface::logMessage(bool, char const* text)
{
    vnf::Console::Println("%s", text);
}

void setHostInterface(HostInterface* host)
{
    s_hostInterface = host;
}

HostInterface* getHostInterface()
{
    return s_hostInterface;
}

} // namespace vecta
