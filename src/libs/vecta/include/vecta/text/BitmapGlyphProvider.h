#pragma once
// Device-font glyphs from pre-rendered bitmap font files (".fnt"). The host names a file for a
// font name and style; a path containing ".fnt" or ".FNT" makes a bitmap font, one entity per
// file, whose glyph images are decoded on demand for the RGBA bitmap-glyph texture.
//
// A ".fnt" file is outside input: its header is checked against the file's length, its offset
// table must rise and stay inside the file, and a record's packets never write past the cell or
// read past the record.
#include <cstdint>

#include "vecta/core/Array.h"
#include "vecta/core/Hash.h"
#include "vecta/core/MemBuf.h"
#include "vecta/core/Rect.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/render/TextureCache.h"
#include "vecta/text/GlyphProvider.h"

namespace vecta {

class BitmapGlyphProvider;
class BitmapInfo;
class File;
class PlayerContext;

struct bitmap_glyph_data {
    int rowBytes = 0;
    int width = 0;
    int height = 0;
    // RGBA bytes, owned by the entity, valid until its next decode.
    std::uint8_t const* pixels = nullptr;
};

struct bitmap_glyph_metrics {
    int left = 0;
    int baseline = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    int advance = 0;
};

class bitmap_font_entity : public RefCounted {
public:
    bitmap_font_entity(BitmapGlyphProvider* provider, String const& path);
    ~bitmap_font_entity() override;

    // Decodes a glyph (data and metrics may each be null); false when the font has none.
    virtual bool getCharImage(bitmap_glyph_data* data, std::uint16_t code, int size, bitmap_glyph_metrics* metrics) = 0;
    // The bitmap-glyph texture with the glyph's bounds (cell fractions) and advance, or null.
    BitmapInfo* getCharImage(std::uint16_t code, int size, Rect* bounds, float* advance);

    // Copies rows of rowBytes bytes from the source, starting at pixel column x (4 bytes a
    // pixel) and row y, into a packed destination. Nothing calls it.
    static void copy_argb(std::uint8_t const* source, int x, int y, int sourcePitch, std::uint8_t* destination,
                          int rowBytes, int rows);

    String const& getPath() const { return mPath; }
    // 51.2 for a well-formed file (one em is 20 times this); 1 until a header is read.
    float getHeight() const { return mHeight; }

protected:
    BitmapGlyphProvider* mProvider;
    String mPath;
    hash<int, glyph_entity*> mGlyphs;
    float mHeight = 1.0f;
};

class default_bitmap_font_entity : public bitmap_font_entity {
public:
    static constexpr int kHeaderBytes = 40;
    // Cells beyond this are not glyphs a menu would draw.
    static constexpr int kMaxCellSide = 1024;

    default_bitmap_font_entity(BitmapGlyphProvider* provider, String const& path, bool loadWholeFile);
    ~default_bitmap_font_entity() override;

    bool getCharImage(bitmap_glyph_data* data, std::uint16_t code, int size, bitmap_glyph_metrics* metrics) override;

    bool hasHeader() const { return mGlyphCount >= 0; }
    int getGlyphCount() const { return mGlyphCount; }
    int getFirstCode() const { return mFirstCode; }
    int getCellWidth() const { return mCellWidth; }
    int getCellHeight() const { return mCellHeight; }
    bool isFileOpen() const { return mFile != nullptr; }

private:
    bool readHeader(File* file, int length);
    std::uint32_t offsetAt(int i) const;

    array<std::uint8_t> mPixels;
    MemBuf mRecord;
    MemBuf mHeader;
    MemBuf* mRest = nullptr;
    File* mFile = nullptr;
    int mGlyphCount = -1;
    int mCellWidth = 0;
    int mCellHeight = 0;
    int mBaseline = 0;
    int mSpacing = 0;
    int mFirstCode = 0;
    int mTableBytes = 0;
};

// The RGBA texture of bitmap-font glyphs, keyed by entity, code and full pixel size.
class BitmapGlyphTextureCache : public TextureCache {
public:
    BitmapGlyphTextureCache(int width, int height) : TextureCache(width, height, 4, false) {}

    static key makeKey(std::uint16_t code, void const* entity, int size);
    // The region's texel rectangle, decoding the glyph first when needed; the rectangle is
    // left as it was when the glyph has no region.
    void get_glyph_region(std::uint16_t code, void const* entity, int size, Rect& rect);
    bool add_glyph_region(std::uint16_t code, void const* entity, int size);
};

class BitmapGlyphProvider : public RefCounted {
public:
    // The glyph texture is made only when both sizes are positive.
    BitmapGlyphProvider(int cacheWidth = 0, int cacheHeight = 0);
    ~BitmapGlyphProvider() override;

    // The entity of a font name and style, or null; remembered either way (names compared
    // without regard to case).
    bitmap_font_entity* get_font_entity(String const& name, bool bold, bool italic);
    // Forgets every entity.
    void clearFonts();
    // Whether glyphs can be placed in a bitmap-glyph texture.
    bool hasTextureCache() const { return mCache != nullptr; }
    BitmapGlyphTextureCache* getTextureCache() const { return mCache; }

protected:
    virtual bitmap_font_entity* get_font_entity_impl(String const& path, bool loadWholeFile) = 0;

    BitmapGlyphTextureCache* mCache = nullptr;

private:
    hash<StringI, smart_ptr<bitmap_font_entity>, stringi_hash_functor> mEntities;
};

class default_bitmap_glyph_provider : public BitmapGlyphProvider {
public:
    using BitmapGlyphProvider::BitmapGlyphProvider;

protected:
    bitmap_font_entity* get_font_entity_impl(String const& path, bool loadWholeFile) override;
};

// Whether a host path names a bitmap font: it contains ".fnt" or ".FNT".
bool isBitmapFontPath(char const* path);

// The bitmap-font provider of a context, or null.
BitmapGlyphProvider* getBitmapGlyphProvider(PlayerContext* context);

} // namespace vecta
