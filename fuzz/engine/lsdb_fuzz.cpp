// Scene database over arbitrary bytes: loaded through the cache (read and in place), then every
// record of every library walked, every reference followed, and every on-demand block read;
// then its atlas rules read and its first effects built into renderers on the null driver.
#include "ArchiveFuzz.h"
#include "EngineFuzz.h"
#include "lumora/collada/file/CColladaDatabase.h"
#include "lumora/collada/file/CResFileManager.h"
#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/effect/EffectConstruction.h"
#include "lumora/core/Init.h"
#include "lumora/scene/manager/CAtlasRules.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"

#include <cstdlib>
#include <cstring>

using namespace lumora;
using namespace lumora::collada;

namespace {

// Loads the input as a scene database twice, once read and once in place, and reads through what
// it refers to. Walker starts at the root record and follows references through the database,
// while blocks kept outside the loaded image are acquired from the input reader and released after
// use. Strings and array items are folded into the volatile Sink, so the reads really take place.
// After the walk, the same database builds atlas rules and up to four effect renderers on a driver
// that is kept between inputs.
volatile unsigned Sink;

// Borrows the database, image and reader, so it must not outlive any of them. The methods below
// all() each handle one kind of record, and all() calls them library by library.
struct Walker {
    const CColladaDatabase& Db;
    res::File& Image;
    fuzzsupport::InputReader& Reader;
    // Shared by instance() and node(), which spend one unit per call. The depth limit alone would
    // not do: records that refer back to themselves with two children per level could give about 2
    // to the power 64 visits within 64 levels.
    int Budget = 20000;

    // Measuring the length reads every byte up to the closing zero, so a string that runs out of
    // its data shows up here; null is skipped.
    void text(res::String s)
    {
        if (const char* t = Db.text(s))
            Sink = Sink + static_cast<unsigned>(std::strlen(t));
    }
    // Reads only the first byte of each item, which is enough to step over the whole span: 16
    // floats give 16 reads, 4 bytes apart.
    template <class T>
    void touch(std::span<const T> items)
    {
        for (const T& item : items)
            Sink = Sink + *reinterpret_cast<const unsigned char*>(&item);
    }

    void materials(res::Ref<SInstanceMaterial> ref, std::int32_t count)
    {
        for (const SInstanceMaterial& m : Db.get(ref, count)) {
            text(m.File);
            text(m.Url);
            // The binding tables lie inside the material record itself, while each table's
            // techniques are fetched by reference.
            for (const SVertexBindingTable& table : m.Bindings)
                for (const STechniqueBinding& t : Db.get(table.Techniques, table.TechniqueCount))
                    text(t.Name);
        }
    }

    // Kind decides which structure the untyped instance reference is read as. LOD kinds lead back
    // into instance() or node() with depth raised by one, so a loop in the data ends at the limits
    // below.
    void instance(const SInstanceEntry& entry, int depth)
    {
        // Depths 0 to 64 are accepted, and the first 20000 calls pass the budget test.
        if (--Budget < 0 || depth > 64)
            return;
        switch (entry.Kind) {
        case EIK_CONTROLLER:
        case EIK_GEOMETRY:
            if (const auto* g = Db.get(entry.Instance.as<SInstanceGeometry>())) {
                text(g->File);
                text(g->Url);
                materials(g->Materials, g->MaterialCount);
            }
            break;
        case EIK_EMITTER:
        case EIK_NIMBUS_EMITTER:
            if (const auto* e = Db.get(entry.Instance.as<SInstanceEmitter>())) {
                materials(e->Materials, e->MaterialCount);
                for (res::String s : Db.get(e->Names))
                    text(s);
            }
            break;
        case EIK_CORONAS:
            if (const auto* c = Db.get(entry.Instance.as<SInstanceCoronas>()))
                materials(c->Materials, c->MaterialCount);
            break;
        case EIK_LOD_MESH:
            if (const auto* l = Db.get(entry.Instance.as<SInstanceLodMesh>())) {
                text(l->ControllerUrl);
                for (const SInstanceEntry& e : Db.get(l->Entries, l->EntryCount))
                    instance(e, depth + 1);
            }
            break;
        case EIK_LOD_NODE:
            if (const auto* l = Db.get(entry.Instance.as<SInstanceNodeLod>())) {
                // The main node is part of the LOD record, while the extra nodes and child levels
                // are separate arrays.
                node(l->Node, depth + 1);
                for (const SNode& n : Db.get(l->ExtraNodes, l->ExtraNodeCount))
                    node(n, depth + 1);
                for (const SInstanceEntry& e : Db.get(l->ChildLevels, l->ChildLevelCount))
                    instance(e, depth + 1);
            }
            break;
        // Other kinds are read only through the common instance structure, since no special layout
        // is chosen for them.
        default:
            if (const auto* i = Db.get(entry.Instance))
                text(i->Url);
            break;
        }
    }

    // Visits a node before its instances and children. It recurses together with instance(), so
    // both use the same depth scale and budget.
    void node(const SNode& n, int depth)
    {
        if (--Budget < 0 || depth > 64)
            return;
        text(n.Id);
        text(n.Name);
        text(n.ScopeId);
        if (const auto* p = Db.get(n.UserProperty))
            text(p->Text);
        if (const auto* b = Db.get(n.Billboard))
            Sink = Sink + b->Words[7];
        for (const SInstanceEntry& e : Db.get(n.Instances, n.InstanceCount))
            instance(e, depth + 1);
        for (const SNode& child : Db.get(n.Children, n.ChildCount))
            node(child, depth + 1);
    }

    // A template because new parameters of effects and parameter settings of materials are
    // distinct types with the same member names.
    template <class P>
    void param(const P& p)
    {
        text(p.Name);
        // The count is itself behind a reference, so it has to be resolved before the values can
        // be sized.
        const std::int32_t* count = Db.get(p.Count);
        if (!count)
            return;
        if (SParam::isSampler(p.Type)) {
            // Sampler values are references to samplers, so they take an extra step each, then
            // lead to an image and its file name; other types are read directly.
            for (const auto& s : Db.get(p.Values.template as<res::Ref<SSampler>>(), *count))
                if (const SSampler* sampler = Db.get(s))
                    if (const SImage* image = Db.getSamplerImage(sampler))
                        text(image->File);
        } else {
            touch(Db.get(p.Values, *count));
        }
    }

    void mesh(const SMesh& m)
    {
        touch(Db.get(m.Strides));
        touch(Db.get(m.ComponentCounts));
        for (const auto& so : Db.get(m.ScaleOffsets))
            if (const SScaleOffset* s = Db.get(so))
                Sink = Sink + static_cast<unsigned>(s->Scale[0]);
        // The reference leads to a second reference, and only that one leads to the vertex bytes.
        if (const auto* word = Db.get(m.VertexData))
            touch(Db.get(*word, 16));
        // Widened before multiplying: 1,500,000,000 indices of 2 bytes need 3,000,000,000 bytes,
        // which a signed 32-bit product cannot hold.
        for (const SMeshBuffer& g : Db.get(m.Groups, m.GroupCount))
            touch(Db.get(g.Indices, static_cast<std::int64_t>(g.IndexCount) * g.indexSize()));
    }

    // Array lengths are worked out from the counts in the record: 16 values per joint matrix and 6
    // per joint box, so 50 joints ask for 800 matrix values. The products are 64-bit so that large
    // counts do not wrap.
    void skin(const SSkin& s)
    {
        text(s.Source);
        touch(Db.get(s.InverseBindMatrices, static_cast<std::int64_t>(s.JointCount) * 16));
        for (res::String j : Db.get(s.JointNames, s.JointCount))
            text(j);
        touch(Db.get(s.Weights, static_cast<std::int64_t>(s.WeightVertexCount) * s.weightStride()));
        touch(Db.get(s.JointBoxes, static_cast<std::int64_t>(s.JointBoxCount) * 6));
    }

    // Acquires a block, passes it to use as a T and releases it. The callback must not keep the
    // reference it gets, as the block is given back right after. A null pointer or a failed
    // acquire calls nothing.
    template <class T, class F>
    void onDemand(const res::SOnDemandPointer* pointer, F&& use)
    {
        if (!pointer)
            return;
        if (const void* data = Image.acquire(*pointer, Reader)) {
            // A block shorter than T is not read but is still released; with a 4-byte T, a Size of
            // 3 skips the callback.
            if (pointer->Size >= sizeof(T))
                use(*static_cast<const T*>(data));
            Image.release(*pointer);
        }
    }

    // Goes through the libraries in a fixed order. Emitters come before visual scenes and draw on
    // the same Budget, so a file with very many emitter instances leaves less for its nodes.
    void all()
    {
        const SCollada* root = Db.getRoot();
        if (!root)
            std::abort(); // a loaded file always has its root
        text(root->Version);
        text(root->DefaultClip.Name);
        for (const SAnimation& a : Db.get(root->Animations)) {
            text(a.Id);
            if (const auto* s = Db.get(a.Samplers))
                Sink = Sink + s->keyOffset(1);
            if (const auto* c = Db.get(a.Channel)) {
                text(c->Target);
                const void* rest = nullptr;
                Db.getDefaultValue(c, &rest);
                Db.getBlendableAnimation(c);
            }
            if (const auto* d = Db.get(a.Defaults))
                touch(Db.get(d->Values, d->ComponentCount));
            if (const auto* q = Db.get(a.Quantization))
                touch(Db.get(q->Scale, 4));
        }
        if (const auto* events = Db.get(root->Events)) {
            touch(Db.get(events->Times, events->TimeCount));
            for (const auto& names : Db.get(events->NameLists, events->NameListCount))
                for (res::String s : Db.get(names.Names, names.Count))
                    text(s);
        }
        // The root refers to a list, which in turn refers to the segments. Just the leading 32-bit
        // word of each block is read here.
        if (const auto* segments = Db.get(root->Segments))
            for (const SAnimationSegment& s : Db.get(*segments))
                onDemand<std::int32_t>(&s.Data, [&](const std::int32_t& kind) { Sink = Sink + kind; });
        for (const SAnimationClip& c : Db.getAnimationClipLibrary())
            text(c.Name);
        for (const SParametricAnimationSet& set : Db.get(root->ParametricAnimationSets)) {
            for (const auto& l : Db.get(set.Libraries))
                text(l.File);
            for (const auto& t : Db.get(set.TrackWeights))
                touch(Db.get(t.Weights, t.Count));
            for (const auto& t : Db.get(set.Trees))
                if (const auto* b = Db.get(t.Root.Blender))
                    touch(Db.get(b->Children, b->ChildCount));
        }
        for (const SCamera& c : Db.get(root->Cameras))
            text(c.Id);
        for (const SLight& l : Db.get(root->Lights))
            touch(Db.get(l.Parameters, 6));
        for (const SImage& i : Db.get(root->Images))
            text(i.File);
        for (const SEffect& e : Db.get(root->Effects)) {
            text(e.Name);
            for (int p = 0; p < 5; ++p) {
                const SProfile& profile = e.profile(p);
                for (const STechnique& t : Db.get(profile.Techniques, profile.TechniqueCount)) {
                    text(t.Name);
                    // The technique's pass reference has no type of its own: profile 0 is read as
                    // fixed passes, the other four as shader passes.
                    if (p == 0) {
                        for (const SFixedPass& pass : Db.get(t.Passes.as<SFixedPass>(), t.PassCount))
                            touch(Db.get(pass.Bindings, pass.BindingCount));
                    } else {
                        for (const SPass& pass : Db.get(t.Passes.as<SPass>(), t.PassCount)) {
                            text(pass.VertexProgram);
                            for (const SBinding& b : Db.get(pass.Bindings, pass.BindingCount))
                                text(b.Symbol);
                        }
                    }
                }
                for (const SNewParam& np : Db.get(profile.NewParams, profile.NewParamCount))
                    param(np);
                const SPlatformTechniqueMap& map = profile.PlatformMap;
                for (res::String s : Db.get(map.Platforms, map.PlatformCount))
                    text(s);
                // The table has one item for each pair of platform and virtual technique, so 3
                // platforms and 4 techniques make 12.
                touch(Db.get(map.Table, static_cast<std::int64_t>(map.PlatformCount) * map.VirtualTechniqueCount));
            }
        }
        for (const SMaterial& m : Db.get(root->Materials)) {
            if (const SEffect* e = Db.getMaterialEffect(&m))
                text(e->Id);
            for (const SParamSetting& s : Db.get(m.Params, m.ParamCount))
                param(s);
        }
        for (const SGeometry& g : Db.get(root->Geometries)) {
            text(g.Id);
            // This root field decides what the geometry's reference means: a descriptor of a block
            // to fetch, or the mesh itself within the image.
            if (root->GeometriesOnDemand > 0)
                onDemand<SMesh>(Db.get(g.Mesh.as<res::SOnDemandPointer>()),
                                [&](const SMesh& m) { mesh(m); });
            else if (const SMesh* m = Db.getMesh(&g))
                mesh(*m);
        }
        for (const SController& c : Db.get(root->Controllers)) {
            text(c.Id);
            // Kind selects the type for Data. Only the skin has an on-demand form here; morph and
            // LOD records are read from the image.
            if (c.Kind == ECK_SKIN) {
                if (root->ControllersOnDemand)
                    onDemand<SSkin>(Db.get(c.Data.as<res::SOnDemandPointer>()),
                                    [&](const SSkin& s) { skin(s); });
                else if (const SSkin* s = Db.get(c.Data.as<SSkin>()))
                    skin(*s);
            } else if (c.Kind == ECK_MORPH) {
                if (const SMorph* m = Db.get(c.Data.as<SMorph>()))
                    for (int i = 0; i < m->TargetCount && i < 1024; ++i)
                        if (const SGeometry* g = Db.getMorphTarget(m, i))
                            text(g->Id);
            } else if (c.Kind == ECK_LOD) {
                if (const SLod* l = Db.get(c.Data.as<SLod>()))
                    if (const SLodRanges* r = Db.get(l->Ranges))
                        touch(Db.get(r->A));
            }
        }
        for (const SEmitter& e : Db.get(root->Emitters))
            if (const auto* entry = Db.getResFile()->getEmitterNodeInstance(&e))
                instance(*entry, 0);
        for (const SForce& f : Db.get(root->Forces))
            touch(Db.get(f.Parameters, 3));
        for (const SCoronas& c : Db.get(root->Coronas))
            text(c.Name);
        // These entries are read for their Url alone; the nodes are walked through the visual
        // scenes below.
        for (const SInstanceEntry& e : Db.getScene())
            if (const auto* i = Db.get(e.Instance))
                text(i->Url);
        for (const SVisualScene& vs : Db.get(root->VisualScenes))
            for (const SNode& n : Db.get(vs.Nodes, vs.NodeCount))
                node(n, 0);
        // Fixed names and a fixed time that the input may or may not contain; the results are
        // ignored, as running the lookups is what counts.
        Db.getNode("root");
        Db.getDummy("x");
        Db.getAnimationSegment(100);
        for (res::String s : Db.get(root->Atlas.Excluded, root->Atlas.ExcludedCount))
            text(s);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CResFileManager* cache = fuzzsupport::ResFileCache();
    fuzzsupport::InputReader reader(data, size);
    // Each round opens its own file object and ends by emptying the cache, so the in-place round
    // really loads again rather than getting the first round's result.
    for (bool inPlace : {false, true}) {
        boost::intrusive_ptr<io::IReadFile> file = fuzzsupport::MemoryFile(data, size);
        boost::intrusive_ptr<CResFile> loaded = cache->get(file, nullptr, true, inPlace);
        if (loaded) {
            CColladaDatabase db(loaded);
            Walker walker{db, loaded->getImage(), reader};
            walker.all();
            // The caller owns the returned rules, and deleting null would be harmless.
            delete db.constructAtlasRules();
            static CColladaFactory factory;
            // Runs once, at the first input that loads, with init called before the driver is
            // obtained. Later inputs share this driver.
            static video::CNullDriver* driver = [] {
                lumora::init();
                return fuzzsupport::NullDriver();
            }();
            for (int i = 0; i < 4; ++i) {
                // The first null effect ends the loop, so a file with two effects stops at index
                // 2.
                const SEffect* effect = db.getEffect(i);
                if (effect == nullptr)
                    break;
                SEffectList list;
                list.Entries.push_back(SEffectList::SEntry{db, effect});
                boost::intrusive_ptr<video::CMaterialRenderer> renderer =
                    createMaterialRendererForProfile<SProfileNullTraits>(db, driver, "fuzz", list, nullptr, factory);
                if (renderer) {
                    // The id is taken while the renderer can still be reached. The local reference
                    // then goes before remove, so it does not keep the renderer alive past its
                    // removal. Since the driver outlives the input, renderers left in its manager
                    // would pile up from one input to the next.
                    const unsigned short id = renderer->getID();
                    renderer.reset();
                    driver->getMaterialRendererManager()->remove(id);
                }
            }
        }
        // The database is already gone with the block above, so dropping this reference leaves no
        // local holder when the cache is emptied.
        loaded.reset();
        cache->unloadAll();
    }
    return 0;
}
