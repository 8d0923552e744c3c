// Writer to reader: every record kind of the sample database read back through a handle, in
// its plain, removable-segment, on-demand and in-place forms.
#include "DatabaseFixture.h"

using namespace lsdbtest;

namespace {

// Copies the bytes because the data is only known as bytes, and reading them through a float
// pointer would break the aliasing rules. Four bytes must be readable at `p`.
float F(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Checks what every form shares; `mesh` is the quad geometry's mesh record, however reached.
void CheckSample(const CColladaDatabase& db, const SMesh* mesh, const SSkin* skin)
{
    const SCollada* root = db.getRoot();
    // A fatal check in this helper leaves only the helper; the calling test goes on with its next
    // line.
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(db.getVersion(), "0,0,0,823");
    EXPECT_EQ(root->UpAxis, 2u);
    EXPECT_EQ(root->SharedKeyTimes, 1u);
    EXPECT_STREQ(db.text(root->DefaultClip.Name), "all");
    EXPECT_EQ(root->DefaultClip.End, 1000);

    // Animations.
    const SAnimation* move = db.getAnimation("move");
    ASSERT_NE(move, nullptr);
    // get() gives null for an empty reference, so optional records are checked before they are
    // used.
    const SAnimationSampler* sampler = db.get(move->Samplers);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->KeyTimeEncoding, EKT_FRAMES_U16);
    EXPECT_EQ(sampler->keyOffset(3), 40u) << "offset 4, stride 12: key 3 at byte 40";
    const SChannel* channel = db.get(move->Channel);
    ASSERT_NE(channel, nullptr);
    EXPECT_STREQ(db.text(channel->Target), "root");
    EXPECT_EQ(channel->Kind, 1);
    const SDefaultValues* defaults = db.get(move->Defaults);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->ComponentMask, 1u);
    // Asks for 12 bytes, three floats; the one read at byte 8 is the third.
    auto defaultValues = db.get(defaults->Values, 12);
    ASSERT_EQ(defaultValues.size(), 12u);
    EXPECT_EQ(F(defaultValues.data() + 8), 3.0f);
    const SQuantization* quant = db.get(move->Quantization);
    ASSERT_NE(quant, nullptr);
    EXPECT_EQ(quant->Encoding, 1);
    EXPECT_EQ(db.get(quant->Offset, 3)[2], 3.0f);
    const SAnimation* tint = db.getAnimation("tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(db.get(tint->Quantization), nullptr) << "no quantisation: float values";
    EXPECT_STREQ(db.text(db.get(tint->Channel)->parameter()), "diffuse-channel");

    const SAnimationEventTable* events = db.get(root->Events);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->TimeCount, 2);
    // A reference carries no length, so the count has to come from the field next to it and
    // decides how far the span reaches.
    auto names = db.get(events->NameLists, events->NameListCount);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(db.text(db.get(names[1].Names, names[1].Count)[1]), "dust");

    auto clips = db.getAnimationClipLibrary();
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(db.getAnimationClip("run"), &clips[1]);

    const SParametricAnimationSet* set = db.getParametricAnimationSet("locomotion");
    ASSERT_NE(set, nullptr);
    EXPECT_STREQ(db.text(db.get(set->Libraries)[0].File), "base.lsdb");
    EXPECT_STREQ(db.text(db.get(set->Clips)[0].Clip), "walk");
    const auto& weights = db.get(set->TrackWeights)[0];
    EXPECT_EQ(db.get(weights.Weights, weights.Count)[0].Weight, 0.5f);
    EXPECT_EQ(db.get(set->Controllers)[0].Words[3], 4u);
    const auto& tree = db.get(set->Trees)[0];
    EXPECT_EQ(tree.Root.Kind, 2);
    const auto* blender = db.get(tree.Root.Blender);
    ASSERT_NE(blender, nullptr);
    EXPECT_EQ(blender->Kind, 1);
    // The name is a reference to a stored text, so it takes one step more than the names held
    // directly in a record.
    EXPECT_STREQ(db.text(*db.get(blender->Name)), "mix");
    EXPECT_EQ(db.get(blender->Children, blender->ChildCount).size(), 2u);

    // Cameras, lights, images, effects, materials.
    const SCamera* cam = db.getCamera("cam");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->FieldOfView, 0.75f);
    EXPECT_EQ(cam->Direction[2], -1.0f);
    const SLight* lamp = db.getLight("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->Type, 2u);
    EXPECT_EQ(lamp->Color[1], 20);
    EXPECT_EQ(lamp->Intensity, 2.5f);
    EXPECT_EQ(db.get(lamp->Parameters, 6)[4], 0.6f);
    EXPECT_STREQ(db.text(db.getImage(1)->File), "moss.png");

    const SEffect* fx = db.getEffect("fx");
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(db.text(fx->Name), "Stone");
    // Profile 1 holds passes with programs and profile 0 fixed passes. Their pass references don't
    // say which, so the reader must choose SPass or SFixedPass by the profile it came from.
    const SProfile& programmable = fx->profile(1);
    auto techniques = db.get(programmable.Techniques, programmable.TechniqueCount);
    ASSERT_EQ(techniques.size(), 1u);
    auto passes = db.get(techniques[0].Passes.as<SPass>(), techniques[0].PassCount);
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_STREQ(db.text(passes[0].VertexProgram), "stone.vert");
    EXPECT_STREQ(db.text(passes[0].VertexOptions), "-DSKIN");
    EXPECT_EQ(passes[0].States.BlendFactors, 0x54);
    EXPECT_EQ(passes[0].States.States1, 1u << 19);
    auto bindings = db.get(passes[0].Bindings, passes[0].BindingCount);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_STREQ(db.text(bindings[0].Symbol), "uTex");
    EXPECT_EQ(bindings[1].Kind, 1);
    // In a binding of kind 1 the value word is itself a text reference, so it is wrapped in
    // res::String before it can be read.
    EXPECT_STREQ(db.text(res::String{bindings[1].Value}), "Time");
    EXPECT_STREQ(db.text(db.get(programmable.PlatformMap.Platforms, 2)[1]), "LowEnd");
    EXPECT_EQ(programmable.PlatformMap.Enabled, 1u);
    auto fixedPasses = db.get(db.get(fx->profile(0).Techniques)->Passes.as<SFixedPass>(), 1);
    ASSERT_EQ(fixedPasses.size(), 1u);
    EXPECT_EQ(fixedPasses[0].States.LineWidth, 2.0f);

    const SMaterial* stone = db.getMaterial("stone");
    ASSERT_NE(stone, nullptr);
    auto params = db.get(stone->Params, stone->ParamCount);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(*db.get(params[0].Values), 0xFF8040FFu);
    EXPECT_STREQ(db.text(db.get(params[2].Values.as<SChannel>())->Target), "shiny")
        << "a technique setting's record holds the name at offset 4";

    // Geometry, controllers.
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->VertexCount, 4u);
    auto groups = db.get(mesh->Groups, mesh->GroupCount);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].texCoordCount(), 1);
    EXPECT_FALSE(groups[0].hasLongIndices());
    // The element type has to follow hasLongIndices(), checked just above: reading short indices
    // as 32-bit would run two of them together.
    auto indices = db.get(groups[0].Indices.as<std::uint16_t>(), groups[0].IndexCount);
    // Six indices for four vertices: two triangles that share an edge.
    ASSERT_EQ(indices.size(), 6u);
    EXPECT_EQ(indices[5], 3);
    // VertexData leads to a word that is itself a reference, and only that one leads to the
    // vertices, so both steps are needed.
    const res::Ref<std::uint8_t>* vertexWord = db.get(mesh->VertexData);
    ASSERT_NE(vertexWord, nullptr);
    auto vertices = db.get(vertexWord->as<float>(), 12);
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[6], 1.0f);
    EXPECT_EQ(vertices[7], 1.0f);
    const SScaleOffset* so = db.get(db.get(mesh->ScaleOffsets)[0]);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->Scale[0], 1.0f);
    EXPECT_EQ(db.getGeometry("spline")->Kind, 1);

    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->JointCount, 2u);
    EXPECT_STREQ(db.text(db.get(skin->JointNames, 2)[1]), "arm");
    EXPECT_STREQ(db.text(skin->Source), "#quad");
    EXPECT_EQ(skin->MaxInfluences, 1);
    // Eight bytes for each of the quad's four vertices, 32 in all.
    EXPECT_EQ(db.get(skin->Weights, 4 * 8).size(), 32u);
    // Twelve floats for two joints make six per box, so index 10 lies in the box of the second
    // joint.
    EXPECT_EQ(db.get(skin->JointBoxes, 12)[10], 2.0f);
    EXPECT_EQ(skin->BindShapeMatrix[15], 1.0f);
    const SController* morph = db.getController("morph");
    ASSERT_NE(morph, nullptr);
    // Data is untyped: a skin, a morph and a level-of-detail controller each keep their own record
    // behind it, and the caller has to name the right one.
    const SMorph* morphData = db.get(morph->Data.as<SMorph>());
    ASSERT_NE(morphData, nullptr);
    EXPECT_EQ(morphData->TargetCount, 2);
    EXPECT_EQ(db.get(morphData->DefaultWeights, 2)[1], 0.75f);
    const SLod* lod = db.get(db.getController("lod")->Data.as<SLod>());
    ASSERT_NE(lod, nullptr);
    EXPECT_EQ(lod->LevelCount, 3u);
    EXPECT_EQ(db.get(db.get(lod->Ranges)->B)[1], 25.0f);

    // Emitters, forces, coronas.
    const SEmitter* sparks = db.getEmitter("sparks");
    ASSERT_NE(sparks, nullptr);
    const auto* sprite = db.get(sparks->RenderData.as<SEmitterSpriteData>());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Flags, 2u);
    EXPECT_EQ(sprite->AxisA[1], 1.0f);
    const SNimbusEmitter* mist = db.getNimbusEmitter("mist");
    ASSERT_NE(mist, nullptr);
    EXPECT_EQ(db.get(mist->RenderData.as<SNimbusSpriteData>())->Mode, 2);
    const SForce* gravity = db.getForce("gravity");
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->RelativePlacement, 1);
    // Read as raw words, so the comparison is exact to the bit.
    EXPECT_EQ(db.get(gravity->Parameters, 3)[1], 0xC11CCCCDu);
    const SCoronas* glow = db.getCoronas("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_STREQ(db.text(glow->Name), "Glow");
    EXPECT_EQ(glow->Height, 3.0f);

    // Scene, nodes and every instance kind.
    auto scene = db.getScene();
    ASSERT_EQ(scene.size(), 1u);
    EXPECT_EQ(scene[0].Kind, EIK_VISUAL_SCENE);
    // urlId gives the id without the leading '#', the form the library look-ups expect; text()
    // would keep it, as the skin's "#quad" shows.
    EXPECT_STREQ(db.urlId(db.get(scene[0].Instance)->Url), "main");
    const SVisualScene* vs = db.getVisualScene("main");
    ASSERT_NE(vs, nullptr);
    EXPECT_STREQ(db.text(vs->Name), "Main");
    const SNode* rootNode = db.getNode("root");
    ASSERT_NE(rootNode, nullptr);
    EXPECT_STREQ(db.text(rootNode->ScopeId), "scope-root");
    EXPECT_EQ(rootNode->Position[0], 5.0f);
    EXPECT_EQ(rootNode->Rotation[3], 1.0f);
    EXPECT_STREQ(db.text(db.get(rootNode->UserProperty)->Text), "prop=1");
    // Kind tells which record type an entry's Instance leads to. The checks below rely on the
    // sample's order instead and name the type by position.
    auto instances = db.get(rootNode->Instances, rootNode->InstanceCount);
    ASSERT_EQ(instances.size(), 4u);
    const auto* geo = db.get(instances[0].Instance.as<SInstanceGeometry>());
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(geo->RenderingLayer, 2);
    auto materials = db.get(geo->Materials, geo->MaterialCount);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_STREQ(db.urlId(materials[0].Url), "stone");
    EXPECT_STREQ(db.text(db.get(materials[0].Bindings[1].Techniques)->Name), "default");
    EXPECT_EQ(instances[2].Kind, 5u);
    EXPECT_EQ(db.get(instances[3].Instance.as<SInstanceLight>())->RenderingLayer, 3);

    const SNode* board = db.getNode("board");
    ASSERT_NE(board, nullptr);
    ASSERT_NE(db.get(board->Billboard), nullptr);
    EXPECT_EQ(db.get(board->Billboard)->Words[7], 8u);
    auto kinds = db.get(board->Instances, board->InstanceCount);
    ASSERT_EQ(kinds.size(), 7u);
    const auto* emitter = db.get(kinds[0].Instance.as<SInstanceEmitter>());
    EXPECT_STREQ(db.text(db.get(emitter->Names)[1]), "b");
    EXPECT_STREQ(db.urlId(db.get(kinds[1].Instance.as<SInstanceForce>())->Url), "gravity");
    EXPECT_STREQ(db.urlId(db.get(kinds[2].Instance.as<SInstanceCoronas>())->Url), "glow");
    EXPECT_EQ(db.get(kinds[3].Instance.as<SInstanceModularSkin>())->RenderingLayer, 4);
    const auto* lodMesh = db.get(kinds[4].Instance.as<SInstanceLodMesh>());
    ASSERT_NE(lodMesh, nullptr);
    // One list can mix instance kinds, so each entry carries its own and must be read by it.
    auto lodEntries = db.get(lodMesh->Entries, lodMesh->EntryCount);
    ASSERT_EQ(lodEntries.size(), 2u);
    EXPECT_EQ(lodEntries[1].Kind, EIK_CONTROLLER);
    EXPECT_STREQ(db.urlId(db.get(lodEntries[1].Instance.as<SInstanceController>())->Url), "skin");
    const auto* lodNode = db.get(kinds[5].Instance.as<SInstanceNodeLod>());
    ASSERT_NE(lodNode, nullptr);
    // The first node is stored inside the record itself, while further ones are reached through a
    // counted reference.
    EXPECT_STREQ(db.text(lodNode->Node.Id), "lod-inner");
    EXPECT_STREQ(db.text(db.get(lodNode->ExtraNodes, lodNode->ExtraNodeCount)[0].Id), "lod-extra");
    const auto* other = db.get(kinds[6].Instance.as<SInstanceNode>());
    EXPECT_STREQ(db.text(other->File), "other.lsdb");
    // The look-up gives the address of the record in the image, not a copy, so pointers can be
    // compared.
    EXPECT_EQ(db.getDummy("elsewhere"), other);

    EXPECT_EQ(root->Atlas.ExcludedCount, 1);
    EXPECT_STREQ(db.text(*db.get(root->Atlas.Excluded)), "ui");
    EXPECT_EQ(root->Atlas.RuleCount, 1);
}

} // namespace

TEST_F(CacheTest, EveryRecordKindReadsBackAsWritten)
{
    // The plain form: mesh and skin lie in the body and are reached by direct references.
    Write("sample.lsdb", vntools::lsdb::SampleDatabase());
    CColladaDatabase db("sample.lsdb");
    ASSERT_TRUE(db.isLoaded());
    CheckSample(db, db.getMesh(db.getGeometry("quad")),
                db.get(db.getController("skin")->Data.as<SSkin>()));
}

TEST_F(CacheTest, RemovableSegmentsHoldTheDataTheBodyPointsAt)
{
    vntools::lsdb::Database sample = vntools::lsdb::SampleDatabase();
    sample.RemovableData = true;
    const std::string bytes = vntools::lsdb::WriteDatabase(sample);
    // Checked on the written bytes, because a writer that ignored RemovableData would give a plain
    // file and the rest of the test would pass without trying segments.
    EXPECT_GT(Word(bytes, 48), 2u) << "segments were written";
    EXPECT_GT(Word(bytes, 44), 0u);
    Write("removable.lsdb", bytes);
    CColladaDatabase db("removable.lsdb");
    ASSERT_TRUE(db.isLoaded());
    // The same calls as for the plain form: where the data lies must make no difference to a
    // reader.
    CheckSample(db, db.getMesh(db.getGeometry("quad")),
                db.get(db.getController("skin")->Data.as<SSkin>()));
}

TEST_F(CacheTest, OnDemandMeshesAndSkinsAreReadOnFirstUse)
{
    vntools::lsdb::Database sample = vntools::lsdb::SampleDatabase();
    // These switches turn the geometry's Mesh word and the skin controller's Data word into
    // on-demand pointers, while all the other records stay in the body.
    sample.GeometriesOnDemand = true;
    sample.ControllersOnDemand = true;
    Write("demand.lsdb", sample);
    CColladaDatabase db("demand.lsdb");
    ASSERT_TRUE(db.isLoaded());
    EXPECT_FALSE(db.getResFile()->getFullPath().empty()) << "a file with a tail keeps its path";
    EXPECT_EQ(db.getMesh(db.getGeometry("quad")), nullptr) << "the mesh word is an on-demand pointer";

    // The same word as in the plain form, read as the on-demand pointer it now holds.
    const auto* meshPointer = db.get(db.getGeometry("quad")->Mesh.as<res::SOnDemandPointer>());
    const auto* skinPointer = db.get(db.getController("skin")->Data.as<res::SOnDemandPointer>());
    ASSERT_TRUE(meshPointer && skinPointer);
    // The mesh block has references of its own that must be adjusted after loading; CheckSample
    // follows them to the groups, indices and vertices.
    EXPECT_GT(meshPointer->RelocationCount, 0u);
    const auto* mesh = static_cast<const SMesh*>(db.acquire(*meshPointer));
    const auto* skin = static_cast<const SSkin*>(db.acquire(*skinPointer));
    CheckSample(db, mesh, skin);
    // A second acquire gives the block already in memory and counts as one more use, which is why
    // the mesh is released twice below.
    EXPECT_EQ(db.acquire(*meshPointer), mesh);
    db.release(*meshPointer);
    db.release(*meshPointer);
    db.release(*skinPointer);
    // After the last release the block is gone, so `mesh` and `skin` must not be used from here
    // on.
    EXPECT_EQ(db.getResFile()->getImage().loadedData(*meshPointer), nullptr);

    // Animation key data lives in segment blocks.
    const SAnimationSegment* segment = db.getAnimationSegment(100);
    ASSERT_NE(segment, nullptr);
    // A segment's data is acquired and released like a mesh, and the untyped result is cast to the
    // record the segment holds.
    const auto* data = static_cast<const SAnimationData*>(db.acquire(segment->Data));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Kind, 2);
    const SAnimationArray& times = data->Arrays[0];
    EXPECT_EQ(times.Size, 4u);
    // Read before the release below, since the keys belong to the acquired block.
    auto keys = db.get(times.Data, times.Size);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[3], 0x1e);
    db.release(segment->Data);
}

TEST_F(CacheTest, InPlaceImagesReadLikeLoadedOnes)
{
    const std::string bytes = vntools::lsdb::WriteDatabase(vntools::lsdb::SampleDatabase());
    // Declared before the handle, so the file outlives the database that reads from its memory.
    boost::intrusive_ptr<io::IReadFile> file = iotest::MemoryFile(bytes, "memory.lsdb");
    CColladaDatabase db(file, true);
    ASSERT_TRUE(db.isLoaded());
    // Makes sure that the records below are really read in place and not from a loaded copy.
    EXPECT_TRUE(db.getResFile()->getImage().isInPlace());
    CheckSample(db, db.getMesh(db.getGeometry("quad")),
                db.get(db.getController("skin")->Data.as<SSkin>()));
}

TEST(GeometryRecords, IndexWidthFollowsTheVertexRange)
{
    struct Case {
        std::uint32_t min, max;
        // The width depends on the span from min to max, not on max alone: 10..65544 spans 65534
        // and stays short, 10..65545 spans 65535 and turns wide. The last case guards against
        // counting max - min + 1 in 32 bits, which would wrap to 0 and look short.
        bool wide;
    } cases[] = {{0, 65534, false}, {0, 65535, true}, {10, 65544, false}, {10, 65545, true},
                 {0, 0xFFFFFFFFu, true}};
    for (const Case& c : cases) {
        SMeshBuffer group{};
        group.MinVertex = c.min;
        group.MaxVertex = c.max;
        EXPECT_EQ(group.hasLongIndices(), c.wide) << c.min << ".." << c.max;
        EXPECT_EQ(group.indexSize(), c.wide ? 4u : 2u);
    }
}

TEST(GeometryRecords, SourceListsEndAtTheFirstNone)
{
    SMeshBuffer group{};
    // Counting stops at the first -1 and ignores what follows: {0, 1, -1, 2} has 2 entries and a
    // leading -1 gives 0. The last list has no end mark, so the count must stop at the fourth
    // slot.
    const std::int8_t lists[][4] = {{0, 1, -1, 2}, {-1, 0, 1, 2}, {3, 2, 1, 0}};
    const int counts[] = {2, 0, 4};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(group.TexCoord, lists[i], 4);
        EXPECT_EQ(group.texCoordCount(), counts[i]);
    }
}

TEST(AnimationRecords, KeyTimeArraysHoldSizeOverWidthKeys)
{
    // A key time array stores its size in bytes, so the number of keys is that size divided by the
    // key width: 10 / 2 = 5.
    EXPECT_EQ(10u / keyTimeSize(EKT_FRAMES_U16), 5u);
    EXPECT_EQ(keyTimeSize(EKT_FRAMES_U8), 1u);
    EXPECT_EQ(keyTimeSize(EKT_MILLISECONDS_S32), 4u);
    // An encoding outside the known ones has width 0, so code that divides by the width has to
    // check it first.
    EXPECT_EQ(keyTimeSize(2), 0u);
}
