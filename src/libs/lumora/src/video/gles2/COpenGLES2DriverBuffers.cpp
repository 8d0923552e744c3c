// Buffers of the OpenGL ES 2.0 driver: OpenGL buffer objects behind engine buffers.
#include "lumora/video/gles2/COpenGLES2Driver.h"

#include "lumora/video/gles2/GLStateTables.h"

#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"
#include "lumora/task/CCpuTask.h"
#include "lumora/task/CCpuTaskHandler.h"

#include <cstring>
#include <memory>

namespace lumora::video {

namespace {

constexpr GLenum BufferUsageMap[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, 0, 0};
// Indexed by the access value given to mapImpl(). A 0 means the device cannot map for that access,
// so mapImpl() turns to the client copy; only 2 and 3 have an entry.
constexpr GLenum BufferAccessMap[] = {0, 0, GL_WRITE_ONLY_OES, 0x88BA, 0, 0};

// Runs on the main thread: OpenGL drops the binding of a deleted name, and a later object may
// get the same name, so the binding cache must not keep it.
struct SDeleteBuffer {
    const SGLDispatch* GL;
    GLuint Name;
    // A share in the driver's atomic pointer, so the task can still read the pointer after the
    // driver object is destroyed.
    std::shared_ptr<std::atomic<COpenGLES2Driver*>> Driver;
    void operator()() const
    {
        if (COpenGLES2Driver* driver = Driver ? Driver->load() : nullptr)
            driver->forgetBufferName(Name);
        GL->DeleteBuffers(1, &Name);
    }
};

} // namespace

boost::intrusive_ptr<IBuffer> COpenGLES2Driver::createBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size,
                                                             void* data, bool takeOwnership)
{
    return new CBuffer(this, type, usage, size, data, takeOwnership);
}

// One name can sit on several targets at once, so the loop goes through all entries instead of
// stopping at the first match.
void COpenGLES2Driver::forgetBufferName(unsigned name)
{
    for (std::uint32_t& bound : ShadowState.BoundBuffers)
        if (bound == name)
            bound = 0;
}

// Creates no OpenGL object: that waits for bindImpl(), which needs a current context.
COpenGLES2Driver::CBuffer::CBuffer(COpenGLES2Driver* driver, E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size,
                                   void* data, bool takeOwnership)
    : CBufferBase(driver, type, usage, size, data, takeOwnership), Owner(driver != nullptr ? driver->Self : nullptr)
{
}

COpenGLES2Driver::CBuffer::~CBuffer()
{
    // The driver went first: its OpenGL objects went with its context.
    if (driverGone())
        return;
    // unmapImpl() has to bind GLName to reach the mapping, so it must run before unbindImpl() sets
    // the name to 0.
    if ((Flags & EF_DEVICE_MAPPED) != 0)
        unmapImpl();
    if (hasDeviceObject())
        unbindImpl(0, 0);
}

// A type outside the table gives 0. bindImpl() then creates no object and mapImpl() does not try
// the device.
unsigned COpenGLES2Driver::CBuffer::getTarget() const
{
    return Type < EBT_COUNT ? gltables::BufferTarget[Type] : 0;
}

// ShadowState describes the bindings of the main thread, so only that thread goes through the
// cache. Another thread binds directly and gets true, which tells the caller to bind 0 again when
// it is done.
bool COpenGLES2Driver::CBuffer::bindForUse() const
{
    COpenGLES2Driver* d = getES2Driver();
    if (d->gl().IsMainThread()) {
        d->bindBufferCached(Type, GLName);
        return false;
    }
    d->gl().BindBuffer(getTarget(), GLName);
    return true;
}

// Needs an OpenGL object in GLName. Dirty storage is allocated anew and filled in one call;
// otherwise the whole of Data is sent into the existing storage, as no changed range is kept.
void COpenGLES2Driver::CBuffer::update()
{
    const SGLDispatch& gl = getES2Driver()->gl();
    const GLenum target = getTarget();
    const bool undo = bindForUse();
    if ((Flags & EF_STORAGE_DIRTY) != 0) {
        // Errors left by earlier calls are drained first, or the check after BufferData would
        // blame them on the allocation. The limit of 16 ends the loop on a context that keeps
        // reporting errors.
        for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
        }
        gl.BufferData(target, static_cast<GLsizeiptr>(Size), Data, BufferUsageMap[Usage < 5 ? Usage : 0]);
        if (gl.GetError() != GL_NO_ERROR) {
            // The device has no room: the buffer lives on in client memory for good.
            if (undo)
                gl.BindBuffer(target, 0);
            // The order matters: unbindImpl() clears EF_ALLOCATION_FAILED and sets the dirty
            // flags, so the failure is recorded and the dirty flags are cleared after it. EBU_NONE
            // then keeps bindImpl() from trying the device again.
            unbindImpl(0, 0);
            Flags |= EF_ALLOCATION_FAILED;
            Usage = EBU_NONE;
            Flags &= static_cast<std::uint8_t>(~(EF_DATA_DIRTY | EF_STORAGE_DIRTY));
            return;
        }
    } else if (Data != nullptr) {
        gl.BufferSubData(target, 0, static_cast<GLsizeiptr>(Size), Data);
    }
    if (undo)
        gl.BindBuffer(target, 0);
    Flags &= static_cast<std::uint8_t>(~(EF_DATA_DIRTY | EF_STORAGE_DIRTY));
}

void COpenGLES2Driver::CBuffer::bindImpl(unsigned flags, unsigned timeout)
{
    // A bind queued before the driver went has nothing to bind through.
    if (driverGone())
        return;
    const SGLDispatch& gl = getES2Driver()->gl();
    if (!gl.HasContext()) {
        deferredBindImpl(flags, timeout);
        return;
    }
    if (!hasDeviceObject() && getTarget() != 0 && Usage != EBU_NONE) {
        GLuint name = 0;
        gl.GenBuffers(1, &name);
        if (name != 0) {
            GLName = name;
            Flags |= EF_DEVICE_OBJECT;
            // A new object has no storage, so EF_STORAGE_DIRTY must be set by now; without it
            // update() would write into storage that was never allocated.
            update();
        }
    } else if (hasDeviceObject() && (Flags & (EF_DATA_DIRTY | EF_STORAGE_DIRTY)) != 0) {
        update();
    }
    // Bit 0 of flags gives up the client copy once the device has the data. If update() failed
    // above, it dropped the object, so this test fails and the client copy stays.
    if (hasDeviceObject() && (flags & 1u) != 0 && Data != nullptr) {
        reset(Size, nullptr, true);
        Flags &= static_cast<std::uint8_t>(~EF_DATA_DIRTY);
    }
}

void COpenGLES2Driver::CBuffer::unbindImpl(unsigned, unsigned)
{
    COpenGLES2Driver* d = getES2Driver();
    const SGLDispatch& gl = d->gl();
    const bool main = gl.IsMainThread();
    bool cached = false;
    if (main && Type < EBT_COUNT && d->ShadowState.BoundBuffers[Type] == GLName && GLName != 0) {
        d->ShadowState.BoundBuffers[Type] = 0;
        cached = true;
    }
    if (GLName != 0) {
        if ((!main && cached) || !gl.HasContext()) {
            // Without a current context the name cannot be deleted here, so a task takes its own
            // copy of it to the main thread, and GLName can be cleared at once.
            if (task::CCpuGraphicsTaskHandler::HandlersMask.load() != 0)
                (new task::CCpuGraphicsTask(SDeleteBuffer{&gl, GLName, d->Self}, true))->push();
            else
                os::Printer::log("CBuffer::unbindImpl", "no graphics task handler; OpenGL buffer name lost",
                                 ELL_WARNING);
        } else {
            gl.DeleteBuffers(1, &GLName);
        }
    }
    GLName = 0;
    Flags &= static_cast<std::uint8_t>(~(EF_DEVICE_OBJECT | EF_ALLOCATION_FAILED));
    // The uploaded contents went with the object, so the next bind has to send them again. An
    // empty buffer has nothing to send.
    if (Size != 0) {
        Flags |= EF_DATA_DIRTY;
        Flags &= static_cast<std::uint8_t>(~EF_CLIENT_STALE);
    }
    // The next bind needs new storage for the new object.
    if (Usage != EBU_NONE)
        Flags |= EF_STORAGE_DIRTY;
}

void* COpenGLES2Driver::CBuffer::mapImpl(unsigned access) const
{
    const SGLDispatch& gl = getES2Driver()->gl();
    const GLenum target = getTarget();
    const GLenum glAccess = access < 6 ? BufferAccessMap[access] : 0;
    if (target != 0 && glAccess != 0 && gl.MapBufferOES != nullptr && hasDeviceObject() &&
        (access <= 2 || access > 4 || Data == nullptr)) {
        const bool undo = bindForUse();
        void* p = gl.MapBufferOES(target, glAccess);
        if (undo)
            gl.BindBuffer(target, 0);
        if (p != nullptr) {
            // The mapping belongs to the buffer object and not to the binding point, so it
            // outlasts the bind of 0 above.
            MappedPtr = p;
            MapState = static_cast<std::uint8_t>(access * 32 + 1);
            Flags |= EF_DEVICE_MAPPED;
            if (access > 2 && Data != nullptr)
                Flags |= EF_CLIENT_STALE;
            return p;
        }
    }
    if (Data == nullptr)
        return nullptr;
    if (access < 3) {
        MapState = 33;
    } else {
        if (Usage != EBU_NONE) {
            // The caller may write through the returned pointer, so the contents count as changed
            // and are uploaded on a later bind or draw. Without an object there is no storage
            // either, hence the second flag.
            Flags |= EF_DATA_DIRTY;
            if (!hasDeviceObject())
                Flags |= EF_STORAGE_DIRTY;
        }
        // The access value goes into the top three bits, with 1 below. Access 4 gives 4 * 32 + 1 =
        // 129; access 3 gets 64 more, 161, the same state as access 5.
        MapState = static_cast<std::uint8_t>(access * 32 + 1 + (access < 4 ? 64 : 0));
    }
    return Data;
}

void COpenGLES2Driver::CBuffer::unmapImpl() const
{
    const SGLDispatch& gl = getES2Driver()->gl();
    const GLenum target = getTarget();
    if (target != 0 && gl.UnmapBufferOES != nullptr) {
        const bool undo = bindForUse();
        gl.UnmapBufferOES(target);
        if (undo)
            gl.BindBuffer(target, 0);
    }
    MappedPtr = nullptr;
    Flags &= static_cast<std::uint8_t>(~EF_DEVICE_MAPPED);
}

boost::intrusive_ptr<IBuffer> COpenGLES2Driver::CBuffer::cloneImpl() const
{
    COpenGLES2Driver* d = getES2Driver();
    if (Data != nullptr)
        return new CBuffer(d, Type, Usage, Size, Data, ownsData());
    // OpenGL ES 2.0 cannot read a buffer back: without a client copy the clone starts zeroed.
    unsigned char* bytes = Size != 0 ? new (memory::EMH_DEFAULT) unsigned char[Size] : nullptr;
    if (bytes != nullptr)
        std::memset(bytes, 0, Size);
    // The clone takes ownership of bytes, so they are not freed here. For a Size of 0 it gets a
    // null pointer.
    return new CBuffer(d, Type, Usage, Size, bytes, true);
}

} // namespace lumora::video
