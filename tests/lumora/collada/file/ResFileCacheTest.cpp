// The resource-file cache: keys, sharing, unloading, the post-load pass, shared files, archive
// wrappers and failed loads.
#include "DatabaseFixture.h"

#include <thread>

using namespace lsdbtest;
using vntools::lsdb::Database;

namespace {

// Builds a database whose only content is one effect with the given id, so a later getEffect tells
// which file a handle really reads.
Database Named(const std::string& effectId)
{
    Database db;
    vntools::lsdb::Effect fx;
    fx.Id = effectId;
    db.Effects.push_back(fx);
    return db;
}

} // namespace

TEST_F(CacheTest, NamesOfOnePathShareOneFile)
{
    Write("levels/a.lsdb", Database{});
    boost::intrusive_ptr<CResFile> first = Cache->get("levels/a.lsdb", nullptr, true);
    // Going up out of levels and back in, plus a "." step, names the same file as the first call.
    // Were the key the text as passed, this would load a second CResFile and the size below would
    // be 2.
    boost::intrusive_ptr<CResFile> second = Cache->get("levels/../levels/./a.lsdb", nullptr, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Cache->size(), 1u);
    EXPECT_EQ(Cache->get(first->getName().c_str()), first) << "the key is the absolute path";
}

TEST_F(CacheTest, SkippedLoadTouchesNothing)
{
    // The file is on disk, so the false result that follows cannot come from a missing file.
    Write("a.lsdb", Database{});
    EXPECT_FALSE(Cache->load("a.lsdb", nullptr, true, nullptr));
    EXPECT_EQ(Cache->size(), 0u);
    // With false as its last argument get only looks in the cache. It returns nothing here
    // although the file exists, because the skipped load left no entry.
    EXPECT_FALSE(Cache->get("a.lsdb", nullptr, false));
}

// Pins the number unload answers with: 0 when nobody but the cache held the file, 1 when it was
// forced out while held, 2 when it was held and therefore stays, 3 when the cache has no such
// file.
TEST_F(CacheTest, UnloadAnswersByWhoStillHoldsTheFile)
{
    Write("a.lsdb", Named("fx"));
    {
        // This handle is the outside holder that makes the plain unload answer 2; the inner scope
        // ends it before the next group of checks.
        CColladaDatabase held("a.lsdb");
        ASSERT_TRUE(held.isLoaded());
        EXPECT_EQ(Cache->unload("a.lsdb", false), 2);
        EXPECT_EQ(Cache->size(), 1u);
        EXPECT_EQ(Cache->unload("a.lsdb", true), 1);
        EXPECT_EQ(Cache->size(), 0u);
        // Forcing the file out drops only the cache's hold. The handle has its own, so the records
        // stay in memory until the handle ends.
        ASSERT_NE(held.getEffect("fx"), nullptr) << "the handle still reads its records";
    }
    // A file that was cached once and one that never was give the same answer, so 3 says nothing
    // about whether the file exists.
    EXPECT_EQ(Cache->unload("a.lsdb", false), 3);
    EXPECT_EQ(Cache->unload("never.lsdb", false), 3);
    Write("b.lsdb", Database{});
    // The pointer get returns is a temporary that dies with this statement. That leaves the cache
    // as the only holder, which is why the unload below answers 0 and not 2.
    ASSERT_TRUE(Cache->get("b.lsdb", nullptr, true));
    EXPECT_EQ(Cache->unload("b.lsdb", false), 0);
}

TEST_F(CacheTest, UnloadAllKeepsFilesInUse)
{
    for (const char* name : {"a.lsdb", "b.lsdb", "c.lsdb"})
        Write(name, Database{});
    // Kept in a variable, this pointer holds b.lsdb through unloadAll, while the two results below
    // are dropped at once.
    boost::intrusive_ptr<CResFile> used = Cache->get("b.lsdb", nullptr, true);
    ASSERT_TRUE(Cache->get("a.lsdb", nullptr, true));
    ASSERT_TRUE(Cache->get("c.lsdb", nullptr, true));
    // The return value counts the files that went: a and c make 2, and b stays as the one entry
    // left.
    EXPECT_EQ(Cache->unloadAll(), 2);
    EXPECT_EQ(Cache->size(), 1u);
    EXPECT_EQ(Cache->get(used->getName().c_str()), used);
}

TEST_F(CacheTest, TheLastHandleUnloadsItsFile)
{
    Write("a.lsdb", Database{});
    auto first = std::make_unique<CColladaDatabase>("a.lsdb");
    // A copied handle refers to the same CResFile and counts as one more user of it; nothing is
    // loaded a second time.
    auto second = std::make_unique<CColladaDatabase>(*first);
    ASSERT_TRUE(first->isLoaded());
    EXPECT_EQ(first->getResFile(), second->getResFile());
    first.reset();
    EXPECT_EQ(Cache->size(), 1u) << "the second-to-last handle leaves it loaded";
    CColladaDatabase assigned;
    // Assignment must count as a user too: once second is gone, this handle alone keeps the file
    // in the cache.
    assigned = *second;
    second.reset();
    EXPECT_EQ(Cache->size(), 1u);
    // Assigning an empty handle has to let go of the old file just as the destructor does, so the
    // unload happens here and not at the end of the scope.
    assigned = CColladaDatabase();
    EXPECT_EQ(Cache->size(), 0u) << "the last handle unloads it";
}

// What a handle keeps lives as long as that handle: not its copies, not past its end; and an
// empty handle that keeps something still gives it back.
TEST_F(CacheTest, AHandleKeepsItsObjectsUntilItGoes)
{
    // Adds one to an int outside the object when it is destroyed, so the count can still be read
    // after the object has gone.
    struct Counted : lumora::IReferenceCounted {
        int* Gone;
        explicit Counted(int* gone) : Gone(gone) {}
        ~Counted() override { ++*Gone; }
    };
    Write("a.lsdb", Database{});
    int gone = 0;
    auto handle = std::make_unique<CColladaDatabase>("a.lsdb");
    // The pointer passed in is a temporary, so after the call the handle is what keeps the object
    // alive. A handle that dropped it would raise the count at once.
    handle->keep(boost::intrusive_ptr<Counted>(new Counted(&gone)));
    handle->keep(boost::intrusive_ptr<Counted>(new Counted(&gone)));
    {
        // Both the copy and the handle moved from it end at the closing brace. The count must
        // still be 0 then, and reach 2 only when the original handle goes.
        CColladaDatabase copy(*handle);
        CColladaDatabase moved(std::move(copy));
    }
    EXPECT_EQ(gone, 0) << "copies do not take the kept objects with them";
    handle.reset();
    EXPECT_EQ(gone, 2);
    EXPECT_EQ(Cache->size(), 0u);
    {
        // This handle has no file to unload, yet its end must still release what it keeps: the
        // count goes from 2 to 3.
        CColladaDatabase empty;
        empty.keep(boost::intrusive_ptr<Counted>(new Counted(&gone)));
        EXPECT_EQ(gone, 2);
    }
    EXPECT_EQ(gone, 3);
}

TEST_F(CacheTest, VersionMismatchWarnsAndLoads)
{
    Database db;
    // One below the expected 0,0,0,823. A different version is only reported, and the file loads
    // all the same.
    db.Version = std::string("0,0,0,822");
    Write("old.lsdb", db);
    CColladaDatabase handle("old.lsdb");
    ASSERT_TRUE(handle.isLoaded());
    const std::vector<std::string> warnings = Log->at(ELL_WARNING);
    ASSERT_EQ(warnings.size(), 7u);
    EXPECT_EQ(warnings[0], "- Error - Collada binary version check failed -----");
    EXPECT_EQ(warnings[1], "- Expected versions : 0,0,0,823");
    EXPECT_EQ(warnings[2], handle.getResFile()->getName());
    EXPECT_EQ(warnings[3], "0,0,0,822");
    EXPECT_EQ(warnings[6], "------------------------------------------------------");
}

TEST_F(CacheTest, MaterialEffectsAndImagesAreResolvedIntoSideTables)
{
    Database db = vntools::lsdb::SampleDatabase();
    vntools::lsdb::Material past;
    past.Id = "past";
    // The sample has one effect, at index 0, so 1 is the first index past the end.
    past.Effect = 1; // = effect count
    vntools::lsdb::Param samplers;
    samplers.Name = "tex";
    samplers.Type = 14;
    // These indexes belong to a material whose effect is out of range. The error log is expected
    // to be empty further down, so neither the 9 here nor the effect index may be reported as an
    // error.
    samplers.SamplerImages = {1, 9, -1};
    past.Params = {samplers};
    db.Materials.push_back(past);
    Write("a.lsdb", db);
    CColladaDatabase handle("a.lsdb");
    ASSERT_TRUE(handle.isLoaded());

    // The lookup takes the material record itself and returns the effect's address in the image,
    // so comparing pointers proves it is the same record and not an equal one.
    EXPECT_EQ(handle.getMaterialEffect(handle.getMaterial("stone")), handle.getEffect("fx"));
    EXPECT_EQ(handle.getMaterialEffect(handle.getMaterial("past")), nullptr);

    // The second of the material's three parameters holds the samplers. Its Values reference has
    // no fixed type, so as names what it points at: an array of references, each followed by one
    // more get.
    auto setting = handle.get(handle.getMaterial("stone")->Params, 3)[1];
    auto elements = handle.get(setting.Values.as<res::Ref<SSampler>>(), 2);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(handle.getSamplerImage(handle.get(elements[0])), handle.getImage("rock"));
    EXPECT_EQ(handle.getSamplerImage(handle.get(elements[1])), nullptr) << "image -1";

    // Every element of an effect's sampler array is resolved, not only the first.
    const SProfile& profile = handle.getEffect("fx")->profile(1);
    auto effectElements = handle.get(handle.get(profile.NewParams)->Values.as<res::Ref<SSampler>>(), 2);
    ASSERT_EQ(effectElements.size(), 2u);
    EXPECT_EQ(handle.getSamplerImage(handle.get(effectElements[0])), handle.getImage("moss"));
    EXPECT_EQ(handle.getSamplerImage(handle.get(effectElements[1])), handle.getImage("rock"));
    // A material whose effect index is out of range is skipped whole, like the format's pass.
    EXPECT_TRUE(Log->at(ELL_ERROR).empty());

    // A controller's Data reference is untyped as well and is read here as a morph. A bad target
    // index costs only that target: it reads as null with a warning, and the file still loads.
    const SMorph* morph = handle.get(handle.getController("morph")->Data.as<SMorph>());
    EXPECT_EQ(handle.getMorphTarget(morph, 0), handle.getGeometry("quad"));
    EXPECT_EQ(handle.getMorphTarget(morph, 1), nullptr) << "index 7 is past the library";
    EXPECT_TRUE(Log->has(ELL_WARNING, "morph target index 7"));

    const SEmitter* rocks = handle.getEmitter("rocks");
    const SInstanceEntry* instance = handle.getResFile()->getEmitterNodeInstance(rocks);
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(handle.urlId(handle.get(instance->Instance)->Url), "quad");
    // The emitters "rocks" and "smoke" are of different kinds but lead to the very same instance
    // entry, hence the comparison of addresses.
    EXPECT_EQ(handle.getResFile()->getEmitterNodeInstance(handle.getNimbusEmitter("smoke")), instance);
}

TEST_F(CacheTest, ExternalEffectsKeepTheirFileAsADependency)
{
    Write("effects.lsdb", Named("shared-fx"));
    Database user;
    vntools::lsdb::Material found;
    found.Id = "found";
    // With -1 the material has no effect in its own file and names one by file and url instead:
    // "effects.lsdb" with "#shared-fx" finds the effect whose id is "shared-fx".
    found.Effect = -1;
    found.EffectFile = "effects.lsdb";
    found.EffectUrl = "#shared-fx";
    // Differs from the first material only in its id and in naming a file that was never written.
    vntools::lsdb::Material missing = found;
    missing.Id = "missing";
    missing.EffectFile = "gone.lsdb";
    user.Materials = {found, missing};
    Write("user.lsdb", user);

    CColladaDatabase handle("user.lsdb");
    ASSERT_TRUE(handle.isLoaded());
    const SEffect* effect = handle.getMaterialEffect(handle.getMaterial("found"));
    ASSERT_NE(effect, nullptr);
    // Two materials name outside files, but only the one that was found becomes a dependency.
    ASSERT_EQ(handle.getResFile()->getDependencies().size(), 1u);
    const auto& dependency = handle.getResFile()->getDependencies()[0];
    // A handle made from the dependency reads the same image, so the effect's address must match.
    // The temporary's end does not unload the file, because its user still holds it.
    EXPECT_EQ(effect, CColladaDatabase(dependency).getEffect("shared-fx"));
    EXPECT_EQ(handle.getMaterialEffect(handle.getMaterial("missing")), nullptr);
    EXPECT_TRUE(Log->has(ELL_ERROR, "File : [gone.lsdb] not found"));

    EXPECT_EQ(Cache->unload("effects.lsdb", false), 2) << "held by its user";
    handle = CColladaDatabase();
    EXPECT_EQ(Cache->size(), 0u) << "the user's unload takes its dependency along";
}

TEST_F(CacheTest, SharedFileIsLoadedFirstAndReferencesReachIt)
{
    // The shared file is built first, since the user's file has to store the text's offset within
    // it.
    vntools::lsdb::Builder shared;
    // Marks this file's references as belonging to the upper half of the offset range, where bit
    // 31 is set. That bit tells a reader to look in the shared file and not in its own image.
    shared.Base = 0x80000000u;
    vntools::lsdb::Pos name = shared.text(vntools::lsdb::Builder::Body, "from the shared file");
    shared.textRef(shared.root(), "0,0,0,823");
    const std::string sharedBytes = shared.finish();
    const std::uint32_t nameOffset = shared.fileOffset(name);
    Write("common.lsdb", sharedBytes);

    Database user;
    user.Dependency = "common.lsdb";
    // Makes the writer store a reference to that offset for this name in place of a text of its
    // own.
    user.SharedTexts["Shared Name"] = nameOffset;
    vntools::lsdb::Node node;
    node.Id = "n";
    node.Name = "Shared Name";
    user.VisualScenes.push_back({"vs", {}, {node}});
    Write("user.lsdb", user);

    CColladaDatabase handle("user.lsdb");
    ASSERT_TRUE(handle.isLoaded());
    const SNode* n = handle.getNode("n");
    ASSERT_NE(n, nullptr);
    EXPECT_NE(n->Name.Value & 0x80000000u, 0u) << "stored with bit 31";
    EXPECT_STREQ(handle.text(n->Name), "from the shared file");
    ASSERT_TRUE(handle.getResFile()->getSharedFile());
    EXPECT_FALSE(handle.getResFile()->getSharedFile()->isPostProcessed())
        << "shared files get no post-load pass";
    EXPECT_TRUE(handle.getResFile()->isPostProcessed());
    // The user's file and the shared one are separate cache entries, although only one was asked
    // for by name.
    EXPECT_EQ(Cache->size(), 2u);

    // Fetched by name, the shared file is cached without a post-load pass too.
    boost::intrusive_ptr<CResFile> direct = Cache->get("common.lsdb", nullptr, true);
    ASSERT_TRUE(direct);
    EXPECT_FALSE(direct->isPostProcessed());
}

TEST_F(CacheTest, MissingSharedFileLeavesItsReferencesEmpty)
{
    Database user;
    user.Dependency = "nowhere.lsdb";
    user.SharedTexts["Shared Name"] = 100;
    vntools::lsdb::Node node;
    node.Id = "n";
    node.Name = "Shared Name";
    user.VisualScenes.push_back({"vs", {}, {node}});
    Write("user.lsdb", user);
    CColladaDatabase handle("user.lsdb");
    // A shared file that cannot be found does not fail the load. References into it read as null
    // and are not taken for offset 100 of the file's own bytes.
    ASSERT_TRUE(handle.isLoaded());
    EXPECT_EQ(handle.text(handle.getNode("n")->Name), nullptr);
}

TEST_F(CacheTest, ArchiveWrappedFileLoadsThroughItsEntry)
{
    Database db = vntools::lsdb::SampleDatabase();
    // Makes a geometry's Mesh lead to an on-demand pointer, so the mesh is read only when
    // acquired. That second read must find the data inside the archive, not at the same offset of
    // the outer file.
    db.GeometriesOnDemand = true;
    Write("wrapped.lsdb", vntools::lsdb::WrapInArchive(vntools::lsdb::WriteDatabase(db)));
    CColladaDatabase handle("wrapped.lsdb");
    ASSERT_TRUE(handle.isLoaded());
    EXPECT_NE(handle.getNode("board"), nullptr);
    // On-demand data is read again through the archive's entry.
    const auto* pointer = handle.get(handle.getGeometry("quad")->Mesh.as<res::SOnDemandPointer>());
    ASSERT_NE(pointer, nullptr);
    const auto* mesh = static_cast<const SMesh*>(handle.acquire(*pointer));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->VertexCount, 4u);
    // Each acquire needs its own release, or the block stays counted as in use.
    handle.release(*pointer);
}

TEST_F(CacheTest, FailedLoadsAreNotCached)
{
    const std::string good = vntools::lsdb::WriteDatabase(Database{});
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string slotOutside = good;
    // The relocation table starts at byte 60 with 4 bytes an entry, so 64 is its second entry. It
    // is made to name a slot 16 bytes past the end of the file.
    SetWord(slotOutside, 64, static_cast<std::uint32_t>(good.size()) + 16);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"nomember.lsdb", vntools::lsdb::WrapInArchive(good, "7.lsdb"), "has no entry"},
        {"badmagic.lsdb", badMagic, "wrong magic"},
        {"slot.lsdb", slotOutside, "outside"},
        {"truncated.lsdb", good.substr(0, 100), "size"},
        {"empty.lsdb", std::string(), "truncated"},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        // Clears the lines of the case before, so a message can only come from this load.
        Log->Lines.clear();
        CColladaDatabase handle(c.name);
        EXPECT_FALSE(handle.isLoaded()) << c.name;
        EXPECT_FALSE(handle.getResFile()) << c.name;
        // A handle whose load failed stays usable: lookups answer null, and no entry is left in
        // the cache to be handed out later.
        EXPECT_EQ(handle.getRoot(), nullptr);
        EXPECT_EQ(handle.getNode("x"), nullptr);
        EXPECT_TRUE(Log->has(ELL_ERROR, c.message)) << c.name;
        EXPECT_EQ(Cache->size(), 0u) << c.name;
    }
    CColladaDatabase missing("not-there.lsdb");
    EXPECT_FALSE(missing.isLoaded());
}

TEST_F(CacheTest, ParentFolderFindsASiblingFile)
{
    Write("levels/one/a.lsdb", Database{});
    Write("levels/one/b.lsdb", Named("sibling"));
    CColladaDatabase a("levels/one/a.lsdb");
    ASSERT_TRUE(a.isLoaded());
    // Given another handle, the name is also looked for in that handle's folder: "b.lsdb" is found
    // as levels/one/b.lsdb, though no such file lies at the top.
    CColladaDatabase b(&a, "b.lsdb");
    ASSERT_TRUE(b.isLoaded());
    EXPECT_NE(b.getEffect("sibling"), nullptr);
}

TEST_F(CacheTest, OneImageIsSharedByItsHandles)
{
    Write("a.lsdb", vntools::lsdb::SampleDatabase());
    CColladaDatabase first("a.lsdb");
    CColladaDatabase second("a.lsdb");
    ASSERT_TRUE(first.isLoaded());
    // Equal addresses show that both handles read one image in memory, not two loads of the same
    // bytes.
    EXPECT_EQ(first.getRoot(), second.getRoot());
    EXPECT_EQ(first.getNode("root"), second.getNode("root"));
}

TEST_F(CacheTest, DifferentFilesLoadOnSeveralThreadsAtOnce)
{
    constexpr int kFiles = 6;
    for (int i = 0; i < kFiles; ++i) {
        Database db = vntools::lsdb::SampleDatabase();
        // Every file gets its own root id, so a thread that was handed another thread's file would
        // not find its node.
        db.VisualScenes[0].Nodes[0].Id = "root" + std::to_string(i);
        Write("t" + std::to_string(i) + ".lsdb", db);
    }
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized. Each thread touches only its own element,
    // so the counts need no lock.
    std::vector<int> found(kFiles, 0);
    for (int i = 0; i < kFiles; ++i)
        threads.emplace_back([i, &found] {
            for (int round = 0; round < 3; ++round) {
                // The handle ends with each round and is its file's only user, so the next round
                // loads the file afresh while other threads are loading theirs.
                CColladaDatabase db(("t" + std::to_string(i) + ".lsdb").c_str());
                if (db.isLoaded() && db.getNode(("root" + std::to_string(i)).c_str()))
                    ++found[static_cast<std::size_t>(i)];
            }
        });
    // All threads are joined before the counts are read; reading them earlier would race with the
    // increments.
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(found[static_cast<std::size_t>(i)], 3) << i;
}

TEST_F(CacheTest, FilesTakingEffectsFromEachOtherStillUnload)
{
    // Writes two files that borrow from each other: a.lsdb owns a-fx and takes b-fx, b.lsdb owns
    // b-fx and takes a-fx. Loading either one therefore asks for the other, which asks back for
    // the first.
    for (const auto& [self, other] : {std::pair<std::string, std::string>{"a", "b"}, {"b", "a"}}) {
        Database db = Named(self + "-fx");
        vntools::lsdb::Material borrowed;
        borrowed.Id = "borrowed";
        borrowed.Effect = -1;
        borrowed.EffectFile = other + ".lsdb";
        borrowed.EffectUrl = "#" + other + "-fx";
        db.Materials = {borrowed};
        Write(self + ".lsdb", db);
    }
    {
        CColladaDatabase a("a.lsdb");
        ASSERT_TRUE(a.isLoaded());
        EXPECT_NE(a.getMaterialEffect(a.getMaterial("borrowed")), nullptr);
        CColladaDatabase b("b.lsdb");
        EXPECT_NE(b.getMaterialEffect(b.getMaterial("borrowed")), nullptr);
    }
    // If each file simply held the other, both would stay in the cache for good. The size of 0
    // shows that the circle does not keep them alive.
    EXPECT_EQ(Cache->size(), 0u) << "the last handles took both files along";
}
