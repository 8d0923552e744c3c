// vnfuzzseeds <directory>: writes seeds for the fuzz targets that read console markup, event
// bytes, geometry stream set-ups and file-name maps, one sub-directory per target.
#include "lumora/video/driver/EPrimitiveTypes.h"
#include "lumora/video/driver/EVertexAttributes.h"
#include "vnf/base/ByteWriter.h"
#include "vnf/events/EventSerializer.h"
#include "vntools/NameMapFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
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
    return ok;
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
    std::vector<std::uint8_t> indices;
    vnf::ByteWriter iw(indices);
    std::uint32_t const indexBytes = s.indexType == EIT_8BIT ? 1 : s.indexType == EIT_16BIT ? 2 : 4;
    for (std::uint32_t i = 0; i < s.indexCount; ++i) {
        std::uint32_t const v = (i * 7) % 6;
        if (indexBytes == 1)
            iw.u8(static_cast<std::uint8_t>(v));
        else if (indexBytes == 2)
            iw.u16(static_cast<std::uint16_t>(v));
        else
            iw.u32(v);
    }
    std::uint32_t const valueBytes =
        s.valueType == EVAVT_FLOAT || s.valueType == EVAVT_INT || s.valueType == EVAVT_UINT ? 4
        : s.valueType == EVAVT_SHORT || s.valueType == EVAVT_USHORT                          ? 2
                                                                                              : 1;
    std::uint16_t const stride = static_cast<std::uint16_t>(valueBytes * s.components);
    std::uint32_t const vertexOffset = static_cast<std::uint32_t>(indices.size());

    std::string out;
    vnf::ByteWriter w(out);
    w.u16(s.primitive).u16(s.indexType).u32(0).u32(s.indexCount).u16(s.capacity);
    w.u16(s.valueType).u16(s.components).u16(stride).u32(vertexOffset);
    w.u32(s.first).u32(s.last).u32(0).u16(stride).u32(0).u16(s.destSize);
    w.bytes(indices.data(), indices.size());
    for (std::uint32_t v = 0; v <= s.last; ++v)
        for (std::uint16_t c = 0; c < s.components; ++c) {
            float const value = static_cast<float>(v) * 1.5f - static_cast<float>(c);
            if (s.valueType == EVAVT_FLOAT)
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
    if (!ok) {
        std::fprintf(stderr, "vnfuzzseeds: a seed could not be written\n");
        return 1;
    }
    return 0;
}
