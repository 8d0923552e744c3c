/*
 * Turns run-length packed glyph records from bitmap font files into texture regions and metrics. A
 * provider asks the host which file serves a name and style, and keeps one font entity per
 * distinct path. When a glyph has no region yet, the texture cache calls back into the entity to
 * decode it, then copies the pixels into its locked bitmap. An entity decodes into buffers it
 * reuses, so the pixels must be copied before its next decode.
 */
#include "vecta/text/BitmapGlyphProvider.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "vecta/core/Allocator.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/Log.h"
#include "vecta/render/BitmapInfo.h"
#include "vecta/render/RenderHandler.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/GlyphTextureCache.h"
#include "vecta/swf/File.h"

namespace vecta {
namespace {

// Each byte is widened before the shift, so a first byte of 0x80 or more does not reach an int's
// sign bit.
std::uint32_t bigEndian32(std::uint8_t const* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16
           | static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

int bigEndian16(std::uint8_t const* p)
{
    return p[0] << 8 | p[1];
}

// The cell size a glyph takes in the texture: one clear texel right and below, whole cells.
int cellPixels(int n)
{
    n += 1;
    // A side of 15 still fits 16 with its clear texel, while 16 becomes 17 and takes 32.
    return n <= 16 ? 16 : (n + 15) / 16 * 16;
}

} // namespace

bool isBitmapFontPath(char const* path)
{
    return path && (std::strstr(path, ".fnt") || std::strstr(path, ".FNT"));
}

bitmap_font_entity::bitmap_font_entity(BitmapGlyphProvider* provider, String const& path)
    : mProvider(provider), mPath(path)
{
}

bitmap_font_entity::~bitmap_font_entity()
{
    // The map holds plain pointers made in getCharImage, so the entity frees them itself.
    for (auto it = mGlyphs.begin(); it != mGlyphs.end(); ++it)
        destroy(it.value());
    mGlyphs.clear();
}

// The position is in pixels, while rowBytes is both the bytes copied per row and the destination's
// stride. With x 2, y 1 and a pitch of 64, copying starts at source byte 72.
void bitmap_font_entity::copy_argb(std::uint8_t const* source, int x, int y, int sourcePitch,
                                   std::uint8_t* destination, int rowBytes, int rows)
{
    if (!source || !destination || rowBytes <= 0 || rows <= 0)
        return;
    for (int row = 0; row < rows; ++row)
        std::memcpy(destination + static_cast<std::ptrdiff_t>(row) * rowBytes,
                    source + static_cast<std::ptrdiff_t>(y + row) * sourcePitch + static_cast<std::ptrdiff_t>(x) * 4,
                    static_cast<std::size_t>(rowBytes));
}

BitmapInfo* bitmap_font_entity::getCharImage(std::uint16_t code, int size, Rect* bounds, float* advance)
{
    // The size shares a 32-bit key with the code and must fit 16 bits: size 12 with code 65 gives
    // 0x000C0041.
    if (size <= 0 || size > 0xFFFF)
        return nullptr;
    int key = static_cast<int>(code | static_cast<std::uint32_t>(size) << 16);
    glyph_entity* glyph = nullptr;
    if (!mGlyphs.get(key, &glyph)) {
        bitmap_glyph_data data;
        bitmap_glyph_metrics metrics;
        // A failed glyph is not stored, so a later call tries the decode again.
        if (!getCharImage(&data, code, size, &metrics))
            return nullptr;
        if (!mProvider || !mProvider->hasTextureCache()) {
            logError("bitmap texture cache not initialized\n");
            return nullptr;
        }
        glyph = create<glyph_entity>();
        float w = static_cast<float>(cellPixels(metrics.cellWidth));
        float h = static_cast<float>(cellPixels(metrics.cellHeight));
        // Bounds are fractions of the padded cell. A 20 pixel cell is padded to 32, so x_max is
        // 0.625, and a left edge of 4 puts x_min at 4 / 32 = 0.125.
        glyph->bounds.x_max = static_cast<float>(metrics.cellWidth) / w;
        glyph->bounds.y_max = static_cast<float>(metrics.cellHeight) / h;
        glyph->bounds.x_min = glyph->bounds.x_max * static_cast<float>(metrics.left) / static_cast<float>(metrics.cellWidth);
        glyph->bounds.y_min = (static_cast<float>(metrics.baseline) / static_cast<float>(metrics.cellHeight)) * glyph->bounds.y_max;
        glyph->advance = static_cast<float>(metrics.advance) * 20.0f;
        mGlyphs.add(key, glyph);
    }
    if (bounds)
        *bounds = glyph->bounds;
    if (advance)
        *advance = glyph->advance;
    // The result is the cache's shared bitmap, not a picture of this one glyph.
    return mProvider && mProvider->getTextureCache() ? mProvider->getTextureCache()->bitmap.get_ptr() : nullptr;
}

default_bitmap_font_entity::default_bitmap_font_entity(BitmapGlyphProvider* provider, String const& path,
                                                       bool loadWholeFile)
    : bitmap_font_entity(provider, path)
{
    File* file = create<File>(path.c_str(), "rb");
    if (!file->isOpen()) {
        destroy(file);
        return;
    }
    file->seekToEnd();
    int length = file->tell();
    file->seek(0);
    if (!readHeader(file, length)) {
        logError("bitmap font '%s' has a damaged header\n", path.c_str());
        // With a count of -1 the range test in getCharImage turns down every code, so a damaged
        // font acts as one without glyphs.
        mGlyphCount = -1;
        destroy(file);
        return;
    }
    if (loadWholeFile) {
        mRest = create<MemBuf>();
        // readHeader leaves the file just past the offset table, so this read takes the records
        // alone.
        int restBytes = length - mTableBytes;
        mRest->resize(restBytes);
        if (restBytes > 0 && file->read(mRest->data(), restBytes) != restBytes) {
            logError("bitmap font '%s' ends early\n", path.c_str());
            mGlyphCount = -1;
        }
        destroy(file);
    } else {
        // Without the whole file in memory, the file stays open until the destructor and each
        // decode seeks in it.
        mFile = file;
    }
}

default_bitmap_font_entity::~default_bitmap_font_entity()
{
    destroy(mRest);
    destroy(mFile);
}

bool default_bitmap_font_entity::readHeader(File* file, int length)
{
    // Room for the header and one offset keeps the entry limit below from going negative before
    // its unsigned cast.
    if (length < kHeaderBytes + 4)
        return false;
    mHeader.resize(kHeaderBytes);
    if (file->read(mHeader.data(), kHeaderBytes) != kHeaderBytes)
        return false;
    std::uint8_t const* h = mHeader.data();
    std::uint32_t count = bigEndian32(h + 12);
    std::uint32_t cellWidth = bigEndian32(h + 16);
    std::uint32_t cellHeight = bigEndian32(h + 20);
    std::uint32_t size = bigEndian32(h + 28);
    // The offset table (count + 1 entries) must fit the file.
    if (count > static_cast<std::uint32_t>((length - kHeaderBytes) / 4 - 1))
        return false;
    // Sides of at least 1 and a nonzero size keep later divisions away from zero.
    if (cellWidth < 1 || cellWidth > kMaxCellSide || cellHeight < 1 || cellHeight > kMaxCellSide || size == 0
        || size > 0xFFFF)
        return false;
    mGlyphCount = static_cast<int>(count);
    mCellWidth = static_cast<int>(cellWidth);
    mCellHeight = static_cast<int>(cellHeight);
    mBaseline = static_cast<int>(bigEndian32(h + 24));
    mSpacing = static_cast<int>(bigEndian32(h + 32));
    mFirstCode = static_cast<int>(bigEndian32(h + 36));
    float fontSize = static_cast<float>(size);
    // The size cancels out, leaving about 51.2 for any font.
    mHeight = fontSize * (1024.0f / (fontSize * 20.0f));
    // Ten header words plus count + 1 offsets: 95 glyphs take 424 bytes.
    mTableBytes = (mGlyphCount + 11) * 4;
    // Reading again from the start puts header and offsets in one block, which offsetAt indexes.
    file->seek(0);
    mHeader.resize(mTableBytes);
    if (file->read(mHeader.data(), mTableBytes) != mTableBytes)
        return false;
    // Offsets may repeat but never fall, and stay within the file. That keeps end - begin from
    // wrapping in getCharImage.
    std::uint32_t previous = static_cast<std::uint32_t>(mTableBytes);
    for (int i = 0; i <= mGlyphCount; ++i) {
        std::uint32_t offset = offsetAt(i);
        if (offset < previous || offset > static_cast<std::uint32_t>(length))
            return false;
        previous = offset;
    }
    return true;
}

std::uint32_t default_bitmap_font_entity::offsetAt(int i) const
{
    return bigEndian32(mHeader.data() + kHeaderBytes + i * 4);
}

bool default_bitmap_font_entity::getCharImage(bitmap_glyph_data* data, std::uint16_t code, int size,
                                              bitmap_glyph_metrics* metrics)
{
    if (!hasHeader() || size <= 0)
        return false;
    // With a first code of 32, code 65 uses entry 33.
    long i = static_cast<long>(code) - mFirstCode;
    if (i < 0 || i >= mGlyphCount)
        return false;
    std::uint32_t begin = offsetAt(static_cast<int>(i));
    std::uint32_t end = offsetAt(static_cast<int>(i) + 1);
    // Two equal offsets mark a code that has no glyph.
    if (begin == end)
        return false;
    int recordBytes = static_cast<int>(end - begin);
    if (recordBytes < 4)
        return false;
    std::uint8_t const* record = nullptr;
    if (mRest) {
        // mRest starts where the table ends, while offsets count from the start of the file.
        record = mRest->data() + (begin - static_cast<std::uint32_t>(mTableBytes));
    } else if (mFile) {
        mRecord.resize(recordBytes);
        mFile->seek(static_cast<int>(begin));
        if (mFile->read(mRecord.data(), recordBytes) != recordBytes)
            return false;
        record = mRecord.data();
    } else {
        return false;
    }
    int left = bigEndian16(record);
    int right = bigEndian16(record + 2);
    if (data) {
        int cellPixelsCount = mCellWidth * mCellHeight;
        mPixels.resize(cellPixelsCount * 4);
        std::memset(mPixels.data(), 0, static_cast<std::size_t>(mPixels.size()));
        // Packets that stop before the cell is full leave the rest clear; pixels past the cell
        // are dropped.
        int at = 4;
        int pixel = 0;
        while (pixel < cellPixelsCount && at < recordBytes) {
            std::uint8_t control = record[at++];
            // The high bit marks a run: 0x83 repeats the next pixel four times, and 0x03 copies
            // the next four pixels.
            int count = (control & 0x7F) + 1;
            bool run = (control & 0x80) != 0;
            for (int k = 0; k < count && pixel < cellPixelsCount; ++k) {
                int source = run ? at : at + k * 4;
                if (source + 4 > recordBytes) {
                    // The break leaves only the inner loop; a full pixel count ends the outer one
                    // too.
                    pixel = cellPixelsCount;
                    break;
                }
                std::memcpy(mPixels.data() + pixel * 4, record + source, 4);
                ++pixel;
            }
            at += run ? 4 : count * 4;
        }
        data->rowBytes = mCellWidth * 4;
        data->width = mCellWidth;
        data->height = mCellHeight;
        data->pixels = mPixels.data();
    }
    if (metrics) {
        metrics->left = left;
        metrics->baseline = mBaseline;
        metrics->cellWidth = mCellWidth;
        metrics->cellHeight = mCellHeight;
        // The spacing comes from the file: a width past an int's range is cut to the range.
        float const advance = static_cast<float>(static_cast<long long>(mSpacing) + right - left + 1)
                              * (1024.0f / (static_cast<float>(size) * 20.0f));
        // Spacing 1, left 2, right 9 and size 16 give 9 * 3.2 = 28.8, stored as 28. The clamp
        // works in double because a float cannot hold the largest int exactly.
        metrics->advance = static_cast<int>(std::clamp<double>(advance, std::numeric_limits<int>::min(),
                                                               std::numeric_limits<int>::max()));
    }
    return true;
}

TextureCache::key BitmapGlyphTextureCache::makeKey(std::uint16_t code, void const* entity, int size)
{
    return glyphRegionKey(entity, code, size);
}

void BitmapGlyphTextureCache::get_glyph_region(std::uint16_t code, void const* entity, int size, Rect& rect)
{
    key k = makeKey(code, entity, size);
    region* r = nullptr;
    if (!usedRegions.get(k, &r)) {
        if (!add_glyph_region(code, entity, size)) {
            // Drawing already queued may still use the old regions, so it is flushed before the
            // reset frees them for the second try.
            if (RenderHandler* handler = getRenderHandler())
                handler->flush();
            reset();
            add_glyph_region(code, entity, size);
        }
        // If the second try fails too, rect keeps the caller's values.
        if (!usedRegions.get(k, &r) || !r)
            return;
    }
    glyphRegionRect(*this, r, rect);
}

bool BitmapGlyphTextureCache::add_glyph_region(std::uint16_t code, void const* entity, int size)
{
    std::uint8_t* pixels = lock();
    auto* font = static_cast<bitmap_font_entity*>(const_cast<void*>(entity));
    bitmap_glyph_data data;
    bitmap_glyph_metrics metrics;
    if (!pixels || !font || !font->getCharImage(&data, code, size, &metrics))
        return false;
    // The extra column and row separate the glyph from its neighbours.
    int w = data.width + 1;
    int h = data.height + 1;
    getRegionSizeRequirement(w, h);
    region* r = findAvailableRegion(w, h);
    if (!r)
        return false;
    r->timestamp = timestamp++;
    usedRegions.set(makeKey(code, entity, size), r);
    int stride = bitmap->getInternalWidth() * 4;
    int x0 = regionX(r);
    int y0 = regionY(r);
    // The region may hold an older glyph, and the copy below does not touch the extra column and
    // row, so the area is cleared first.
    for (int row = 0; row < h; ++row)
        std::memset(pixels + static_cast<long>(y0 + row) * stride + x0 * 4, 0, static_cast<std::size_t>(w) * 4);
    for (int row = 0; row < data.height; ++row)
        std::memcpy(pixels + static_cast<long>(y0 + row) * stride + x0 * 4, data.pixels + static_cast<long>(row) * data.rowBytes,
                    static_cast<std::size_t>(data.rowBytes));
    return true;
}

BitmapGlyphProvider::BitmapGlyphProvider(int cacheWidth, int cacheHeight)
{
    if (cacheWidth > 0 && cacheHeight > 0)
        mCache = create<BitmapGlyphTextureCache>(cacheWidth, cacheHeight);
}

BitmapGlyphProvider::~BitmapGlyphProvider()
{
    // clearFonts still uses the cache, so it must run before the cache is destroyed.
    clearFonts();
    destroy(mCache);
}

void BitmapGlyphProvider::clearFonts()
{
    mEntities.clear();
    // Region keys are built from entity pointers; a new font at a reused address could otherwise
    // match old glyphs.
    if (mCache)
        mCache->reset();
}

bitmap_font_entity* BitmapGlyphProvider::get_font_entity(String const& name, bool bold, bool italic)
{
    StringI key(fontKey(name, bold, italic));
    smart_ptr<bitmap_font_entity> known;
    // A null entry counts as known, so the host is not asked again for a font it could not supply
    // until clearFonts.
    if (mEntities.get(key, &known))
        return known.get_ptr();
    FontInfos infos;
    smart_ptr<bitmap_font_entity> entity;
    if (askHostForFont(name, bold, italic, &infos) && isBitmapFontPath(infos.path.c_str())) {
        // Several names or styles can lead to one path; they share its entity, and so its decoded
        // metrics and file.
        for (auto it = mEntities.begin(); it != mEntities.end(); ++it) {
            if (it.value() && it.value()->getPath() == infos.path) {
                entity = it.value();
                break;
            }
        }
        if (!entity)
            entity = get_font_entity_impl(infos.path, infos.loadIntoMemory);
    }
    mEntities.add(key, entity);
    // The map keeps the reference; the caller gets a plain pointer.
    return entity.get_ptr();
}

bitmap_font_entity* default_bitmap_glyph_provider::get_font_entity_impl(String const& path, bool loadWholeFile)
{
    // An entity comes back even if its file did not load, so that result is remembered as well.
    return create<default_bitmap_font_entity>(this, path, loadWholeFile);
}

BitmapGlyphProvider* getBitmapGlyphProvider(PlayerContext* context)
{
    return context ? static_cast<BitmapGlyphProvider*>(context->getBitmapGlyphProviderObject()) : nullptr;
}

} // namespace vecta
