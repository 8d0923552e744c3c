// vnswf <folder>: writes the SWF seed movies of the Flash player's fuzz targets, plain and
// compressed, covering the record and tag forms the writer knows: the stream reader's sample
// a movie holding one tag of every code the player loads, and a movie whose timeline jumps.
// vnswf --shapes <folder> and --filters <folder> write the seeds of the shape and filter-list
// targets.
// vnswf <folder> actions: writes ActionScript 2 action buffers for the script engine's target.
// vnswf --abc <folder> writes ActionScript 3 blocks for the block target.
// vnswf --natives <folder> writes the argument lists of the menu natives target.
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <fstream>
#include <string>

#include "swfwriter/AbcWriter.h"
#include "swfwriter/As2Assembler.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"

using namespace swfwriter;

namespace {

void save(std::string const& path, Bytes const& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes sampleTags()
{
    Matrix m;
    m.hasScale = true;
    m.scaleX = 2 * 65536;
    m.scaleY = 65536 / 2;
    m.hasRotate = true;
    m.rotateSkew0 = 1000;
    m.rotateSkew1 = -1000;
    m.translateX = 200;
    m.translateY = -40;
    PlaceObject2 place;
    place.characterId = 2;
    place.hasMatrix = true;
    place.matrix = m;
    place.hasCxForm = true;
    place.cxform.hasMult = true;
    place.cxform.hasAdd = true;
    place.cxform.add[0] = 20;
    place.name = "clip";
    std::vector<std::uint8_t> pixels(4 * 5 * 3, 0x80);
    ButtonRecord record;
    record.flags = 0x0F;
    return concat({
        setBackgroundColor(10, 20, 30),
        defineBitsLossless(kDefineBitsLossless, 1, 3, 5, 3, pixels),
        defineBitsLossless(kDefineBitsLossless2, 3, 5, 5, 3, pixels),
        nativeImage(4, 2, 2, true, Bytes(64, 7)),
        defineSprite(2, 2, concat({frameLabel("show"), showFrame(), showFrame(), endTag()})),
        defineButton2(5, false, {record}, {{8, {0}}}),
        defineSound(6, SoundFormat{}, 4, Bytes(8, 0)),
        startSound(6, SoundInfo{false, false, 0, 4, 2, {{0, 1, 2}}}),
        placeObject2(place),
        frameLabel("start"),
        showFrame(),
        removeObject2(1),
        tag(77, Bytes(10, 'x'), true),
        showFrame(),
        endTag(),
    });
}

// A timeline that jumps: a clip looping over three frames that place, move and remove, and
// frame actions that go back and forth, for the playing fuzz target.
Bytes playbackTags()
{
    PlaceObject2 place;
    place.characterId = 1;
    place.depth = 1;
    place.name = "kid";
    PlaceObject2 move;
    move.move = true;
    move.depth = 1;
    move.hasMatrix = true;
    move.matrix.translateX = 400;
    Bytes clip = concat({placeObject2(place), showFrame(), placeObject2(move), showFrame(), removeObject2(1),
                         doAction(concat({actionGotoFrame(0), actionPlay(), Bytes{0}})), showFrame(), endTag()});
    PlaceObject2 sprite;
    sprite.characterId = 2;
    sprite.depth = 3;
    sprite.name = "play_btn";
    ButtonRecord record;
    record.flags = 0x0F;
    PlaceObject2 button;
    button.characterId = 5;
    button.depth = 4;
    return concat({defineShape(1, {0, 400, 0, 400}), defineSprite(2, 3, clip),
                   defineButton2(5, false, {record}, {{static_cast<std::uint16_t>(13 << 9 | 8), {0}}}),
                   placeObject2(sprite), placeObject2(button), doAction(concat({actionStop(), actionGotoFrame(1), Bytes{0}})),
                   showFrame(), frameLabel("back"), doAction(concat({actionGotoFrame(0), Bytes{0}})), showFrame(),
                   endTag()});
}

// Seeds of the ActionScript 3 block target: an empty block, a clip class whose constructor
// binds a frame script, and a block using every pool, multiname kind, trait kind, method flag
// and printer operand form.
void writeAbcSeeds(std::string const& dir)
{
    save(dir + "/empty.abc", writeAbc(AbcBlock{}));
    save(dir + "/clip_class.abc",
         writeAbc(clipClassBlock("Main", As3Code().op(0xD0).op(0x30).op(0x2C).u30(1).op(0x47).bytes())));
    AbcBlock b;
    b.ints = {-1, 1000};
    b.uints = {0xFFFFFFFFu};
    b.doubles = {2.5};
    b.strings = {"a", std::string("b\0c", 3), "flash.events"};
    b.namespaces = {{0x16, 3}, {0x08, 1}};
    b.nsSets = {{1, 2}};
    b.multinames = {{0x07, 1, 0, 1}, {0x09, 0, 1, 2}, {0x0F, 0, 0, 1}, {0x11, 0, 0, 0}, {0x1B, 0, 1, 0}};
    b.methods.push_back(AbcMethod{{1}, 1, 1, 0x88, {{1, 0x03}}, {2}});
    b.methods.push_back(AbcMethod{});
    b.metadata.push_back(AbcMetadata{1, {{1, 2}}});
    AbcTrait slot{1, 0, 0, 1, 1, 1, 0x03, {}};
    AbcTrait method{2, 1, 0x4, 1, 1, 0, 0, {1}};
    AbcTrait klass{1, 4, 0, 1, 0, 0, 0, {}};
    b.instances.push_back(AbcInstance{1, 2, 0x08, 1, {2}, 0, {slot, method}});
    b.classes.push_back(AbcClass{1, {klass}});
    b.scripts.push_back(AbcScript{1, {AbcTrait{3, 5, 0, 1, 1, 0, 0, {}}}});
    As3Code code;
    code.op(0xD0).op(0x30).op(0x24).u8(0xFF).op(0x25).u30(300).op(0x2C).u30(1).op(0x2D).u30(1).op(0x2E).u30(1);
    code.op(0x2F).u30(1).op(0x31).u30(1).op(0x40).u30(0).op(0x44).u30(1).u30(0).op(0x43).u30(2).u30(1);
    code.op(0x58).u30(0).op(0x5A).u30(0).op(0x6C).u30(1).op(0x62).u30(2).op(0x32).u30(1).u30(2);
    code.op(0x10).s24(-3).op(0x1B).s24(4).u30(1).s24(5).s24(-6).op(0xEF).u8(1).u30(1).u8(2).u30(3);
    code.op(0x5D).u30(1).op(0x60).u30(2).op(0x66).u30(9).op(0x68).u30(1).op(0x4F).u30(1).u30(0);
    code.op(0xB0).op(0x20).op(0x47);
    b.bodies.push_back(AbcBody{0, 8, 3, 0, 4, code.bytes(), {{0, 1, 2, 0, 0}}, {slot}});
    b.bodies.push_back(AbcBody{1, 1, 1, 0, 1, As3Code().op(0x47).bytes(), {}, {}});
    save(dir + "/every_form.abc", writeAbc(b));
}

// Scripts that reach every family of actions: pools and pushes, loops, functions of both
// kinds, objects, classes, with scopes, enumeration, timeline and host commands.
void writeActionSeeds(std::string const& dir)
{
    using A = As2Assembler;
    As2Assembler loop;
    loop.constantPool({"i", "s"}).pushConstant(0).pushInt(0).op(A::kSetVariable).label("top");
    loop.pushConstant(0).op(A::kGetVariable).pushInt(10).op(A::kLess2).op(A::kNot).branchIfTrue("out");
    loop.pushConstant(1).pushConstant(1).op(A::kGetVariable).pushString("x").op(A::kAdd2).op(A::kSetVariable);
    loop.pushConstant(0).pushConstant(0).op(A::kGetVariable).op(A::kIncrement).op(A::kSetVariable);
    loop.jump("top").label("out");
    save(dir + "/loop.as2", loop.finish());

    As2Assembler functions;
    functions.defineFunction("f", {"a", "b"}).pushString("a").op(A::kGetVariable).pushString("b");
    functions.op(A::kGetVariable).op(A::kMultiply).op(A::kReturn).endFunction();
    functions.defineFunction2("g", 4, kPreloadThis | kPreloadArguments | kPreloadGlobal, {{4, "p"}, {0, "q"}});
    functions.pushRegister(4).pushRegister(2).pushString("length").op(A::kGetMember).op(A::kAdd);
    functions.op(A::kReturn).endFunction();
    functions.callFunction("f", {PushItem::int32(6), PushItem::number64(7.5)}).op(A::kPop);
    functions.callFunction("g", {PushItem::int32(1), PushItem::string("two")}).op(A::kTrace);
    save(dir + "/functions.as2", functions.finish());

    As2Assembler objects;
    objects.defineFunction("Base", {"v"}).pushString("this").op(A::kGetVariable).pushString("v");
    objects.pushString("v").op(A::kGetVariable).op(A::kSetMember).endFunction();
    objects.defineFunction("Sub", {}).endFunction();
    objects.pushString("Sub").op(A::kGetVariable).pushString("Base").op(A::kGetVariable).op(A::kExtends);
    objects.pushString("o").push({PushItem::int32(3), PushItem::int32(1), PushItem::string("Base")});
    objects.op(A::kNewObject).op(A::kSetVariable);
    objects.push({PushItem::string("k"), PushItem::boolean(true), PushItem::int32(1)}).op(A::kInitObject);
    objects.with().pushString("k").op(A::kGetVariable).op(A::kPop).endWith();
    objects.push({PushItem::int32(3), PushItem::int32(2), PushItem::int32(2)}).op(A::kInitArray).op(A::kEnumerate2);
    objects.pushString("o").op(A::kGetVariable).pushString("v").op(A::kDelete).op(A::kPop);
    save(dir + "/objects.as2", objects.finish());

    As2Assembler timeline;
    timeline.op(A::kStop).setTarget("kid").gotoFrame(1).op(A::kPlay).setTarget("");
    timeline.push({PushItem::string("kid"), PushItem::int32(0), PushItem::int32(15)}).op(A::kSetProperty);
    timeline.pushString("two").gotoFrame2(true, 0).getUrl("FSCommand:quit", "1").getUrl("", "kid");
    timeline.push({PushItem::boolean(false), PushItem::boolean(false), PushItem::string("kid")}).op(A::kStartDrag);
    timeline.op(A::kEndDrag);
    save(dir + "/timeline.as2", timeline.finish());
}

} // namespace

// The body of a tag after its header and its 16-bit id.
Bytes bodyAfterId(Bytes const& t)
{
    std::size_t header = 2;
    if ((t[0] & 0x3F) == 0x3F)
        header = 6;
    return Bytes(t.begin() + static_cast<long>(header + 2), t.end());
}

Bytes withKind(std::uint8_t kind, Bytes const& body)
{
    // Sized first and copied: GCC's release build warns of the insert into a one-byte vector.
    Bytes out(body.size() + 1);
    out[0] = kind;
    std::copy(body.begin(), body.end(), out.begin() + 1);
    return out;
}

// Seeds of the shape fuzz target: a kind byte (0-3 DefineShape 1-4, 4-5 morph shapes, 6 style
// arrays), then the body after the id.
void shapeSeeds(std::string const& dir)
{
    ShapeBuilder square(32);
    int f = square.addFill(solidFill({255, 0, 0, 255}));
    int l = square.addLine({40, {0, 0, 0, 255}});
    square.setStyles(f, -1, l);
    square.rectangle(0, 0, 2000, 2000);
    square.curveTo(3000, 1000, 2000, 2000);
    int const codes[4] = {2, 22, 32, 83};
    for (std::uint8_t kind = 0; kind < 4; ++kind) {
        ShapeBuilder b(codes[kind]);
        int fill = b.addFill(kind >= 2 ? radialGradient({{0, {255, 255, 255, 255}}, {255, {0, 0, 0, 255}}}, 0, 0, 1000)
                                       : linearGradient({{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}}, 0, 1000));
        b.addFill(bitmapFill(0x41, 1, 0, 0, 20));
        b.setStyles(fill, -1, -1);
        b.rectangle(0, 0, 1000, 1000);
        b.newStyles({solidFill({0, 255, 0, 255})}, {{20, {0, 0, 0, 255}}});
        b.setStyles(1, -1, 1);
        b.rectangle(500, 500, 1500, 1500);
        save(dir + "/shape" + std::to_string(kind) + ".bin", withKind(kind, b.body({0, 1500, 0, 1500})));
    }
    save(dir + "/square.bin", withKind(2, square.body({0, 3000, 0, 2000})));
    ShapeBuilder start;
    start.setStyles(1, -1, 1);
    start.rectangle(0, 0, 1000, 1000);
    ShapeBuilder end;
    end.rectangle(0, 0, 3000, 3000);
    for (int code : {46, 84}) {
        Bytes t = defineMorphShape(code, 1, {0, 1000, 0, 1000}, {0, 3000, 0, 3000},
                                   {{solidFill({255, 0, 0, 255}), solidFill({0, 0, 255, 255})}},
                                   {{20, 40, {0, 0, 0, 255}, {255, 255, 255, 255}}}, start, end);
        save(dir + "/morph" + std::to_string(code) + ".bin", withKind(code == 46 ? 4 : 5, bodyAfterId(t)));
    }
    BitWriter styles;
    styles.u8(2);
    writeFillStyle(styles, solidFill({1, 2, 3, 4}), 83);
    writeFillStyle(styles, linearGradient({{0, {1, 2, 3, 4}}}, 0, 100), 83);
    styles.u8(1);
    styles.u16(20);
    styles.u16(0);
    styles.u32(0xFF000000u);
    save(dir + "/styles.bin", withKind(6, styles.data()));
}

// Seeds of the filter fuzz target: filter lists.
void filterSeeds(std::string const& dir)
{
    save(dir + "/blur.bin", filterList({BlurFilter{10, 4, 1}}, {}));
    ColorMatrixFilter m;
    m.matrix[4] = 128;
    save(dir + "/matrix_and_blur.bin", filterList({BlurFilter{2, 2, 3}}, {m}));
    BitWriter w;
    w.u8(3);
    w.u8(0); // drop shadow
    for (int i = 0; i < 23; ++i)
        w.u8(static_cast<std::uint8_t>(i * 7));
    w.u8(2); // glow
    for (int i = 0; i < 15; ++i)
        w.u8(static_cast<std::uint8_t>(i * 3));
    w.u8(4); // gradient glow of two colours
    w.u8(2);
    for (int i = 0; i < 29; ++i)
        w.u8(0);
    save(dir + "/shadow_glow_gradient.bin", w.data());
}

// Seeds of the built-in calls fuzz target: steps of (what, receiver, argument count, result
// variable, then a kind and a value byte per argument, the last argument first).
void builtinSeeds(std::string const& dir)
{
    // Method 9 is sort, 17 split, 31 max; 0x80 + n is the n-th global function.
    save(dir + "/sort_compare.bin", Bytes{9, 0, 1, 3, 3, 0, 10, 0, 0, 0, 10, 0, 0, 0});
    save(dir + "/split_text.bin", Bytes{17, 1, 1, 2, 2, 1, 6, 2, 0, 0});
    save(dir + "/interval.bin", Bytes{0x80, 0, 2, 3, 1, 0, 3, 1, 0x81, 0, 1, 0, 0, 3});
    save(dir + "/math_max.bin", Bytes{31, 4, 2, 2, 1, 5, 1, 0xFD});
    save(dir + "/prop_flags.bin", Bytes{0x82, 0, 3, 1, 1, 1, 5, 0, 0, 3});
}

// Seeds of the menu natives target: steps of (native, all-levels flag, argument count, then a
// kind and a value byte per argument).
void nativeSeeds(std::string const& dir)
{
    // Native 0 plays a sound, 10 sets a switch, 35 fills the mission list, 36 loads a row.
    save(dir + "/play_sound.bin", Bytes{0, 0, 1, 0, 12});
    save(dir + "/set_switch.bin", Bytes{10, 0, 2, 2, 2, 4, 1, 11, 0, 1, 2, 1});
    save(dir + "/missions.bin", Bytes{35, 1, 5, 6, 0, 6, 0, 6, 0, 7, 0, 6, 0, 36, 1, 1, 0, 4});
    save(dir + "/wrong_kinds.bin", Bytes{36, 0, 1, 1, 0, 35, 0, 2, 3, 200, 1, 2, 9, 0, 1, 2, 7});
    // 88 lists rooms (online, then on the local network), 89 describes one.
    save(dir + "/rooms.bin", Bytes{88, 0, 9, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 0, 1, 2, 0, 2, 11, 4, 1,
                                   88, 0, 9, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 0, 2, 2, 0, 2, 13, 4, 0,
                                   89, 0, 2, 2, 0, 2, 13, 89, 0, 2, 2, 11, 2, 11});
    // 95 fills the lobby's players, 103 the score board of the match and of history slot 1.
    save(dir + "/match.bin", Bytes{95, 0, 4, 6, 0, 6, 0, 6, 0, 6, 0,
                                   103, 0, 10, 0, 0xFF, 2, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0,
                                   103, 0, 10, 0, 1, 2, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0});
    // 104 fills the hub, 121 a challenge's levels, 123 the leaderboard.
    save(dir + "/career.bin", Bytes{104, 0, 1, 6, 0, 121, 0, 6, 0, 3, 2, 0, 6, 0, 6, 0, 6, 0, 6, 0,
                                    123, 0, 12, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0, 6, 0});
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--natives") {
        nativeSeeds(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--builtins") {
        builtinSeeds(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--abc") {
        writeAbcSeeds(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--shapes") {
        shapeSeeds(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--filters") {
        filterSeeds(argv[2]);
        return 0;
    }
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "actions")) {
        std::fprintf(stderr, "usage: vnswf <folder> [actions] | vnswf --shapes <folder> | vnswf --filters <folder> | vnswf --builtins <folder> | vnswf --abc <folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    if (argc == 3) {
        writeActionSeeds(dir);
        return 0;
    }
    MovieHeader h;
    h.frameCount = 2;
    Bytes tags = sampleTags();
    save(dir + "/plain.swf", movie(h, tags, false));
    save(dir + "/compressed.swf", movie(h, tags, true));
    save(dir + "/empty.swf", movie(MovieHeader{}, endTag(), false));
    MovieHeader one;
    save(dir + "/every_tag.swf", movie(one, sampleOfEveryTag(), false));
    save(dir + "/every_tag_compressed.swf", movie(one, sampleOfEveryTag(), true));
    MovieHeader two;
    two.frameCount = 2;
    save(dir + "/playback.swf", movie(two, playbackTags(), false));
    return 0;
}
