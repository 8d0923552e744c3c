/*
 * Serialises the pieces of a SWF file: bit fields, tags, and the movie around them. BitWriter
 * collects bits into bytes and pads to a byte boundary before any whole-byte value, which lets
 * callers mix packed fields with plain ones. The tag functions build a body in their own writer
 * and hand it to tag(), which puts the code and length in front. Callers join the resulting byte
 * strings with concat() in playback order and pass them to movie(), which adds the file header and
 * optional compression. Values are written as given, with few range checks.
 */
#include "swfwriter/SwfWriter.h"

#include "swfwriter/AbcWriter.h"
#include "swfwriter/ShapeWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace swfwriter {

// Sends the highest of the chosen bits first, so 5 in 3 bits becomes 1, 0, 1. Bits above the width
// are dropped, a width of 0 writes nothing, and the width may not exceed 32.
void BitWriter::writeUB(std::uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        mCurrent = static_cast<std::uint8_t>(mCurrent << 1 | ((value >> i) & 1u));
        if (++mUsedBits == 8) {
            mBytes.push_back(mCurrent);
            mCurrent = 0;
            mUsedBits = 0;
        }
    }
}

// The low bits of the two's complement value are enough, so -3 in 3 bits is 101. The width must be
// at least signedBits(value), or the sign is lost.
void BitWriter::writeSB(std::int32_t value, int bits)
{
    writeUB(static_cast<std::uint32_t>(value), bits);
}

// Fills the started byte with zero bits and does nothing when already on a boundary.
void BitWriter::align()
{
    if (mUsedBits > 0)
        writeUB(0, 8 - mUsedBits);
}

// The other whole-byte writers end up here or in bytes(), so a byte value never straddles a partly
// filled byte.
void BitWriter::u8(std::uint8_t v)
{
    align();
    mBytes.push_back(v);
}

void BitWriter::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void BitWriter::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Seven bits per byte, lowest group first, with the high bit set while more follow: 300 becomes AC
// 02. The loop runs at least once, so zero still takes one byte.
void BitWriter::vu32(std::uint32_t v)
{
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        u8(v ? static_cast<std::uint8_t>(b | 0x80) : b);
    } while (v);
}

void BitWriter::f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

// The low word comes first here, unlike the doubles in an AS2 push.
void BitWriter::f64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u32(static_cast<std::uint32_t>(bits));
    u32(static_cast<std::uint32_t>(bits >> 32));
}

void BitWriter::string(std::string const& s)
{
    bytes(s.data(), s.size());
    u8(0);
}

// The length is a single byte, so the text may have at most 255 bytes. There is no closing zero.
void BitWriter::lengthString(std::string const& s)
{
    u8(static_cast<std::uint8_t>(s.size()));
    bytes(s.data(), s.size());
}

void BitWriter::bytes(Bytes const& b)
{
    bytes(b.data(), b.size());
}

void BitWriter::bytes(void const* data, std::size_t size)
{
    align();
    auto const* p = static_cast<std::uint8_t const*>(data);
    mBytes.insert(mBytes.end(), p, p + size);
}

// Completes a started byte before returning, which is why it is not const. The reference is to the
// live buffer, so take a copy if the writer will be used further.
Bytes const& BitWriter::data()
{
    align();
    return mBytes;
}

// Smallest two's complement width that holds v, sign bit included: 0 and -1 need 1 bit, 1 needs 2,
// and 100 needs 8.
int signedBits(std::int32_t v)
{
    for (int bits = 1; bits < 32; ++bits) {
        std::int64_t lo = -(std::int64_t{1} << (bits - 1));
        std::int64_t hi = (std::int64_t{1} << (bits - 1)) - 1;
        if (v >= lo && v <= hi)
            return bits;
    }
    return 32;
}

int unsignedBits(std::uint32_t v)
{
    int bits = 0;
    // Testing the width first avoids a shift by 32, which is undefined for a 32-bit value. Zero
    // needs no bits, and the shape writer depends on that for empty style tables.
    while (bits < 32 && (v >> bits) != 0)
        ++bits;
    return bits;
}

void writeRect(BitWriter& w, Rect const& r, int bits)
{
    // A negative width asks for the smallest one that fits all four sides; an explicit width must
    // be large enough. For 0, 20, 0, 20 it is 6 bits.
    if (bits < 0)
        bits = std::max({signedBits(r.xMin), signedBits(r.xMax), signedBits(r.yMin), signedBits(r.yMax)});
    w.align();
    w.writeUB(static_cast<std::uint32_t>(bits), 5);
    w.writeSB(r.xMin, bits);
    w.writeSB(r.xMax, bits);
    w.writeSB(r.yMin, bits);
    w.writeSB(r.yMax, bits);
}

// Scale and rotation are optional, each announced by a flag bit. With neither and no translation,
// the matrix is two flags and five zero bits, which pad to one byte.
void writeMatrix(BitWriter& w, Matrix const& m, int scaleBits, int rotateBits, int translateBits)
{
    w.align();
    w.writeUB(m.hasScale, 1);
    if (m.hasScale) {
        int bits = scaleBits >= 0 ? scaleBits : std::max(signedBits(m.scaleX), signedBits(m.scaleY));
        w.writeUB(static_cast<std::uint32_t>(bits), 5);
        w.writeSB(m.scaleX, bits);
        w.writeSB(m.scaleY, bits);
    }
    w.writeUB(m.hasRotate, 1);
    if (m.hasRotate) {
        int bits = rotateBits >= 0 ? rotateBits
                                   : std::max(signedBits(m.rotateSkew0), signedBits(m.rotateSkew1));
        w.writeUB(static_cast<std::uint32_t>(bits), 5);
        w.writeSB(m.rotateSkew0, bits);
        w.writeSB(m.rotateSkew1, bits);
    }
    int bits = translateBits;
    // Zero translation is handled separately because signedBits(0) is 1, while the format allows a
    // width of 0 with no values at all.
    if (bits < 0)
        bits = (m.translateX == 0 && m.translateY == 0)
                   ? 0
                   : std::max(signedBits(m.translateX), signedBits(m.translateY));
    w.writeUB(static_cast<std::uint32_t>(bits), 5);
    if (bits > 0) {
        w.writeSB(m.translateX, bits);
        w.writeSB(m.translateY, bits);
    }
}

// The width field has four bits, so each term must fit in 15. A multiplier of 256, which means
// 1.0, needs 10.
void writeCxForm(BitWriter& w, CxForm const& c, bool withAlpha, int bits)
{
    int channels = withAlpha ? 4 : 3;
    if (bits < 0) {
        bits = 1;
        for (int i = 0; i < channels; ++i) {
            if (c.hasMult)
                bits = std::max(bits, signedBits(c.mult[i]));
            if (c.hasAdd)
                bits = std::max(bits, signedBits(c.add[i]));
        }
    }
    w.align();
    // The add flag comes first, yet the multiply terms are written before the add terms. Both
    // orders belong to the format.
    w.writeUB(c.hasAdd, 1);
    w.writeUB(c.hasMult, 1);
    w.writeUB(static_cast<std::uint32_t>(bits), 4);
    if (c.hasMult) {
        for (int i = 0; i < channels; ++i)
            w.writeSB(c.mult[i], bits);
    }
    if (c.hasAdd) {
        for (int i = 0; i < channels; ++i)
            w.writeSB(c.add[i], bits);
    }
    w.align();
}

// Code and length share 16 bits, so code 9 with length 3 is 0x0243, stored as 43 02. Length 63 is
// the marker for a separate 32-bit length, so a body of exactly 63 bytes already needs the long
// form.
Bytes tagHeader(int code, std::uint32_t length, bool longForm)
{
    BitWriter w;
    if (!longForm && length < 0x3F) {
        w.u16(static_cast<std::uint16_t>(code << 6 | static_cast<int>(length)));
    } else {
        w.u16(static_cast<std::uint16_t>(code << 6 | 0x3F));
        w.u32(length);
    }
    return w.data();
}

Bytes tag(int code, Bytes const& body, bool longForm)
{
    Bytes out = tagHeader(code, static_cast<std::uint32_t>(body.size()), longForm);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The part of the file behind the eight-byte header, and the part that gets compressed. The caller
// supplies a frame count that matches the tags.
Bytes movieBody(MovieHeader const& h, Bytes const& tags)
{
    BitWriter w;
    writeRect(w, h.frame);
    w.u16(h.frameRate);
    w.u16(h.frameCount);
    w.bytes(tags);
    return w.data();
}

Bytes zlibCompress(Bytes const& data)
{
    // compressBound gives the worst case for the buffer. compress2 then replaces size with the
    // real length, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

Bytes movie(MovieHeader const& h, Bytes const& tags, bool compressed)
{
    Bytes body = movieBody(h, tags);
    BitWriter w;
    w.bytes(compressed ? "CWS" : "FWS", 3);
    w.u8(h.version);
    // The length counts the whole file uncompressed, including the eight header bytes, even when
    // the body is compressed. A 100-byte body gives 108.
    w.u32(static_cast<std::uint32_t>(body.size() + 8));
    w.bytes(compressed ? zlibCompress(body) : body);
    return w.data();
}

Bytes concat(std::vector<Bytes> const& parts)
{
    Bytes out;
    for (Bytes const& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes showFrame()
{
    return tag(kShowFrame, {});
}

Bytes endTag()
{
    return tag(kEnd, {});
}

Bytes setBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return tag(kSetBackgroundColor, {r, g, b});
}

Bytes frameLabel(std::string const& name)
{
    BitWriter w;
    w.string(name);
    return tag(kFrameLabel, w.data());
}

Bytes doAction(Bytes const& actions)
{
    return tag(kDoAction, actions);
}

namespace {

// A long action record: code, 16-bit length, payload.
Bytes actionRecord(std::uint8_t code, Bytes const& payload)
{
    BitWriter w;
    w.u8(code);
    w.u16(static_cast<std::uint16_t>(payload.size()));
    Bytes out = w.data();
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace

// The length covers the type byte, the text and its closing zero, so "ab" has length 4.
Bytes actionPushString(std::string const& text)
{
    BitWriter w;
    w.u8(0); // string
    w.string(text);
    return actionRecord(0x96, w.data());
}

// Frames count from zero in this action.
Bytes actionGotoFrame(std::uint16_t frame)
{
    BitWriter w;
    w.u16(frame);
    return actionRecord(0x81, w.data());
}

Bytes actionGotoLabel(std::string const& label)
{
    BitWriter w;
    w.string(label);
    return actionRecord(0x8C, w.data());
}

// Codes below 0x80 have no length or payload, so one byte is the complete action.
Bytes actionPlay()
{
    return {0x06};
}

Bytes actionStop()
{
    return {0x07};
}

Bytes removeObject2(std::uint16_t depth)
{
    BitWriter w;
    w.u16(depth);
    return tag(kRemoveObject2, w.data());
}

// Changes the object already at this depth, since move is set and no character is given. An alpha
// of 256 is full strength and 128 is half; the other multipliers keep their CxForm defaults.
Bytes moveAlpha(std::uint16_t depth, int alpha)
{
    PlaceObject2 p;
    p.move = true;
    p.depth = depth;
    p.hasCxForm = true;
    p.cxform.hasMult = true;
    p.cxform.mult[3] = alpha;
    return placeObject2(p);
}

// Optional fields are absent when negative or empty. The flags byte tells the reader which ones
// follow, so each flag test must match the test that writes its field. The field order is fixed
// and differs from the order of the bits.
Bytes placeObject2(PlaceObject2 const& p)
{
    BitWriter w;
    std::uint8_t flags = 0;
    if (!p.clipActions.empty()) flags |= 0x80;
    if (p.clipDepth >= 0) flags |= 0x40;
    if (!p.name.empty()) flags |= 0x20;
    if (p.ratio >= 0) flags |= 0x10;
    if (p.hasCxForm) flags |= 0x08;
    if (p.hasMatrix) flags |= 0x04;
    if (p.characterId >= 0) flags |= 0x02;
    if (p.move) flags |= 0x01;
    w.u8(flags);
    // The second flags byte exists only for kPlaceObject3. Filters precede the blend mode in the
    // body, so the order of the later writes matters.
    if (p.code == kPlaceObject3)
        w.u8(static_cast<std::uint8_t>((p.blendMode >= 0 ? 0x02 : 0) | (!p.filterList.empty() ? 0x01 : 0)));
    w.u16(p.depth);
    if (p.characterId >= 0)
        w.u16(static_cast<std::uint16_t>(p.characterId));
    if (p.hasMatrix)
        writeMatrix(w, p.matrix);
    if (p.hasCxForm)
        writeCxForm(w, p.cxform, true);
    if (p.ratio >= 0)
        w.u16(static_cast<std::uint16_t>(p.ratio));
    if (!p.name.empty())
        w.string(p.name);
    if (p.clipDepth >= 0)
        w.u16(static_cast<std::uint16_t>(p.clipDepth));
    if (p.code == kPlaceObject3 && !p.filterList.empty())
        w.bytes(p.filterList);
    if (p.code == kPlaceObject3 && p.blendMode >= 0)
        w.u8(static_cast<std::uint8_t>(p.blendMode));
    if (!p.clipActions.empty()) {
        // The list opens with the union of all event flags, so a reader knows up front which
        // events are handled.
        std::uint32_t all = 0;
        for (ClipAction const& a : p.clipActions)
            all |= a.flags;
        // All flag fields in the list, the closing zero included, must have the same width. Which
        // width is right depends on the SWF version of the movie, so eventFlags32 has to match it.
        auto flags = [&](std::uint32_t f) {
            if (p.eventFlags32)
                w.u32(f);
            else
                w.u16(static_cast<std::uint16_t>(f));
        };
        w.u16(0);
        flags(all);
        for (ClipAction const& a : p.clipActions) {
            flags(a.flags);
            bool key = (a.flags & 0x20000) != 0;
            // The size includes the key code byte, so 10 action bytes with a key event give 11.
            // lengthAdjust alters only the declared size, not the bytes written.
            w.u32(static_cast<std::uint32_t>(static_cast<int>(a.actions.size()) + (key ? 1 : 0) + a.lengthAdjust));
            if (key)
                w.u8(a.keyCode);
            w.bytes(a.actions);
        }
        flags(0);
    }
    return tag(p.code, w.data(), p.code == kPlaceObject3);
}

// Expects four bytes per pixel in rgba, in rows from the top, and at least width * height * 4 of
// them. Format 3 writes a colour table with indexes, format 5 writes direct colour.
Bytes defineBitsLossless(int code, std::uint16_t id, int format, int width, int height,
                         std::vector<std::uint8_t> const& rgba)
{
    bool alpha = code == kDefineBitsLossless2;
    BitWriter w;
    w.u16(id);
    w.u8(static_cast<std::uint8_t>(format));
    w.u16(static_cast<std::uint16_t>(width));
    w.u16(static_cast<std::uint16_t>(height));
    Bytes raw;
    std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (format == 3) {
        std::map<std::uint32_t, int> index;
        std::vector<std::uint32_t> table;
        std::vector<int> indices(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            // Without alpha the top byte stays zero, so pixels that differ only in alpha share one
            // table entry.
            std::uint32_t c = static_cast<std::uint32_t>(rgba[4 * i]) |
                              static_cast<std::uint32_t>(rgba[4 * i + 1]) << 8 |
                              static_cast<std::uint32_t>(rgba[4 * i + 2]) << 16 |
                              (alpha ? static_cast<std::uint32_t>(rgba[4 * i + 3]) << 24 : 0u);
            auto it = index.find(c);
            if (it == index.end()) {
                // Colours are numbered in the order in which they first appear, which makes the
                // output repeatable for the same pixels.
                it = index.emplace(c, static_cast<int>(table.size())).first;
                table.push_back(c);
            }
            indices[i] = it->second;
        }
        if (table.empty() || table.size() > 256)
            throw std::runtime_error("colour-mapped bitmap needs 1 to 256 colours");
        // Stored minus one so that 256 colours fit a byte. An image without pixels has no colours
        // and has already been rejected.
        w.u8(static_cast<std::uint8_t>(table.size() - 1));
        for (std::uint32_t c : table) {
            raw.push_back(static_cast<std::uint8_t>(c));
            raw.push_back(static_cast<std::uint8_t>(c >> 8));
            raw.push_back(static_cast<std::uint8_t>(c >> 16));
            if (alpha)
                raw.push_back(static_cast<std::uint8_t>(c >> 24));
        }
        // Rows of indexes are padded to a multiple of four bytes: a width of 5 gives a stride of
        // 8, with three zero bytes per row.
        int stride = (width + 3) & ~3;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < stride; ++x)
                raw.push_back(x < width ? static_cast<std::uint8_t>(indices[static_cast<std::size_t>(y) * width + x]) : 0);
        }
    } else if (format == 5) {
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint8_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
            if (alpha) {
                raw.push_back(a);
                // Colour is premultiplied by alpha and rounded down, so 200 at alpha 128 becomes
                // 100.
                raw.push_back(static_cast<std::uint8_t>(r * a / 255));
                raw.push_back(static_cast<std::uint8_t>(g * a / 255));
                raw.push_back(static_cast<std::uint8_t>(b * a / 255));
            } else {
                // The unused first byte keeps each pixel at four bytes, so rows need no padding.
                raw.push_back(0);
                raw.push_back(r);
                raw.push_back(g);
                raw.push_back(b);
            }
        }
    } else {
        throw std::runtime_error("lossless format must be 3 or 5");
    }
    // Only the table and pixels are compressed; the id, format and dimensions before them stay
    // plain.
    w.bytes(zlibCompress(raw));
    return tag(code, w.data(), true);
}

Bytes nativeImage(std::uint16_t id, std::uint16_t width, std::uint16_t height, bool compressed,
                  Bytes const& file)
{
    BitWriter w;
    w.u16(id);
    w.u16(width);
    w.u16(height);
    w.u8(compressed ? 1 : 0);
    // Holds the size before compression, so a reader can allocate its buffer in advance.
    w.u32(static_cast<std::uint32_t>(file.size()));
    w.bytes(compressed ? zlibCompress(file) : file);
    return tag(kNativeImage, w.data(), true);
}

// A sprite has its own timeline, so tags must bring their own showFrame() calls and finish with
// endTag(). frameCount is not compared with them.
Bytes defineSprite(std::uint16_t id, std::uint16_t frameCount, Bytes const& tags)
{
    BitWriter w;
    w.u16(id);
    w.u16(frameCount);
    w.bytes(tags);
    return tag(kDefineSprite, w.data(), true);
}

namespace {
// A zero byte where the next flags would be ends the list, so each record needs a nonzero flags
// value.
void writeButtonRecords(BitWriter& w, std::vector<ButtonRecord> const& records, bool withCxForm)
{
    for (ButtonRecord const& r : records) {
        w.u8(r.flags);
        w.u16(r.characterId);
        w.u16(r.depth);
        writeMatrix(w, r.matrix);
        if (withCxForm)
            writeCxForm(w, r.cxform, true);
    }
    w.u8(0);
}
} // namespace

// The actions follow the record list directly and carry no length, so they must contain their own
// end code.
Bytes defineButton(std::uint16_t id, std::vector<ButtonRecord> const& records, Bytes const& actions)
{
    BitWriter w;
    w.u16(id);
    writeButtonRecords(w, records, false);
    w.bytes(actions);
    return tag(kDefineButton, w.data());
}

Bytes defineButton2(std::uint16_t id, bool trackAsMenu, std::vector<ButtonRecord> const& records,
                    std::vector<ButtonAction> const& actions)
{
    // Records are encoded first because the offset to the actions precedes them and depends on
    // their size. With 20 bytes of records the offset is 22; without actions it is 0.
    BitWriter recordsWriter;
    writeButtonRecords(recordsWriter, records, true);
    Bytes recordBytes = recordsWriter.data();
    BitWriter w;
    w.u16(id);
    w.u8(trackAsMenu ? 1 : 0);
    // Counted from the start of the offset field itself.
    w.u16(actions.empty() ? 0 : static_cast<std::uint16_t>(2 + recordBytes.size()));
    w.bytes(recordBytes);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        bool last = i + 1 == actions.size();
        // Distance to the next entry: two bytes for this field, two for the conditions, then the
        // actions, so 10 action bytes give 14. Zero marks the last entry.
        w.u16(last ? 0 : static_cast<std::uint16_t>(4 + actions[i].actions.size()));
        w.u16(actions[i].conditions);
        w.bytes(actions[i].actions);
    }
    return tag(kDefineButton2, w.data());
}

Bytes defineSound(std::uint16_t id, SoundFormat const& f, std::uint32_t sampleCount, Bytes const& data)
{
    BitWriter w;
    w.u16(id);
    // Format, rate, sample size and channels take 4 + 2 + 1 + 1 bits, exactly one byte. The sample
    // data must already be encoded to match.
    w.writeUB(static_cast<std::uint32_t>(f.format), 4);
    w.writeUB(static_cast<std::uint32_t>(f.rate), 2);
    w.writeUB(f.is16Bit, 1);
    w.writeUB(f.stereo, 1);
    w.u32(sampleCount);
    w.bytes(data);
    return tag(kDefineSound, w.data(), true);
}

// Negative points and loops and an empty envelope mean absent. The optional fields follow in the
// reverse order of their flag bits: in point, out point, loops, envelope.
void writeSoundInfo(BitWriter& w, SoundInfo const& info)
{
    w.writeUB(0, 2);
    w.writeUB(info.syncStop, 1);
    w.writeUB(info.syncNoMultiple, 1);
    w.writeUB(!info.envelope.empty(), 1);
    w.writeUB(info.loops >= 0, 1);
    w.writeUB(info.outPoint >= 0, 1);
    w.writeUB(info.inPoint >= 0, 1);
    if (info.inPoint >= 0)
        w.u32(static_cast<std::uint32_t>(info.inPoint));
    if (info.outPoint >= 0)
        w.u32(static_cast<std::uint32_t>(info.outPoint));
    if (info.loops >= 0)
        w.u16(static_cast<std::uint16_t>(info.loops));
    if (!info.envelope.empty()) {
        // The number of envelope points is one byte, so at most 255 fit.
        w.u8(static_cast<std::uint8_t>(info.envelope.size()));
        for (auto const& p : info.envelope) {
            w.u32(p.position);
            w.u16(p.left);
            w.u16(p.right);
        }
    }
}

Bytes startSound(std::uint16_t id, SoundInfo const& info)
{
    BitWriter w;
    w.u16(id);
    writeSoundInfo(w, info);
    return tag(kStartSound, w.data());
}

Bytes placeObject(std::uint16_t id, std::uint16_t depth, Matrix const& m, CxForm const* cxform)
{
    BitWriter w;
    w.u16(id);
    w.u16(depth);
    writeMatrix(w, m);
    // No flag marks the colour transform, so a reader can tell that it is there only from the
    // bytes left in the tag. This older form has no alpha terms.
    if (cxform)
        writeCxForm(w, *cxform, false);
    return tag(kPlaceObject, w.data());
}

Bytes removeObject(std::uint16_t id, std::uint16_t depth)
{
    BitWriter w;
    w.u16(id);
    w.u16(depth);
    return tag(kRemoveObject, w.data());
}

// The actions belong to the given sprite id and are stored as passed, end code included.
Bytes doInitAction(std::uint16_t spriteId, Bytes const& actions)
{
    BitWriter w;
    w.u16(spriteId);
    w.bytes(actions);
    return tag(kDoInitAction, w.data());
}

namespace {
// Common list for exports, imports and symbol classes: a 16-bit count, then id and zero-terminated
// name.
void writeAssets(BitWriter& w, std::vector<Asset> const& assets)
{
    w.u16(static_cast<std::uint16_t>(assets.size()));
    for (Asset const& a : assets) {
        w.u16(a.id);
        w.string(a.name);
    }
}
} // namespace

Bytes exportAssets(std::vector<Asset> const& assets)
{
    BitWriter w;
    writeAssets(w, assets);
    return tag(kExportAssets, w.data());
}

Bytes importAssets(std::string const& url, std::vector<Asset> const& assets)
{
    BitWriter w;
    w.string(url);
    writeAssets(w, assets);
    return tag(kImportAssets, w.data());
}

Bytes defineShape(std::uint16_t id, Rect const& bounds)
{
    // The outline of the bounds without styles: hit inside them, never drawn.
    ShapeBuilder shape(2);
    shape.rectangle(bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax);
    return shape.tag(id, bounds);
}

// Describes a font by name only, with no glyph outlines. Bold is 0x01 and italic 0x02 here, one
// bit lower than in defineFontInfo().
Bytes defineFont2(std::uint16_t id, std::string const& name, bool bold, bool italic)
{
    BitWriter w;
    w.u16(id);
    w.u8(static_cast<std::uint8_t>((italic ? 0x02 : 0) | (bold ? 0x01 : 0)));
    w.u8(0); // language
    w.lengthString(name);
    w.u16(0); // glyphs
    w.u16(0); // code table offset
    return tag(48, w.data());
}

Bytes defineFontInfo(int code, std::uint16_t fontId, std::string const& name, bool bold, bool italic)
{
    BitWriter w;
    w.u16(fontId);
    w.lengthString(name);
    w.u8(static_cast<std::uint8_t>((italic ? 0x04 : 0) | (bold ? 0x02 : 0)));
    // Only code 62 has the language byte. No character codes follow, so the table is empty.
    if (code == 62)
        w.u8(1); // language
    return tag(code, w.data());
}

Bytes defineFontName(std::uint16_t fontId, std::string const& name, std::string const& copyright)
{
    BitWriter w;
    w.u16(fontId);
    w.string(name);
    w.string(copyright);
    return tag(88, w.data());
}

Bytes defineBitsJpeg(int code, std::uint16_t id, Bytes const& data)
{
    BitWriter w;
    w.u16(id);
    // Code 35 states the JPEG size so that a reader can find alpha data behind it. None is written
    // here.
    if (code == 35)
        w.u32(static_cast<std::uint32_t>(data.size()));
    w.bytes(data);
    return tag(code, w.data(), true);
}

Bytes jpegTables(Bytes const& data)
{
    return tag(8, data, true);
}

Bytes soundStreamHead(int code, SoundFormat const& f, std::uint16_t samplesPerBlock)
{
    BitWriter w;
    w.u8(0x0F); // playback settings
    w.writeUB(static_cast<std::uint32_t>(f.format), 4);
    w.writeUB(static_cast<std::uint32_t>(f.rate), 2);
    w.writeUB(f.is16Bit, 1);
    w.writeUB(f.stereo, 1);
    w.u16(samplesPerBlock);
    // Format 2 is MP3, whose stream header has one extra field, written as zero.
    if (f.format == 2)
        w.s16(0);
    return tag(code, w.data());
}

Bytes soundStreamBlock(Bytes const& data)
{
    return tag(19, data, true);
}

Bytes defineVideoStream(std::uint16_t id, std::uint16_t frames, std::uint16_t width,
                        std::uint16_t height, int deblocking, bool smoothing, std::uint8_t codec)
{
    BitWriter w;
    w.u16(id);
    w.u16(frames);
    w.u16(width);
    w.u16(height);
    // Five reserved bits, two for deblocking and one for smoothing make up one byte.
    w.writeUB(0, 5);
    w.writeUB(static_cast<std::uint32_t>(deblocking), 2);
    w.writeUB(smoothing, 1);
    w.u8(codec);
    return tag(kDefineVideoStream, w.data());
}

// streamId must be the id given to defineVideoStream().
Bytes videoFrame(std::uint16_t streamId, std::uint16_t frame, Bytes const& data)
{
    BitWriter w;
    w.u16(streamId);
    w.u16(frame);
    w.bytes(data);
    return tag(kVideoFrame, w.data(), true);
}

Bytes fileAttributes(std::uint8_t flags)
{
    // The field is 32 bits wide, and flags fills its lowest byte.
    return tag(69, {flags, 0, 0, 0});
}

// The format wants exactly 16 bytes, and the length is not checked here.
Bytes debugId(Bytes const& sixteenBytes)
{
    return tag(63, sixteenBytes);
}

Bytes metadata(std::string const& xml)
{
    BitWriter w;
    w.string(xml);
    return tag(77, w.data(), true);
}

Bytes enableDebugger(int code, std::string const& password)
{
    BitWriter w;
    // Code 64 has a reserved 16-bit field ahead of the password, which code 58 lacks.
    if (code == 64)
        w.u16(0);
    w.string(password);
    return tag(code, w.data());
}

Bytes setTabIndex(std::uint16_t depth, std::uint16_t index)
{
    BitWriter w;
    w.u16(depth);
    w.u16(index);
    return tag(66, w.data());
}

Bytes symbolClass(std::vector<Asset> const& symbols)
{
    BitWriter w;
    writeAssets(w, symbols);
    return tag(76, w.data());
}

// The code runs from behind the name's closing zero to the end of the tag, so it needs no length
// of its own.
Bytes doABC(std::uint32_t flags, std::string const& name, Bytes const& code)
{
    BitWriter w;
    w.u32(flags);
    w.string(name);
    w.bytes(code);
    return tag(82, w.data(), true);
}

Bytes sceneAndFrameLabelData(std::vector<FrameName> const& scenes, std::vector<FrameName> const& labels)
{
    BitWriter w;
    // Scenes and labels share one layout, scenes first. An empty list still writes its count: one
    // scene "S" at frame 0 and no labels gives 01 00 53 00 00.
    for (auto const* list : {&scenes, &labels}) {
        w.vu32(static_cast<std::uint32_t>(list->size()));
        for (FrameName const& f : *list) {
            w.vu32(f.frame);
            w.string(f.name);
        }
    }
    return tag(86, w.data());
}

Bytes csmTextSettings(std::uint16_t textId)
{
    BitWriter w;
    w.u16(textId);
    w.u8(0x48); // advanced renderer, pixel grid fit
    w.f32(0.0f);
    w.f32(0.0f);
    w.u8(0);
    return tag(74, w.data());
}

Bytes protect()
{
    return tag(24, {});
}

namespace {
// Makes a minimal tag from an id and raw bytes, for tag codes that have no builder function here.
Bytes idTag(int code, std::uint16_t id, Bytes rest = {})
{
    Bytes body{static_cast<std::uint8_t>(id & 0xFF), static_cast<std::uint8_t>(id >> 8)};
    body.insert(body.end(), rest.begin(), rest.end());
    return tag(code, body);
}

} // namespace

// Joins small examples of many tag kinds into one tag list. It has no file header, so pass it to
// movie() to get a file. Definitions come before the tags that use their ids, for instance stream
// 40 before its frame and sprite 50 before its init actions.
Bytes sampleOfEveryTag()
{
    // Four pixels of four bytes, all alike, so the colour-mapped bitmap ends up with a one-entry
    // table.
    std::vector<std::uint8_t> pixels(4 * 2 * 2, 0x80);
    PlaceObject2 p2;
    p2.characterId = 1;
    // Copies the character id, then takes another depth so that both placements can coexist. The
    // blend mode makes the second flags byte nonzero, and removeObject2(2) later clears this
    // depth.
    PlaceObject2 p3 = p2;
    p3.code = 70;
    p3.depth = 2;
    p3.blendMode = 1;
    SoundFormat raw;
    return concat({
        defineShape(1, {0, 20, 0, 20}), ShapeBuilder(22).tag(2, {0, 20, 0, 20}),
        ShapeBuilder(32).tag(3, {0, 20, 0, 20}), ShapeBuilder(83).tag(4, {0, 20, 0, 20}),
        defineMorphShape(46, 5, {0, 20, 0, 20}, {0, 40, 0, 40}, {}, {}, ShapeBuilder(), ShapeBuilder()),
        defineMorphShape(84, 6, {0, 20, 0, 20}, {0, 40, 0, 40}, {}, {}, ShapeBuilder(), ShapeBuilder()),
        idTag(11, 7), idTag(33, 8), idTag(37, 9), defineButton(10, {ButtonRecord{}}, {0}),
        defineButton2(11, false, {ButtonRecord{}}, {}), idTag(10, 12), defineFont2(13, "Sans", false, false),
        idTag(75, 14, {0, 0, 4, 'M', 'o', 'n', 'o'}), defineFontInfo(13, 12, "A", false, false),
        defineFontInfo(62, 13, "B", false, false), idTag(73, 13, {0}), defineFontName(14, "Mono", ""),
        csmTextSettings(7), defineBitsJpeg(6, 20, Bytes(4, 0xFF)), jpegTables(Bytes(4, 0xFF)),
        defineBitsJpeg(21, 21, Bytes(4, 0xFF)), defineBitsJpeg(35, 22, Bytes(4, 0xFF)),
        defineBitsLossless(kDefineBitsLossless, 23, 5, 2, 2, pixels),
        defineBitsLossless(kDefineBitsLossless2, 24, 3, 2, 2, pixels), nativeImage(25, 2, 2, false, Bytes(8, 1)),
        defineSound(30, raw, 4, Bytes(8, 0)), startSound(30, SoundInfo{}), idTag(17, 11, {0, 0}),
        soundStreamHead(18, raw, 4), soundStreamHead(45, raw, 4), soundStreamBlock(Bytes(8, 0)),
        defineVideoStream(40, 2, 16, 16, 0, false, 2), videoFrame(40, 0, Bytes(4, 0)),
        defineSprite(50, 1, concat({showFrame(), endTag()})), exportAssets({{1, "Shape"}}),
        importAssets("absent.swf", {{60, "X"}}), placeObject(1, 1, Matrix{}, nullptr), placeObject2(p2),
        placeObject2(p3), removeObject(1, 1), removeObject2(2), setBackgroundColor(1, 2, 3), doAction({0}),
        doInitAction(50, {0}), frameLabel("all"), protect(), enableDebugger(58, ""), enableDebugger(64, ""),
        debugId(Bytes(16, 7)), setTabIndex(1, 1), fileAttributes(0), symbolClass({{50, "Clip"}}), metadata("m"),
        doABC(0, "abc", writeAbc(AbcBlock{})), sceneAndFrameLabelData({{0, "S"}}, {}), showFrame(), endTag(),
    });
}

} // namespace swfwriter
