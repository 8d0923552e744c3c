/*
 * Tests the manager that keeps a driver's global shader parameters in one growing byte buffer, and
 * the built-in parameters that a driver registers there. Adding a parameter gives an id and a
 * definition whose index is a byte offset; values are then written and read by id and array
 * element. The first group mostly uses a separate, empty manager and follows ids, offsets,
 * capacity, reference counts and held values through adds, removals and saving. The second group
 * calls init on drivers whose manager is still empty and checks the order lights, ambient, fog,
 * framebuffer. It then builds further drivers over those managers and checks which ids they find.
 */
#include "lumora/io/CAttributes.h"
#include "lumora/video/material/CGlobalMaterialParameterManager.h"

#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// The id that stands for no parameter: a refused add returns it, and so does a name lookup that
// finds nothing.
constexpr unsigned short None = 0xFFFF;

// Gives each test a new driver and an empty manager, so the first parameter added gets id 0 and
// offset 0. The driver is declared first because the manager is built from its raw pointer.
class GlobalParameters : public ::testing::Test {
protected:
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
    CGlobalMaterialParameterManager m{driver.get()};
};

TEST_F(GlobalParameters, the_driver_makes_and_owns_a_manager_when_given_none)
{
    // This is the driver's own manager, not the fixture's m, so its contents go when the driver
    // goes.
    CGlobalMaterialParameterManager* own = driver->getGlobalMaterialParameterManager();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getDriver(), driver.get());
    EXPECT_NE(driver->getFlags() & IVideoDriver::ESF_OWNS_GLOBAL_MATERIAL_PARAMETER_MANAGER, 0u);
    // Values still held when the driver goes are released with it (the leak check sees the rest).
    const unsigned short t = own->addParameter("Framebuffer", ESPT_FRAMEBUFFER_COLOR, ESPVT_SAMPLER2D, 1, 0);
    // The local pointer keeps the texture alive past the driver, so its count can still be read
    // after the reset.
    boost::intrusive_ptr<ITexture> tex = driver->createTexture("fb", videotest::desc2D(4, 4, EPF_L8A8, false));
    ASSERT_TRUE(own->setParameter(t, 0u, tex));
    // Taken after the value is set, so it includes the manager's reference. The driver's end must
    // take away exactly that one.
    const int held = tex->getReferenceCount();
    driver.reset();
    EXPECT_EQ(tex->getReferenceCount(), held - 1);
}

TEST_F(GlobalParameters, adding_an_existing_name_returns_its_id_and_keeps_its_definition)
{
    EXPECT_EQ(m.addParameter("fog", ESPT_FOG_COLOR, ESPVT_COLORF, 1, 0), 0);
    videotest::LogLines log;
    // Type, value type, array size and sub id all differ from the first call, so a definition that
    // was partly overwritten would show in one of the checks below.
    EXPECT_EQ(m.addParameter("fog", ESPT_TIME, ESPVT_INT, 4, 3), 0);
    EXPECT_TRUE(log.contains("Global parameter exists already: fog", ELL_WARNING));
    const SShaderParameterDef* def = m.getParameterDef(0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->type, ESPT_FOG_COLOR);
    EXPECT_EQ(def->valueType, ESPVT_COLORF);
    EXPECT_EQ(def->arraySize, 1);
    EXPECT_EQ(def->subID, 0);
    EXPECT_EQ(m.size(), 1);
    // One float colour is four floats, 16 bytes. Had the second call also reserved room for its
    // four ints, the used size would be 32.
    EXPECT_EQ(m.getUsedSize(), 16u);
}

TEST_F(GlobalParameters, invalid_arguments_add_nothing)
{
    // The enums are held as plain unsigned numbers so that the table can carry values outside
    // them; the call casts them back.
    struct Case {
        const char* name;
        unsigned type;
        unsigned valueType;
        unsigned arraySize;
        const char* message;
    };
    // Each row breaks one argument and names the error it must log. Both the "none" enumerators
    // and numbers past the known ones are refused. The array size 0x10000 is one more than 16 bits
    // can hold, so cutting it down to an unsigned short would turn it into 0.
    const Case cases[] = {
        {nullptr, ESPT_CONSTANT, ESPVT_FLOAT, 1, "addParameter: invalid parameter name"},
        {"", ESPT_CONSTANT, ESPVT_FLOAT, 1, "addParameter: invalid parameter name"},
        {"p", ESPT_NONE, ESPVT_FLOAT, 1, "p: unknown parameter type"},
        {"p", 200, ESPVT_FLOAT, 1, "p: unknown parameter type"},
        {"p", ESPT_CONSTANT, ESPVT_NONE, 1, "p: unknown parameter value type"},
        {"p", ESPT_CONSTANT, 20, 1, "p: unknown parameter value type"},
        {"p", ESPT_CONSTANT, ESPVT_FLOAT, 0, "p: null array size"},
        {"p", ESPT_CONSTANT, ESPVT_FLOAT, 0x10000, "p: array size too large"},
    };
    // One valid one-byte parameter gives the checks a state other than empty: count, used size and
    // capacity are all 1 and must stay 1 after each refused add.
    m.addParameter("first", ESPT_CONSTANT, ESPVT_UBYTE, 1, 0xFF);
    for (const Case& c : cases) {
        videotest::LogLines log;
        EXPECT_EQ(m.addParameter(c.name, static_cast<E_SHADER_PARAMETER_TYPE>(c.type),
                                 static_cast<E_SHADER_PARAMETER_VALUE_TYPE>(c.valueType), c.arraySize, 0xFF),
                  None)
            << c.message;
        EXPECT_TRUE(log.contains(c.message, ELL_ERROR)) << c.message;
        EXPECT_EQ(m.size(), 1);
        EXPECT_EQ(m.getUsedSize(), 1u);
        EXPECT_EQ(m.getCapacity(), 1u);
    }
    // A refused add must not use up an id: the next one is still 1, directly after "first".
    EXPECT_EQ(m.getNextId(), 1);
}

TEST_F(GlobalParameters, values_are_laid_out_one_after_another_from_offset_zero)
{
    // Offsets are running sums without alignment padding: the byte sits at 0, the int at 1, four
    // float vectors at 5 and the last float at 5 + 64 = 69, which ends at 73. At the points
    // checked, capacity is the smallest power of two that holds the used size: 1 for 1, 8 for 5
    // and 128 for 73.
    EXPECT_EQ(m.addParameter("b", ESPT_CONSTANT, ESPVT_UBYTE, 1, 0xFF), 0);
    EXPECT_EQ(m.getParameterDef(0)->index, 0u);
    EXPECT_EQ(m.getCapacity(), 1u);
    EXPECT_EQ(m.addParameter("i", ESPT_CONSTANT, ESPVT_INT, 1, 0xFF), 1);
    EXPECT_EQ(m.getParameterDef(1)->index, 1u);
    EXPECT_EQ(m.getCapacity(), 8u);
    EXPECT_EQ(m.addParameter("v", ESPT_CONSTANT, ESPVT_FLOAT4, 4, 0xFF), 2);
    EXPECT_EQ(m.addParameter("after", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF), 3);
    EXPECT_EQ(m.getParameterDef(3)->index, 5u + 64u);
    EXPECT_EQ(m.getUsedSize(), 73u);
    EXPECT_EQ(m.getCapacity(), 128u);

    // Unaligned int at offset 1 reads and writes whole.
    EXPECT_TRUE(m.setParameter(1, 0u, -123456));
    // Starts at a value other than the one written, so a read that leaves it alone is noticed.
    int out = 0;
    EXPECT_TRUE(m.getParameter(1, 0u, out));
    EXPECT_EQ(out, -123456);
}

// Each output variable is filled with something other than the expected result before the read. A
// getParameter that returned true without writing would therefore fail here. An unset matrix reads
// as the identity, not as sixteen zeros, and unset textures and lights read as null.
TEST_F(GlobalParameters, a_new_parameter_reads_as_zero)
{
    const unsigned short i = m.addParameter("i", ESPT_CONSTANT, ESPVT_INT, 1, 0xFF);
    const unsigned short v = m.addParameter("v", ESPT_CONSTANT, ESPVT_FLOAT4, 1, 0xFF);
    const unsigned short c = m.addParameter("c", ESPT_CONSTANT, ESPVT_COLOR, 1, 0xFF);
    const unsigned short x = m.addParameter("x", ESPT_MODEL_MATRIX, ESPVT_FLOAT4X4, 1, 0xFF);
    const unsigned short t = m.addParameter("t", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0xFF);
    const unsigned short l = m.addParameter("l", ESPT_LIGHT, ESPVT_LIGHT, 1, 0xFF);
    int iv = 5;
    EXPECT_TRUE(m.getParameter(i, 0u, iv));
    EXPECT_EQ(iv, 0);
    core::vector4df vv(1, 1, 1, 1);
    EXPECT_TRUE(m.getParameter(v, 0u, vv));
    EXPECT_EQ(vv, core::vector4df(0, 0, 0, 0));
    SColor cv(0xFFFFFFFFu);
    EXPECT_TRUE(m.getParameter(c, 0u, cv));
    EXPECT_EQ(cv.color, 0u);
    core::matrix4 xv;
    // Makes the matrix differ from the identity beforehand, so the identity found below must come
    // from the read.
    xv[1] = 3.0f;
    EXPECT_TRUE(m.getParameter(x, xv));
    EXPECT_TRUE(xv.getDefinitelyIdentityMatrix());
    // A real texture goes in, so the null checked afterwards shows that the read replaced the
    // pointer.
    boost::intrusive_ptr<ITexture> tv = driver->createTexture("z", videotest::desc2D(4, 4, EPF_L8A8, false));
    EXPECT_TRUE(m.getParameter(t, 0u, tv));
    EXPECT_EQ(tv, nullptr);
    boost::intrusive_ptr<CLight> lv = CLight::allocate();
    EXPECT_TRUE(m.getParameter(l, 0u, lv));
    EXPECT_EQ(lv, nullptr);
}

// The manager itself counts as one reference. Removal works only at that count, so a grab protects
// the entry until the matching drop.
TEST_F(GlobalParameters, an_entry_in_use_is_not_removed)
{
    const unsigned short a = m.addParameter("DynamicLight0", ESPT_LIGHT, ESPVT_LIGHT, 1, 0);
    EXPECT_EQ(m.getReferenceCount(a), 1);
    m.grabInternal(a);
    EXPECT_EQ(m.getReferenceCount(a), 2);
    EXPECT_FALSE(m.remove(a));
    // The result is the number of entries removed. The only entry is grabbed, so even removeAll
    // has to pass it over.
    EXPECT_EQ(m.removeAll(), 0);
    EXPECT_NE(m.getParameterDef(a), nullptr);
    // Refused removals leave no hole in the buffer, so packing is still allowed.
    EXPECT_TRUE(m.isPackingAllowed());
    m.dropInternal(a);
    EXPECT_TRUE(m.remove(a));
    EXPECT_EQ(m.getParameterDef(a), nullptr);
    // The first removal ended the entry, so a second one has nothing to remove and reports false.
    EXPECT_FALSE(m.remove(a));
    // Ids without a live entry are ignored.
    m.grabInternal(a);
    // 500 is far past the last id handed out, while the grab before it uses an id whose entry is
    // gone. Neither may bring an entry back, and the count of a dead id reads as 0.
    m.dropInternal(500);
    EXPECT_EQ(m.getReferenceCount(a), 0);
}

TEST_F(GlobalParameters, a_freed_id_is_reused_but_its_bytes_are_not)
{
    // Three floats take offsets 0, 4 and 8. Removing the middle one frees its id but leaves bytes
    // 4 to 7 unused, so the neighbours keep their offsets and values.
    const unsigned short a = m.addParameter("a", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF);
    const unsigned short b = m.addParameter("b", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF);
    const unsigned short c = m.addParameter("c", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF);
    ASSERT_TRUE(m.setParameter(c, 0u, 7.0f));
    EXPECT_TRUE(m.remove(b));
    float out = 0;
    // Between the removal and the next add the id has no entry, so both writing and reading
    // through it must fail.
    EXPECT_FALSE(m.setParameter(b, 0u, 1.0f));
    EXPECT_FALSE(m.getParameter(b, 0u, out));
    // The new parameter gets the freed id but goes to the end of the buffer, at offset 12. An id
    // kept from before a removal can thus come to mean another parameter.
    EXPECT_EQ(m.addParameter("d", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF), b);
    EXPECT_EQ(m.getParameterDef(b)->index, 12u);
    EXPECT_EQ(m.getParameterDef(a)->index, 0u);
    EXPECT_EQ(m.getParameterDef(c)->index, 8u);
    EXPECT_TRUE(m.getParameter(c, 0u, out));
    EXPECT_EQ(out, 7.0f);
    EXPECT_EQ(m.getId("c"), c);
    // The id is live again under the name "d", but the old name must no longer lead to it.
    EXPECT_EQ(m.getId("b"), None);
}

TEST_F(GlobalParameters, packing_follows_the_used_size_until_the_first_removal)
{
    // Packing an empty buffer is allowed and leaves a capacity of 0, which counts as packed
    // because nothing is used either.
    m.pack();
    EXPECT_TRUE(m.isPacked());
    EXPECT_EQ(m.getCapacity(), 0u);
    struct Step {
        const char* name;
        E_SHADER_PARAMETER_VALUE_TYPE valueType;
        std::size_t capacity;
        std::size_t used;
        bool packed;
    };
    // Packed means that capacity equals used size. Growth goes to 4, then 16, and both happen to
    // fit exactly: 4 and 4 + 12 = 16. The third parameter needs 20 bytes, capacity becomes 32, and
    // the buffer is no longer packed.
    const Step steps[] = {
        {"f", ESPVT_FLOAT, 4, 4, true},
        {"v3", ESPVT_FLOAT3, 16, 16, true},
        {"g", ESPVT_FLOAT, 32, 20, false},
    };
    for (const Step& s : steps) {
        m.addParameter(s.name, ESPT_CONSTANT, s.valueType, 1, 0xFF);
        EXPECT_EQ(m.getCapacity(), s.capacity) << s.name;
        EXPECT_EQ(m.getUsedSize(), s.used) << s.name;
        EXPECT_EQ(m.isPacked(), s.packed) << s.name;
    }
    // Written before the pack so that the check below proves the bytes are carried over when
    // capacity shrinks from 32 to 20.
    ASSERT_TRUE(m.setParameter(1, 0u, core::vector3df(1, 2, 3)));
    m.pack();
    EXPECT_EQ(m.getCapacity(), 20u);
    EXPECT_TRUE(m.isPacked());
    core::vector3df kept;
    EXPECT_TRUE(m.getParameter(1, 0u, kept));
    EXPECT_EQ(kept, core::vector3df(1, 2, 3));

    m.setAutoPacking(true); // already on: nothing
    EXPECT_TRUE(m.isAutoPacking());
    // The first removal leaves a hole at the start of the buffer and switches packing off. A later
    // add does not switch it on again.
    EXPECT_TRUE(m.remove(0));
    EXPECT_FALSE(m.isPackingAllowed());
    m.addParameter("h", ESPT_CONSTANT, ESPVT_FLOAT, 1, 0xFF);
    EXPECT_FALSE(m.isPacked());
    // The capacity is remembered instead of written as a number, because the point is only that
    // neither pack nor turning automatic packing off and on changes it now.
    const std::size_t capacity = m.getCapacity();
    m.pack();
    m.setAutoPacking(false);
    m.setAutoPacking(true);
    EXPECT_EQ(m.getCapacity(), capacity);
    EXPECT_FALSE(m.isPacked());
}

TEST_F(GlobalParameters, built_in_sets_added_in_a_row_get_consecutive_ids)
{
    const char* names[] = {"DynamicLight0", "DynamicLight1", "FogColor0", "FogDensity0", "FogStartEnd0"};
    // With nothing freed before, ids follow the order of the calls. Code that stores only the
    // first id of a set and adds an offset depends on this.
    for (unsigned short k = 0; k < 5; ++k)
        EXPECT_EQ(m.addParameter(names[k], ESPT_CONSTANT, ESPVT_FLOAT, 1, static_cast<unsigned char>(k)), k);
    m.removeAll();
    EXPECT_EQ(m.size(), 0);
    // No entry was grabbed, so removeAll empties the manager and numbering starts again at 0.
    EXPECT_EQ(m.getNextId(), 0);
}

TEST_F(GlobalParameters, removal_releases_the_values_of_the_parameter)
{
    // Two elements, of which only the second is set below: releasing has to go through the whole
    // array and cope with the null in the first.
    const unsigned short t = m.addParameter("tex", ESPT_TEXTURE, ESPVT_SAMPLER2D, 2, 0xFF);
    const unsigned short x = m.addParameter("mat", ESPT_MODEL_MATRIX, ESPVT_FLOAT4X4, 1, 0xFF);
    boost::intrusive_ptr<ITexture> tex = driver->createTexture("held", videotest::desc2D(4, 4, EPF_L8A8, false));
    // Counted before the manager holds the texture, so the count must be one higher while the
    // value is set and return to this number after each release.
    const int base = tex->getReferenceCount();
    ASSERT_TRUE(m.setParameter(t, 1u, tex));
    core::matrix4 moved;
    // A translation makes the matrix differ from the identity that an unset one reads as, so the
    // parameter holds a real value when it is removed.
    moved.setTranslation(core::vector3df(1, 2, 3));
    ASSERT_TRUE(m.setParameter(x, moved));
    EXPECT_EQ(tex->getReferenceCount(), base + 1);
    // Nobody has grabbed either parameter, so both count as unused and go, together with their
    // values.
    EXPECT_EQ(m.removeUnused(), 2);
    EXPECT_EQ(tex->getReferenceCount(), base);

    // clearParameters keeps definitions and lets go of values.
    const unsigned short t2 = m.addParameter("tex2", ESPT_TEXTURE, ESPVT_SAMPLER2D, 1, 0xFF);
    ASSERT_TRUE(m.setParameter(t2, 0u, tex));
    m.clearParameters();
    EXPECT_EQ(tex->getReferenceCount(), base);
    EXPECT_NE(m.getParameterDef(t2), nullptr);
}

TEST_F(GlobalParameters, attributes_list_definitions_in_name_order_then_values)
{
    // Added in reverse name order on purpose: "b" is id 0 and "a" is id 1, while the saved list
    // must start with "a".
    m.addParameter("b", ESPT_FOG_DENSITY, ESPVT_FLOAT, 1, 4);
    m.addParameter("a", ESPT_FOG_COLOR, ESPVT_COLORF, 2, 4);
    ASSERT_TRUE(m.setParameter(0, 0u, 0.25f));
    ASSERT_TRUE(m.setParameter(1, 1u, SColorf(0.5f, 0.5f, 0.5f, 1.0f)));

    boost::intrusive_ptr<io::CAttributes> out(new io::CAttributes(driver));
    m.serializeAttributes(out.get());
    // A push enters a group and a pop leaves it, so each push needs its pop before a sibling is
    // entered. The attributes have to be back at the root before they are read into another
    // manager below.
    out->push("Definitions");
    EXPECT_EQ(out->getInt("ParameterCount"), 2);
    out->push("Param_0");
    EXPECT_EQ(out->getString("Name"), "a");
    EXPECT_STREQ(out->getEnum("Type"), "Fog Color");
    EXPECT_STREQ(out->getEnum("ValueType"), "colorf");
    EXPECT_EQ(out->getInt("ArraySize"), 2);
    // Name, type, value type and array size are all that is written for a definition. The sub id
    // is not among them.
    EXPECT_EQ(out->getAttributeCount(), 4);
    out->pop();
    out->push("Param_1");
    EXPECT_EQ(out->getString("Name"), "b");
    out->pop();
    out->pop();
    out->push("Content");
    // One group of values for each of the two parameters.
    EXPECT_EQ(out->getGroupsCount(), 2);
    out->pop();

    CGlobalMaterialParameterManager back(driver.get());
    back.deserializeAttributes(out.get());
    ASSERT_EQ(back.size(), 2);
    // Ids do not survive saving: "a" was 1 in the source and is 0 here. Anything that refers to a
    // parameter across a save has to go by name.
    const unsigned short a = back.getId("a");
    const unsigned short b = back.getId("b");
    EXPECT_EQ(a, 0); // added in name order
    EXPECT_EQ(back.getParameterDef(a)->type, ESPT_FOG_COLOR);
    EXPECT_EQ(back.getParameterDef(a)->subID, 0xFF); // sub ids are not kept
    SColorf colour;
    EXPECT_TRUE(back.getParameter(a, 1u, colour));
    EXPECT_EQ(colour.r, 0.5f);
    float density = 0;
    EXPECT_TRUE(back.getParameter(b, 0u, density));
    EXPECT_EQ(density, 0.25f);

    io::SAttributeReadWriteOptions valuesOnly;
    // With this flag value the definitions are left out and the value groups stand directly at the
    // root, without a "Content" group around them.
    valuesOnly.Flags = 2;
    boost::intrusive_ptr<io::CAttributes> bare(new io::CAttributes(driver));
    m.serializeAttributes(bare.get(), &valuesOnly);
    EXPECT_EQ(bare->getGroupsCount(), 2);
    bare->push("a");
    EXPECT_EQ(bare->getAttributeCount(), 5);
    bare->pop();
    // Entering a missing group creates it, as the tests that build attributes by hand rely on. The
    // groups are therefore counted before this push, and the new group must be empty.
    bare->push("Definitions");
    EXPECT_EQ(bare->getAttributeCount(), 0);
}

TEST_F(GlobalParameters, a_count_from_outside_visits_only_the_groups_present)
{
    boost::intrusive_ptr<io::CAttributes> in(new io::CAttributes(driver));
    in->push("Definitions");
    // The count claims over two billion entries while one group exists. A loop that trusted it
    // would run practically without end and create groups as it went.
    in->addInt("ParameterCount", 0x7FFFFFFF);
    in->push("Param_0");
    in->addString("Name", "only");
    in->addEnum("Type", "Time", core::getStrings<E_SHADER_PARAMETER_TYPE>());
    // The type is valid, but the value type is no known name and the array size is negative. The
    // error logged is the one for the value type, and no parameter is added.
    in->addEnum("ValueType", "nonsense", core::getStrings<E_SHADER_PARAMETER_VALUE_TYPE>());
    in->addInt("ArraySize", -4);
    in->pop();
    in->pop();
    videotest::LogLines log;
    m.deserializeAttributes(in.get());
    EXPECT_EQ(m.size(), 0);
    EXPECT_TRUE(log.contains("only: unknown parameter value type", ELL_ERROR));
    // Entering the group again and finding one child shows that reading did not create "Param_1"
    // and the ones after it while looking for them.
    in->push("Definitions");
    EXPECT_EQ(in->getGroupsCount(), 1);
}

} // namespace

namespace {

// A driver whose built-in parameters are not registered yet: a null driver over no other
// driver makes its own managers but, unlike one made for a device, does not run init.
boost::intrusive_ptr<CNullDriver> bareDriver()
{
    // The cast gives the null pointer a type, which selects the constructor that takes another
    // driver.
    return boost::intrusive_ptr<CNullDriver>(new CNullDriver(static_cast<IVideoDriver*>(nullptr)));
}

TEST(DriverBuiltInParameters, init_registers_lights_ambient_fog_and_framebuffer_sets_in_a_row)
{
    auto driver = bareDriver();
    CGlobalMaterialParameterManager* g = driver->getGlobalMaterialParameterManager();
    // Light limit 12, three dynamic lights, 8 stencil bits and 12 framebuffer sets, of which only
    // 8 are kept. The ids follow in a row: lights 0 to 2, ambient 3, four fog sets of three at 4
    // to 15, and eight framebuffer pairs at 16 to 31, which makes 32.
    driver->init(12, 3, 8, 12);
    EXPECT_EQ(driver->getLightLimit(), 12);
    EXPECT_EQ(driver->getDynamicLightCapacity(), 3);
    EXPECT_EQ(driver->getStencilBits(), 8);
    EXPECT_EQ(driver->getFramebufferParameterSetCount(), 8);

    const unsigned short light = driver->getFirstDynamicLightParameterId();
    ASSERT_EQ(light, 0);
    for (unsigned short k = 0; k < 3; ++k) {
        const SShaderParameterDef* def = g->getParameterDef(static_cast<unsigned short>(light + k));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(std::string(def->name.c_str()), "DynamicLight" + std::to_string(k));
        EXPECT_EQ(def->type, ESPT_LIGHT);
        EXPECT_EQ(def->subID, k);
        // One reference more than a plain entry has, which is what keeps removeUnused from taking
        // it.
        EXPECT_EQ(g->getReferenceCount(static_cast<unsigned short>(light + k)), 2);
        boost::intrusive_ptr<CLight> held;
        EXPECT_TRUE(g->getParameter(static_cast<unsigned short>(light + k), 0u, held));
        EXPECT_EQ(held, driver->getDefaultLight());
    }
    EXPECT_EQ(driver->getAmbientParameterId(), 3);
    EXPECT_EQ(g->getParameterDef(3)->valueType, ESPVT_COLORF);

    const unsigned short fog = driver->getFirstFogParameterId();
    ASSERT_EQ(fog, 4);
    // Each fog set is colour, density and range, in that order, so set s starts at fog + 3 * s.
    // For the last set the range is at 3 * 3 + 2 = 11 after the first id.
    for (unsigned short s = 0; s < 4; ++s) {
        SColor colour;
        EXPECT_TRUE(g->getParameter(static_cast<unsigned short>(fog + 3 * s), 0u, colour));
        EXPECT_EQ(colour.color, 0xFF8000FFu);
        float density = 0;
        EXPECT_TRUE(g->getParameter(static_cast<unsigned short>(fog + 3 * s + 1), 0u, density));
        EXPECT_EQ(density, 1.0f);
        core::vector2df range;
        EXPECT_TRUE(g->getParameter(static_cast<unsigned short>(fog + 3 * s + 2), 0u, range));
        EXPECT_EQ(range, core::vector2df(0.0f, 1.0f));
        EXPECT_EQ(g->getReferenceCount(static_cast<unsigned short>(fog + 3 * s + 2)), 3);
    }
    EXPECT_EQ(g->getId("FogStartEnd3"), fog + 11);

    const unsigned short fb = driver->getFirstFramebufferParameterId();
    EXPECT_EQ(fb, 16);
    // Colour and depth alternate, so the depth of pair 7 is at 2 * 7 + 1 = 15 after the first.
    // Pair 8 does not exist because the request for 12 was cut to 8.
    EXPECT_EQ(g->getId("FramebufferDepth7"), fb + 15);
    EXPECT_EQ(g->getId("FramebufferColor8"), None);
    EXPECT_EQ(g->size(), 32);
    // Built-ins are never removed as unused.
    EXPECT_EQ(g->removeUnused(), 0);
}

TEST(DriverBuiltInParameters, no_capacity_and_no_framebuffer_sets_register_none_of_them)
{
    auto driver = bareDriver();
    // With no dynamic lights and no framebuffer sets their first ids stay at "none", and the rest
    // moves down: ambient is 0, fog starts at 1, and the total is 1 + 4 * 3 = 13.
    driver->init(0, 0, 0, 0);
    CGlobalMaterialParameterManager* g = driver->getGlobalMaterialParameterManager();
    EXPECT_EQ(driver->getFirstDynamicLightParameterId(), None);
    EXPECT_EQ(driver->getFirstFramebufferParameterId(), None);
    EXPECT_EQ(driver->getAmbientParameterId(), 0);
    EXPECT_EQ(driver->getFirstFogParameterId(), 1);
    EXPECT_EQ(g->size(), 13);
}

TEST(DriverBuiltInParameters, a_driver_given_a_registered_manager_finds_the_built_in_sets)
{
    auto first = bareDriver();
    // Two lights at 0 and 1, ambient at 2, twelve fog parameters from 3 and one framebuffer pair
    // from 15. The second driver must arrive at the same ids.
    first->init(8, 2, 0, 1);
    // A null driver over another driver's managers shares its global parameters.
    boost::intrusive_ptr<CNullDriver> second(new CNullDriver(first.get()));
    EXPECT_EQ(second->getGlobalMaterialParameterManager(), first->getGlobalMaterialParameterManager());
    EXPECT_EQ(second->getFlags() & IVideoDriver::ESF_OWNS_GLOBAL_MATERIAL_PARAMETER_MANAGER, 0u);
    EXPECT_EQ(second->getFirstDynamicLightParameterId(), 0);
    EXPECT_EQ(second->getAmbientParameterId(), 2);
    EXPECT_EQ(second->getFirstFogParameterId(), 3);
    EXPECT_EQ(second->getFirstFramebufferParameterId(), 15);

    // Without "DynamicLight0" nothing else is looked up.
    auto bare = bareDriver();
    // Registers the ambient parameter alone. The name exists, yet the third driver reports no
    // ambient id, because the first light is missing.
    bare->getGlobalMaterialParameterManager()->addParameter("SceneAmbientLight", ESPT_SCENE_AMBIENT_LIGHT,
                                                            ESPVT_COLORF, 1, 0xFF);
    boost::intrusive_ptr<CNullDriver> third(new CNullDriver(bare.get()));
    EXPECT_EQ(third->getFirstDynamicLightParameterId(), None);
    EXPECT_EQ(third->getAmbientParameterId(), None);
    // The drivers that borrow a manager are let go before the ones that own it.
    second.reset();
    third.reset();
}

} // namespace
