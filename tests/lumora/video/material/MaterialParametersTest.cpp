/*
 * Exercises detail::IMaterialParameters through a small holder that keeps its definitions in a
 * vector and its values in one packed byte block. Each test adds parameters, drives the setters
 * and getters by id and element, and checks results against the return value, the stored bytes or
 * pointers, the reference counts or the change counter. Numbers and colours lie in the block
 * directly, while textures, lights and matrices lie there as pointers, so copying or discarding a
 * block has to go together with grabbing or dropping its parameters. Parameters are added before
 * any value is written, and ids follow the order of adding.
 */
#include "lumora/io/CAttributes.h"
#include "lumora/video/material/IMaterialParameters.h"

#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using detail::LightPtr;
using detail::Matrix;
using detail::TexturePtr;

namespace {

// Empty, since the holder needs nothing from the second template argument.
struct SNoBase {
};

// A holder over a plain definition list; its walks go by id and every change is counted.
class TestHolder : public detail::IMaterialParameters<TestHolder, SNoBase> {
public:
    // The drop has to run in this destructor body: it works through defs and block, which are
    // already gone by the time the base class destructor runs.
    ~TestHolder() { dropParameters(); }

    // Appends a definition and its zeroed bytes, and returns its position as the id. Zero bytes
    // double as null pointers, so new texture, light and matrix slots start empty. No padding is
    // inserted: an int added after one unsigned byte starts at offset 1.
    unsigned short add(const char* name, E_SHADER_PARAMETER_VALUE_TYPE valueType, unsigned short arraySize = 1,
                       E_SHADER_PARAMETER_TYPE type = ESPT_CONSTANT)
    {
        // Taken before the resize, so it is the start of the new slot and not its end.
        const unsigned offset = static_cast<unsigned>(block.size());
        block.resize(block.size() + detail::elementSize(valueType) * arraySize, 0);
        defs.emplace_back(name, type, valueType, arraySize, offset, 0xFF);
        return static_cast<unsigned short>(defs.size() - 1);
    }

    // Null for an unknown id is how the base learns that a lookup failed. The address is good
    // until the next add(), which may move the vector.
    const SShaderParameterDef* getParameterDef(unsigned short id) const
    {
        return id < defs.size() ? &defs[id] : nullptr;
    }
    // Gives writable bytes even from a const holder. Growing the block in add() can move it, so
    // keep offsets rather than addresses.
    unsigned char* getParameterBlock() const { return const_cast<unsigned char*>(block.data()); }
    // A count instead of a flag lets a test tell one change per array write from one per element.
    void setDirty() { ++dirty; }
    template <class F>
    void forEachParameterId(F&& f) const
    {
        for (unsigned short id = 0; id < defs.size(); ++id)
            f(id);
    }

    // Reads the pointer stored in a slot without going through the getters, which is how a test
    // sees that a matrix slot is null although it reads as the identity. Neither id, index nor
    // type is checked, so use it only on existing parameters that are stored as pointers.
    template <class P>
    P* rawPointer(unsigned short id, unsigned index = 0) const
    {
        return detail::loadPointer<P>(block.data() + defs[id].index + index * sizeof(void*));
    }

    std::vector<SShaderParameterDef> defs;
    std::vector<unsigned char> block;
    int dirty = 0;
};

// Google Test builds a new fixture for each test, so the driver and its textures are not shared
// between tests.
class MaterialParameters : public ::testing::Test {
protected:
    // Starts from the 4x4 2D description and changes only the type, so textures of different kinds
    // differ in nothing else but their names.
    TexturePtr makeTexture(E_TEXTURE_TYPE type, const char* name)
    {
        STextureDesc desc = videotest::desc2D(4, 4, EPF_L8A8, false);
        desc.Type = type;
        return driver->createTexture(name, desc);
    }

    boost::intrusive_ptr<videotest::TestDriver> driver = [] {
        auto d = videotest::makeDriver();
        d->enable(EVDF_TEXTURE_CUBE_MAP);
        return d;
    }();
};

// Bad ids, bad indices and mismatched types must be turned down before anything is written, read
// or marked dirty.
TEST_F(MaterialParameters, failed_lookups_change_nothing)
{
    TestHolder h;
    const unsigned short f = h.add("f", ESPVT_FLOAT, 2);
    const unsigned short v = h.add("v", ESPVT_FLOAT4);
    struct Case {
        unsigned short id;
        unsigned index;
    };
    // With two definitions, id 2 is the first unknown one. The pair {v, 0} is a valid place with
    // the wrong type, and {f, 2} is one past an array of 2. Index 0xFFFFFFFF times 4 wraps in 32
    // bits to four bytes before the slot, so the index has to be compared with the array size
    // before any offset is computed.
    const Case cases[] = {{2, 0}, {0xFFFF, 0}, {v, 0}, {f, 2}, {f, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        EXPECT_FALSE(h.setParameter(c.id, c.index, 1.0f)) << c.id << " " << c.index;
        EXPECT_FALSE(h.setParameterCvt(c.id, c.index, 1)) << c.id << " " << c.index;
        if (c.id != v) { // one component of a float4 is a float
            EXPECT_FALSE(h.setParameterElement(c.id, c.index, 0, 1.0f)) << c.id << " " << c.index;
        }
        // The 7 is a marker: a failed get must leave the caller's variable as it was.
        float out = 7.0f;
        EXPECT_FALSE(h.getParameter(c.id, c.index, out));
        EXPECT_EQ(out, 7.0f);
    }
    EXPECT_FALSE(h.setParameter(f, 0u, 1)); // int on a float parameter
    EXPECT_FALSE(h.setParameterCvt(v, 0u, core::vector3df(1, 2, 3)));
    // add() zeroes the block, so a nonzero byte here would mean that a refused call had still
    // written something.
    EXPECT_EQ(h.dirty, 0);
    for (unsigned char b : h.block)
        EXPECT_EQ(b, 0);
}

// Setting an equal value still returns true, because the result reports a valid write and not a
// change.
TEST_F(MaterialParameters, writes_mark_dirty_only_when_the_value_changes)
{
    TestHolder h;
    const unsigned short f = h.add("f", ESPVT_FLOAT);
    const unsigned short c = h.add("c", ESPVT_COLORF);
    EXPECT_TRUE(h.setParameter(f, 0u, 2.5f));
    EXPECT_TRUE(h.setParameter(f, 0u, 2.5f));
    EXPECT_EQ(h.dirty, 1);
    // NaN compares unequal even to itself, so both writes count as changes: 1 from the 2.5 plus 2
    // gives 3.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(h.setParameter(f, 0u, nan));
    EXPECT_TRUE(h.setParameter(f, 0u, nan));
    EXPECT_EQ(h.dirty, 3);

    EXPECT_TRUE(h.setParameter(c, 0u, SColorf(0.5f, 0.25f, 0.125f, 1.0f)));
    h.dirty = 0;
    // Each component is off by 5e-7, which colour comparison accepts as equal; below, a single
    // component off by 2e-6 is enough to count.
    EXPECT_TRUE(h.setParameter(c, 0u, SColorf(0.5f + 5e-7f, 0.25f + 5e-7f, 0.125f - 5e-7f, 1.0f - 5e-7f)));
    EXPECT_EQ(h.dirty, 0);
    EXPECT_TRUE(h.setParameter(c, 0u, SColorf(0.5f, 0.25f, 0.125f + 2e-6f, 1.0f)));
    EXPECT_EQ(h.dirty, 1);
    SColorf read;
    // Near 0.125 this check allows an error of about 6e-8, far less than 2e-6, so it would fail if
    // the old blue were still stored.
    ASSERT_TRUE(h.getParameter(c, 0u, read));
    EXPECT_FLOAT_EQ(read.b, 0.125f + 2e-6f);
}

// The converting forms accept a pair of types only if the table has an entry for it, and the pairs
// at the end have none.
TEST_F(MaterialParameters, converting_forms_follow_the_conversion_table)
{
    TestHolder h;
    const unsigned short i = h.add("i", ESPVT_INT);
    const unsigned short f = h.add("f", ESPVT_FLOAT);
    const unsigned short v = h.add("v", ESPVT_FLOAT4);
    const unsigned short c = h.add("c", ESPVT_COLOR);
    const unsigned short cf = h.add("cf", ESPVT_COLORF);

    struct FloatToInt {
        float in;
        int out;
    };
    // Fractions are cut towards zero, NaN becomes 0 and values too large for an int stop at its
    // limits. A plain cast would be undefined for the last three rows, so the conversion has to
    // test for them first.
    const FloatToInt truncations[] = {{2.9f, 2},
                                      {-2.9f, -2},
                                      {-0.5f, 0},
                                      {std::numeric_limits<float>::quiet_NaN(), 0},
                                      {1e10f, std::numeric_limits<int>::max()},
                                      {-1e10f, std::numeric_limits<int>::min()}};
    for (const FloatToInt& t : truncations) {
        // No row expects 99, so a getter that returned true without writing would be caught. Each
        // row runs twice: converted while writing to an int, then while reading from a float.
        int out = 99;
        EXPECT_TRUE(h.setParameterCvt(i, 0u, t.in));
        EXPECT_TRUE(h.getParameter(i, 0u, out));
        EXPECT_EQ(out, t.out) << t.in;
        EXPECT_TRUE(h.setParameter(f, 0u, t.in));
        EXPECT_TRUE(h.getParameterCvt(f, 0u, out));
        EXPECT_EQ(out, t.out) << t.in;
    }
    float asFloat = 0;
    EXPECT_TRUE(h.setParameter(i, 0u, -7));
    EXPECT_TRUE(h.getParameterCvt(i, 0u, asFloat));
    EXPECT_EQ(asFloat, -7.0f);

    // Colour bytes from bits 0-7 up: 128, 0, 0, 255.
    EXPECT_TRUE(h.setParameter(c, 0u, SColor(0xFF000080u)));
    core::vector4df read;
    EXPECT_TRUE(h.getParameterCvt(c, 0u, read));
    EXPECT_FLOAT_EQ(read.X, 128.0f * (1.0f / 255.0f));
    EXPECT_EQ(read.Y, 0.0f);
    EXPECT_EQ(read.Z, 0.0f);
    EXPECT_FLOAT_EQ(read.W, 1.0f);

    // From the low byte up this colour is 255, 0, 255, 0, which gives X, Y, Z, W as 1, 0, 1, 0.
    EXPECT_TRUE(h.setParameterCvt(v, 0u, SColor(0x00FF00FFu)));
    EXPECT_TRUE(h.getParameter(v, 0u, read));
    EXPECT_EQ(read.X, 1.0f);
    EXPECT_EQ(read.Y, 0.0f);
    EXPECT_EQ(read.Z, 1.0f);
    EXPECT_EQ(read.W, 0.0f);

    // Red above 1 keeps only its low byte: 1.5 * 255 = 382.5, cut to 382 = 0x17E, leaves 0x7E and
    // does not spill into green. Negative green ends as 0, blue is 0xFF and alpha 0.
    EXPECT_TRUE(h.setParameterCvt(c, 0u, SColorf(1.5f, -0.2f, 1.0f, 0.0f)));
    SColor packed;
    EXPECT_TRUE(h.getParameter(c, 0u, packed));
    EXPECT_EQ(packed.color, 0x00FF007Eu);

    EXPECT_TRUE(h.setParameterCvt(cf, 0u, core::vector4df(0.1f, 0.2f, 0.3f, 0.4f)));
    SColorf back;
    EXPECT_TRUE(h.getParameter(cf, 0u, back));
    EXPECT_EQ(back.g, 0.2f);
    EXPECT_TRUE(h.getParameterCvt(cf, 0u, packed));
    EXPECT_EQ(packed.getRed(), 25u); // 0.1 * 255 = 25.5, truncated

    // A two-component vector is not cut down to a float, a float is not spread over a float4, and
    // a packed colour does not read as a single float.
    EXPECT_FALSE(h.setParameterCvt(f, 0u, core::vector2df(1, 2)));
    EXPECT_FALSE(h.setParameterCvt(v, 0u, 1.0f));
    EXPECT_FALSE(h.getParameterCvt(c, 0u, asFloat));
}

// A stored texture holds one reference, and clearing the slot gives it back.
TEST_F(MaterialParameters, textures_go_only_to_the_sampler_they_fit_and_are_counted)
{
    TestHolder h;
    const unsigned short s2d = h.add("tex", ESPVT_SAMPLER2D);
    const unsigned short cube = h.add("env", ESPVT_SAMPLERCUBE);
    TexturePtr t2d = makeTexture(ETT_2D, "flat");
    // Counts are compared with this starting value, so references held elsewhere do not matter.
    const int base = t2d->getReferenceCount();

    EXPECT_TRUE(h.setParameter(s2d, 0u, t2d));
    EXPECT_EQ(t2d->getReferenceCount(), base + 1);
    // The refused write must leave the cube slot null and add nothing to the dirty count.
    EXPECT_FALSE(h.setParameter(cube, 0u, t2d));
    EXPECT_EQ(h.rawPointer<ITexture>(cube), nullptr);
    EXPECT_EQ(h.dirty, 1);

    TexturePtr read;
    EXPECT_TRUE(h.getParameter(s2d, 0u, read));
    EXPECT_EQ(read, t2d);
    // This read also replaces the reference that read took above; otherwise the count could not
    // return to base below.
    EXPECT_TRUE(h.getParameter(cube, 0u, read)); // any sampler reads
    EXPECT_EQ(read, nullptr);

    EXPECT_TRUE(h.setParameter(s2d, 0u, TexturePtr()));
    // Null fits both samplers, but this slot was empty already, so only the clearing of s2d brings
    // the count to 2.
    EXPECT_TRUE(h.setParameter(cube, 0u, TexturePtr()));
    EXPECT_EQ(t2d->getReferenceCount(), base);
    EXPECT_EQ(h.dirty, 2);
}

// One misfit does not stop an array write: the call still returns true and the remaining elements
// are stored.
TEST_F(MaterialParameters, texture_array_skips_and_logs_a_texture_of_another_kind)
{
    TestHolder h;
    const unsigned short arr = h.add("maps", ESPVT_SAMPLER2D, 3);
    TexturePtr a = makeTexture(ETT_2D, "a");
    TexturePtr old = makeTexture(ETT_2D, "old");
    TexturePtr cube = makeTexture(ETT_CUBE_MAP, "cube");
    TexturePtr c = makeTexture(ETT_2D, "c");
    ASSERT_TRUE(a && cube && c && old);
    // Filling the middle element first lets the test tell a skipped element, which keeps old, from
    // a cleared one.
    ASSERT_TRUE(h.setParameter(arr, 1u, old));

    videotest::LogLines log;
    const TexturePtr values[3] = {a, cube, c};
    EXPECT_TRUE(h.setParameter(arr, values, 0));
    EXPECT_EQ(h.rawPointer<ITexture>(arr, 0), a.get());
    EXPECT_EQ(h.rawPointer<ITexture>(arr, 1), old.get());
    EXPECT_EQ(h.rawPointer<ITexture>(arr, 2), c.get());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("Material Parameter Error: trying to set parameter maps of type sampler2D from type samplerCUBE",
                             ELL_ERROR));

    // Stride: every other entry of a longer run.
    const TexturePtr spaced[6] = {c, nullptr, TexturePtr(), nullptr, a, nullptr};
    // The stride is in bytes, so two pointers' worth picks entries 0, 2 and 4: c, null and a. The
    // null is a real value here and replaces old.
    EXPECT_TRUE(h.setParameterCvt(arr, spaced, 2 * static_cast<int>(sizeof(TexturePtr))));
    TexturePtr out[3];
    EXPECT_TRUE(h.getParameter(arr, out, 0));
    EXPECT_EQ(out[0], c);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], a);
}

TEST_F(MaterialParameters, lights_are_counted_references)
{
    TestHolder h;
    const unsigned short l = h.add("sun", ESPVT_LIGHT, 2);
    LightPtr light = CLight::allocate();
    const auto base = light->getReferenceCount();
    EXPECT_TRUE(h.setParameter(l, 1u, light));
    EXPECT_EQ(light->getReferenceCount(), base + 1);
    LightPtr read;
    EXPECT_TRUE(h.getParameterCvt(l, 1u, read));
    EXPECT_EQ(read, light);
    // read holds a reference of its own, which has to go before the count can be compared with
    // base.
    read.reset();
    // Dropping covers the whole array, here element 1, and nulls the slots, so the drop in the
    // holder's destructor does not release the light again.
    h.dropParameter(l);
    EXPECT_EQ(light->getReferenceCount(), base);
    EXPECT_EQ(h.rawPointer<CLight>(l, 1), nullptr);
}

// A null slot stands for the identity, so a matrix is allocated only for other values and is given
// up when the identity is written over it.
TEST_F(MaterialParameters, identity_matrices_take_no_cell)
{
    TestHolder h;
    const unsigned short m = h.add("world", ESPVT_FLOAT4X4, 2);
    Matrix read;
    // Spoils the matrix first, so the getter has to restore both its elements and its identity
    // flag.
    read.makeIdentity()[3] = 5.0f;
    EXPECT_TRUE(h.getParameter(m, read)); // a new element reads as the identity
    EXPECT_TRUE(read.getDefinitelyIdentityMatrix());

    Matrix moved;
    moved.setTranslation(core::vector3df(1, 2, 3));
    EXPECT_TRUE(h.setParameter(m, 1u, moved));
    ASSERT_NE(h.rawPointer<Matrix>(m, 1), nullptr);
    EXPECT_TRUE(h.getParameter(m, 1u, read));
    // Element 13 is the Y translation, 2 in the vector (1, 2, 3).
    EXPECT_EQ(read[13], 2.0f);

    EXPECT_TRUE(h.setParameter(m, 1u, core::IdentityMatrix));
    EXPECT_EQ(h.rawPointer<Matrix>(m, 1), nullptr);
    EXPECT_TRUE(h.getParameterCvt(m, 1u, read));
    EXPECT_TRUE(read.getDefinitelyIdentityMatrix());
    EXPECT_EQ(h.dirty, 2); // matrix writes mark dirty without comparing

    // The array form decides per element: the first slot gets a matrix and the second stays null.
    const Matrix pair[2] = {moved, core::IdentityMatrix};
    EXPECT_TRUE(h.setParameter(m, pair, 0));
    EXPECT_NE(h.rawPointer<Matrix>(m, 0), nullptr);
    EXPECT_EQ(h.rawPointer<Matrix>(m, 1), nullptr);
}

// The arguments are id, array element, component and value. The value must have the scalar type of
// the parameter: float for vectors and matrices, unsigned char for colours.
TEST_F(MaterialParameters, element_setter_writes_one_scalar_of_its_base_type)
{
    TestHolder h;
    const unsigned short v = h.add("v", ESPVT_FLOAT4, 2);
    const unsigned short c = h.add("c", ESPVT_COLOR);
    const unsigned short f = h.add("f", ESPVT_FLOAT);
    const unsigned short m = h.add("m", ESPVT_FLOAT4X4);
    const unsigned short b = h.add("b", ESPVT_UBYTE);
    const unsigned short m3 = h.add("m3", ESPVT_FLOAT3X3);

    EXPECT_TRUE(h.setParameterElement(v, 1, 2, 9.0f));
    core::vector4df el;
    EXPECT_TRUE(h.getParameter(v, 1u, el));
    EXPECT_EQ(el.Z, 9.0f);
    EXPECT_EQ(el.X, 0.0f);
    // A float4 has components 0 to 3, so 4 is refused rather than running on into the next value.
    EXPECT_FALSE(h.setParameterElement(v, 1, 4, 9.0f));

    // Component 3 of a packed colour is its top byte, so 128 = 0x80 gives 0x80000000.
    EXPECT_TRUE(h.setParameterElement(c, 0, 3, static_cast<unsigned char>(128)));
    SColor col;
    EXPECT_TRUE(h.getParameter(c, 0u, col));
    EXPECT_EQ(col.color, 0x80000000u);

    EXPECT_FALSE(h.setParameterElement(f, 0, 0, 3));
    EXPECT_TRUE(h.setParameterElement(b, 0, 0, static_cast<unsigned char>(7)));
    EXPECT_EQ(h.block[h.defs[b].index], 7);
    // Index 8 is the last of the nine floats in a 3x3 matrix.
    EXPECT_TRUE(h.setParameterElement(m3, 0, 8, 2.0f));

    h.dirty = 0;
    // The slot is still null, so the setter has to create a full identity matrix before changing
    // one number; the loop below checks that the other 15 hold identity values. The identity flag
    // must be cleared too, or readers would take the matrix for unchanged.
    EXPECT_TRUE(h.setParameterElement(m, 0, 12, 4.0f));
    EXPECT_EQ(h.dirty, 1);
    Matrix read;
    EXPECT_TRUE(h.getParameter(m, read));
    EXPECT_FALSE(read.getDefinitelyIdentityMatrix());
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(read[i], i == 12 ? 4.0f : core::IdentityMatrix[i]) << i;
}

// These forms take an untyped pointer, so the type argument must match what the pointer really
// points to.
TEST_F(MaterialParameters, run_time_typed_forms_dispatch_by_value_type)
{
    TestHolder h;
    const unsigned short f = h.add("f", ESPVT_FLOAT);
    const unsigned short t = h.add("t", ESPVT_SAMPLER2D);
    const unsigned short a = h.add("a", ESPVT_INT3, 2);
    float value = 3.5f;
    EXPECT_TRUE(h.setParameter(f, 0u, ESPVT_FLOAT, &value));
    int asInt = 0;
    EXPECT_TRUE(h.getParameterCvt(f, 0u, ESPVT_INT, &asInt));
    EXPECT_EQ(asInt, 3);
    EXPECT_FALSE(h.setParameter(f, 0u, ESPVT_INT, &asInt));

    TexturePtr tex = makeTexture(ETT_2D, "rt");
    // Both sampler types are passed as a TexturePtr, so the argument only says how to read the
    // pointer; the texture is then checked against the sampler2D of the parameter.
    EXPECT_TRUE(h.setParameter(t, 0u, ESPVT_SAMPLERCUBE, &tex)); // the stored type decides
    EXPECT_EQ(h.rawPointer<ITexture>(t), tex.get());

    const core::vector3di run[2] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_TRUE(h.setParameter(a, ESPVT_INT3, run, 0));
    core::vector3di back[2];
    EXPECT_TRUE(h.getParameter(a, ESPVT_INT3, back, 0));
    EXPECT_EQ(back[1].Y, 5);

    // These types have no run-time form in either direction. The refusal must come before the
    // pointer is used: value is a single float, and a 2x2 matrix would run past its end.
    const E_SHADER_PARAMETER_VALUE_TYPE refused[] = {ESPVT_UBYTE, ESPVT_FLOAT2X2, ESPVT_FLOAT3X3,
                                                     static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(20), ESPVT_NONE};
    for (E_SHADER_PARAMETER_VALUE_TYPE type : refused) {
        EXPECT_FALSE(h.setParameter(f, 0u, type, &value)) << int(type);
        EXPECT_FALSE(h.getParameter(f, type, &value, 0)) << int(type);
    }
}

TEST_F(MaterialParameters, strided_arrays_read_and_write_every_element)
{
    TestHolder h;
    const unsigned short a = h.add("a", ESPVT_INT, 3);
    const unsigned short c = h.add("c", ESPVT_COLOR, 2);
    struct Pair {
        int value;
        int padding;
    };
    // The -1 entries expose an ignored stride: tightly packed reading would give 1, -1, 2, and the
    // last element would be 2 instead of 3.
    const Pair in[3] = {{1, -1}, {2, -1}, {3, -1}};
    EXPECT_TRUE(h.setParameter(a, &in[0].value, static_cast<int>(sizeof(Pair))));
    // Three elements changed, but the array write reports once.
    EXPECT_EQ(h.dirty, 1);
    int out[3] = {};
    EXPECT_TRUE(h.getParameter(a, out, 0));
    EXPECT_EQ(out[2], 3);
    float asFloat[3] = {};
    EXPECT_TRUE(h.getParameterCvt(a, asFloat, 0));
    EXPECT_EQ(asFloat[1], 2.0f);
    const float fromFloat[3] = {-1.5f, 8.9f, 0.0f};
    EXPECT_TRUE(h.setParameterCvt(a, fromFloat, 0)); // stride 0 with a conversion: sizeof(float)
    EXPECT_TRUE(h.getParameter(a, out, 0));
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 8);

    // An SColorf is four floats and an SColor four bytes, so stride 0 has to step by the size of
    // the source type, not of the stored one.
    const SColorf colours[2] = {SColorf(1, 0, 0, 1), SColorf(0, 0, 1, 0)};
    EXPECT_TRUE(h.setParameterCvt(c, colours, 0));
    SColor packed[2];
    EXPECT_TRUE(h.getParameter(c, packed, 0));
    EXPECT_EQ(packed[0].color, 0xFF0000FFu);
    EXPECT_EQ(packed[1].color, 0x00FF0000u);
    // The exact form refuses what the converting form above accepted.
    EXPECT_FALSE(h.setParameter(c, colours, 0));
}

// Copying the block copies bare pointers, so for a moment both holders claim the same reference
// and the same matrix. grabParameters() must follow at once: it adds a reference for each texture
// and gives the copy its own matrix.
TEST_F(MaterialParameters, grab_after_a_raw_copy_gives_the_copy_its_own_values)
{
    TexturePtr tex = makeTexture(ETT_2D, "shared");
    const int base = tex->getReferenceCount();
    Matrix moved;
    moved.setTranslation(core::vector3df(4, 5, 6));

    // Declared outside the inner scope so that it outlives the source and shows that its values do
    // not depend on it.
    TestHolder copy;
    {
        TestHolder source;
        const unsigned short t = source.add("t", ESPVT_SAMPLER2D);
        const unsigned short m = source.add("m", ESPVT_FLOAT4X4);
        // A plain 2x2 float matrix lies in the block by value, so grabbing has to leave its bytes
        // alone and not take them for a pointer.
        source.add("x", ESPVT_FLOAT2X2);
        ASSERT_TRUE(source.setParameter(t, 0u, tex));
        ASSERT_TRUE(source.setParameter(m, 0u, moved));
        copy.defs = source.defs;
        copy.block = source.block;
        copy.grabParameters();
        EXPECT_EQ(tex->getReferenceCount(), base + 2);
        EXPECT_NE(copy.rawPointer<Matrix>(1), source.rawPointer<Matrix>(1));
    } // the source drops its values
    EXPECT_EQ(tex->getReferenceCount(), base + 1);
    Matrix read;
    EXPECT_TRUE(copy.getParameter(1, read));
    EXPECT_EQ(read[14], 6.0f);
    // Dropping nulls the slots, so the second drop from the destructor finds nothing left to
    // release.
    copy.dropParameters();
    EXPECT_EQ(tex->getReferenceCount(), base);
    EXPECT_EQ(copy.rawPointer<Matrix>(1), nullptr);
}

// Identity means 0 for ints, 1 in each component of float4 and colours, and a null slot for
// matrices and textures. The 2x2 matrix is passed over and keeps its bytes.
TEST_F(MaterialParameters, init_to_identity_gives_each_value_type_its_identity)
{
    TestHolder h;
    const unsigned short i = h.add("i", ESPVT_INT2, 2);
    const unsigned short v = h.add("v", ESPVT_FLOAT4, 2);
    const unsigned short c = h.add("c", ESPVT_COLOR);
    const unsigned short cf = h.add("cf", ESPVT_COLORF);
    const unsigned short m = h.add("m", ESPVT_FLOAT4X4);
    const unsigned short t = h.add("t", ESPVT_SAMPLER2D);
    const unsigned short x = h.add("x", ESPVT_FLOAT2X2);
    TexturePtr tex = makeTexture(ETT_2D, "i");
    const int base = tex->getReferenceCount();
    Matrix moved;
    moved.setTranslation(core::vector3df(4, 5, 6));
    // The value goes into the last element, so resetting only the first would be noticed. The
    // float4 and colours need no setup, as their zero bytes already differ from ones.
    ASSERT_TRUE(h.setParameter(i, 1u, core::vector2di(3, 4)));
    ASSERT_TRUE(h.setParameter(m, moved));
    ASSERT_TRUE(h.setParameter(t, 0u, tex));
    ASSERT_TRUE(h.setParameterElement(x, 0, 1, 2.0f));
    h.dirty = 0;

    h.initParametersToIdentity();
    EXPECT_EQ(h.dirty, 0);
    core::vector2di iv;
    EXPECT_TRUE(h.getParameter(i, 1u, iv));
    EXPECT_EQ(iv, core::vector2di(0, 0));
    core::vector4df vv;
    EXPECT_TRUE(h.getParameter(v, 1u, vv));
    EXPECT_EQ(vv, core::vector4df(1, 1, 1, 1));
    SColor col;
    EXPECT_TRUE(h.getParameter(c, 0u, col));
    EXPECT_EQ(col.color, 0xFFFFFFFFu);
    SColorf colf;
    EXPECT_TRUE(h.getParameter(cf, 0u, colf));
    EXPECT_EQ(colf.a, 1.0f);
    EXPECT_EQ(h.rawPointer<Matrix>(m), nullptr);
    EXPECT_EQ(tex->getReferenceCount(), base);
    // Byte 4 is the second float of the 2x2 matrix, the one set to 2 above.
    EXPECT_EQ(detail::loadValue<float>(h.block.data() + h.defs[x].index + 4), 2.0f);
}

// Each parameter becomes a group under its name: three describing entries, then one entry per
// element, named by index for arrays and "value" for a single element.
TEST_F(MaterialParameters, attributes_hold_one_group_per_parameter)
{
    TestHolder h;
    const unsigned short u = h.add("u", ESPVT_FLOAT3, 2, ESPT_LIGHT_POSITION);
    const unsigned short s = h.add("s", ESPVT_FLOAT);
    h.add("b", ESPVT_UBYTE);
    ASSERT_TRUE(h.setParameter(u, 1u, core::vector3df(1, 2, 3)));
    ASSERT_TRUE(h.setParameter(s, 0u, 0.5f));

    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(driver));
    h.serializeAttributes(attributes.get());
    attributes->push("u");
    ASSERT_EQ(attributes->getAttributeCount(), 5);
    const char* const names[] = {"Type", "Value Type", "Array Size", "[0]", "[1]"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(attributes->getAttributeName(i), names[i]);
    EXPECT_STREQ(attributes->getEnum("Type"), "Light Position");
    EXPECT_STREQ(attributes->getEnum("Value Type"), "float3");
    EXPECT_EQ(attributes->getInt("Array Size"), 2);
    EXPECT_EQ(attributes->getVector3d("[1]"), core::vector3df(1, 2, 3));
    attributes->pop();
    attributes->push("s");
    EXPECT_EQ(attributes->getAttributeName(3), std::string("value"));
    attributes->pop();
    // An unsigned byte has no value entry, so its group ends after the three describing ones.
    attributes->push("b");
    EXPECT_EQ(attributes->getAttributeCount(), 3);
    attributes->pop();

    // Has no "b", so its block is shorter: 2 * 12 + 4 = 28 bytes, which are compared with the
    // first 28 of the original.
    TestHolder back;
    back.add("u", ESPVT_FLOAT3, 2, ESPT_LIGHT_POSITION);
    back.add("s", ESPVT_FLOAT);
    back.deserializeAttributes(attributes.get());
    EXPECT_EQ(back.block, std::vector<unsigned char>(h.block.begin(), h.block.begin() + back.block.size()));
    // Loading stores values without marking the holder dirty.
    EXPECT_EQ(back.dirty, 0);
}

TEST_F(MaterialParameters, reading_attributes_stores_a_near_identity_matrix_as_none)
{
    TestHolder h;
    const unsigned short m = h.add("m", ESPVT_FLOAT4X4, 3);
    const unsigned short t = h.add("t", ESPVT_SAMPLERCUBE);
    Matrix moved;
    moved.setTranslation(core::vector3df(1, 0, 0));
    // Element 0 starts with a real matrix, so loading a near identity has to release it and not
    // merely skip the write.
    ASSERT_TRUE(h.setParameter(m, 0u, moved));

    Matrix near;
    // Indices 0, 5, 10 and 15 are the diagonal. Each number is about 5e-7 away from the identity,
    // within the tolerance.
    for (unsigned i = 0; i < 16; ++i)
        near[i] = i % 5 == 0 ? 1.0000005f : 5e-7f;
    // One number at 2e-6 is enough to make the matrix worth storing, and it is kept unrounded.
    Matrix far = near;
    far[7] = 2e-6f;
    TexturePtr flat = makeTexture(ETT_2D, "flat2");

    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(driver));
    attributes->push("m");
    // Three fillers take the place of the describing entries. Their names and zeros have no
    // effect, as the holder's own definitions supply type and array size.
    attributes->addInt("a", 0);
    attributes->addInt("b", 0);
    attributes->addInt("c", 0);
    attributes->addMatrix("[0]", near);
    attributes->addMatrix("[1]", far); // element 2 is missing and stays
    attributes->pop();
    attributes->push("t");
    attributes->addInt("a", 0);
    attributes->addInt("b", 0);
    attributes->addInt("c", 0);
    attributes->addTexture("value", flat);
    attributes->pop();

    h.deserializeAttributes(attributes.get());
    EXPECT_EQ(h.rawPointer<Matrix>(m, 0), nullptr);
    ASSERT_NE(h.rawPointer<Matrix>(m, 1), nullptr);
    EXPECT_EQ((*h.rawPointer<Matrix>(m, 1))[7], 2e-6f);
    EXPECT_EQ(h.rawPointer<Matrix>(m, 2), nullptr);
    EXPECT_EQ(h.rawPointer<ITexture>(t), nullptr); // a 2D texture never enters a cube sampler
}

// The leading byte shifts what follows: the int starts at 1 and the matrix pointer at 5. Block
// access therefore has to copy bytes, because dereferencing a misaligned int or pointer is
// undefined in C++.
TEST_F(MaterialParameters, unaligned_offsets_are_safe)
{
    TestHolder h;
    h.add("b", ESPVT_UBYTE);
    const unsigned short i = h.add("i", ESPVT_INT);
    const unsigned short m = h.add("m", ESPVT_FLOAT4X4);
    const unsigned short t = h.add("t", ESPVT_SAMPLER2D);
    // Guards the setup: if add() began to pad, the test would still pass without testing odd
    // offsets.
    ASSERT_EQ(h.defs[i].index, 1u);
    EXPECT_TRUE(h.setParameter(i, 0u, 0x12345678));
    Matrix moved;
    moved.setTranslation(core::vector3df(1, 0, 0));
    EXPECT_TRUE(h.setParameter(m, moved));
    TexturePtr tex = makeTexture(ETT_2D, "u");
    EXPECT_TRUE(h.setParameter(t, 0u, tex));
    int out = 0;
    EXPECT_TRUE(h.getParameter(i, 0u, out));
    EXPECT_EQ(out, 0x12345678);
}

} // namespace
