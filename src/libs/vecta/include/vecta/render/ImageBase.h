#pragma once
// The player's in-memory images: pixel buffers filled on the processor and handed to the render
// handler to become textures. RGB rows are padded to 4 bytes; RGBA and alpha rows are not.
#include <cstdint>

namespace vecta {

class File;

class ImageBase {
public:
    enum id_image { kRGB = 1, kRGBA = 2, kAlpha = 3 };

    ImageBase(std::uint8_t* pixels, int width, int height, int pitch, id_image type);
    virtual ~ImageBase();
    ImageBase(ImageBase const&) = delete;
    ImageBase& operator=(ImageBase const&) = delete;

    id_image imageType;
    std::uint8_t* pixels;
    int width;
    int height;
    int pitch;
};

class ImageRGB : public ImageBase {
public:
    ImageRGB(int width, int height);
    static int pitchOf(int width) { return (3 * width + 3) & ~3; }
};

class ImageRGBA : public ImageBase {
public:
    ImageRGBA(int width, int height);
    void set_pixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
};

class ImageAlpha : public ImageBase {
public:
    ImageAlpha(int width, int height);
    void set_pixel(int x, int y, std::uint8_t alpha);
    int compute_hash() const;
    bool operator==(ImageAlpha const& other) const;
};

// New images (the caller destroys them); sizes below 0 count as 0.
ImageRGB* createRGB(int width, int height);
ImageRGBA* createRGBA(int width, int height);
ImageAlpha* createAlpha(int width, int height);

std::uint8_t* scanline(ImageBase* image, int y);
std::uint8_t const* scanline(ImageBase const* image, int y);

// Halves the image in place (2 x 2 averages when both sides are even and above 1).
void makeNextMipLevel(ImageRGB* image);
void makeNextMipLevel(ImageRGBA* image);
// The image as an uncompressed 32-bit TGA, rows from the top.
void writeTGA(File* out, ImageRGBA* image);

} // namespace vecta
