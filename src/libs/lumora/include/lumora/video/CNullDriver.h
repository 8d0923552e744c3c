#pragma once
// A video driver that never touches a graphics library: what the base implements keeps
// working, everything that would reach a device answers a fixed value. The engine device
// makes it for driver type 0, and tests run on it.
#include "lumora/video/IFramebuffer.h"
#include "lumora/video/IVideoDriver.h"

namespace lumora::video {

class CNullDriver : public IVideoDriver {
public:
    // A texture without a device object: a bind only marks the data uploaded and fails.
    class CTexture : public ITexture {
    public:
        CTexture(const char* name, IVideoDriver* driver, const STextureDesc& desc) : ITexture(name, driver, desc) {}

    protected:
        bool bindImpl(unsigned flags, unsigned unit) override;
        bool unbindImpl(unsigned, unsigned) override { return false; }
        void* mapImpl(unsigned char, E_TEXTURE_CUBE_MAP_FACE, unsigned char) override { return nullptr; }
        void unmapImpl() const override {}
        void* getMappedPtr() const override { return nullptr; }
        void generateMipmapsImpl() override {}
    };

    // A buffer without a device object: it is used through its client copy only.
    class CBuffer : public IBuffer {
    public:
        CBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data, bool takeOwnership)
            : IBuffer(type, usage, size, data, takeOwnership ? EF_OWNS_DATA : 0)
        {
        }

        void bindImpl(unsigned, unsigned) override {}
        void unbindImpl(unsigned, unsigned) override {}
        void* mapImpl(unsigned) const override { return nullptr; }
        void unmapImpl() const override {}
        void* getMappedPtr() const override { return nullptr; }

    protected:
        boost::intrusive_ptr<IBuffer> cloneImpl() const override;
    };

    // The screen of a driver without a screen: nothing to bind, and it stays upright.
    class CFramebuffer : public IFramebuffer {
    public:
        CFramebuffer(IVideoDriver* driver, const core::dimension2d<int>& size, E_ANTIALIASING_SETTING setting)
            : IFramebuffer(driver, size, setting)
        {
        }
        void bind() override {}
        void unbind() override {}
        void setOrientation(E_ORIENTATION) override {}
    };

    explicit CNullDriver(IDevice* device);
    // A null driver beside an existing driver, sharing its managers.
    explicit CNullDriver(IVideoDriver* driver);

    bool beginScene() override { return true; }
    bool endScene() override;
    bool beginScene2D() override { return true; }
    bool endScene2D() override { return true; }
    E_DRIVER_TYPE getDriverType() const override { return EDT_NULL; }
    bool checkDriverReset() override { return false; }
    E_PIXEL_FORMAT getColorFormat() const override { return EPF_R5G6B5; }
    void setTransform(E_TRANSFORMATION_STATE state, const core::CMatrix4<float>& matrix) override;
    const core::CMatrix4<float>& getTransform(E_TRANSFORMATION_STATE state) const override;
    boost::intrusive_ptr<IBuffer> createBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data,
                                               bool takeOwnership) override;
    bool swapBuffers(int) override { return true; }
    void clearBuffers(int) override {}
    unsigned getMaxUserClipPlanes() const { return 0; }

protected:
    void setViewportImpl(const core::rect<int>&) override {}
    bool captureFramebufferImpl(const boost::intrusive_ptr<ITexture>&, const core::vector2d<int>&,
                                const core::rect<int>&, unsigned char, E_TEXTURE_CUBE_MAP_FACE, bool) override
    {
        return false;
    }
    boost::intrusive_ptr<ITexture> createTextureImpl(const char* name, const STextureDesc& desc) override;
    bool recreateTextureImpl(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc) override;

private:
    // Pushes a framebuffer of the device's window size, so a current target always exists.
    void initDriver();

    core::CMatrix4<float> Transforms[ETS_COUNT];
};

boost::intrusive_ptr<IVideoDriver> createNullDriver(IDevice* device);

} // namespace lumora::video
