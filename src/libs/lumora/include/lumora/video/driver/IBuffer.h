#pragma once
// A block of vertex, index or other drawing data. It keeps an optional client-memory copy of
// the contents (owned or borrowed), the size in bytes, a type and a usage, state bits that say
// which side (client copy or device copy) holds the newer contents, and a nestable mapping.
//
// The concrete driver supplies the device side (bindImpl to cloneImpl); the base moves the
// owns-data and the two dirty bits, the driver the others. Usage EBU_NONE marks a buffer that
// lives in client memory only: nothing ever marks it dirty.
//
// An owned array is an unsigned char array from the engine's array allocation (memory hint 0);
// the buffer frees it with delete[] when it replaces or drops it. A borrowed array must outlive
// the buffer's use of it. Buffers are not locked.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/video/driver/EBufferTypes.h"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

namespace lumora::video {

class IBuffer : public IReferenceCounted {
public:
    enum E_FLAG : std::uint8_t {
        EF_OWNS_DATA = 0x01,
        EF_DATA_DIRTY = 0x02,
        EF_STORAGE_DIRTY = 0x04,
        EF_CLIENT_STALE = 0x08,
        EF_DEVICE_OBJECT = 0x10,
        EF_ALLOCATION_FAILED = 0x20,
        EF_DEVICE_MAPPED = 0x40
    };

    // Map state: low 5 bits the nesting count, high 3 bits the access of the outermost mapping.
    static constexpr std::uint8_t MapCountMask = 0x1F;
    static constexpr unsigned MapAccessShift = 5;

    IBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data, unsigned char initialFlags);
    ~IBuffer() override;
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Replaces or drops the contents. A new array, or a new size without a client copy, marks
    // what the device lacks; the same array with a new size marks nothing (the caller uses
    // setDataDirty). Size 0 frees an owned array and leaves an empty buffer that owns nothing.
    virtual void reset(unsigned size, void* data, bool takeOwnership);

    // Takes another usage; unless it is EBU_NONE, the buffer is marked for upload as a new one.
    void setUsageInternal(E_BUFFER_USAGE usage)
    {
        Usage = usage;
        markDirty();
    }
    // Makes the buffer own a private copy of its data; false when it already owns it, has no
    // data or has size 0.
    bool copy();
    // The client copy changed (written in place): marks it for upload unless usage is EBU_NONE.
    void setDataDirty();
    // A new buffer of the same driver, type, usage, size and contents; it owns a private copy
    // when this buffer owns its data, otherwise it borrows the same array.
    boost::intrusive_ptr<IBuffer> clone() const;

    // Begin or nest a mapping. Null when there is nothing to map (no client copy and no device
    // object), or when the nesting count is exhausted; a null result opens no mapping.
    void* map(E_BUFFER_MAP_ACCESS access);
    const void* map(E_BUFFER_READ_MAP_ACCESS access) const;
    // Ends one level of mapping.
    void unmap() const;

    void* getData() const { return Data; }
    unsigned getSize() const { return Size; }
    E_BUFFER_TYPE getType() const { return Type; }
    E_BUFFER_USAGE getUsage() const { return Usage; }
    std::uint8_t getFlags() const { return Flags; }
    std::uint8_t getMapState() const { return MapState; }
    unsigned getMapCount() const { return MapState & MapCountMask; }
    bool hasDeviceObject() const { return (Flags & EF_DEVICE_OBJECT) != 0; }
    bool ownsData() const { return (Flags & EF_OWNS_DATA) != 0; }

    // Device side, supplied by the driver's buffer class.
    virtual void bindImpl(unsigned flags, unsigned timeout) = 0;
    virtual void unbindImpl(unsigned flags, unsigned timeout) = 0;
    // Access 0-5 as in the map enumerations; the driver records the map state itself.
    virtual void* mapImpl(unsigned access) const = 0;
    virtual void unmapImpl() const = 0;
    // The pointer of the current device mapping.
    virtual void* getMappedPtr() const = 0;

protected:
    // A new buffer of the same driver, type, usage and size over the same data pointer; only
    // clone() may call it, since the result may claim the array this buffer owns.
    virtual boost::intrusive_ptr<IBuffer> cloneImpl() const = 0;

    void markDirty();
    void freeOwnedData();

    void* Data;
    unsigned Size;
    E_BUFFER_TYPE Type;
    E_BUFFER_USAGE Usage;
    mutable std::uint8_t Flags;
    mutable std::uint8_t MapState = 0;
};

// Scoped mappings: hold a reference to the buffer and the mapped pointer, and unmap on
// destruction when the pointer is not null.
class SMapBufferRead {
public:
    SMapBufferRead(const boost::intrusive_ptr<const IBuffer>& buffer, E_BUFFER_READ_MAP_ACCESS access);
    ~SMapBufferRead();
    SMapBufferRead(const SMapBufferRead&) = delete;
    SMapBufferRead& operator=(const SMapBufferRead&) = delete;

    const void* get() const { return Ptr; }

private:
    boost::intrusive_ptr<const IBuffer> Buffer;
    const void* Ptr;
};

class SMapBufferWrite {
public:
    SMapBufferWrite(const boost::intrusive_ptr<IBuffer>& buffer, E_BUFFER_MAP_ACCESS access);
    ~SMapBufferWrite();
    SMapBufferWrite(const SMapBufferWrite&) = delete;
    SMapBufferWrite& operator=(const SMapBufferWrite&) = delete;

    void* get() const { return Ptr; }

private:
    boost::intrusive_ptr<IBuffer> Buffer;
    void* Ptr;
};

} // namespace lumora::video
