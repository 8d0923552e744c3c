/*
 * Checks how a light keeps its description, its place in the world and its lookup tables. The
 * matrix is either the light's own or borrowed through its transformation source, and only an
 * owned one can be set through the light. Changes to attenuation, radius or cone mark a table as
 * stale; a refresh clears the mark and, for attenuation, gets a table from the driver's lookup
 * table manager, which shares tables between lights. The first tests need no driver and pass null
 * to the refresh calls just to clear the marks. The fixture tests use a driver that can make the
 * tables and follow reference counts to see who holds them.
 */
#include "lumora/video/driver/CLight.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/texture/CAttenautionLookupTableGenerator.h"
#include "lumora/video/texture/CLookupTableManager.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/texture/ITexture.h"

#include "lumora/video/texture/LookupTableTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using boost::intrusive_ptr;

namespace {

// Elements 12 to 14 hold the translation. Writing them also drops the identity hint of the fresh
// matrix, which the tests of copied matrices depend on.
core::matrix4 translation(float x, float y, float z)
{
    core::matrix4 m;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// A light with every copied property away from its default.
intrusive_ptr<CLight> unusualLight()
{
    intrusive_ptr<CLight> l = CLight::allocate();
    l->setType(ELT_SPOT);
    l->setAmbientColor(SColorf(0.1f, 0.2f, 0.3f, 0.4f));
    l->setDiffuseColor(SColorf(0.5f, 0.6f, 0.7f, 0.8f));
    l->setSpecularColor(SColorf(0.9f, 0.25f, 0.75f, 0.5f));
    l->setAttenuation(core::vector3df(2.0f, 0.5f, 0.125f));
    l->setRadius(42.0f);
    l->setInnerConeAngle(10.0f);
    l->setOuterConeAngle(30.0f);
    l->setFalloff(4.0f);
    // The intensity and the scene database values are changed too, although a clone does not take
    // them: with defaults here, the clone test could not tell copied from left out.
    l->setIntensity(3.0f);
    l->setCastShadows(false);
    l->setFlag(CLight::EF_USER, true);
    l->getSceneDatabaseValues().Value16 = 7;
    l->getSceneDatabaseValues().Values[4] = 99;
    return l;
}

} // namespace

TEST(Light, FreshLightIsAPointLightWithTheDefaults)
{
    intrusive_ptr<CLight> l = CLight::allocate();
    EXPECT_EQ(l->getReferenceCount(), 1u);
    // Bit 0 for casting shadows plus the stale bits 2 and 3: 1 + 4 + 8 = 0x0D. The user flag, bit
    // 1, starts clear.
    EXPECT_EQ(l->getFlags(), 0x0D);
    EXPECT_EQ(l->getType(), ELT_POINT);
    EXPECT_EQ(l->getAmbientColor(), SColorf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(l->getDiffuseColor(), SColorf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(l->getSpecularColor(), SColorf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(l->getAttenuation(), core::vector3df(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(l->getInnerConeAngle(), 0.0f);
    EXPECT_EQ(l->getOuterConeAngle(), 45.0f);
    EXPECT_EQ(l->getFalloff(), 2.0f);
    EXPECT_EQ(l->getIntensity(), 1.0f);
    // The square of this is about 2.8e37, below the largest float of about 3.4e38.
    EXPECT_FLOAT_EQ(l->getRadius(), 5.3251162e18f);
    // The square of the default radius, a node's box extent, stays finite.
    EXPECT_LT(l->getRadius() * l->getRadius() * 0.5f, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(l->getCastShadows());
    // A fresh light has both tables marked stale but holds none; they are fetched by a refresh and
    // not on allocation.
    EXPECT_FALSE(l->getAttenuationLookupTable());
    EXPECT_FALSE(l->getSpotLookupTable());
}

TEST(Light, AllocatedWithoutSourceIsDetachedAtTheIdentity)
{
    intrusive_ptr<CLight> l = CLight::allocate(nullptr);
    // The address is kept to show later that setting a transformation writes into this matrix and
    // does not exchange it, so pointers handed out earlier see the new values.
    const core::matrix4* m = l->getAbsoluteTransformation();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(l->getTransformationSource().isAttached());
    EXPECT_TRUE(m->getDefinitelyIdentityMatrix());
    EXPECT_EQ(*m, core::IdentityMatrix);

    core::matrix4 moved = translation(1.0f, 2.0f, 3.0f);
    // Elements 8 to 10 are the z axis, which the light uses as its direction. With 0.5 in element
    // 8 the direction reads (0.5, 0, 1), so it is returned as stored and not normalised.
    moved[8] = 0.5f;
    EXPECT_TRUE(l->setAbsoluteTransformation(moved));
    EXPECT_EQ(l->getAbsoluteTransformation(), m) << "the owned matrix is written in place";
    EXPECT_FALSE(m->getDefinitelyIdentityMatrix()) << "the identity hint is copied too";
    EXPECT_EQ(l->getPosition(), core::vector3df(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(l->getDirection(), core::vector3df(0.5f, 0.0f, 1.0f));
    EXPECT_TRUE(l->setAbsoluteTransformation(core::IdentityMatrix));
    EXPECT_TRUE(l->getAbsoluteTransformation()->getDefinitelyIdentityMatrix());
}

TEST(Light, AttachedLightRefusesAnAbsoluteTransformation)
{
    // Has to exist before the refused call below in order to catch its message.
    videotest::LogLines log;
    STransformationSource* source = nullptr;
    intrusive_ptr<CLight> l = CLight::allocate(&source);
    // The pointer leads to the source inside the light and not to a separate object, so it may be
    // used only as long as the light lives.
    ASSERT_EQ(source, &l->getTransformationSource());
    EXPECT_TRUE(source->isAttached());
    // Attached but with no matrix given yet: there is nothing to point to, and the position falls
    // back to the origin. Callers have to expect null in this state.
    EXPECT_EQ(l->getAbsoluteTransformation(), nullptr);
    EXPECT_EQ(l->getPosition(), core::vector3df(0.0f, 0.0f, 0.0f));

    EXPECT_FALSE(l->setAbsoluteTransformation(translation(1.0f, 1.0f, 1.0f)));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("Can not set absolute transform on light attached to a transformation source", ELL_ERROR));
    EXPECT_EQ(l->getAbsoluteTransformation(), nullptr);

    // Attached to someone's matrix, the light follows it without copying.
    core::matrix4 node = translation(4.0f, 5.0f, 6.0f);
    source->attach(&node);
    EXPECT_EQ(l->getPosition(), core::vector3df(4.0f, 5.0f, 6.0f));
    // Written after attaching, so the light can show the new value only by reading the node's
    // matrix itself.
    node[12] = 40.0f;
    EXPECT_EQ(l->getPosition().X, 40.0f);
    EXPECT_FALSE(l->setAbsoluteTransformation(core::IdentityMatrix));
    // The refused call must not write through to the matrix, which belongs to someone else.
    EXPECT_EQ(node[12], 40.0f);
}

TEST(Light, DetachKeepsACopyOfTheLastMatrix)
{
    STransformationSource* source = nullptr;
    intrusive_ptr<CLight> l = CLight::allocate(&source);
    core::matrix4 node = translation(4.0f, 5.0f, 6.0f);
    source->attach(&node);
    source->detach();
    EXPECT_FALSE(source->isAttached());
    // The light now has a matrix of its own holding the last values, so the node may change or go
    // away without affecting it.
    ASSERT_NE(l->getAbsoluteTransformation(), &node);
    node[12] = 100.0f;
    EXPECT_EQ(l->getPosition(), core::vector3df(4.0f, 5.0f, 6.0f));

    // Detaching again changes nothing; attaching gives the copy back.
    const core::matrix4* copy = l->getAbsoluteTransformation();
    source->detach();
    EXPECT_EQ(l->getAbsoluteTransformation(), copy);
    // A detached light owns its matrix, so the call that is refused while attached works again.
    EXPECT_TRUE(l->setAbsoluteTransformation(translation(7.0f, 8.0f, 9.0f)));
    source->attach(&node);
    EXPECT_TRUE(source->isAttached());
    // The node's X was set to 100 while the light was detached. Reading 100 and not 7 shows that
    // the light follows the node again and the copy is no longer used.
    EXPECT_EQ(l->getPosition().X, 100.0f);

    // A source attached to nothing detaches to the identity.
    STransformationSource* empty = nullptr;
    intrusive_ptr<CLight> other = CLight::allocate(&empty);
    empty->detach();
    ASSERT_NE(other->getAbsoluteTransformation(), nullptr);
    EXPECT_EQ(*other->getAbsoluteTransformation(), core::IdentityMatrix);
}

TEST(Light, CloneCopiesTheDescriptionButNoTables)
{
    intrusive_ptr<CLight> original = unusualLight();
    // Clear both stale bits (no driver: the tables stay empty) to see what the clone changes.
    original->refreshAttenuationLookupTable(nullptr);
    original->refreshSpotLookupTable(nullptr);
    // The shadow bit is off in the unusual light and both stale bits were just cleared, so only
    // the user flag remains.
    ASSERT_EQ(original->getFlags(), CLight::EF_USER);

    STransformationSource* source = nullptr;
    intrusive_ptr<CLight> copy = original->clone(&source);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_EQ(copy->getType(), ELT_SPOT);
    EXPECT_EQ(copy->getAmbientColor(), original->getAmbientColor());
    EXPECT_EQ(copy->getDiffuseColor(), original->getDiffuseColor());
    EXPECT_EQ(copy->getSpecularColor(), original->getSpecularColor());
    EXPECT_EQ(copy->getAttenuation(), core::vector3df(2.0f, 0.5f, 0.125f));
    EXPECT_EQ(copy->getRadius(), 42.0f);
    EXPECT_EQ(copy->getInnerConeAngle(), 10.0f);
    EXPECT_EQ(copy->getOuterConeAngle(), 30.0f);
    // Bits 0 and 1 are copied; both tables are to be built.
    EXPECT_EQ(copy->getFlags(), CLight::EF_USER | CLight::EF_ATTENUATION_TABLE_STALE | CLight::EF_SPOT_TABLE_STALE);
    // Reading the falloff marks the spot table as stale, so it has to come after the check of the
    // flags; otherwise the read itself could set the bit expected there.
    EXPECT_EQ(copy->getFalloff(), 4.0f);
    // Neither the intensity nor the scene database values travel.
    EXPECT_EQ(copy->getIntensity(), 1.0f);
    EXPECT_EQ(copy->getSceneDatabaseValues().Value16, 0);
    EXPECT_EQ(copy->getSceneDatabaseValues().Values[4], 0u);
    EXPECT_FALSE(copy->getAttenuationLookupTable());
    EXPECT_FALSE(copy->getSpotLookupTable());
    EXPECT_EQ(source, &copy->getTransformationSource());
    EXPECT_TRUE(source->isAttached());
    EXPECT_EQ(copy->getAbsoluteTransformation(), nullptr);

    // Reading the falloff marked the original's spot table, and only that.
    EXPECT_EQ(original->getFlags(), CLight::EF_USER | CLight::EF_SPOT_TABLE_STALE);

    intrusive_ptr<CLight> detached = original->clone();
    // Without a source pointer the clone is detached and owns a matrix from the start, unlike the
    // attached copy above, whose matrix is null.
    ASSERT_NE(detached->getAbsoluteTransformation(), nullptr);
    EXPECT_EQ(*detached->getAbsoluteTransformation(), core::IdentityMatrix);
}

TEST(Light, SettersMarkTheirTablesStale)
{
    using Set = void (*)(CLight&);
    // A change and the one stale bit it may set, with 0 for changes that concern no table. The
    // lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        Set set;
        std::uint8_t bit;
    } cases[] = {
        {"attenuation", [](CLight& l) { l.setAttenuation(core::vector3df(1.0f, 2.0f, 3.0f)); },
         CLight::EF_ATTENUATION_TABLE_STALE},
        {"radius", [](CLight& l) { l.setRadius(5.0f); }, CLight::EF_ATTENUATION_TABLE_STALE},
        {"inner cone", [](CLight& l) { l.setInnerConeAngle(5.0f); }, CLight::EF_SPOT_TABLE_STALE},
        {"outer cone", [](CLight& l) { l.setOuterConeAngle(5.0f); }, CLight::EF_SPOT_TABLE_STALE},
        {"falloff", [](CLight& l) { l.setFalloff(5.0f); }, CLight::EF_SPOT_TABLE_STALE},
        {"reading the falloff", [](CLight& l) { (void)l.getFalloff(); }, CLight::EF_SPOT_TABLE_STALE},
        {"colours", [](CLight& l) { l.setDiffuseColor(SColorf(0, 0, 0, 0)); }, 0},
        {"type", [](CLight& l) { l.setType(ELT_AMBIENT); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        intrusive_ptr<CLight> l = CLight::allocate();
        l->refreshAttenuationLookupTable(nullptr);
        l->refreshSpotLookupTable(nullptr);
        // A fresh light has both stale bits set, which would hide what the change does; after the
        // two refreshes only the shadow bit is left.
        ASSERT_EQ(l->getFlags(), CLight::EF_CAST_SHADOWS);
        c.set(*l);
        // The whole flag byte is compared, so marking the wrong table as well fails just like
        // marking none.
        EXPECT_EQ(l->getFlags(), CLight::EF_CAST_SHADOWS | c.bit);
    }
}

TEST(Light, SerialisingWritesTheTenAttributesAndMarksTheSpotTable)
{
    intrusive_ptr<CLight> l = unusualLight();
    // Clears the mark that the setters left, so that finding it again below can only be the work
    // of the serialising.
    l->refreshSpotLookupTable(nullptr);
    ASSERT_FALSE(l->isSpotLookupTableStale());

    intrusive_ptr<io::CAttributes> attrs(new io::CAttributes());
    l->serializeAttributes(attrs.get(), nullptr);
    EXPECT_TRUE(l->isSpotLookupTableStale()) << "the falloff is read through the marking accessor";

    const char* names[] = {"Type", "AmbientColor", "DiffuseColor", "SpecularColor", "Attenuation",
                           "Radius", "InnerConeAngle", "OuterConeAngle", "Falloff", "CastShadows"};
    // The intensity is not among the ten, so it does not survive being written and read back. The
    // order of the names is checked too.
    ASSERT_EQ(attrs->getAttributeCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(attrs->getAttributeName(i), names[i]);
    EXPECT_STREQ(attrs->getEnum("Type"), "Spot");
    // The same attribute can be read as its name or, given the table of names, as an index into
    // it; "Spot" is entry 1.
    EXPECT_EQ(attrs->getEnum("Type", core::getStrings<E_LIGHT_TYPE>()), 1);
    EXPECT_EQ(attrs->getColorf("SpecularColor"), SColorf(0.9f, 0.25f, 0.75f, 0.5f));
    EXPECT_EQ(attrs->getVector3d("Attenuation"), core::vector3df(2.0f, 0.5f, 0.125f));
    EXPECT_EQ(attrs->getFloat("Radius"), 42.0f);
    EXPECT_EQ(attrs->getFloat("Falloff"), 4.0f);
    EXPECT_FALSE(attrs->getBool("CastShadows"));
}

TEST(Light, ReadingAttributesRestoresTheDescriptionOnly)
{
    intrusive_ptr<CLight> source = unusualLight();
    intrusive_ptr<io::CAttributes> attrs(new io::CAttributes());
    source->serializeAttributes(attrs.get(), nullptr);

    intrusive_ptr<CLight> l = CLight::allocate();
    l->refreshAttenuationLookupTable(nullptr);
    l->refreshSpotLookupTable(nullptr);
    // Neither the default 1 nor the source's 3, so the check at the end can tell an untouched
    // intensity from a reset or copied one.
    l->setIntensity(0.25f);
    l->deserializeAttributes(attrs.get(), nullptr);
    EXPECT_EQ(l->getType(), ELT_SPOT);
    EXPECT_EQ(l->getAmbientColor(), source->getAmbientColor());
    EXPECT_EQ(l->getDiffuseColor(), source->getDiffuseColor());
    EXPECT_EQ(l->getSpecularColor(), source->getSpecularColor());
    EXPECT_EQ(l->getAttenuation(), source->getAttenuation());
    EXPECT_EQ(l->getRadius(), 42.0f);
    EXPECT_EQ(l->getInnerConeAngle(), 10.0f);
    EXPECT_EQ(l->getOuterConeAngle(), 30.0f);
    // "CastShadows" false clears bit 0; bits 1 to 3 and the intensity stay as they were.
    EXPECT_EQ(l->getFlags(), 0);
    EXPECT_EQ(l->getIntensity(), 0.25f);
    // Read last because the getter marks the spot table, which would spoil the comparison of the
    // flags above.
    EXPECT_EQ(l->getFalloff(), 4.0f);
}

TEST(Light, MissingOrUnknownAttributesLeaveTheirFields)
{
    intrusive_ptr<io::CAttributes> attrs(new io::CAttributes());
    // "Laser" is not in the table of names, so the stored value matches no light type and the
    // light keeps ELT_POINT.
    attrs->addEnum("Type", "Laser", core::getStrings<E_LIGHT_TYPE>(), false);
    attrs->addFloat("Radius", 12.0f, false);

    intrusive_ptr<CLight> l = CLight::allocate();
    l->deserializeAttributes(attrs.get(), nullptr);
    EXPECT_EQ(l->getType(), ELT_POINT);
    // The one valid attribute is still applied: a bad or missing neighbour does not stop the
    // reading.
    EXPECT_EQ(l->getRadius(), 12.0f);
    EXPECT_EQ(l->getAttenuation(), core::vector3df(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(l->getDiffuseColor(), SColorf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(l->getOuterConeAngle(), 45.0f);
    EXPECT_TRUE(l->getCastShadows());
    // Null attributes are accepted in both directions; the test asks only that the calls return.
    l->deserializeAttributes(nullptr, nullptr);
    l->serializeAttributes(nullptr, nullptr);
}

TEST(Light, TypeNamesAreTheAttributeLiterals)
{
    const char* const* names = core::getStrings<E_LIGHT_TYPE>();
    EXPECT_STREQ(names[ELT_POINT], "Point");
    EXPECT_STREQ(names[ELT_SPOT], "Spot");
    EXPECT_STREQ(names[ELT_DIRECTIONAL], "Directional");
    EXPECT_STREQ(names[ELT_AMBIENT], "Ambient");
    // The table ends with null after the four names, so a search through it can stop without
    // knowing the count. A new light type has to go before this end mark.
    EXPECT_EQ(names[4], nullptr);
}

TEST(Light, ConcurrentHoldersKeepTheCountExact)
{
    intrusive_ptr<CLight> l = CLight::allocate();
    std::vector<std::thread> threads;
    // Each thread takes and drops 20000 references to the same light. If the count were not
    // atomic, updates could get lost and the final value would differ from 1, or the light would
    // be freed early.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&l] {
            for (int i = 0; i < 20000; ++i) {
                // The copy adds a reference and the end of the loop body drops it. The light is
                // captured by reference, so the outer pointer must stay in place until the threads
                // have been joined.
                intrusive_ptr<CLight> held = l;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(l->getReferenceCount(), 1u);
}

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own driver and a
// manager without tables from other tests. The collection sizes checked below count on that.
class LightTablesTest : public ::testing::Test {
protected:
    intrusive_ptr<videotest::TestDriver> Driver = videotest::makeLookupTableDriver();
    CLookupTableManager& manager() { return *Driver->getLookupTableManager(); }
};

} // namespace

TEST_F(LightTablesTest, DriverMakesItsOwnLookupTableManagerAndDefaultLight)
{
    ASSERT_NE(Driver->getLookupTableManager(), nullptr);
    EXPECT_EQ(manager().getVideoDriver(), Driver.get());
    EXPECT_NE(Driver->getFlags() & IVideoDriver::ESF_OWNS_LOOKUP_TABLE_MANAGER, 0u);

    // The default light stands in empty slots: an ambient light that adds nothing.
    const intrusive_ptr<CLight>& light = Driver->getDefaultLight();
    // Fatal, because the checks that follow go through the pointer.
    ASSERT_TRUE(light);
    EXPECT_EQ(light->getType(), ELT_AMBIENT);
    EXPECT_EQ(light->getAmbientColor(), SColorf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(light->getDiffuseColor(), SColorf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(light->getSpecularColor(), SColorf(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(light->getAttenuation(), core::vector3df(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(light->getRadius(), 0.0f);
    EXPECT_EQ(light->getInnerConeAngle(), 0.0f);
    EXPECT_EQ(light->getOuterConeAngle(), 0.0f);
    EXPECT_FALSE(light->getCastShadows());
    EXPECT_TRUE(light->isAttenuationLookupTableStale());
    EXPECT_TRUE(light->isSpotLookupTableStale());
    // Read last: the getter marks the spot table itself, so an earlier read would make the check
    // for the stale bit meaningless.
    EXPECT_EQ(light->getFalloff(), 0.0f);
}

TEST_F(LightTablesTest, DriverBesideAnotherSharesItsManagerAndLight)
{
    intrusive_ptr<CLight> l = CLight::allocate();
    // Files one table before the second driver exists, so there is something to find in the
    // manager once that driver is gone.
    l->refreshAttenuationLookupTable(Driver.get());
    {
        // The argument is a driver and not a device, which selects the constructor for a driver
        // beside another one.
        intrusive_ptr<IVideoDriver> beside(new CNullDriver(static_cast<IVideoDriver*>(Driver.get())));
        EXPECT_EQ(beside->getLookupTableManager(), Driver->getLookupTableManager());
        EXPECT_EQ(beside->getDefaultLight(), Driver->getDefaultLight());
        // Without this flag the second driver does not own the manager, and its end at the closing
        // brace leaves the manager alone.
        EXPECT_EQ(beside->getFlags() & IVideoDriver::ESF_OWNS_LOOKUP_TABLE_MANAGER, 0u);
    }
    // The borrowed manager survives the driver that borrowed it.
    EXPECT_EQ(manager().Collection.size(), 1);
    EXPECT_EQ(manager().Collection.get(0), l->getAttenuationLookupTable());
}

TEST(LightTables, DriverWithout1DTexturesLeavesTheTableEmpty)
{
    intrusive_ptr<IVideoDriver> driver = createNullDriver(nullptr);
    intrusive_ptr<CLight> l = CLight::allocate();
    l->refreshAttenuationLookupTable(driver.get());
    EXPECT_FALSE(l->getAttenuationLookupTable());
    // The mark is cleared even though no table came out, so an empty table with a clear mark is a
    // valid state and users of the light have to check for it.
    EXPECT_FALSE(l->isAttenuationLookupTableStale());
    EXPECT_EQ(driver->getLookupTableManager()->Collection.size(), 0);
}

TEST_F(LightTablesTest, EqualAttenuationSharesOneTable)
{
    intrusive_ptr<CLight> a = CLight::allocate();
    intrusive_ptr<CLight> b = CLight::allocate();
    a->setAttenuation(core::vector3df(1.0f, 0.045f, 0.0075f));
    b->setAttenuation(core::vector3df(1.0f, 0.045f, 0.0075f));
    a->refreshAttenuationLookupTable(Driver.get());
    b->refreshAttenuationLookupTable(Driver.get());
    ASSERT_TRUE(a->getAttenuationLookupTable());
    // Pointer equality: the second refresh found the entry filed by the first and built nothing
    // new.
    EXPECT_EQ(a->getAttenuationLookupTable(), b->getAttenuationLookupTable());
    EXPECT_EQ(a->getAttenuationLookupTable()->getName(), "Att00000001000000000000000000");
    EXPECT_FALSE(a->isAttenuationLookupTableStale());
    EXPECT_EQ(manager().Collection.size(), 1);
    EXPECT_EQ(a->getAttenuationLookupTable()->getReferenceCount(), 3) << "two lights and the entry";
    // The generator is the manager's now; the light let go of it.
    const unsigned short id = manager().Collection.getId("Att00000001000000000000000000");
    // A count of 1 means that the manager's entry is the only holder left.
    EXPECT_EQ(manager().Collection.getProperties(id).Generator->getReferenceCount(), 1);
}

TEST_F(LightTablesTest, ReplacedTableStaysFiledUntilRemovedAsUnused)
{
    intrusive_ptr<CLight> l = CLight::allocate();
    l->refreshAttenuationLookupTable(Driver.get());
    // A plain pointer adds no reference, so it does not disturb the count that decides whether the
    // table is unused. It stays valid after the light lets go, because the manager's entry still
    // holds the texture.
    ITexture* old = l->getAttenuationLookupTable().get();
    l->setAttenuation(core::vector3df(2.0f, 0.0f, 0.0f));
    l->refreshAttenuationLookupTable(Driver.get());
    EXPECT_NE(l->getAttenuationLookupTable().get(), old);
    EXPECT_EQ(l->getAttenuationLookupTable()->getName(), "Att00000002000000000000000000");
    // The entry shared the old table, so the light did not remove it; the driver's sweep does.
    EXPECT_EQ(manager().Collection.size(), 2);
    // Only the old table goes, since nothing but its entry holds it; the new one is also held by
    // the light and stays.
    EXPECT_EQ(manager().Collection.removeUnused(), 1);
    EXPECT_EQ(manager().Collection.getId("Att00000001000000000000000000"),
              CLookupTableManager::SCollection::InvalidId);
}

TEST_F(LightTablesTest, UnfiledTableIsDroppedAndAnUnusedEntryOfItsNameRemoved)
{
    // The light's table was forced out of the manager, so the light is its only holder; a
    // new table has since been filed under the same name. Refreshing drops the light's table
    // and removes that entry unless someone uses it.
    for (bool entryInUse : {true, false}) {
        SCOPED_TRACE(entryInUse ? "entry in use" : "entry unused");
        auto& tables = manager().Collection;
        intrusive_ptr<CLight> l = CLight::allocate();
        l->refreshAttenuationLookupTable(Driver.get());
        const char* name = "Att00000001000000000000000000";
        // The second argument forces the removal; the entry goes although the light still uses the
        // table.
        ASSERT_TRUE(tables.remove(tables.getId(name), true));
        ASSERT_EQ(l->getAttenuationLookupTable()->getReferenceCount(), 1);

        intrusive_ptr<ITexture> refiled = manager().getLookupTable(
            intrusive_ptr<ILookupTableGenerator>(new CAttenautionLookupTableGenerator(1.0f, 0.0f, 0.0f)));
        // With its entry gone the light's table cannot be found again, so the manager built a
        // second one under the same name.
        ASSERT_NE(refiled, l->getAttenuationLookupTable());
        // Dropping this pointer leaves the new entry as the only holder of its table, which is
        // what makes it unused.
        if (!entryInUse)
            refiled.reset();

        // Changes the attenuation so that the refresh has to replace the table; the new one is
        // filed under another name and does not touch the entry being watched.
        l->setAttenuation(core::vector3df(2.0f, 0.0f, 0.0f));
        l->refreshAttenuationLookupTable(Driver.get());
        EXPECT_EQ(l->getAttenuationLookupTable()->getName(), "Att00000002000000000000000000");
        // In use, the entry must still lead to the very same texture; unused, its name must be
        // gone from the collection.
        if (entryInUse)
            EXPECT_EQ(tables.get(tables.getId(name)), refiled);
        else
            EXPECT_EQ(tables.getId(name), CLookupTableManager::SCollection::InvalidId);
        // Both rounds share the fixture's driver, so the tables are cleared before the next one; a
        // leftover entry would be handed to the next light and upset the count of 1 expected after
        // the forced removal.
        l.reset();
        refiled.reset();
        tables.removeAll(true);
    }
}

TEST_F(LightTablesTest, SpotRefreshDropsTheTableAndBuildsNone)
{
    intrusive_ptr<CLight> l = CLight::allocate();
    // Any texture will do as a spot table here, because the light only holds and releases it. The
    // local pointer plays the second holder.
    intrusive_ptr<ITexture> outside = Driver->createTexture("spot", [] {
        STextureDesc d;
        d.Size = core::dimension2d<int>(4, 4);
        return d;
    }());
    ASSERT_TRUE(outside);
    l->setSpotLookupTable(outside);
    l->refreshSpotLookupTable(Driver.get());
    EXPECT_EQ(l->getSpotLookupTable(), outside) << "a table held elsewhere is kept";
    EXPECT_FALSE(l->isSpotLookupTableStale());

    // Lets the count be read after the local pointer is gone. From then on the light alone keeps
    // the texture alive, so this pointer must not be used after the refresh below.
    ITexture* raw = outside.get();
    outside.reset();
    ASSERT_EQ(raw->getReferenceCount(), 1);
    // The earlier refresh cleared the mark, so the falloff is changed to make the spot table stale
    // again.
    l->setFalloff(3.0f);
    l->refreshSpotLookupTable(Driver.get());
    // The light was the only holder this time, so the table is let go, and the refresh puts
    // nothing in its place.
    EXPECT_FALSE(l->getSpotLookupTable());
    EXPECT_FALSE(l->isSpotLookupTableStale());
}

TEST_F(LightTablesTest, ReleasingTheLastReferenceReleasesTheTables)
{
    intrusive_ptr<CLight> l = CLight::allocate();
    l->refreshAttenuationLookupTable(Driver.get());
    intrusive_ptr<ITexture> table = l->getAttenuationLookupTable();
    // The three holders are the light, the manager's entry and the local pointer.
    ASSERT_EQ(table->getReferenceCount(), 3);
    l.reset();
    // Only the light's reference went away; the entry and the local pointer remain, so the end of
    // a light does not remove the table from the manager.
    EXPECT_EQ(table->getReferenceCount(), 2);
}

TEST_F(LightTablesTest, TablesNeverTouchTheTextureManager)
{
    // A texture registered under a table's name must survive the table coming and going.
    const char* name = "Att00000001000000000000000000";
    CTextureManager& textures = *Driver->getTextureManager();
    intrusive_ptr<ITexture> named = textures.addTexture(core::dimension2d<int>(4, 4), name, EPF_A8R8G8B8, false);
    ASSERT_TRUE(named);
    // Counted after the named texture was added, so any later difference comes from the lookup
    // tables.
    const unsigned short count = textures.getTextureCount();

    intrusive_ptr<CLight> l = CLight::allocate();
    l->refreshAttenuationLookupTable(Driver.get());
    ASSERT_TRUE(l->getAttenuationLookupTable());
    EXPECT_NE(l->getAttenuationLookupTable(), named);
    // An invalid id shows that the table was never registered with the texture manager, although
    // it carries the name of a texture that is.
    EXPECT_EQ(l->getAttenuationLookupTable()->getId(), ITexture::InvalidId);
    l->setAttenuation(core::vector3df(5.0f, 0.0f, 0.0f));
    l->refreshAttenuationLookupTable(Driver.get());
    // From here both ways out are taken: the first table was replaced and is swept as unused, and
    // the second goes with removeAll() once the light is released.
    manager().Collection.removeUnused();
    l.reset();
    manager().Collection.removeAll(false);

    EXPECT_EQ(textures.getTextureCount(), count);
    // The name must still lead to the same id, and the id to the same object; an equal count alone
    // would not notice an exchanged texture.
    EXPECT_EQ(textures.getTextureId(name), named->getId());
    EXPECT_EQ(textures.getTexture(named->getId()), named);
}
