/*
 * Turns font names into FreeType faces, and characters into alpha bitmaps with bounds and
 * advances. get_face_entity() asks the host for a file and remembers the face under a key of name
 * and style; getCharImage() measures or renders a character at a size and keeps the result in that
 * face. With a texture cache it returns the cache's shared bitmap, without one a texture made for
 * the glyph. Teardown runs from faces to cache to library to the memory record, since each step
 * relies on what is released later. The outline callbacks pass FreeType outlines on to a canvas.
 */
#include "vecta/text/GlyphProvider.h"

#include "GrayBitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include "vecta/core/Allocator.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/Log.h"
#include "vecta/render/Canvas.h"
#include "vecta/script/PlayerContext.h"
#include "vecta/text/GlyphTextureCache.h"
#include "vecta/swf/File.h"
#include "vnf/io/FileStream.h"

namespace vecta {
namespace {

// A font file larger than this is not a font the menus would ship.
constexpr int kMaxFontFileBytes = 64 << 20;
// Pixel sizes beyond this are refused: the glyph key keeps the size in its high 16 bits.
constexpr int kMaxPixelSize = 4096;

void* vecta_ft_alloc(FT_Memory, long size)
{
    return malloc_internal(static_cast<std::size_t>(size));
}

void vecta_ft_free(FT_Memory, void* block)
{
    // FreeType does not tell the size of the block it frees, so 0 is passed.
    free_internal(block, 0);
}

void* vecta_ft_realloc(FT_Memory, long currentSize, long newSize, void* block)
{
    // Resizing is done by allocating, copying and freeing. The copy stops at the smaller size:
    // shrinking from 100 to 40 bytes copies 40. A null block makes this a plain allocation.
    void* fresh = malloc_internal(static_cast<std::size_t>(newSize));
    if (block) {
        std::memcpy(fresh, block, static_cast<std::size_t>(currentSize < newSize ? currentSize : newSize));
        free_internal(block, static_cast<std::size_t>(currentSize));
    }
    return fresh;
}

int glyphKey(std::uint16_t code, int size)
{
    // Code in the low 16 bits, size above: code 0x41 at size 16 gives 0x00100041.
    return static_cast<int>(code | static_cast<std::uint32_t>(size) << 16);
}

int powerOfTwoAtLeast(int n)
{
    // Gives 8 for 5, 8 for 8, and 1 for 0 or less.
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The glyph's own alpha texture, a power of two in each direction and at least 4 texels wide.
BitmapInfo* bitmapOfGlyph(FT_Bitmap const& glyph, int* textureWidth, int* textureHeight)
{
    // FreeType marks rows stored bottom-up with a negative pitch, so the width is taken from its
    // absolute value: a pitch of 10 gives a texture 16 wide.
    int pitch = glyph.pitch < 0 ? -glyph.pitch : glyph.pitch;
    int width = powerOfTwoAtLeast(pitch > 4 ? pitch : 4);
    int height = powerOfTwoAtLeast(glyph.rows > 1 ? static_cast<int>(glyph.rows) : 1);
    array<std::uint8_t> pixels;
    pixels.resize(width * height);
    // The glyph fills the texture's first rows and columns; the rest must be zero to stay
    // transparent.
    std::memset(pixels.data(), 0, static_cast<std::size_t>(pixels.size()));
    for (unsigned row = 0; row < glyph.rows; ++row)
        std::memcpy(pixels.data() + static_cast<long>(row) * width, glyph.buffer + static_cast<long>(row) * glyph.pitch,
                    glyph.width);
    *textureWidth = width;
    *textureHeight = height;
    return createBitmapInfoAlpha(width, height, pixels.data());
}

} // namespace

bool askHostForFont(String const& name, bool bold, bool italic, FontInfos* infos)
{
    FontDescriptor descriptor;
    descriptor.name = name;
    descriptor.bold = bold;
    descriptor.italic = italic;
    infos->path = "";
    // The path starts empty and loading into memory is the default; the host may change both.
    infos->loadIntoMemory = true;
    HostInterface* host = getHostInterface();
    return host && host->getFont(descriptor, *infos);
}

String fontKey(String const& name, bool bold, bool italic)
{
    // The style is appended to the name: "Arial" in bold italic becomes "ArialBI". isFontDamaged()
    // builds its key here too, so both lookups agree.
    array<char> key;
    key.resize(name.length());
    if (name.length() > 0)
        std::memcpy(key.data(), name.c_str(), static_cast<std::size_t>(name.length()));
    if (bold)
        key.push_back('B');
    if (italic)
        key.push_back('I');
    return String(key.data(), key.size());
}

// Takes ownership of the face and of the bytes it was opened from; bytes is null when FreeType
// reads the file itself.
face_entity::face_entity(String const& path, FT_FaceRec_* face, MemBuf* bytes)
    : mPath(path), mFace(face), mBytes(bytes)
{
}

face_entity::~face_entity()
{
    // The face goes first: one opened from memory keeps reading mBytes until it is closed.
    FT_Done_Face(mFace);
    for (auto it = mGlyphs.begin(); it != mGlyphs.end(); ++it)
        destroy(it.value());
    mGlyphs.clear();
    destroy(mBytes);
}

glyph_entity* face_entity::findGlyph(int key) const
{
    glyph_entity* glyph = nullptr;
    mGlyphs.get(key, &glyph);
    return glyph;
}

void face_entity::addGlyph(int key, glyph_entity* glyph)
{
    // The face owns the glyph from here on and destroys it in its destructor.
    mGlyphs.add(key, glyph);
}

GlyphProvider::GlyphProvider(int width, int height, float scale) : mScale(scale)
{
    mMemory = static_cast<FT_MemoryRec_*>(malloc_internal(sizeof(FT_MemoryRec_)));
    mMemory->user = nullptr;
    mMemory->alloc = vecta_ft_alloc;
    mMemory->free = vecta_ft_free;
    mMemory->realloc = vecta_ft_realloc;
    // The library is built on the custom memory record, which must outlive it. Unlike
    // FT_Init_FreeType, this call registers no modules, so the default ones are added below;
    // without them no font format would be recognised.
    FT_Error error = FT_New_Library(mMemory, &mLibrary);
    if (error) {
        std::fprintf(stderr, "can't init FreeType!  error = %d\n", error);
        std::exit(1);
    }
    FT_Add_Default_Modules(mLibrary);
    // A zero width or height means no shared cache, and glyphs then get textures of their own.
    if (width > 0 && height > 0)
        mCache = create<glyph_texture_cache>(width, height, this);
}

GlyphProvider::~GlyphProvider()
{
    // Faces are released before the library: FT_Done_Library closes those still open, and
    // face_entity would then close them a second time. The cache is still needed here, because
    // clearFonts() resets it.
    clearFonts();
    destroy(mCache);
    FT_Error error = FT_Done_Library(mLibrary);
    if (error)
        std::fprintf(stderr, "can't close FreeType!  error = %d\n", error);
    free_internal(mMemory, sizeof(FT_MemoryRec_));
}

void GlyphProvider::clearFonts()
{
    mFaces.clear();
    // Regions are keyed by face addresses, which new faces may take again.
    if (mCache)
        mCache->resetGlyphs();
}

face_entity* GlyphProvider::get_face_entity(String const& name, bool bold, bool italic)
{
    mKey = fontKey(name, bold, italic);
    smart_ptr<face_entity> known;
    // A null entry counts as known: the host had no file for this key, and it is not asked again
    // until clearFonts().
    if (mFaces.get(mKey, &known))
        return known.get_ptr();

    FontInfos infos;
    if (!askHostForFont(name, bold, italic, &infos)) {
        logError("can't find font file '%s'\n", name.c_str());
        mFaces.add(mKey, smart_ptr<face_entity>());
        return nullptr;
    }
    // Two keys can lead to the same file. They then share one face along with the glyphs already
    // made for it.
    for (auto it = mFaces.begin(); it != mFaces.end(); ++it) {
        face_entity* face = it.value().get_ptr();
        if (face && face->getPath() == infos.path) {
            mFaces.add(mKey, it.value());
            return face;
        }
    }

    FT_Face face = nullptr;
    MemBuf* bytes = nullptr;
    bool opened = false;
    if (infos.loadIntoMemory) {
        File file(infos.path.c_str(), "rb");
        opened = file.isOpen();
        if (opened) {
            file.seekToEnd();
            int length = file.tell();
            file.seek(0);
            // An empty or oversized file leaves face null and ends in the damaged branch, as do a
            // short read and data FreeType rejects.
            if (length > 0 && length <= kMaxFontFileBytes) {
                bytes = create<MemBuf>();
                bytes->resize(length);
                if (file.readFully(bytes, length) != length
                    || FT_New_Memory_Face(mLibrary, bytes->data(), length, 0, &face) != 0) {
                    face = nullptr;
                }
            }
        }
    } else {
        // Opened just to learn the resolved path; FreeType then opens the file itself.
        vnf::FileStream stream(infos.path.c_str(), vnf::ios::in | vnf::ios::data);
        opened = stream.IsOpened();
        if (opened) {
            char resolved[vnf::FileStream::kPathSize];
            stream.CopyPath(resolved, sizeof resolved);
            stream.Close();
            if (FT_New_Face(mLibrary, resolved, 0, &face) != 0)
                face = nullptr;
        }
    }
    if (!face) {
        destroy(bytes);
        logError("some error opening font '%s'\n", infos.path.c_str());
        // A damaged font gets no entry in mFaces, so the next request tries the file again, while
        // mReportedFiles keeps the stderr line to one per path.
        mDamagedKeys.insert(mKey.c_str());
        // The player's log gets one line a damaged file: the text in it is missing, not the
        // program. A font without a file stays in the player's own log.
        if (opened && mReportedFiles.insert(infos.path.c_str()).second)
            std::fprintf(stderr, "damaged font file %s: it cannot be read as a font; its text is not drawn\n",
                         infos.path.c_str());
        return nullptr;
    }
    // The file may have failed earlier and open now, so the old mark is removed.
    mDamagedKeys.erase(mKey.c_str());
    smart_ptr<face_entity> entity(create<face_entity>(infos.path, face, bytes));
    mFaces.add(mKey, entity);
    return entity.get_ptr();
}

bool GlyphProvider::isFontDamaged(String const& name, bool bold, bool italic) const
{
    // Knows just what get_face_entity() has found out so far; it does not open a font. The key is
    // built anew because mKey holds whichever font was looked up last.
    return mDamagedKeys.count(fontKey(name, bold, italic).c_str()) != 0;
}

BitmapInfo* GlyphProvider::getCharImage(std::uint16_t code, String const& name, bool bold, bool italic, int size,
                                        Rect* bounds, float* advance)
{
    face_entity* entity = get_face_entity(name, bold, italic);
    if (!entity || size <= 0 || size > kMaxPixelSize)
        return nullptr;
    int key = glyphKey(code, size);
    glyph_entity* glyph = entity->findGlyph(key);
    if (!glyph) {
        FT_Face face = entity->getFace();
        auto pixels = static_cast<FT_UInt>(static_cast<float>(size) * mScale);
        if (!setPixelSize(face, pixels))
            return nullptr;
        // With a cache the metrics are enough at this point; without one FreeType must also render
        // the bitmap. A code the face does not have loads its missing-glyph image rather than
        // failing.
        if (FT_Load_Char(face, code, mCache ? FT_LOAD_DEFAULT : FT_LOAD_RENDER) != 0)
            return nullptr;
        FT_GlyphSlot slot = face->glyph;
        FT_Glyph_Metrics const& m = slot->metrics;
        float xMax = 0;
        float yMax = 0;
        glyph = create<glyph_entity>();
        if (mCache) {
            // The region holds the glyph with a clear texel on every side.
            int w = static_cast<int>(m.width / 64) + 2;
            int h = static_cast<int>(m.height / 64) + 2;
            TextureCache::getRegionSizeRequirement(w, h);
            xMax = static_cast<float>((m.width + 128) / 64) / static_cast<float>(w);
            yMax = static_cast<float>((m.height + 128) / 64) / static_cast<float>(h);
        } else {
            GrayBitmap gray(mLibrary, slot->bitmap);
            if (!gray.get()) {
                // The face does not own the glyph yet, so it has to be destroyed here.
                destroy(glyph);
                return nullptr;
            }
            int textureWidth = 0;
            int textureHeight = 0;
            glyph->bitmap = bitmapOfGlyph(*gray.get(), &textureWidth, &textureHeight);
            xMax = static_cast<float>(gray.get()->width) / static_cast<float>(textureWidth);
            yMax = static_cast<float>(gray.get()->rows) / static_cast<float>(textureHeight);
        }
        // The bearings become fractions of the bordered glyph, moved by the one-pixel border. In
        // the 16-wide region, a left bearing of 128 gives 64 / 768, so x_min is -0.0625: one
        // texel, which is the 2-pixel bearing less the border.
        float rx = m.width > 0 ? static_cast<float>(m.horiBearingX - 64) / static_cast<float>(m.width + 128) : 0.0f;
        float ry = m.height > 0 ? static_cast<float>(m.horiBearingY + 64) / static_cast<float>(m.height + 128) : 0.0f;
        glyph->bounds.x_min = -(xMax * rx);
        glyph->bounds.x_max = xMax;
        glyph->bounds.y_min = ry * yMax;
        glyph->bounds.y_max = yMax;
        // From 1/64 pixel to 1024 units per em: 640 at size 20 is 10 pixels and becomes 512.
        glyph->advance = static_cast<float>(m.horiAdvance) * (16.0f / static_cast<float>(size));
        entity->addGlyph(key, glyph);
    }
    if (bounds)
        *bounds = glyph->bounds;
    if (advance)
        *advance = glyph->advance;
    // Callers compare this pointer with the cache's bitmap to see whether the glyph lives in a
    // cache region.
    return mCache ? mCache->bitmap.get_ptr() : glyph->bitmap.get_ptr();
}

GlyphProvider* getGlyphProvider(PlayerContext* context)
{
    return context ? static_cast<GlyphProvider*>(context->getGlyphProviderObject()) : nullptr;
}


ShapeCharacterDef* GlyphProvider::getCharDef(std::uint16_t, String const&, bool, bool, int, Rect*, float*)
{
    // This provider offers glyphs as bitmaps and has no shape definitions to give.
    return nullptr;
}

namespace {

OutlineTarget* outlineTarget(void* user)
{
    auto* target = static_cast<OutlineTarget*>(user);
    // Without a canvas the callbacks draw nothing but still return 0, since another value would
    // make FreeType stop walking the outline.
    return target && target->canvas ? target : nullptr;
}

float outlineX(OutlineTarget const& t, FT_Vector const* v)
{
    return static_cast<float>(v->x) * t.scale;
}

float outlineY(OutlineTarget const& t, FT_Vector const* v)
{
    // FreeType's y axis points up and the canvas's down: y = 128 at scale 0.5 becomes -64.
    return -static_cast<float>(v->y) * t.scale;
}

} // namespace

int moveToCallback(FT_Vector const* to, void* user)
{
    if (OutlineTarget* t = outlineTarget(user))
        t->canvas->move_to(outlineX(*t, to), outlineY(*t, to));
    return 0;
}

int lineToCallback(FT_Vector const* to, void* user)
{
    if (OutlineTarget* t = outlineTarget(user))
        t->canvas->line_to(outlineX(*t, to), outlineY(*t, to));
    return 0;
}

int conicToCallback(FT_Vector const* control, FT_Vector const* to, void* user)
{
    if (OutlineTarget* t = outlineTarget(user))
        t->canvas->curve_to(outlineX(*t, control), outlineY(*t, control), outlineX(*t, to), outlineY(*t, to));
    return 0;
}

int cubicToCallback(FT_Vector const* control1, FT_Vector const* control2, FT_Vector const* to, void* user)
{
    if (OutlineTarget* t = outlineTarget(user)) {
        // The canvas call takes one control point, so the two are averaged: x values 10 and 30
        // give 20. The end point is exact, the curve between is an approximation.
        float const cx = (outlineX(*t, control1) + outlineX(*t, control2)) * 0.5f;
        float const cy = (outlineY(*t, control1) + outlineY(*t, control2)) * 0.5f;
        t->canvas->curve_to(cx, cy, outlineX(*t, to), outlineY(*t, to));
    }
    return 0;
}

bool get_fontfile(String const&, String* path, bool bold, bool italic)
{
    if (!path)
        return false;
    // The name is ignored; bold and italic alone choose among four files. Whether the file exists
    // is not checked, so true means just that a path was written.
    char const* file = bold ? (italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf")
                            : (italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf");
    // The longest of the four paths has 59 characters, so the buffer holds them all.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "/usr/share/fonts/truetype/dejavu/%s", file);
    *path = String(buffer);
    return true;
}

} // namespace vecta
