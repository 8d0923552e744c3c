#include "lumora/video/driver/IBuffer.h"

#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"

#include <cstring>

namespace lumora::video {

IBuffer::IBuffer(E_BUFFER_TYPE type, E_BUFFER_USAGE usage, unsigned size, void* data, unsigned char initialFlags)
    : Data(data), Size(size), Type(type), Usage(usage), Flags(initialFlags)
{
    markDirty();
}

IBuffer::~IBuffer()
{
    IBuffer::reset(0, nullptr, true);
}

// Unless the buffer lives in client memory only: the device storage is due when there is no
// device object, and an upload when there is a client copy.
void IBuffer::markDirty()
{
    if (Usage == EBU_NONE)
        return;
    if (!hasDeviceObject())
        Flags |= EF_STORAGE_DIRTY;
    if (Data != nullptr)
        Flags |= EF_DATA_DIRTY;
}

void IBuffer::setDataDirty()
{
    markDirty();
}

void IBuffer::freeOwnedData()
{
    if (ownsData() && Data != nullptr)
        delete[] static_cast<unsigned char*>(Data);
}

void IBuffer::reset(unsigned size, void* data, bool takeOwnership)
{
    if (size == 0) {
        if (ownsData() && Data != nullptr) {
            markDirty();
            delete[] static_cast<unsigned char*>(Data);
        }
        // An array handed over with nothing to hold would otherwise be lost.
        if (takeOwnership && data != nullptr && data != Data)
            delete[] static_cast<unsigned char*>(data);
        Size = 0;
        Data = nullptr;
        Flags = static_cast<std::uint8_t>((Flags | EF_OWNS_DATA) & ~EF_CLIENT_STALE);
        return;
    }

    if (data != Data) {
        freeOwnedData();
        Data = data;
        // The device's newer contents belong to the array just dropped; copying them over the
        // new one would overwrite it.
        Flags &= static_cast<std::uint8_t>(~EF_CLIENT_STALE);
        if (Usage != EBU_NONE) {
            const bool storageDue = size != Size || !hasDeviceObject();
            if (storageDue)
                Flags |= EF_STORAGE_DIRTY;
            Size = size;
            if (data == nullptr) {
                Flags |= EF_OWNS_DATA;
                return;
            }
            Flags |= EF_DATA_DIRTY;
            if (takeOwnership)
                Flags |= EF_OWNS_DATA;
            else
                Flags &= static_cast<std::uint8_t>(~EF_OWNS_DATA);
            return;
        }
    }

    // Same array (or client memory only): the caller changed the size of what it refers to.
    if (Data == nullptr) {
        // Without a client copy the device storage is all there is: a new size needs new storage.
        if (Usage != EBU_NONE && size != Size)
            Flags |= EF_STORAGE_DIRTY;
        Size = size;
        Flags = static_cast<std::uint8_t>((Flags | EF_OWNS_DATA) & ~EF_CLIENT_STALE);
        return;
    }
    Size = size;
    if (takeOwnership)
        Flags |= EF_OWNS_DATA;
    else
        Flags &= static_cast<std::uint8_t>(~EF_OWNS_DATA);
}

bool IBuffer::copy()
{
    if (ownsData() || Data == nullptr || Size == 0)
        return false;
    unsigned char* own = new (memory::EMH_DEFAULT) unsigned char[Size];
    std::memcpy(own, Data, Size);
    Data = own;
    Flags |= EF_OWNS_DATA;
    return true;
}

boost::intrusive_ptr<IBuffer> IBuffer::clone() const
{
    boost::intrusive_ptr<IBuffer> result = cloneImpl();
    if (result && ownsData() && Data != nullptr && result->Data == Data) {
        // The clone refers to our array; it must never free it, so it takes its own copy.
        result->Flags &= static_cast<std::uint8_t>(~EF_OWNS_DATA);
        result->copy();
    }
    return result;
}

void* IBuffer::map(E_BUFFER_MAP_ACCESS access)
{
    const unsigned count = MapState & MapCountMask;
    if (count != 0) {
        // The count has five bits; one more level would spill into the access bits.
        if (count == MapCountMask) {
            os::Printer::log("IBuffer::map", "too many nested mappings", ELL_ERROR);
            return nullptr;
        }
        ++MapState;
        return (Flags & EF_DEVICE_MAPPED) != 0 ? getMappedPtr() : Data;
    }
    const unsigned a = access;
    if (hasDeviceObject() && (a == EBMA_WRITE || a == EBMA_READ_WRITE || Data == nullptr))
        return mapImpl((a & 1u) | 2u);
    if (Data == nullptr)
        return nullptr;
    MapState = static_cast<std::uint8_t>((a << MapAccessShift) | 1u);
    if (Usage != EBU_NONE) {
        Flags |= EF_DATA_DIRTY;
        if (!hasDeviceObject())
            Flags |= EF_STORAGE_DIRTY;
    }
    return Data;
}

const void* IBuffer::map(E_BUFFER_READ_MAP_ACCESS access) const
{
    const unsigned count = MapState & MapCountMask;
    if (count != 0) {
        if (count == MapCountMask) {
            os::Printer::log("IBuffer::map", "too many nested mappings", ELL_ERROR);
            return nullptr;
        }
        ++MapState;
        return (Flags & EF_DEVICE_MAPPED) != 0 ? getMappedPtr() : Data;
    }
    const unsigned a = access;
    if (a == EBRMA_READ_CLIENT && Data != nullptr) {
        if ((Flags & EF_CLIENT_STALE) != 0) {
            const void* device = mapImpl(EBRMA_READ);
            // A driver that cannot map hands back nothing or the client copy itself; then
            // there is nothing to bring over and the copy stays marked stale.
            if (device != nullptr && device != Data) {
                std::memcpy(Data, device, Size);
                Flags &= static_cast<std::uint8_t>(~EF_CLIENT_STALE);
            }
            unmap();
        }
        MapState = static_cast<std::uint8_t>((EBRMA_READ_CLIENT << MapAccessShift) | 1u);
        return Data;
    }
    if ((Flags & (EF_DATA_DIRTY | EF_STORAGE_DIRTY)) == 0 && hasDeviceObject())
        return mapImpl(EBRMA_READ);
    if (Data != nullptr)
        MapState = static_cast<std::uint8_t>((a << MapAccessShift) | 1u);
    return Data;
}

void IBuffer::unmap() const
{
    if ((MapState & MapCountMask) > 1) {
        --MapState;
        return;
    }
    if ((Flags & EF_DEVICE_MAPPED) != 0)
        unmapImpl();
    MapState = 0;
}

SMapBufferRead::SMapBufferRead(const boost::intrusive_ptr<const IBuffer>& buffer, E_BUFFER_READ_MAP_ACCESS access)
    : Buffer(buffer), Ptr(buffer ? buffer->map(access) : nullptr)
{
}

SMapBufferRead::~SMapBufferRead()
{
    if (Ptr != nullptr)
        Buffer->unmap();
}

SMapBufferWrite::SMapBufferWrite(const boost::intrusive_ptr<IBuffer>& buffer, E_BUFFER_MAP_ACCESS access)
    : Buffer(buffer), Ptr(buffer ? buffer->map(access) : nullptr)
{
}

SMapBufferWrite::~SMapBufferWrite()
{
    if (Ptr != nullptr)
        Buffer->unmap();
}

} // namespace lumora::video
