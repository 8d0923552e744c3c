/*
 * Takes materials through their life against a small renderer: allocation, cloning, reset, choice
 * of technique, reading and writing of attributes, release and destruction. The fixture gives the
 * renderer default values that new materials copy, and the tests change one side to tell copied
 * values from shared ones. Who holds what is read from reference counts, mostly of the default
 * texture, and from a driver that notes the materials being destroyed. Tests that need another
 * shape build their own renderer, such as one without parameters or one made through the renderer
 * manager.
 */
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/core/CMatrix4.h"
#include "lumora/core/CProcessBufferHeap.h"
#include "lumora/thread/ThisThread.h"
#include "lumora/io/CAttributes.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/video/texture/CTextureManager.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include "materialseeds/MaterialSeeds.h"

#include "lumora/video/material/MaterialTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using detail::Matrix;
using detail::TexturePtr;
using materialtest::PassDesc;

namespace {

// A driver that records the materials that tell it they go.
class RecordingDriver : public videotest::TestDriver {
public:
    // The recorded pointers serve only for comparing addresses. The materials are gone when a test
    // looks at them, so they must not be followed.
    void onMaterialDestroyed(CMaterial* material) override { destroyed.push_back(material); }
    // Makes the manager's map current, as choosing a loaded technique map does.
    void useTechniqueMap(const unsigned char* const* map)
    {
        // getTechnique consults this map. Null means that no map is in force and a material draws
        // with its own technique.
        CurrentTechniqueMap = map;
    }
    std::vector<CMaterial*> destroyed;
};

// A root scene node whose material cache a test can fill and inspect.
class TestRootNode : public collada::CRootSceneNode {
public:
    // The entry holds a counted reference, and setRootSceneNode gives the material the way back to
    // the node, which a release needs to find that entry. Setting the link without the entry makes
    // the "not listed" case of the release test.
    void list(const boost::intrusive_ptr<CMaterial>& material)
    {
        Materials.push_back({nullptr, material});
        material->setRootSceneNode(this);
    }
    std::size_t listed() const { return Materials.size(); }
};

// Offers a renderer with a texture, a colour, a matrix and a two-element scale. Its techniques are
// numbered in the order they are added: base is 0, lit is 1 and twice is 2.
class Material : public ::testing::Test {
protected:
    Material()
    {
        driver->enable(EVDF_TEXTURE_CUBE_MAP);
        diffuse = builder.param("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D);
        tint = builder.param("tint", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4);
        world = builder.param("world", ESPT_CONSTANT, ESPVT_FLOAT4X4);
        scale = builder.param("scale", ESPT_SHININESS, ESPVT_FLOAT, 2);
        builder.technique("base", {PassDesc{3}});
        builder.technique("lit", {PassDesc{4}});
        builder.technique("twice", {PassDesc{5}, PassDesc{6}});
        // Defaults are set after the renderer is built, since they live in its own value block,
        // and before a test allocates a material, since the material copies them at that moment.
        renderer = builder.build(driver.get(), "Stone");
        texture = makeTexture("wall");
        // Defaults: a texture, a colour and a translation.
        EXPECT_TRUE(renderer->setParameter(diffuse, 0u, texture));
        EXPECT_TRUE(renderer->setParameter(tint, 0u, core::vector4df(0.5f, 0.25f, 1.0f, 1.0f)));
        // The translation sets this matrix apart from identity, so a default that gets lost on the
        // way shows up.
        Matrix m;
        m.setTranslation(core::vector3df(1, 2, 3));
        EXPECT_TRUE(renderer->setParameter(world, 0u, m));
    }

    TexturePtr makeTexture(const char* name)
    {
        return driver->createTexture(name, videotest::desc2D(4, 4, EPF_L8A8, false));
    }

    // A failed read is reported as a test failure, and the caller then goes on with the
    // default-built vector.
    static core::vector4df tintOf(const CMaterial& m, unsigned short id)
    {
        core::vector4df v;
        EXPECT_TRUE(m.getParameter(id, 0u, v));
        return v;
    }

    // At the parameter's offset the block holds a pointer, not the matrix itself. Different
    // results for two materials mean separate matrices; equal ones would mean that a write through
    // one also changes the other.
    static const void* cellOf(const CMaterial& m, unsigned short world)
    {
        return detail::loadPointer<void>(m.getParameterBlock() + m.getParameterDef(world)->index);
    }

    // Declared first, so it exists before the constructor body uses it and is released after the
    // renderer and texture members.
    boost::intrusive_ptr<RecordingDriver> driver{new RecordingDriver()};
    materialtest::RendererBuilder builder;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    TexturePtr texture;
    unsigned short diffuse = 0, tint = 0, world = 0, scale = 0;
};

TEST_F(Material, new_material_starts_dirty_with_the_renderer_defaults)
{
    // Taken when the fixture and the renderer's defaults already hold the texture, so later
    // differences count only what the test adds.
    const int textureRefs = texture->getReferenceCount();
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "brick");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getReferenceCount(), 1);
    EXPECT_EQ(m->getState().Technique, 0);
    // Both dirty bytes start with all bits set, so nothing counts as up to date in a new material.
    EXPECT_EQ(m->getState().ParametersDirty, 0xFF);
    EXPECT_EQ(m->getState().HashCodesDirty, 0xFF);
    EXPECT_EQ(m->getState().TechniqueMapSlot, 0);
    EXPECT_STREQ(m->getName(), "brick");
    EXPECT_EQ(m->getMaterialRenderer(), renderer);
    EXPECT_EQ(tintOf(*m, tint), core::vector4df(0.5f, 0.25f, 1.0f, 1.0f));
    TexturePtr t;
    ASSERT_TRUE(m->getParameter(diffuse, 0u, t));
    EXPECT_EQ(t, texture);
    // The pointer that was read out holds a reference of its own, which must go before the count
    // is compared.
    t.reset();
    // One more reference per material made from defaults holding the texture.
    EXPECT_EQ(texture->getReferenceCount(), textureRefs + 1);
    boost::intrusive_ptr<CMaterial> second = CMaterial::allocate(renderer, nullptr);
    EXPECT_EQ(texture->getReferenceCount(), textureRefs + 2);
    // A null name stays null and does not turn into an empty string.
    EXPECT_EQ(second->getName(), nullptr);
    // The matrix lives in a cell of the material's own.
    EXPECT_NE(cellOf(*m, world), nullptr);
    EXPECT_NE(cellOf(*m, world), cellOf(*second, world));
    Matrix read;
    ASSERT_TRUE(m->getParameter(world, 0u, read));
    EXPECT_EQ(read.getTranslation(), core::vector3df(1, 2, 3));
    m.reset();
    second.reset();
    EXPECT_EQ(texture->getReferenceCount(), textureRefs);
}

TEST_F(Material, long_allocate_takes_state_and_values)
{
    // A value block laid out like the renderer's, with other values.
    boost::intrusive_ptr<CMaterial> source = CMaterial::allocate(renderer);
    ASSERT_TRUE(source->setParameter(tint, 0u, core::vector4df(9, 8, 7, 6)));
    // The caller's state is taken as it is: the dirty bytes 0x02 and 0x04 are not widened to the
    // 0xFF of a fresh material.
    CMaterial::SStateWithoutRenderState state;
    state.Technique = 1;
    state.ParametersDirty = 0x02;
    state.HashCodesDirty = 0x04;
    state.TechniqueMapSlot = 3;
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "x", state, source->getParameterBlock(), nullptr);
    EXPECT_EQ(m->getState().Technique, 1);
    EXPECT_EQ(m->getState().ParametersDirty, 0x02);
    EXPECT_EQ(m->getState().HashCodesDirty, 0x04);
    EXPECT_EQ(m->getState().TechniqueMapSlot, 3);
    EXPECT_EQ(tintOf(*m, tint), core::vector4df(9, 8, 7, 6));
    // The values come from the source's block, but the matrix is copied into a new cell, so either
    // material may go first.
    EXPECT_NE(cellOf(*m, world), cellOf(*source, world));
    // Without a renderer there is no layout to allocate for, and the result is a null pointer.
    EXPECT_FALSE(CMaterial::allocate(nullptr, "none"));
}

// With no parameters, allocation, reset, init and clone must all cope with a value block that
// holds nothing. The reset and init calls have no checks of their own; that they run through is
// what counts.
TEST_F(Material, renderer_without_parameters_gives_an_empty_value_block)
{
    materialtest::RendererBuilder bare;
    bare.technique("only", {PassDesc{1}});
    auto empty = bare.build(driver.get(), "Bare");
    ASSERT_EQ(empty->getParameterCount(), 0);
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(empty, "e");
    ASSERT_TRUE(m);
    float f = 0;
    // Even ID 0 is out of range here, so the read must report failure.
    EXPECT_FALSE(m->getParameter(0, 0u, f));
    m->getState().Technique = 0;
    m->reset(nullptr);
    m->init(nullptr, nullptr, true);
    boost::intrusive_ptr<CMaterial> copy = m->clone();
    EXPECT_STREQ(copy->getName(), "e");
    EXPECT_EQ(CMaterial::getRenderStateBlockSize(empty), 0);
}

TEST_F(Material, clone_keeps_state_and_owns_its_values)
{
    boost::intrusive_ptr<CMaterial> source = CMaterial::allocate(renderer, "src");
    // These values differ from those of a fresh material, so a copy that merely started from
    // defaults would not pass.
    source->getState().Technique = 1;
    source->getState().TechniqueMapSlot = 2;
    source->getState().ParametersDirty = 0x05;
    // A clean hash code stays valid in the copy.
    const std::uint32_t code = source->getHashCodeInternal(1);
    ASSERT_EQ(source->getState().HashCodesDirty & 0x02, 0);
    const int textureRefs = texture->getReferenceCount();

    // A null name makes the copy take over the source's name. The copy dies at the end of its
    // round, so the texture count is one above the base in both rounds.
    for (const char* name : {static_cast<const char*>(nullptr), "copy"}) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        boost::intrusive_ptr<CMaterial> copy = source->clone(name);
        EXPECT_STREQ(copy->getName(), name != nullptr ? name : "src");
        EXPECT_EQ(copy->getState().Technique, 1);
        EXPECT_EQ(copy->getState().TechniqueMapSlot, 2);
        EXPECT_EQ(copy->getState().ParametersDirty, 0x05);
        EXPECT_EQ(copy->getState().HashCodesDirty, source->getState().HashCodesDirty);
        EXPECT_EQ(copy->getHashCodeInternal(1), code);
        EXPECT_EQ(texture->getReferenceCount(), textureRefs + 1);
        EXPECT_NE(cellOf(*copy, world), cellOf(*source, world));

        // Changing the copy leaves the source alone.
        ASSERT_TRUE(copy->setParameter(tint, 0u, core::vector4df(0, 0, 0, 0)));
        // Were the matrix cell shared, this write would move the source as well, and its
        // translation would read 5, 5, 5 below.
        Matrix moved;
        moved.setTranslation(core::vector3df(5, 5, 5));
        ASSERT_TRUE(copy->setParameter(world, 0u, moved));
        EXPECT_EQ(tintOf(*source, tint), core::vector4df(0.5f, 0.25f, 1.0f, 1.0f));
        Matrix m;
        ASSERT_TRUE(source->getParameter(world, 0u, m));
        EXPECT_EQ(m.getTranslation(), core::vector3df(1, 2, 3));
    }
    EXPECT_EQ(texture->getReferenceCount(), textureRefs);
}

TEST_F(Material, reset_returns_to_the_defaults)
{
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "m");
    // Counted with m already holding the default texture, so replacing it gives one less and the
    // reset brings the count back.
    const int textureRefs = texture->getReferenceCount();
    TexturePtr other = makeTexture("other");
    ASSERT_TRUE(m->setParameter(diffuse, 0u, other));
    ASSERT_TRUE(m->setParameter(tint, 0u, core::vector4df(0, 1, 0, 1)));
    ASSERT_TRUE(m->setParameter(world, 0u, core::IdentityMatrix));
    // Moves the state off its fresh values, so that the reset has something to undo.
    m->getState() = {2, 0, 0, 4};
    EXPECT_EQ(texture->getReferenceCount(), textureRefs - 1);

    m->reset(nullptr);
    EXPECT_EQ(m->getState().Technique, 0);
    EXPECT_EQ(m->getState().TechniqueMapSlot, 0);
    EXPECT_EQ(m->getState().ParametersDirty, 0xFF);
    EXPECT_EQ(m->getState().HashCodesDirty, 0xFF);
    EXPECT_EQ(tintOf(*m, tint), core::vector4df(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(texture->getReferenceCount(), textureRefs);
    // The reset dropped the material's reference to the replaced texture, which leaves only the
    // local pointer.
    EXPECT_EQ(other->getReferenceCount(), 1);
    Matrix read;
    ASSERT_TRUE(m->getParameter(world, 0u, read));
    EXPECT_EQ(read.getTranslation(), core::vector3df(1, 2, 3));
}

TEST_F(Material, effective_technique_follows_the_current_technique_map)
{
    CMaterialRendererManager& manager = *driver->getMaterialRendererManager();
    boost::intrusive_ptr<const IShader> shader(new materialtest::BindableShader(1, "p", {}, nullptr));
    // Makes a renderer whose techniques have one pass each and are numbered in the order of the
    // list, so High is 0 and Low is 1 for Alpha. The calls nest: passes go between the begin and
    // end of a technique, and techniques between those of the renderer.
    auto build = [&](const char* name, std::vector<const char*> techniques) {
        EXPECT_TRUE(manager.beginMaterialRenderer(name, true));
        for (const char* t : techniques) {
            manager.beginTechnique(t, true);
            manager.addRenderPass(shader, detail::renderpass::SRenderState());
            manager.endTechnique(false, 0);
        }
        return manager.get(manager.endMaterialRenderer());
    };
    auto alpha = build("Alpha", {"High", "Low"});
    auto beta = build("Beta", {"Main", "Low"});
    // In the group "props" of the map "cheap", Alpha's High is drawn as Low.
    const std::string maps = R"(<?xml version="1.0"?>
<LUMORATECHNIQUEMAPS><map id="cheap"><group ref="props"><renderer ref="Alpha">
<rule from="High" to="Low"/></renderer></group></map></LUMORATECHNIQUEMAPS>)";
    boost::intrusive_ptr<io::IReadFile> file(
        new io::CMemoryReadFile(const_cast<char*>(maps.data()), static_cast<long>(maps.size()), "maps.xml", false, false));
    ASSERT_TRUE(manager.loadMaterialTechniqueMaps(file, nullptr));
    // Number 0 is the default group, so the first named group gets 1. This is the number a
    // material keeps in TechniqueMapSlot.
    const int props = manager.getNameID("props", 1);
    ASSERT_EQ(props, 1);
    // Must be built after the load, since it stands for the renderers that the map's tables do not
    // reach.
    auto late = build("Late", {"High", "Low"});

    boost::intrusive_ptr<CMaterial> a = CMaterial::allocate(alpha, "a");
    boost::intrusive_ptr<CMaterial> b = CMaterial::allocate(beta, "b");
    boost::intrusive_ptr<CMaterial> l = CMaterial::allocate(late, "l");
    // Without a current map every material draws with its own technique.
    EXPECT_EQ(a->getTechnique(), 0);

    // Map 0 is "cheap", the only one that was loaded.
    driver->useTechniqueMap(manager.getTechniqueMap(0));
    struct Case {
        CMaterial* Material;
        unsigned char Technique;
        unsigned char Slot;
        unsigned char Expected;
    };
    // The slot, the renderer and the technique must all lie within the map; otherwise the
    // material's own technique comes back unchanged. The rows with slot 9, with technique 7 and
    // with the material l step outside in one of these three ways each.
    const Case cases[] = {
        {a.get(), 0, 0, 0},   // the default group maps every technique to itself
        {a.get(), 0, 1, 1},   // props: High becomes Low
        {a.get(), 1, 1, 1},   // Low stays Low
        {b.get(), 0, 1, 0},   // Beta has no rule in props
        {a.get(), 0, 9, 0},   // a slot past the loaded groups
        {a.get(), 7, 1, 7},   // a technique byte past the renderer's techniques
        {l.get(), 0, 1, 0},   // a renderer made after the load is in no map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Material->getName() << " technique " << int(c.Technique) << " slot "
                                        << int(c.Slot));
        c.Material->getState().Technique = c.Technique;
        c.Material->getState().TechniqueMapSlot = c.Slot;
        EXPECT_EQ(c.Material->getTechnique(), c.Expected);
        // The map affects only the answer. The stored technique must survive, so that a later
        // change of slot or map starts from it again.
        EXPECT_EQ(c.Material->getState().Technique, c.Technique);
    }
    // The same values gave technique 1 under the map. With the map gone, the material answers with
    // its own 0.
    a->getState().Technique = 0;
    a->getState().TechniqueMapSlot = 1;
    driver->useTechniqueMap(nullptr);
    EXPECT_EQ(a->getTechnique(), 0);
}

// The list's reference alone must not keep a material alive. With one outside holder the count is
// 2, and releasing it leaves only the list's, so the material goes. In the third case the count
// also falls to 1, but that reference belongs to an outside holder, so the count by itself cannot
// decide; being listed matters too.
TEST_F(Material, release_rule_lets_a_listed_material_go_with_its_last_outside_holder)
{
    struct Case {
        int OutsideHolders;
        bool Listed;
        int CountAfterOneRelease;
        bool StaysListed;
    };
    // Listed + one holder: the release removes and destroys it. Listed + two: only one less.
    // Not listed (the node let it go) and two holders: only one less.
    for (const Case& c : {Case{1, true, 0, false}, Case{2, true, 2, true}, Case{2, false, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.OutsideHolders << " holders, listed " << c.Listed);
        TestRootNode node;
        // The driver lives on from case to case, so its record has to start empty for each.
        driver->destroyed.clear();
        boost::intrusive_ptr<CMaterial> held = CMaterial::allocate(renderer, "listed");
        // Kept to look at the material after held lets go. Where that release destroys it, only
        // the address is compared.
        CMaterial* raw = held.get();
        if (c.Listed)
            node.list(held);
        else
            raw->setRootSceneNode(&node);
        boost::intrusive_ptr<CMaterial> extra;
        if (c.OutsideHolders == 2)
            extra = held;

        held.reset();
        EXPECT_EQ(node.listed(), c.StaysListed ? 1u : 0u);
        if (c.CountAfterOneRelease == 0) {
            ASSERT_EQ(driver->destroyed.size(), 1u);
            EXPECT_EQ(driver->destroyed[0], raw);
        } else {
            EXPECT_TRUE(driver->destroyed.empty());
            EXPECT_EQ(raw->getReferenceCount(), c.CountAfterOneRelease);
            // Cuts the link while the node is still alive, so the release of extra at the end of
            // the round is an ordinary one without the list rule.
            raw->setRootSceneNode(nullptr);
        }
    }
}

// A material can outlive its root node. The node must therefore clear the link back to itself as
// well as drop its reference, or the later release would follow a pointer to a destroyed node.
TEST_F(Material, destroyed_root_node_unlinks_the_materials_it_lists)
{
    boost::intrusive_ptr<CMaterial> kept = CMaterial::allocate(renderer, "kept");
    {
        TestRootNode node;
        node.list(kept);
        EXPECT_EQ(kept->getRootSceneNode(), &node);
        EXPECT_EQ(kept->getReferenceCount(), 2);
    }
    EXPECT_EQ(kept->getRootSceneNode(), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    CMaterial* raw = kept.get();
    kept.reset();
    ASSERT_EQ(driver->destroyed.size(), 1u);
    EXPECT_EQ(driver->destroyed[0], raw);
}

// Materials on the scratch heap are raw pointers with a count of 0. No release by count ends them,
// so the caller runs the destructor and returns the memory by hand.
TEST_F(Material, scratch_heap_copies_are_not_counted_and_give_back_their_values)
{
    const int textureRefs = texture->getReferenceCount();
    boost::intrusive_ptr<CMaterial> source = CMaterial::allocate(renderer, "src");
    source->getState().Technique = 1;
    // With no value block given, the material takes the renderer's defaults, the texture among
    // them.
    CMaterial* heap = CMaterial::allocateProcessBufferHeap(renderer, "heap", source->getState(), nullptr, nullptr);
    ASSERT_NE(heap, nullptr);
    CMaterial* copy = source->cloneHeap();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(heap->getReferenceCount(), 0);
    EXPECT_EQ(copy->getReferenceCount(), 0);
    EXPECT_EQ(heap->getState().Technique, 1);
    EXPECT_STREQ(copy->getName(), "src");
    // source, heap and copy hold the default texture once each.
    EXPECT_EQ(texture->getReferenceCount(), textureRefs + 3);
    EXPECT_EQ(tintOf(*copy, tint), tintOf(*source, tint));

    // Owners destroy them in reverse order of taking.
    copy->~CMaterial();
    // The destructor has already given back the values and told the driver. This returns the
    // memory, so it must come second.
    core::releaseProcessBuffer(copy);
    heap->~CMaterial();
    core::releaseProcessBuffer(heap);
    EXPECT_EQ(texture->getReferenceCount(), textureRefs + 1);
    EXPECT_EQ(driver->destroyed.size(), 2u);
}

TEST_F(Material, scratch_heap_copies_live_in_the_heap_and_fail_when_it_is_full)
{
    const int textureRefs = texture->getReferenceCount();
    boost::intrusive_ptr<CMaterial> source = CMaterial::allocate(renderer, "src");
    // Scratch heaps belong to their thread: a thread of its own with the engine's heap.
    std::thread([&] {
        thread::this_thread::init();
        core::processBufferHeapInit(true);
        // With the excess turned off, a request that does not fit fails instead of being served
        // from elsewhere. The null results below depend on it.
        core::setProcessBufferHeapExcessEnabled(false);
        CMaterial* inside = source->cloneHeap("inside");
        ASSERT_NE(inside, nullptr);
        EXPECT_TRUE(core::getProcessBufferHeap()->isInside(inside));
        EXPECT_STREQ(inside->getName(), "inside");

        // Takes all the memory that is left, so that no further material fits.
        void* filler = core::allocProcessBuffer(core::getProcessBufferHeapAvailableMemory());
        ASSERT_NE(filler, nullptr);
        EXPECT_EQ(source->cloneHeap(), nullptr);
        EXPECT_EQ(CMaterial::allocateProcessBufferHeap(renderer, "full", source->getState(), nullptr, nullptr), nullptr);
        // Given back before inside, which was taken earlier.
        core::releaseProcessBuffer(filler);

        inside->~CMaterial();
        core::releaseProcessBuffer(inside);
        EXPECT_TRUE(core::getProcessBufferHeap()->isEmpty());
        // The heap goes before the thread set-up, the reverse of the order in which they were
        // started, and only once the heap is empty.
        core::processBufferHeapInit(false);
        thread::this_thread::uninit();
    }).join();
    // The thread has been joined, so nothing else uses source any more. The count returning to its
    // base shows that the failed copies left no reference behind.
    source.reset();
    EXPECT_EQ(texture->getReferenceCount(), textureRefs);
}

TEST_F(Material, attributes_name_the_renderer_and_the_base_technique)
{
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "brick");
    // Technique 2 is "twice"; the attributes hold this name and not the number.
    m->getState().Technique = 2;
    ASSERT_TRUE(m->setParameter(scale, 1u, 4.0f));
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(driver));
    m->serializeAttributes(attributes.get(), nullptr);

    ASSERT_EQ(attributes->getAttributeCount(), 4);
    const char* const names[] = {"Name", "Material Renderer", "LSDB File", "BaseTechnique"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(attributes->getAttributeName(i), names[i]);
    EXPECT_EQ(attributes->getString("Name"), "brick");
    EXPECT_EQ(attributes->getString("Material Renderer"), "Stone");
    // The renderer's effect is in no loaded scene database.
    EXPECT_EQ(attributes->getString("LSDB File"), "");
    EXPECT_STREQ(attributes->getEnum("BaseTechnique"), "twice");
    attributes->push("Parameters");
    // Elements of an array parameter are stored under their index, so [1] is the second scale. The
    // two pops lead back to the root, from which the values are then read.
    attributes->push("scale");
    EXPECT_FLOAT_EQ(attributes->getFloat("[1]"), 4.0f);
    attributes->pop();
    attributes->pop();

    // Reading back: technique and values, and everything is dirty again.
    boost::intrusive_ptr<CMaterial> back = CMaterial::allocate(renderer, "other");
    // Cleared so that the read can be seen setting them again.
    back->getState().ParametersDirty = 0;
    back->getState().HashCodesDirty = 0;
    back->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(back->getState().Technique, 2);
    // The attributes say "brick", but reading does not rename the material.
    EXPECT_STREQ(back->getName(), "other");
    float f = 0;
    ASSERT_TRUE(back->getParameter(scale, 1u, f));
    EXPECT_EQ(f, 4.0f);
    EXPECT_EQ(back->getState().ParametersDirty, 0xFF);
    EXPECT_EQ(back->getState().HashCodesDirty, 0xFF);

    // A material without a name writes an empty one.
    boost::intrusive_ptr<io::CAttributes> unnamed(new io::CAttributes(driver));
    // The temporary material lives to the end of this statement, long enough to be written.
    CMaterial::allocate(renderer)->serializeAttributes(unnamed.get(), nullptr);
    EXPECT_EQ(unnamed->getString("Name"), "");
}

TEST_F(Material, attribute_file_round_trip_keeps_technique_and_every_value)
{
    STextureDesc desc = videotest::desc2D(4, 4, EPF_L8A8, false);
    TexturePtr wall = driver->getTextureManager()->addTexture("wall", desc, false);
    auto every = materialseeds::makeEveryTypeRenderer(driver.get());
    boost::intrusive_ptr<CMaterial> written = CMaterial::allocate(every, "written");
    materialseeds::fillValues(*written, wall);
    const std::vector<std::uint8_t> bytes = materialseeds::writeMaterialFile(*written);

    boost::intrusive_ptr<io::IReadFile> file(new io::CMemoryReadFile(const_cast<std::uint8_t*>(bytes.data()),
                                                                     static_cast<long>(bytes.size()), "m.xml", false, false));
    boost::intrusive_ptr<io::IXMLReader> xml(io::createIXMLReader(file));
    ASSERT_TRUE(xml);
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(driver));
    io::CXMLAttributesReader reader(xml, false, nullptr);
    ASSERT_TRUE(reader.read(attributes.get()));
    boost::intrusive_ptr<CMaterial> read = CMaterial::allocate(every, "read");
    read->deserializeAttributes(attributes.get(), nullptr);

    // A new material starts with technique 0, so the 1 must have come from the file.
    EXPECT_EQ(read->getState().Technique, 1);
    // Every value comes back but for those without an attribute form (the ubyte and the small
    // matrices) and the lights, which the XML reader drops: these keep the renderer's defaults.
    boost::intrusive_ptr<CMaterial> expected = written->clone();
    // Parameter 19 is the light, which is expected to come back as null.
    ASSERT_TRUE(expected->setParameter(19, 0u, detail::LightPtr()));
    const unsigned short notRead[] = {0, 9, 10};
    // The values expected for these three come from the renderer's own block, copied as raw bytes
    // over the full length of the array.
    for (unsigned short id : notRead) {
        const SShaderParameterDef* def = every->getParameterDef(id);
        std::memcpy(expected->getParameterBlock() + def->index, every->getParameterBlock() + def->index,
                    detail::elementSize(def->valueType) * def->arraySize);
    }
    for (unsigned short id = 0; id < every->getParameterCount(); ++id) {
        const SShaderParameterDef* def = every->getParameterDef(id);
        SCOPED_TRACE(def->name.c_str());
        // The block holds the address of a matrix, which can differ between materials even when
        // the values are equal, so matrices are compared through getParameter. The other types are
        // compared byte for byte; for a texture this asks for the very same object.
        if (def->valueType == ESPVT_FLOAT4X4) {
            for (unsigned k = 0; k < def->arraySize; ++k) {
                Matrix a, b;
                ASSERT_TRUE(read->getParameter(id, k, a));
                ASSERT_TRUE(expected->getParameter(id, k, b));
                EXPECT_EQ(a, b);
            }
        } else {
            EXPECT_EQ(std::memcmp(read->getParameterBlock() + def->index, expected->getParameterBlock() + def->index,
                                  detail::elementSize(def->valueType) * def->arraySize),
                      0);
        }
    }
}

// A name the renderer does not know must not switch the material to another technique. The 1 set
// beforehand stays, and the warning names the material, the missing technique and the renderer.
TEST_F(Material, unknown_base_technique_keeps_the_technique_and_is_logged)
{
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes(driver));
    // The list of literals ends with a null pointer.
    const char* const literals[] = {"missing", nullptr};
    attributes->addEnum("BaseTechnique", "missing", literals);
    boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "m");
    m->getState().Technique = 1;
    // Must exist before the read, since the warning is logged during it.
    videotest::LogLines log;
    m->deserializeAttributes(attributes.get(), nullptr);
    EXPECT_EQ(m->getState().Technique, 1);
    EXPECT_TRUE(log.contains("material m: no technique \"missing\" in renderer Stone; technique kept", ELL_WARNING));
}

// The driver hears of a material when its last reference goes and not before, so the record is
// still empty inside the scope and holds one entry after it.
TEST_F(Material, destruction_tells_the_driver)
{
    CMaterial* raw = nullptr;
    {
        boost::intrusive_ptr<CMaterial> m = CMaterial::allocate(renderer, "m");
        raw = m.get();
        EXPECT_TRUE(driver->destroyed.empty());
    }
    ASSERT_EQ(driver->destroyed.size(), 1u);
    EXPECT_EQ(driver->destroyed[0], raw);
}

} // namespace
