/*
 * Exercises the texture manager through a null driver: naming, release, placeholders, colour keys,
 * file lookups, streaming substitutes and mipmap sizing. The fixture gives each TEST_F a fresh
 * logger, data folder, file system, device and driver, so the registry starts empty and manager()
 * answers the driver's own manager. Tests hold what they add in a TexturePtr, because dropping the
 * last outside reference takes the entry out of the registry. Pixel tests use make(), which maps
 * the texture once so that getData() has memory behind it. Tests that need binds to succeed set
 * driver->bindable before creating the texture to be bound.
 */
#include "lumora/video/texture/TextureManagerFixture.h"

#include "lumora/video/texture/ITexturePolicy.h"

#include <cstring>
#include <string>

namespace {

using namespace lumora::video;
using lumora::core::dimension2d;
using lumora::core::vector2d;
using texmgrtest::TextureManagerTest;
using TexturePtr = boost::intrusive_ptr<ITexture>;

// The id that stands for no texture: looking up an unknown name answers it, and a texture whose
// manager is gone carries it.
constexpr unsigned short None = 0xFFFF;

// TestDriver passes on only a device, so the driver makes its manager and carries the owning flag.
// A CNullDriver built from another driver takes over that driver's manager without the flag. It
// dies at the end of the inner block, and the last lookup shows that the shared manager and its
// entries survive that.
TEST_F(TextureManagerTest, a_driver_given_no_manager_makes_and_owns_one_that_others_may_share)
{
    ASSERT_NE(driver->getTextureManager(), nullptr);
    EXPECT_TRUE(driver->getFlags() & IVideoDriver::ESF_OWNS_TEXTURE_MANAGER);
    EXPECT_EQ(manager().getDriver(), driver.get());
    EXPECT_EQ(manager().getFileSystem(), fs.get());
    TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "shared", EPF_R8G8B8A8, true);
    {
        boost::intrusive_ptr<CNullDriver> beside(new CNullDriver(driver.get()));
        EXPECT_EQ(beside->getTextureManager(), &manager());
        EXPECT_FALSE(beside->getFlags() & IVideoDriver::ESF_OWNS_TEXTURE_MANAGER);
    }
    EXPECT_EQ(manager().getTexture(manager().getTextureId("shared")), t);
}

TEST_F(TextureManagerTest, a_taken_name_gets_the_next_free_letter)
{
    std::vector<std::string> names;
    std::vector<TexturePtr> held;
    for (int i = 0; i < 3; ++i) {
        // The last argument, false, asks for a fresh name on a clash. held keeps the textures
        // alive; without it each one would leave the registry before the next round and "sky"
        // would be free again.
        held.push_back(manager().addTexture(dimension2d<int>(4, 4), "sky", EPF_R8G8B8A8, false));
        ASSERT_TRUE(held.back());
        names.push_back(held.back()->getName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sky", "skyA", "skyB"}));
    for (auto const& t : held)
        EXPECT_EQ(manager().getTexture(t->getId()), t);
    EXPECT_EQ(manager().getTextureId("skyB"), held[2]->getId());
}

TEST_F(TextureManagerTest, fail_if_exists_answers_the_registered_texture_without_making_one)
{
    TexturePtr sky = manager().addTexture(dimension2d<int>(4, 4), "sky", EPF_R8G8B8A8, true);
    unsigned short const count = manager().getTextureCount();
    // Size and format differ from the first request on purpose: the name alone decides, and the
    // existing texture comes back as it is.
    TexturePtr again = manager().addTexture(dimension2d<int>(8, 8), "sky", EPF_L8, true);
    EXPECT_EQ(again, sky);
    EXPECT_EQ(manager().getTextureCount(), count);
    // has() compares the numeric level too, so this also fixes that a clash is reported at level
    // 1, lower than the level 3 of a failed load.
    EXPECT_TRUE(log->has("1 adding texture sky: name exists already"));
}

TEST_F(TextureManagerTest, a_refused_description_gives_no_texture_and_no_entry)
{
    STextureDesc desc;
    desc.Size = dimension2d<int>(0, 0);
    desc.Type = static_cast<E_TEXTURE_TYPE>(7);
    // TestDriver switches this feature on in its constructor, so it has to go off before the
    // request.
    driver->disableFeature(EVDF_TEXTURE_PROJECTION);
    unsigned short const count = manager().getTextureCount();
    // With false a name clash would only lead to another name, so the null can come from the
    // description alone.
    EXPECT_FALSE(manager().addTexture("refused", desc, false));
    EXPECT_EQ(manager().getTextureCount(), count);
    EXPECT_EQ(manager().getTextureId("refused"), None);
}

TEST_F(TextureManagerTest, creation_from_a_size_follows_the_mipmap_option_and_usage_flags)
{
    // Bit 0x10 turns static usage into dynamic. Bit 0x20 gives system usage and wins when both are
    // set, as the last row shows. The bits of 0x42 are common to all rows.
    struct Case {
        std::uint32_t flags;
        bool mipmaps;
        E_BUFFER_USAGE usage;
    } const cases[] = {
        {0x42, true, EBU_STATIC},
        {0x42 | 0x10, false, EBU_DYNAMIC},
        {0x42 | 0x20, true, EBU_SYSTEM},
        {0x42 | 0x30, false, EBU_SYSTEM},
    };
    int n = 0;
    for (auto const& c : cases) {
        // The flags and the mipmap option take effect when a texture is created, so both are set
        // before addTexture.
        manager().Flags = c.flags;
        driver->setOption(EVDO_GENERATE_MIPMAPS, c.mipmaps);
        std::string const name = "t" + std::to_string(n++);
        TexturePtr t = manager().addTexture(dimension2d<int>(16, 8), name.c_str(), EPF_R5G6B5, false);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(t->getType(), ETT_2D) << name;
        EXPECT_EQ(t->getSize(), dimension2d<int>(16, 8)) << name;
        // A full chain halves the longer side down to 1: 16, 8, 4, 2, 1 makes 5 levels. Without
        // the option only level 0 exists.
        EXPECT_EQ(t->getMipmapCount(), c.mipmaps ? 5 : 1) << name;
        EXPECT_EQ(t->getUsage(), c.usage) << name;
        EXPECT_EQ(manager().getTextureRequestedPixelFormat(t->getId()), EPF_R5G6B5) << name;
        EXPECT_EQ(manager().getTextureFileName(t->getId()), nullptr) << name;
    }
}

TEST_F(TextureManagerTest, cube_placeholder_has_six_magenta_faces_and_is_made_once)
{
    // The manager's slot keeps the placeholder alive, so a raw pointer is enough for the caller.
    ITexture* cube = manager().getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_CUBE_MAP);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getName(), "lumora::texture-not-found-cube-map");
    EXPECT_EQ(cube->getType(), ETT_CUBE_MAP);
    EXPECT_EQ(cube->getPixelFormat(), EPF_R8G8B8A8);
    EXPECT_EQ(cube->getSize(), dimension2d<int>(1, 1));
    EXPECT_EQ(cube->getMipmapCount(), 1);
    EXPECT_EQ(cube->getMinFilter(), ETFT_NEAREST);
    EXPECT_EQ(cube->getMagFilter(), ETFT_NEAREST);
    // Each face has its own data, so a face left unpainted would show here. The single texel is
    // read as bytes R, G, B, A.
    for (unsigned face = 0; face < 6; ++face) {
        auto const* texel = static_cast<unsigned char const*>(cube->getDataInternal(face, 0));
        ASSERT_NE(texel, nullptr) << face;
        EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{255, 0, 128, 255})) << face;
    }
    EXPECT_EQ(manager().getTextureId("lumora::texture-not-found-cube-map"), cube->getId());
    // The second request has to be answered from the slot. An unchanged count shows that nothing
    // was registered again, not even under a name with a letter added.
    unsigned short const count = manager().getTextureCount();
    EXPECT_EQ(manager().getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_CUBE_MAP), cube);
    EXPECT_EQ(manager().getTextureCount(), count);
}

TEST_F(TextureManagerTest, placeholders_are_named_and_coloured_by_kind_and_type)
{
    // The name depends on kind and type, the colour on the kind alone: the bind-failed rows share
    // 55, 215, 55 although one is 2D and the other a shadow cube.
    struct Case {
        CTextureManager::E_PLACE_HOLDER kind;
        E_TEXTURE_TYPE type;
        char const* name;
        std::vector<int> bytes;
    } const cases[] = {
        {CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_2D, "lumora::texture-not-found-2d", {255, 0, 128, 255}},
        {CTextureManager::EPH_TEXTURE_BIND_FAILED, ETT_2D, "lumora::texture-bind-failed-2d", {55, 215, 55, 255}},
        {CTextureManager::EPH_TEXTURE_DEFAULT_ALPHA, ETT_2D, "lumora::texture-default-alpha-2d",
         {255, 255, 255, 255}},
        {CTextureManager::EPH_TEXTURE_BIND_FAILED, ETT_SHADOW_CUBE, "lumora::texture-bind-failed-shadow-cube",
         {55, 215, 55, 255}},
    };
    for (auto const& c : cases) {
        ITexture* t = manager().getPlaceHolder(c.kind, c.type);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->getName(), c.name);
        auto const* texel = static_cast<unsigned char const*>(t->getDataInternal(0, 0));
        ASSERT_NE(texel, nullptr) << c.name;
        EXPECT_EQ(std::vector<int>(texel, texel + 4), c.bytes) << c.name;
    }
}

TEST_F(TextureManagerTest, a_placeholder_name_in_use_is_answered_quietly_and_left_unpainted)
{
    // Registered before the first request, while the slot is still empty, so that getPlaceHolder
    // runs into the taken name.
    TexturePtr squatter = make("lumora::texture-not-found-2d", 1, 1, EPF_R8G8B8A8);
    // Four bytes are the whole 1x1 texture, and 7 occurs in none of the placeholder colours, so
    // any painting would be seen.
    std::memset(squatter->getData(), 7, 4);
    // Lines logged so far do not count; from here on only getPlaceHolder can add one.
    log->lines.clear();
    EXPECT_EQ(manager().getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_2D), squatter.get());
    auto const* texel = static_cast<unsigned char const*>(squatter->getData());
    EXPECT_EQ(std::vector<int>(texel, texel + 4), (std::vector<int>{7, 7, 7, 7}));
    // A clash in a plain addTexture logs a line at level 1. The logger drops messages below its
    // level, so the manager can silence this one by raising the level during the call, provided it
    // puts the old level back.
    EXPECT_TRUE(log->lines.empty());
    EXPECT_EQ(log->level, lumora::ELL_TRACE) << "the log level is restored";
}

TEST_F(TextureManagerTest, placeholders_outside_the_slot_array_are_null)
{
    // Kind and type are both range-checked before a slot is read. ETT_UNKNOWN has no slot to read,
    // although setPlaceHolder accepts it as an argument.
    EXPECT_EQ(manager().getPlaceHolder(static_cast<CTextureManager::E_PLACE_HOLDER>(3), ETT_2D), nullptr);
    EXPECT_EQ(manager().getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_UNKNOWN), nullptr);
}

TEST_F(TextureManagerTest, a_set_placeholder_replaces_the_made_one_which_leaves_the_registry)
{
    ITexture* made = manager().getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_2D);
    ASSERT_NE(made, nullptr);
    TexturePtr mine = manager().addTexture(dimension2d<int>(2, 2), "mine", EPF_R8G8B8A8, true);
    // The type is left open with ETT_UNKNOWN, and the 2D slot, which fits the type of mine, is
    // filled all the same.
    manager().setPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, mine, ETT_UNKNOWN);
    EXPECT_EQ(manager().getPlaceHolder(CTextureManager::EPH_TEXTURE_NOT_FOUND, ETT_2D), mine.get());
    // Apart from the registry only the slot held the made texture, so replacing it releases that
    // texture and frees its name. The pointer made must not be read any more.
    EXPECT_EQ(manager().getTextureId("lumora::texture-not-found-2d"), None);
}

TEST_F(TextureManagerTest, remove_by_reference_answers_whether_only_the_manager_was_left)
{
    for (int extraHolders : {0, 1}) {
        TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "victim", EPF_R8G8B8A8, true);
        ASSERT_TRUE(t);
        // Either no further holder or one copy of t.
        std::vector<TexturePtr> others(extraHolders, t);
        // The caller's pointer is reset in both rounds; the answer tells whether the texture went
        // with it. With one more holder it is false, and the entry stays until others.clear()
        // drops that last reference, which also frees the name.
        EXPECT_EQ(manager().removeTexture(t), extraHolders == 0) << extraHolders;
        EXPECT_FALSE(t);
        EXPECT_EQ(manager().getTextureId("victim") != None, extraHolders == 1) << extraHolders;
        others.clear();
        EXPECT_EQ(manager().getTextureId("victim"), None) << extraHolders;
    }
}

TEST_F(TextureManagerTest, remove_by_pointer_succeeds_only_for_the_last_holder)
{
    TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "kept", EPF_R8G8B8A8, true);
    // t still counts as a holder here. Unlike the overload taking a reference, this one cannot
    // give up the caller's pointer, so the texture stays registered.
    EXPECT_FALSE(manager().removeTexture(t.get()));
    EXPECT_EQ(manager().getTextureId("kept"), t->getId());
    EXPECT_FALSE(manager().removeTexture(static_cast<ITexture*>(nullptr)));
    // A texture the manager does not hold, even one carrying a registered id, is not removed.
    TexturePtr stranger = driver->createTexture("stranger", STextureDesc());
    stranger->setId(t->getId());
    EXPECT_FALSE(manager().removeTexture(stranger.get()));
    EXPECT_EQ(manager().getTexture(t->getId()), t);
    // The borrowed id belongs to the entry of t, so it is given back before the stranger is
    // released.
    stranger->setId(None);
}

TEST_F(TextureManagerTest, remove_all_counts_a_texture_and_the_alpha_texture_that_went_with_it)
{
    TexturePtr held = manager().addTexture(dimension2d<int>(4, 4), "held", EPF_R8G8B8A8, true);
    ITexture* texture;
    ITexture* alpha;
    {
        // The alpha texture sorts right after its texture: the walk must survive its removal.
        TexturePtr b = manager().addTexture(dimension2d<int>(4, 4), "b", EPF_R8G8B8A8, true);
        TexturePtr b2 = manager().addTexture(dimension2d<int>(4, 4), "b2", EPF_A8, true);
        // From here b holds a reference to b2, so removing b can take b2 out of the registry in
        // the same step.
        ASSERT_TRUE(b->setAlphaTexture(b2, 0));
        texture = b.get();
        alpha = b2.get();
        // Without these extra references the end of the block would release b and b2 as last
        // holders, and removeAll would find their entries already gone.
        texture->grab();
        alpha->grab();
    }
    // Plain drops, past the release rule: only the manager holds them now.
    texture->drop();
    alpha->drop();
    ASSERT_EQ(manager().getTextureCount(), 3);
    // held has an outside reference and stays. b is removed, its reference to b2 goes with it, and
    // b2 is counted as well: 2 of the 3 entries.
    EXPECT_EQ(manager().removeAll(), 2);
    EXPECT_EQ(manager().getTextureCount(), 1);
    EXPECT_EQ(manager().getTextureId("held"), held->getId());
}

TEST_F(TextureManagerTest, releasing_the_last_outside_reference_takes_the_texture_and_its_alpha_out)
{
    TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "t_tga", EPF_R8G8B8A8, true);
    TexturePtr alpha = manager().addTexture(dimension2d<int>(4, 4), "t_alpha_tga", EPF_A8, true);
    t->setAlphaTexture(alpha, 0);
    alpha.reset();
    // t refers to its alpha texture, so dropping the outside pointer to it was not the last
    // release and the entry stays.
    EXPECT_NE(manager().getTextureId("t_alpha_tga"), None);
    // One release sets off the other: the entry of t goes, t dies and lets go of its alpha
    // texture, whose entry then goes by the same rule.
    t.reset();
    EXPECT_EQ(manager().getTextureId("t_tga"), None);
    EXPECT_EQ(manager().getTextureId("t_alpha_tga"), None);
    EXPECT_EQ(manager().getTextureCount(), 0);
}

TEST_F(TextureManagerTest, unloadable_textures_are_listed_until_removed)
{
    STextureDesc desc;
    desc.Size = dimension2d<int>(2, 2);
    // This flag alone gets the texture listed when it is registered, with no call to
    // markTextureAsUnloadable.
    desc.IsUnloadable = true;
    TexturePtr t = manager().addTexture("unloadable", desc, true);
    ASSERT_TRUE(t);
    EXPECT_EQ(manager().getUnloadableTextures(), std::vector<ITexture*>{t.get()});
    // Marking a listed texture again must not add a second pointer to it.
    manager().markTextureAsUnloadable(t);
    EXPECT_EQ(manager().getUnloadableTextures().size(), 1u);
    // Unregistered textures are never listed: the list holds no reference.
    TexturePtr loose = driver->createTexture("loose", STextureDesc());
    manager().markTextureAsUnloadable(loose);
    EXPECT_EQ(manager().getUnloadableTextures().size(), 1u);
    t.reset();
    // Leaving the registry also takes the texture off the list, which would otherwise keep a
    // dangling pointer.
    EXPECT_TRUE(manager().getUnloadableTextures().empty());
}

TEST_F(TextureManagerTest, unloading_drops_the_cpu_copy_the_pending_load_and_the_residency)
{
    driver->bindable = true;
    TexturePtr t = make("resident", 4, 4, EPF_R8G8B8A8);
    // EBF_DROP_DATA is left out, so the bind keeps the CPU copy and unloadTexture has a copy as
    // well as residency to drop.
    t->bind(ITexture::EBF_RESIDENCY | ITexture::EBF_NO_COMMIT, 0);
    ASSERT_TRUE(t->isBound());
    ASSERT_TRUE(t->isResident());
    // No loader is at work here, so the pending load is set by hand.
    t->setDirtyFlags(ITexture::EDF_PENDING_LOAD, true);
    ASSERT_NE(t->getData(), nullptr);
    manager().unloadTexture(t);
    EXPECT_EQ(t->getData(), nullptr);
    EXPECT_FALSE(t->getDirtyFlags() & ITexture::EDF_PENDING_LOAD);
    EXPECT_FALSE(t->isResident());
}

TEST_F(TextureManagerTest, bind_texture_uploads_at_once_only_with_the_upload_flag)
{
    driver->bindable = true;
    // Bit 0x02 makes bindTexture upload at once, and bit 0x01 keeps the CPU copy through that
    // upload. With 0x02 alone the copy is dropped after the bind; with 0x00 there is no bind and
    // the copy is untouched.
    struct Case {
        std::uint32_t flags;
        bool bound;
        bool keepsCopy;
    } const cases[] = {
        {0x02, true, false},
        {0x03, true, true},
        {0x00, false, true},
    };
    int n = 0;
    for (auto const& c : cases) {
        manager().Flags = c.flags;
        std::string const name = "b" + std::to_string(n++);
        // make() maps the texture, so a CPU copy exists in each case before bindTexture decides
        // about it.
        TexturePtr t = make(name.c_str(), 4, 4, EPF_R8G8B8A8);
        manager().bindTexture(t);
        EXPECT_EQ(t->isBound(), c.bound) << name;
        EXPECT_EQ(t->getData() != nullptr, c.keepsCopy) << name;
    }
}

// Texels as 32-bit words of A8R8G8B8 bytes A, R, G, B.
std::vector<std::uint32_t> texels32(ITexture const& t)
{
    // One word per texel, so the texture must have a format of four bytes a texel and a CPU copy
    // to read from.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(t.getWidth() * t.getHeight()));
    std::memcpy(out.data(), t.getData(), out.size() * 4);
    return out;
}

std::uint32_t argbBytes(unsigned a, unsigned r, unsigned g, unsigned b)
{
    // A goes into the low byte, which is the first in memory on a little-endian machine.
    // argbBytes(0x80, 10, 20, 30) gives 0x1E140A80.
    return a | (r << 8) | (g << 16) | (b << 24);
}

TEST_F(TextureManagerTest, colour_key_clears_matching_texels_and_makes_the_others_opaque)
{
    TexturePtr t = make("key32", 4, 1, EPF_A8R8G8B8);
    // Texels 0 and 2 have the key's red, green and blue; texel 1 misses by one in blue. Their
    // alphas 0x80 and 0x00 both differ from the key's 0x40, so alpha takes no part in the match. A
    // match becomes zero in all four bytes, while the others keep their colour and get alpha 0xFF.
    std::uint32_t const texels[4] = {argbBytes(0x80, 10, 20, 30), argbBytes(0x00, 10, 20, 31),
                                     argbBytes(0x00, 10, 20, 30), argbBytes(0xFF, 1, 2, 3)};
    std::memcpy(t->getData(), texels, sizeof texels);
    manager().makeColorKeyTexture(t, SColor(0x40, 10, 20, 30));
    EXPECT_EQ(texels32(*t), (std::vector<std::uint32_t>{0, argbBytes(0xFF, 10, 20, 31), 0,
                                                         argbBytes(0xFF, 1, 2, 3)}));
}

TEST_F(TextureManagerTest, colour_key_from_a_position_uses_that_texel_colour)
{
    TexturePtr t = make("keypos", 2, 2, EPF_A8R8G8B8);
    // Rows are two texels wide, so position (1, 1) is index 1 * 2 + 1 = 3. Its colour 9, 9, 9 also
    // sits at index 1, and both are cleared although their alphas differ.
    std::uint32_t const texels[4] = {argbBytes(0x10, 1, 1, 1), argbBytes(0x20, 9, 9, 9),
                                     argbBytes(0x30, 5, 6, 7), argbBytes(0x40, 9, 9, 9)};
    std::memcpy(t->getData(), texels, sizeof texels);
    manager().makeColorKeyTexture(t, vector2d<int>(1, 1));
    EXPECT_EQ(texels32(*t), (std::vector<std::uint32_t>{argbBytes(0xFF, 1, 1, 1), 0,
                                                         argbBytes(0xFF, 5, 6, 7), 0}));
    // A position outside the texture changes nothing.
    std::memcpy(t->getData(), texels, sizeof texels);
    // x = 2 is one past the last column and y = -1 lies before the first row, so both ends of the
    // range are tried.
    manager().makeColorKeyTexture(t, vector2d<int>(2, 0));
    manager().makeColorKeyTexture(t, vector2d<int>(0, -1));
    EXPECT_EQ(std::memcmp(t->getData(), texels, sizeof texels), 0);
}

TEST_F(TextureManagerTest, colour_key_on_A1R5G5B5_compares_the_top_five_bits_of_each_channel)
{
    TexturePtr t = make("key16", 3, 1, EPF_A1R5G5B5);
    // Key (red 0xF8, green 0x08, blue 0x10) is 11111 00001 00010.
    std::uint16_t const key = (0x1F << 10) | (0x01 << 5) | 0x02;
    // The key colour comes with bit 15, the alpha bit, clear and set, and both must match. 0x0001
    // is a blue of 1, which does not.
    std::uint16_t const texels[3] = {key, static_cast<std::uint16_t>(key | 0x8000), 0x0001};
    std::memcpy(t->getData(), texels, sizeof texels);
    // No channel equals the values above, but without their low three bits they agree: 0xFF >> 3 =
    // 31, 0x0F >> 3 = 1 and 0x17 >> 3 = 2, the three fields of key.
    manager().makeColorKeyTexture(t, SColor(0, 0xFF, 0x0F, 0x17));
    std::uint16_t out[3];
    std::memcpy(out, t->getData(), sizeof out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    // A texel that does not match keeps its colour and gets the alpha bit: 0x0001 | 0x8000.
    EXPECT_EQ(out[2], 0x8001);
}

TEST_F(TextureManagerTest, colour_key_refuses_other_formats)
{
    // This format also has four bytes a texel but in another channel order, so the size of a texel
    // is not enough to be accepted.
    TexturePtr t = make("rgba", 2, 1, EPF_R8G8B8A8);
    std::uint32_t const texels[2] = {0x01020304, 0x05060708};
    std::memcpy(t->getData(), texels, sizeof texels);
    manager().makeColorKeyTexture(t, SColor(0));
    EXPECT_TRUE(log->has("3 Error: Unsupported texture color format for making color key channel."));
    EXPECT_EQ(std::memcmp(t->getData(), texels, sizeof texels), 0);
    // A null texture is ignored; getting past this call is the whole check.
    manager().makeColorKeyTexture(TexturePtr(), SColor(0));
}

TEST_F(TextureManagerTest, rename_keeps_the_id_and_resets_the_entry)
{
    TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "before", EPF_L8, true);
    unsigned short const id = t->getId();
    manager().setTextureFileName(id, "before_tga");
    ASSERT_STREQ(manager().getTextureFileName(id), "before_tga");
    {
        std::string newName = "after";
        EXPECT_TRUE(manager().renameTexture(t, newName.c_str()));
        newName.assign(40, 'x'); // the registry keeps no pointer into the caller's text
    }
    EXPECT_EQ(t->getName(), "after");
    EXPECT_EQ(t->getId(), id);
    EXPECT_EQ(manager().getTextureId("after"), id);
    EXPECT_EQ(manager().getTextureId("before"), None);
    // Only the id and the texture carry over. The entry's file name is cleared and its requested
    // format falls back from EPF_L8 to unknown, so a caller who still needs the file name has to
    // set it again.
    EXPECT_EQ(manager().getTextureFileName(id), nullptr);
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(id), EPF_UNKNOWN);
    // Further entries still sort against the renamed key.
    TexturePtr other = manager().addTexture(dimension2d<int>(4, 4), "after", EPF_L8, false);
    EXPECT_EQ(other->getName(), "afterA");
}

TEST_F(TextureManagerTest, rename_to_a_name_in_use_keeps_the_old_name)
{
    TexturePtr a = manager().addTexture(dimension2d<int>(4, 4), "a", EPF_L8, true);
    TexturePtr b = manager().addTexture(dimension2d<int>(4, 4), "b", EPF_L8, true);
    // The first name belongs to another texture, the second to a itself. Both count as in use, so
    // renaming a texture to its present name is refused too.
    for (char const* name : {"b", "a"}) {
        EXPECT_FALSE(manager().renameTexture(a, name)) << name;
        EXPECT_EQ(a->getName(), "a");
        EXPECT_EQ(manager().getTextureId("a"), a->getId());
        EXPECT_EQ(manager().getTextureId("b"), b->getId());
    }
    TexturePtr loose = driver->createTexture("loose", STextureDesc());
    // The name is free, so the refusal comes from the texture having no entry in this manager.
    EXPECT_FALSE(manager().renameTexture(loose, "free"));
    EXPECT_EQ(loose->getName(), "loose");
}

TEST_F(TextureManagerTest, entry_properties_of_ids_without_texture)
{
    EXPECT_EQ(manager().getTextureFileName(None), nullptr);
    EXPECT_EQ(manager().getTextureFileName(40), nullptr);
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(40), EPF_UNKNOWN);
    // An id without an entry is handled like None: the setter does nothing and the getters answer
    // null or unknown.
    manager().setTextureFileName(40, "ignored");
    EXPECT_EQ(manager().getTextureFileName(40), nullptr);

    TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "p", EPF_A8L8, true);
    unsigned short const id = t->getId();
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(id), EPF_A8L8);
    manager().setTextureFileName(id, "p_png");
    EXPECT_STREQ(manager().getTextureFileName(id), "p_png");
    manager().setTextureFileName(id, "");
    EXPECT_EQ(manager().getTextureFileName(id), nullptr);
}

TEST_F(TextureManagerTest, registration_with_a_replaced_texture_keeps_its_id)
{
    TexturePtr t = manager().addTexture(dimension2d<int>(4, 4), "r", EPF_L8, true);
    unsigned short const id = t->getId();
    // The last argument is the texture being replaced. Here it is t itself, so its entry takes the
    // new format and file name under the old id and the count stays 1.
    EXPECT_EQ(manager().addTexture(t, EPF_R5G6B5, "r_tga", t), id);
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(id), EPF_R5G6B5);
    EXPECT_STREQ(manager().getTextureFileName(id), "r_tga");
    EXPECT_EQ(manager().getTextureCount(), 1);
    TexturePtr loose = driver->createTexture("loose", STextureDesc());
    // loose was never registered, so there is no entry to replace and no id to hand out.
    EXPECT_EQ(manager().addTexture(loose, EPF_L8, nullptr, loose), None);
}

TEST_F(TextureManagerTest, hash_names_follow_the_flags)
{
    data.Write("maps/wall_tga", "x");
    auto opened = fs->createAndOpenFile("maps/wall_tga");
    ASSERT_TRUE(opened);
    // The data folder is temporary, so the expected names are asked from the file system and not
    // written down.
    std::string const openedName = opened->getFileName();
    std::string const absolute = fs->getAbsolutePath("maps/wall_tga");

    // With no bits set the name comes back as given. Bit 0x04 gives the absolute path, and bit
    // 0x08 the name the opened file reports, also when both are set. If the file cannot be opened
    // under 0x08, the given name is used.
    struct Case {
        std::uint32_t flags;
        char const* file;
        std::string expected;
    } const cases[] = {
        {0x00, "maps/wall_tga", "maps/wall_tga"},
        {0x04, "maps/wall_tga", absolute},
        {0x08, "maps/wall_tga", openedName},
        {0x0C, "maps/wall_tga", openedName},
        {0x08, "maps/missing_tga", "maps/missing_tga"},
    };
    for (auto const& c : cases) {
        manager().Flags = c.flags;
        EXPECT_EQ(manager().getHashName(c.file), c.expected) << c.flags << " " << c.file;
    }
    EXPECT_EQ(manager().getHashName(nullptr), "");
}

TEST_F(TextureManagerTest, a_missing_texture_file_gives_null_and_an_error)
{
    // Without a name as second argument the file name itself serves as the key.
    EXPECT_FALSE(manager().getTexture("missing_tga", nullptr));
    EXPECT_TRUE(log->has("3 Could not find texture file: missing_tga"));
    EXPECT_EQ(manager().getTextureCount(), 0);
}

TEST_F(TextureManagerTest, a_file_no_loader_takes_gives_null)
{
    // The file exists and opens, so the failure comes one step later, when no loader accepts its
    // contents.
    data.Write("odd_tga", "not an image");
    EXPECT_FALSE(manager().getTexture("odd_tga", nullptr));
    EXPECT_EQ(manager().getTextureCount(), 0);
    // The messages carry the name the opened file reports, which can differ from the name asked
    // for, so the file is opened here to learn it.
    auto file = fs->createAndOpenFile("odd_tga");
    EXPECT_TRUE(log->has(std::string("3 loading ") + file->getFileName() + ": no available loader"));
    EXPECT_TRUE(log->has(std::string("3 Could not load texture: ") + file->getFileName()));
    // The overload taking an open file fails in the same way, and a null file is answered with
    // null as well.
    EXPECT_FALSE(manager().getTexture(file, "odd", false));
    EXPECT_FALSE(manager().getTexture(boost::intrusive_ptr<lumora::io::IReadFile>(), "odd", false));
}

TEST_F(TextureManagerTest, a_registered_key_is_answered_and_gets_its_alpha_companion)
{
    TexturePtr shadow = manager().addTexture(dimension2d<int>(4, 4), "shadow_tga", EPF_R8G8B8A8, true);
    EXPECT_EQ(manager().getTexture("shadow_tga", nullptr), shadow);
    // The companion's key is the texture's key with "_alpha" put in before the underscore:
    // shadow_tga asks for shadow_alpha_tga. That is not registered yet, so nothing is linked.
    EXPECT_FALSE(shadow->getAlphaTexture());
    // Asked again once the companion exists, it gets linked as channel 0.
    TexturePtr alpha = manager().addTexture(dimension2d<int>(4, 4), "shadow_alpha_tga", EPF_A8, true);
    EXPECT_EQ(manager().getTexture("shadow_tga", nullptr), shadow);
    EXPECT_EQ(shadow->getAlphaTexture(), alpha);
    EXPECT_EQ(shadow->getAlphaChannel(), 0u);
    // A given name is the key; the file name is not even opened.
    EXPECT_EQ(manager().getTexture("no/such/file", "shadow_tga"), shadow);
    EXPECT_FALSE(log->has("3 Could not find texture file: no/such/file"));
    // A key without '_' has no companion.
    TexturePtr plain = manager().addTexture(dimension2d<int>(4, 4), "plain", EPF_R8G8B8A8, true);
    EXPECT_EQ(manager().getTexture("plain", nullptr), plain);
    EXPECT_FALSE(plain->getAlphaTexture());
}

TEST_F(TextureManagerTest, a_failed_reload_leaves_the_texture_unloaded)
{
    driver->bindable = true;
    manager().Flags = 0x03;
    data.Write("present_tga", "not an image either");
    // The two files fail at different steps: gone_tga is never written and cannot be opened, while
    // present_tga opens but holds no image.
    for (char const* file : {"gone_tga", "present_tga"}) {
        TexturePtr t = make(file, 4, 4, EPF_R8G8B8A8);
        t->bind(ITexture::EBF_RESIDENCY | ITexture::EBF_NO_COMMIT, 0);
        ASSERT_TRUE(t->isResident());
        unsigned short const id = t->getId();
        // A failed reload does not bring the old contents back: residency and CPU copy are both
        // gone. The entry and its id stay valid.
        EXPECT_FALSE(manager().reloadTexture(t, file)) << file;
        EXPECT_FALSE(t->isResident()) << file;
        EXPECT_EQ(t->getData(), nullptr) << file;
        EXPECT_EQ(manager().getTexture(id), t) << file;
    }
}

TEST_F(TextureManagerTest, the_usage_step_draws_the_substitute_of_a_texture_not_resident)
{
    // Asks for streaming and offers no substitute of its own, so the one given to setSubstitute is
    // the only candidate.
    struct NoPolicy : ITexturePolicy {
        unsigned getMipmapCountToSkip(ITexture const*) const override { return 0; }
        bool useOnlySmallSubstitute(ITexture const*) const override { return true; }
        bool addToStreamingQueueOnLoad(ITexture const*) const override { return false; }
        bool useTextureStreaming(ITexture const*) const override { return true; }
        unsigned getMipmapCountForSubstitute(ITexture const*) const override { return 2; }
        TexturePtr customSubstitute(ITexture const*) const override { return nullptr; }
        bool add(ITexture*) override { return true; }
        bool remove(ITexture*) override { return true; }
        void touch(ITexture*) override {}
        bool clearSpace(unsigned) override { return true; }
    } policy;

    // Created while bindable is still false, so t has no device object; small is created
    // afterwards and can be bound.
    TexturePtr t = manager().addTexture(dimension2d<int>(8, 8), "streamed", EPF_R8G8B8A8, true);
    driver->bindable = true;
    TexturePtr small = driver->createTexture("streamed", STextureDesc());
    small->bind(ITexture::EBF_NO_COMMIT, 0);
    ASSERT_TRUE(small->isBound());
    t->setSubstitute(small);
    t->setAnisotropy(4.0f);

    // applyUsagePolicy may swap the pointer it is given, so it works on a copy and t keeps naming
    // the original.
    TexturePtr bound = t;
    manager().applyUsagePolicy(bound);
    EXPECT_EQ(bound, t) << "no policy: unchanged";

    t->setPolicy(&policy);
    manager().applyUsagePolicy(bound);
    EXPECT_EQ(bound, small);
    // The substitute is drawn in place of t, so the sampling setting of t is carried over to it.
    EXPECT_EQ(small->getAnisotropy(), 4.0f);

    bound = t;
    // Set by hand to stand for a finished load. The policy and the substitute are still in place,
    // so residency alone decides that t is drawn itself.
    t->setStateFlags(ITexture::ESF_RESIDENT, true);
    manager().applyUsagePolicy(bound);
    EXPECT_EQ(bound, t) << "resident: unchanged";
    // The policy is a local object, so t lets go of it before the test ends.
    t->setPolicy(nullptr);
}

TEST_F(TextureManagerTest, textures_outliving_their_manager_leave_it_alone)
{
    TexturePtr survivor;
    {
        // A second manager over the same driver, which still answers the fixture's manager as its
        // own.
        CTextureManager own(driver.get());
        survivor = own.addTexture(dimension2d<int>(4, 4), "survivor", EPF_R8G8B8A8, true);
        TexturePtr orphan = own.addTexture(dimension2d<int>(4, 4), "orphan", EPF_R8G8B8A8, true);
        TexturePtr mine0 = manager().addTexture(dimension2d<int>(4, 4), "mine0", EPF_R8G8B8A8, true);
        TexturePtr mine1 = manager().addTexture(dimension2d<int>(4, 4), "mine1", EPF_R8G8B8A8, true);
        // Both managers number their textures independently, so the second one in each has the
        // same id. The release below needs this clash.
        ASSERT_EQ(orphan->getId(), mine1->getId());
        // The release rule asks the driver's manager, which holds another texture under that
        // id and must not take it out.
        orphan.reset();
        EXPECT_EQ(manager().getTexture(mine1->getId()), mine1);
        // Since the other manager was asked, own is not told of the release and still holds the
        // orphan.
        EXPECT_NE(own.getTextureId("orphan"), None);
        EXPECT_NE(survivor->getId(), None);
    }
    // A manager going away clears the ids of its textures, so the later release of survivor has no
    // entry to look for.
    EXPECT_EQ(survivor->getId(), None);
    survivor.reset();
}

// One call: format, size and starting level go in, the shrunk size and the level reached come out.
// count and answer are counted from the smallest level, so for sides that are powers of two level
// 0 is 1x1 and level k has a longer side of 2 to the power k.
struct MipCase {
    E_PIXEL_FORMAT format;
    int width, height;
    std::uint32_t count;
    int expectedWidth, expectedHeight;
    std::uint32_t answer;
};

// The function under test is static, so no driver or manager is needed here.
class MinimumMipmap : public ::testing::TestWithParam<MipCase> {};

TEST_P(MinimumMipmap, shrinks_to_the_smallest_level_holding_a_whole_block)
{
    auto const& c = GetParam();
    STextureDesc desc;
    desc.Format = c.format;
    desc.Size = dimension2d<int>(c.width, c.height);
    // The call also writes the shrunk size back into desc, so the size is compared after it.
    EXPECT_EQ(CTextureManager::getMinimumMipmapForFormat(desc, c.count), c.answer);
    EXPECT_EQ(desc.Size, dimension2d<int>(c.expectedWidth, c.expectedHeight));
}

// For DXT5 at 64x16 from level 2 the sizes are 4x1, 8x2 and 16x4; the last is the first to hold a
// whole 4x4 block, hence level 4. At 256x64 level 1 would be 2x0, and the short side is held at 1.
// A 2x2 PVRTC texture never reaches a block and ends at its full size.
INSTANTIATE_TEST_SUITE_P(
    Cases, MinimumMipmap,
    ::testing::Values(MipCase{EPF_COMPRESSED_RGBA_PVRTC_4BPP, 256, 256, 1, 4, 4, 2},
                      MipCase{EPF_A8R8G8B8, 256, 256, 1, 2, 2, 1},
                      MipCase{EPF_A8R8G8B8, 256, 64, 1, 2, 1, 1},
                      MipCase{EPF_A8R8G8B8, 256, 256, 0, 1, 1, 0},
                      MipCase{EPF_COMPRESSED_RGBA_S3TC_DXT5, 64, 16, 2, 16, 4, 4},
                      // Past the top the search stops at level 0.
                      MipCase{EPF_A8R8G8B8, 16, 16, 9, 16, 16, 4},
                      MipCase{EPF_COMPRESSED_RGBA_PVRTC_4BPP, 2, 2, 0, 2, 2, 1}),
    [](auto const& info) {
        // Test names may contain only letters, digits and underscores and must be unique. Format,
        // size and starting level together tell the cases apart.
        auto const& c = info.param;
        return "format" + std::to_string(c.format) + "_" + std::to_string(c.width) + "x" +
               std::to_string(c.height) + "_from" + std::to_string(c.count);
    });

} // namespace
