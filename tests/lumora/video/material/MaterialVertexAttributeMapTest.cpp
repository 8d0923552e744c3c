// Per-pass vertex attribute maps of a material renderer.
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialVertexAttributeMap.h"
#include "lumora/video/driver/CVertexStreams.h"

#include "lumora/video/material/MaterialRendererTestSupport.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

using namespace lumora;
using namespace lumora::video;

namespace {

// The enumerator is a bit index, so value 3 gives 8, and several attributes combine with |.
constexpr std::uint32_t bit(E_VERTEX_ATTRIBUTE a) { return 1u << a; }

// A renderer whose techniques have the given pass counts, all passes on one program.
struct Renderer {
    // Builds the renderer without parameters or bindings, as only the number of passes per
    // technique matters here. The first technique is named "first" and all later ones share the
    // name "other".
    explicit Renderer(std::vector<unsigned char> passCounts)
    {
        boost::intrusive_ptr<const IShader> shader(new renderertest::TableShader(3, {}, 0));
        detail::material_renderer_manager::STechniqueList list;
        unsigned n = 0;
        for (unsigned char count : passCounts) {
            // The list keeps earlier pass arrays in place while later ones are added, so the
            // Passes pointers stay valid until allocate has read them.
            Storage.emplace_back(count);
            for (SRenderPass& p : Storage.back())
                p.Shader = shader;
            STechnique t;
            t.Name = core::SSharedString(n++ == 0 ? "first" : "other");
            t.PassCount = count;
            t.Passes = Storage.back().data();
            list.push_back(t);
        }
        Pointer = CMaterialRenderer::allocate(nullptr, 1, "R", list, 0, nullptr, 0, 0, nullptr);
    }
    std::list<std::vector<SRenderPass>> Storage;
    // Open to the tests so that one of them can drop this reference and see who still holds the
    // renderer.
    boost::intrusive_ptr<CMaterialRenderer> Pointer;
};

// The caller gets the only reference to the new map. The reference counts checked below start from
// that 1.
boost::intrusive_ptr<CVertexAttributeMap> mapOf(std::uint32_t attributes)
{
    auto streams = CVertexStreams::allocate(attributes);
    return new CVertexAttributeMap(*streams);
}

// Compares entry by entry, so two separate maps with equal contents count as the same.
bool sameEntries(const CVertexAttributeMap& a, const CVertexAttributeMap& b)
{
    for (unsigned slot = 0; slot < EVA_COUNT; ++slot)
        if (a[slot] != b[slot])
            return false;
    return true;
}

} // namespace

// Slots are numbered through the techniques: with 2 and 3 passes the first technique owns slots 0
// and 1 and the second owns 2 to 4. Technique 1, pass 2 is therefore slot 2 + 2 = 4.
TEST(MaterialVertexAttributeMap, SlotsFollowPassesInTechniqueOrder)
{
    Renderer r({2, 3});
    ASSERT_TRUE(r.Pointer);
    EXPECT_EQ(CMaterialVertexAttributeMap::totalMapCount(*r.Pointer), 5u);
    auto map = CMaterialVertexAttributeMap::allocate(r.Pointer);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->getMapCount(), 5u);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_FALSE(map->getMaps()[i]) << i;

    auto m = mapOf(bit(EVA_NORMAL));
    EXPECT_TRUE(map->set(1, 2, m));
    EXPECT_EQ(map->getMaps()[4].get(), m.get());
    EXPECT_EQ(map->get(1, 2), m.get());
    EXPECT_EQ(map->getSlotIndex(0, 1), 1);
    EXPECT_EQ(map->getSlotIndex(1, 0), 2);
    // One reference is the local variable, the other the slot.
    EXPECT_EQ(m->getReferenceCount(), 2);

    // Replacing a slot lets go of the map it held.
    auto other = mapOf(bit(EVA_COLOR0));
    EXPECT_TRUE(map->set(1, 2, other));
    EXPECT_EQ(m->getReferenceCount(), 1);
    EXPECT_EQ(map->get(1, 2), other.get());
}

TEST(MaterialVertexAttributeMap, PassesTheRendererDoesNotHaveAreRefused)
{
    Renderer r({2, 3});
    auto map = CMaterialVertexAttributeMap::allocate(r.Pointer);
    auto m = mapOf(bit(EVA_NORMAL));
    // Pass 2 of technique 0 is the telling case: simply adding the numbers would give slot 2,
    // which belongs to technique 1, so the pass must be checked against its own technique. The
    // others go one past the last pass, one past the last technique, and to the largest value the
    // type holds.
    const struct {
        unsigned char technique, pass;
    } cases[] = {{0, 2}, {1, 3}, {2, 0}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.technique) << "/" << int(c.pass));
        EXPECT_FALSE(map->set(c.technique, c.pass, m));
        EXPECT_EQ(map->get(c.technique, c.pass), nullptr);
        EXPECT_EQ(map->getSlotIndex(c.technique, c.pass), -1);
    }
    // A refused set must not keep a reference to the map it was offered.
    EXPECT_EQ(m->getReferenceCount(), 1);
    for (unsigned i = 0; i < map->getMapCount(); ++i)
        EXPECT_FALSE(map->getMaps()[i]) << i;
}

TEST(MaterialVertexAttributeMap, StreamsGiveEverySlotItsOwnMap)
{
    Renderer r({1, 2});
    boost::intrusive_ptr<const CVertexStreams> streams = CVertexStreams::allocate(bit(EVA_TEXCOORD0) | bit(EVA_NORMAL));
    auto map = CMaterialVertexAttributeMap::allocate(r.Pointer, streams);
    ASSERT_EQ(map->getMapCount(), 3u);
    const CVertexAttributeMap expected(*streams);
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(map->getMaps()[i]) << i;
        EXPECT_TRUE(sameEntries(*map->getMaps()[i], expected)) << i;
        // A count of 1 means that only the slot holds the map; a map shared between slots would
        // show more.
        EXPECT_EQ(map->getMaps()[i]->getReferenceCount(), 1) << i;
    }
    EXPECT_NE(map->getMaps()[0].get(), map->getMaps()[1].get());
}

TEST(MaterialVertexAttributeMap, ShallowClonesShareMapsDeepClonesCopyThem)
{
    Renderer r({2, 3});
    auto map = CMaterialVertexAttributeMap::allocate(r.Pointer);
    auto a = mapOf(bit(EVA_NORMAL));
    auto b = mapOf(bit(EVA_COLOR0) | bit(EVA_TEXCOORD1));
    map->set(0, 0, a);
    map->set(1, 1, b);

    auto shallow = map->clone(false);
    ASSERT_TRUE(shallow);
    EXPECT_EQ(shallow->getMaterialRenderer(), r.Pointer);
    EXPECT_EQ(shallow->get(0, 0), a.get());
    EXPECT_EQ(shallow->get(1, 1), b.get());
    // Three holders: the local variable, the slot of the original and the slot of the shallow
    // clone.
    EXPECT_EQ(a->getReferenceCount(), 3);
    EXPECT_EQ(b->getReferenceCount(), 3);

    auto deep = map->clone(true);
    ASSERT_TRUE(deep);
    ASSERT_NE(deep->get(0, 0), nullptr);
    EXPECT_NE(deep->get(0, 0), a.get());
    EXPECT_TRUE(sameEntries(*deep->get(0, 0), *a));
    EXPECT_TRUE(sameEntries(*deep->get(1, 1), *b));
    // A deep clone leaves an empty slot empty.
    EXPECT_EQ(deep->get(0, 1), nullptr);
    // The count stays at 3 because the deep clone made its own map and took no reference to this
    // one.
    EXPECT_EQ(a->getReferenceCount(), 3);

    shallow.reset();
    EXPECT_EQ(a->getReferenceCount(), 2);
    EXPECT_EQ(b->getReferenceCount(), 2);
}

TEST(MaterialVertexAttributeMap, TheLastMapHoldsTheRendererUntilItGoes)
{
    Renderer r({1});
    // A raw pointer, so that watching the count does not change it. It must not be used once the
    // map is reset, since the renderer is gone by then.
    CMaterialRenderer* renderer = r.Pointer.get();
    auto map = CMaterialVertexAttributeMap::allocate(r.Pointer);
    auto m = mapOf(bit(EVA_NORMAL));
    map->set(0, 0, m);
    // Held by r.Pointer and by the map.
    EXPECT_EQ(renderer->getReferenceCount(), 2);
    r.Pointer.reset();
    // The map keeps the renderer alive on its own.
    EXPECT_EQ(renderer->getReferenceCount(), 1);
    EXPECT_EQ(map->getMaterialRenderer()->getTechniqueCount(), 1);
    map.reset();
    // Its slot let go of the attribute map; the renderer went with the block (ASan would report
    // a leak otherwise).
    EXPECT_EQ(m->getReferenceCount(), 1);
}

// Both forms of allocate return an empty pointer for a null renderer, even when streams are
// supplied.
TEST(MaterialVertexAttributeMap, NoRendererGivesNoMap)
{
    EXPECT_FALSE(CMaterialVertexAttributeMap::allocate(nullptr));
    EXPECT_FALSE(CMaterialVertexAttributeMap::allocate(nullptr, CVertexStreams::allocate(bit(EVA_NORMAL))));
}
