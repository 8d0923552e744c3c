#pragma once
// FreeType helpers of the glyph textures: the pixel size, and a glyph slot's bitmap as one byte
// per pixel.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

namespace vecta {

// Selects the pixel size (at least 1) unless the face has it already: asking again costs as
// much as rendering a small glyph.
inline bool setPixelSize(FT_Face face, FT_UInt pixels)
{
    if (pixels < 1)
        pixels = 1;
    if (face->size && face->size->metrics.x_ppem == pixels && face->size->metrics.y_ppem == pixels)
        return true;
    return FT_Set_Pixel_Sizes(face, 0, pixels) == 0;
}

// The slot's bitmap as one byte per pixel; 1-bit bitmaps become 0 and 255.
class GrayBitmap {
public:
    GrayBitmap(FT_Library library, FT_Bitmap const& source) : mLibrary(library)
    {
        if (source.pixel_mode != FT_PIXEL_MODE_MONO) {
            mView = &source;
            return;
        }
        FT_Bitmap_Init(&mConverted);
        mOwned = FT_Bitmap_Convert(library, &source, &mConverted, 1) == 0;
        if (mOwned) {
            for (unsigned row = 0; row < mConverted.rows; ++row) {
                unsigned char* p = mConverted.buffer + static_cast<long>(row) * mConverted.pitch;
                for (unsigned x = 0; x < mConverted.width; ++x)
                    p[x] = static_cast<unsigned char>(-p[x]);
            }
            mView = &mConverted;
        }
    }
    ~GrayBitmap()
    {
        if (mOwned)
            FT_Bitmap_Done(mLibrary, &mConverted);
    }
    GrayBitmap(GrayBitmap const&) = delete;
    GrayBitmap& operator=(GrayBitmap const&) = delete;

    FT_Bitmap const* get() const { return mView; }

private:
    FT_Library mLibrary;
    FT_Bitmap mConverted{};
    FT_Bitmap const* mView = nullptr;
    bool mOwned = false;
};

} // namespace vecta
