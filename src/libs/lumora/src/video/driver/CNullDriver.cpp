/*
 * Implements the video driver interface without a graphics device: textures and buffers are plain
 * objects, and binding a texture merely clears its dirty marks. Construction pushes one render
 * target of the window's size, and getScissor() later reads its answer from the current target. A
 * driver can be built on its own or on top of another one, whose managers it then uses. At the end
 * of a scene the draw counters go to the frame counter, and nothing is presented.
 */
#include "lumora/video/driver/CNullDriver.h"

#include "lumora/video/driver/IDriverHost.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "lumora/video/shader/CNullShaderManager.h"

#include <algorithm>
#include <string>

namespace lumora::video {

bool CNullDriver::CTexture::bindImpl(unsigned, unsigned)
{
    // As if uploaded: the data no longer waits for a device, but no device object exists.
    DirtyFlags &= ~EDF_DATA;
    std::fill(DataDirtyBits.begin(), DataDirtyBits.end(), 0u);
    return false;
}

CNullDriver::CNullDriver(IDriverHost* device)
    : IVideoDriver(device, new CNullShaderManager(), nullptr, nullptr, nullptr, nullptr, nullptr)
{
    DriverName = "NullDriver";
    VendorName = "Not available on this driver.";
    os::Printer::log("    Driver : Null", ELL_INFORMATION);
    os::Printer::log("    Renderer : NullDriver", ELL_INFORMATION);
    initDriver();
    // One light and no framebuffer sets: materials drawn on this driver still find the
    // dynamic-light, ambient and fog parameters they bind.
    init(1, 1, 0, 0);
    initImplementationDependentData();
}

// Reuses the other driver's device, managers and default light, but gets a shader manager of its
// own. A null driver passes null for each of them.
CNullDriver::CNullDriver(IVideoDriver* driver)
    : IVideoDriver(driver != nullptr ? driver->getDevice() : nullptr, new CNullShaderManager(),
                   driver != nullptr ? driver->getMaterialRendererManager() : nullptr,
                   driver != nullptr ? driver->getTextureManager() : nullptr,
                   driver != nullptr ? driver->getLookupTableManager() : nullptr,
                   driver != nullptr ? driver->getGlobalMaterialParameterManager() : nullptr,
                   driver != nullptr ? driver->getDefaultLight() : nullptr)
{
    initDriver();
    initImplementationDependentData();
}

CNullDriver::~CNullDriver()
{
    clearImplementationDependentData();
}

void CNullDriver::printVersion() const
{
    // Widened character by character: the renderer text is ASCII.
    std::wstring text = L"Using renderer: ";
    // The step through unsigned char stops a negative char from being sign-extended into an
    // unrelated wide character.
    for (char c : DriverName)
        text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    os::Printer::log(text.c_str(), ELL_INFORMATION);
}

void CNullDriver::initDriver()
{
    // Stays at its default size when there is no device to ask.
    core::dimension2d<int> size;
    if (Device != nullptr)
        size = Device->getWindowSize();
    pushRenderTarget(boost::intrusive_ptr<IRenderTarget>(new CFramebuffer(this, size, EAAS_NONE)));
}

bool CNullDriver::endScene()
{
    FPSCounter.registerFrame(os::Timer::getRealTime(), PrimitivesDrawn, DrawCalls, DrawCalls2D, TextureBindings);
    return true;
}

void CNullDriver::setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<float>& matrix)
{
    // An out-of-range state is ignored here, while getTransform() answers it with the world
    // matrix; both keep the index inside the array.
    if (state < ETS_COUNT)
        Transforms[state] = matrix;
}

const core::CMatrix4<float>& CNullDriver::getTransform(E_TRANSFORMATION_STATE state) const
{
    return Transforms[state < ETS_COUNT ? state : ETS_WORLD];
}

boost::intrusive_ptr<IBuffer> CNullDriver::CBuffer::cloneImpl() const
{
    return boost::intrusive_ptr<IBuffer>(new CBuffer(Type, Usage, Size, Data, ownsData()));
}

boost::intrusive_ptr<IBuffer> CNullDriver::createBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size,
                                                        void* data, bool takeOwnership)
{
    return boost::intrusive_ptr<IBuffer>(new CBuffer(type, usage, size, data, takeOwnership));
}

boost::intrusive_ptr<ITexture> CNullDriver::createTextureImpl(const char* name, const STextureDesc& desc)
{
    return boost::intrusive_ptr<ITexture>(new CTexture(name, this, desc));
}

bool CNullDriver::recreateTextureImpl(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc)
{
    // The texture object is changed in place, so pointers that others hold to it stay good.
    texture->recreate(desc);
    return true;
}

boost::intrusive_ptr<IVideoDriver> createNullDriver(IDriverHost* device)
{
    return boost::intrusive_ptr<IVideoDriver>(new CNullDriver(device));
}

const core::rect<int>& CNullDriver::getScissor() const
{
    // Static because a reference is returned, which must outlive the call when there is no target.
    static const core::rect<int> none(0, 0, 0, 0);
    const IRenderTarget* target = getCurrentRenderTarget();
    return target != nullptr ? target->getViewport() : none;
}

} // namespace lumora::video
