/*
 * Creates null shaders for the driver: named ones are shared by name, while each empty one is a
 * new object.
 */
#include "lumora/video/shader/CNullShaderManager.h"

#include "lumora/video/shader/CNullShader.h"

namespace lumora::video {

boost::intrusive_ptr<IShader> CNullShaderManager::createEmptyShader(const char*)
{
    return boost::intrusive_ptr<IShader>(new CNullShader(Driver));
}

boost::intrusive_ptr<IShader> CNullShaderManager::createShader(const char* name)
{
    if (name == nullptr)
        name = "";
    const std::uint16_t id = getId(name);
    // A known name returns the registered shader and takes no new ID.
    if (id != InvalidId)
        return get(id);
    boost::intrusive_ptr<IShader> shader(new CNullShader(getNextId(), name, Driver));
    addShader(shader);
    return shader;
}

} // namespace lumora::video
