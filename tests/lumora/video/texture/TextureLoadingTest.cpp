/*
 * Drives the texture manager through loading, streaming, reloading, building textures from images
 * and writing them out, using two small file formats made in memory. RawLoader fills textures
 * level by level and ImgLoader returns a whole image, so both ways of loading are covered. A
 * scripted policy decides how many levels to skip, whether to draw a substitute and whether to
 * queue the loading task, and its pool does the memory accounting. Texels carry their level and
 * index, which lets a case tell from the bytes which file level ended up in a texture. Loading
 * tasks run where they are started, so results can be checked right after the call.
 */
#include "lumora/video/texture/TextureManagerFixture.h"

#include "lumora/os/Timer.h"
#include "lumora/task/CCpuTaskHandler.h"
#include "lumora/video/texture/CDefaultTexturePolicySelector.h"
#include "lumora/video/texture/ITexturePolicy.h"
#include "lumora/video/texture/ITexturePolicySelector.h"
#include "lumora/video/image/PixelFormat.h"
#include "vnf/base/ByteReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace lumora::video;
using lumora::core::dimension2d;
using texmgrtest::TextureManagerTest;
using TexturePtr = boost::intrusive_ptr<ITexture>;
using lumora::io::IReadFile;

constexpr unsigned short None = 0xFFFF;

// Test files of two made-up formats, built here:
//   "RAWT" u16 width, u16 height, u8 has-mipmaps, u8 format, then the level chain (4-byte
//   texels, texel i of level l holding the bytes l, i, i >> 8, 0xA0);
//   "IMGT" u16 width, u16 height, u8 format, then level 0 of an image (4-byte texels).
std::string texel(unsigned level, unsigned i)
{
    // For example texel(3, 258) is the bytes 3, 2, 1, 0xA0, since 258 is 0x102. The first byte
    // alone is enough to tell which file level a texel came from.
    return std::string{static_cast<char>(level), static_cast<char>(i & 0xFF), static_cast<char>(i >> 8),
                       static_cast<char>(0xA0)};
}

// The header takes 4 + 2 + 2 + 1 + 1 = 10 bytes, the offset at which the loader and the tests
// expect level 0. Texels take four bytes whatever the format says, so only formats of that size
// describe the data truly.
std::string rawFile(int width, int height, bool mipmaps, E_PIXEL_FORMAT format = EPF_R8G8B8A8)
{
    std::string bytes = "RAWT";
    // Both sizes are stored low byte first, the order in which the loader's u16 reads them.
    for (int v : {width, height})
        bytes += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    bytes += static_cast<char>(mipmaps ? 1 : 0);
    bytes += static_cast<char>(format);
    for (unsigned level = 0;; ++level) {
        // Each side is halved and held at 1, so a 4 x 2 file with mipmaps has levels of 4 x 2, 2 x
        // 1 and 1 x 1. The chain stops after the level where both sides are 1.
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        for (int i = 0; i < w * h; ++i)
            bytes += texel(level, static_cast<unsigned>(i));
        if (!mipmaps || (w == 1 && h == 1))
            break;
    }
    return bytes;
}

// This header has no mipmap byte and is 4 + 2 + 2 + 1 = 9 bytes long, which is why the tests cut
// off nine bytes here and ten for the other format.
std::string imageFile(int width, int height, E_PIXEL_FORMAT format = EPF_A8R8G8B8)
{
    std::string bytes = "IMGT";
    for (int v : {width, height})
        bytes += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    bytes += static_cast<char>(format);
    for (int i = 0; i < width * height; ++i)
        bytes += texel(0, static_cast<unsigned>(i));
    return bytes;
}

// A short read gives an empty result, never a partly filled one, so the parsers that use it fail
// on their first read. The file is left at the position where reading stopped.
std::vector<std::uint8_t> readAll(IReadFile* file)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->getSize()));
    file->seek(0, false);
    if (!bytes.empty() && file->read(bytes.data(), static_cast<unsigned>(bytes.size())) != static_cast<int>(bytes.size()))
        bytes.clear();
    return bytes;
}

// This moves the file position, so whoever asks a loader about a file has to put the position
// back. A file shorter than four bytes fails the length check and never reaches the comparison.
bool hasMagic(IReadFile* file, const char* magic)
{
    char head[4] = {};
    file->seek(0, false);
    return file->read(head, 4) == 4 && std::memcmp(head, magic, 4) == 0;
}

// Texture road: copies each texture level from the file level of the same size.
class RawLoader : public IImageLoader {
public:
    // The ending is _raw with an underscore, so test files are named like wall_raw; the length
    // check keeps the subtraction from wrapping on short names.
    bool isALoadableFileExtension(const char* name) const override
    {
        const std::string n = name;
        return n.size() >= 4 && n.compare(n.size() - 4, 4, "_raw") == 0;
    }
    bool isALoadableFileFormat(IReadFile* file) const override { return hasMagic(file, "RAWT"); }
    boost::intrusive_ptr<CImage> loadImage(IReadFile*) const override { return nullptr; }
    // These two answers steer the manager: this loader can fill a texture directly but cannot give
    // an image, so createImageFromFile must find no use for it.
    bool hasTextureLoadInterface() const override { return true; }
    bool hasImageLoadInterface() const override { return false; }

    bool loadTextureHeader(IReadFile* file, STextureDesc& desc) const override
    {
        ++headers;
        const auto bytes = readAll(file);
        vnf::ByteReader r(bytes.data(), bytes.size());
        // A wrong letter stops the chain of reads early and leaves the later fields misaligned.
        // That does no harm, because the header is then refused whatever they hold.
        const bool magic = r.u8() == 'R' && r.u8() == 'A' && r.u8() == 'W' && r.u8() == 'T';
        const int width = r.u16(), height = r.u16();
        const bool mipmaps = r.u8() != 0;
        const auto format = static_cast<E_PIXEL_FORMAT>(r.u8());
        // The reader is asked only after all the fields have been read, so one check covers a file
        // that ends anywhere in the header. The description is filled in after it and stays
        // untouched on refusal.
        if (!magic || !r.ok() || width == 0 || height == 0)
            return false;
        desc.Type = ETT_2D;
        desc.Format = format;
        desc.Size = dimension2d<int>(width, height);
        desc.HasMipmaps = mipmaps;
        return true;
    }

    bool loadTextureData(IReadFile* file, const TexturePtr& texture, const STextureDesc&) const override
    {
        ++loads;
        if (refuseData)
            return false;
        // The header is parsed again because the file's own size is needed here: the texture may
        // have been made smaller than the file when top levels are skipped, or as a substitute.
        STextureDesc file_;
        if (!loadTextureHeader(file, file_))
            return false;
        // This takes back the count added by the call above, so that headers counts only the
        // requests that come from the manager.
        --headers;
        const auto bytes = readAll(file);
        const unsigned levels = texture->hasOnlyLevel0() ? 1u : texture->getMipmapCount();
        for (unsigned level = 0; level < levels; ++level) {
            const int tw = std::max(1, texture->getWidth() >> level);
            const int th = std::max(1, texture->getHeight() >> level);
            // The file level of that size.
            std::size_t offset = 10;
            int fw = file_.Size.Width, fh = file_.Size.Height;
            // Walks down the file's chain, adding up the bytes of the levels passed over. For a 4
            // x 4 level in a 16 x 16 file the offset becomes 10 + 1024 + 256 = 1290. The walk ends
            // at 1 x 1 even if no level has the wanted size, and the check below catches that.
            while ((fw != tw || fh != th) && (fw > 1 || fh > 1)) {
                offset += static_cast<std::size_t>(fw) * fh * 4;
                fw = std::max(1, fw / 2);
                fh = std::max(1, fh / 2);
            }
            const std::size_t size = static_cast<std::size_t>(tw) * th * 4;
            // Refuses a size the chain does not contain, and data that would run past the end of
            // the file. A file without mipmaps, for instance, fails here when asked for a smaller
            // level.
            if (fw != tw || fh != th || offset + size > bytes.size())
                return false;
            void* dst = texture->map(EBMA_WRITE_CLIENT, ETCMF_POSITIVE_X, static_cast<unsigned char>(level));
            if (!dst)
                return false;
            std::memcpy(dst, bytes.data() + offset, size);
            texture->unmap();
        }
        return true;
    }

    mutable int headers = 0;
    mutable int loads = 0;
    bool refuseData = false;
};

// Image road: the whole file as one CImage.
class ImgLoader : public IImageLoader {
public:
    bool isALoadableFileExtension(const char* name) const override
    {
        const std::string n = name;
        return n.size() >= 4 && n.compare(n.size() - 4, 4, "_img") == 0;
    }
    bool isALoadableFileFormat(IReadFile* file) const override { return hasMagic(file, "IMGT"); }
    boost::intrusive_ptr<CImage> loadImage(IReadFile* file) const override
    {
        const auto bytes = readAll(file);
        vnf::ByteReader r(bytes.data(), bytes.size());
        // Steps over the four magic bytes, which isALoadableFileFormat is there to compare.
        r.u32();
        const int width = r.u16(), height = r.u16();
        const auto format = static_cast<E_PIXEL_FORMAT>(r.u8());
        const std::size_t size = static_cast<std::size_t>(width) * height * 4;
        // The length is checked before the image is made, so the copy never reads past the file.
        // The copy assumes four bytes for each texel, so the format given must have that size.
        if (!r.ok() || r.remaining() < size)
            return nullptr;
        boost::intrusive_ptr<CImage> image(new CImage(format, dimension2d<int>(width, height)));
        std::memcpy(image->getData(), r.cursor(), size);
        return image;
    }
};

// A policy whose answers a test sets; its memory accounting is a pool of its own.
class ScriptedPolicy : public ITexturePolicy {
public:
    // The default budget is 1 MiB, far more than the textures here need, so running out of room
    // has to be asked for with a smaller one.
    explicit ScriptedPolicy(CTextureManager* manager, std::uint32_t budget = 1u << 20) : Pool(budget, manager) {}
    unsigned getMipmapCountToSkip(const ITexture*) const override { return skip; }
    bool useOnlySmallSubstitute(const ITexture*) const override { return onlySmall; }
    bool addToStreamingQueueOnLoad(const ITexture*) const override { return queueOnLoad; }
    bool useTextureStreaming(const ITexture*) const override { return true; }
    // Two levels mean that a substitute for a square power-of-two texture is 2 x 2 with a 1 x 1
    // level below it.
    unsigned getMipmapCountForSubstitute(const ITexture*) const override { return 2; }
    TexturePtr customSubstitute(const ITexture*) const override { return custom; }
    // The accounting calls go to the policy's own pool, so a case can ask directly whether a
    // texture is held and how many bytes are in use.
    bool add(ITexture* t) override { return Pool.add(t); }
    bool remove(ITexture* t) override { return Pool.remove(t); }
    void touch(ITexture* t) override { Pool.touch(t); }
    bool clearSpace(unsigned bytes) override { return Pool.clearSpace(bytes); }

    unsigned skip = 0;
    bool onlySmall = false;
    bool queueOnLoad = false;
    TexturePtr custom;
    CTextureMemoryPoolManager Pool;
};

// Hands out the same policy for every texture. It does not own the policy, which has to live as
// long as any texture that was given it.
class ScriptedSelector : public ITexturePolicySelector {
public:
    explicit ScriptedSelector(ScriptedPolicy* policy) : policy(policy) {}
    ITexturePolicy* selectPolicy(const TexturePtr&) override { return policy; }
    ScriptedPolicy* policy;
};

class TextureLoadingTest : public TextureManagerTest {
protected:
    TextureLoadingTest()
    {
        manager().addExternalImageLoader(raw);
        manager().addExternalImageLoader(img);
    }
    // The textures are removed in the destructor's body because the members, policy among them,
    // are destroyed right after it and before the base fixture.
    ~TextureLoadingTest() override
    {
        // Textures keep plain pointers to the scripted policy: it must outlive them.
        manager().removeAll();
    }

    // Must be called before the textures of a case are loaded, since they receive their policy
    // while loading. The manager owns the selector and the fixture keeps the policy.
    ScriptedPolicy& usePolicy()
    {
        policy = std::make_unique<ScriptedPolicy>(&manager());
        manager().setPolicySelector(std::make_unique<ScriptedSelector>(policy.get()));
        return *policy;
    }

    // Level 0 bytes of a texture's CPU copy.
    static std::string level0(const ITexture& t)
    {
        const auto* p = static_cast<const char*>(t.getDataInternal(0, 0));
        // Assumes four bytes for each texel. A texture without a CPU copy gives an empty string,
        // so comparing it with expected bytes fails instead of reading through null.
        return p ? std::string(p, static_cast<std::size_t>(t.getWidth() * t.getHeight() * 4)) : std::string();
    }

    // The manager reports the name of the opened file, which need not be the name it was asked
    // for. Taking it from the file system keeps the expected texts independent of where the data
    // folder lies.
    std::string openedName(const char* file)
    {
        auto f = fs->createAndOpenFile(file);
        return f ? f->getFileName() : std::string();
    }

    boost::intrusive_ptr<RawLoader> raw{new RawLoader};
    boost::intrusive_ptr<ImgLoader> img{new ImgLoader};
    std::unique_ptr<ScriptedPolicy> policy;
};

TEST_F(TextureLoadingTest, loaders_are_chosen_by_content_first_then_by_name)
{
    // Content that a loader recognises decides, as with d_raw, whose IMGT bytes select the image
    // loader. Only when no loader knows the content, as with the question marks, does the ending
    // of the name count. A name no loader takes either gives null.
    struct Case {
        const char* name;
        std::string bytes;
        IImageLoader* expected;
    } const cases[] = {
        {"a_raw", rawFile(2, 2, false), raw.get()},
        {"b_img", rawFile(2, 2, false), raw.get()}, // content wins over the name
        {"c_img", "????", img.get()},
        {"d_raw", "IMGT", img.get()},
        {"e_tga", "????", nullptr},
    };
    for (const auto& c : cases) {
        data.Write(c.name, c.bytes);
        auto file = fs->createAndOpenFile(c.name);
        ASSERT_TRUE(file) << c.name;
        // Starting at position 1 shows that the position is restored, and not merely set back to
        // the beginning.
        file->seek(1, false);
        EXPECT_EQ(manager().getImageLoader(file).get(), c.expected) << c.name;
        EXPECT_EQ(file->getPos(), 1) << c.name << ": the position is put back";
    }
    EXPECT_FALSE(manager().getImageLoader(boost::intrusive_ptr<IReadFile>()));
}

TEST_F(TextureLoadingTest, a_file_of_the_texture_road_is_loaded_whole_and_registered)
{
    data.Write("wall_raw", rawFile(4, 2, false));
    TexturePtr t = manager().getTexture("wall_raw", nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getName(), "wall_raw");
    EXPECT_EQ(manager().getTextureId("wall_raw"), t->getId());
    EXPECT_EQ(t->getSize(), dimension2d<int>(4, 2));
    EXPECT_TRUE(t->isResident());
    EXPECT_FALSE(t->getSubstitute());
    EXPECT_EQ(t->getPolicy(), manager().getPolicySelector()->selectPolicy(t));
    EXPECT_EQ(t->getFileName(), openedName("wall_raw"));
    EXPECT_STREQ(manager().getTextureFileName(t->getId()), openedName("wall_raw").c_str());
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(t->getId()), EPF_R8G8B8A8);
    EXPECT_EQ(level0(*t), rawFile(4, 2, false).substr(10));
    EXPECT_TRUE(log->has("1 Loaded texture: " + openedName("wall_raw")));

    // Asked again: the registered texture, without reading the file.
    const int headers = raw->headers;
    // An unchanged header count proves that the second request was answered from the registered
    // textures.
    EXPECT_EQ(manager().getTexture("wall_raw", nullptr), t);
    EXPECT_EQ(raw->headers, headers);
}

TEST_F(TextureLoadingTest, a_file_of_the_image_road_gives_a_texture_of_the_image_format)
{
    data.Write("photo_img", imageFile(2, 2, EPF_A8R8G8B8));
    TexturePtr t = manager().getTexture("photo_img", nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getPixelFormat(), EPF_A8R8G8B8);
    EXPECT_TRUE(t->isResident());
    EXPECT_EQ(t->getFileName(), openedName("photo_img"));
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(t->getId()), EPF_A8R8G8B8);
    // The nine header bytes are cut off, which leaves the four texels as the image held them.
    EXPECT_EQ(level0(*t), imageFile(2, 2).substr(9));
}

TEST_F(TextureLoadingTest, the_alpha_companion_file_is_loaded_and_linked_as_channel_0)
{
    // The companion's name has _alpha put in before the ending, so shadow_tga leads to
    // shadow_alpha_tga. Neither loader takes names ending in _tga; both files are recognised by
    // their RAWT content.
    data.Write("shadow_tga", rawFile(4, 4, false));
    data.Write("shadow_alpha_tga", rawFile(4, 4, false));
    TexturePtr t = manager().getTexture("shadow_tga", nullptr);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->getAlphaTexture());
    EXPECT_EQ(t->getAlphaTexture()->getName(), "shadow_alpha_tga");
    EXPECT_EQ(t->getAlphaChannel(), 0u);
    EXPECT_EQ(manager().getTextureId("shadow_alpha_tga"), t->getAlphaTexture()->getId());
}

TEST_F(TextureLoadingTest, refused_headers_and_data_give_null_and_say_why)
{
    // The magic is right, so a loader is found, but the bytes run out before both sizes can be
    // read and the header is refused.
    data.Write("bad_raw", "RAWT\x00\x00");
    data.Write("good_raw", rawFile(2, 2, false));
    EXPECT_FALSE(manager().getTexture("bad_raw", nullptr));
    EXPECT_TRUE(log->has("3 loading " + openedName("bad_raw") + ": corrupt header"));
    EXPECT_TRUE(log->has("3 Could not load texture: " + openedName("bad_raw")));
    // From here the header is accepted and only the data step fails, which has to give the other
    // message.
    raw->refuseData = true;
    EXPECT_FALSE(manager().getTexture("good_raw", nullptr));
    EXPECT_TRUE(log->has("3 loading " + openedName("good_raw") + ": failed to load data"));
    // Neither failure may leave a half-made texture registered, or a later request by name would
    // find it.
    EXPECT_EQ(manager().getTextureCount(), 0);
}

TEST_F(TextureLoadingTest, skipped_top_levels_shrink_a_texture_made_with_its_full_chain)
{
    // Skips of 0 and 1 both keep the full size; from there on a skip of n starts at file level n -
    // 1. A skip of 3 on a 16 x 16 file therefore starts at level 2, which is 4 x 4.
    struct Case {
        unsigned skip;
        dimension2d<int> size;
    } const cases[] = {{0, {16, 16}}, {1, {16, 16}}, {2, {8, 8}}, {3, {4, 4}}};
    ScriptedPolicy& p = usePolicy();
    int n = 0;
    for (const auto& c : cases) {
        p.skip = c.skip;
        // Each case needs a name of its own, since a registered name would bring back the earlier
        // texture and ignore the new skip.
        const std::string name = "skip" + std::to_string(n++) + "_raw";
        data.Write(name, rawFile(16, 16, true));
        TexturePtr t = manager().getTexture(name.c_str(), nullptr);
        ASSERT_TRUE(t) << c.skip;
        EXPECT_EQ(t->getSize(), c.size) << c.skip;
        EXPECT_EQ(t->getPolicy(), &p) << c.skip;
        EXPECT_TRUE(t->isResident()) << c.skip;
        // Level 0 holds the file level of that size.
        const unsigned fileLevel = c.skip <= 1 ? 0 : c.skip - 1;
        EXPECT_EQ(level0(*t).substr(0, 4), texel(fileLevel, 0)) << c.skip;
    }
}

TEST_F(TextureLoadingTest, a_small_substitute_is_drawn_until_the_full_data_is_loaded)
{
    ScriptedPolicy& p = usePolicy();
    p.onlySmall = true;
    data.Write("far_raw", rawFile(16, 16, true));
    TexturePtr t = manager().getTexture("far_raw", nullptr);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->isResident());
    EXPECT_EQ(t->getData(), nullptr);
    ASSERT_TRUE(t->getSubstitute());
    // Two levels for the substitute: 2 x 2 and 1 x 1.
    EXPECT_EQ(t->getSubstitute()->getSize(), dimension2d<int>(2, 2));
    // The file's levels are 16, 8, 4, 2 and 1 texels wide, so the 2 x 2 level is number 3, and its
    // first byte says so.
    EXPECT_EQ(level0(*t->getSubstitute()).substr(0, 4), texel(3, 0));

    // The setting is made on the full texture only. Finding it on the substitute shows that the
    // usage step copies the sampling state to what is actually drawn.
    t->setAnisotropy(2.0f);
    // applyUsagePolicy replaces the pointer it is given with the texture to draw, so it works on a
    // copy and t still names the full texture.
    TexturePtr drawn = t;
    manager().applyUsagePolicy(drawn);
    ASSERT_NE(drawn, t);
    EXPECT_EQ(drawn->getSize(), dimension2d<int>(2, 2));
    EXPECT_EQ(drawn->getAnisotropy(), 2.0f);
    EXPECT_FALSE(t->getDirtyFlags() & ITexture::EDF_PENDING_LOAD) << "only the substitute is ever shown";
}

TEST_F(TextureLoadingTest, the_usage_step_loads_the_full_data_of_a_streamed_texture)
{
    driver->bindable = true;
    ScriptedPolicy& p = usePolicy();
    p.onlySmall = true;
    data.Write("near_raw", rawFile(8, 8, true));
    TexturePtr t = manager().getTexture("near_raw", nullptr);
    ASSERT_TRUE(t);
    ASSERT_FALSE(t->isResident());
    // From now on the policy wants the full data.
    p.onlySmall = false;
    TexturePtr drawn = t;
    manager().applyUsagePolicy(drawn);
    EXPECT_EQ(drawn, t) << "the task ran at once and made it resident";
    EXPECT_TRUE(t->isResident());
    EXPECT_TRUE(t->isBound());
    EXPECT_TRUE(p.Pool.contains(t.get()));
    // The pool is charged with the full texture's size and nothing else, so the substitute does
    // not count against the budget.
    EXPECT_EQ(p.Pool.getUsed(), t->computeSizeInBytes());
    EXPECT_TRUE(log->has("0 - TASK: creating loading task for texture: " + openedName("near_raw")));
    EXPECT_TRUE(log->has("0 - TASK: loading texture: " + openedName("near_raw")));
}

// Pretends CPU workers exist, so that loading streams; tasks still run where they start.
class ScopedWorkers {
public:
    // The thread count is a global setting. Restoring it in the destructor also covers a case that
    // leaves early through a failed assertion.
    ScopedWorkers() : mOld(lumora::task::CCpuTaskHandler::ThreadsCount) { lumora::task::CCpuTaskHandler::ThreadsCount = 1; }
    ~ScopedWorkers() { lumora::task::CCpuTaskHandler::ThreadsCount = mOld; }
    // A copy would restore the old count a second time, possibly while another object still relies
    // on the changed one.
    ScopedWorkers(const ScopedWorkers&) = delete;
    ScopedWorkers& operator=(const ScopedWorkers&) = delete;

private:
    int mOld;
};

TEST_F(TextureLoadingTest, with_workers_a_power_of_two_chain_streams_behind_its_substitute)
{
    driver->bindable = true;
    ScriptedPolicy& p = usePolicy();
    data.Write("pow2_raw", rawFile(8, 8, true));
    // The chain here is 6, 3 and 1 texels wide, so it has mipmaps but does not qualify for
    // streaming.
    data.Write("odd_raw", rawFile(6, 6, true));
    ScopedWorkers workers;

    TexturePtr odd = manager().getTexture("odd_raw", nullptr);
    ASSERT_TRUE(odd);
    EXPECT_FALSE(odd->getSubstitute()) << "sides that are not powers of two load whole";
    EXPECT_TRUE(odd->isResident());

    TexturePtr t = manager().getTexture("pow2_raw", nullptr);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->getSubstitute());
    EXPECT_FALSE(t->isResident());
    // Nothing has asked for the full data yet, as queueOnLoad is false and no usage step has run,
    // so the pool has not been charged.
    EXPECT_FALSE(p.Pool.contains(t.get()));

    // Started at load time, the task runs at once here and completes the texture.
    p.queueOnLoad = true;
    data.Write("queued_raw", rawFile(8, 8, true));
    TexturePtr queued = manager().getTexture("queued_raw", nullptr);
    ASSERT_TRUE(queued);
    EXPECT_TRUE(queued->isResident());
    EXPECT_TRUE(p.Pool.contains(queued.get()));
    // The last two levels of the chain 8, 4, 2, 1 start at 2 x 2. The substitute stays attached
    // even though the full texture is resident by now.
    EXPECT_EQ(queued->getSubstitute()->getSize(), dimension2d<int>(2, 2));
    EXPECT_TRUE(queued->getSubstitute()->isBound()) << "the substitute is uploaded at once";
}

TEST_F(TextureLoadingTest, a_custom_substitute_is_used_as_it_is)
{
    ScriptedPolicy& p = usePolicy();
    p.custom = manager().addTexture(dimension2d<int>(1, 1), "placeholder", EPF_R8G8B8A8, true);
    // This file has no mipmaps, so no smaller level exists to build a substitute from; the
    // policy's own texture stands in as it is.
    data.Write("custom_raw", rawFile(8, 8, false));
    ScopedWorkers workers;
    TexturePtr t = manager().getTexture("custom_raw", nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getSubstitute(), p.custom);
    EXPECT_FALSE(t->isResident());
    // The policy is destroyed after the fixture's removeAll, so a reference left in it would keep
    // the placeholder alive beyond that call.
    p.custom.reset();
}

TEST_F(TextureLoadingTest, a_loading_task_without_room_or_file_ends_with_the_pending_bit_clear)
{
    ScriptedPolicy& p = usePolicy();
    data.Write("task_raw", rawFile(4, 4, false));
    TexturePtr t = manager().getTexture("task_raw", nullptr);
    ASSERT_TRUE(t);
    STextureDesc desc;
    t->fillTextureDesc(desc);

    // No room: a pool too small for the texture.
    ScriptedPolicy tiny(&manager(), 16);
    // The texture needs 4 x 4 x 4 = 64 bytes and this pool has 16. The tiny policy is declared
    // after t and is destroyed before it, so t must be given another policy before the case ends.
    t->setPolicy(&tiny);
    CTextureManager::SImageLoaderTask task(&manager(), t, desc, true, true);
    // Constructing the task already marks the texture as pending, before it runs. Each way out of
    // the task therefore has to clear the bit, or the texture would look as if it were still
    // loading.
    EXPECT_TRUE(t->getDirtyFlags() & ITexture::EDF_PENDING_LOAD);
    task();
    EXPECT_FALSE(t->getDirtyFlags() & ITexture::EDF_PENDING_LOAD);
    EXPECT_TRUE(log->has("0 - TASK: not enough memory to load texture: " + openedName("task_raw")));

    // The file is gone: ends like a refused header, and the texture leaves the pool again.
    t->setPolicy(&p);
    // The task opens the file by the name stored in the texture, so changing the name is enough to
    // make the open fail.
    t->setFileName("vanished_raw");
    CTextureManager::SImageLoaderTask gone(&manager(), t, desc, true, true);
    gone();
    EXPECT_FALSE(t->getDirtyFlags() & ITexture::EDF_PENDING_LOAD);
    EXPECT_TRUE(log->has("3 loading vanished_raw: corrupt header"));
    // In this run there was room, so the failure must also give the reserved memory back to the
    // pool.
    EXPECT_FALSE(p.Pool.contains(t.get()));
    t->setPolicy(nullptr);
}

TEST_F(TextureLoadingTest, reload_builds_into_the_same_texture_and_id)
{
    data.Write("door_raw", rawFile(4, 4, false));
    TexturePtr t = manager().getTexture("door_raw", nullptr);
    ASSERT_TRUE(t);
    const unsigned short id = t->getId();
    data.Write("door2_raw", rawFile(8, 8, false));
    // The file name and size change while the object and its id stay, so pointers and ids held
    // elsewhere remain valid.
    EXPECT_TRUE(manager().reloadTexture(t, "door2_raw"));
    EXPECT_EQ(t->getId(), id);
    EXPECT_EQ(manager().getTexture(id), t);
    EXPECT_EQ(t->getSize(), dimension2d<int>(8, 8));
    EXPECT_TRUE(t->isResident());
    EXPECT_STREQ(manager().getTextureFileName(id), openedName("door2_raw").c_str());
}

TEST_F(TextureLoadingTest, a_texture_made_from_an_image_copies_its_pixels_and_is_registered)
{
    boost::intrusive_ptr<CImage> image = manager().createImage(EPF_A8R8G8B8, dimension2d<int>(2, 2));
    // Skips the nine header bytes and copies 2 x 2 texels of four bytes, 16 in all. The temporary
    // string lives until the end of the statement, long enough for the copy.
    std::memcpy(image->getData(), imageFile(2, 2).data() + 9, 16);
    TexturePtr t = manager().addTexture("from_image", image, true, ETL_LINEAR);
    ASSERT_TRUE(t);
    EXPECT_EQ(manager().getTextureId("from_image"), t->getId());
    EXPECT_EQ(manager().getTextureRequestedPixelFormat(t->getId()), EPF_A8R8G8B8);
    EXPECT_EQ(manager().getTextureFileName(t->getId()), nullptr);
    // The bytes are saved before the image is released, because the comparison afterwards can no
    // longer read them from it.
    const std::string expected(static_cast<const char*>(image->getData()), 16);
    // The texture never keeps a pointer into the image, which may go at any time.
    image.reset();
    EXPECT_EQ(level0(*t), expected);
    EXPECT_TRUE(t->ownsData());
    EXPECT_FALSE(manager().addTexture("none", boost::intrusive_ptr<CImage>(), true, ETL_LINEAR));
}

TEST_F(TextureLoadingTest, layout_overrides_are_taken_refused_or_replaced_by_the_format)
{
    // A uniform pitch is accepted only without mipmaps; with them it falls back to linear and a
    // warning is logged. The expected line names both the texture and the refused layout, so
    // changing the wording of a message means changing it here too.
    struct Case {
        E_PIXEL_FORMAT format;
        bool mipmaps;
        E_TEXTURE_LAYOUT layout;
        E_TEXTURE_LAYOUT made;
        std::string line; // empty: nothing logged
    } const cases[] = {
        {EPF_A8R8G8B8, false, ETL_LINEAR, ETL_LINEAR, ""},
        {EPF_A8R8G8B8, false, ETL_LINEAR_UNIFORM_PITCH, ETL_LINEAR_UNIFORM_PITCH, ""},
        {EPF_A8R8G8B8, true, ETL_LINEAR_UNIFORM_PITCH, ETL_LINEAR,
         "2 adding texture t: ignoring layout override Linear Uniform Pitch (not supported when creating textures "
         "from images with mipmaps)"},
        {EPF_A8R8G8B8, false, ETL_TILED_32, ETL_LINEAR,
         "2 adding texture t: ignoring layout override Tiled 32 (not supported when creating textures from images)"},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, false, ETL_LINEAR, ETL_SWIZZLED,
         "2 adding texture t: ignore layout override Linear (not supported when creating textures from images in "
         "some PVRTC format)"},
        {EPF_COMPRESSED_RGBA_PVRTC_4BPP, false, ETL_SWIZZLED, ETL_LINEAR,
         "2 adding texture t: ignoring layout override Swizzled (not supported when creating textures from images)"},
    };
    for (const auto& c : cases) {
        boost::intrusive_ptr<CImage> image(new CImage(c.format, dimension2d<int>(8, 8), c.mipmaps));
        // The log is emptied for each case, so a line left by an earlier case cannot satisfy this
        // one or spoil the check for silence.
        log->lines.clear();
        TexturePtr t = manager().createTextureFromImage("t", image, c.layout, nullptr);
        ASSERT_TRUE(t) << c.line;
        EXPECT_EQ(t->getLayout(), c.made) << c.line;
        if (c.line.empty())
            EXPECT_TRUE(log->lines.empty()) << c.layout;
        else
            EXPECT_TRUE(log->has(c.line)) << c.line;
    }
}

// Takes names ending in "_tst"; succeeds unless told to fail.
class TestWriter : public IImageWriter {
public:
    explicit TestWriter(bool succeed) : succeed(succeed) {}
    bool isAWriteableFileExtension(const char* name) const override
    {
        const std::string n = name;
        return n.size() >= 4 && n.compare(n.size() - 4, 4, "_tst") == 0;
    }
    bool writeImage(lumora::io::IWriteFile* file, CImage* image, std::uint32_t parameter) const override
    {
        ++images;
        lastParameter = parameter;
        // A writer told to fail stops before touching the file but has already been counted, so a
        // test can see that it was tried.
        return succeed && file->write(image->getData(), image->getDataSize()) == static_cast<int>(image->getDataSize());
    }
    bool writeTexture(lumora::io::IWriteFile* file, const TexturePtr& texture, std::uint32_t) const override
    {
        ++textures;
        // The texture's name is written in place of its pixels, which shows in the file that the
        // texture function was used and not the image one.
        return succeed && file->write(texture->getName().data(), static_cast<unsigned>(texture->getName().size())) > 0;
    }
    bool succeed;
    mutable int images = 0;
    mutable int textures = 0;
    mutable std::uint32_t lastParameter = 0;
};

TEST_F(TextureLoadingTest, writing_tries_each_taking_writer_until_one_succeeds)
{
    boost::intrusive_ptr<TestWriter> failing(new TestWriter(false)), working(new TestWriter(true));
    boost::intrusive_ptr<CImage> image = manager().createImage(EPF_L8, dimension2d<int>(2, 2));
    std::memcpy(image->getData(), "wxyz", 4);
    const std::string out = data.Path() + "/out_tst";
    EXPECT_FALSE(manager().writeImageToFile(image, out.c_str(), 0)) << "no writer yet";
    // The failing writer is added first and takes the same names. Its count of 1 together with the
    // finished file shows that the manager went on to the next writer after the failure.
    manager().addExternalImageWriter(failing);
    manager().addExternalImageWriter(working);
    EXPECT_TRUE(manager().writeImageToFile(image, out.c_str(), 90));
    EXPECT_EQ(failing->images, 1);
    EXPECT_EQ(working->lastParameter, 90u);
    EXPECT_EQ(vntest::ReadFile(out), "wxyz");
    // Both writers refuse this ending, so the call fails without any of them being run.
    EXPECT_FALSE(manager().writeImageToFile(image, (data.Path() + "/out_png").c_str(), 0));

    TexturePtr t = manager().addTexture(dimension2d<int>(2, 2), "named", EPF_L8, true);
    const std::string texOut = data.Path() + "/tex_tst";
    EXPECT_TRUE(manager().writeTextureToFile(t, texOut.c_str(), 0));
    EXPECT_EQ(vntest::ReadFile(texOut), "named");
}

// Counts the files the manager asks to open.
class CountingFileSystem : public lumora::io::CVnfFileSystem {
public:
    using CVnfFileSystem::CVnfFileSystem;
    boost::intrusive_ptr<IReadFile> createAndOpenFile(const char* name) override
    {
        // Counted before the attempt, so opening a file that does not exist is counted as well.
        ++opens;
        return CVnfFileSystem::createAndOpenFile(name);
    }
    int opens = 0;
};

// The file system has to be in place when the device is made, so this case builds its own device
// and driver instead of using the fixture.
TEST(TextureCompanionMiss, a_missing_companion_is_asked_for_once_until_the_files_may_have_changed)
{
    texmgrtest::ScopedLogger log;
    iotest::DataFolder data;
    boost::intrusive_ptr<CountingFileSystem> fs{new CountingFileSystem(data.Fs())};
    boost::intrusive_ptr<texmgrtest::TestDevice> device{new texmgrtest::TestDevice(fs.get())};
    boost::intrusive_ptr<texmgrtest::TestDriver> driver{new texmgrtest::TestDriver(device.get())};
    CTextureManager& manager = *driver->getTextureManager();
    manager.addExternalImageLoader(new RawLoader);
    // The counter is cleared at the start of each look-up, so opens afterwards tells what that one
    // request did.
    auto lookUp = [&] {
        fs->opens = 0;
        return manager.getTexture("shadow_tga", nullptr);
    };

    // The main texture is made in memory under its name, so an open seen during a look-up can only
    // be for the companion.
    TexturePtr shadow = manager.addTexture(dimension2d<int>(4, 4), "shadow_tga", EPF_R8G8B8A8, true);
    ASSERT_TRUE(lookUp());
    EXPECT_EQ(fs->opens, 1) << "the first look-up tries the companion file";
    ASSERT_TRUE(lookUp());
    EXPECT_EQ(fs->opens, 0) << "the miss is remembered";

    // A file laid beside the engine is not seen until the manager forgets its misses.
    data.Write("shadow_alpha_tga", rawFile(4, 4, false));
    lookUp();
    EXPECT_EQ(fs->opens, 0);
    EXPECT_FALSE(shadow->getAlphaTexture());

    // Writing a file through the manager forgets them.
    boost::intrusive_ptr<TestWriter> writer(new TestWriter(true));
    manager.addExternalImageWriter(writer);
    ASSERT_TRUE(manager.writeImageToFile(manager.createImage(EPF_L8, dimension2d<int>(2, 2)),
                                         (data.Path() + "/out_tst").c_str(), 0));
    lookUp();
    EXPECT_EQ(fs->opens, 1);
    ASSERT_TRUE(shadow->getAlphaTexture());
    EXPECT_EQ(shadow->getAlphaTexture()->getName(), "shadow_alpha_tga");

    // So does removing every texture (a level's end).
    shadow.reset();
    manager.removeAll();
    shadow = manager.addTexture(dimension2d<int>(4, 4), "shadow_tga", EPF_R8G8B8A8, true);
    // Removing the file makes the companion missing again, so the next look-up records a new miss
    // for the second removeAll to clear.
    std::remove((data.Path() + "/shadow_alpha_tga").c_str());
    lookUp();
    EXPECT_EQ(fs->opens, 1);
    lookUp();
    EXPECT_EQ(fs->opens, 0);
    manager.removeAll();
    // The file returns after the misses were cleared, so the look-up below tries again and this
    // time links the companion.
    data.Write("shadow_alpha_tga", rawFile(4, 4, false));
    shadow = manager.addTexture(dimension2d<int>(4, 4), "shadow_tga", EPF_R8G8B8A8, true);
    lookUp();
    EXPECT_EQ(fs->opens, 1);
    EXPECT_TRUE(shadow->getAlphaTexture());
    shadow.reset();
    manager.removeAll();
}

TEST_F(TextureLoadingTest, images_come_from_files_through_the_image_loaders)
{
    data.Write("pic_img", imageFile(2, 1, EPF_A8R8G8B8));
    boost::intrusive_ptr<CImage> image = manager().createImageFromFile("pic_img");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getDimension(), dimension2d<int>(2, 1));
    EXPECT_FALSE(manager().createImageFromFile("missing_img"));
    EXPECT_TRUE(log->has("2 Could not open file of image: missing_img"));
    data.Write("tex_raw", rawFile(2, 2, false));
    // The file exists and its content is recognised, yet RawLoader has no image interface, so the
    // result is null and not an image built from texture data.
    EXPECT_FALSE(manager().createImageFromFile("tex_raw")) << "a loader without the image road";
    EXPECT_FALSE(manager().createImageFromFile(static_cast<const char*>(nullptr)));
}

} // namespace
