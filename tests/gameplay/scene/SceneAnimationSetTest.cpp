// Animation sets gather a folder's animation files: stable indices after the three built-in
// records, files loaded once and on demand, mixed records made once per ordered pair, lengths
// known once the set compiles (a file loaded later in a new engine set), and one set per folder
// shared by its models.
#include "SceneTestWorld.h"

#include "Scene/Objects/SceneAnimationSet.h"

#include "lumora/collada/animation/CAnimationSet.h"
#include "lumora/collada/animation/CSceneNodeAnimatorSnapShot.h"

using namespace lumora;
using namespace scenetest;

namespace {

// Checks how a folder's animation files become the numbered records of one shared set, first on
// the set itself and then through the models that use it. SetUp writes a run and a walk that move
// Bip01, a text file beside them and two models, then starts the engine over that data. The tests
// look a set up by an animation's name, load records by index, compile, then read lengths back.
// The sets are held behind static calls and can outlive a test's own objects, so TearDown clears
// them.
class AnimationSets : public SceneWorld {
protected:
    void SetUp() override
    {
        lsdb::Database run = Model({Node("Bip01")});
        AddTranslation(run, "Bip01", {0, 0, 0}, {0, 0, 10}, 1000);
        lsdb::Database walk = Model({Node("Bip01")});
        AddTranslation(walk, "Bip01", {0, 0, 0}, {0, 0, 5}, 2000);
        lsdb::Database soldier = Model({Node("Bip01", {MeshNode("body")})});
        // Both models are written from the same database, so soldier and sergeant differ in id
        // alone and can be expected to share one set.
        WriteData({{"data/anims/soldier/run.lsdb", lsdb::WriteDatabase(run)},
                   {"data/anims/soldier/walk.lsdb", lsdb::WriteDatabase(walk)},
                   {"data/anims/soldier/notes.txt", "not an animation"},
                   {"data/models/soldier.lsdb", lsdb::WriteDatabase(soldier)},
                   {"data/models/sergeant.lsdb", lsdb::WriteDatabase(soldier)}});
        StartEngine();
    }
    void TearDown() override
    {
        // A set left registered here would be counted by the next test that expects
        // GetRegisteredCount to be 1.
        SceneAnimationSet::ClearAnimationSets();
        SceneWorld::TearDown();
    }
};

TEST_F(AnimationSets, AFoldersFilesFollowTheBuiltInRecords)
{
    SceneAnimationSet* set = SceneAnimationSet::GetAnimationSetFromAnimName("walk_lsdb");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SceneAnimationSet::GetAnimationSetFromAnimName("run_lsdb"), set) << "one set per folder";
    EXPECT_EQ(SceneAnimationSet::GetAnimationSetFromAnimName("nothing_lsdb"), nullptr);
    // Three lookups leave one set: the second found the first's, and the failed one registered
    // nothing.
    EXPECT_EQ(SceneAnimationSet::GetRegisteredCount(), 1u);
    ASSERT_EQ(set->GetNumAnims(), 5);
    const char* const names[] = {"self", "&", "cutscene", "run_lsdb", "walk_lsdb"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(set->GetAnimName(i), names[i]);
    EXPECT_EQ(set->FindAnim(Id("walk_lsdb")), 4);
    EXPECT_EQ(set->FindAnim(Id("run_lsdb")), 3);
    // -1 is here the id looked up, shared by built-in records, so the answer is index 2; as a
    // returned value, below, -1 means no such record.
    EXPECT_EQ(set->FindAnim(-1), 2) << "the last built-in record wins the shared id";
    EXPECT_EQ(set->FindAnim(Id("notes_txt")), -1);
    EXPECT_EQ(set->GetAnim(99), nullptr);
}

TEST_F(AnimationSets, MixedRecordsAreMadeOncePerOrderedPair)
{
    SceneAnimationSet* set = SceneAnimationSet::GetAnimationSetFromAnimName("run_lsdb");
    ASSERT_NE(set, nullptr);
    const int mixed = set->FindMixedAnim(3, 4);
    EXPECT_EQ(mixed, 5);
    EXPECT_EQ(set->FindMixedAnim(3, 4), 5);
    EXPECT_STREQ(set->GetAnimName(5), "run_lsdb+walk_lsdb");
    EXPECT_EQ(set->GetAnim(5)->state, SceneAnimationSet::kMixed);
    // The pair is packed like two digits in base N, the number of mappings, so order counts: with
    // N = 10 and ids 3 and 4, run+walk would give 3 + 10 * 4 = 43 and walk+run 4 + 10 * 3 = 34.
    EXPECT_EQ(set->GetAnim(5)->id, Id("run_lsdb") + FileManager::s_mgr->_GetNumMappings() * Id("walk_lsdb"));
    EXPECT_EQ(set->FindMixedAnim(4, 3), 6);
    EXPECT_EQ(set->FindMixedAnim(3, 99), -1);

    // Names of any length are kept whole.
    SceneAnimationSet::Anim a;
    a.id = 100001;
    a.name = std::string(63, 'a');
    SceneAnimationSet::Anim b = a;
    b.id = 100002;
    b.name = std::string(63, 'b');
    const int ia = set->AddAnim(a);
    const int ib = set->AddAnim(b);
    // 63 + 1 + 63 = 127 characters must come back; a name cut at a shorter fixed length would fail
    // the comparison.
    EXPECT_EQ(std::string(set->GetAnimName(set->FindMixedAnim(ia, ib))), std::string(63, 'a') + "+" + std::string(63, 'b'));
}

TEST_F(AnimationSets, FilesLoadOnceAndLengthsComeWhenTheSetCompiles)
{
    SceneAnimationSet* set = SceneAnimationSet::GetAnimationSetFromAnimName("run_lsdb");
    ASSERT_NE(set, nullptr);
    for (int i = 0; i < 3; ++i)
        set->LoadAnim(i);
    EXPECT_EQ(set->GetEngineSet()->getLibraryCount(), 0) << "built-in records load nothing";
    set->LoadAnim(3);
    set->LoadAnim(3);
    EXPECT_EQ(set->GetEngineSet()->getLibraryCount(), 1);
    EXPECT_EQ(set->GetAnim(3)->state, SceneAnimationSet::kLoaded);
    // The library index follows the order of loading, not the record index: record 3 is loaded
    // first and gets library 0, record 4 later gets 1.
    EXPECT_EQ(set->GetAnim(3)->libraryIndex, 0);
    EXPECT_FLOAT_EQ(set->GetAnimLength(3), 0.0f) << "known once compiled";
    SceneAnimationSet::CompileAnimationSets();
    EXPECT_TRUE(set->IsCompiled());
    EXPECT_FLOAT_EQ(set->GetAnimLength(3), 1000.0f);
    // A file loaded after the compile (a late spawn) compiles into a new engine set; the one
    // players already hold is left as it is.
    boost::intrusive_ptr<collada::CAnimationSet> const compiled(set->GetEngineSet());
    set->LoadAnim(4);
    set->Compile();
    EXPECT_EQ(set->GetAnim(4)->libraryIndex, 1);
    EXPECT_FLOAT_EQ(set->GetAnimLength(4), 2000.0f);
    EXPECT_FLOAT_EQ(set->GetAnimLength(3), 1000.0f);
    // The reference held in compiled keeps the earlier engine set alive, so its address cannot be
    // reused and the pointers can be compared.
    EXPECT_NE(set->GetEngineSet(), compiled.get());
    EXPECT_EQ(set->GetEngineSet()->getLibraryCount(), 2);
    EXPECT_EQ(compiled->getLibraryCount(), 1);
    EXPECT_TRUE(set->CreateSceneNodeAnimatorSet());
    EXPECT_TRUE(set->CreateSceneNodeAnimatorSnapShot());
}

TEST_F(AnimationSets, ModelsFindTheirAnimationsInTheSharedSet)
{
    SceneObject soldier(Id("soldier_lsdb"), false);
    SceneObject sergeant(Id("sergeant_lsdb"), false);
    // The set answers 2 for id -1, but a model treats -1 as no animation and answers -1.
    EXPECT_EQ(soldier.FindAnim(-1), -1);
    EXPECT_EQ(soldier.FindAnim(Id("soldier_lsdb")), 0);
    EXPECT_EQ(soldier.GetAnimationSet(), nullptr) << "the own id touches no set";
    EXPECT_EQ(soldier.GetSharingReferenceInterest(), 0);
    EXPECT_EQ(soldier.FindAndLoadAnim(Id("walk_lsdb")), 4);
    // FindAnim looks the record up without loading it, which is why record 3 is still kNotLoaded
    // below while FindAndLoadAnim left record 4 loaded.
    EXPECT_EQ(sergeant.FindAnim(Id("run_lsdb")), 3);
    ASSERT_NE(soldier.GetAnimationSet(), nullptr);
    EXPECT_EQ(soldier.GetAnimationSet(), sergeant.GetAnimationSet());
    EXPECT_EQ(soldier.GetNumAnims(), 5);
    EXPECT_STREQ(soldier.GetAnimName(4), "walk_lsdb");
    EXPECT_EQ(soldier.GetAnimationSet()->GetAnim(4)->state, SceneAnimationSet::kLoaded);
    EXPECT_EQ(soldier.GetAnimationSet()->GetAnim(3)->state, SceneAnimationSet::kNotLoaded);
    EXPECT_EQ(soldier.FindMixedAnim(3, 4), 5);
    SceneAnimationSet::CompileAnimationSets();
    EXPECT_FLOAT_EQ(soldier.GetAnimLength(4), 2000.0f);

    // Sharing: a model with a set and a motion node is the better reference.
    SceneObject recruit(Id("soldier_lsdb"), false);
    soldier.InitMotion("Bip01", true, 0.0f);
    EXPECT_FALSE(recruit.CheckCompatibilityForSharing(&soldier));
    EXPECT_EQ(soldier.GetSharingReferenceInterest(), 3);
    recruit.MakeCompatibleForSharing(&soldier, 0);
    EXPECT_TRUE(recruit.CheckCompatibilityForSharing(&soldier));
    EXPECT_EQ(recruit.GetAnimationSet(), soldier.GetAnimationSet());
    ASSERT_NE(recruit.GetMotionNode(), nullptr);
    EXPECT_STREQ(recruit.GetMotionNode()->getName(), "Bip01");
}

} // namespace

namespace {

TEST_F(AnimationSets, AMixedAnimationsMasterIsItsFirstComponentAndStateCopiesWithinASet)
{
    SceneObject soldier(Id("soldier_lsdb"), false);
    SceneObject sergeant(Id("sergeant_lsdb"), false);
    SceneObject loner(Id("soldier_lsdb"), false);
    const int run = soldier.FindAndLoadAnim(Id("run_lsdb"));
    const int walk = soldier.FindAndLoadAnim(Id("walk_lsdb"));
    // The lookup is made for its side effect: it gives sergeant the folder's set, which the state
    // copy below needs. loner makes no lookup and so has none.
    sergeant.FindAnim(Id("run_lsdb"));
    // Walk comes first although its index is higher, so a master taken from the lower index
    // instead of the first component would show.
    const int mixed = soldier.FindMixedAnim(walk, run);
    soldier.SwitchAnim(mixed, 0, SceneObject::TB_RESET_TIME);
    EXPECT_EQ(soldier.GetCurrentMasterAnim(), walk);
    soldier.SwitchAnim(run, 0, SceneObject::TB_RESET_TIME);
    EXPECT_EQ(soldier.GetCurrentMasterAnim(), run);
    soldier.SetAnimTime(420.0f);
    sergeant.SetAnimStateFrom(soldier);
    EXPECT_EQ(sergeant.GetCurrentAnim(), run);
    EXPECT_FLOAT_EQ(sergeant.GetAnimTime(), 420.0f);
    loner.SetAnimStateFrom(soldier);
    EXPECT_EQ(loner.GetCurrentAnim(), -1) << "without the same set nothing is copied";
}

} // namespace
