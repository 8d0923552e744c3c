/*
 * Rendering code can run its whole frame path against this driver without a graphics device. Scene
 * calls report success, draw state setters discard their argument, and the matching getters answer
 * constants, so a value set is not a value read back. Textures, buffers and the framebuffer are
 * thin subclasses whose device hooks do nothing or report failure, which leaves the behaviour of
 * their base classes in charge. Transformations are the exception among the states: the driver has
 * its own matrix storage for them. Reading the scissor is another special case, since it follows
 * the viewport of the current target and not the last rectangle set.
 */
#pragma once
// A video driver that never touches a graphics library: what the base implements keeps
// working, everything that would reach a device answers a fixed value. The engine device
// makes it for driver type 0, and tests run on it.
#include "lumora/video/driver/IFramebuffer.h"
#include "lumora/video/driver/IVideoDriver.h"

namespace lumora::video {

class CNullDriver : public IVideoDriver {
public:
    // A texture without a device object: a bind only marks the data uploaded and fails.
    class CTexture : public ITexture {
    public:
        CTexture(const char* name, IVideoDriver* driver, const STextureDesc& desc) : ITexture(name, driver, desc) {}

    protected:
        bool bindImpl(unsigned flags, unsigned unit) override;
        // Answers false because there is no device binding to take away; the flags and unit are
        // not looked at.
        bool unbindImpl(unsigned, unsigned) override { return false; }
        // There is no device memory to point into, so a mapping has no address. Code that writes
        // through a mapped texture must test for null first, and unmapImpl has nothing to undo.
        void* mapImpl(unsigned char, E_TEXTURE_CUBE_MAP_FACE, unsigned char) override { return nullptr; }
        void unmapImpl() const override {}
        void* getMappedPtr() const override { return nullptr; }
        void generateMipmapsImpl() override {}
    };

    // A buffer without a device object: it is used through its client copy only.
    class CBuffer : public IBuffer {
    public:
        // Ownership of data travels as a flag: takeOwnership true passes EF_OWNS_DATA to the base,
        // false passes 0 and leaves the memory with the caller, who must then manage its lifetime.
        CBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data, bool takeOwnership)
            : IBuffer(type, usage, size, data, takeOwnership ? EF_OWNS_DATA : 0)
        {
        }

        void bindImpl(unsigned, unsigned) override {}
        void unbindImpl(unsigned, unsigned) override {}
        // Null here means that no device mapping exists, not that the buffer is empty; its size
        // and data were handed to the base on construction.
        void* mapImpl(unsigned) const override { return nullptr; }
        void unmapImpl() const override {}
        void* getMappedPtr() const override { return nullptr; }

    protected:
        boost::intrusive_ptr<IBuffer> cloneImpl() const override;
    };

    // The screen of a driver without a screen: nothing to bind, and it stays upright.
    class CFramebuffer : public IFramebuffer {
    public:
        // Size and antialiasing setting are only passed on to the base; no colour or depth storage
        // is created for them here.
        CFramebuffer(IVideoDriver* driver, const core::dimension2d<int>& size, E_ANTIALIASING_SETTING setting)
            : IFramebuffer(driver, size, setting)
        {
        }
        void bind() override {}
        void unbind() override {}
        void setOrientation(E_ORIENTATION) override {}
    };

    explicit CNullDriver(IDriverHost* device);
    // A null driver beside an existing driver, sharing its managers.
    explicit CNullDriver(IVideoDriver* driver);
    ~CNullDriver() override;

    // Logs "Using renderer: " and the renderer text, through the wide logger.
    void printVersion() const;

    // True lets a frame loop that stops on failure carry on.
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
    // Nothing is presented, yet the call counts as a success, and its argument has no effect.
    bool swapBuffers(int) override { return true; }
    void clearBuffers(int) override {}
    // With zero planes, a loop over the user clip planes runs no pass.
    unsigned getMaxUserClipPlanes() const { return 0; }

    // Render states: setters accept and change nothing; getters keep these answers.
    bool getBlendEnable() const override { return false; }
    // For example, setBlendEnable(true) followed by getBlendEnable() still gives false, so code
    // that checks a state by reading it back cannot work on this driver.
    void setBlendEnable(bool) override {}
    SColor getBlendColor() const override { return SColor(0u); }
    void setBlendColor(SColor) override {}
    E_BLEND_EQUATION getBlendEquation() const override { return EBE_ADD; }
    void setBlendEquation(E_BLEND_EQUATION) override {}
    void getBlendFunc(E_BLEND_FACTOR& source, E_BLEND_FACTOR& destination) const override
    {
        // Together with EBE_ADD this describes plain overwriting: source * 1 + destination * 0 =
        // source. Both references are written on each call.
        source = EBF_ONE;
        destination = EBF_ZERO;
    }
    void setBlendFunc(E_BLEND_FACTOR, E_BLEND_FACTOR) override {}
    void getColorMask(bool& red, bool& green, bool& blue, bool& alpha) const override
    {
        red = green = blue = alpha = true;
    }
    void setColorMask(bool, bool, bool, bool) override {}
    SColor getClearColor() const override { return SColor(0u); }
    void setClearColor(SColor) override {}
    bool getCullFaceEnable() const override { return false; }
    void setCullFaceEnable(bool) override {}
    E_FACE_SIDE getCullFace() const override { return EFS_BACK; }
    void setCullFace(E_FACE_SIDE) override {}
    E_FACE_WINDING getFrontFace() const override { return EFW_CCW; }
    void setFrontFace(E_FACE_WINDING) override {}
    bool getDepthTestEnable() const override { return false; }
    void setDepthTestEnable(bool) override {}
    E_COMPARE_FUNC getDepthFunc() const override { return ECF_LESS; }
    void setDepthFunc(E_COMPARE_FUNC) override {}
    bool getDepthMask() const override { return true; }
    void setDepthMask(bool) override {}
    float getClearDepth() const override { return 0.0f; }
    void setClearDepth(float) override {}
    void getDepthRange(float& nearValue, float& farValue) const override
    {
        // The full depth range, which leaves a normalised depth such as 0.5 at 0.5.
        nearValue = 0.0f;
        farValue = 1.0f;
    }
    void setDepthRange(float, float) override {}
    bool getDitherEnable() const override { return false; }
    void setDitherEnable(bool) override {}
    float getLineWidth() const override { return 1.0f; }
    void setLineWidth(float) override {}
    float getPointSize() const override { return 1.0f; }
    void setPointSize(float) override {}
    E_POLYGON_MODE getPolygonModeFront() const override { return EPM_FILL; }
    void setPolygonModeFront(E_POLYGON_MODE) override {}
    E_POLYGON_MODE getPolygonModeBack() const override { return EPM_FILL; }
    void setPolygonModeBack(E_POLYGON_MODE) override {}
    bool getPolygonOffsetFillEnable() const override { return false; }
    void setPolygonOffsetFillEnable(bool) override {}
    bool getPolygonOffsetLineEnable() const override { return false; }
    void setPolygonOffsetLineEnable(bool) override {}
    bool getPolygonOffsetPointEnable() const override { return false; }
    void setPolygonOffsetPointEnable(bool) override {}
    void getPolygonOffset(float& factor, float& units) const override
    {
        // The three offset enables above answer false, so this pair describes an offset that is
        // not in use.
        factor = 0.0f;
        units = 1.0f;
    }
    void setPolygonOffset(float, float) override {}
    bool getSampleAlphaToCoverageEnable() const override { return false; }
    void setSampleAlphaToCoverageEnable(bool) override {}
    bool getSampleCoverageEnable() const override { return false; }
    void setSampleCoverageEnable(bool) override {}
    bool getSampleCoverageInvert() const override { return false; }
    void setSampleCoverageInvert(bool) override {}
    float getSampleCoverageValue() const override { return 0.0f; }
    void setSampleCoverageValue(float) override {}
    bool getScissorEnable() const override { return false; }
    void setScissorEnable(bool) override {}
    // The viewport of the current target.
    const core::rect<int>& getScissor() const override;
    // The rectangle is dropped, so getScissor keeps giving the viewport even directly after this
    // call.
    void setScissor(const core::rect<int>&) override {}
    bool getStencilTestEnable() const override { return false; }
    void setStencilTestEnable(bool) override {}
    E_COMPARE_FUNC getStencilFunc() const override { return ECF_ALWAYS; }
    void setStencilFunc(E_COMPARE_FUNC) override {}
    // The optional bool pointer is ignored here and in the two mask getters below: a caller that
    // passes one must initialise the variable itself, as nothing is written to it.
    unsigned char getStencilFuncRef(bool* = nullptr) const override { return 0; }
    void setStencilFuncRef(unsigned char) override {}
    // All eight bits take part: 0x5A & 255 is still 0x5A.
    unsigned char getStencilFuncMask(bool* = nullptr) const override { return 255; }
    void setStencilFuncMask(unsigned char) override {}
    E_STENCIL_OP getStencilOpFail() const override { return ESO_KEEP; }
    void setStencilOpFail(E_STENCIL_OP) override {}
    E_STENCIL_OP getStencilOpZFail() const override { return ESO_KEEP; }
    void setStencilOpZFail(E_STENCIL_OP) override {}
    E_STENCIL_OP getStencilOpZPass() const override { return ESO_KEEP; }
    void setStencilOpZPass(E_STENCIL_OP) override {}
    unsigned char getStencilMask(bool* = nullptr) const override { return 255; }
    void setStencilMask(unsigned char) override {}
    unsigned char getClearStencil() const override { return 0; }
    void setClearStencil(unsigned char) override {}
    // The argument is left exactly as it came in, not filled with the constants of the single
    // getters, so a caller must initialise it before reading it. Saving and restoring through this
    // pair changes nothing in the driver.
    void getRenderState(detail::driver::SRenderState&) const override {}
    void setRenderState(const detail::driver::SRenderState&) override {}

protected:
    // No device needs to be told. The rectangle is not stored here either; getScissor reads the
    // viewport from the current target.
    void setViewportImpl(const core::rect<int>&) override {}
    bool captureFramebufferImpl(const boost::intrusive_ptr<ITexture>&, const core::vector2d<int>&,
                                const core::rect<int>&, unsigned char, E_TEXTURE_CUBE_MAP_FACE, bool) override
    {
        // False tells the caller that no pixels were copied, so the texture must not be treated as
        // holding a capture.
        return false;
    }
    boost::intrusive_ptr<ITexture> createTextureImpl(const char* name, const STextureDesc& desc) override;
    bool recreateTextureImpl(const boost::intrusive_ptr<ITexture>& texture, const STextureDesc& desc) override;

private:
    // Pushes a framebuffer of the device's window size, so a current target always exists.
    void initDriver();

    // One matrix per transformation state, so valid indices run from 0 to ETS_COUNT - 1.
    core::CMatrix4<float> Transforms[ETS_COUNT];
};

// Returns a counted pointer to the interface, so callers need not know the concrete class, and the
// driver lives only as long as someone holds a reference.
boost::intrusive_ptr<IVideoDriver> createNullDriver(IDriverHost* device);

} // namespace lumora::video
