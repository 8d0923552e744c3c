#include "vecta/Library.h"

#include "vecta/core/Allocator.h"
#include "vecta/script/ASObject.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/swf/TagLoaders.h"

namespace vecta {

void initialize(InitializationParameters const& parameters)
{
    if (getDefaultContext())
        return;
    setHostInterface(parameters.hostInterface);
    initMemoryAllocator();
    setDefaultContext(createContext(parameters));
}

void finalize()
{
    destroyContext(getDefaultContext());
    setDefaultContext(nullptr);
    clearsTagLoaders();
    clearStaticStrings();
    closeMemoryAllocator();
}

bool isInitialized()
{
    return getDefaultContext() != nullptr;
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
