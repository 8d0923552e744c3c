// The ABC block reader: pools with their implicit entry 0, the variable-length integers,
// method infos with options and parameter names, metadata, instances, classes, scripts,
// traits and bodies; malformed and truncated blocks end with an error and no overread.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/VectaHost.h"
#include "swfwriter/AbcWriter.h"
#include "vecta/abc/AbcDef.h"
#include "vecta/abc/As3Function.h"

using namespace vecta;
using namespace swfwriter;

namespace {

// Keeps the block of the latest read for the test to inspect. The block must be released before
// the base TearDown, which closes the allocator and fails the test for memory still in use.
class AbcReaderTest : public vectatest::VectaTest {
protected:
    void TearDown() override
    {
        block = nullptr;
        VectaTest::TearDown();
    }
    // Reads a copy of the bytes held in a buffer of exactly their size, so that ASan sees any
    // read past the block.
    bool read(Bytes const& bytes)
    {
        // Every read starts with a new block, so nothing from an earlier read can satisfy a later
        // check.
        block = create<abc_def>(nullptr);
        std::vector<unsigned char> exact(bytes.begin(), bytes.end());
        return block->read(exact.empty() ? nullptr : exact.data(), static_cast<int>(exact.size()), nullptr);
    }
    // Serializes the description first, so both overloads go through the same exactly sized
    // buffer.
    bool read(AbcBlock const& b) { return read(writeAbc(b)); }

    smart_ptr<abc_def> block;
};

TEST_F(AbcReaderTest, EmptyPoolsAnswerTheirDefaults)
{
    // An empty pool may be written with a count of 0 or of 1. Both must read alike: one entry, the
    // implicit entry 0 with its default value.
    for (bool countOne : {false, true}) {
        AbcBlock b;
        b.emptyPoolsCountOne = countOne;
        ASSERT_TRUE(read(b));
        EXPECT_EQ(block->getIntCount(), 1);
        EXPECT_EQ(block->getUIntCount(), 1);
        EXPECT_EQ(block->getDoubleCount(), 1);
        EXPECT_EQ(block->getStringCount(), 1);
        EXPECT_EQ(block->getNamespaceCount(), 1);
        EXPECT_EQ(block->getNamespaceSetCount(), 1);
        EXPECT_EQ(block->getMultinameCount(), 1);
        EXPECT_EQ(block->getInt(0), 0);
        EXPECT_EQ(block->getUInt(0), 0u);
        EXPECT_EQ(block->getDouble(0), 0.0);
        EXPECT_STREQ(block->getString(0).c_str(), "");
        EXPECT_EQ(block->getMultiname(0).kind, 0);
        EXPECT_EQ(block->getNamespaceSet(0).size(), 0);
        EXPECT_EQ(block->getMethodCount(), 0);
        // Without instances there is no constructor to fall back on, so the lookup gives null.
        EXPECT_EQ(block->get_class_constructor("Any"), nullptr);
    }
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(AbcReaderTest, VariableLengthIntegersAndStrings)
{
    // The values sit at the edges of the encoding: 127 is the largest that fits in one byte, 128
    // the smallest that needs two, and -1 and 0xFFFFFFFF use all 32 bits.
    AbcBlock b;
    b.ints = {-1, 127, 5};
    b.uints = {0xFFFFFFFFu, 128};
    b.doubles = {1.5, -2.25};
    b.strings = {std::string("ab\0cd", 5), "name"};
    Bytes bytes = writeAbc(b);
    // -1 is written in five bytes, 128 as 0x80 0x01.
    static unsigned char const minusOne[] = {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    // Offset 4 follows the two 16-bit version numbers. The count there is 4, three values plus the
    // implicit entry; then -1 takes four bytes of seven bits each and a last byte, 0x0F, with the
    // remaining four bits.
    EXPECT_EQ(std::memcmp(&bytes[4], minusOne, sizeof minusOne), 0);
    ASSERT_TRUE(read(bytes));
    EXPECT_EQ(block->getInt(1), -1);
    EXPECT_EQ(block->getInt(2), 127);
    EXPECT_EQ(block->getUInt(1), 4294967295u);
    EXPECT_EQ(block->getUInt(2), 128u);
    EXPECT_EQ(block->getDouble(2), -2.25);
    // The text has five bytes with a zero in the middle, so as a C string it ends after "ab". That
    // the next string reads correctly shows that all five bytes were consumed.
    EXPECT_STREQ(block->getString(1).c_str(), "ab");
    EXPECT_STREQ(block->getString(2).c_str(), "name");
    // Out of range reads give the defaults.
    EXPECT_EQ(block->getInt(99), 0);
    EXPECT_EQ(block->getInt(-1), 0);
    EXPECT_STREQ(block->getString(42).c_str(), "");
}

TEST_F(AbcReaderTest, MultinameKindsReadTheirFields)
{
    AbcBlock b;
    b.strings = {"a", "b", "c", "d", "e"};
    b.namespaces = {{0x08, 1}};
    b.nsSets = {{1}, {1, 1}};
    // Each entry gives kind, namespace, namespace set and name, but only the fields its kind uses
    // are written. A kind read with the wrong number of fields would shift all that follows, so
    // checking entry 10 also tests the ones before it. Indices start at 1: name 3 is "c".
    b.multinames = {{0x09, 0, 2, 5}, {0x11, 0, 0, 0}, {0x07, 1, 0, 3}, {0x0F, 0, 0, 4}, {0x1B, 0, 1, 0},
                    {0x0E, 0, 1, 2}, {0x12, 0, 0, 0}, {0x0D, 1, 0, 1}, {0x10, 0, 0, 2}, {0x1C, 0, 2, 0}};
    ASSERT_TRUE(read(b));
    ASSERT_EQ(block->getMultinameCount(), 11);
    multiname m = block->getMultiname(1);
    EXPECT_EQ(m.kind, 0x09);
    EXPECT_EQ(m.name, 5);
    EXPECT_EQ(m.ns_set, 2);
    EXPECT_EQ(m.ns, 0);
    m = block->getMultiname(2);
    EXPECT_EQ(m.kind, 0x11);
    EXPECT_EQ(m.name | m.ns | m.ns_set, 0);
    EXPECT_EQ(block->getMultiname(3).ns, 1);
    EXPECT_STREQ(block->getMultinameName(3).c_str(), "c");
    EXPECT_STREQ(block->getMultinameName(4).c_str(), "d");
    EXPECT_EQ(block->getMultiname(5).ns_set, 1);
    EXPECT_EQ(block->getMultiname(10).ns_set, 2);
    EXPECT_EQ(block->getNamespaceSet(2).size(), 2);
}

TEST_F(AbcReaderTest, MethodInfosMetadataClassesScriptsAndBodies)
{
    AbcBlock b;
    b.strings = {"f", "g"};
    // Optional values and parameter names are consumed before the next method info.
    b.methods.push_back(AbcMethod{{1, 2}, 3, 1, 0x88, {{4, 0x03}, {5, 0x0B}}, {1, 2}});
    b.methods.push_back(AbcMethod{{}, 0, 2, 0, {}, {}});
    b.metadata.push_back(AbcMetadata{1, {{1, 2}, {2, 1}}});
    b.metadata.push_back(AbcMetadata{2, {}});
    for (int i = 0; i < 3; ++i) {
        AbcInstance inst;
        inst.name = static_cast<std::uint32_t>(i);
        // Only the middle instance has the flag that says a protected namespace follows. The
        // others also set 7 here, but it is not written, and the first one is expected to read
        // back as 0.
        inst.flags = i == 1 ? 0x08 : 0;
        inst.protectedNs = 7;
        inst.interfaces = {1, 2};
        inst.iinit = 1;
        AbcTrait slot; // vindex 0: no vkind byte follows
        slot.kind = 0;
        slot.id = 1;
        slot.index = 2;
        // A value index other than 0 is followed by one byte for the kind of value, unlike in the
        // slot above.
        AbcTrait withValue;
        withValue.kind = 6;
        withValue.vindex = 3;
        withValue.vkind = 0x03;
        AbcTrait meta;
        meta.kind = 1;
        // Attribute 0x4 announces a metadata list after the trait; 0x1 is there to show that the
        // other attribute bits survive, giving 0x5.
        meta.attributes = 0x4 | 0x1;
        meta.index = 1;
        meta.metadata = {0, 1};
        inst.traits = {slot, withValue, meta};
        b.instances.push_back(inst);
        b.classes.push_back(AbcClass{static_cast<std::uint32_t>(i % 2), {slot}});
    }
    b.scripts.push_back(AbcScript{1, {}});
    AbcBody body;
    // The only body belongs to method 1, so method 0 must report that it has none.
    body.method = 1;
    body.localCount = 3;
    body.code = {0xD0, 0x30, 0x47};
    body.exceptions = {{1, 2, 3, 4, 5}};
    body.traits = {AbcTrait{}};
    b.bodies.push_back(body);
    ASSERT_TRUE(read(b));

    ASSERT_EQ(block->getMethodCount(), 2);
    as_3_function* f = block->getMethod(0);
    EXPECT_EQ(f->getParamTypes().size(), 2);
    EXPECT_EQ(f->getReturnType(), 3);
    EXPECT_EQ(f->getName(), 1);
    EXPECT_EQ(f->getFlags(), 0x88);
    ASSERT_EQ(f->getOptions().size(), 2);
    EXPECT_EQ(f->getOptions()[1].value, 5);
    EXPECT_EQ(f->getOptions()[1].kind, 0x0B);
    as_3_function* g = block->getMethod(1);
    EXPECT_EQ(g->getName(), 2);
    EXPECT_EQ(g->getMethodIndex(), 1);
    EXPECT_EQ(g->getBlock(), block.get_ptr());
    EXPECT_EQ(g->getLocalCount(), 3);
    ASSERT_EQ(g->getCode().size(), 3);
    EXPECT_EQ(g->getCode().data()[2], 0x47);
    ASSERT_EQ(g->getExceptions().size(), 1);
    // The exception record holds five numbers in a row; the last, 5, is the variable name's index.
    EXPECT_EQ(g->getExceptions()[0]->var_name, 5);
    EXPECT_EQ(g->getTraits().size(), 1);
    EXPECT_FALSE(f->hasBody());

    EXPECT_EQ(block->getMetadataCount(), 2);
    ASSERT_EQ(block->getInstances().size(), 3);
    ASSERT_EQ(block->getClasses().size(), 3);
    instance_info const* second = block->getInstances()[1].get_ptr();
    EXPECT_EQ(second->name, 1);
    EXPECT_EQ(second->protectedNs, 7);
    // The namespace of an instance without the flag stays 0.
    EXPECT_EQ(block->getInstances()[0]->protectedNs, 0);
    EXPECT_EQ(second->interfaces.size(), 2);
    ASSERT_EQ(second->traits.size(), 3);
    EXPECT_EQ(second->traits[0]->vindex, 0);
    EXPECT_EQ(second->traits[1]->kind, 6);
    EXPECT_EQ(second->traits[1]->vkind, 0x03);
    EXPECT_EQ(second->traits[2]->attributes, 0x5);
    EXPECT_EQ(second->traits[2]->metadata.size(), 2);
    EXPECT_EQ(block->getClasses()[1]->cinit, 1);
    ASSERT_EQ(block->getScripts().size(), 1);
    EXPECT_EQ(block->getScripts()[0]->init, 1);
    EXPECT_EQ(host.errorCount(), 0);
}

TEST_F(AbcReaderTest, ClassConstructorsAreFoundByName)
{
    // This block has a single instance, in which case the lookup does not compare names at all.
    AbcBlock b = clipClassBlock("Menu", {0x47});
    ASSERT_TRUE(read(b));
    // One instance info answers every name.
    EXPECT_EQ(block->get_class_constructor("Menu"), block->getMethod(0));
    EXPECT_EQ(block->get_class_constructor("Other"), block->getMethod(0));

    AbcBlock two;
    std::uint32_t a = two.addQName("", "A");
    std::uint32_t c = two.addQName("game.ui", "B");
    // Three methods give the two instances initializers 1 and 2, both different from method 0, so
    // a fallback to the first method would be noticed.
    two.methods.resize(3);
    two.instances.push_back(AbcInstance{a, 0, 0, 0, {}, 1, {}});
    two.instances.push_back(AbcInstance{c, 0, 0, 0, {}, 2, {}});
    ASSERT_TRUE(read(two));
    EXPECT_EQ(block->get_class_constructor("A"), block->getMethod(1));
    EXPECT_EQ(block->get_class_constructor("game.ui.B"), block->getMethod(2));
    // With several instances a class is found by its full name or by its bare name; a partly
    // matching package, as in "game.B" below, finds nothing.
    EXPECT_EQ(block->get_class_constructor("B"), block->getMethod(2));
    EXPECT_EQ(block->get_class_constructor("C"), nullptr);
    EXPECT_EQ(block->find_instance("game.B"), nullptr);
}

TEST_F(AbcReaderTest, MalformedBlocksStopWithAnError)
{
    AbcBlock valid = clipClassBlock("Menu", {0xD0, 0x30, 0x47});
    Bytes good = writeAbc(valid);
    // The whole block must read first, so that the refusals below can only come from the cut. The
    // cut of length 0 also covers a null pointer with size 0.
    ASSERT_TRUE(read(good));
    // Every cut of a valid block is refused without reading past it.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(read(Bytes(good.begin(), good.begin() + static_cast<long>(n)))) << n;

    struct Case {
        char const* what;
        Bytes bytes;
    };
    // Builds a block with one method and one body that names the given method index: 0 is valid, 1
    // is the first index past the end, and 0x7FFFFFFF is far beyond it.
    auto withBody = [](std::uint32_t method) {
        AbcBlock b;
        b.methods.resize(1);
        AbcBody body;
        body.method = method;
        b.bodies.push_back(body);
        return writeAbc(b);
    };
    auto withTraitKind = [](std::uint8_t kind) {
        AbcBlock b;
        b.scripts.push_back(AbcScript{0, {AbcTrait{0, kind, 0, 0, 0, 0, 0, {}}}});
        return writeAbc(b);
    };
    AbcBlock badName;
    badName.multinames.push_back(AbcMultiname{0x42, 0, 0, 0});
    // In the raw cases four version bytes come first, then one zero for each empty pool. The bytes
    // FF FF FF FF 0F encode 4294967295, and FF FF FF FF 07 encode 2147483647, claimed as the
    // length of a string of which one byte is present. Such counts must be refused against the
    // bytes that remain.
    std::vector<Case> cases = {
        {"huge int pool", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"huge string", {0, 0, 0, 0, 0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'}},
        {"huge method count", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"body of a missing method", withBody(1)},
        {"body of a far method", withBody(0x7FFFFFFF)},
        {"trait kind 7", withTraitKind(7)},
        {"trait kind 15", withTraitKind(15)},
        {"unknown multiname kind", writeAbc(badName)},
    };
    for (Case const& c : cases) {
        // Clearing the log makes each case produce an error of its own.
        host.lines.clear();
        EXPECT_FALSE(read(c.bytes)) << c.what;
        EXPECT_GE(host.errorCount(), 1) << c.what;
    }
    // A method body with a valid index still reads.
    EXPECT_TRUE(read(withBody(0)));
}

TEST_F(AbcReaderTest, VersionsAreNotChecked)
{
    // Neither number needs to match a known format version for the block to be read.
    AbcBlock b;
    b.minorVersion = 0xFFFF;
    b.majorVersion = 1;
    EXPECT_TRUE(read(b));
}

} // namespace
