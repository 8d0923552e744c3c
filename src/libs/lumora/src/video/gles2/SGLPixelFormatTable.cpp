/*
 * Turns the extensions an OpenGL ES 2.0 context reports into one row per pixel format: the format
 * a texture really gets, the format a render target gets, and the GL enums for uploads and
 * render-buffer storage. fill first reduces the extension set to flags, then writes the rows from
 * them through a small helper. Lookups go through operator[], which answers with a shared
 * not-supported row for values outside the table. A table has to be filled before its rows mean
 * anything, and filled again when the extension set changes.
 */
#include "lumora/video/gles2/SGLPixelFormatTable.h"

#include "lumora/video/gles2/SGLExtensionSet.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace lumora::video {

namespace {

// Serves both as the start value of the rows in fill and as the answer to out-of-range lookups, so
// the two cases look the same to a caller.
const SGLPixelFormat NotSupported{};

} // namespace

void SGLPixelFormatTable::fill(const SGLExtensionSet& extensions)
{
    auto has = [&](E_GL_EXTENSION e) { return extensions.queryExtension(e); };

    const bool rgb8 = has(EGLE_OES_rgb8_rgba8);
    // GL_OES_rgb8_rgba8 brings both 24-bit and 32-bit storage, GL_ARM_rgba8 just the 32-bit one,
    // so rgba8 may hold without rgb8 but not the other way round.
    const bool rgba8 = rgb8 || has(EGLE_ARM_rgba8);
    const bool appleBGRA = has(EGLE_APPLE_texture_format_BGRA8888);
    const bool bgra = has(EGLE_EXT_texture_format_BGRA8888) || appleBGRA || has(EGLE_IMG_texture_format_BGRA8888);
    const bool rgb10a2 = has(EGLE_EXT_texture_type_2_10_10_10_REV);
    const bool s3tc = has(EGLE_EXT_texture_compression_s3tc);
    const bool dxt1 = s3tc || has(EGLE_EXT_texture_compression_dxt1);
    const bool pvrtc = has(EGLE_IMG_texture_compression_pvrtc);
    const bool etc1 = has(EGLE_OES_compressed_ETC1_RGB8_texture);
    const bool atc = has(EGLE_AMD_compressed_ATC_texture);
    const bool threeDC = has(EGLE_AMD_compressed_3DC_texture);
    const bool arbFloat = has(EGLE_ARB_texture_float);
    const bool oesFloat = has(EGLE_OES_texture_float);
    const bool oesHalf = has(EGLE_OES_texture_half_float);
    // The ARB float extension covers the texture formats and needs a second extension for the
    // half-float pixel type. The OES one brings both by itself.
    const bool half = (arbFloat && (has(EGLE_ARB_half_float_pixel) || has(EGLE_NV_half_float))) || oesHalf;
    const bool anyFloat = arbFloat || oesFloat;
    const bool depthTexture = has(EGLE_OES_depth_texture);
    const bool depth24 = has(EGLE_OES_depth24);
    const bool depth32 = has(EGLE_OES_depth32);
    const bool packedDepthStencil = has(EGLE_EXT_packed_depth_stencil) || has(EGLE_NV_packed_depth_stencil) ||
                                    has(EGLE_OES_packed_depth_stencil);
    const bool stencil1 = has(EGLE_OES_stencil1);
    const bool stencil4 = has(EGLE_OES_stencil4);
    const bool stencil8 = has(EGLE_OES_stencil8);

    // Render-target substitutes: 32-bit colour when the implementation renders to it, else the
    // 16-bit format with as many channels.
    const uint16_t rgbaTarget = rgba8 ? EPF_R8G8B8A8 : EPF_R4G4B4A4;
    const uint16_t lumTarget = rgba8 ? EPF_R8G8B8A8 : EPF_R5G6B5;
    // Prefers 24-bit, then 32-bit with an unused alpha, then the caller's 16-bit choice. With
    // GL_ARM_rgba8 alone, for example, an R8G8B8 target becomes R8G8B8A8.
    auto rgbTarget = [&](uint16_t otherwise) -> uint16_t {
        return rgb8 ? uint16_t{EPF_R8G8B8} : (rgba8 ? uint16_t{EPF_R8G8B8A8} : otherwise);
    };
    auto when = [](bool present, uint32_t value) -> uint32_t { return present ? value : 0; };
    // The arguments follow the field order of the row. Enums left out stay 0, as in rows that just
    // redirect to another format: A8R8G8B8 names R8G8B8A8 as its texture, whose own row carries
    // the upload enums.
    auto row = [&](E_PIXEL_FORMAT f, uint16_t texture, uint16_t target, uint32_t internal = 0,
                   uint32_t format = 0, uint32_t type = 0, uint32_t renderBuffer = 0) {
        Rows[f] = {texture, target, internal, format, type, renderBuffer};
    };

    // Must come before the rows: formats that get no row below keep this value, and a repeated
    // fill keeps nothing of the previous extension set.
    Rows.fill(NotSupported);

    row(EPF_L8, EPF_L8, lumTarget, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE);
    row(EPF_L16, EPF_L8, lumTarget);
    // A8, A8R8G8B8 and B8G8R8A8 targets fall back to R4G4B4A4 like every other format with alpha:
    // without 32-bit rendering an R8G8B8A8 target has no render-buffer storage and is no
    // render-target format of its own.
    row(EPF_A8, EPF_A8, rgbaTarget, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
    row(EPF_A8L8, EPF_L8A8, rgbaTarget);
    row(EPF_L8A8, EPF_L8A8, rgbaTarget, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    // R5G6B5, R4G4B4A4 and R5G5B5A1 are render-buffer formats of core OpenGL ES 2.0, so their rows
    // depend on no extension and can serve as the last fallback of others.
    row(EPF_R5G6B5, EPF_R5G6B5, EPF_R5G6B5, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565);
    row(EPF_A4R4G4B4, EPF_R4G4B4A4, EPF_R4G4B4A4);
    row(EPF_R4G4B4A4, EPF_R4G4B4A4, EPF_R4G4B4A4, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4);
    row(EPF_A1R5G5B5, EPF_R5G5B5A1, EPF_R5G5B5A1);
    row(EPF_R5G5B5A1, EPF_R5G5B5A1, EPF_R5G5B5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1);
    row(EPF_R8G8B8, EPF_R8G8B8, rgbTarget(EPF_R5G6B5), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, when(rgb8, GL_RGB8_OES));
    row(EPF_B8G8R8, EPF_R8G8B8, rgbTarget(EPF_R5G6B5));
    row(EPF_A8R8G8B8, EPF_R8G8B8A8, rgbaTarget);
    if (bgra)
        // Apple's variant wants the unsized GL_RGBA as internal format.
        row(EPF_B8G8R8A8, EPF_B8G8R8A8, rgbaTarget, appleBGRA ? GL_RGBA : GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    else
        row(EPF_B8G8R8A8, EPF_R8G8B8A8, rgbaTarget);
    row(EPF_R8G8B8A8, EPF_R8G8B8A8, rgbaTarget, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, when(rgba8, GL_RGBA8_OES));
    row(EPF_A8B8G8R8, EPF_R8G8B8A8, rgbaTarget);
    // Without the packed 2-10-10-10 type the texture drops to 8 bits a channel. The target never
    // has 10 bits; its 16-bit fallback keeps one alpha bit.
    row(EPF_A2B10G10R10, rgb10a2 ? EPF_A2B10G10R10 : EPF_R8G8B8A8, rgba8 ? EPF_R8G8B8A8 : EPF_R5G5B5A1,
        when(rgb10a2, GL_RGBA), GL_RGBA, when(rgb10a2, GL_UNSIGNED_INT_2_10_10_10_REV_EXT));

    // Compressed formats cannot be rendered to, so the target is an uncompressed format in both
    // cases. Without DXT1 the texture falls back to 16 bits too, and R5G5B5A1 in the next row
    // matches DXT1's one-bit alpha.
    row(EPF_COMPRESSED_RGB_S3TC_DXT1, dxt1 ? EPF_COMPRESSED_RGB_S3TC_DXT1 : EPF_R5G6B5, EPF_R5G6B5,
        when(dxt1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT));
    row(EPF_COMPRESSED_RGBA_S3TC_DXT1, dxt1 ? EPF_COMPRESSED_RGBA_S3TC_DXT1 : EPF_R5G5B5A1, EPF_R5G5B5A1,
        when(dxt1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
    row(EPF_COMPRESSED_RGBA_S3TC_DXT3, s3tc ? EPF_COMPRESSED_RGBA_S3TC_DXT3 : EPF_R8G8B8A8, rgbaTarget,
        when(s3tc, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT));
    row(EPF_COMPRESSED_RGBA_S3TC_DXT5, s3tc ? EPF_COMPRESSED_RGBA_S3TC_DXT5 : EPF_R8G8B8A8, rgbaTarget,
        when(s3tc, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));

    row(EPF_COMPRESSED_RGB_PVRTC_2BPP, pvrtc ? EPF_COMPRESSED_RGB_PVRTC_2BPP : EPF_R8G8B8A8, EPF_R5G6B5,
        when(pvrtc, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG));
    row(EPF_COMPRESSED_RGBA_PVRTC_2BPP, pvrtc ? EPF_COMPRESSED_RGBA_PVRTC_2BPP : EPF_R8G8B8A8, EPF_R4G4B4A4,
        when(pvrtc, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG));
    row(EPF_COMPRESSED_RGB_PVRTC_4BPP, pvrtc ? EPF_COMPRESSED_RGB_PVRTC_4BPP : EPF_R8G8B8A8, EPF_R5G6B5,
        when(pvrtc, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG));
    row(EPF_COMPRESSED_RGBA_PVRTC_4BPP, pvrtc ? EPF_COMPRESSED_RGBA_PVRTC_4BPP : EPF_R8G8B8A8, EPF_R4G4B4A4,
        when(pvrtc, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG));
    // The PVRTC II formats keep their not-supported rows: no OpenGL ES upload exists for them.

    row(EPF_COMPRESSED_RGB8_ETC, etc1 ? EPF_COMPRESSED_RGB8_ETC : EPF_R8G8B8, EPF_R4G4B4A4,
        when(etc1, GL_ETC1_RGB8_OES));
    row(EPF_COMPRESSED_RGB8_ETC_2, EPF_COUNT, EPF_R5G6B5);
    row(EPF_COMPRESSED_RGB8_A4_ETC, EPF_COUNT, EPF_R4G4B4A4);
    row(EPF_COMPRESSED_ATC_RGB, atc ? EPF_COMPRESSED_ATC_RGB : EPF_COUNT, EPF_R5G6B5, when(atc, GL_ATC_RGB_AMD));
    row(EPF_COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA, atc ? EPF_COMPRESSED_ATC_RGBA_EXPLICIT_ALPHA : EPF_COUNT,
        EPF_R4G4B4A4, when(atc, GL_ATC_RGBA_EXPLICIT_ALPHA_AMD));
    row(EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA, atc ? EPF_COMPRESSED_ATC_RGBA_INTERPOLATED_ALPHA : EPF_COUNT,
        EPF_R4G4B4A4, when(atc, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD));
    // A 3DC texture is only kept where it can be uploaded, so it carries the extension's formats.
    row(EPF_COMPRESSED_3DC_X, threeDC ? EPF_COMPRESSED_3DC_X : EPF_COUNT, EPF_R5G6B5, when(threeDC, GL_3DC_X_AMD));
    row(EPF_COMPRESSED_3DC_XY, threeDC ? EPF_COMPRESSED_3DC_XY : EPF_COUNT, EPF_R5G6B5, when(threeDC, GL_3DC_XY_AMD));

    // Half floats are uploaded with the unsized internal format: OpenGL ES 2.0's half-float
    // textures require it, and an OpenGL ES 3 implementation refuses a sized 16-bit float format
    // together with GL_HALF_FLOAT_OES.
    row(EPF_RGB16F, half ? EPF_RGB16F : (oesFloat ? EPF_RGB32F : EPF_R8G8B8A8), rgbTarget(EPF_R5G6B5),
        when(oesHalf, GL_RGB), when(oesHalf, GL_RGB), when(oesHalf, GL_HALF_FLOAT_OES));
    row(EPF_RGBA16F, half ? EPF_RGBA16F : (oesFloat ? EPF_RGBA32F : EPF_R8G8B8A8), rgbTarget(EPF_R4G4B4A4),
        when(oesHalf, GL_RGBA), when(oesHalf, GL_RGBA), when(oesHalf, GL_HALF_FLOAT_OES));
    // Three channels are widened to four when float textures exist. With just
    // GL_OES_texture_half_float the texture becomes RGBA16F, and with no float support at all
    // R8G8B8A8.
    row(EPF_RGB32F, anyFloat ? EPF_RGBA32F : (oesHalf ? EPF_RGBA16F : EPF_R8G8B8A8), rgbTarget(EPF_R5G6B5),
        when(oesFloat, GL_RGB32F_EXT), when(anyFloat, GL_RGB), when(anyFloat, GL_FLOAT));
    row(EPF_RGBA32F, anyFloat ? EPF_RGBA32F : (oesHalf ? EPF_RGBA16F : EPF_R8G8B8A8), rgbaTarget,
        when(anyFloat, GL_RGBA32F_EXT), when(anyFloat, GL_RGBA), when(anyFloat, GL_FLOAT));
    row(EPF_LF, EPF_COUNT, EPF_COUNT, 0, when(arbFloat, GL_LUMINANCE), when(arbFloat, GL_FLOAT));

    // GL_DEPTH_COMPONENT16 is core, so a 16-bit depth target works without extensions; the texture
    // side needs GL_OES_depth_texture.
    row(EPF_DEPTH16, depthTexture ? EPF_DEPTH16 : EPF_COUNT, EPF_DEPTH16, when(depthTexture, GL_DEPTH_COMPONENT),
        when(depthTexture, GL_DEPTH_COMPONENT), when(depthTexture, GL_UNSIGNED_SHORT), GL_DEPTH_COMPONENT16);
    // GL_OES_depth_texture offers 16-bit and 32-bit integer uploads but no 24-bit one, so the
    // texture uses DEPTH16.
    row(EPF_DEPTH24, depthTexture ? EPF_DEPTH16 : EPF_COUNT, depth24 ? EPF_DEPTH24 : EPF_DEPTH16, 0, 0, 0,
        when(depth24, GL_DEPTH_COMPONENT24_OES));
    row(EPF_DEPTH32, depthTexture ? EPF_DEPTH32 : EPF_COUNT,
        depth32 ? EPF_DEPTH32 : (depth24 ? EPF_DEPTH24 : EPF_DEPTH16), when(depthTexture, GL_DEPTH_COMPONENT),
        when(depthTexture, GL_DEPTH_COMPONENT), when(depthTexture, GL_UNSIGNED_INT),
        when(depth32, GL_DEPTH_COMPONENT32_OES));
    row(EPF_DEPTH24_STENCIL8, packedDepthStencil ? EPF_DEPTH24_STENCIL8 : EPF_COUNT,
        packedDepthStencil ? EPF_DEPTH24_STENCIL8 : EPF_COUNT, when(packedDepthStencil, GL_DEPTH_STENCIL_OES),
        when(packedDepthStencil, GL_DEPTH_STENCIL_OES), when(packedDepthStencil, GL_UNSIGNED_INT_24_8_OES),
        when(packedDepthStencil, GL_DEPTH24_STENCIL8_OES));
    row(EPF_STENCIL1, EPF_COUNT,
        stencil1 ? EPF_STENCIL1 : (stencil4 ? EPF_STENCIL4 : (stencil8 ? EPF_STENCIL8 : EPF_COUNT)), 0, 0, 0,
        when(stencil1, GL_STENCIL_INDEX1_OES));
    // A missing stencil size is replaced by a larger one first, since more bits can hold the same
    // values; 1 bit is the last choice. With GL_OES_stencil1 and GL_OES_stencil8 but not
    // GL_OES_stencil4, STENCIL4 becomes STENCIL8.
    row(EPF_STENCIL4, EPF_COUNT,
        stencil4 ? EPF_STENCIL4 : (stencil8 ? EPF_STENCIL8 : (stencil1 ? EPF_STENCIL1 : EPF_COUNT)), 0, 0, 0,
        when(stencil4, GL_STENCIL_INDEX4_OES));
    row(EPF_STENCIL8, EPF_COUNT, EPF_STENCIL8, 0, 0, 0, GL_STENCIL_INDEX8);
}

const SGLPixelFormat& SGLPixelFormatTable::operator[](E_PIXEL_FORMAT format) const
{
    // Substitutes may be EPF_COUNT, so looking one up without a check lands on the not-supported
    // row instead of reading past Rows.
    return format < EPF_COUNT ? Rows[format] : NotSupported;
}

} // namespace lumora::video
