/*
 * Manages a set of vertex streams that live in one memory block: the header, then the streams,
 * then the dequantization records. The streams are kept in ascending attribute order, which lets
 * getStream() stop early and lets the copying methods carry search hints from one attribute to the
 * next. allocate() sizes the block and the constructor builds the contents in place. Methods that
 * rebind buffers then refresh the state bit telling whether the streams share one buffer, while
 * vertex copying and the bounding box map the buffers and clamp their ranges to the buffer sizes.
 */
#include "lumora/video/driver/CVertexStreams.h"

#include "lumora/video/driver/GeometryUtil.h"
#include "lumora/os/Printer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace lumora::video {

// Both arrays are reached by stepping past what precedes them, so each size has to be a multiple
// of the next type's alignment.
static_assert(sizeof(CVertexStreams) % alignof(SVertexStream) == 0, "streams follow the header");
static_assert(sizeof(SVertexStream) % alignof(CVertexStreams::SDequantization) == 0, "records follow the streams");

namespace {

// How many vertices, counted from vertex 0, have an element of elementBytes wholly inside a
// buffer of bufferBytes when vertex 0 starts at offset and each next one stride bytes later.
std::uint64_t verticesInside(std::uint64_t bufferBytes, std::uint64_t offset, std::uint64_t stride,
                             std::uint64_t elementBytes)
{
    // Testing in this order keeps the unsigned subtractions here and below from wrapping.
    if (offset > bufferBytes || elementBytes > bufferBytes - offset)
        return 0;
    // With no stride each vertex reads the same element, so there is no upper limit.
    if (stride == 0)
        return ~std::uint64_t(0);
    // For 100 bytes, offset 4, stride 12 and element 12 this is 84 / 12 + 1 = 8; the last vertex
    // fills bytes 88 to 99.
    return (bufferBytes - offset - elementBytes) / stride + 1;
}

} // namespace

// The attribute is left in place, because the search order of the streams depends on it.
void SVertexStream::clear()
{
    Buffer.reset();
    Offset = 0;
    ValueType = EVAVT_NONE;
    ComponentCount = 0;
    Stride = 0;
}

// The element size is taken from this stream alone, so the caller must make sure that both formats
// match, as copyStreams() does. It can be const because the buffer's contents change, not the
// stream.
void SVertexStream::copyStream(const SVertexStream& source, std::uint32_t first, std::uint32_t last,
                               std::uint32_t destFirst) const
{
    if (!source.Buffer || !Buffer || last <= first)
        return;
    const unsigned element = getElementSize();
    if (element == 0)
        return;
    const IBuffer& from = *source.Buffer;
    const auto* src = static_cast<const unsigned char*>(from.map(EBRMA_READ_CLIENT));
    auto* dst = static_cast<unsigned char*>(Buffer->map(EBMA_WRITE_CLIENT));
    if (src != nullptr && dst != nullptr) {
        // Offsets, strides and counts may come from files: copy only what both buffers hold.
        const std::uint64_t srcEnd = verticesInside(from.getSize(), source.Offset, source.Stride, element);
        const std::uint64_t dstCount = verticesInside(Buffer->getSize(), Offset, Stride, element);
        // Clamping to at least first keeps end - first from wrapping. With first 10, last 50 and
        // 30 source vertices, end is 30; if the destination has room for 15, it drops to 25.
        std::uint64_t end = std::max<std::uint64_t>(first, std::min<std::uint64_t>(last, srcEnd));
        const std::uint64_t room = destFirst < dstCount ? dstCount - destFirst : 0;
        if (room < end - first)
            end = first + room;
        if (end < last)
            os::Printer::log("SVertexStream::copyStream", "vertices past the end of a buffer are not copied", ELL_ERROR);
        std::uint64_t start = first;
        // Every vertex lands on the same element: only the last one stays, so only it is copied
        // (a count from a file must not keep this loop busy).
        if (Stride == 0 && end > start)
            start = end - 1;
        // memmove, because source and destination may be overlapping parts of one buffer.
        for (std::uint64_t v = start; v < end; ++v)
            std::memmove(dst + Offset + (destFirst + v - first) * Stride, src + source.Offset + v * source.Stride, element);
    }
    // The two mappings are undone separately, since one may have succeeded where the other failed.
    if (dst != nullptr)
        Buffer->unmap();
    if (src != nullptr)
        from.unmap();
}

// Builds the streams and records in the raw memory behind the header, so it must run in a block
// sized by allocate(). Without given streams it makes one per mask bit in ascending order, and
// streamCount has to equal the number of bits.
CVertexStreams::CVertexStreams(std::uint32_t vertexCount, std::uint32_t attributeMask, std::uint8_t texCoordCount,
                               std::uint8_t streamCount, const SVertexStream* streams, const SDequantization* records)
    : AttributeMask(attributeMask), VertexCount(vertexCount), TexCoordCount(texCoordCount), StreamCount(streamCount),
      States(ES_HOMOGENEOUS | ES_CLIENT_DATA)
{
    SVertexStream* out = getStreamsBegin();
    if (streams != nullptr) {
        for (unsigned i = 0; i < streamCount; ++i)
            new (out + i) SVertexStream(streams[i]);
    } else {
        unsigned i = 0;
        for (unsigned bit = 0; bit < EVA_COUNT; ++bit)
            if ((attributeMask >> bit) & 1u) {
                // Created by placement new, since the memory holds no object yet and assigning to
                // it would treat garbage as a buffer pointer.
                new (out + i) SVertexStream();
                out[i].Attribute = static_cast<E_VERTEX_ATTRIBUTE>(bit);
                ++i;
            }
    }
    SDequantization* r = getRecords();
    for (unsigned i = 0; i < getRecordCount(); ++i)
        new (r + i) SDequantization(records != nullptr ? records[i] : SDequantization{});
}

// The streams were built by hand, so they are destroyed by hand to release their buffers. The
// records get no such call and must not gain members that need cleanup.
CVertexStreams::~CVertexStreams()
{
    for (SVertexStream* s = getStreamsBegin(); s != getStreamsEnd(); ++s)
        s->~SVertexStream();
}

boost::intrusive_ptr<CVertexStreams> CVertexStreams::allocate(std::uint32_t vertexCount, std::uint32_t attributeMask,
                                                              std::uint8_t texCoordCount, std::uint8_t streamCount,
                                                              const SVertexStream* streams,
                                                              const SDequantization* records)
{
    // Bits outside the known attributes would be counted below, but the constructor would make no
    // stream for them.
    attributeMask &= EVA_ALL_MASK;
    // Empty streams are made one per mask bit; a different count would leave streams unmade
    // or write past the block.
    if (streams == nullptr)
        streamCount = static_cast<std::uint8_t>(std::popcount(attributeMask));
    // One record more than there are texture coordinates, because record 0 serves the position: 2
    // coordinate sets need 3 records.
    const std::size_t extra =
        std::size_t(streamCount) * sizeof(SVertexStream) + (std::size_t(texCoordCount) + 1) * sizeof(SDequantization);
    return boost::intrusive_ptr<CVertexStreams>(
        new (extra) CVertexStreams(vertexCount, attributeMask, texCoordCount, streamCount, streams, records));
}

boost::intrusive_ptr<CVertexStreams> CVertexStreams::allocate(std::uint32_t attributeMask)
{
    // Position is added even when the caller leaves it out, so it is the attribute of the first
    // stream if its number is the lowest.
    attributeMask = (attributeMask & EVA_ALL_MASK) | (1u << EVA_POSITION);
    const auto texCoords = static_cast<std::uint8_t>(std::popcount(attributeMask & EVA_TEXCOORD_MASK));
    return allocate(0, attributeMask, texCoords, 0, nullptr, nullptr);
}

boost::intrusive_ptr<CVertexStreams> CVertexStreams::allocate(std::uint8_t texCoordCount, std::uint32_t attributeMask)
{
    // Only sixteen texture coordinate attributes exist.
    texCoordCount = std::min<std::uint8_t>(texCoordCount, 16);
    // A count of 3 gives (1 << 3) - 1 = 7, three adjacent bits moved up to the first texture
    // coordinate.
    const std::uint32_t texCoordBits = ((1u << texCoordCount) - 1u) << EVA_TEXCOORD0;
    attributeMask = (attributeMask & EVA_ALL_MASK) | (1u << EVA_POSITION) | texCoordBits;
    return allocate(0, attributeMask, texCoordCount, 0, nullptr, nullptr);
}

// The copy has its own streams and records but refers to the same buffers.
boost::intrusive_ptr<CVertexStreams> CVertexStreams::clone() const
{
    auto copy = allocate(VertexCount, AttributeMask, TexCoordCount, StreamCount, getStreamsBegin(), getRecords());
    // The constructor sets default states, so the real ones, such as the quantized position bit,
    // are copied afterwards.
    copy->States = States;
    return copy;
}

// Searches stream positions [first, last) and relies on ascending attribute order. With attributes
// 0, 2 and 5, a search for 3 gives up on reaching 5. A miss returns getStreamsEnd(), not null, and
// a first value beyond the wanted stream also leads to a miss.
SVertexStream* CVertexStreams::getStream(E_VERTEX_ATTRIBUTE attribute, unsigned first, unsigned last)
{
    const unsigned end = std::min<unsigned>(last, StreamCount);
    SVertexStream* s = getStreamsBegin();
    for (unsigned i = first; i < end; ++i) {
        if (s[i].Attribute < attribute)
            continue;
        return s[i].Attribute == attribute ? s + i : getStreamsEnd();
    }
    return getStreamsEnd();
}

const SVertexStream* CVertexStreams::getStream(E_VERTEX_ATTRIBUTE attribute, unsigned first, unsigned last) const
{
    return const_cast<CVertexStreams*>(this)->getStream(attribute, first, last);
}

std::uint32_t CVertexStreams::getActiveAttributeMask() const
{
    std::uint32_t mask = 0;
    // Attributes from 32 up are left out because shifting a 32-bit value that far is undefined.
    for (const SVertexStream* s = getStreamsBegin(); s != getStreamsEnd(); ++s)
        if (s->Buffer && s->Attribute < 32)
            mask |= 1u << s->Attribute;
    return mask;
}

// Checks the chosen streams afresh instead of using the stored state bit. An empty selection or a
// single stream counts as homogeneous.
bool CVertexStreams::isHomogeneous(std::uint32_t mask) const
{
    mask &= AttributeMask;
    const SVertexStream* s = getStreamsBegin();
    const SVertexStream* end = getStreamsEnd();
    // Each call moves the shared cursor s past the stream it returns, so the steps below continue
    // where the previous one stopped.
    auto next = [&]() -> const SVertexStream* {
        while (s != end && (s->Attribute >= 32 || ((mask >> s->Attribute) & 1u) == 0))
            ++s;
        return s != end ? s++ : nullptr;
    };
    const SVertexStream* first = next();
    if (first == nullptr)
        return true;
    const IBuffer* reference = first->Buffer.get();
    // A first stream without a buffer is passed over and the second sets the reference: buffers
    // (none, A, A) pass, while (A, none) fails.
    if (reference == nullptr) {
        const SVertexStream* second = next();
        if (second == nullptr)
            return true;
        reference = second->Buffer.get();
    }
    while (const SVertexStream* other = next())
        if (other->Buffer.get() != reference)
            return false;
    return true;
}

// Passing true means the caller already knows that the buffers differ, which clears the bit
// without a scan. ES_CLIENT_DATA is left to updateStates().
void CVertexStreams::updateHomogeneityInternal(bool notHomogeneous)
{
    States &= static_cast<std::uint16_t>(~ES_HOMOGENEOUS);
    if (notHomogeneous)
        return;
    const SVertexStream* s = getStreamsBegin();
    for (unsigned i = 1; i < StreamCount; ++i)
        if (s[i - 1].Buffer && s[i].Buffer && s[i - 1].Buffer != s[i].Buffer)
            return;
    States |= ES_HOMOGENEOUS;
}

void CVertexStreams::updateStates(bool notHomogeneous)
{
    States &= static_cast<std::uint16_t>(~(ES_HOMOGENEOUS | ES_CLIENT_DATA));
    // Both bits start out optimistic and the loop takes them away. One bound buffer without client
    // data is enough to clear this one; streams without a buffer have no say.
    States |= ES_CLIENT_DATA;
    if (!notHomogeneous)
        States |= ES_HOMOGENEOUS;
    const SVertexStream* s = getStreamsBegin();
    for (unsigned i = 0; i < StreamCount; ++i) {
        if (s[i].Buffer && s[i].Buffer->getData() == nullptr)
            States &= static_cast<std::uint16_t>(~ES_CLIENT_DATA);
        if (i > 0 && s[i - 1].Buffer && s[i].Buffer && s[i - 1].Buffer != s[i].Buffer)
            States &= static_cast<std::uint16_t>(~ES_HOMOGENEOUS);
    }
}

std::uint32_t CVertexStreams::setStreams(const CVertexStreams& other, std::uint32_t mask, std::int32_t offsetDelta,
                                         bool notHomogeneous)
{
    const std::uint32_t common = mask & AttributeMask & other.AttributeMask;
    if (common == 0)
        return 0;
    // Attributes are visited in ascending order, as the streams are stored, so each search can
    // start just after the previous match instead of at the beginning.
    unsigned ownHint = 0, otherHint = 0;
    for (unsigned bit = 0; bit < EVA_COUNT; ++bit) {
        if (((common >> bit) & 1u) == 0)
            continue;
        const auto attribute = static_cast<E_VERTEX_ATTRIBUTE>(bit);
        SVertexStream* own = getStream(attribute, ownHint);
        const SVertexStream* from = other.getStream(attribute, otherHint);
        if (own == getStreamsEnd() || from == other.getStreamsEnd())
            continue;
        ownHint = static_cast<unsigned>(own - getStreamsBegin()) + 1;
        otherHint = static_cast<unsigned>(from - other.getStreamsBegin()) + 1;
        // Only the reference is copied, so both sets then use the same buffer.
        own->Buffer = from->Buffer;
        own->ValueType = from->ValueType;
        own->ComponentCount = from->ComponentCount;
        own->Stride = from->Stride;
        // Unsigned addition wraps, which makes negative deltas work: 24 with a delta of -8 gives
        // 16. The sum must not fall below zero.
        own->Offset = from->Offset + static_cast<std::uint32_t>(offsetDelta);
    }
    updateHomogeneityInternal(notHomogeneous);
    return common;
}

// Lays the chosen attributes out interleaved in one buffer, packed in stream order with default
// formats. Elements of 12, 12 and 8 bytes get offsets 0, 12 and 24 and a stride of 32, which is
// also returned.
std::uint16_t CVertexStreams::setupStreams(const boost::intrusive_ptr<IBuffer>& buffer, std::uint32_t mask,
                                           bool keepOthers, bool notHomogeneous)
{
    std::uint32_t offset = 0;
    for (SVertexStream* s = getStreamsBegin(); s != getStreamsEnd(); ++s) {
        if (s->Attribute < EVA_COUNT && ((mask >> s->Attribute) & 1u) != 0) {
            const auto& layout = detail::SVertexAttributeTypeInspection::Defaults[s->Attribute];
            s->Buffer = buffer;
            s->Offset = offset;
            s->ValueType = layout.ValueType;
            s->ComponentCount = layout.ComponentCount;
            s->Stride = 0;
            offset += layout.ComponentCount * getValueTypeSize(layout.ValueType);
        } else if (!keepOthers) {
            s->clear();
        }
    }
    const auto stride = static_cast<std::uint16_t>(offset);
    // The stride is the sum of all chosen elements, known only after the first pass, hence the
    // second one.
    for (SVertexStream* s = getStreamsBegin(); s != getStreamsEnd(); ++s)
        if (s->Attribute < EVA_COUNT && ((mask >> s->Attribute) & 1u) != 0)
            s->Stride = stride;
    // If the other streams were cleared, a single buffer remains and no scan is needed; kept
    // streams may use different ones.
    if (keepOthers)
        updateHomogeneityInternal(notHomogeneous);
    else
        States |= ES_HOMOGENEOUS;
    return stride;
}

// The entries of streamData go by stream position, not by attribute number, so the array must
// reach up to the last chosen stream. Streams that are not chosen are cleared.
std::uint32_t CVertexStreams::setupStreams(const SVertexStreamData* streamData, std::uint32_t mask,
                                           bool notHomogeneous)
{
    const std::uint32_t chosen = mask & AttributeMask;
    SVertexStream* s = getStreamsBegin();
    for (unsigned i = 0; i < StreamCount; ++i) {
        if (s[i].Attribute < 32 && ((chosen >> s[i].Attribute) & 1u) != 0) {
            s[i].Buffer = streamData[i].Buffer;
            s[i].Offset = streamData[i].Offset;
            s[i].ValueType = streamData[i].ValueType;
            s[i].ComponentCount = streamData[i].ComponentCount;
            s[i].Stride = streamData[i].Stride;
        } else {
            s[i].clear();
        }
    }
    updateHomogeneityInternal(notHomogeneous);
    return chosen;
}

std::uint32_t CVertexStreams::copyStreams(const CVertexStreams& source, std::uint32_t first, std::uint32_t last,
                                          std::uint32_t destFirst, std::uint32_t mask)
{
    // Starts with the attributes both sides share and loses a bit for each one that can't be
    // copied. A bit left in the result means the formats matched; copyStream() may still have
    // copied fewer vertices than asked.
    std::uint32_t copied = AttributeMask & source.AttributeMask & mask;
    unsigned ownHint = 0, sourceHint = 0;
    for (unsigned bit = 0; bit < EVA_COUNT; ++bit) {
        if (((copied >> bit) & 1u) == 0)
            continue;
        const auto attribute = static_cast<E_VERTEX_ATTRIBUTE>(bit);
        const SVertexStream* own = getStream(attribute, ownHint);
        const SVertexStream* from = source.getStream(attribute, sourceHint);
        if (own == getStreamsEnd() || from == source.getStreamsEnd()) {
            copied &= ~(1u << bit);
            continue;
        }
        ownHint = static_cast<unsigned>(own - getStreamsBegin()) + 1;
        sourceHint = static_cast<unsigned>(from - source.getStreamsBegin()) + 1;
        // Elements are copied as raw bytes without conversion, so type and component count must be
        // equal.
        if (!own->Buffer || !from->Buffer || own->ValueType != from->ValueType ||
            own->ComponentCount != from->ComponentCount) {
            copied &= ~(1u << bit);
            continue;
        }
        own->copyStream(*from, first, last, destFirst);
    }
    return copied;
}

void CVertexStreams::computeBoundingBox(std::uint32_t first, std::uint32_t last, core::aabbox3d<float>& box) const
{
    if (StreamCount == 0)
        return;
    // The first stream is taken as the position, which holds as long as position is present and
    // sorts lowest.
    const SVertexStream& position = *getStreamsBegin();
    if (!position.Buffer)
        return;
    const IBuffer& buffer = *position.Buffer;
    const auto* data = static_cast<const unsigned char*>(buffer.map(EBRMA_READ));
    if (data == nullptr)
        return;
    // Only the vertices whose position lies wholly inside the buffer are looked at.
    const unsigned element = getValueTypeSize(position.ValueType) * std::min<unsigned>(position.ComponentCount, 3);
    // At most three components count towards the element, so a four-component position whose last
    // component runs past the buffer is still included.
    const std::uint64_t inside = verticesInside(buffer.getSize(), position.Offset, position.Stride, element);
    const std::uint64_t end = std::min<std::uint64_t>(last, inside);
    // Guards the subtraction: when first lies past the usable vertices the count is 0 instead of a
    // wrapped, huge number.
    const std::uint64_t count = end > first ? end - first : 0;
    if (count < std::uint64_t(last > first ? last - first : 0))
        os::Printer::log("CVertexStreams::computeBoundingBox", "positions past the end of the buffer are left out",
                         ELL_ERROR);
    // The start address is formed only if there is something to read, as first or the offset may
    // lie outside the buffer.
    const unsigned char* at = count != 0 ? data + position.Offset + std::uint64_t(first) * position.Stride : data;
    video::computeBoundingBox(at, position.ValueType, position.ComponentCount, position.Stride,
                             static_cast<unsigned>(count), box);
    buffer.unmap();
    // The box was measured in stored units and is now mapped back with record 0: an edge of 100
    // with scale 0.5 and offset -10 becomes 40. A negative scale would swap the minimum and
    // maximum.
    if ((States & ES_QUANTIZED_POSITION) != 0) {
        const SDequantization& r = getRecords()[0];
        box.MinEdge = r.Offset + box.MinEdge * r.Scale;
        box.MaxEdge = r.Offset + box.MaxEdge * r.Scale;
    }
}

// Shifts all streams by the same number of bytes, including those without a buffer. Negative
// deltas work through unsigned wrap-around, so 32 with -12 gives 20, and no offset may be smaller
// than the amount taken away.
void CVertexStreams::addOffset(std::int32_t delta)
{
    for (SVertexStream* s = getStreamsBegin(); s != getStreamsEnd(); ++s)
        s->Offset += static_cast<std::uint32_t>(delta);
}

} // namespace lumora::video
