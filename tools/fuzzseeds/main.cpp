// vnfuzzseeds <directory>: writes seeds for the fuzz targets that read console markup, event
// bytes, geometry stream set-ups, file-name maps, triangle selector buffers, terrain height
// fields, GL extension strings, match-transport datagrams, discovery replies, network message
// buffers, lobby messages, the replies the online session reads and match messages, one
// sub-directory per target.
#include "lumora/core/getStrings.h"
#include "lumora/video/driver/EPrimitiveTypes.h"
#include "lumora/video/driver/EVertexAttributes.h"
#include "lumora/video/gles2/EGLExtension.h"
#include "vnf/base/ByteWriter.h"
#include "vnf/events/EventSerializer.h"
#include "vntools/NameMapFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

using namespace lumora::video;

namespace {

bool Save(std::filesystem::path const& dir, char const* name, void const* data, std::size_t size)
{
    std::filesystem::create_directories(dir);
    FILE* out = std::fopen((dir / name).c_str(), "wb");
    if (out == nullptr)
        return false;
    bool const ok = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && ok;
}

bool Save(std::filesystem::path const& dir, char const* name, std::string const& bytes)
{
    return Save(dir, name, bytes.data(), bytes.size());
}

bool ConsoleMarkup(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "colours.txt", "plain {push:red}red{pop} {set:lblue}blue{clear} end\n");
    ok &= Save(dir, "background.txt", "{bgpush:yellow}{push:black}warn{pop}{bgpop} {bgset:lgreen}x{bgclear}");
    // Deeper than the colour stack, then back out past its bottom.
    std::string deep;
    for (int i = 0; i < 10; ++i)
        deep += "{push:green}" + std::to_string(i);
    for (int i = 0; i < 12; ++i)
        deep += "{pop}";
    ok &= Save(dir, "deep.txt", deep);
    ok &= Save(dir, "unbalanced.txt", "{push:red unterminated {} {{pop}} {nosuch:tag} }{");
    ok &= Save(dir, "percent.txt", "%s %n %d {push:white}%x{pop}");
    // Every colour by every instruction that takes one, and a name that is none.
    std::string all;
    for (char const* colour : {"lblack", "lblue", "lgreen", "lcyan", "lred", "lmagenta", "lyellow", "lwhite", "black",
                               "blue", "green", "cyan", "red", "magenta", "yellow", "white", "grey"})
        for (char const* instruction : {"push:", "set:", "bgpush:", "bgset:"})
            all += std::string("{") + instruction + colour + "}" + colour + "{pop}{bgpop}";
    ok &= Save(dir, "every_colour.txt", all + "{set:red}{clear}{bgclear}");
    // Text longer than the piece buffer between tags, and a tag longer than the tag buffer.
    ok &= Save(dir, "long.txt", std::string(600, 'x') + "{push:red}" + std::string(300, 'y') + "{pop}");
    ok &= Save(dir, "long_tag.txt", "{push:" + std::string(40, 'r') + "}{set:redredredredredredredredredred}z");
    return ok;
}

template <class Event>
bool SaveEvent(std::filesystem::path const& dir, char const* name, Event const& event)
{
    vnf::AppEventSerializer serializer;
    vnf::ByteArrayWriter writer;
    if (!serializer.Serialize(writer, event))
        return false;
    return Save(dir, name, writer.GetData(), writer.GetSize());
}

bool EventBytes(std::filesystem::path const& dir)
{
    bool ok = true;
    vnf::OrientationEvent orientation;
    orientation.type = vnf::AET_ORIENTATION;
    orientation.value = 2;
    ok &= SaveEvent(dir, "orientation.bin", orientation);
    vnf::SystemEvent system;
    system.type = vnf::AET_SYSTEM;
    system.value = 7;
    ok &= SaveEvent(dir, "system.bin", system);
    vnf::MouseEvent mouse;
    mouse.type = vnf::IET_MOUSE_BTN_DOWN;
    mouse.button = 1;
    mouse.wheel = -1.5f;
    ok &= SaveEvent(dir, "mouse.bin", mouse);
    vnf::KeyboardEvent key;
    key.type = vnf::IET_KEY_PRESSED;
    key.character = 'q';
    key.keyCode = 81;
    key.modifiers = 3;
    ok &= SaveEvent(dir, "key.bin", key);
    vnf::GamepadSensorEvent stick;
    stick.type = vnf::IET_GAMEPAD_SENSOR_STICK_CHANGED;
    stick.index = 1;
    stick.x = -0.5f;
    stick.y = 0.75f;
    ok &= SaveEvent(dir, "stick.bin", stick);
    vnf::GamepadSensorEvent sensor;
    sensor.type = vnf::IET_GAMEPAD_SENSOR_ACCELEROMETER_CHANGED;
    sensor.x = 0.25f;
    sensor.y = -9.81f;
    sensor.z = 1.0f;
    ok &= SaveEvent(dir, "sensor.bin", sensor);
    vnf::TouchPadEvent touch;
    touch.type = vnf::IET_TOUCHPAD_BEGAN;
    touch.touchId = 3;
    ok &= SaveEvent(dir, "touch.bin", touch);
    touch.type = vnf::IET_TOUCHPAD_ENDED;
    ok &= SaveEvent(dir, "touch_ended.bin", touch);
    touch.type = vnf::IET_TOUCHPAD_MOVED;
    touch.flags = 0x8001;
    ok &= SaveEvent(dir, "touch_moved.bin", touch);
    mouse.type = vnf::IET_MOUSE_BTN_UP;
    ok &= SaveEvent(dir, "mouse_up.bin", mouse);
    mouse.type = vnf::IET_MOUSE_MOVED;
    ok &= SaveEvent(dir, "mouse_moved.bin", mouse);
    mouse.type = vnf::IET_MOUSE_WHEEL;
    ok &= SaveEvent(dir, "mouse_wheel.bin", mouse);
    key.type = vnf::IET_KEY_RELEASED;
    ok &= SaveEvent(dir, "key_released.bin", key);
    sensor.type = vnf::IET_GAMEPAD_SENSOR_GYROSCOPE_CHANGED;
    ok &= SaveEvent(dir, "gyroscope.bin", sensor);
    // Types the serializer does not carry (display, gamepad buttons and cursor) and a header
    // with nothing after it: what a damaged queue could hold.
    std::uint16_t const unsupported[] = {vnf::AET_DISPLAY, vnf::IET_GAMEPAD_BUTTON_PRESSED, vnf::IET_GAMEPAD_CURSOR_MOVED};
    for (std::uint16_t type : unsupported) {
        std::string bytes;
        vnf::ByteWriter(bytes).u16(type).u16(0).i32(1).i32(2);
        ok &= Save(dir, ("type" + std::to_string(type) + ".bin").c_str(), bytes);
    }
    std::string header;
    vnf::ByteWriter(header).u16(vnf::IET_KEY_PRESSED).u16(0);
    ok &= Save(dir, "header_only.bin", header);
    return ok;
}

// Index bytes of the given width: count indices cycling over the first `vertices` vertices.
std::string IndexBytes(E_INDEX_TYPE type, std::uint32_t count, std::uint32_t vertices)
{
    std::string out;
    vnf::ByteWriter w(out);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t const v = vertices != 0 ? (i * 7) % vertices : 0;
        if (type == EIT_8BIT)
            w.u8(static_cast<std::uint8_t>(v));
        else if (type == EIT_16BIT)
            w.u16(static_cast<std::uint16_t>(v));
        else
            w.u32(v);
    }
    return out;
}

std::uint32_t ValueBytes(E_VERTEX_ATTRIBUTE_VALUE_TYPE type)
{
    return type == EVAVT_FLOAT || type == EVAVT_INT || type == EVAVT_UINT ? 4
           : type == EVAVT_SHORT || type == EVAVT_USHORT                  ? 2
                                                                          : 1;
}

// Tightly packed vertices of `components` values each: along a line, or on a bumpy grid four
// vertices wide (so that triangles have area).
std::string VertexBytes(E_VERTEX_ATTRIBUTE_VALUE_TYPE type, std::uint16_t components, std::uint32_t vertices,
                        bool grid = false)
{
    std::string out;
    vnf::ByteWriter w(out);
    std::uint32_t const valueBytes = ValueBytes(type);
    for (std::uint32_t v = 0; v < vertices; ++v)
        for (std::uint16_t c = 0; c < components; ++c) {
            float const gridValue = c == 0 ? static_cast<float>(v % 4) * 2.0f
                                    : c == 1 ? static_cast<float>(v / 4) * 2.0f
                                             : static_cast<float>((v * 3) % 5);
            float const value = grid ? gridValue : static_cast<float>(v) * 1.5f - static_cast<float>(c);
            if (type == EVAVT_FLOAT)
                w.f32(value);
            else if (valueBytes == 4)
                w.i32(static_cast<std::int32_t>(value));
            else if (valueBytes == 2)
                w.i16(static_cast<std::int16_t>(value));
            else
                w.i8(static_cast<std::int8_t>(value));
        }
    return out;
}

// The geometry target's header, then the buffer: indices followed by vertex positions.
struct StreamSetup {
    E_PRIMITIVE_TYPE primitive;
    E_INDEX_TYPE indexType;
    std::uint32_t indexCount;
    std::uint16_t capacity;
    E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType;
    std::uint16_t components;
    std::uint32_t first, last;
    std::uint16_t destSize;
};

std::string Geometry(StreamSetup const& s)
{
    std::string const indices = IndexBytes(s.indexType, s.indexCount, 6);
    std::uint16_t const stride = static_cast<std::uint16_t>(ValueBytes(s.valueType) * s.components);
    std::uint32_t const vertexOffset = static_cast<std::uint32_t>(indices.size());

    std::string out;
    vnf::ByteWriter w(out);
    w.u16(s.primitive).u16(s.indexType).u32(0).u32(s.indexCount).u16(s.capacity);
    w.u16(s.valueType).u16(s.components).u16(stride).u32(vertexOffset);
    w.u32(s.first).u32(s.last).u32(0).u16(stride).u32(0).u16(s.destSize);
    w.bytes(indices).bytes(VertexBytes(s.valueType, s.components, s.last + 1));
    return out;
}

bool GeometryStreams(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "triangles16.bin", Geometry({EPT_TRIANGLES, EIT_16BIT, 6, 12, EVAVT_FLOAT, 3, 0, 5, 72}));
    ok &= Save(dir, "strip8.bin", Geometry({EPT_TRIANGLE_STRIP, EIT_8BIT, 5, 9, EVAVT_SHORT, 2, 1, 4, 16}));
    ok &= Save(dir, "fan32.bin", Geometry({EPT_TRIANGLE_FAN, EIT_32BIT, 6, 12, EVAVT_UBYTE, 4, 0, 5, 24}));
    ok &= Save(dir, "quads16.bin", Geometry({EPT_QUADS, EIT_16BIT, 8, 12, EVAVT_FLOAT, 2, 2, 5, 48}));
    ok &= Save(dir, "lines16.bin", Geometry({EPT_LINES, EIT_16BIT, 4, 0, EVAVT_INT, 1, 0, 3, 8}));
    return ok;
}

// The triangle selector target's header, then index bytes and vertex positions.
struct SelectorSetup {
    char const* name;
    E_PRIMITIVE_TYPE primitive;
    E_INDEX_TYPE indexType;
    std::uint16_t indexCount;
    E_VERTEX_ATTRIBUTE_VALUE_TYPE valueType;
    std::uint8_t components;
    std::uint16_t vertices;
    std::uint8_t threshold; // octree node size
    std::uint8_t arraySize; // triangles asked for, plus 8
};

std::string TriangleSelector(SelectorSetup const& s)
{
    std::string const indices = IndexBytes(s.indexType, s.indexCount, s.vertices);
    std::string out;
    vnf::ByteWriter w(out);
    w.u8(static_cast<std::uint8_t>(s.primitive)).u8(static_cast<std::uint8_t>(s.indexType));
    w.u16(0).u16(s.indexCount).u8(static_cast<std::uint8_t>(s.valueType)).u8(s.components);
    w.u8(static_cast<std::uint8_t>(ValueBytes(s.valueType) * s.components)).u16(0);
    w.u8(s.threshold).u8(s.arraySize);
    // A box around part of the grid; as a segment, one crossing it.
    for (float v : {1.0f, 1.0f, -1.0f, 5.0f, 3.0f, 6.0f})
        w.f32(v);
    w.u16(static_cast<std::uint16_t>(indices.size())).bytes(indices);
    w.bytes(VertexBytes(s.valueType, s.components, s.vertices, true));
    return out;
}

bool TriangleSelectors(std::filesystem::path const& dir)
{
    SelectorSetup const setups[] = {
        {"triangles16.bin", EPT_TRIANGLES, EIT_16BIT, 96, EVAVT_FLOAT, 3, 16, 8, 72},
        {"triangles8_short.bin", EPT_TRIANGLES, EIT_8BIT, 48, EVAVT_SHORT, 3, 16, 2, 20},
        {"triangles32_int.bin", EPT_TRIANGLES, EIT_32BIT, 30, EVAVT_INT, 3, 12, 4, 9},
        {"strip16.bin", EPT_TRIANGLE_STRIP, EIT_16BIT, 40, EVAVT_FLOAT, 3, 16, 3, 40},
        {"fan8_byte.bin", EPT_TRIANGLE_FAN, EIT_8BIT, 12, EVAVT_BYTE, 4, 12, 1, 30},
        {"quads16_ushort.bin", EPT_QUADS, EIT_16BIT, 32, EVAVT_USHORT, 3, 16, 4, 40},
        {"flat2d_ubyte.bin", EPT_TRIANGLES, EIT_16BIT, 24, EVAVT_UBYTE, 2, 8, 6, 8},
        {"lines16.bin", EPT_LINES, EIT_16BIT, 16, EVAVT_FLOAT, 3, 8, 4, 16},
        {"too_few_asked.bin", EPT_TRIANGLES, EIT_16BIT, 96, EVAVT_FLOAT, 3, 16, 8, 10},
    };
    bool ok = true;
    for (SelectorSetup const& s : setups)
        ok &= Save(dir, s.name, TriangleSelector(s));
    return ok;
}

// The terrain target's header: flags (bit 0: the rest is an image file), patch size, level
// count, id, field size, distance and patch queries, smoothing; then grey pixels or the file.
struct TerrainSetup {
    char const* name;
    std::uint8_t patch; // index of 9, 17, 33, 65, 129
    std::int8_t maxLOD;
    std::uint8_t fieldSize; // the field is 2 + this wide
    std::int8_t distanceQuery;
    std::uint8_t smoothing;
};

// Grey pixels of a hill: high in the middle, falling to the edges.
std::string Hill(int size)
{
    std::string out;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int const dx = 2 * x - size, dy = 2 * y - size;
            int const h = 255 - (dx * dx + dy * dy) * 255 / (2 * size * size);
            out += static_cast<char>(h < 0 ? 0 : h);
        }
    return out;
}

std::string TerrainHeader(bool file, TerrainSetup const& s)
{
    std::string out;
    vnf::ByteWriter w(out);
    w.u8(file ? 1 : 0).u8(s.patch).u8(static_cast<std::uint8_t>(s.maxLOD)).u8(0).u8(7);
    w.u8(s.fieldSize).u8(static_cast<std::uint8_t>(s.distanceQuery)).u8(s.smoothing);
    return out;
}

bool Terrains(std::filesystem::path const& dir)
{
    TerrainSetup const setups[] = {
        {"patch9.bin", 0, 3, 7, 0, 0},   {"patch17.bin", 1, 4, 15, 1, 1},  {"patch33.bin", 2, 5, 31, 2, 2},
        {"patch65.bin", 3, 6, 63, 3, 3}, {"uneven.bin", 1, 2, 20, -1, 1}, {"too_small.bin", 2, 9, 5, 12, 0},
    };
    bool ok = true;
    for (TerrainSetup const& s : setups)
        ok &= Save(dir, s.name, TerrainHeader(false, s) + Hill(2 + s.fieldSize));
    // The file form: an uncompressed grey image file, stored bottom to top.
    for (int size : {17, 33}) {
        std::string tga;
        vnf::ByteWriter w(tga);
        w.u8(0).u8(0).u8(3).u16(0).u16(0).u8(0).u16(0).u16(0);
        w.u16(static_cast<std::uint16_t>(size)).u16(static_cast<std::uint16_t>(size)).u8(8).u8(0);
        w.bytes(Hill(size));
        TerrainSetup const s{"", static_cast<std::uint8_t>(size == 17 ? 1 : 2), 4, 0, 1, 2};
        ok &= Save(dir, ("grey" + std::to_string(size) + ".tga.bin").c_str(), TerrainHeader(true, s) + tga);
    }
    return ok;
}

bool NameMaps(std::filesystem::path const& dir)
{
    struct Map {
        char const* name;
        std::uint8_t key;
        std::vector<vntools::NameMapEntry> entries;
    };
    std::vector<Map> const maps = {
        {"empty.seed", 1, {}},
        {"one.seed", 77, {{"0001.dat", "data/level1.lsdb", "level one"}}},
        {"three.seed", 255,
         {{"a.bin", "textures/wall.png", "wall"},
          {"b.bin", "sounds/shot.ogg", std::string(40, 's')},
          {"c.bin", "hud/menu.swf", ""}}},
    };
    bool ok = true;
    for (Map const& m : maps) {
        std::string seed(1, static_cast<char>(m.key));
        seed += vntools::NameMapImage(m.entries, m.key);
        ok &= Save(dir, m.name, seed);
    }
    // An image read with the wrong key, and plain records as a descrambled map presents them
    // (the key byte a space): good ones, then a count that is not a number.
    std::string wrongKey(1, '\x05');
    wrongKey += vntools::NameMapImage(maps[2].entries, 9);
    ok &= Save(dir, "wrong_key.seed", wrongKey);
    ok &= Save(dir, "plain.seed", " a.bin data/a.lsdb -12345\n\tb.bin  hud/b.swf 2147483647\r\nc.bin c.png 99x\n#VNFM#");
    ok &= Save(dir, "plain_short.seed", " a.bin data/a.lsdb\n");
    return ok;
}

// Extension strings: the family of each pixel-format row the table keeps, every known name,
// and names that only look like known ones.
bool GLExtensions(std::filesystem::path const& dir)
{
    bool ok = true;
    ok &= Save(dir, "es2.txt",
               "GL_OES_depth24 GL_OES_rgb8_rgba8 GL_EXT_texture_format_BGRA8888 GL_OES_texture_half_float "
               "GL_OES_packed_depth_stencil ");
    ok &= Save(dir, "near_names.txt",
               "GL_OES_depth24  GL_VENDOR_private GL_OES_depth GL_OES_depth24x GL_OES_stencil8");
    ok &= Save(dir, "apple_arm.txt", "GL_APPLE_texture_format_BGRA8888 GL_ARM_rgba8 GL_OES_depth32 GL_OES_stencil1");
    ok &= Save(dir, "desktop_float.txt",
               "GL_ARB_texture_float GL_ARB_half_float_pixel GL_EXT_texture_type_2_10_10_10_REV "
               "GL_NV_packed_depth_stencil GL_OES_stencil4");
    ok &= Save(dir, "nv_half.txt", "GL_ARB_texture_float GL_NV_half_float GL_OES_texture_float GL_OES_depth_texture");
    ok &= Save(dir, "compressed.txt",
               "GL_EXT_texture_compression_s3tc GL_IMG_texture_compression_pvrtc GL_OES_compressed_ETC1_RGB8_texture "
               "GL_AMD_compressed_ATC_texture GL_AMD_compressed_3DC_texture GL_IMG_texture_format_BGRA8888");
    ok &= Save(dir, "dxt1_only.txt", "GL_EXT_texture_compression_dxt1 GL_EXT_packed_depth_stencil");
    std::string all;
    char const* const* names = lumora::core::getStrings<E_GL_EXTENSION>();
    for (std::uint32_t e = 0; e < EGLE_COUNT; ++e)
        all += std::string(names[e]) + ' ';
    ok &= Save(dir, "every_name.txt", all);
    return ok;
}

// Match-transport datagrams, led by the fuzz target's set-up byte: a sequenced game message,
// a ping, an accept, two packets in one datagram and a game message claiming more than it has.
bool Datagrams(std::filesystem::path const& dir)
{
    auto const packet = [](std::string& out, bool sequenced, std::uint32_t seq) {
        vnf::ByteWriter(out).u8(sequenced ? 1 : 0).u32(seq).u32(seq ? seq - 1 : 0).u32(1);
    };
    bool ok = true;
    std::string game("\x01", 1);
    packet(game, true, 4);
    vnf::ByteWriter(game).u8(7).u16(8).bytes("hello", 5);
    ok &= Save(dir, "game.bin", game);
    std::string ping("\x00", 1);
    packet(ping, false, 0);
    vnf::ByteWriter(ping).u8(1).u32(3).i32(40);
    ok &= Save(dir, "ping.bin", ping);
    std::string accept("\x0a", 1);
    packet(accept, true, 0);
    vnf::ByteWriter(accept).u8(4).u8(2).u32(1700000000u).u32(3400000000u).u8(2);
    ok &= Save(dir, "accept.bin", accept);
    std::string two = game;
    packet(two, true, 5);
    vnf::ByteWriter(two).u8(2).u32(9).u32(5).u32(3);
    ok &= Save(dir, "two_packets.bin", two);
    std::string lying("\x03", 1);
    packet(lying, false, 0);
    vnf::ByteWriter(lying).u8(7).u16(900).bytes("short", 5);
    ok &= Save(dir, "claims_too_much.bin", lying);
    return ok;
}

// Network message buffers: a script length, the script (one field kind per byte: 0 byte, 1 int,
// 2 float, 3 short, 4 blob, 5 string) and a message with a two-byte big-endian body length.
bool MessageBuffers(std::filesystem::path const& dir)
{
    auto const message = [](std::string script, std::string const& body) {
        std::string out(1, static_cast<char>(script.size()));
        out += script;
        vnf::ByteWriter(out).u16be(static_cast<std::uint16_t>(body.size()));
        return out + body;
    };
    std::string lobby;
    vnf::ByteWriter(lobby).u8(1).u8(2).u32be(16).u32be(2).u16be(5).bytes("alpha", 5).u8(3);
    bool ok = true;
    ok &= Save(dir, "lobby_member.bin", message(std::string("\0\0\1\1\5\0", 6), lobby));
    std::string fields;
    vnf::ByteWriter(fields).u8(7).u32be(0xFFFFFFFEu).f32be(2.5f).u16be(9).u16be(3).bytes("abc", 3);
    ok &= Save(dir, "fields.bin", message(std::string("\0\1\2\3\4", 5), fields));
    std::string lying;
    vnf::ByteWriter(lying).u16be(900).bytes("short", 5);
    ok &= Save(dir, "claims_too_much.bin", message(std::string("\4", 1), lying));
    return ok;
}

// Discovery replies: token, two reserved bytes, settings length, settings, host name.
bool DiscoveryReplies(std::filesystem::path const& dir)
{
    auto const reply = [](std::int32_t n, std::string const& settings, std::string const& name) {
        std::string out;
        vnf::ByteWriter(out).u32(0x4E4D5056u).u16(0).i32(n).bytes(settings).bytes(name);
        return out;
    };
    bool ok = true;
    ok &= Save(dir, "host.bin", reply(27, "2|1|100|10|0|0|1|0|0|12|0|1", "HostPlayer"));
    ok &= Save(dir, "no_map.bin", reply(0, "", "EmptyHost"));
    ok &= Save(dir, "claims_too_much.bin", reply(500, "1|2", "liar"));
    return ok;
}

// Lobby messages as received (after the length): a script length, the script (one field kind
// per byte: 0 byte, 1 short, 2 int, 3 float, 4 string, 5 blob, 6 nested packet) and the body.
bool LobbyPackets(std::filesystem::path const& dir)
{
    auto const message = [](std::string const& script, std::int32_t id, std::string const& fields) {
        std::string out(1, static_cast<char>(script.size()));
        out += script;
        vnf::ByteWriter(out).u8(1).u8(2).u32be(static_cast<std::uint32_t>(id));
        return out + fields;
    };
    auto const text = [](std::string& out, std::string const& s) {
        vnf::ByteWriter(out).u16be(static_cast<std::uint16_t>(s.size())).bytes(s);
    };
    bool ok = true;
    // A lobby list reply with one room in full form.
    std::string list;
    vnf::ByteWriter(list).u32be(0).u32be(1).u32be(42);
    text(list, "HostPlayer");
    text(list, "x");
    vnf::ByteWriter(list).u8(1).u8(2).u8(3).u8(4).u32be(5).u32be(6);
    text(list, "2|1|100|10|0|0|1|0|1|12|0|1");
    vnf::ByteWriter(list).u32be(0);
    ok &= Save(dir, "lobby_list.bin", message(std::string("\2\2\2\4\4\0\0\0\0\2\2\5\2", 13), 129, list));
    // A member joined push.
    std::string member;
    text(member, "alice");
    text(member, "R12");
    vnf::ByteWriter(member).u8(2);
    text(member, "0");
    ok &= Save(dir, "member.bin", message(std::string("\4\4\0\4", 4), 17, member));
    // The match host push.
    std::string host;
    text(host, "127.0.0.1");
    vnf::ByteWriter(host).u16be(0).u16be(7893).u32be(42);
    ok &= Save(dir, "match_host.bin", message(std::string("\4\1\1\2", 4), 50, host));
    // A string claiming more than the message holds.
    std::string lying;
    vnf::ByteWriter(lying).u16be(4000).bytes("short", 5);
    ok &= Save(dir, "claims_too_much.bin", message(std::string("\4\5", 2), 80, lying));
    return ok;
}

// Replies and pushes as the online session manager reads them: a selector byte (bit 7: the
// match launch was announced, bit 6: a search by name; low bits 0-4 list, join, rejoin, create,
// login, from 5 up the pushes 17, 18, 21, 32, 35, 38, 41, 44, 47, 50, 76, 80 by value mod 12)
// and the packet after the result.
bool OnlineSessions(std::filesystem::path const& dir)
{
    auto const text = [](std::string& out, std::string const& s) {
        vnf::ByteWriter(out).u16be(static_cast<std::uint16_t>(s.size())).bytes(s);
    };
    auto const member = [&](std::string& out, std::string const& name) {
        text(out, name);
        text(out, "R1");
        vnf::ByteWriter(out).u8(2);
        text(out, "0");
    };
    bool ok = true;
    std::string list(1, '\x00');
    vnf::ByteWriter(list).u32be(1).u32be(42);
    text(list, "HostPlayer");
    text(list, "x");
    vnf::ByteWriter(list).u8(1).u8(0).u8(1).u8(12).u32be(0).u32be(0);
    text(list, "1|1|100|10|5|0|1|0|1|12|0|1");
    vnf::ByteWriter(list).u32be(0);
    ok &= Save(dir, "list.bin", list);
    std::string joined(1, '\x01');
    vnf::ByteWriter(joined).u32be(2);
    member(joined, "HostPlayer");
    member(joined, "Me");
    ok &= Save(dir, "joined.bin", joined);
    std::string pushed(1, '\x0c');
    member(pushed, "Newcomer");
    ok &= Save(dir, "member_joined.bin", pushed);
    std::string host(1, static_cast<char>(0x80 | 9));
    text(host, "127.0.0.1");
    vnf::ByteWriter(host).u16be(0).u16be(7893).u32be(0);
    ok &= Save(dir, "match_host.bin", host);
    std::string many(1, '\x01');
    vnf::ByteWriter(many).u32be(0x7FFFFFFF);
    for (int i = 0; i < 20; ++i)
        member(many, std::string("p").append(std::to_string(i)));
    ok &= Save(dir, "too_many_players.bin", many);
    return ok;
}


// Match messages of a running match, each behind its u16 length; the first byte picks the role
// and the sending device.
bool MatchMessages(std::filesystem::path const& dir)
{
    auto const framed = [](std::string& out, std::string const& m) {
        vnf::ByteWriter(out).u16(static_cast<std::uint16_t>(m.size())).bytes(m);
    };
    auto const message = [](std::initializer_list<int> bytes) {
        std::string m;
        for (int b : bytes)
            m.push_back(static_cast<char>(b));
        return m;
    };
    bool ok = true;
    std::string hit("\x01", 1);
    framed(hit, message({5, 2, 1, 0, 123, 0}));
    ok &= Save(dir, "host_hit.bin", hit);
    std::string respawn("\x01", 1);
    framed(respawn, message({6, 1}));
    framed(respawn, message({8, 1}));
    ok &= Save(dir, "host_respawn.bin", respawn);
    std::string world("\x01", 1);
    std::string ws = message({4});
    vnf::ByteWriter(ws).i32(1).u8(1).f32(3).f32(0).f32(4);
    framed(world, ws);
    ok &= Save(dir, "host_world_state.bin", world);
    std::string team("\x01", 1);
    framed(team, message({50, 1, 1}));
    framed(team, message({52, 1, 40}));
    framed(team, message({25}));
    framed(team, message({24, 1, 0, 0, 0}));
    framed(team, message({11, 1}));
    ok &= Save(dir, "host_requests.bin", team);
    std::string client("\x00", 1);
    framed(client, message({1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    std::string state = message({3});
    vnf::ByteWriter(state).i32(0).i32(1);
    for (int i = 0; i < 12; ++i)
        vnf::ByteWriter(state).u32(i < 3 ? 1 : 0).u32(0xFFFFB000u);
    vnf::ByteWriter(state).i16(0).i16(0).i32(-1).u8(0).u8(0).u8(2);
    for (int id = 0; id < 3; ++id)
        vnf::ByteWriter(state).u8(static_cast<std::uint8_t>(id)).bytes("player", 6).bytes(std::string(10, '\0')).u32(1u << 21);
    framed(client, state);
    std::string respawnMsg = message({7});
    vnf::ByteWriter(respawnMsg).i32(0).u8(1).f32(1).f32(2).f32(3).f32(0);
    framed(client, respawnMsg);
    ok &= Save(dir, "client_match.bin", client);

    // Conquest (mode 4 in bits 3-6): the host's state with its zone records, then the mode's
    // messages; and the same messages forged towards a host.
    std::string conquest(1, static_cast<char>(4 << 3));
    framed(conquest, message({1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 1})); // game mode 4 in bits 22-25
    std::string zones = message({3});
    vnf::ByteWriter(zones).i32(0).i32(1);
    for (int i = 0; i < 12; ++i)
        vnf::ByteWriter(zones).u32(i < 2 ? 1 : 0).u32(i < 2 ? std::uint32_t(i) << 12 | 0xFFFF8000u : 0xFFFFB000u);
    vnf::ByteWriter(zones).i16(0).i16(0).i32(-1).u8(0).u8(4);
    for (int z = 0; z < 10; ++z)
        vnf::ByteWriter(zones).u16(z == 1 ? 2 : 0);
    for (int z = 0; z < 5; ++z)
        vnf::ByteWriter(zones).i8(static_cast<std::int8_t>(z == 2 ? 1 : -1));
    for (int z = 0; z < 5; ++z)
        vnf::ByteWriter(zones).i32(z * 100).i32(z * 1000);
    vnf::ByteWriter(zones).u8(2);
    for (int id = 0; id < 2; ++id)
        vnf::ByteWriter(zones).u8(static_cast<std::uint8_t>(id)).bytes("player", 6).bytes(std::string(10, '\0')).u32(1u << 21);
    framed(conquest, zones);
    std::string capture = message({34});
    vnf::ByteWriter(capture).i32(0).i32(1).u8(1).u8(2);
    framed(conquest, capture);
    std::string points = message({30});
    vnf::ByteWriter(points).i32(0).i32(1).u8(0).u8(1).i8(3);
    framed(conquest, points);
    std::string hill = message({29});
    vnf::ByteWriter(hill).i32(0).u8(1).i8(5);
    framed(conquest, hill);
    std::string vip = message({35});
    vnf::ByteWriter(vip).i32(0).i32(1);
    framed(conquest, vip);
    std::string confirm = message({26});
    vnf::ByteWriter(confirm).i32(0).i32(1).i32(250);
    framed(conquest, confirm);
    ok &= Save(dir, "client_conquest.bin", conquest);
    std::string forged = conquest;
    forged[0] = static_cast<char>(4 << 3 | 1);
    ok &= Save(dir, "host_conquest_forged.bin", forged);

    // A client's grenade, rocket, sticky grenade and deployed object towards the host; the host's throws, a restored kill
    // streak and a kick towards a client.
    std::string grenade = message({9});
    vnf::ByteWriter(grenade).i32(0).u8(1).f32(10).f32(20).f32(30).f32(0).f32(100).f32(400).i32(1500);
    std::string rocket = message({10});
    vnf::ByteWriter(rocket).i32(7).u8(1).f32(10).f32(20).f32(30).f32(0).f32(0).f32(1);
    std::string hostThrows("\x01", 1);
    framed(hostThrows, grenade);
    framed(hostThrows, rocket);
    std::string sticky = message({40, 1, 2});
    vnf::ByteWriter(sticky).f32(1).f32(2).f32(3).i32(3000);
    framed(hostThrows, sticky);
    std::string deployed = message({41, 1, 12});
    vnf::ByteWriter(deployed).f32(-40).f32(2).f32(75);
    framed(hostThrows, deployed);
    ok &= Save(dir, "host_projectiles.bin", hostThrows);
    std::string clientCombat = client;
    grenade[5] = 0;
    rocket[5] = 2;
    framed(clientCombat, grenade);
    framed(clientCombat, rocket);
    std::string streak = message({49});
    vnf::ByteWriter(streak).i32(0).u8(1).u8(3).u8(2);
    framed(clientCombat, streak);
    framed(clientCombat, message({53, 1}));
    ok &= Save(dir, "client_combat.bin", clientCombat);

    // C4: a client's detonator towards the host (its own, then in the host's name); the host's
    // detonator naming the charge it fired towards a client, one naming no object, and a world
    // state that lists only one of the host's objects (the other is removed).
    std::string hostC4("\x01", 1);
    framed(hostC4, message({42, 1, 0xFF, 0xFF}));
    framed(hostC4, message({42, 0, 12, 0}));
    ok &= Save(dir, "host_c4.bin", hostC4);
    std::string clientC4 = client;
    framed(clientC4, message({42, 0, 12, 0}));
    framed(clientC4, message({42, 1, 200, 0}));
    std::string listed = message({4});
    vnf::ByteWriter(listed).i32(0).u8(13).u32(0x00640032u);
    framed(clientC4, listed);
    ok &= Save(dir, "client_c4.bin", clientC4);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vnfuzzseeds <directory>\n");
        return 2;
    }
    std::filesystem::path const root(argv[1]);
    bool ok = true;
    ok &= ConsoleMarkup(root / "console_markup");
    ok &= EventBytes(root / "event_serializer");
    ok &= GeometryStreams(root / "geometry_streams");
    ok &= NameMaps(root / "name_map");
    ok &= TriangleSelectors(root / "triangle_selector");
    ok &= Terrains(root / "terrain");
    ok &= GLExtensions(root / "gl_extensions");
    ok &= Datagrams(root / "datagram");
    ok &= MessageBuffers(root / "message_buffer");
    ok &= DiscoveryReplies(root / "discovery_reply");
    ok &= LobbyPackets(root / "lobby_packet");
    ok &= OnlineSessions(root / "online_session");
    ok &= MatchMessages(root / "match_message");
    if (!ok) {
        std::fprintf(stderr, "vnfuzzseeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
