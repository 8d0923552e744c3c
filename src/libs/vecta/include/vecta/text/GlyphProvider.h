#pragma once
// Device-font glyphs rendered by FreeType. The host names the font file for a font name and
// style; the provider opens one face per file, measures each glyph once per face, code and
// pixel size, and answers a bitmap glyph. Every pixel size is multiplied by the provider's scale
// before FreeType sees it (0.5 when the glyph texture runs at half size).
//
// Without a glyph texture every glyph gets an alpha texture of its own, a power of two wide and
// high; with one, glyphs are rendered into shared regions when they are first drawn.
#include <cstdint>
#include <set>
#include <string>

#include "vecta/core/Hash.h"
#include "vecta/core/HostInterface.h"
#include "vecta/core/MemBuf.h"
#include "vecta/core/Rect.h"
#include "vecta/core/RefCounted.h"
#include "vecta/core/String.h"
#include "vecta/render/BitmapInfo.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_MemoryRec_;
struct FT_Vector_;

namespace vecta {

class Canvas;
class PlayerContext;
class ShapeCharacterDef;
class glyph_texture_cache;

struct glyph_entity {
    // Only without a glyph texture.
    smart_ptr<BitmapInfo> bitmap;
    // 1024 units per em of the scaled size.
    float advance = 0;
    // Fractions of the glyph's texture area.
    Rect bounds;
};

class face_entity : public RefCounted {
public:
    face_entity(String const& path, FT_FaceRec_* face, MemBuf* bytes);
    ~face_entity() override;

    String const& getPath() const { return mPath; }
    FT_FaceRec_* getFace() const { return mFace; }
    glyph_entity* findGlyph(int key) const;
    void addGlyph(int key, glyph_entity* glyph);

private:
    String mPath;
    FT_FaceRec_* mFace;
    MemBuf* mBytes;
    hash<int, glyph_entity*> mGlyphs;
};

class GlyphProvider : public RefCounted {
public:
    // The glyph texture is made only when both sizes are positive.
    GlyphProvider(int width, int height, float scale);
    ~GlyphProvider() override;

    // The face of a font name and style, opened on first request; null when the host has no
    // file for it (remembered) or the file is not a font (asked again next time).
    face_entity* get_face_entity(String const& name, bool bold, bool italic);
    // The glyph's bitmap with its bounds and advance, or null when FreeType has no glyph.
    BitmapInfo* getCharImage(std::uint16_t code, String const& name, bool bold, bool italic, int size,
                             Rect* bounds, float* advance);

    // Outline glyphs are never made: always null, so text draws from glyph images.
    ShapeCharacterDef* getCharDef(std::uint16_t code, String const& name, bool bold, bool italic, int size,
                                  Rect* bounds, float* advance);

    float getScale() const { return mScale; }
    // Null when glyphs have textures of their own.
    glyph_texture_cache* getTextureCache() const { return mCache; }
    FT_LibraryRec_* getLibrary() const { return mLibrary; }
    // Forgets every face and its glyphs.
    void clearFonts();
    // Whether the host's file for the font was found but could not be read at its last request
    // (a damaged file): its text is then drawn as nothing.
    bool isFontDamaged(String const& name, bool bold, bool italic) const;

private:
    FT_LibraryRec_* mLibrary = nullptr;
    FT_MemoryRec_* mMemory = nullptr;
    glyph_texture_cache* mCache = nullptr;
    float mScale;
    String mKey;
    hash<String, smart_ptr<face_entity>, string_hash_functor> mFaces;
    // Keys of the fonts whose file would not open, and the files already reported.
    std::set<std::string> mDamagedKeys;
    std::set<std::string> mReportedFiles;
};

// The host's file of a font, asked with the load-into-memory flag set; false when it has none.
bool askHostForFont(String const& name, bool bold, bool italic, FontInfos* infos);

// The table key of a font: the name, then "B" when bold and "I" when italic.
String fontKey(String const& name, bool bold, bool italic);

// FreeType outline decomposition into a drawing canvas: coordinates times the scale, y turned
// up; a cubic segment becomes one quadratic curve through the midpoint of its two controls.
// `user` is an OutlineTarget. Nothing installs them.
struct OutlineTarget {
    Canvas* canvas = nullptr;
    float scale = 1.0f;
};
int moveToCallback(FT_Vector_ const* to, void* user);
int lineToCallback(FT_Vector_ const* to, void* user);
int conicToCallback(FT_Vector_ const* control, FT_Vector_ const* to, void* user);
int cubicToCallback(FT_Vector_ const* control1, FT_Vector_ const* control2, FT_Vector_ const* to, void* user);

// The platform's file of a font: every name maps to the DejaVu Sans file of its style (the
// fonts the system ships); font paths otherwise come from the host. Nothing calls it.
bool get_fontfile(String const& name, String* path, bool bold, bool italic);

// The FreeType provider of a context, or null.
GlyphProvider* getGlyphProvider(PlayerContext* context);

} // namespace vecta
