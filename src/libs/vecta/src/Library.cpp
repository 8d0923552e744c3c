#include "vecta/Library.h"

#include "vecta/core/Allocator.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {
namespace {
PlayerContext* s_defaultContext = nullptr;
}

void initialize(InitializationParameters const& parameters)
{
    if (s_defaultContext)
        return;
    setHostInterface(parameters.hostInterface);
    initMemoryAllocator();
    s_defaultContext = createContext(parameters);
}

void finalize()
{
    destroyContext(s_defaultContext);
    s_defaultContext = nullptr;
    clearsTagLoaders();
    closeMemoryAllocator();
}

bool isInitialized()
{
    return s_defaultContext != nullptr;
}

PlayerContext* getDefaultContext()
{
    return s_defaultContext;
}

PlayerContext* createContext(InitializationParameters const&)
{
    PlayerContext* context = create<PlayerContext>();
    context->addRef();
    return context;
}

void destroyContext(PlayerContext* context)
{
    if (context)
        context->dropRef();
}

char const* getVectaVersion()
{
    return "UNKNOWN";
}

} // namespace vecta
