// The built-in material types from the default effects database that vnlsdb writes, the
// shared instances and the free names of the renderer collection.
#include "EffectTestSupport.h"

#include "lumora/core/getStrings.h"
#include "lumora/io/CAttributes.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "vntools/LsdbDefaultEffects.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace effecttest {
namespace {

// Every test finds the default effects database already written to the temporary data folder. The
// fixture constructor has made the driver and factory by the time SetUp runs, and a failed ASSERT
// here keeps the test body from running.
class BuiltInTest : public EffectTest {
protected:
    void SetUp() override { ASSERT_TRUE(lsdb::WriteDefaultEffects(Data.Path())); }
};

TEST_F(BuiltInTest, FirstRequestBuildsEveryTypeButThePlaceholder)
{
    // The placeholder itself gets 0xFFFF, the id for no renderer. This is the test's only create
    // call, so the ids found in the loop must come from it.
    EXPECT_EQ(Manager().createMaterialRenderer(EMT_TODO, &Factory), 0xFFFF);
    std::set<unsigned short> ids;
    for (unsigned t = 0; t < EMT_COUNT; ++t) {
        const auto type = static_cast<E_MATERIAL_TYPE>(t);
        const unsigned short id = Manager().getBuiltInRendererId(type);
        if (type == EMT_TODO) {
            EXPECT_EQ(id, 0xFFFF);
            continue;
        }
        ASSERT_NE(id, 0xFFFF) << core::getString(type);
        EXPECT_STREQ(Manager().get(id)->getName(), core::getString(type));
        EXPECT_EQ(Manager().getProperties(id).BuiltInType, t);
        ids.insert(id);
    }
    // The set drops duplicates, so two types sharing one renderer would give fewer than 17. A
    // further type with its own renderer needs a higher number here.
    EXPECT_EQ(ids.size(), 17u);
    // gtest evaluates the streamed part only on failure, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(Log->at(ELL_ERROR).empty()) << Log->at(ELL_ERROR).front();
}

TEST_F(BuiltInTest, RemovedBuiltInIsBuiltAgainAlone)
{
    const unsigned short blend = Manager().createMaterialRenderer(EMT_UNLIT_TEXTURED_BLEND, &Factory);
    const unsigned short plain = Manager().getBuiltInRendererId(EMT_UNLIT_TEXTURED);
    ASSERT_NE(blend, 0xFFFF);
    ASSERT_TRUE(Manager().remove(blend));
    // The type must lose its id on removal; a stale one would keep the next request from building
    // the renderer again.
    EXPECT_EQ(Manager().getBuiltInRendererId(EMT_UNLIT_TEXTURED_BLEND), 0xFFFF);
    const unsigned short again = Manager().createMaterialRenderer(EMT_UNLIT_TEXTURED_BLEND, &Factory);
    ASSERT_NE(again, 0xFFFF);
    EXPECT_STREQ(Manager().get(again)->getName(), "Unlit Textured Blend");
    EXPECT_EQ(Manager().getBuiltInRendererId(EMT_UNLIT_TEXTURED), plain) << "the others keep theirs";
}

TEST_F(BuiltInTest, InstancesNewAndShared)
{
    boost::intrusive_ptr<CMaterial> a = Manager().createMaterialInstance(EMT_UNLIT_NON_TEXTURED, &Factory);
    boost::intrusive_ptr<CMaterial> b = Manager().createMaterialInstance(EMT_UNLIT_NON_TEXTURED, &Factory);
    ASSERT_TRUE(a);
    EXPECT_NE(a, b) << "a fresh instance per request";
    EXPECT_EQ(a->getMaterialRenderer(), b->getMaterialRenderer());
    EXPECT_FALSE(Manager().createMaterialInstance(EMT_TODO, &Factory));

    // No call asked for this type: the request for EMT_UNLIT_NON_TEXTURED above built it along
    // with the others.
    const unsigned short id = Manager().getBuiltInRendererId(EMT_UNLIT_NON_TEXTURED_BLEND);
    boost::intrusive_ptr<CMaterial> shared = Manager().getMaterialInstance(id, false);
    ASSERT_TRUE(shared);
    // The 3 is a mark: it must survive the plain request and be cleared by the one whose second
    // argument is true.
    shared->getState().Technique = 3;
    EXPECT_EQ(Manager().getMaterialInstance(id, false), shared);
    EXPECT_EQ(shared->getState().Technique, 3);
    // The reset works on the same object, so whoever already holds the instance sees its state
    // change.
    EXPECT_EQ(Manager().getMaterialInstance(id, true), shared);
    EXPECT_EQ(shared->getState().Technique, 0) << "reset";
    EXPECT_FALSE(Manager().getMaterialInstance(0xFFFF, false));

    // Held by a user: kept.
    Manager().clearUnusedInstance(id);
    EXPECT_EQ(Manager().getProperties(id).SharedInstance, shared);
    // The renderer used by another material: kept too.
    boost::intrusive_ptr<CMaterialRenderer> renderer = Manager().get(id);
    shared.reset();
    boost::intrusive_ptr<CMaterial> other = CMaterial::allocate(renderer);
    // The local pointer was needed to allocate the other material. It is dropped before the call
    // so that the material alone accounts for the renderer's outside use.
    renderer.reset();
    Manager().clearUnusedInstance(id);
    EXPECT_TRUE(Manager().getProperties(id).SharedInstance);
    other.reset();
    Manager().clearUnusedInstances();
    EXPECT_FALSE(Manager().getProperties(id).SharedInstance) << "nothing else uses the two";
}

TEST_F(BuiltInTest, UniqueNamesAreFreeAndOfTheAlphabet)
{
    Manager().createMaterialRenderer(EMT_UNLIT_TEXTURED, &Factory);
    const std::regex pattern("Batch_[0-9A-Za-z]{10}");
    // Names are compared with the registered ones, not with each other, since none of the twenty
    // is registered here.
    for (int i = 0; i < 20; ++i) {
        const std::string name = Manager().getUniqueName("Batch");
        EXPECT_TRUE(std::regex_match(name, pattern)) << name;
        EXPECT_EQ(Manager().getId(name.c_str()), 0xFFFF);
    }
}

TEST_F(BuiltInTest, SerialisedMaterialNamesTheLoadedDatabaseOfItsEffect)
{
    boost::intrusive_ptr<CMaterial> m = Manager().createMaterialInstance(EMT_UNLIT_TEXTURED, &Factory);
    ASSERT_TRUE(m);
    boost::intrusive_ptr<io::CAttributes> closed(new io::CAttributes());
    m->serializeAttributes(closed.get(), nullptr);
    EXPECT_EQ(closed->getString("LSDB File"), "") << "the database is no longer loaded";
    // This object must outlive the second serialisation, because the file name is found only while
    // the effect's database is loaded.
    const CColladaDatabase effects("DefaultEffects.lsdb");
    ASSERT_TRUE(effects.isLoaded());
    boost::intrusive_ptr<io::CAttributes> open(new io::CAttributes());
    m->serializeAttributes(open.get(), nullptr);
    EXPECT_EQ(open->getString("LSDB File"), effects.getFileName());
    EXPECT_EQ(open->getString("Material Renderer"), "Unlit Textured");
}

// Based on EffectTest rather than BuiltInTest, so no default effects are written. The caller still
// gets a usable id, and the failure shows only in the log.
TEST_F(EffectTest, WithoutTheDefaultEffectsTheNullDriverStillAnswers)
{
    // Every effect is missing: the default factory answers the null renderer for all of them.
    const unsigned short id = Manager().createMaterialRenderer(EMT_UNLIT_TEXTURED, nullptr);
    ASSERT_NE(id, 0xFFFF);
    EXPECT_STREQ(Manager().get(id)->getName(), "NULL");
    EXPECT_TRUE(Log->has(ELL_ERROR, "Effect \"Unlit Textured\" not found in databease"));
}

} // namespace
} // namespace effecttest
