// The relocatable image: layout as stored, the checks every entry and slot pass, segments,
// on-demand blocks, and hostile images.
#include "DatabaseFixture.h"

#include "vnf/base/ByteWriter.h"

#include <limits>

using namespace lsdbtest;
using vntools::lsdb::Builder;
using vntools::lsdb::Pos;

namespace {

// Reads blocks straight from bytes.
class BytesReader : public res::onDemandReader {
public:
    // Only a reference to the string is kept, so the string must outlive the reader.
    explicit BytesReader(const std::string& bytes) : Bytes(bytes) {}
    // Reads all or nothing: the full size comes back, or 0 with the buffer untouched.
    int read(int size, int offset, void* buffer) override
    {
        // Counted before the range check, so a refused read counts as well.
        ++Reads;
        // Negative values are ruled out first, because as size_t they would turn into huge numbers
        // and the sum could wrap. With 100 bytes, offset 90 and size 20 give 110 and the read is
        // refused.
        if (offset < 0 || size < 0 || static_cast<std::size_t>(offset) + size > Bytes.size())
            return 0;
        std::memcpy(buffer, Bytes.data() + offset, static_cast<std::size_t>(size));
        return size;
    }
    // Reads at once, like the plain form, and never calls the callback.
    int read(int size, int offset, void* buffer, Callback, void*) override
    {
        return read(size, offset, buffer);
    }
    const std::string& Bytes;
    int Reads = 0;
};

// The four bytes of a float as they lie in memory, for comparing with bytes cut from a file.
std::string f32(float v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

} // namespace

TEST(ResourceImage, HeaderIsWrittenAsTheFormatLaysItOut)
{
    Builder b;
    b.textRef(b.root(), "0,0,0,823");
    const std::string bytes = b.finish();
    // 3 entries (header word 6, the root word, the version); strings: length word, text, pad.
    std::string expected;
    vnf::ByteWriter w(expected);
    // Fifteen words make the 60-byte header. Among them are the header size 60 at byte 8, the file
    // size 288 at 12, the entry count 3 at 16, the table start 60 at 24, the table end 72 (60 + 3
    // * 4) at 28 and the root offset 88 at 32. The other tests damage the header by these byte
    // offsets.
    w.bytes("BRES").u16(0).u16(0).u32(60).u32(288).u32(3).u32(0).u32(60).u32(72).u32(88)
        .u32(284).u32(0).u32(0).u32(0).u32(1).u32(0);
    // The relocation table lists the places of words that hold offsets: header bytes 24 and 32,
    // then the root's first word at 88.
    w.u32(24).u32(32).u32(88);
    // The length counts the closing zero: 9 characters and 1 make 10. With the length word and two
    // bytes of padding the text takes 16 bytes, from 72 to the root at 88, and its first character
    // is at 76.
    w.u32(10).bytes("0,0,0,823").u8(0).u16(0);
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    EXPECT_EQ(bytes.size(), 288u);
    EXPECT_EQ(Word(bytes, 88), 76u) << "the root's version word points at the text";

    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    ASSERT_NE(image.root(), nullptr);
    EXPECT_STREQ(image.text(image.root()->Version), "0,0,0,823");
    // The flag was 0 in the stored header, so loading has set it.
    EXPECT_EQ(image.flags() & res::File::RelocatedFlag, res::File::RelocatedFlag);
}

TEST(ResourceImage, NodeRecordBytesFollowTheFormat)
{
    vntools::lsdb::Database db;
    vntools::lsdb::Node node;
    node.Id = "n";
    node.Name = "Name";
    node.ScopeId = "scope";
    node.Position[0] = 1, node.Position[1] = 2, node.Position[2] = 3;
    node.Scale[0] = 4, node.Scale[1] = 5, node.Scale[2] = 6;
    db.VisualScenes.push_back({"vs", {}, {node}});
    vntools::lsdb::Layout layout;
    // The writer fills in where it placed things, so the expected bytes can be built from real
    // text offsets and the record cut out at the right spot.
    const std::string bytes = vntools::lsdb::WriteDatabase(db, &layout);

    std::string expected;
    vnf::ByteWriter w(expected);
    // The record is 20 words, 80 bytes: three text references, ten floats and seven words. The
    // floats between position and scale were not set on the node and come out as 0, 0, 0, 1.
    w.u32(layout.Texts.at("n")).u32(layout.Texts.at("Name")).u32(layout.Texts.at("scope"));
    w.f32(1).f32(2).f32(3).f32(0).f32(0).f32(0).f32(1).f32(4).f32(5).f32(6);
    w.u32(1).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    EXPECT_EQ(bytes.substr(layout.FirstNode, 80), expected);

    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    auto scenes = image.get(image.root()->VisualScenes);
    ASSERT_EQ(scenes.size(), 1u);
    auto nodes = image.get(scenes[0].Nodes, scenes[0].NodeCount);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_STREQ(image.text(nodes[0].ScopeId), "scope");
    EXPECT_EQ(nodes[0].Scale[2], 6.0f);
}

// Texts of every length around the 16 bytes a text's end is first looked for in, one after the
// other in the string table: each reads back whole, neither cut at 16 bytes nor run on into
// the next.
TEST(ResourceImage, TextsOfEveryLengthReadBackWhole)
{
    vntools::lsdb::Database db;
    std::vector<std::string> names;
    vntools::lsdb::VisualScene scene{"vs", {}, {}};
    // Lengths 1 to 40 fall below, at and well above 16 bytes.
    for (int length = 1; length <= 40; ++length) {
        vntools::lsdb::Node node;
        node.Id = "n" + std::to_string(length);
        // Neighbouring lengths use different letters, 15 of 'p', then 16 of 'q', then 17 of 'r',
        // so a text that ran into the next one would show it in its content as well as its length.
        names.push_back(std::string(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26)));
        node.Name = names.back();
        scene.Nodes.push_back(node);
    }
    db.VisualScenes.push_back(scene);
    const std::string bytes = vntools::lsdb::WriteDatabase(db);
    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    auto scenes = image.get(image.root()->VisualScenes);
    ASSERT_EQ(scenes.size(), 1u);
    auto nodes = image.get(scenes[0].Nodes, scenes[0].NodeCount);
    ASSERT_EQ(nodes.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const char* text = image.text(nodes[i].Name);
        ASSERT_NE(text, nullptr) << names[i].size();
        EXPECT_EQ(std::string(text), names[i]) << names[i].size();
        EXPECT_EQ(std::string(image.text(nodes[i].Id)), "n" + std::to_string(i + 1));
    }
}

TEST(ResourceImage, MeshRecordBytesFollowTheFormat)
{
    vntools::lsdb::Database db;
    vntools::lsdb::Mesh mesh;
    mesh.VertexCount = 3;
    // A stride of 12 and three vertices need the 36 bytes of vertex data set below.
    mesh.Sources = {{12, 0, 6, 3, std::array<float, 6>{2, 2, 2, 1, 1, 1}}};
    mesh.VertexData = std::string(36, '\x11');
    vntools::lsdb::Group group;
    group.MinVertex = 0;
    group.MaxVertex = 2;
    group.Normal = 0;
    group.TexCoord[0] = 0;
    group.Indices = {0, 1, 2};
    mesh.Groups = {group};
    for (int i = 0; i < 6; ++i)
        mesh.Box[i] = static_cast<float>(i);
    db.Geometries.push_back({"g", 0, mesh});
    vntools::lsdb::Layout layout;
    const std::string bytes = vntools::lsdb::WriteDatabase(db, &layout);
    const std::uint32_t at = layout.FirstMesh;
    ASSERT_NE(at, 0u);

    // Reference words are taken from the file and followed below; everything else is fixed.
    std::string expected;
    vnf::ByteWriter w(expected);
    w.u32(1).u32(3);
    // Five lists follow the first two words, each a count of 1 and a reference, at bytes 8, 16,
    // 24, 32 and 40. With four more words and six floats the record comes to 88 bytes.
    for (std::uint32_t list = 8; list <= 40; list += 8)
        w.u32(1).u32(Word(bytes, at + list + 4));
    w.u32(Word(bytes, at + 48)).u32(0).u32(1).u32(Word(bytes, at + 60));
    for (int i = 0; i < 6; ++i)
        w.f32(static_cast<float>(i));
    EXPECT_EQ(bytes.substr(at, 88), expected);
    // The inner Word reads the list's reference, the outer one follows it to the list's only
    // element.
    EXPECT_EQ(Word(bytes, Word(bytes, at + 12)), 12u) << "stride";
    EXPECT_EQ(Word(bytes, Word(bytes, at + 28)), 6u) << "value type";
    // Here the list's element is itself a reference, so three steps lead to the floats; the first
    // two of the six are compared.
    EXPECT_EQ(bytes.substr(Word(bytes, Word(bytes, at + 44)), 8), f32(2) + f32(2));
    EXPECT_EQ(bytes.substr(Word(bytes, Word(bytes, at + 48)), 4), std::string(4, '\x11'));

    // The word at 60 leads to the group record, whose index reference in turn sits 44 bytes in.
    const std::uint32_t g = Word(bytes, at + 60);
    std::string group56;
    vnf::ByteWriter gw(group56);
    gw.u32(0).u32(0).u32(0);
    // Normal and the first texture coordinate were set to source 0 and are stored as 0. Streams
    // the group does not use are stored as -1, because 0 would name the first source.
    gw.i8(0).i8(0).i8(-1).i8(-1).i8(0).i8(-1).i8(-1).i8(-1);
    gw.i8(-1).i8(-1).i8(-1).i8(-1).i8(-1).i8(-1).i8(-1).i8(-1).i8(-1).i8(-1).u16(0);
    // These words begin at byte 32: lowest vertex 0, highest vertex 2, three indices, then the
    // reference at 44, which is copied from the file and followed below.
    gw.u32(0).u32(2).u32(3).u32(Word(bytes, g + 44)).u32(0).u32(0);
    EXPECT_EQ(bytes.substr(g, 56), group56);
    // The indices 0, 1, 2 are stored as 16-bit values, low byte first. The explicit length 6 is
    // needed because the literal contains zero bytes.
    EXPECT_EQ(bytes.substr(Word(bytes, g + 44), 6), std::string("\0\0\1\0\2\0", 6));
}

TEST(ResourceImage, OnlyEntryZeroLoadsWithNoSlotChanged)
{
    Builder b;
    // Leaves the root's offset out of the relocation table, so that the header's own entry is the
    // only one. The root must be found all the same.
    b.ListRootSlot = false;
    const std::string bytes = b.finish();
    ASSERT_EQ(Word(bytes, 16), 1u);
    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    ASSERT_NE(image.root(), nullptr);
    for (int w = 0; w < 15; ++w) {
        if (w == 1)
            continue; // the relocated flag
        // word counts in words while Word takes a byte offset, hence the factor 4. Of the 15
        // header words only word 1 may differ after loading.
        EXPECT_EQ(image.word(w), Word(bytes, 4 * w)) << "word " << w;
    }
}

TEST(ResourceImage, SegmentReferencesLandPastTheKindMaskOrWhereTheyPoint)
{
    // Both ways of allocating segments must give the same results, for the stored words as well as
    // for the loaded references.
    for (std::uint32_t allocation : {1u, 0u}) {
        Builder b;
        b.SegmentAllocation = allocation;
        int seg[3];
        Pos data[3];
        for (int j = 0; j < 3; ++j) {
            seg[j] = b.newSegment(j == 2 ? 2u : 1u);
            data[j] = b.alloc(seg[j], 32);
            // Each segment carries its own mark 12 bytes into its data, so 0xA2 can only have been
            // read from the third one.
            b.put32(Builder::at(data[j], 12), 0xA0 + j);
        }
        // Body word -> segment 2 (its data); word inside segment 1 -> 16 bytes into segment 2.
        Pos bodyWord = b.alloc(Builder::Body, 4);
        b.ref(bodyWord, data[2]);
        b.ref(Builder::at(data[1], 20), Builder::at(data[2], 12));
        Pos inner = b.alloc(Builder::Body, 4);
        b.ref(inner, Builder::at(data[1], 0));
        const std::string bytes = b.finish();
        // A segment starts 4 bytes before its data. The body word stores that start, and following
        // it after the load lands on the data. The word inside a segment stores the exact place: 4
        // + 12 = 16 bytes from the start.
        const std::uint32_t seg2 = b.fileOffset(data[2]) - 4;
        EXPECT_EQ(Word(bytes, b.fileOffset(bodyWord)), seg2) << "stored at the segment start";
        EXPECT_EQ(Word(bytes, b.fileOffset(Builder::at(data[1], 20))), seg2 + 16);

        res::File image;
        ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
        // The file offset is wrapped as a reference to a reference: the first get finds the word
        // in the image, the second follows what the word holds.
        const auto* body = image.get(res::Ref<res::Ref<std::uint32_t>>{b.fileOffset(bodyWord)});
        ASSERT_NE(body, nullptr);
        const std::uint32_t* first = image.get(*body);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first[3], 0xA2u) << "segment memory + 4 is the segment's data";
        const auto* fromSegment =
            image.get(res::Ref<res::Ref<std::uint32_t>>{b.fileOffset(Builder::at(data[1], 20))});
        ASSERT_NE(fromSegment, nullptr);
        const std::uint32_t* deep = image.get(*fromSegment);
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(*deep, 0xA2u) << "16 bytes into segment 2";
        // Both routes must end in the same memory: first is the start of the data, and three words
        // on is byte 12.
        EXPECT_EQ(deep, first + 3);
    }
}

TEST(ResourceImage, ASecondRelocationChangesNothing)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    res::File loaded;
    ASSERT_EQ(LoadImage(loaded, bytes), 0) << loaded.error();
    // Header word 8 is the root's offset, so stepping back by it from the root gives the start of
    // the image. The first 400 bytes are kept for comparison.
    const std::string before(reinterpret_cast<const char*>(loaded.root()) - loaded.word(8), 400);
    // Init without arguments runs over an image that is already relocated. Adding offsets a second
    // time would change the bytes compared below.
    EXPECT_EQ(loaded.Init(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.root()) - loaded.word(8), 400), before);

    // In place: the caller's bytes are checked and read, never written.
    std::string copy = bytes;
    // Used in place, the block is the image itself, so it needs an alignment its records can be
    // read at and must outlast the File.
    alignas(16) static unsigned char block[16384];
    ASSERT_LE(copy.size(), sizeof block);
    std::memcpy(block, copy.data(), copy.size());
    res::File inPlace;
    ASSERT_EQ(inPlace.Init(block, copy.size()), 0) << inPlace.error();
    // The second Init must hold for a block owned by the caller too, and leave its bytes as they
    // were.
    EXPECT_EQ(inPlace.Init(), 0);
    EXPECT_EQ(std::memcmp(block, copy.data(), copy.size()), 0);
    EXPECT_STREQ(inPlace.text(inPlace.root()->Version), "0,0,0,823");
    EXPECT_EQ(inPlace.get(inPlace.root()->Materials).size(), 1u);
}

TEST(ResourceImage, AFileWithARemovablePartIsRefusedInPlaceWithALine)
{
    vntools::lsdb::Database sample = vntools::lsdb::SampleDatabase();
    sample.RemovableData = true;
    const std::string bytes = vntools::lsdb::WriteDatabase(sample);
    // Byte 44 of the header is the size of the removable part; without it the refusal below would
    // prove nothing.
    ASSERT_GT(Word(bytes, 44), 0u);
    // A vector of words gives the block 4-byte alignment. The length is rounded up, so 10 bytes
    // would take 3 words.
    std::vector<std::uint32_t> block((bytes.size() + 3) / 4);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    EXPECT_TRUE(res::File::hasRemovablePart(block.data(), bytes.size()));
    LogCapture log;
    res::File inPlace;
    EXPECT_EQ(inPlace.Init(block.data(), bytes.size()), 1);
    EXPECT_FALSE(inPlace.ok());
    EXPECT_TRUE(log->has(ELL_ERROR, "removable part cannot be used in place"));

    const std::string plain = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    EXPECT_FALSE(res::File::hasRemovablePart(plain.data(), plain.size()));
    // A length of 44 ends just before the word that holds the size, so there is nothing to answer
    // from and the result must be false.
    EXPECT_FALSE(res::File::hasRemovablePart(plain.data(), 44));
}

TEST(ResourceImage, DependencyOfLengthOneLoadsNothingFirst)
{
    Builder b;
    b.Dependency = "x"; // length 2 -> asks
    std::string bytes = b.finish();
    int asked = 0;
    // Counts how often a shared file is asked for and returns none; the image must load without
    // it.
    auto loader = [&asked](const char*) -> const res::File* {
        ++asked;
        return nullptr;
    };
    res::File image;
    ASSERT_EQ(LoadImage(image, bytes, loader), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(image.dependencyName(), "x");
    // A stored length of 1 covers only the closing zero, which means an empty name. The loader
    // must not be called for it, so the count stays at 1.
    SetWord(bytes, b.dependencyRecordOffset(), 1);
    // The same File object is loaded again, so the "x" of the first load has to be cleared as
    // well.
    ASSERT_EQ(LoadImage(image, bytes, loader), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(image.dependencyName(), "");
}

TEST(ResourceImage, OnDemandBlockIsReadOnceAndFreedWithItsLastUser)
{
    Builder b;
    int empty = b.newBlock();
    b.put32(b.alloc(empty, 8), 7);
    int linked = b.newBlock();
    Pos head = b.alloc(linked, 8);
    Pos tail = b.alloc(linked, 4);
    b.put32(tail, 0x1234);
    // The second block holds one reference, from its second word to its tail, and so gets one
    // relocation entry; the first block holds none.
    b.ref(Builder::at(head, 4), tail);
    // Room for two on-demand pointer records of 20 bytes each.
    Pos pointers = b.alloc(Builder::Body, 40);
    b.onDemand(pointers, empty);
    b.onDemand(Builder::at(pointers, 20), linked);
    const std::string bytes = b.finish();

    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    const auto* first = image.get(res::Ref<res::SOnDemandPointer>{b.fileOffset(pointers)});
    const auto* second = image.get(res::Ref<res::SOnDemandPointer>{b.fileOffset(pointers) + 20});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->RelocationCount, 0u);
    EXPECT_EQ(second->RelocationCount, 1u);

    BytesReader reader(bytes);
    const auto* data = static_cast<const std::uint32_t*>(image.acquire(*first, reader));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 7u);
    // A second acquire hands out the data already in memory and only raises the use count, so it
    // takes two releases to free it.
    EXPECT_EQ(image.acquire(*first, reader), data);
    EXPECT_EQ(reader.Reads, 1) << "R = 0: one read, no entries";
    image.release(*first);
    EXPECT_EQ(image.loadedData(*first), data) << "still used once";
    image.release(*first);
    EXPECT_EQ(image.loadedData(*first), nullptr);
    EXPECT_EQ(image.useCount(*first), 0u);

    const auto* block = static_cast<const std::uint32_t*>(image.acquire(*second, reader));
    ASSERT_NE(block, nullptr);
    // The loaded block's second word is an ordinary reference value, so the image must also look
    // among its loaded blocks when it resolves one.
    const res::Ref<std::uint32_t> inside{block[1]};
    const std::uint32_t* target = image.get(inside);
    ASSERT_NE(target, nullptr) << "the block's pointer reads like any other reference";
    EXPECT_EQ(*target, 0x1234u);
    // After the release the value in inside still exists, but it must resolve to null and not to
    // freed memory.
    image.release(*second);
    EXPECT_EQ(image.get(inside), nullptr)
        << "a released block is no longer reachable";
}

TEST(ResourceImage, EveryEntryNamingASlotOutsideTheImageIsRejected)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    const std::uint32_t count = Word(bytes, 16);
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    // Makes sure the sample is rich enough for the loop to cover many kinds of slots.
    ASSERT_GT(count, 50u);
    for (std::uint32_t i = 0; i < count; ++i) {
        // A slot may not lie just past the end, far past it, inside the relocation table (64 is
        // the table's second entry) or off a 4-byte boundary (2).
        for (std::uint32_t bad : {size + 4, 0x7FFFFFF0u, 64u, 2u}) {
            // Starts from the good bytes each time, so exactly one entry is wrong per load.
            std::string damaged = bytes;
            SetWord(damaged, 60 + 4 * i, bad);
            LogCapture log;
            res::File image;
            EXPECT_EQ(LoadImage(image, damaged), 1) << "entry " << i << " -> " << bad;
            EXPECT_FALSE(image.ok());
            EXPECT_FALSE(log->at(ELL_ERROR).empty());
        }
    }
}

TEST(ResourceImage, EverySlotPointingOutsideTheImageIsRejected)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    const std::uint32_t count = Word(bytes, 16);
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t tableEnd = 60 + 4 * count;
    // Starts at 1, since entry 0 names header word 6 and not a reference that leads to a record.
    for (std::uint32_t i = 1; i < count; ++i) {
        const std::uint32_t slot = Word(bytes, 60 + 4 * i);
        // This time the slot's place is right and its content wrong: past the end, far past it, on
        // the last entry of the relocation table, or with bit 31 set, which means a shared file
        // although no loader is passed.
        for (std::uint32_t bad : {size + 100, 0x7FFFFFF0u, tableEnd - 4, 0x80000010u}) {
            std::string damaged = bytes;
            SetWord(damaged, slot, bad);
            LogCapture log;
            res::File image;
            EXPECT_EQ(LoadImage(image, damaged), 1) << "slot of entry " << i << " -> " << bad;
            EXPECT_TRUE(log->has(ELL_ERROR, "points")) << i;
        }
    }
}

TEST(ResourceImage, DamagedHeadersAreRejected)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    // The field at is a byte offset into the file. One entry too many makes the table run into the
    // strings, and a root 8 bytes before the end has no room for its record.
    struct Case {
        const char* what;
        std::uint32_t at;
        std::uint32_t value;
    } cases[] = {
        {"wrong magic", 0, 0x53455243u},
        {"header size", 8, 64},
        {"size in the header", 12, static_cast<std::uint32_t>(bytes.size()) + 4},
        {"relocation count past the end", 16, 0x40000000u},
        {"relocation count one too many", 16, Word(bytes, 16) + 1},
        {"base", 20, 0x1000},
        {"removable size past the end", 44, 0xFFFFFFF0u},
        {"tail past the end", 56, 0x7FFFFFFFu},
        {"root outside", 32, static_cast<std::uint32_t>(bytes.size()) - 8},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        SetWord(damaged, c.at, c.value);
        LogCapture log;
        res::File image;
        EXPECT_EQ(LoadImage(image, damaged), 1) << c.what;
        EXPECT_FALSE(log->at(ELL_ERROR).empty()) << c.what;
    }
}

TEST(ResourceImage, TruncatedFilesAreRejected)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    // The lengths cover an empty file, the magic alone, one byte short of the header, the bare
    // header, half the file and all but the last byte.
    for (std::size_t length : {std::size_t{0}, std::size_t{4}, std::size_t{59}, std::size_t{60},
                               bytes.size() / 2, bytes.size() - 1}) {
        LogCapture log;
        res::File image;
        EXPECT_EQ(LoadImage(image, bytes.substr(0, length)), 1) << length;
        EXPECT_FALSE(log->at(ELL_ERROR).empty()) << length;
    }
}

TEST(ResourceImage, DependencyNameLongerThanItsBufferIsRejected)
{
    Builder b;
    // With its closing zero the name needs 301 bytes, more than the 256 the error line speaks of.
    b.Dependency = std::string(300, 'd');
    const std::string bytes = b.finish();
    LogCapture log;
    res::File image;
    int asked = 0;
    EXPECT_EQ(LoadImage(image, bytes, [&asked](const char*) -> const res::File* {
                  ++asked;
                  return nullptr;
              }),
              1);
    // The name is refused before anyone is asked for it, so no cut-off name can reach the loader.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(log->has(ELL_ERROR, "256"));
}

TEST(ResourceImage, CountsPastTheEndGiveNoRecords)
{
    std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    // The header word at byte 32 holds the root's offset; the count fields are reached from there.
    const std::uint32_t root = Word(bytes, 32);
    // Library counts: animations (36), materials (100), visual scenes (164).
    for (std::uint32_t field : {36u, 100u, 164u})
        SetWord(bytes, root + field, 0x01000000u);
    res::File image;
    // Counts are not checked while loading, so the image loads. It is get that compares a count
    // with the space left and returns an empty range, here for 16777216 records.
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    EXPECT_TRUE(image.get(image.root()->Animations).empty());
    EXPECT_TRUE(image.get(image.root()->Materials).empty());
    EXPECT_TRUE(image.get(image.root()->VisualScenes).empty());
    // A library whose count was left alone still reads normally, so the damage stays with the
    // fields that carry it.
    EXPECT_FALSE(image.get(image.root()->Effects).empty());
}

// A reference must name a record at its alignment (4 at most), and a count must not run past
// the offsets a file can hold: the bytes it asks for would wrap around and seem to fit.
TEST(ResourceImage, ReferencesOffTheirAlignmentOrWithCountsThatWrapGiveNoRecords)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    // The material list: body records, 4-aligned, with bytes of the body after them.
    const std::uint32_t at = image.root()->Materials.Data.Value;
    ASSERT_NE(image.get(res::Ref<std::uint32_t>{at}), nullptr);
    ASSERT_EQ(at % 4, 0u);
    // One row per distance from a 4-byte boundary. Two bytes off, for example, suits a 2-byte
    // record but not a 4-byte one.
    struct SCase {
        const char* What;
        std::uint32_t Shift;
        bool Words, Halves, Bytes; // whether a 4-, 2- and 1-byte record is found there
    };
    const SCase shifts[] = {
        {"aligned", 0, true, true, true},
        {"one byte off", 1, false, false, true},
        {"two bytes off", 2, false, true, true},
        {"three bytes off", 3, false, false, true},
    };
    for (const SCase& c : shifts) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(image.get(res::Ref<std::uint32_t>{at + c.Shift}) != nullptr, c.Words);
        EXPECT_EQ(image.get(res::Ref<std::uint16_t>{at + c.Shift}) != nullptr, c.Halves);
        EXPECT_EQ(image.get(res::Ref<std::uint8_t>{at + c.Shift}) != nullptr, c.Bytes);
        EXPECT_EQ(!image.get(res::Ref<std::uint32_t>{at + c.Shift}, 2).empty(), c.Words);
        // 8-byte records are stored 4-aligned.
        EXPECT_EQ(!image.get(res::Ref<std::uint64_t>{at + c.Shift}, 1).empty(), c.Words);
    }
    // Times 4 bytes this is 2^64, one more than 64 bits can hold. The counts around it produce
    // byte sizes that look small, or an end that seems to lie before the start.
    const std::int64_t big = std::int64_t{1} << 62;
    const std::int64_t counts[] = {
        big - 1,                 // 4 bytes short of 2^64: the end wraps to just before the start
        big,                     // exactly 2^64 bytes: the product wraps to 0
        big + 1,                 // the product wraps to 4
        std::int64_t{1} << 30,   // 4 GiB: more than any 32-bit offset reaches
        std::numeric_limits<std::int64_t>::max(),
    };
    for (const std::int64_t count : counts) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(image.get(res::Ref<std::uint32_t>{at}, count).empty());
        // With 1-byte records the product does not wrap, so these counts must fail on their plain
        // size.
        EXPECT_TRUE(image.get(res::Ref<std::uint8_t>{at}, count).empty());
    }
    // At 80 bytes a node the total still fits in 64 bits, so this is refused for its length and
    // not because of a wrap.
    EXPECT_TRUE(image.get(res::Ref<SNode>{at}, std::numeric_limits<std::int64_t>::max() / 100).empty());
    // What fits is still found.
    EXPECT_EQ(image.get(res::Ref<std::uint32_t>{at}, 3).size(), 3u);
}

TEST(ResourceImage, HostileOnDemandBlocksAreRefused)
{
    Builder b;
    int block = b.newBlock();
    Pos head = b.alloc(block, 8);
    // The block's second word points back at the block's start, which gives it one relocation
    // entry to damage.
    b.ref(Builder::at(head, 4), head);
    Pos pointer = b.alloc(Builder::Body, 20);
    b.onDemand(pointer, block);
    const std::string bytes = b.finish();
    const std::uint32_t at = b.fileOffset(pointer);
    // The pointer record has the entry count at byte 4, the block's offset at 8 and its size at
    // 12. The block begins with its one 4-byte entry, so the slot, 4 bytes into the data, is at
    // entry + 8.
    const std::uint32_t entry = Word(bytes, at + 8);
    struct Case {
        const char* what;
        std::uint32_t offset;
        std::uint32_t value;
    } cases[] = {
        {"block before the tail", at + 8, 60},
        {"block past the end", at + 12, 0x10000},
        {"size not a multiple of 4", at + 12, 6},
        {"entries past the end", at + 4, 0x20000000},
        {"entry outside the block", entry, 0x100},
        {"slot value outside the block", entry + 8, 0x7000},
    };
    for (const Case& c : cases) {
        std::string damaged = bytes;
        SetWord(damaged, c.offset, c.value);
        res::File image;
        // The damage lies in parts that loading does not look at, so the load succeeds and the
        // refusal has to come from acquire.
        ASSERT_EQ(LoadImage(image, damaged), 0) << c.what << ": " << image.error();
        const auto* p = image.get(res::Ref<res::SOnDemandPointer>{at});
        ASSERT_NE(p, nullptr);
        // Created after the load, so the error expected below can only be acquire's.
        LogCapture log;
        BytesReader reader(damaged);
        EXPECT_EQ(image.acquire(*p, reader), nullptr) << c.what;
        // A failed acquire must not count as a use, since the caller got nothing to release.
        EXPECT_EQ(image.useCount(*p), 0u) << c.what;
        EXPECT_FALSE(log->at(ELL_ERROR).empty()) << c.what;
    }
}

TEST(ResourceImage, SlotsBeyondTheFirstMegabytesAreCheckedToo)
{
    vntools::lsdb::Database db;
    vntools::lsdb::Mesh mesh;
    // 3 MiB of vertex data pushes the scene's records behind it; the assertion on FirstNode
    // confirms that order.
    mesh.VertexData.assign(3u << 20, '\x5a');
    db.Geometries.push_back({"big", 0, mesh});
    vntools::lsdb::Node node;
    node.Id = "late";
    db.VisualScenes.push_back({"vs", {}, {node}});
    vntools::lsdb::Layout layout;
    const std::string bytes = vntools::lsdb::WriteDatabase(db, &layout);
    ASSERT_GT(layout.FirstNode, 3u << 20);

    res::File image;
    ASSERT_EQ(LoadImage(image, bytes), 0) << image.error();
    const SCollada* root = image.root();
    const SVisualScene* scene = image.get(root->VisualScenes.Data);
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(image.text(image.get(scene->Nodes)->Id), "late");

    const std::uint32_t tableEnd = 60 + 4 * Word(bytes, 16);
    // The first value is past the end of the file, the second falls on an entry of the relocation
    // table. Neither may be missed because the slot lies so far into the file.
    for (std::uint32_t bad : {static_cast<std::uint32_t>(bytes.size()) + 4, tableEnd - 8}) {
        std::string damaged = bytes;
        SetWord(damaged, layout.FirstNode, bad); // the late node's id
        LogCapture log;
        res::File broken;
        EXPECT_EQ(LoadImage(broken, damaged), 1) << bad;
        EXPECT_TRUE(log->has(ELL_ERROR, "points")) << bad;
    }
    // A late slot pointing into the header is allowed, though only the full rules say so.
    std::string headerPointer = bytes;
    SetWord(headerPointer, layout.FirstNode, 8);
    res::File late;
    ASSERT_EQ(LoadImage(late, headerPointer), 0) << late.error();
    // The reference is kept as stored: its value is still 8 after the load.
    EXPECT_EQ(late.get(late.get(late.root()->VisualScenes.Data)->Nodes)->Id.Value, 8u);
}

// The reader for loops over many records finds what get finds, record by record: every offset
// of the file and a little past it, at each record size, with counts up to past the end and
// counts that wrap, the references of the shared file's space, in a file read through a reader
// (with segments past the body, and once they are released), one used in place, one that
// failed to load, and none.
TEST(ResourceImage, TheBodyReaderFindsWhatGetFinds)
{
    Builder segmented;
    const int seg = segmented.newSegment(1u);
    const Pos segData = segmented.alloc(seg, 32);
    segmented.put32(Builder::at(segData, 8), 0xB1u);
    const Pos word = segmented.alloc(Builder::Body, 12);
    segmented.ref(word, segData);
    const std::string withSegments = segmented.finish();
    const std::string sample = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());

    // Compares both readers over one image. Returns how many offsets held a readable word, or -1
    // after any mismatch, so a caller that expects more than 0 also fails when they disagree.
    const auto same = [](const res::File& image, std::uint32_t size, const char* what) {
        SCOPED_TRACE(what);
        const res::File::BodyReader reader(&image);
        const std::int64_t big = std::int64_t{1} << 62;
        const std::int64_t counts[] = {-1, 0, 1, 2, 3, 7, 64, big, big + 1, std::numeric_limits<std::int64_t>::max()};
        int found = 0;
        int mismatches = 0;
        const auto match = [&](bool equal, std::uint32_t value, std::int64_t count, const char* kind) {
            // Prints only the first five mismatches, because one mistake could repeat at thousands
            // of offsets. Counting goes on, so the result is still -1.
            if (!equal && ++mismatches <= 5)
                ADD_FAILURE() << kind << " at " << value << " count " << count;
        };
        // The first argument is there only for its type, which picks the record size; its value is
        // not used.
        const auto record = [&](auto type, std::uint32_t value, const char* kind) {
            using T = decltype(type);
            match(reader.get(res::Ref<T>{value}) == image.get(res::Ref<T>{value}), value, 1, kind);
        };
        const auto records = [&](auto type, std::uint32_t value, std::int64_t count, const char* kind) {
            using T = decltype(type);
            const auto got = reader.get(res::Ref<T>{value}, count);
            const auto asGet = image.get(res::Ref<T>{value}, count);
            // Pointer and length are compared, not the records, so an empty range must also have
            // the same data pointer in both.
            match(got.data() == asGet.data() && got.size() == asGet.size(), value, count, kind);
        };
        for (const std::uint32_t high : {0u, 0x80000000u}) {
            // Goes 40 bytes past the end, so references at and beyond the last record are tried
            // too, with bit 31 clear and then set.
            for (std::uint32_t at = 0; at < size + 40; ++at) {
                const std::uint32_t value = high | at;
                record(std::uint8_t{}, value, "byte");
                record(std::uint16_t{}, value, "half");
                record(std::uint32_t{}, value, "word");
                record(SNode{}, value, "node");
                found += image.get(res::Ref<std::uint32_t>{value}) != nullptr;
                for (const std::int64_t count : counts) {
                    records(std::uint32_t{}, value, count, "words");
                    records(std::uint8_t{}, value, count, "bytes");
                }
            }
        }
        return mismatches == 0 ? found : -1;
    };

    {
        res::File image;
        ASSERT_EQ(LoadImage(image, withSegments), 0) << image.error();
        const auto* body = image.get(res::Ref<res::Ref<std::uint32_t>>{segmented.fileOffset(word)});
        ASSERT_NE(body, nullptr);
        ASSERT_NE(image.get(*body), nullptr);
        // The segment's record lies outside the body, so the reader must still find it there.
        EXPECT_EQ(res::File::BodyReader(&image).get(*body), image.get(*body)) << "a segment's record";
        EXPECT_GT(same(image, static_cast<std::uint32_t>(withSegments.size()), "with segments"), 0);
        // One segment goes. The body word still holds its reference, which both readers must now
        // answer with null.
        ASSERT_EQ(image.releaseSegments(1u), 1);
        EXPECT_EQ(res::File::BodyReader(&image).get(*body), nullptr);
        // The result is not checked here, because mismatches have already been reported as
        // failures inside the lambda.
        same(image, static_cast<std::uint32_t>(withSegments.size()), "segments released");
    }
    {
        res::File image;
        ASSERT_EQ(LoadImage(image, sample), 0) << image.error();
        EXPECT_GT(same(image, static_cast<std::uint32_t>(sample.size()), "read"), 0);
    }
    {
        // Declared before the image, which reads straight from it, so the block is destroyed last.
        std::vector<std::uint32_t> block((sample.size() + 3) / 4);
        std::memcpy(block.data(), sample.data(), sample.size());
        res::File image;
        ASSERT_EQ(image.Init(block.data(), sample.size()), 0) << image.error();
        EXPECT_GT(same(image, static_cast<std::uint32_t>(sample.size()), "in place"), 0);
    }
    {
        std::string broken = sample;
        // Changes the first byte of the magic, so nothing gets loaded.
        broken[0] ^= 0x55;
        res::File image;
        EXPECT_NE(LoadImage(image, broken), 0);
        // Exactly 0 means that both readers found nothing and agreed; a mismatch would give -1.
        EXPECT_EQ(same(image, static_cast<std::uint32_t>(sample.size()), "not loaded"), 0);
    }
    // A reader made without an image must answer every reference with null or an empty range.
    const res::File::BodyReader none(nullptr);
    EXPECT_EQ(none.get(res::Ref<std::uint32_t>{4}), nullptr);
    EXPECT_TRUE(none.get(res::Ref<std::uint32_t>{4}, 1).empty());
}
