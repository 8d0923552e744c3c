/*
 * Pins down how a texture memory pool accounts for bytes, chooses what to evict and lets textures
 * go, then checks the policy selector that supplies pools to a texture manager. The fixture gives
 * each test a fresh 64 KiB pool on top of the manager from its base class. Tests add textures,
 * advance the shared timer so that they age, and then ask for space. Asking for more than is free
 * is what triggers eviction, and age counts from a texture's last use, so the ticks must come
 * between the add or touch and the request.
 */
#include "lumora/video/texture/TextureManagerFixture.h"

#include "lumora/os/Timer.h"
#include "lumora/video/texture/CDefaultTexturePolicySelector.h"
#include "lumora/video/texture/CTextureMemoryPoolManager.h"

namespace {

using namespace lumora::video;
using lumora::core::dimension2d;
using TexturePtr = boost::intrusive_ptr<ITexture>;

constexpr std::uint32_t KiB = 1024;

class TextureMemoryPoolTest : public texmgrtest::TextureManagerTest {
protected:
    // An R8G8B8A8 texture of side x side texels with its CPU copy (side * side * 4 bytes).
    TexturePtr texture(char const* name, int side) { return make(name, side, side, EPF_R8G8B8A8); }

    // Ages pooled textures without real waiting. The timer is static, so what matters is the
    // number of ticks since a texture was last used, not the absolute count. In these tests three
    // ticks are enough to make a texture evictable and two are not.
    static void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            lumora::os::Timer::tick();
    }

    // Built after the base fixture and destroyed before it, so the manager it points to outlives
    // it.
    CTextureMemoryPoolManager pool{64 * KiB, &manager()};
};

TEST_F(TextureMemoryPoolTest, requests_within_the_free_space_evict_nothing)
{
    TexturePtr t = texture("t", 16);
    ASSERT_EQ(t->getRAMSize(), 1 * KiB);
    ASSERT_TRUE(pool.add(t.get()));
    // Makes t old enough to evict, so its survival below shows that the requests needed no
    // eviction, not that t was too fresh.
    ticks(5);
    EXPECT_TRUE(pool.clearSpace(0));
    // Asking for exactly the 63 KiB left is still within the free space; the limit is inclusive.
    EXPECT_TRUE(pool.clearSpace(pool.getSpaceLeft()));
    EXPECT_TRUE(pool.contains(t.get()));
    EXPECT_EQ(pool.getUsed(), 1 * KiB);
    EXPECT_EQ(pool.getSpaceLeft(), 63 * KiB);
}

TEST_F(TextureMemoryPoolTest, eviction_takes_the_smallest_texture_first)
{
    TexturePtr big = texture("big", 32);
    TexturePtr small = texture("small", 16);
    ASSERT_TRUE(pool.add(big.get()));
    ASSERT_TRUE(pool.add(small.get()));
    ticks(3);
    // The two textures use 4 + 1 KiB, leaving 59. A request for 60 is met by dropping the 1 KiB
    // texture alone.
    EXPECT_TRUE(pool.clearSpace(pool.getSpaceLeft() + 1 * KiB));
    EXPECT_FALSE(pool.contains(small.get()));
    EXPECT_TRUE(pool.contains(big.get()));
    EXPECT_EQ(pool.getUsed(), 4 * KiB);

    ASSERT_TRUE(pool.add(small.get()));
    ticks(3);
    // 2 KiB beyond the free space: the small one is not enough, the big one goes too.
    EXPECT_TRUE(pool.clearSpace(pool.getSpaceLeft() + 2 * KiB));
    EXPECT_FALSE(pool.contains(small.get()));
    EXPECT_FALSE(pool.contains(big.get()));
    EXPECT_EQ(pool.getUsed(), 0u);
}

TEST_F(TextureMemoryPoolTest, a_smallest_texture_used_lately_stops_the_eviction)
{
    TexturePtr big = texture("big", 32);
    TexturePtr small = texture("small", 16);
    ASSERT_TRUE(pool.add(big.get()));
    ASSERT_TRUE(pool.add(small.get()));
    ticks(3);
    pool.touch(small.get());
    ticks(2);
    // The big texture is five ticks old and would free 4 KiB, yet it stays: the smallest one,
    // touched two ticks ago, is too fresh and ends the attempt. A failed request leaves both in
    // the pool.
    EXPECT_FALSE(pool.clearSpace(pool.getSpaceLeft() + 1 * KiB));
    EXPECT_TRUE(pool.contains(small.get()));
    EXPECT_TRUE(pool.contains(big.get()));
    ticks(1);
    EXPECT_TRUE(pool.clearSpace(pool.getSpaceLeft() + 1 * KiB));
    EXPECT_FALSE(pool.contains(small.get()));
}

TEST_F(TextureMemoryPoolTest, an_empty_pool_cannot_make_room)
{
    // The whole budget is free, so 64 KiB fits exactly. One byte more fails because there is
    // nothing to evict.
    EXPECT_TRUE(pool.clearSpace(64 * KiB));
    EXPECT_FALSE(pool.clearSpace(64 * KiB + 1));
}

TEST_F(TextureMemoryPoolTest, add_refuses_members_and_textures_that_do_not_fit)
{
    TexturePtr t = texture("t", 16);
    ASSERT_TRUE(pool.add(t.get()));
    EXPECT_FALSE(pool.add(t.get()));
    EXPECT_EQ(pool.getUsed(), 1 * KiB);
    TexturePtr huge = texture("huge", 128); // 64 KiB
    // The texture equals the whole budget, but t already holds 1 KiB, so only 63 KiB are left. The
    // refusal must leave the used count unchanged.
    EXPECT_FALSE(pool.add(huge.get()));
    EXPECT_EQ(pool.getUsed(), 1 * KiB);
    EXPECT_FALSE(pool.add(nullptr));
}

TEST_F(TextureMemoryPoolTest, remove_answers_whether_the_texture_was_in)
{
    TexturePtr a = texture("a", 16);
    TexturePtr b = texture("b", 16);
    ASSERT_TRUE(pool.add(a.get()));
    ASSERT_TRUE(pool.add(b.get()));
    ticks(3);
    // One byte beyond the free space costs one whole texture. Both have the same size and age, so
    // the test asks the pool which one went instead of assuming an order.
    ASSERT_TRUE(pool.clearSpace(pool.getSpaceLeft() + 1));
    ITexture* evicted = pool.contains(a.get()) ? b.get() : a.get();
    EXPECT_FALSE(pool.remove(evicted));
    ITexture* member = evicted == a.get() ? b.get() : a.get();
    EXPECT_TRUE(pool.remove(member));
    EXPECT_EQ(pool.getUsed(), 0u);
}

TEST_F(TextureMemoryPoolTest, unloading_gives_back_exactly_what_was_accounted)
{
    driver->bindable = true;
    manager().Flags = 0x03; // upload, keep the CPU copy
    // A mipmapped texture whose copy holds level 0 only: unloading makes its reported size
    // the whole chain (or nothing, without a copy), never what the pool took.
    STextureDesc desc;
    desc.Size = dimension2d<int>(16, 16);
    desc.Format = EPF_R8G8B8A8;
    desc.HasMipmaps = true;
    TexturePtr t = manager().addTexture("mipmapped", desc, true);
    ASSERT_TRUE(t);
    t->setData(new unsigned char[1 * KiB], true, true);
    manager().bindTexture(t);
    ASSERT_TRUE(t->isBound());
    // Level 0 takes 16 * 16 * 4 = 1024 bytes, while the full chain has 341 texels, or 1364 bytes.
    // Subtracting the size reported after unloading would therefore leave the used count wrong.
    std::uint32_t const accounted = t->getRAMSize();
    ASSERT_TRUE(pool.add(t.get()));
    EXPECT_EQ(pool.getUsed(), accounted);
    EXPECT_TRUE(pool.remove(t.get()));
    EXPECT_EQ(t->getData(), nullptr) << "a bound texture is unloaded";
    EXPECT_FALSE(t->isBound());
    EXPECT_EQ(pool.getUsed(), 0u);
    EXPECT_EQ(pool.getSpaceLeft(), 64 * KiB);

    // The same through eviction.
    t->setData(new unsigned char[1 * KiB], true, true);
    manager().bindTexture(t);
    std::uint32_t const again = t->getRAMSize();
    ASSERT_TRUE(pool.add(t.get()));
    ticks(3);
    EXPECT_TRUE(pool.clearSpace(pool.getSpaceLeft() + 1));
    EXPECT_EQ(t->getData(), nullptr);
    EXPECT_EQ(pool.getUsed(), 0u);
    // Rules out an empty pass: with a size of zero, the used count would be 0 even if nothing had
    // been given back.
    EXPECT_GT(again, 0u);
}

TEST_F(TextureMemoryPoolTest, a_texture_destroyed_in_the_pool_leaves_it)
{
    CDefaultTexturePolicySelector selector(64 * KiB, &manager());
    ITexturePolicy* policy = nullptr;
    {
        // The only counted reference in the test. The pool does not keep the texture alive, so
        // leaving this scope destroys it while it is still a member.
        TexturePtr t = texture("doomed", 16);
        policy = selector.selectPolicy(t);
        t->setPolicy(policy);
        ASSERT_TRUE(policy->add(t.get()));
        EXPECT_EQ(selector.getPolicy()->getPool().getUsed(), 1 * KiB);
    }
    // 0xFFFF is the answer for a name the manager no longer knows.
    EXPECT_EQ(manager().getTextureId("doomed"), 0xFFFF);
    EXPECT_EQ(selector.getPolicy()->getPool().getUsed(), 0u);
}

// The comparator works as a "less than" for a max-heap: true means the first argument sinks below
// the second. Null sinks below any texture, and the stamp is compared before the size.
TEST_F(TextureMemoryPoolTest, heap_order_puts_the_stalest_then_smallest_on_top)
{
    TexturePtr a = texture("a", 16);
    TexturePtr b = texture("b", 32);
    a->setPoolStamp(5);
    b->setPoolStamp(5);
    EXPECT_TRUE(CTextureMemoryPoolManager::heapSort(nullptr, a.get()));
    EXPECT_FALSE(CTextureMemoryPoolManager::heapSort(a.get(), nullptr));
    // Equal stamps: the bigger one orders first, so the smaller rises to the top.
    EXPECT_TRUE(CTextureMemoryPoolManager::heapSort(b.get(), a.get()));
    EXPECT_FALSE(CTextureMemoryPoolManager::heapSort(a.get(), b.get()));
    // b is now the more recently used, so a, with the older stamp 5, stays on top.
    b->setPoolStamp(6);
    EXPECT_TRUE(CTextureMemoryPoolManager::heapSort(b.get(), a.get()));
    EXPECT_FALSE(CTextureMemoryPoolManager::heapSort(a.get(), b.get()));
}

TEST_F(TextureMemoryPoolTest, the_manager_starts_with_the_default_selector_and_a_64_MiB_pool)
{
    auto* selector = dynamic_cast<CDefaultTexturePolicySelector*>(manager().getPolicySelector());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getPolicy()->getPool().getBudget(), 64u * 1024 * 1024);
    TexturePtr a = texture("a", 4);
    TexturePtr b = texture("b", 8);
    ITexturePolicy* policy = selector->selectPolicy(a);
    // Textures of different sizes share one policy, and so one pool and budget.
    EXPECT_EQ(policy, selector->selectPolicy(b));
    EXPECT_EQ(policy->getMipmapCountToSkip(a.get()), 0u);
    EXPECT_FALSE(policy->useOnlySmallSubstitute(a.get()));
    EXPECT_FALSE(policy->addToStreamingQueueOnLoad(a.get()));
    EXPECT_TRUE(policy->useTextureStreaming(a.get()));
    EXPECT_EQ(policy->getMipmapCountForSubstitute(a.get()), 2u);
    EXPECT_EQ(policy->getMipmapNumberForSubstitute(a.get()), 0u);
    EXPECT_FALSE(policy->customSubstitute(a.get()));
}

TEST_F(TextureMemoryPoolTest, replacing_the_selector_detaches_textures_from_the_old_policies)
{
    TexturePtr t = texture("t", 4);
    ITexturePolicy* old = manager().getPolicySelector()->selectPolicy(t);
    t->setPolicy(old);
    manager().setPolicySelector(std::make_unique<CDefaultTexturePolicySelector>(&manager()));
    // The swap must clear the texture's policy pointer, since the policy belonged to the replaced
    // selector. From here on, old must not be dereferenced.
    EXPECT_EQ(t->getPolicy(), nullptr);
    EXPECT_NE(manager().getPolicySelector()->selectPolicy(t), nullptr);
    // Passing null still leaves the manager with a selector, so selectPolicy can be reached
    // afterwards.
    manager().setPolicySelector(nullptr);
    EXPECT_NE(manager().getPolicySelector(), nullptr);
}

} // namespace
