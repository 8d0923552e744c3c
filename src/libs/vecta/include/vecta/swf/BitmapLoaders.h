#pragma once
// Loaders of the bitmap tags. Without a JPEG decoder the JPEG tags give 1 x 1 placeholders;
// the lossless tags inflate colour-mapped (3), 15-bit (4) and 32-bit (5) pixels; the native
// image tag 200 keeps its image file for the engine to decode when the bitmap is first needed.
// Sizes from the file are checked in 64 bits against a ceiling and against what the tag's
// compressed bytes can hold; a bitmap that fails them is made empty, with a message.
namespace vecta {

class BitmapCharacterDef;
class MovieDefinitionSub;
class Stream;
class String;

constexpr long long kMaxBitmapBytes = 64LL * 1024 * 1024;

void define_bits_jpeg_loader(Stream* in, int code, MovieDefinitionSub* target);
void define_bits_jpeg2_loader(Stream* in, int code, MovieDefinitionSub* target);
void define_bits_jpeg3_loader(Stream* in, int code, MovieDefinitionSub* target);
void jpeg_tables_loader(Stream* in, int code, MovieDefinitionSub* target);
void define_bits_lossless_2_loader(Stream* in, int code, MovieDefinitionSub* target);
void define_native_image_loader(Stream* in, int code, MovieDefinitionSub* target);

// Gives an exported bitmap the host's texture of that name, with the host's size.
void substitute_bitmap_character(String const& name, BitmapCharacterDef* bitmap, MovieDefinitionSub* movie);

} // namespace vecta
