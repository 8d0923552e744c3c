/*
 * Tests how materials are ordered for sorting. A 64-bit key holds, from the top, 16 bits each of
 * shader id, texture hash, render-state hash and value hash; materials with equal keys are then
 * compared in full. The fixture builds one renderer with three techniques, and the tests recompute
 * keys by hand, change values, render states or techniques between reads, and check that a kept
 * key never gives a stale order. The parameter mask names the parameter types that hashing and
 * equality leave out, such as bone matrices.
 */
#include "lumora/core/CMatrix4.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/driver/IBatchBaker.h"
#include "lumora/video/shader/IShaderManager.h"

#include "lumora/video/material/MaterialTestSupport.h"
#include "lumora/video/VideoTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace lumora;
using namespace lumora::video;
using detail::Matrix;
using detail::TexturePtr;
using materialtest::PassDesc;

namespace {

using MaterialPtr = boost::intrusive_ptr<CMaterial>;

// The hash step of the sort keys, over a byte run.
std::uint32_t feed(std::uint32_t h, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = h * 13u + bytes[i];
    return h;
}

// A shader manager whose programs hand out bakers with one parameter mask.
class MaskBaker : public IBatchBaker {
public:
    explicit MaskBaker(std::uint64_t mask) : Mask(mask) {}
    std::uint64_t getParameterMask() const override { return Mask; }
    std::uint64_t Mask;
};

// Hands each program a baker with the mask given here, which lets a test choose what the value
// hash skips. It makes no shaders.
class MaskShaderManager : public IShaderManager {
public:
    explicit MaskShaderManager(std::uint64_t mask) : Mask(mask) {}
    boost::intrusive_ptr<IShader> createEmptyShader(const char*) override { return nullptr; }
    boost::intrusive_ptr<IBatchBaker> createBatchBaker(const IShader*) const override
    {
        return boost::intrusive_ptr<IBatchBaker>(new MaskBaker(Mask));
    }
    std::uint64_t Mask;
};

class BakingDriver : public videotest::TestDriver {
public:
    explicit BakingDriver(std::uint64_t mask)
    {
        // The manager the base class made is deleted first, because the next line overwrites the
        // only pointer to it used here. The new one is initialised with this driver before any
        // renderer is built.
        delete ShaderManager;
        ShaderManager = new MaskShaderManager(mask);
        ShaderManager->init(this, false);
    }
};

class MaterialOrdering : public ::testing::Test {
protected:
    MaterialOrdering()
    {
        // The order of these calls matters: the value hash takes the parameters in this order, as
        // the test that computes a key by hand shows. They also have to be declared before build
        // is called.
        diffuse = builder.param("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D);
        tint = builder.param("tint", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4);
        world = builder.param("world", ESPT_CONSTANT, ESPVT_FLOAT4X4);
        bones = builder.param("bones", ESPT_BONE_MATRICES, ESPVT_FLOAT4X4, 2);
        scale = builder.param("scale", ESPT_SHININESS, ESPVT_FLOAT, 2);
        // The number given to PassDesc turns up as the shader id in the top 16 bits of the key.
        // Techniques get the indices 0, 1 and 2 in this order, and only the last has two passes.
        builder.technique("base", {PassDesc(3)});
        builder.technique("lit", {PassDesc(4)});
        builder.technique("twice", {PassDesc(5), PassDesc(6)});
        renderer = builder.build(driver.get(), "Stone");
        first = makeTexture("first");
        second = makeTexture("second");
    }

    TexturePtr makeTexture(const char* name)
    {
        return driver->createTexture(name, videotest::desc2D(4, 4, EPF_L8A8, false));
    }

    // Makes a material that sets only texture and tint; world, bones and scale keep their
    // defaults. Two calls with the same arguments give separate materials with equal keys. The
    // checks inside are EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    MaterialPtr make(const TexturePtr& texture, float red, unsigned char technique = 0)
    {
        MaterialPtr m = CMaterial::allocate(renderer, "m");
        EXPECT_TRUE(m->setParameter(diffuse, 0u, texture));
        EXPECT_TRUE(m->setParameter(tint, 0u, core::vector4df(red, 0.5f, 0.25f, 1.0f)));
        m->getState().Technique = technique;
        return m;
    }

    // Neither comes first: this is what sorting treats as equal.
    static bool unordered(const CMaterial& a, const CMaterial& b) { return !(a < b) && !(b < a); }

    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
    materialtest::RendererBuilder builder;
    boost::intrusive_ptr<CMaterialRenderer> renderer;
    TexturePtr first, second;
    unsigned short diffuse = 0, tint = 0, world = 0, bones = 0, scale = 0;
};

TEST_F(MaterialOrdering, key_holds_shader_texture_render_state_and_value_hashes)
{
    MaterialPtr m = make(first, 1.0f);
    Matrix turned;
    turned.setTranslation(core::vector3df(4, 5, 6));
    ASSERT_TRUE(m->setParameter(world, 0u, turned));
    ASSERT_TRUE(m->setParameter(scale, 1u, 2.0f));

    // Textures: the stored reference. Values: the colour, the matrix's elements and identity
    // flag, the float array; bone matrices are left out.
    const ITexture* address = first.get();
    const std::uint32_t textures = feed(0, &address, sizeof address);
    const core::vector4df colour(1.0f, 0.5f, 0.25f, 1.0f);
    std::uint32_t values = feed(0, &colour, sizeof colour);
    values = feed(values, turned.pointer(), 16 * sizeof(float));
    // The matrix is a translation, so its identity flag is 0. The flag is hashed as one byte after
    // the sixteen floats.
    const unsigned char flag = 0;
    values = feed(values, &flag, 1);
    // Only element 1 was set. Element 0 still counts, with its default of zero.
    const float floats[2] = {0.0f, 2.0f};
    values = feed(values, floats, sizeof floats);
    // The passes were described without a render state, so a default one has the same 32 bytes as
    // the state in the renderer.
    const detail::renderpass::SRenderState state;
    const std::uint32_t renderState = feed(0, state.bytes(), 32);

    // The material's own 32-bit code keeps the low 16 bits of each hash, textures above values.
    // Shader and render state are not in it, since they belong to the renderer.
    EXPECT_EQ(m->getHashCodeInternal(0), ((textures & 0xFFFFu) << 16) | (values & 0xFFFFu));
    // Bit 0 belongs to technique 0. Reading the code has brought it up to date and cleared the
    // bit.
    EXPECT_EQ(m->getState().HashCodesDirty & 1, 0);
    // The two halves of the material's code are moved apart to let the render state in between:
    // shader 3 at bit 48, textures at bit 32, render state at bit 16, values at bit 0.
    const std::uint64_t expected = (std::uint64_t{3} << 48) | (std::uint64_t{textures & 0xFFFFu} << 32) |
                                   (std::uint64_t{renderState & 0xFFFFu} << 16) | (values & 0xFFFFu);
    EXPECT_EQ(m->getHashCode(), expected);

    // Technique 1 runs another shader over the same values.
    m->getState().Technique = 1;
    EXPECT_EQ(m->getHashCode() >> 48, 4u);
    // The mask keeps the texture and value fields, which must not depend on the technique here,
    // and drops shader and render state.
    EXPECT_EQ(m->getHashCode() & 0x0000FFFF0000FFFFull, expected & 0x0000FFFF0000FFFFull);
}

TEST_F(MaterialOrdering, equal_values_give_equal_keys_and_no_order)
{
    MaterialPtr a = make(first, 1.0f);
    MaterialPtr b = make(first, 1.0f);
    EXPECT_EQ(a->getHashCode(), b->getHashCode());
    EXPECT_TRUE(unordered(*a, *b));
    EXPECT_FALSE(*a < *a);
    // The arguments are technique, number of passes, the other material, its technique and the
    // mask of parameter types to skip. A mask of 0 compares everything.
    EXPECT_TRUE(a->areParametersEqual(0, 1, *b, 0, 0));
}

TEST_F(MaterialOrdering, texture_difference_orders_by_texture_hash_then_address)
{
    MaterialPtr a = make(first, 1.0f);
    MaterialPtr b = make(second, 1.0f);
    const std::uint64_t ka = a->getHashCode();
    const std::uint64_t kb = b->getHashCode();
    // Shader, render state and values agree, so a difference in the keys can only sit in the
    // texture field. That field has just 16 bits, so two textures can also share it.
    EXPECT_EQ(ka >> 48, kb >> 48);
    EXPECT_EQ(ka & 0xFFFFFFFFull, kb & 0xFFFFFFFFull);
    // The full comparison goes by texture address; it decides when the texture hashes collide.
    const bool firstLower = reinterpret_cast<std::uintptr_t>(first.get()) < reinterpret_cast<std::uintptr_t>(second.get());
    // Both outcomes are covered: different keys decide by themselves, equal keys leave it to the
    // address. Which one occurs depends on where the textures were allocated.
    EXPECT_EQ(*a < *b, ka != kb ? ka < kb : firstLower);
    EXPECT_NE(*a < *b, *b < *a);
    // Called directly, compare does not look at the key, so its answer can be the opposite of the
    // one operator< gives.
    EXPECT_EQ(a->compare(0, 1, *b, 0), firstLower);
    EXPECT_EQ(b->compare(0, 1, *a, 0), !firstLower);
    EXPECT_FALSE(a->areParametersEqual(0, 1, *b, 0, 0));
}

TEST_F(MaterialOrdering, bone_matrices_stay_out_of_the_value_hash_and_equality)
{
    MaterialPtr a = make(first, 1.0f);
    MaterialPtr b = make(first, 1.0f);
    Matrix pose;
    pose.setTranslation(core::vector3df(0, 1, 0));
    // The pose is the only difference between the two materials. It must not show in the code, nor
    // in an equality test with the bones masked, but it must show with a mask of 0.
    ASSERT_TRUE(b->setParameter(bones, 1u, pose));
    EXPECT_EQ(a->getHashCodeInternal(0), b->getHashCodeInternal(0));
    EXPECT_TRUE(a->areParametersEqual(0, 1, *b, 0, 0x22000));
    EXPECT_FALSE(a->areParametersEqual(0, 1, *b, 0, 0));
    // Without the mask the bones enter the hash.
    b->updateParametersHashCode(0, 0);
    a->updateParametersHashCode(0, 0);
    EXPECT_NE(a->getHashCodeInternal(0), b->getHashCodeInternal(0));
}

// The mask has one bit per parameter type, at the position of the enum value, and a set bit leaves
// that type out. The three cases skip nothing, the scale array, and the bones.
TEST_F(MaterialOrdering, baker_mask_decides_what_the_value_hash_leaves_out)
{
    struct Case {
        std::uint64_t Mask;
        bool BonesCount;
        bool ScaleCounts;
    };
    for (const Case& c : {Case{0, true, true}, Case{std::uint64_t{1} << ESPT_SHININESS, true, false},
                          Case{0x22000, false, true}}) {
        SCOPED_TRACE(testing::Message() << "mask " << c.Mask);
        boost::intrusive_ptr<BakingDriver> baking(new BakingDriver(c.Mask));
        auto r = builder.build(baking.get(), "Baked", 0, true);
        // Two materials each differ from the plain one in a single parameter, so each comparison
        // of codes answers for one parameter type alone.
        MaterialPtr plain = CMaterial::allocate(r, "plain");
        MaterialPtr posed = CMaterial::allocate(r, "posed");
        MaterialPtr scaled = CMaterial::allocate(r, "scaled");
        Matrix pose;
        pose.setTranslation(core::vector3df(0, 1, 0));
        ASSERT_TRUE(posed->setParameter(bones, 0u, pose));
        ASSERT_TRUE(scaled->setParameter(scale, 0u, 2.0f));
        EXPECT_EQ(plain->getHashCodeInternal(0) != posed->getHashCodeInternal(0), c.BonesCount);
        EXPECT_EQ(plain->getHashCodeInternal(0) != scaled->getHashCodeInternal(0), c.ScaleCounts);
        // Renderer and materials were made for this driver, so they are let go while it still
        // exists.
        r.reset();
        plain.reset();
        posed.reset();
        scaled.reset();
    }
}

TEST_F(MaterialOrdering, several_passes_leave_the_order_to_the_full_comparison)
{
    MaterialPtr a = make(first, 0.25f, 2);
    MaterialPtr b = make(first, 0.75f, 2);
    // With more than one pass there is no single hash, and the code is a fixed value with all bits
    // set. The keys of a and b are then equal although their tints differ, so operator< has to
    // fall back on compare.
    EXPECT_EQ(a->getHashCodeInternal(2), 0xFFFFFFFFu);
    EXPECT_EQ(b->getHashCodeInternal(2), 0xFFFFFFFFu);
    EXPECT_EQ(a->getHashCode(), b->getHashCode());
    // Values compare as bytes, lowest address first.
    const core::vector4df ca(0.25f, 0.5f, 0.25f, 1.0f);
    const core::vector4df cb(0.75f, 0.5f, 0.25f, 1.0f);
    // Byte order is not numeric order. On a little-endian machine 0.25 is stored as 00 00 80 3E
    // and 0.75 as 00 00 40 3F, so the third byte puts 0.75 first. The expectation is computed with
    // memcmp to hold on either kind of machine.
    const bool aFirst = std::memcmp(&ca, &cb, sizeof ca) < 0;
    EXPECT_EQ(a->compare(2, 2, *b, 2), aFirst);
    EXPECT_EQ(*a < *b, aFirst);
    EXPECT_EQ(*b < *a, !aFirst);
    EXPECT_FALSE(a->areParametersEqual(2, 2, *b, 2, 0));
}

TEST_F(MaterialOrdering, null_matrix_equals_an_identity_cell_but_compares_apart)
{
    MaterialPtr a = make(first, 1.0f);
    MaterialPtr b = make(first, 1.0f);
    ASSERT_TRUE(a->setParameter(world, 0u, core::IdentityMatrix));
    // Writing an element of a null matrix makes a cell holding the identity, without its flag.
    ASSERT_TRUE(b->setParameter(world, 0u, core::IdentityMatrix));
    // Element 0 of an identity matrix is already 1, so the write changes no number, only the way
    // the matrix is stored.
    ASSERT_TRUE(b->setParameterElement(world, 0u, 0, 1.0f));
    Matrix m;
    ASSERT_TRUE(b->getParameter(world, 0u, m));
    // Makes sure the two materials really store the same matrix in different ways; otherwise the
    // checks below would prove nothing.
    ASSERT_FALSE(m.getDefinitelyIdentityMatrix());
    EXPECT_TRUE(a->areParametersEqual(0, 1, *b, 0, 0));
    // Exactly one of the two comes first, although areParametersEqual calls them equal. Finding no
    // order with compare is therefore a stricter test than equality.
    EXPECT_NE(a->compare(0, 1, *b, 0), b->compare(0, 1, *a, 0));
}

TEST_F(MaterialOrdering, first_render_state_byte_comes_before_the_values)
{
    // Two renderers over the same shader that differ in their blend factors only.
    detail::renderpass::SRenderState blended;
    // The source factor is raised by one, so this render state differs from the default one that
    // the fixture's renderer uses.
    blended.setBlendFactorSrc(static_cast<E_BLEND_FACTOR>(blended.getBlendFactorSrc() + 1));
    materialtest::RendererBuilder other;
    // Diffuse and tint are declared in the same order as in the fixture, because the fixture's ids
    // are used below to set values on a material of this renderer.
    other.param("diffuse", ESPT_TEXTURE, ESPVT_SAMPLER2D);
    other.param("tint", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4);
    other.technique("base", {PassDesc(3, blended)});
    auto blendedRenderer = other.build(driver.get(), "Blended");

    MaterialPtr plain = make(first, 0.75f);
    MaterialPtr high = CMaterial::allocate(blendedRenderer, "b");
    ASSERT_TRUE(high->setParameter(diffuse, 0u, first));
    ASSERT_TRUE(high->setParameter(tint, 0u, core::vector4df(0.25f, 0.5f, 0.25f, 1.0f)));
    // The values alone would put the blended one first.
    EXPECT_TRUE(plain->compare(0, 1, *high, 0));
    EXPECT_FALSE(high->compare(0, 1, *plain, 0));
}

TEST_F(MaterialOrdering, value_change_gives_a_new_key_without_an_update_call)
{
    MaterialPtr a = make(first, 1.0f);
    const std::uint64_t before = a->getHashCode();
    ASSERT_TRUE(a->setParameter(scale, 0u, 3.0f));
    // Setting the value must have marked the kept key as out of date. The second material, which
    // had no key before its values were set, shows that the new key depends on the values alone
    // and not on what was read earlier.
    const std::uint64_t after = a->getHashCode();
    EXPECT_NE(after, before);
    MaterialPtr fresh = make(first, 1.0f);
    ASSERT_TRUE(fresh->setParameter(scale, 0u, 3.0f));
    EXPECT_EQ(fresh->getHashCode(), after);
}

TEST_F(MaterialOrdering, a_key_read_before_follows_its_renderer_and_technique)
{
    MaterialPtr a = make(first, 1.0f);
    MaterialPtr b = make(second, 1.0f);
    const std::uint64_t before = a->getHashCode();
    // Reading twice and comparing once makes sure that a key is being kept before anything
    // changes.
    ASSERT_EQ(a->getHashCode(), before);
    (void)(*a < *b);

    // A render-state change is the renderer's: the materials are not told.
    detail::renderpass::SRenderState blended = renderer->getRenderPass(0, 0).RenderState;
    blended.setBlendEnable(true);
    renderer->setRenderState(0, 0, blended);
    const std::uint64_t after = a->getHashCode();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, make(first, 1.0f)->getHashCode());

    // The technique byte is the users' to write, between two reads.
    a->getState().Technique = 1;
    EXPECT_EQ(a->getHashCode() >> 48, 4u);
    EXPECT_EQ(a->getHashCode(), make(first, 1.0f, 1)->getHashCode());
    // Going back to technique 0 must give the key with the new render state, not the one kept from
    // before the change.
    a->getState().Technique = 0;
    EXPECT_EQ(a->getHashCode(), after);

    // Two passes: the renderer's word is made again on every read.
    a->getState().Technique = 2;
    EXPECT_EQ(a->getHashCode(), make(first, 1.0f, 2)->getHashCode());
}

// The order of two materials as their fresh keys give it, then the full comparison.
bool freshOrder(const CMaterial& a, const CMaterial& b, const CMaterialRenderer& renderer)
{
    const std::uint64_t ka = a.getHashCode();
    const std::uint64_t kb = b.getHashCode();
    if (ka != kb)
        return ka < kb;
    // The cast only gives access to the state through the non-const call; nothing is written.
    const unsigned char ta = const_cast<CMaterial&>(a).getState().Technique;
    const unsigned char tb = const_cast<CMaterial&>(b).getState().Technique;
    const unsigned na = renderer.getTechnique(ta).PassCount;
    const unsigned nb = renderer.getTechnique(tb).PassCount;
    if (na != nb)
        return na < nb;
    return a.compare(ta, static_cast<unsigned char>(na), b, tb);
}

TEST_F(MaterialOrdering, kept_keys_order_a_pair_as_their_fresh_keys_would)
{
    // Three techniques, two textures, three tints and two copies make 36 materials. Copies are
    // neighbours, so 0 and 1 are twins, as are 2 and 3, until the lines below change one of each
    // pair.
    std::vector<MaterialPtr> materials;
    for (unsigned char technique : {0, 1, 2})
        for (const TexturePtr& t : {first, second})
            for (float red : {0.25f, 0.75f, 0.5f})
                for (int copies = 0; copies < 2; ++copies)
                    materials.push_back(make(t, red, technique));
    ASSERT_TRUE(materials[3]->setParameter(scale, 0u, 2.0f));
    // The bones stay out of the key: its twin has the same key and other values.
    Matrix pose;
    pose.setTranslation(core::vector3df(0, 1, 0));
    ASSERT_TRUE(materials[1]->setParameter(bones, 1u, pose));
    ASSERT_EQ(materials[1]->getHashCode(), materials[0]->getHashCode());

    detail::renderpass::SRenderState plain = renderer->getRenderPass(0, 0).RenderState;
    detail::renderpass::SRenderState blended = plain;
    blended.setBlendEnable(true);
    struct Case {
        const char* what;
        bool stateBetweenReads; // the renderer's state changes between the two keys' reads
        bool stateAfterReads;   // and again after both, unread
        int valueChanged;       // 0: none, 1: the first material's value, unread; 2: the second's
    };
    // Each row sets what happens around the two key reads, so operator< meets keys that are both
    // current, both outdated, or made under different render states. The last two rows change a
    // value after the reads, when the kept key no longer fits it.
    const Case cases[] = {
        {"both kept, nothing changed", false, false, 0},
        {"kept across a render-state change", true, false, 0},
        {"both kept, the renderer changed since", false, true, 0},
        {"kept across two changes", true, true, 0},
        {"the first's value changed unread", false, false, 1},
        {"the second's value changed unread", true, false, 2},
    };
    int decided = 0;
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < materials.size(); ++i) {
            for (std::size_t j = 0; j < materials.size(); ++j) {
                CMaterial& a = *materials[i];
                CMaterial& b = *materials[j];
                bool blend = false;
                // The previous pair may have left blending on, so both one-pass techniques start
                // again from the plain state before the first key is read.
                renderer->setRenderState(0, 0, plain);
                renderer->setRenderState(1, 0, plain);
                (void)a.getHashCode();
                if (c.stateBetweenReads) {
                    // Switching instead of setting makes the row with two changes end where it
                    // began: the first key is read under the plain state, the second under the
                    // blended one, and the renderer is plain again when they are compared.
                    blend = !blend;
                    renderer->setRenderState(0, 0, blend ? blended : plain);
                    renderer->setRenderState(1, 0, blend ? blended : plain);
                }
                (void)b.getHashCode();
                if (c.stateAfterReads) {
                    blend = !blend;
                    renderer->setRenderState(0, 0, blend ? blended : plain);
                    renderer->setRenderState(1, 0, blend ? blended : plain);
                }
                if (c.valueChanged != 0) {
                    CMaterial& changed = c.valueChanged == 1 ? a : b;
                    // Adding one to the current value makes sure it really changes. The changes
                    // stay and add up over the pairs, which does no harm because the expected
                    // order is computed from the values of the moment.
                    float value = 0.0f;
                    changed.getParameter(scale, 0u, value);
                    ASSERT_TRUE(changed.setParameter(scale, 0u, value + 1.0f));
                }
                // This must come before freshOrder, whose key reads would refresh the outdated
                // keys that are being tested.
                const bool kept = a < b;
                EXPECT_EQ(kept, freshOrder(a, b, *renderer)) << c.what << ": " << i << " " << j;
                decided += kept ? 1 : 0;
            }
        }
    }
    // Not all pairs are unordered.
    EXPECT_GT(decided, 100);
}

TEST_F(MaterialOrdering, clone_reports_the_hash_code_of_its_source)
{
    MaterialPtr a = make(second, 0.5f);
    const std::uint32_t code = a->getHashCodeInternal(0);
    // The code is read first and the dirty byte then cleared by hand, so the source has no pending
    // parameter changes when it is copied.
    a->getState().ParametersDirty = 0;
    MaterialPtr copy = a->clone();
    EXPECT_EQ(copy->getHashCodeInternal(0), code);
    EXPECT_EQ(copy->getHashCode(), a->getHashCode());
}

TEST_F(MaterialOrdering, order_is_a_strict_weak_order)
{
    // Three techniques, two textures, two tints and two copies make 24 materials, and the loops go
    // through all 24 * 24 * 24 = 13824 triples.
    std::vector<MaterialPtr> materials;
    for (unsigned char technique : {0, 1, 2})
        for (const TexturePtr& t : {first, second})
            for (float red : {0.25f, 0.75f})
                for (int copies = 0; copies < 2; ++copies)
                    materials.push_back(make(t, red, technique));
    Matrix pose;
    pose.setTranslation(core::vector3df(2, 0, 0));
    // Separates the first two copies by their bones, which are not in the key, so the set also
    // holds a pair with equal keys and different values.
    ASSERT_TRUE(materials[1]->setParameter(bones, 0u, pose));

    const std::size_t n = materials.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The four checks are the rules of a strict weak order: nothing comes before itself, no
        // pair is ordered both ways, order carries over from one pair to the next, and so does
        // being unordered. std::sort has undefined behaviour with a comparison that breaks them.
        EXPECT_FALSE(*materials[i] < *materials[i]);
        for (std::size_t j = 0; j < n; ++j) {
            const bool ij = *materials[i] < *materials[j];
            EXPECT_FALSE(ij && *materials[j] < *materials[i]) << i << " " << j;
            for (std::size_t k = 0; k < n; ++k) {
                if (ij && *materials[j] < *materials[k]) {
                    EXPECT_TRUE(*materials[i] < *materials[k]) << i << " " << j << " " << k;
                }
                if (unordered(*materials[i], *materials[j]) && unordered(*materials[j], *materials[k])) {
                    EXPECT_TRUE(unordered(*materials[i], *materials[k])) << i << " " << j << " " << k;
                }
            }
        }
    }
    std::sort(materials.begin(), materials.end(), [](const MaterialPtr& a, const MaterialPtr& b) { return *a < *b; });
    // Equal materials end up side by side.
    for (std::size_t i = 0; i + 1 < n; ++i)
        EXPECT_FALSE(*materials[i + 1] < *materials[i]);
}

} // namespace

namespace {

// A technique past the eighth has no dirty bit: its key is made again on every read, so a value
// changed since the last read is never missed.
TEST(MaterialPastTheEighthTechnique, KeyFollowsEveryValueChange)
{
    boost::intrusive_ptr<videotest::TestDriver> driver = videotest::makeDriver();
    materialtest::RendererBuilder builder;
    const unsigned short tint = builder.param("tint", ESPT_DIFFUSE_COLOR, ESPVT_FLOAT4);
    static const char* const names[] = {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};
    // Nine techniques with shader ids 10 to 18. The dirty byte has bits for techniques 0 to 7, so
    // index 8 is the first without one.
    for (unsigned short t = 0; t < 9; ++t)
        builder.technique(names[t], {PassDesc(static_cast<unsigned short>(10 + t))});
    const boost::intrusive_ptr<CMaterialRenderer> renderer = builder.build(driver.get(), "Nine");
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->getTechniqueCount(), 9);
    ASSERT_EQ(renderer->getTechniqueID("t8"), 8);

    auto make = [&](float red) {
        MaterialPtr m = CMaterial::allocate(renderer, "m");
        EXPECT_TRUE(m->setParameter(tint, 0u, core::vector4df(red, 0.5f, 0.25f, 1.0f)));
        // Selects the ninth technique, the one the whole test is about.
        m->getState().Technique = 8;
        return m;
    };
    MaterialPtr m = make(1.0f);
    const std::uint64_t red = m->getHashCode();
    EXPECT_EQ(red >> 48, 18u) << "the ninth technique's program";
    // The value goes back to 1.0 once, after two others. The key must then equal the first one
    // again, which shows that it depends on the current value and not on the history.
    for (float value : {0.5f, 0.25f, 1.0f, 0.75f}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(m->setParameter(tint, 0u, core::vector4df(value, 0.5f, 0.25f, 1.0f)));
        // The driver's commit leaves the bytes of the first eight alone.
        const unsigned char dirty = m->getState().ParametersDirty;
        // There is no bit for technique 8, so this call must not clear a bit that belongs to
        // another technique.
        m->unsetParametersDirty(8);
        EXPECT_EQ(m->getState().ParametersDirty, dirty);
        // A material made now has never had a key read, so its key serves as the correct answer
        // for the current value.
        EXPECT_EQ(m->getHashCode(), make(value)->getHashCode());
        EXPECT_EQ(m->getHashCodeInternal(8), make(value)->getHashCodeInternal(8));
        EXPECT_EQ(m->getHashCode() == red, value == 1.0f);
    }
}

} // namespace
