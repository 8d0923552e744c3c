// The OpenGL pixel-format table, checked against a transcription of its rows written with the
// format numbers and extension names, under many extension sets.
#include "lumora/video/gles2/SGLExtensionSet.h"
#include "lumora/video/gles2/SGLPixelFormatTable.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace lumora::video;

namespace {

// Every extension the table consults.
const char* const Consulted[] = {
    "GL_OES_rgb8_rgba8", "GL_ARM_rgba8", "GL_EXT_texture_format_BGRA8888", "GL_APPLE_texture_format_BGRA8888",
    "GL_IMG_texture_format_BGRA8888", "GL_EXT_texture_type_2_10_10_10_REV", "GL_EXT_texture_compression_dxt1",
    "GL_EXT_texture_compression_s3tc", "GL_IMG_texture_compression_pvrtc", "GL_OES_compressed_ETC1_RGB8_texture",
    "GL_AMD_compressed_ATC_texture", "GL_AMD_compressed_3DC_texture", "GL_ARB_texture_float",
    "GL_ARB_half_float_pixel", "GL_NV_half_float", "GL_OES_texture_half_float", "GL_OES_texture_float",
    "GL_OES_depth_texture", "GL_OES_depth24", "GL_OES_depth32", "GL_EXT_packed_depth_stencil",
    "GL_NV_packed_depth_stencil", "GL_OES_packed_depth_stencil", "GL_OES_stencil1", "GL_OES_stencil4",
    "GL_OES_stencil8",
};
// There are 26 names, so a 32-bit random draw in scenarios() has one bit for each. The shift 1u <<
// k there stays defined only while this count is at most 32.
constexpr std::size_t ConsultedCount = std::size(Consulted);

// Desktop-only names: an OpenGL ES implementation never offers them.
bool isDesktopOnly(std::string const& name)
{
    // The match is on the whole name, so GL_OES_packed_depth_stencil is not caught by its EXT and
    // NV relatives. The upload test leaves out scenarios holding one of these five names, so a
    // desktop-only name added to Consulted belongs here too.
    return name == "GL_ARB_texture_float" || name == "GL_ARB_half_float_pixel" || name == "GL_NV_half_float" ||
           name == "GL_EXT_packed_depth_stencil" || name == "GL_NV_packed_depth_stencil";
}

// The rows below are filled by position, so the order of these fields matters. It is also the
// order in which both describe() overloads print, which lets a Row and an SGLPixelFormat be
// compared as text.
struct Row {
    uint32_t texture, target, internal, format, type, renderBuffer;
};
using Rows = std::array<Row, 49>;

using Has = std::function<bool(const char*)>;

// Expected rows, written with format numbers. The A8 (2), A8R8G8B8 (12) and B8G8R8A8 (13) render
// targets fall back to R4G4B4A4 (7) like the other formats with alpha, the 3DC rows carry the
// extension's formats, and half floats (37, 38) upload with unsized internal formats.
Rows expectedRows(Has const& has)
{
    // The GL_OES_rgb8_rgba8 flag gives storage to both format 10 and format 14. GL_ARM_rgba8 alone
    // gives it to 14 only, which is why A includes B but not the reverse.
    const bool B = has("GL_OES_rgb8_rgba8");
    const bool A = B || has("GL_ARM_rgba8");
    const bool C = has("GL_EXT_texture_format_BGRA8888") || has("GL_APPLE_texture_format_BGRA8888") ||
                   has("GL_IMG_texture_format_BGRA8888");
    // Either name is enough for the two DXT1 rows (17, 18), while DXT3 and DXT5 (19, 20) need the
    // full s3tc name.
    const bool D = has("GL_EXT_texture_compression_dxt1") || has("GL_EXT_texture_compression_s3tc");
    const bool s3tc = has("GL_EXT_texture_compression_s3tc");
    const bool rev = has("GL_EXT_texture_type_2_10_10_10_REV");
    const bool pvr = has("GL_IMG_texture_compression_pvrtc");
    const bool etc = has("GL_OES_compressed_ETC1_RGB8_texture");
    const bool atc = has("GL_AMD_compressed_ATC_texture");
    const bool dc = has("GL_AMD_compressed_3DC_texture");
    const bool oesHalf = has("GL_OES_texture_half_float");
    const bool oesFloat = has("GL_OES_texture_float");
    const bool arbFloat = has("GL_ARB_texture_float");
    // On the desktop path GL_ARB_texture_float needs one of two companion names before half floats
    // count. The OES extension is enough by itself.
    const bool H = (arbFloat && (has("GL_ARB_half_float_pixel") || has("GL_NV_half_float"))) || oesHalf;
    const bool F = arbFloat || oesFloat;
    const bool dt = has("GL_OES_depth_texture");
    const bool d24 = has("GL_OES_depth24");
    const bool d32 = has("GL_OES_depth32");
    const bool P = has("GL_EXT_packed_depth_stencil") || has("GL_NV_packed_depth_stencil") ||
                   has("GL_OES_packed_depth_stencil");
    const bool s1 = has("GL_OES_stencil1"), s4 = has("GL_OES_stencil4"), s8 = has("GL_OES_stencil8");
    // Picks an 8-bit colour target: 10 if format 10 has storage, else 14 if only the ARM name is
    // there, else the caller's 16-bit fallback. For row 10, BA(5) gives 10, 14 or 5.
    auto BA = [&](uint32_t n) -> uint32_t { return B ? 10 : (has("GL_ARM_rgba8") ? 14 : n); };
    // Keeps a value only under its condition. The 0 it gives otherwise is the table's mark for "no
    // such OpenGL value".
    auto w = [](bool c, uint32_t v) -> uint32_t { return c ? v : 0; };

    // The array starts uninitialised, so each index from 0 to 48 has to be assigned below, 25 to
    // 28 by the loop. A row left out would compare garbage.
    Rows r;
    r[0] = {0, A ? 14u : 5u, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 0};
    r[1] = {0, A ? 14u : 5u, 0, 0, 0, 0};
    r[2] = {2, A ? 14u : 7u, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 0};
    r[3] = {4, A ? 14u : 7u, 0, 0, 0, 0};
    r[4] = {4, A ? 14u : 7u, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0};
    r[5] = {5, 5, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, GL_RGB565};
    r[6] = {7, 7, 0, 0, 0, 0};
    r[7] = {7, 7, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, GL_RGBA4};
    r[8] = {9, 9, 0, 0, 0, 0};
    r[9] = {9, 9, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, GL_RGB5_A1};
    // Storage depends on B and not on A: with only the ARM name the target is 14, and the storage
    // comes from row 14.
    r[10] = {10, BA(5), GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, w(B, GL_RGB8_OES)};
    r[11] = {10, BA(5), 0, 0, 0, 0};
    r[12] = {14, A ? 14u : 7u, 0, 0, 0, 0};
    // The texture stays 13 with any of the three BGRA names, and the Apple name decides the
    // internal format even when another is also present. The target is 14 or 7, never 13, so this
    // row carries no render-buffer storage.
    r[13] = {C ? 13u : 14u, A ? 14u : 7u,
             C ? (has("GL_APPLE_texture_format_BGRA8888") ? uint32_t{GL_RGBA} : uint32_t{GL_BGRA_EXT}) : 0u, w(C, GL_BGRA_EXT),
             w(C, GL_UNSIGNED_BYTE), 0};
    r[14] = {14, A ? 14u : 7u, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, w(A, GL_RGBA8_OES)};
    r[15] = {14, A ? 14u : 7u, 0, 0, 0, 0};
    // Format is GL_RGBA with or without the extension, while the internal format and type drop to
    // 0 without it.
    r[16] = {rev ? 16u : 14u, A ? 14u : 9u, w(rev, GL_RGBA), GL_RGBA, w(rev, GL_UNSIGNED_INT_2_10_10_10_REV_EXT), 0};
    // Both DXT1 rows fall back to 16-bit formats, 5 for the opaque one and 9 for the one with
    // alpha. The targets are 5 and 9 in either case, since compressed formats are not rendered to.
    r[17] = {D ? 17u : 5u, 5, w(D, GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0, 0};
    r[18] = {D ? 18u : 9u, 9, w(D, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT), 0, 0, 0};
    r[19] = {s3tc ? 19u : 14u, A ? 14u : 7u, w(s3tc, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 0, 0, 0};
    r[20] = {s3tc ? 20u : 14u, A ? 14u : 7u, w(s3tc, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), 0, 0, 0};
    // Without the extension the RGB rows also become 14 as textures, but their targets stay 5, and
    // those of the RGBA rows 7, whatever is offered.
    r[21] = {pvr ? 21u : 14u, 5, w(pvr, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG), 0, 0, 0};
    r[22] = {pvr ? 22u : 14u, 7, w(pvr, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG), 0, 0, 0};
    r[23] = {pvr ? 23u : 14u, 5, w(pvr, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG), 0, 0, 0};
    r[24] = {pvr ? 24u : 14u, 7, w(pvr, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG), 0, 0, 0};
    // 49 is EPF_COUNT, the "not supported" answer. No extension changes these four rows.
    for (int f = 25; f <= 28; ++f)
        r[f] = {49, 49, 0, 0, 0, 0};
    r[29] = {etc ? 29u : 10u, 7, w(etc, GL_ETC1_RGB8_OES), 0, 0, 0};
    r[30] = {49, 5, 0, 0, 0, 0};
    r[31] = {49, 7, 0, 0, 0, 0};
    r[32] = {atc ? 32u : 49u, 5, w(atc, GL_ATC_RGB_AMD), 0, 0, 0};
    r[33] = {atc ? 33u : 49u, 7, w(atc, GL_ATC_RGBA_EXPLICIT_ALPHA_AMD), 0, 0, 0};
    r[34] = {atc ? 34u : 49u, 7, w(atc, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD), 0, 0, 0};
    r[35] = {dc ? 35u : 49u, 5, w(dc, 0x87F9 /* GL_3DC_X_AMD */), 0, 0, 0};
    r[36] = {dc ? 36u : 49u, 5, w(dc, 0x87FA /* GL_3DC_XY_AMD */), 0, 0, 0};
    // Three steps: half floats if H, else full floats (39), else 14. The upload values hang on
    // oesHalf and not on H, so with only the desktop names the texture stays 37 while its upload
    // fields are 0.
    r[37] = {H ? 37u : (oesFloat ? 39u : 14u), BA(5), w(oesHalf, GL_RGB), w(oesHalf, GL_RGB),
             w(oesHalf, GL_HALF_FLOAT_OES), 0};
    r[38] = {H ? 38u : (oesFloat ? 40u : 14u), BA(7), w(oesHalf, GL_RGBA), w(oesHalf, GL_RGBA),
             w(oesHalf, GL_HALF_FLOAT_OES), 0};
    // With full floats this row's texture is 40, not 39, yet its own upload values are still
    // filled in. Row 37 needs them when it falls back to 39.
    r[39] = {F ? 40u : (oesHalf ? 38u : 14u), BA(5), w(oesFloat, GL_RGB32F_EXT), w(F, GL_RGB), w(F, GL_FLOAT), 0};
    r[40] = {F ? 40u : (oesHalf ? 38u : 14u), A ? 14u : 7u, w(F, GL_RGBA32F_EXT), w(F, GL_RGBA), w(F, GL_FLOAT), 0};
    // Never a texture or a target, but GL_ARB_texture_float still fills the format and type.
    r[41] = {49, 49, 0, w(arbFloat, GL_LUMINANCE), w(arbFloat, GL_FLOAT), 0};
    // Target and storage need no extension, so 42 is the depth target the rows for 43 and 44 can
    // end at.
    r[42] = {dt ? 42u : 49u, 42, w(dt, GL_DEPTH_COMPONENT), w(dt, GL_DEPTH_COMPONENT), w(dt, GL_UNSIGNED_SHORT),
             GL_DEPTH_COMPONENT16};
    // As a texture 43 turns into 42, so it has no upload values of its own. As a target it stays
    // 43 only with GL_OES_depth24.
    r[43] = {dt ? 42u : 49u, d24 ? 43u : 42u, 0, 0, 0, w(d24, GL_DEPTH_COMPONENT24_OES)};
    // The texture side looks only at GL_OES_depth_texture, and the target side only at the depth
    // sizes. With GL_OES_depth24 alone this gives texture 49 and target 43.
    r[44] = {dt ? 44u : 49u, d32 ? 44u : (d24 ? 43u : 42u), w(dt, GL_DEPTH_COMPONENT), w(dt, GL_DEPTH_COMPONENT),
             w(dt, GL_UNSIGNED_INT), w(d32, GL_DEPTH_COMPONENT32_OES)};
    // All or nothing: with no packed extension there is no separate depth fallback, and both
    // formats are 49.
    r[45] = {P ? 45u : 49u, P ? 45u : 49u, w(P, GL_DEPTH_STENCIL_OES), w(P, GL_DEPTH_STENCIL_OES),
             w(P, GL_UNSIGNED_INT_24_8_OES), w(P, GL_DEPTH24_STENCIL8_OES)};
    // The search goes up through 4 and 8 bits. Row 47 tries 8 bits before dropping to 1, so a
    // larger stencil is preferred to a smaller one.
    r[46] = {49, s1 ? 46u : (s4 ? 47u : (s8 ? 48u : 49u)), 0, 0, 0, w(s1, GL_STENCIL_INDEX1_OES)};
    r[47] = {49, s4 ? 47u : (s8 ? 48u : (s1 ? 46u : 49u)), 0, 0, 0, w(s4, GL_STENCIL_INDEX4_OES)};
    // Format 48 is its own target with storage in each scenario. Rows 46 and 47 still turn to it
    // only when GL_OES_stencil8 is named; with no stencil name they give 49.
    r[48] = {49, 48, 0, 0, 0, GL_STENCIL_INDEX8};
    return r;
}

// A set keeps the names unique and sorted, so the text of a scenario, and with it a failure
// message, is the same however the names were added.
struct Scenario {
    std::set<std::string> names;

    // Builds the space-separated list an implementation reports, with a space after the last name
    // as well. An empty set gives an empty string.
    std::string text() const
    {
        std::string out;
        for (auto const& n : names)
            out += n + " ";
        return out;
    }
    bool has(const char* name) const { return names.count(name) != 0; }
    bool desktopOnlyFree() const
    {
        for (auto const& n : names)
            if (isDesktopOnly(n))
                return false;
        return true;
    }
};

// Builds 2054 scenarios: none, all, each name alone, all but each name (52 for these two), and
// 2000 random mixes. The single and all-but-one sets show a row that depends on the wrong name;
// the mixes reach combinations such as the half-float condition.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> out;
    Scenario all;
    for (const char* n : Consulted)
        all.names.insert(n);
    out.push_back({});
    out.push_back(all);
    for (const char* n : Consulted) {
        out.push_back({{n}});
        Scenario but = all;
        but.names.erase(n);
        out.push_back(but);
    }
    // The seed is fixed and the standard defines this generator's output, so each test that calls
    // scenarios() sees the same list and a failure can be repeated.
    std::mt19937 random(20261213);
    for (int i = 0; i < 2000; ++i) {
        Scenario s;
        // Bit k decides on name k, so bits ending in 101 take names 0 and 2 and leave out name 1.
        // The top six bits are unused.
        const uint32_t bits = random();
        for (std::size_t k = 0; k < ConsultedCount; ++k)
            if (bits & (1u << k))
                s.names.insert(Consulted[k]);
        out.push_back(s);
    }
    return out;
}

// The extension set must be initialised before fill() reads it. The set ends with this function,
// while the table is returned by value and used after that.
SGLPixelFormatTable tableFor(std::string const& extensions)
{
    SGLExtensionSet set;
    set.initExtensions(reinterpret_cast<const unsigned char*>(extensions.c_str()));
    SGLPixelFormatTable table;
    table.fill(set);
    return table;
}

// Joining the six fields into one string lets a single comparison cover a whole row, and a failure
// prints both rows in full.
std::string describe(SGLPixelFormat const& r)
{
    return std::to_string(r.TextureFormat) + " " + std::to_string(r.RenderTargetFormat) + " " +
           std::to_string(r.InternalFormat) + " " + std::to_string(r.Format) + " " + std::to_string(r.Type) + " " +
           std::to_string(r.RenderBufferFormat);
}

std::string describe(Row const& r)
{
    return std::to_string(r.texture) + " " + std::to_string(r.target) + " " + std::to_string(r.internal) + " " +
           std::to_string(r.format) + " " + std::to_string(r.type) + " " + std::to_string(r.renderBuffer);
}

} // namespace

// The loop runs up to EPF_COUNT itself, so the lookup one past the last format is checked as well
// as the 49 rows of an unfilled table.
TEST(GLPixelFormatTable, NewTableSupportsNothing)
{
    SGLPixelFormatTable table;
    for (uint32_t f = 0; f <= EPF_COUNT; ++f)
        EXPECT_EQ(describe(table[static_cast<E_PIXEL_FORMAT>(f)]), "49 49 0 0 0 0") << f;
}

TEST(GLPixelFormatTable, RowsMatchTheTranscriptionUnderManyExtensionSets)
{
    for (Scenario const& s : scenarios()) {
        const SGLPixelFormatTable table = tableFor(s.text());
        // The table gets the names as text and the transcription gets them through this lookup, so
        // parsing the list is tested along with the rows.
        const Rows expected = expectedRows([&](const char* n) { return s.has(n); });
        // ASSERT stops at the first difference. One wrong row would otherwise be reported again in
        // a large part of the 2054 scenarios.
        for (uint32_t f = 0; f < EPF_COUNT; ++f)
            ASSERT_EQ(describe(table[static_cast<E_PIXEL_FORMAT>(f)]), describe(expected[f]))
                << "format " << f << " with \"" << s.text() << "\"";
    }
}

TEST(GLPixelFormatTable, FormatsOutsideTheTableAreNotSupported)
{
    // The table is filled first, so the "not supported" answer has to come from the lookup's
    // handling of the index and not from an untouched table.
    const SGLPixelFormatTable table = tableFor("GL_OES_rgb8_rgba8 GL_OES_depth_texture");
    // The values are the first one past the end, the next, a distant one and the largest 32-bit
    // value.
    for (uint32_t f : {49u, 50u, 1000u, 0xFFFFFFFFu})
        EXPECT_EQ(describe(table[static_cast<E_PIXEL_FORMAT>(f)]), "49 49 0 0 0 0") << f;
}

TEST(GLPixelFormatTable, FillingAgainStartsFromNothing)
{
    SGLExtensionSet rich;
    rich.initExtensions(reinterpret_cast<const unsigned char*>("GL_OES_rgb8_rgba8 GL_OES_depth_texture"));
    SGLPixelFormatTable table;
    table.fill(rich);
    // The second fill has no extensions, so what the first one enabled must go: the R8G8B8 target
    // returns from 10 to 5, the DEPTH16 texture from 42 to 49, and the R8G8B8A8 storage to 0.
    table.fill(SGLExtensionSet{});
    EXPECT_EQ(table[EPF_R8G8B8].RenderTargetFormat, EPF_R5G6B5);
    EXPECT_EQ(table[EPF_DEPTH16].TextureFormat, EPF_COUNT);
    EXPECT_EQ(table[EPF_R8G8B8A8].RenderBufferFormat, 0u);
}

TEST(GLPixelFormatTable, SubstitutesTheDriverRelies)
{
    // One expected format per case; renderTarget says whether it is compared with the row's
    // render-target format or its texture format.
    struct Case {
        const char* extensions;
        E_PIXEL_FORMAT format;
        bool renderTarget;
        E_PIXEL_FORMAT becomes;
    };
    const Case cases[] = {
        // Without 32-bit rendering, colour targets drop to 16 bits.
        {"", EPF_R8G8B8, true, EPF_R5G6B5},
        {"", EPF_R8G8B8A8, true, EPF_R4G4B4A4},
        {"GL_ARM_rgba8", EPF_R8G8B8, true, EPF_R8G8B8A8},
        {"GL_OES_rgb8_rgba8", EPF_R8G8B8, true, EPF_R8G8B8},
        {"", EPF_A8, true, EPF_R4G4B4A4},
        {"", EPF_B8G8R8A8, true, EPF_R4G4B4A4},
        {"", EPF_A8R8G8B8, true, EPF_R4G4B4A4},
        // PVRTC II is refused whatever the implementation offers.
        {"GL_IMG_texture_compression_pvrtc GL_OES_rgb8_rgba8", EPF_COMPRESSED_RGB_PVRTCII_2BPP, false, EPF_COUNT},
        {"GL_IMG_texture_compression_pvrtc", EPF_COMPRESSED_RGBA_PVRTCII_4BPP, true, EPF_COUNT},
        // S3TC missing: DXT1 becomes 16-bit colour, DXT3 32-bit.
        {"", EPF_COMPRESSED_RGB_S3TC_DXT1, false, EPF_R5G6B5},
        {"", EPF_COMPRESSED_RGBA_S3TC_DXT3, false, EPF_R8G8B8A8},
        {"GL_EXT_texture_compression_dxt1", EPF_COMPRESSED_RGBA_S3TC_DXT3, false, EPF_R8G8B8A8},
        {"GL_EXT_texture_compression_dxt1", EPF_COMPRESSED_RGB_S3TC_DXT1, false, EPF_COMPRESSED_RGB_S3TC_DXT1},
        // Half floats with only full floats become full floats.
        {"GL_OES_texture_float", EPF_RGB16F, false, EPF_RGB32F},
        {"GL_OES_texture_half_float", EPF_RGBA32F, false, EPF_RGBA16F},
        // Depth and stencil chains.
        {"GL_OES_depth24", EPF_DEPTH32, true, EPF_DEPTH24},
        {"GL_OES_stencil8", EPF_STENCIL1, true, EPF_STENCIL8},
        {"GL_OES_stencil1", EPF_STENCIL4, true, EPF_STENCIL1},
        {"", EPF_STENCIL4, true, EPF_COUNT},
    };
    for (Case const& c : cases) {
        const SGLPixelFormatTable table = tableFor(c.extensions);
        // A reference into the table, which is why the table is held in a local for the whole loop
        // body.
        const SGLPixelFormat& row = table[c.format];
        EXPECT_EQ(c.renderTarget ? row.RenderTargetFormat : row.TextureFormat, c.becomes)
            << c.format << (c.renderTarget ? " target" : " texture") << " with \"" << c.extensions << "\"";
    }
}

TEST(GLPixelFormatTable, UploadValuesOfSubstitutes)
{
    // RGB16F with only full floats is uploaded with the RGB32F row's values.
    SGLPixelFormatTable table = tableFor("GL_OES_texture_float");
    // Looks up twice, as an upload does: row RGB16F names its substitute, 39, and row 39 supplies
    // the upload values. These checks come before the table is assigned again below, because the
    // reference points into it.
    const SGLPixelFormat& row = table[static_cast<E_PIXEL_FORMAT>(table[EPF_RGB16F].TextureFormat)];
    EXPECT_EQ(row.InternalFormat, static_cast<uint32_t>(GL_RGB32F_EXT));
    EXPECT_EQ(row.Format, static_cast<uint32_t>(GL_RGB));
    EXPECT_EQ(row.Type, static_cast<uint32_t>(GL_FLOAT));

    // BGRA: Apple's extension takes the unsized internal format, the others BGRA itself.
    struct Case {
        const char* extensions;
        uint32_t internal;
    };
    // The second case offers two BGRA names at once and expects the Apple rule to win.
    for (Case c : {Case{"GL_APPLE_texture_format_BGRA8888", GL_RGBA},
                   Case{"GL_APPLE_texture_format_BGRA8888 GL_EXT_texture_format_BGRA8888", GL_RGBA},
                   Case{"GL_EXT_texture_format_BGRA8888", GL_BGRA_EXT},
                   Case{"GL_IMG_texture_format_BGRA8888", GL_BGRA_EXT}}) {
        // Only the internal format differs between the cases; texture format, format and type must
        // be the same for each extension.
        table = tableFor(c.extensions);
        EXPECT_EQ(table[EPF_B8G8R8A8].TextureFormat, EPF_B8G8R8A8) << c.extensions;
        EXPECT_EQ(table[EPF_B8G8R8A8].InternalFormat, c.internal) << c.extensions;
        EXPECT_EQ(table[EPF_B8G8R8A8].Format, static_cast<uint32_t>(GL_BGRA_EXT)) << c.extensions;
        EXPECT_EQ(table[EPF_B8G8R8A8].Type, static_cast<uint32_t>(GL_UNSIGNED_BYTE)) << c.extensions;
    }
}

// A format chosen for a render target must be accepted as one (render-target creation compares
// the texture's format with its row's render-target format) and must have render-buffer storage.
TEST(GLPixelFormatTable, RenderTargetSubstitutesAreTargetsOfTheirOwnWithStorage)
{
    for (Scenario const& s : scenarios()) {
        const SGLPixelFormatTable table = tableFor(s.text());
        for (uint32_t f = 0; f < EPF_COUNT; ++f) {
            const uint16_t g = table[static_cast<E_PIXEL_FORMAT>(f)].RenderTargetFormat;
            // EPF_COUNT means no render target at all, as for formats 25 to 28, so there is no row
            // to follow.
            if (g == EPF_COUNT)
                continue;
            const SGLPixelFormat& target = table[static_cast<E_PIXEL_FORMAT>(g)];
            // A substitute must be final after one step. With no extensions 13 becomes 7, and row
            // 7 names 7 again with GL_RGBA4 as its storage. A second step would make render-target
            // creation refuse the texture.
            ASSERT_EQ(target.RenderTargetFormat, g) << "format " << f << " with \"" << s.text() << "\"";
            ASSERT_NE(target.RenderBufferFormat, 0u) << "format " << f << " with \"" << s.text() << "\"";
        }
    }
}

// On OpenGL ES every texture format the table keeps can be uploaded: its row names an internal
// format (a texture is created in a substitute and uploaded with the substitute's row).
TEST(GLPixelFormatTable, TextureSubstitutesCanBeUploadedOnOpenGLES)
{
    for (Scenario const& s : scenarios()) {
        // Desktop names can keep a texture whose row has no internal format: GL_ARB_texture_float
        // with GL_NV_half_float leaves 37 as 37 with 0 there. The rule below therefore holds for
        // the other scenarios only.
        if (!s.desktopOnlyFree())
            continue;
        const SGLPixelFormatTable table = tableFor(s.text());
        for (uint32_t f = 0; f < EPF_COUNT; ++f) {
            const uint16_t g = table[static_cast<E_PIXEL_FORMAT>(f)].TextureFormat;
            if (g == EPF_COUNT)
                continue;
            // The internal format is read from row g, not row f. With no extensions 37 becomes 14,
            // its own row holds 0, and row 14 supplies GL_RGBA.
            ASSERT_NE(table[static_cast<E_PIXEL_FORMAT>(g)].InternalFormat, 0u)
                << "format " << f << " as " << g << " with \"" << s.text() << "\"";
        }
    }
}
