// Buffers: which side holds the newer contents (the dirty and stale bits), ownership of the
// client copy, nested mappings, copy and clone, and the null driver's buffer class.
#include "lumora/video/VideoTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/driver/IBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// The two dirty bits mean that the device lags behind the client copy: DataDirty asks for an
// upload, StorageDirty for new device storage. Stale is the opposite case, a client copy older
// than the device contents.
constexpr std::uint8_t Owns = IBuffer::EF_OWNS_DATA;
constexpr std::uint8_t DataDirty = IBuffer::EF_DATA_DIRTY;
constexpr std::uint8_t StorageDirty = IBuffer::EF_STORAGE_DIRTY;
constexpr std::uint8_t Stale = IBuffer::EF_CLIENT_STALE;
constexpr std::uint8_t Device = IBuffer::EF_DEVICE_OBJECT;
constexpr std::uint8_t DeviceMapped = IBuffer::EF_DEVICE_MAPPED;

// Allocated with the heap-tagged new because a buffer given ownership frees the array itself. Pass
// it with ownership, or delete it in the test once the buffer has let go of it.
unsigned char* ownedArray(unsigned size, unsigned char fill)
{
    auto* p = new (memory::EMH_DEFAULT) unsigned char[size];
    std::memset(p, fill, size);
    return p;
}

// A buffer with a device side kept in a vector: binding uploads the client copy, device
// mappings write there, and every call into the device side is counted.
class DeviceBuffer : public IBuffer {
public:
    DeviceBuffer(E_BUFFER_USAGE usage, unsigned size, void* data, bool own)
        : IBuffer(EBT_VERTEX, usage, size, data, own ? EF_OWNS_DATA : 0)
    {
    }

    // Rebuilds the device side from the client copy, or as zeros when there is none, so bytes
    // written earlier through a device mapping do not survive another bind. Both dirty bits are
    // cleared because storage and contents now match; Stale is left alone.
    void bindImpl(unsigned, unsigned) override
    {
        ++binds;
        Flags |= EF_DEVICE_OBJECT;
        device.assign(Size, 0);
        if (Data != nullptr)
            std::memcpy(device.data(), Data, Size);
        Flags &= static_cast<std::uint8_t>(~(EF_DATA_DIRTY | EF_STORAGE_DIRTY));
    }
    // Drops just the device-object bit. Dirty bits that were set before stay set, which tests have
    // to allow for.
    void unbindImpl(unsigned, unsigned) override { Flags &= static_cast<std::uint8_t>(~EF_DEVICE_OBJECT); }
    // The access is recorded before the refusal check, so refused attempts are counted too. A
    // refusal changes neither flags nor map state, leaving no mapping open.
    void* mapImpl(unsigned access) const override
    {
        mapAccesses.push_back(access);
        if (refuseMaps)
            return nullptr;
        // Access and nesting depth share one byte, with the depth in the low five bits: access 2
        // at depth 1 is (2 << 5) | 1 = 65.
        MapState = static_cast<std::uint8_t>((access << MapAccessShift) | 1u);
        Flags |= EF_DEVICE_MAPPED;
        // Accesses from 2 upwards can write, after which the device is newer than the client copy.
        // Without a client copy there is nothing to become stale.
        if (access >= 2 && Data != nullptr)
            Flags |= EF_CLIENT_STALE;
        return device.data();
    }
    // Leaves MapState alone; the tests expect it to be 0 after the last unmap, so the base class
    // has to count it down.
    void unmapImpl() const override
    {
        ++unmaps;
        Flags &= static_cast<std::uint8_t>(~EF_DEVICE_MAPPED);
    }
    void* getMappedPtr() const override
    {
        return (Flags & EF_DEVICE_MAPPED) != 0 ? const_cast<unsigned char*>(device.data()) : nullptr;
    }

    // Overwrites the whole flag byte, so a test can start from a state such as Stale without going
    // through the mappings that lead there. To add a bit, combine it with getFlags() first.
    void setFlags(std::uint8_t f) { Flags = f; }

    // Mutable because mapping is a const operation, yet it has to hand out writable device bytes
    // and keep its records.
    mutable std::vector<unsigned char> device;
    mutable std::vector<unsigned> mapAccesses;
    mutable int unmaps = 0;
    int binds = 0;
    bool refuseMaps = false;

protected:
    // The new buffer gets the same data pointer, not a copy of the bytes; the test that clones a
    // borrowing buffer relies on this sharing.
    boost::intrusive_ptr<IBuffer> cloneImpl() const override
    {
        return boost::intrusive_ptr<IBuffer>(new DeviceBuffer(Usage, Size, Data, ownsData()));
    }
};

boost::intrusive_ptr<DeviceBuffer> deviceBuffer(E_BUFFER_USAGE usage, unsigned size, void* data, bool own)
{
    return boost::intrusive_ptr<DeviceBuffer>(new DeviceBuffer(usage, size, data, own));
}

// A buffer whose constructor gets any initial flags, as a driver may pass them.
struct Probe : IBuffer {
    // The size is fixed at 8 to match the array in the construction test, and the flags go to the
    // base class untouched.
    Probe(E_BUFFER_USAGE u, void* d, unsigned char f) : IBuffer(EBT_VERTEX, u, 8, d, f) {}
    // The probe borrows a stack array whatever its flags say.
    ~Probe() override { Data = nullptr; }
    void bindImpl(unsigned, unsigned) override {}
    void unbindImpl(unsigned, unsigned) override {}
    void* mapImpl(unsigned) const override { return nullptr; }
    void unmapImpl() const override {}
    void* getMappedPtr() const override { return nullptr; }

protected:
    boost::intrusive_ptr<IBuffer> cloneImpl() const override { return nullptr; }
};

// Client data sets DataDirty, and a missing device object sets StorageDirty. So the stream buffer
// that already has a device object needs an upload but no storage, and the dynamic one without
// data needs storage but no upload. EBU_NONE keeps its initial flags, as it has no device side to
// bring up to date.
TEST(Buffer, ConstructionMarksWhatTheDeviceLacksUnlessClientOnly)
{
    unsigned char bytes[8] = {};
    struct Case {
        E_BUFFER_USAGE usage;
        bool withData;
        unsigned char initialFlags;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {EBU_STATIC, true, Owns, Owns | DataDirty | StorageDirty},
        {EBU_STATIC, true, 0, DataDirty | StorageDirty},
        {EBU_DYNAMIC, false, 0, StorageDirty},
        {EBU_STREAM, true, Device, Device | DataDirty},
        {EBU_NONE, true, 0, 0},
        {EBU_NONE, false, Owns, Owns},
    };
    for (const Case& c : cases) {
        Probe probe(c.usage, c.withData ? bytes : nullptr, c.initialFlags);
        EXPECT_EQ(probe.getFlags(), c.expected) << "usage " << int(c.usage) << " data " << c.withData << " flags "
                                                << int(c.initialFlags);
        EXPECT_EQ(probe.getMapState(), 0);
        EXPECT_EQ(probe.getSize(), 8u);
    }
}

TEST(Buffer, ResetFollowsTheDirtyRules)
{
    // Each case starts from a device-backed buffer that has been uploaded (no dirty bit) and
    // whose client copy is an owned array of 16 bytes, unless it starts without one.
    enum class Data { Same, Other, Null };
    // The rules behind the table: the same pointer changes size and ownership and no other mark.
    // Another array sets DataDirty, plus StorageDirty if the size differs, and clears Stale. A
    // null array sets StorageDirty just when a non-zero size differs, and leaves the buffer owning
    // even though ownership was not requested. Size zero sets DataDirty, and EBU_NONE is never
    // marked.
    struct Case {
        const char* name;
        E_BUFFER_USAGE usage;
        bool startWithData;
        bool startStale;
        unsigned newSize;
        Data data;
        bool takeOwnership;
        std::uint8_t expected; // without the device-object bit
        unsigned expectedSize;
    };
    const Case cases[] = {
        {"same pointer changes only size and ownership", EBU_STATIC, true, false, 32, Data::Same, false, 0, 32},
        {"same pointer keeps a stale copy stale", EBU_STATIC, true, true, 16, Data::Same, true, Owns | Stale, 16},
        {"new array of the same size needs an upload", EBU_STATIC, true, false, 16, Data::Other, true,
         Owns | DataDirty, 16},
        {"new array of another size needs storage too", EBU_DYNAMIC, true, false, 24, Data::Other, true,
         Owns | DataDirty | StorageDirty, 24},
        {"borrowed new array is not owned", EBU_STATIC, true, false, 16, Data::Other, false, DataDirty, 16},
        {"new array drops the stale mark of the old one", EBU_STATIC, true, true, 16, Data::Other, true,
         Owns | DataDirty, 16},
        {"dropping the client copy keeps the storage when the size holds", EBU_STATIC, true, true, 16, Data::Null,
         false, Owns, 16},
        {"dropping the client copy with a new size needs storage", EBU_STATIC, true, false, 8, Data::Null, false,
         Owns | StorageDirty, 8},
        {"device-only buffer resized needs new storage", EBU_STATIC, false, false, 64, Data::Null, false,
         Owns | StorageDirty, 64},
        {"device-only buffer of the same size stays clean", EBU_STATIC, false, false, 16, Data::Null, false, Owns, 16},
        {"client-only buffer is never marked", EBU_NONE, true, false, 24, Data::Other, true, Owns, 24},
        {"size zero drops an owned copy and marks it", EBU_STATIC, true, true, 0, Data::Null, false,
         Owns | DataDirty, 0},
        {"size zero on a client-only buffer marks nothing", EBU_NONE, true, false, 0, Data::Null, false, Owns, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = deviceBuffer(c.usage, 16, c.startWithData ? ownedArray(16, 1) : nullptr, true);
        // Called directly to clear the dirty bits left by the constructor; otherwise a mark set by
        // reset could not be told from one that was there before.
        b->bindImpl(0, 0);
        b->setFlags(static_cast<std::uint8_t>(b->getFlags() | (c.startStale ? Stale : 0)));
        // Read before the reset, as the "same pointer" cases must pass in exactly the array the
        // buffer already holds.
        void* before = b->getData();
        void* given = nullptr;
        if (c.data == Data::Same)
            given = before;
        else if (c.data == Data::Other)
            given = ownedArray(c.newSize, 2);
        b->reset(c.newSize, given, c.takeOwnership);
        // The device-object bit comes from the bind above and is the same in each case, so it is
        // masked out of the comparison.
        EXPECT_EQ(b->getFlags() & ~Device, c.expected);
        EXPECT_EQ(b->getSize(), c.expectedSize);
        EXPECT_EQ(b->getData(), c.newSize == 0 ? nullptr : given);
        // A borrowed array is still the test's to free.
        if (!b->ownsData() && b->getData() != nullptr) {
            auto* borrowed = static_cast<unsigned char*>(b->getData());
            // Detaches the array before it is deleted, so the buffer never points at freed memory.
            // This also covers the case where an owned array turned into a borrowed one through
            // the reset.
            b->reset(0, nullptr, true);
            delete[] borrowed;
        }
    }
}

// Ownership is requested as false in both resets, yet the buffer ends up owning: an empty buffer
// has no foreign array to borrow, so the flag returns to its default.
TEST(Buffer, ResetToZeroAlwaysLeavesAnEmptyOwningBuffer)
{
    unsigned char borrowed[4] = {1, 2, 3, 4};
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 4, borrowed, false);
    b->reset(0, nullptr, false);
    EXPECT_EQ(b->getSize(), 0u);
    EXPECT_EQ(b->getData(), nullptr);
    EXPECT_TRUE(b->ownsData());
    // A borrowed array is left alone.
    EXPECT_EQ(borrowed[3], 4);

    // The test keeps no pointer to this array, so the reset has to free it before dropping it.
    auto owned = driver->createBuffer(EBT_INDEX, EBU_STATIC, 4, ownedArray(4, 7), true);
    owned->reset(0, nullptr, false);
    EXPECT_EQ(owned->getData(), nullptr);
    EXPECT_TRUE(owned->ownsData());
}

TEST(Buffer, ArrayHandedOverWithSizeZeroIsFreedNotLost)
{
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 0, nullptr, true);
    // Under the leak checker a lost array fails this test.
    b->reset(0, ownedArray(32, 0), true);
    EXPECT_EQ(b->getData(), nullptr);
    EXPECT_EQ(b->getSize(), 0u);
}

// Without a device side, binding creates no device object and each kind of access leads to the
// client array itself.
TEST(Buffer, NullDriverBufferMapsItsClientCopy)
{
    auto driver = videotest::makeDriver();
    unsigned char* array = ownedArray(12, 5);
    auto b = driver->createBuffer(EBT_VERTEX, EBU_DYNAMIC, 12, array, true);
    EXPECT_EQ(b->getType(), EBT_VERTEX);
    EXPECT_EQ(b->getUsage(), EBU_DYNAMIC);
    EXPECT_EQ(b->getSize(), 12u);
    EXPECT_TRUE(b->ownsData());
    EXPECT_FALSE(b->hasDeviceObject());

    b->bindImpl(1, 0);
    EXPECT_FALSE(b->hasDeviceObject());
    EXPECT_EQ(b->getMappedPtr(), nullptr);

    // Accesses 2 to 5 are the writing ones. The state holds the access above the five depth bits,
    // so access 5 at depth 1 reads (5 << 5) | 1 = 161.
    for (unsigned access : {2u, 3u, 4u, 5u}) {
        EXPECT_EQ(b->map(static_cast<E_BUFFER_MAP_ACCESS>(access)), array);
        EXPECT_EQ(b->getMapState(), (access << 5) | 1u);
        b->unmap();
        EXPECT_EQ(b->getMapState(), 0);
    }
    // Accesses 0 and 1 read, and must work through a const reference, which is why map, unmap and
    // the map state are usable on const buffers.
    const IBuffer& reader = *b;
    for (unsigned access : {0u, 1u}) {
        EXPECT_EQ(reader.map(static_cast<E_BUFFER_READ_MAP_ACCESS>(access)), array);
        EXPECT_EQ(reader.getMapState(), (access << 5) | 1u);
        reader.unmap();
    }
    // Both dirty marks are still there, because no upload has taken place that would clear them.
    EXPECT_EQ(b->getFlags(), Owns | DataDirty | StorageDirty);
}

// With neither client data nor a device side there is nothing to point to. The depth must stay 0,
// so a caller that got null owes no unmap.
TEST(Buffer, NothingToMapGivesNullAndOpensNoMapping)
{
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_INDEX, EBU_STATIC, 64, nullptr, true);
    EXPECT_EQ(b->map(EBMA_WRITE_CLIENT), nullptr);
    EXPECT_EQ(b->getMapState(), 0);
    const IBuffer& reader = *b;
    EXPECT_EQ(reader.map(EBRMA_READ_CLIENT), nullptr);
    EXPECT_EQ(reader.map(EBRMA_READ), nullptr);
    EXPECT_EQ(b->getMapState(), 0);
    {
        // The scope object has to remember that its mapping failed; an unmap on leaving the scope
        // would count below zero, which the check after the block would show.
        SMapBufferWrite scoped(b, EBMA_WRITE);
        EXPECT_EQ(scoped.get(), nullptr);
    }
    EXPECT_EQ(b->getMapState(), 0);
}

// A writing access would normally mark the data for upload, but a client-only buffer has nowhere
// to upload to, so neither the mapping nor an explicit setDataDirty changes its flags.
TEST(Buffer, ClientOnlyMappingMarksNothing)
{
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_VERTEX, EBU_NONE, 8, ownedArray(8, 0), true);
    ASSERT_NE(b->map(EBMA_READ_WRITE_CLIENT), nullptr);
    b->unmap();
    EXPECT_EQ(b->getFlags(), Owns);
    b->setDataDirty();
    EXPECT_EQ(b->getFlags(), Owns);
}

TEST(Buffer, SetDataDirtyMarksStorageOnlyWithoutDeviceObject)
{
    auto b = deviceBuffer(EBU_STATIC, 4, ownedArray(4, 0), true);
    // Binding creates the storage, so the call below finds a device object and marks the contents
    // alone.
    b->bindImpl(0, 0);
    b->setDataDirty();
    EXPECT_EQ(b->getFlags(), Owns | Device | DataDirty);
    b->unbindImpl(0, 0);
    // The earlier DataDirty mark survives unbinding, so the flags are set back to show that the
    // next call sets both bits by itself.
    b->setFlags(Owns);
    b->setDataDirty();
    EXPECT_EQ(b->getFlags(), Owns | DataDirty | StorageDirty);
}

// The plain accesses go to the device, and the client ones to the client copy if there is one.
// Without it, a client access falls back to the device as its plain counterpart: 4 is passed on as
// 2, and 5 as 3.
TEST(Buffer, WriteMappingChoosesTheDeviceOrTheClientCopy)
{
    struct Case {
        E_BUFFER_MAP_ACCESS access;
        bool withData;
        bool expectDevice;
        unsigned expectedImplAccess;
    };
    const Case cases[] = {
        {EBMA_WRITE, true, true, 2},
        {EBMA_READ_WRITE, true, true, 3},
        {EBMA_WRITE_CLIENT, true, false, 0},
        {EBMA_READ_WRITE_CLIENT, true, false, 0},
        // Without a client copy the device is all there is.
        {EBMA_WRITE_CLIENT, false, true, 2},
        {EBMA_READ_WRITE_CLIENT, false, true, 3},
    };
    for (const Case& c : cases) {
        // Packs the case into one number: 41 is access 4 with a client copy, 50 is access 5
        // without one.
        SCOPED_TRACE(int(c.access) * 10 + c.withData);
        auto b = deviceBuffer(EBU_STATIC, 8, c.withData ? ownedArray(8, 3) : nullptr, true);
        b->bindImpl(0, 0);
        void* p = b->map(c.access);
        if (c.expectDevice) {
            EXPECT_EQ(p, b->device.data());
            ASSERT_EQ(b->mapAccesses.size(), 1u);
            EXPECT_EQ(b->mapAccesses[0], c.expectedImplAccess);
        } else {
            // The client copy is written: an upload is due, the storage is kept.
            EXPECT_EQ(p, b->getData());
            EXPECT_TRUE(b->mapAccesses.empty());
            EXPECT_EQ(b->getFlags(), Owns | Device | DataDirty);
            EXPECT_EQ(b->getMapState(), (unsigned(c.access) << 5) | 1u);
        }
        b->unmap();
        EXPECT_EQ(b->getMapState(), 0);
        // A mapping of the client copy never reached the device, so ending it must not reach the
        // device either.
        EXPECT_EQ(b->unmaps, c.expectDevice ? 1 : 0);
    }
}

// A plain read follows whichever side is current: the client copy while an upload is still due,
// the device once bound. The single recorded access below shows that the first read left the
// device alone.
TEST(Buffer, ReadMappingUsesTheDeviceOnlyWhenItIsCurrent)
{
    auto b = deviceBuffer(EBU_STATIC, 8, ownedArray(8, 3), true);
    const IBuffer& reader = *b;
    // Not uploaded yet: the client copy is the current one.
    EXPECT_EQ(reader.map(EBRMA_READ), b->getData());
    reader.unmap();
    b->bindImpl(0, 0);
    EXPECT_EQ(reader.map(EBRMA_READ), b->device.data());
    reader.unmap();
    ASSERT_EQ(b->mapAccesses.size(), 1u);
    EXPECT_EQ(b->mapAccesses[0], 0u);
    // Access 1 always reads the client copy.
    EXPECT_EQ(reader.map(EBRMA_READ_CLIENT), b->getData());
    EXPECT_EQ(reader.getMapState(), 0x21);
    reader.unmap();
}

// Writing through the device mapping makes the client copy stale. The client read then maps the
// device for reading, copies its bytes over, ends that temporary mapping and only then opens its
// own on the client array.
TEST(Buffer, StaleClientCopyIsBroughtUpToDateByAClientRead)
{
    auto b = deviceBuffer(EBU_STATIC, 4, ownedArray(4, 0), true);
    b->bindImpl(0, 0);
    auto* gpu = static_cast<unsigned char*>(b->map(EBMA_WRITE));
    ASSERT_EQ(gpu, b->device.data());
    gpu[0] = 9;
    gpu[3] = 7;
    b->unmap();
    ASSERT_TRUE(b->getFlags() & Stale);

    const IBuffer& reader = *b;
    const auto* client = static_cast<const unsigned char*>(reader.map(EBRMA_READ_CLIENT));
    ASSERT_EQ(client, b->getData());
    EXPECT_EQ(client[0], 9);
    EXPECT_EQ(client[3], 7);
    EXPECT_FALSE(b->getFlags() & Stale);
    EXPECT_FALSE(b->getFlags() & DeviceMapped);
    // 0x21 is (1 << 5) | 1, a client read at depth 1; the temporary device mapping has left no
    // trace in the state.
    EXPECT_EQ(b->getMapState(), 0x21);
    EXPECT_EQ(b->unmaps, 2); // the write mapping and the temporary read mapping
    reader.unmap();
    EXPECT_EQ(b->getMapState(), 0);
}

// When the device refuses the mapping, the reader still gets the old client bytes instead of null.
// Stale has to stay set, or the old contents would pass for current ones.
TEST(Buffer, StaleCopyStaysStaleWhenTheDeviceCannotBeRead)
{
    auto b = deviceBuffer(EBU_STATIC, 4, ownedArray(4, 6), true);
    b->bindImpl(0, 0);
    b->setFlags(static_cast<std::uint8_t>(b->getFlags() | Stale));
    b->refuseMaps = true;
    const IBuffer& reader = *b;
    const auto* client = static_cast<const unsigned char*>(reader.map(EBRMA_READ_CLIENT));
    ASSERT_EQ(client, b->getData());
    EXPECT_EQ(client[0], 6);
    EXPECT_TRUE(b->getFlags() & Stale);
    EXPECT_EQ(b->getMapState(), 0x21);
    reader.unmap();
}

TEST(Buffer, NestedMappingsShareTheOuterPointerAndOnlyTheLastUnmapEnds)
{
    auto b = deviceBuffer(EBU_STATIC, 8, ownedArray(8, 0), true);
    b->bindImpl(0, 0);
    void* outer = b->map(EBMA_WRITE);
    ASSERT_EQ(outer, b->device.data());
    const IBuffer& reader = *b;
    // Another access does not change the outer mapping.
    EXPECT_EQ(reader.map(EBRMA_READ_CLIENT), outer);
    EXPECT_EQ(b->map(EBMA_WRITE_CLIENT), outer);
    // The depth is 3 while the access is still 2 from the outermost mapping, so the byte is 64 + 3
    // = 67. Inner requests get the outer pointer even if they ask for the client copy.
    EXPECT_EQ(b->getMapState(), (2u << 5) | 3u);
    EXPECT_EQ(b->mapAccesses.size(), 1u);
    b->unmap();
    b->unmap();
    EXPECT_EQ(b->unmaps, 0);
    EXPECT_EQ(b->getMapState(), (2u << 5) | 1u);
    b->unmap();
    EXPECT_EQ(b->unmaps, 1);
    EXPECT_EQ(b->getMapState(), 0);
}

// The depth has five bits, so 31 is the most it can hold. One more would carry into the access: (4
// << 5) | 31 is 159, and 160 would read as access 5 at depth 0. The extra calls therefore return
// null and need no unmap.
TEST(Buffer, NestingBeyondThirtyOneLevelsIsRefused)
{
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 4, ownedArray(4, 0), true);
    for (int i = 0; i < 31; ++i)
        ASSERT_NE(b->map(EBMA_WRITE_CLIENT), nullptr) << i;
    EXPECT_EQ(b->getMapState(), (4u << 5) | 31u);
    EXPECT_EQ(b->map(EBMA_WRITE_CLIENT), nullptr);
    const IBuffer& reader = *b;
    EXPECT_EQ(reader.map(EBRMA_READ), nullptr);
    // The access bits are untouched by the refused levels.
    EXPECT_EQ(b->getMapState(), (4u << 5) | 31u);
    for (int i = 0; i < 31; ++i)
        b->unmap();
    EXPECT_EQ(b->getMapState(), 0);
}

TEST(Buffer, ScopedMappingsUnmapAndKeepTheBufferAlive)
{
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 4, ownedArray(4, 1), true);
    // A plain pointer for looking at the buffer after the test gives up its own reference; it is
    // valid only while the scoped mapping holds one.
    IBuffer* raw = b.get();
    {
        SMapBufferWrite write(b, EBMA_WRITE_CLIENT);
        ASSERT_NE(write.get(), nullptr);
        {
            SMapBufferRead read(b, EBRMA_READ);
            EXPECT_EQ(read.get(), write.get());
            EXPECT_EQ(raw->getMapCount(), 2u);
        }
        EXPECT_EQ(raw->getMapCount(), 1u);
        // This is the smart pointer's reset, which drops a reference, not the buffer's own reset,
        // which would replace the array.
        b.reset();
        // The scope's reference keeps the buffer and its array alive.
        static_cast<unsigned char*>(write.get())[0] = 2;
        EXPECT_EQ(raw->getReferenceCount(), 1);
    }
}

// The return value says whether a new array was made. An empty buffer has nothing to copy and an
// owning one already has its private array, so both return false and keep their pointer.
TEST(Buffer, CopyTakesAPrivateArrayOnlyWhenBorrowing)
{
    auto driver = videotest::makeDriver();
    auto empty = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 0, nullptr, false);
    EXPECT_FALSE(empty->copy());
    EXPECT_EQ(empty->getData(), nullptr);

    auto owned = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 4, ownedArray(4, 1), true);
    void* before = owned->getData();
    EXPECT_FALSE(owned->copy());
    EXPECT_EQ(owned->getData(), before);

    unsigned char borrowed[4] = {1, 2, 3, 4};
    auto b = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 4, borrowed, false);
    const std::uint8_t flagsBefore = b->getFlags();
    EXPECT_TRUE(b->copy());
    EXPECT_NE(b->getData(), static_cast<void*>(borrowed));
    EXPECT_EQ(std::memcmp(b->getData(), borrowed, 4), 0);
    // Only the ownership bit is added. The bytes are the same as before, so the copy gives no
    // reason for further upload marks.
    EXPECT_EQ(b->getFlags(), flagsBefore | Owns);
    // Changing the original afterwards shows that the buffer no longer reads from it.
    borrowed[0] = 99;
    EXPECT_EQ(static_cast<unsigned char*>(b->getData())[0], 1);
}

TEST(Buffer, CloneOfAnOwningBufferOwnsItsOwnArray)
{
    auto driver = videotest::makeDriver();
    auto b = driver->createBuffer(EBT_INDEX, EBU_DYNAMIC, 6, ownedArray(6, 4), true);
    auto c = b->clone();
    ASSERT_TRUE(c);
    EXPECT_NE(c->getData(), b->getData());
    EXPECT_TRUE(c->ownsData());
    EXPECT_EQ(c->getType(), EBT_INDEX);
    EXPECT_EQ(c->getUsage(), EBU_DYNAMIC);
    EXPECT_EQ(c->getSize(), 6u);
    EXPECT_EQ(std::memcmp(c->getData(), b->getData(), 6), 0);
    // Each frees its own array; under the address checker a shared one would be freed twice.
    b.reset();
    EXPECT_EQ(static_cast<unsigned char*>(c->getData())[5], 4);
}

TEST(Buffer, CloneOfABorrowingBufferSharesTheArray)
{
    unsigned char borrowed[3] = {1, 2, 3};
    // The array is declared before both buffers and so outlives them, which borrowing requires.
    auto b = deviceBuffer(EBU_STATIC, 3, borrowed, false);
    auto c = b->clone();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->getData(), static_cast<void*>(borrowed));
    EXPECT_FALSE(c->ownsData());
}

TEST(Buffer, DestructionFreesOwnedDataOnly)
{
    // The leak checker sees an owned array that is not freed; the address checker sees a
    // borrowed (stack) array that is.
    unsigned char borrowed[2] = {};
    {
        auto driver = videotest::makeDriver();
        auto a = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 2, borrowed, false);
        auto b = driver->createBuffer(EBT_VERTEX, EBU_STATIC, 2, ownedArray(2, 0), true);
        // Two arrays are at stake here: the reset has to free the first, and the destructor the
        // second.
        b->reset(4, ownedArray(4, 0), true);
    }
    // There is no value to check; the result comes from the memory checkers, and without them this
    // test passes as long as it does not crash.
    SUCCEED();
}

// The name table has six entries, 0 to 5, and ends with a null pointer, so a loop over it can stop
// there. EBU_NONE has no name of its own and gets the fallback text.
TEST(Buffer, EnumerationNames)
{
    EXPECT_STREQ(core::getStrings<E_BUFFER_TYPE>()[0], "Vertex");
    EXPECT_STREQ(core::getStrings<E_BUFFER_TYPE>()[5], "Vertex State Collection");
    EXPECT_EQ(core::getStrings<E_BUFFER_TYPE>()[6], nullptr);
    EXPECT_STREQ(core::getString(EBU_STREAM), "Stream");
    EXPECT_STREQ(core::getString(EBU_NONE), "unknown");
}

} // namespace
