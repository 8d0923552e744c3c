/*
 * Checks that the look-up table manager turns generators into textures and shares them by hash
 * name. A request refreshes the generator's name if it is flagged out of date, then either returns
 * the texture filed under that name or generates 512 floats for a new one. Each entry holds its
 * texture and the generator that made it, and the cases follow those references through reuse,
 * removal and the manager's end. A generator that counts its calls shows which of these steps were
 * taken.
 */
#include "lumora/video/texture/CAttenautionLookupTableGenerator.h"
#include "lumora/video/texture/CLookupTableManager.h"
#include "lumora/video/texture/CPowLookupTableGenerator.h"
#include "lumora/video/texture/ITexture.h"

#include "lumora/video/texture/LookupTableTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace lumora::video;
using boost::intrusive_ptr;

namespace {

// A power curve that counts what the manager asks of it.
class CCountingGenerator : public CPowLookupTableGenerator {
public:
    explicit CCountingGenerator(float exponent, int layout = 0) : CPowLookupTableGenerator(exponent, layout) {}
    // The overrides count the call and pass it on unchanged, so tables and names are those of the
    // plain power curve.
    void generate(float* values, unsigned count) override
    {
        ++Generated;
        LastCount = count;
        CPowLookupTableGenerator::generate(values, count);
    }
    void updateHashName() override
    {
        ++NameUpdates;
        CPowLookupTableGenerator::updateHashName();
    }
    int Generated = 0;
    int NameUpdates = 0;
    unsigned LastCount = 0;
};

class LookupTableManagerTest : public ::testing::Test {
protected:
    // The driver is declared ahead of the manager because the manager is built from its pointer.
    // Members are destroyed in reverse order, so the driver also outlives the manager.
    intrusive_ptr<videotest::TestDriver> Driver = videotest::makeLookupTableDriver();
    CLookupTableManager Manager{Driver.get()};

    static intrusive_ptr<CCountingGenerator> counting(float exponent, int layout = 0)
    {
        return intrusive_ptr<CCountingGenerator>(new CCountingGenerator(exponent, layout));
    }
};

} // namespace

TEST_F(LookupTableManagerTest, EqualGeneratorsShareOneTextureBuiltOnce)
{
    auto first = counting(2.0f);
    auto second = counting(2.0f);
    intrusive_ptr<ITexture> a = Manager.getLookupTable(first);
    ASSERT_TRUE(a);
    intrusive_ptr<ITexture> b = Manager.getLookupTable(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first->Generated, 1);
    EXPECT_EQ(second->Generated, 0) << "a shared table is not generated again";
    EXPECT_EQ(Manager.Collection.size(), 1);
    // The entry keeps the generator that made it, not the later one.
    const unsigned short id = Manager.Collection.getId("Pow0000000200");
    ASSERT_NE(id, CLookupTableManager::SCollection::InvalidId);
    EXPECT_EQ(Manager.Collection.getProperties(id).Generator, first);
    // The single reference left is the test's own, so nothing of the second request was stored.
    EXPECT_EQ(second->getReferenceCount(), 1) << "the second generator is not kept";
}

TEST_F(LookupTableManagerTest, NamesDecideSharingEvenWhenTablesWouldDiffer)
{
    // 2.0 and 2.9 truncate to the same name; layouts 0 and 1 do not.
    auto whole = counting(2.0f);
    // The exponent 2.9 is cut to 2 in the name, so this request gets the table made for 2.0
    // although its own values would differ. Anything that must tell such curves apart has to do so
    // in the name.
    auto fraction = counting(2.9f);
    auto otherLayout = counting(2.0f, 1);
    intrusive_ptr<ITexture> a = Manager.getLookupTable(whole);
    EXPECT_EQ(Manager.getLookupTable(fraction), a);
    intrusive_ptr<ITexture> c = Manager.getLookupTable(otherLayout);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->getName(), "Pow0000000201");
    EXPECT_EQ(Manager.Collection.size(), 2);
}

TEST_F(LookupTableManagerTest, UpToDateNameIsUsedWithoutRebuilding)
{
    auto g = counting(3.0f);
    g->updateHashName();
    // Clearing the flag by hand tells the manager that the name is current. The count of 1 then
    // has to stay as it is through the request, which uses the name as it stands.
    g->setHashNameOutOfDate(false);
    ASSERT_EQ(g->NameUpdates, 1);
    intrusive_ptr<ITexture> t = Manager.getLookupTable(g);
    ASSERT_TRUE(t);
    EXPECT_EQ(g->NameUpdates, 1);
    EXPECT_EQ(t->getName(), "Pow0000000300");

    auto fresh = counting(4.0f);
    Manager.getLookupTable(fresh);
    EXPECT_EQ(fresh->NameUpdates, 1);
    EXPECT_FALSE(fresh->isHashNameOutOfDate()) << "the manager clears the flag after updating";
}

TEST_F(LookupTableManagerTest, TableIsA1DFloatTextureHoldingTheGeneratedValues)
{
    auto g = counting(2.0f);
    intrusive_ptr<ITexture> t = Manager.getLookupTable(g);
    ASSERT_TRUE(t);
    EXPECT_EQ(g->LastCount, 512u);
    EXPECT_EQ(t->getType(), ETT_1D);
    EXPECT_EQ(static_cast<int>(t->getPixelFormat()), 41);
    EXPECT_EQ(t->getLayout(), ETL_LINEAR);
    EXPECT_EQ(t->getWidth(), 512);
    EXPECT_EQ(t->getHeight(), 1);
    EXPECT_EQ(t->getDepth(), 1u);
    EXPECT_EQ(t->getMipmapCount(), 1);
    EXPECT_FALSE(t->isRenderTarget());
    EXPECT_TRUE(t->ownsData());
    // 512 entries of four bytes each make 2048.
    EXPECT_EQ(t->getRAMSize(), 2048u);

    std::vector<float> expected(512);
    // The same curve is generated directly into a buffer. Both runs do the same arithmetic on the
    // same input, so the bytes can be compared exactly, with no tolerance.
    CPowLookupTableGenerator(2.0f).generate(expected.data(), 512);
    ASSERT_NE(t->getData(), nullptr);
    EXPECT_EQ(std::memcmp(t->getData(), expected.data(), 2048), 0);
}

TEST_F(LookupTableManagerTest, TableOfAGeneratorThatWritesNothingHoldsZeros)
{
    // The base generator leaves the table alone; the texture (which writers can save) must not
    // carry whatever the heap held before.
    for (int round = 0; round < 2; ++round) {
        // Blocks of the table's size are filled with 0xA5 and freed, so that the allocation for
        // the texture is likely to get one of them back. Memory left uncleared would then show up
        // as 0xA5 instead of 0.
        std::vector<unsigned char*> junk;
        for (int i = 0; i < 8; ++i) {
            junk.push_back(new unsigned char[2048]);
            std::memset(junk.back(), 0xA5, 2048);
        }
        for (unsigned char* j : junk)
            delete[] j;
        intrusive_ptr<ILookupTableGenerator> g(new ILookupTableGenerator(round));
        intrusive_ptr<ITexture> t = Manager.getLookupTable(g);
        ASSERT_TRUE(t);
        ASSERT_NE(t->getData(), nullptr);
        const auto* data = static_cast<const unsigned char*>(t->getData());
        EXPECT_EQ(std::vector<unsigned char>(data, data + 2048), std::vector<unsigned char>(2048, 0));
        // The removal must be forced because t still holds the texture. The base generator gives
        // no name of its own in either round, so without it the second round would be handed the
        // first round's texture.
        Manager.Collection.removeAll(true);
    }
}

TEST_F(LookupTableManagerTest, RemovingUnusedKeepsTablesHeldElsewhere)
{
    auto keptGen = counting(2.0f);
    auto droppedGen = counting(5.0f);
    intrusive_ptr<ITexture> kept = Manager.getLookupTable(keptGen);
    // The returned pointer is a temporary that ends with this statement, which leaves the manager
    // as the only holder. The plain pointer is checked for null and not used after the removal.
    ITexture* dropped = Manager.getLookupTable(droppedGen).get();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(droppedGen->getReferenceCount(), 2) << "held by the test and the entry";

    // The result is the number of entries removed: the table for 5.0 goes, while the one for 2.0
    // stays because the test holds it.
    EXPECT_EQ(Manager.Collection.removeAll(false), 1);
    EXPECT_EQ(Manager.Collection.size(), 1);
    EXPECT_NE(Manager.Collection.getId("Pow0000000200"), CLookupTableManager::SCollection::InvalidId);
    EXPECT_EQ(Manager.Collection.getId("Pow0000000500"), CLookupTableManager::SCollection::InvalidId);
    EXPECT_EQ(droppedGen->getReferenceCount(), 1) << "removing the entry releases its generator";

    // Asked again, the table is built anew.
    auto again = counting(5.0f);
    intrusive_ptr<ITexture> rebuilt = Manager.getLookupTable(again);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(again->Generated, 1);
    EXPECT_EQ(Manager.getLookupTable(keptGen), kept);
}

TEST_F(LookupTableManagerTest, RemovalByNameWithoutForceRefusesATableInUse)
{
    auto g = counting(2.0f);
    intrusive_ptr<ITexture> held = Manager.getLookupTable(g);
    auto& tables = Manager.Collection;
    const unsigned short id = tables.getId(held->getName().c_str());
    EXPECT_FALSE(tables.remove(id, false));
    EXPECT_EQ(tables.get(id), held);
    // Once the test lets go, only the manager's reference is left, and the same unforced call that
    // was refused now succeeds.
    held.reset();
    EXPECT_TRUE(tables.remove(id, false));
    EXPECT_EQ(tables.size(), 0);
}

TEST_F(LookupTableManagerTest, TablesOutliveTheManagerWhileHeld)
{
    intrusive_ptr<ITexture> held;
    {
        // The inner manager is destroyed at the end of the block and gives up its references. The
        // table for 7.0 lives on through held, so its count drops to exactly 1.
        CLookupTableManager local(Driver.get());
        held = local.getLookupTable(counting(7.0f));
        local.getLookupTable(counting(8.0f));
        ASSERT_TRUE(held);
    }
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_EQ(held->getName(), "Pow0000000700");
}

TEST_F(LookupTableManagerTest, NullGeneratorOrDriverGivesNoTable)
{
    EXPECT_FALSE(Manager.getLookupTable(nullptr));
    CLookupTableManager noDriver(nullptr);
    auto g = counting(2.0f);
    EXPECT_FALSE(noDriver.getLookupTable(g));
    // With no driver the request has to fail before generating, so the counter stays at 0 and no
    // entry is filed.
    EXPECT_EQ(g->Generated, 0);
    EXPECT_EQ(noDriver.Collection.size(), 0);
}
