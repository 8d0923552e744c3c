#include "vecta/render/RenderHandler.h"

#include "vecta/render/BitmapInfo.h"

namespace vecta {
namespace {
RenderHandler* s_render_handler = nullptr;
}

BitmapInfo* RenderHandler::createBitmapInfo(int, int, int, Image* image)
{
    return createBitmapInfoImage(image);
}

void setRenderHandler(RenderHandler* handler)
{
    s_render_handler = handler;
}

RenderHandler* getRenderHandler()
{
    return s_render_handler;
}

} // namespace vecta
