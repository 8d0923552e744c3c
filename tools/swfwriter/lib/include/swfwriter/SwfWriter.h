#pragma once
// Writes SWF movies: bit fields most significant bit first, little-endian integers, the
// RECT, MATRIX and CXFORM records, tags in short or long form and whole files, plain or
// compressed. The tag builders cover what the player reads: frames, display-list tags, lossless
// bitmaps, the native image tag 200, sprites, buttons and sounds.
#include <cstdint>
#include <string>
#include <vector>

namespace swfwriter {

using Bytes = std::vector<std::uint8_t>;

class BitWriter {
public:
    void writeUB(std::uint32_t value, int bits);
    void writeSB(std::int32_t value, int bits);
    // Pads the current byte with zero bits.
    void align();

    void u8(std::uint8_t v);
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void s32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void vu32(std::uint32_t v);
    // 16.16 fixed point.
    void fixed(std::int32_t raw) { s32(raw); }
    void f32(float v);
    void f64(double v);
    // Zero-terminated.
    void string(std::string const& s);
    // An 8-bit length, then the bytes.
    void lengthString(std::string const& s);
    void bytes(Bytes const& b);
    void bytes(void const* data, std::size_t size);

    // Aligns and gives the bytes written.
    Bytes const& data();

private:
    Bytes mBytes;
    std::uint8_t mCurrent = 0;
    int mUsedBits = 0;
};

// Bits a signed field needs to hold v (at least 1).
int signedBits(std::int32_t v);
int unsignedBits(std::uint32_t v);

struct Rect {
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0; // twips
};
// bits < 0 picks the smallest width that holds all four edges.
void writeRect(BitWriter& w, Rect const& r, int bits = -1);

struct Matrix {
    bool hasScale = false;
    std::int32_t scaleX = 65536, scaleY = 65536; // 16.16
    bool hasRotate = false;
    std::int32_t rotateSkew0 = 0, rotateSkew1 = 0; // 16.16
    std::int32_t translateX = 0, translateY = 0;   // twips
};
// Widths below 0 are chosen to fit; translateBits 0 with a zero translation writes none.
void writeMatrix(BitWriter& w, Matrix const& m, int scaleBits = -1, int rotateBits = -1,
                 int translateBits = -1);

struct CxForm {
    bool hasMult = false;
    bool hasAdd = false;
    std::int32_t mult[4] = {256, 256, 256, 256}; // 8.8, red green blue alpha
    std::int32_t add[4] = {0, 0, 0, 0};
};
// CXFORM (withAlpha false) or CXFORMWITHALPHA.
void writeCxForm(BitWriter& w, CxForm const& c, bool withAlpha, int bits = -1);

// Tag codes the builders use.
enum TagCode : int {
    kEnd = 0, kShowFrame = 1, kPlaceObject = 4, kRemoveObject = 5, kDefineButton = 7,
    kSetBackgroundColor = 9, kDoAction = 12, kDefineSound = 14, kStartSound = 15,
    kDefineBitsLossless = 20, kPlaceObject2 = 26, kRemoveObject2 = 28, kDefineButton2 = 34,
    kDefineBitsLossless2 = 36, kDefineSprite = 39, kFrameLabel = 43, kExportAssets = 56,
    kImportAssets = 57, kDoInitAction = 59, kDefineVideoStream = 60, kVideoFrame = 61,
    kPlaceObject3 = 70, kNativeImage = 200,
};

// One tag: the short header when the body is under 63 bytes and longForm is false.
Bytes tag(int code, Bytes const& body, bool longForm = false);
// A raw tag header, for damaged fixtures: any code and stated length.
Bytes tagHeader(int code, std::uint32_t length, bool longForm);

struct MovieHeader {
    std::uint8_t version = 10;
    Rect frame{0, 11000, 0, 8000};
    std::uint16_t frameRate = 24 << 8; // 8.8
    std::uint16_t frameCount = 1;
};
// The header fields after the 8-byte file header, then the tags.
Bytes movieBody(MovieHeader const& h, Bytes const& tags);
// A whole file: "FWS" with the body as is, or "CWS" with the body zlib-compressed; the length
// field counts the uncompressed file.
Bytes movie(MovieHeader const& h, Bytes const& tags, bool compressed);
Bytes zlibCompress(Bytes const& data);

Bytes concat(std::vector<Bytes> const& parts);

// Tag builders.
Bytes showFrame();
Bytes endTag();
Bytes setBackgroundColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
Bytes frameLabel(std::string const& name);
Bytes doAction(Bytes const& actions);
// Single action records (no end action): a push of one string, GotoFrame, GotoLabel, Play, Stop.
Bytes actionPushString(std::string const& text);
Bytes actionGotoFrame(std::uint16_t frame);
Bytes actionGotoLabel(std::string const& label);
Bytes actionPlay();
Bytes actionStop();
Bytes removeObject2(std::uint16_t depth);

struct ClipAction {
    std::uint32_t flags = 1; // clip event flags; 0x20000 (key press) adds the key code
    std::uint8_t keyCode = 0;
    Bytes actions{0};        // up to and including the end action (0)
    int lengthAdjust = 0;    // added to the record length, for damaged fixtures
};

struct PlaceObject2 {
    int code = 26; // 26 PlaceObject2, 70 PlaceObject3
    bool move = false;
    std::uint16_t depth = 1;
    int characterId = -1; // -1: none
    bool hasMatrix = false;
    Matrix matrix;
    bool hasCxForm = false;
    CxForm cxform;
    int ratio = -1;
    std::string name;
    int clipDepth = -1;
    // PlaceObject3 only: a filter list (count byte included) and a blend mode (-1 none).
    Bytes filterList;
    int blendMode = -1;
    // Clip actions; eventFlags32 writes 32-bit event flags (SWF 6 on), else 16-bit.
    std::vector<ClipAction> clipActions;
    bool eventFlags32 = true;
};
Bytes placeObject2(PlaceObject2 const& p);
// Moves the object at depth to an alpha multiplier (8.8: 256 is opaque), nothing else changed.
Bytes moveAlpha(std::uint16_t depth, int alpha);
// PlaceObject (code 4): always a matrix, a colour transform without alpha when given.
Bytes placeObject(std::uint16_t id, std::uint16_t depth, Matrix const& m, CxForm const* cxform);
Bytes removeObject(std::uint16_t id, std::uint16_t depth);
Bytes doInitAction(std::uint16_t spriteId, Bytes const& actions);

// Dictionary sharing.
struct Asset {
    std::uint16_t id;
    std::string name;
};
Bytes exportAssets(std::vector<Asset> const& assets);
Bytes importAssets(std::string const& url, std::vector<Asset> const& assets);

// A DefineShape (2) with its bounds and, without styles, their outline (hit, not drawn).
Bytes defineShape(std::uint16_t id, Rect const& bounds);
// DefineFont2 (48) with no glyphs: style flags and name.
Bytes defineFont2(std::uint16_t id, std::string const& name, bool bold, bool italic);
// DefineFontInfo (13) or DefineFontInfo2 (62, with a language byte), no code table.
Bytes defineFontInfo(int code, std::uint16_t fontId, std::string const& name, bool bold, bool italic);
Bytes defineFontName(std::uint16_t fontId, std::string const& name, std::string const& copyright);
// DefineBits (6), DefineBitsJPEG2 (21), DefineBitsJPEG3 (35, with an alpha offset): the bytes as
// given.
Bytes defineBitsJpeg(int code, std::uint16_t id, Bytes const& data);
Bytes jpegTables(Bytes const& data);

Bytes defineVideoStream(std::uint16_t id, std::uint16_t frames, std::uint16_t width,
                        std::uint16_t height, int deblocking, bool smoothing, std::uint8_t codec);
Bytes videoFrame(std::uint16_t streamId, std::uint16_t frame, Bytes const& data);

// Tags of the movie's metadata and script blocks.
Bytes fileAttributes(std::uint8_t flags);
Bytes debugId(Bytes const& sixteenBytes);
Bytes metadata(std::string const& xml);
Bytes enableDebugger(int code, std::string const& password);
Bytes setTabIndex(std::uint16_t depth, std::uint16_t index);
Bytes symbolClass(std::vector<Asset> const& symbols);
Bytes doABC(std::uint32_t flags, std::string const& name, Bytes const& code);
struct FrameName {
    std::uint32_t frame;
    std::string name;
};
Bytes sceneAndFrameLabelData(std::vector<FrameName> const& scenes, std::vector<FrameName> const& labels);
Bytes csmTextSettings(std::uint16_t textId);
Bytes protect();

// Pixels are RGBA rows, width x height. Format 5 writes ARGB (premultiplied for code 36),
// format 3 writes a colour table of the distinct colours and rows of indices padded to 4.
Bytes defineBitsLossless(int code, std::uint16_t id, int format, int width, int height,
                         std::vector<std::uint8_t> const& rgba);
// The system's native image tag: the image file stored as is or as one zlib stream.
Bytes nativeImage(std::uint16_t id, std::uint16_t width, std::uint16_t height, bool compressed,
                  Bytes const& file);
Bytes defineSprite(std::uint16_t id, std::uint16_t frameCount, Bytes const& tags);

struct ButtonRecord {
    std::uint8_t flags = 0x01; // 0x01 up, 0x02 over, 0x04 down, 0x08 hit test
    std::uint16_t characterId = 1;
    std::uint16_t depth = 1;
    Matrix matrix;
    CxForm cxform; // DefineButton2 only
};
struct ButtonAction {
    std::uint16_t conditions = 8;
    Bytes actions; // up to and including the end action (0)
};
Bytes defineButton(std::uint16_t id, std::vector<ButtonRecord> const& records, Bytes const& actions);
Bytes defineButton2(std::uint16_t id, bool trackAsMenu, std::vector<ButtonRecord> const& records,
                    std::vector<ButtonAction> const& actions);

struct SoundFormat {
    int format = 0; // 0 raw, 1 ADPCM, 2 MP3, 3 raw little-endian
    int rate = 3;   // 0 5.5 kHz, 1 11 kHz, 2 22 kHz, 3 44 kHz
    bool is16Bit = true;
    bool stereo = false;
};
Bytes defineSound(std::uint16_t id, SoundFormat const& f, std::uint32_t sampleCount, Bytes const& data);
// SoundStreamHead (18) or SoundStreamHead2 (45); MP3 adds the latency seek.
Bytes soundStreamHead(int code, SoundFormat const& f, std::uint16_t samplesPerBlock);
// SoundStreamBlock (19); MP3 blocks start with a sample count and a seek.
Bytes soundStreamBlock(Bytes const& data);

struct SoundInfo {
    bool syncStop = false;
    bool syncNoMultiple = false;
    int inPoint = -1;
    int outPoint = -1;
    int loops = -1;
    struct EnvelopePoint {
        std::uint32_t position;
        std::uint16_t left, right;
    };
    std::vector<EnvelopePoint> envelope;
};
Bytes startSound(std::uint16_t id, SoundInfo const& info);
void writeSoundInfo(BitWriter& w, SoundInfo const& info);

// One tag of each of the 57 codes the player registers (End twice: the sprite's and the
// movie's), with bodies its loaders accept, the frame's ShowFrame and the End; the import
// names a file "absent.swf".
Bytes sampleOfEveryTag();

} // namespace swfwriter
