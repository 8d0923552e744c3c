/*
 * Checks how the null driver's shader manager registers, numbers, sweeps and reloads placeholder
 * programs. A program enters the registry by name through createShader or loadShader, and the id
 * it is filed under is also its hash. The fixture tests run with a null host, while the last one
 * uses a file world so that a program can be written and loaded again. Handles decide lifetime: a
 * program that only the registry still holds disappears at the next driver sweep.
 */
#include "lumora/video/shader/ShaderTestSupport.h"

#include "lumora/io/CAttributes.h"
#include "lumora/video/shader/CNullShader.h"
#include "lumora/video/shader/CNullShaderManager.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::video;

namespace {

struct NullShaders : ::testing::Test {
    // The cast picks the constructor. The driver can also be built from an IVideoDriver pointer,
    // as the first test does, so the type of the null has to be spelled out.
    boost::intrusive_ptr<CNullDriver> driver{new CNullDriver(static_cast<lumora::video::IDriverHost*>(nullptr))};
    // The downcast is unchecked. It rests on the manager really being a CNullShaderManager, which
    // the first test proves with a dynamic_cast.
    CNullShaderManager& manager() { return *static_cast<CNullShaderManager*>(driver->getShaderManager()); }
};

} // namespace

TEST_F(NullShaders, NullDriverOwnsAnInitialisedNullManager)
{
    auto* m = dynamic_cast<CNullShaderManager*>(driver->getShaderManager());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getDriver(), driver.get());
    EXPECT_EQ(m->getShaderSearchPaths(), (std::vector<std::string>{"."}));

    // A null driver beside another has a manager of its own.
    boost::intrusive_ptr<CNullDriver> beside(new CNullDriver(static_cast<IVideoDriver*>(driver.get())));
    ASSERT_NE(beside->getShaderManager(), nullptr);
    EXPECT_NE(beside->getShaderManager(), driver->getShaderManager());
    EXPECT_EQ(beside->getShaderManager()->getDriver(), beside.get());
}

TEST_F(NullShaders, SameNameGivesTheSameProgram)
{
    auto a = manager().createShader("Pink Bad Shader");
    auto b = manager().createShader("Pink Bad Shader");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // The second request found the existing entry instead of adding one under the same name.
    EXPECT_EQ(manager().size(), 1);
    EXPECT_EQ(manager().getId("Pink Bad Shader"), a->getID());
}

TEST_F(NullShaders, ProgramHashIsItsIdAndItReadsPositions)
{
    boost::intrusive_ptr<IShader> programs[] = {manager().createShader("a"), manager().createShader("b"),
                                                manager().createShader("c")};
    // Ids are handed out from 0 in order of creation, so "a", "b" and "c" must get 0, 1 and 2, the
    // same as their array positions.
    for (std::uint16_t i = 0; i < 3; ++i) {
        auto* p = dynamic_cast<CNullShader*>(programs[i].get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getID(), i);
        EXPECT_EQ(p->getHashValue(), i);
        EXPECT_EQ(p->getShaderSize(), 0u);
        EXPECT_EQ(p->getVertexAttributeMask(), 1u);
        EXPECT_EQ(p->getDriver(), driver.get());
        EXPECT_EQ(p->getParameterCount(ESS_VERTEX), 0);
        // With no parameters, index 0 is already past the end, and 0xFFFF is the answer for no
        // such parameter.
        EXPECT_EQ(p->getParameterID(ESPT_CONSTANT, ESS_VERTEX, 0), 0xFFFF);
    }
}

TEST_F(NullShaders, EmptyProgramHasIdZeroAndNoMask)
{
    // The given name is dropped and nothing is registered, so id 0 here does not mean the program
    // sits in slot 0.
    auto empty = manager().createEmptyShader("ignored");
    auto* p = dynamic_cast<CNullShader*>(empty.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getName(), "");
    EXPECT_EQ(p->getID(), 0);
    EXPECT_EQ(p->getVertexAttributeMask(), 0u);
    EXPECT_EQ(p->getHashValue(), 0u);
    EXPECT_EQ(manager().size(), 0);
}

TEST_F(NullShaders, NullProgramSerialisesEmptyStagesAndReadsItsNameBack)
{
    auto program = manager().createShader("glow");
    boost::intrusive_ptr<io::IAttributes> a(new io::CAttributes());
    program->serializeAttributes(a.get());
    for (const char* stage : {"Stage 0", "Stage 1"}) {
        // Each stage is a group of its own. Without the pop, the next stage and the mask would be
        // looked up inside this one.
        a->push(stage);
        EXPECT_EQ(a->getInt("ParameterCount"), 0) << stage;
        a->pop();
    }
    EXPECT_EQ(a->getInt("VertexAttributeMask"), 1);

    auto empty = manager().createEmptyShader(nullptr);
    // The target starts with no name and mask 0, so both values checked below can only come from
    // the attributes.
    empty->deserializeAttributes(a.get());
    EXPECT_EQ(empty->getName(), "glow");
    EXPECT_EQ(empty->getVertexAttributeMask(), 1u);
}

TEST_F(NullShaders, DriverSweepReleasesProgramsNobodyHolds)
{
    auto kept = manager().createShader("kept");
    // The returned handle dies at the end of this statement, which leaves the registry as the only
    // holder.
    manager().createShader("loose");
    EXPECT_EQ(manager().size(), 2);
    driver->removeUnused();
    EXPECT_EQ(manager().size(), 1);
    EXPECT_EQ(manager().createShader("kept"), kept);
}

TEST(NullShaderFiles, LoadedProgramHashesToItsRegistryId)
{
    shadertest::FileWorld world;
    boost::intrusive_ptr<CNullDriver> driver(new CNullDriver(world.device.get()));
    auto& manager = *static_cast<CNullShaderManager*>(driver->getShaderManager());
    // Takes id 0, so the loaded program must land on 1. That differs from the 9 given to the
    // program that is written, so an id carried over from it would show.
    auto first = manager.createShader("first");
    boost::intrusive_ptr<CNullShader> described(new CNullShader(9, "described", driver.get()));
    ASSERT_TRUE(manager.serializeShader(described, "described"));

    ASSERT_TRUE(manager.loadShader("described.shd"));
    const std::uint16_t id = manager.getId("described");
    ASSERT_EQ(id, 1);
    auto* loaded = dynamic_cast<CNullShader*>(manager.get(id).get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getID(), id);
    EXPECT_EQ(loaded->getHashValue(), id);
    EXPECT_EQ(loaded->getVertexAttributeMask(), 1u);
}
