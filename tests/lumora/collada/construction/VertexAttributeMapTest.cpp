// The factory's vertex-attribute maps: the binding table of the driver's family feeds the
// passes it names, the other passes map each attribute to its own stream, the first map of an
// instance material is cached with the file, and the null driver gets none.
#include "ConstructionTestSupport.h"

namespace constructiontest {
namespace {

// A null driver that reports the programmable OpenGL ES 2.0 family.
class FamilyDriver : public video::CNullDriver {
public:
    using CNullDriver::CNullDriver;
    // Only the reported type changes; everything else stays the null driver's behaviour, so the
    // tests can go through the driver-family choice without a graphics context.
    video::E_DRIVER_TYPE getDriverType() const override { return video::EDT_OGLES2; }
};

// Packs one pass's binding table: the pair count in byte 0, three zero bytes, then one slot byte
// and one attribute byte per pair. The count has a single byte, so more than 255 pairs would wrap.
std::string PassBytes(std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs)
{
    std::string out(4, '\0');
    out[0] = static_cast<char>(pairs.size());
    for (auto [slot, attribute] : pairs) {
        out += static_cast<char>(slot);
        out += static_cast<char>(attribute);
    }
    // Zero padding brings the length to a multiple of four: one pair gives 4 + 2 = 6 bytes, padded
    // to 8, while two pairs give 8 and need none.
    while (out.size() % 4 != 0)
        out += '\0';
    return out;
}

class VertexAttributeMaps : public ConstructionTest {
protected:
    VertexAttributeMaps()
    {
        lsdb::Database d = lsdb::ManyNodesDatabase(1);
        // A reference into d, so the bindings set through it reach the file only because Write
        // comes afterwards.
        lsdb::InstanceMaterial& im = d.VisualScenes[0].Nodes[0].Instances[0].Materials[0];
        // Programmable family (table 2): pass 0 of "main" reads the normals as colour 0; a
        // technique the renderer lacks is skipped.
        im.Bindings[2] = {{"main", 1, PassBytes({{video::EVA_COLOR0, video::EVA_NORMAL}})},
                          {"absent", 1, PassBytes({{video::EVA_POSITION, video::EVA_NORMAL}})}};
        Write("scene.lsdb", d);
        Db = CColladaDatabase("scene.lsdb");
        // Follows the same path as the edit above, first instance and first material of the node,
        // so Record is the entry that carries the bindings.
        const SNode* node = Db.getNode("n0");
        const auto* geometry = Db.get(Db.get(node->Instances, node->InstanceCount)[0].Instance.as<SInstanceGeometry>());
        Record = &Db.get(geometry->Materials, geometry->MaterialCount)[0];
        Mesh = Db.constructGeometry(Family.get(), "quad");
    }
    // Lets go of the mesh, then the database, then the driver the mesh was built with. Reverse
    // declaration order gives the same sequence, so keep the members declared in this order.
    ~VertexAttributeMaps() override
    {
        Mesh.reset();
        Db = CColladaDatabase();
        Family.reset();
    }
    // One technique "main" of two passes on the family driver.
    boost::intrusive_ptr<video::CMaterial> TwoPassMaterial()
    {
        video::CMaterialRendererManager& m = *Family->getMaterialRendererManager();
        // When this returns false the definition is skipped, yet endMaterialRenderer below is
        // still called and its result picks the renderer.
        if (m.beginMaterialRenderer("two", true)) {
            m.beginTechnique("main", true);
            boost::intrusive_ptr<video::IShader> shader;
            // If the cast fails, shader stays null and both passes are added with a null shader.
            if (auto* shaders = dynamic_cast<video::CNullShaderManager*>(Family->getShaderManager()))
                shader = shaders->createShader("NULL");
            m.addRenderPass(boost::intrusive_ptr<const video::IShader>(shader), video::detail::renderpass::SRenderState());
            m.addRenderPass(boost::intrusive_ptr<const video::IShader>(shader), video::detail::renderpass::SRenderState());
            m.endTechnique(false, 0);
        }
        return video::CMaterial::allocate(m.get(m.endMaterialRenderer()));
    }
    // Turns an attribute into its stream's index, the form the maps store: a stream two places
    // after the first gives 2. Mesh must not be null.
    unsigned StreamOf(video::E_VERTEX_ATTRIBUTE attribute) const
    {
        const video::CVertexStreams& streams = *Mesh->getMeshBuffer(0)->getVertexStreams();
        return static_cast<unsigned>(streams.getStream(attribute) - streams.getStreamsBegin());
    }

    // Declared first so that it exists before the constructor body builds Mesh with it.
    boost::intrusive_ptr<video::IVideoDriver> Family{new FamilyDriver(Device.get())};
    CColladaDatabase Db;
    const SInstanceMaterial* Record = nullptr;
    boost::intrusive_ptr<IMesh> Mesh;
};

TEST_F(VertexAttributeMaps, TableOfTheFamilyFeedsItsPassesAndTheRestMapTheirOwnStreams)
{
    ASSERT_TRUE(Mesh);
    boost::intrusive_ptr<video::CMaterial> material = TwoPassMaterial();
    boost::intrusive_ptr<video::CMaterialVertexAttributeMap> map =
        Db.getFactory()->createMaterialVertexAttributeMap(Db, Record, Mesh.get(), material, 0, false);
    ASSERT_TRUE(map);
    const video::CVertexAttributeMap* first = map->get(0, 0);
    const video::CVertexAttributeMap* second = map->get(0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The table's single pair sends the normals' stream to the colour 0 slot of pass 0.
    EXPECT_EQ((*first)[video::EVA_COLOR0], StreamOf(video::EVA_NORMAL));
    EXPECT_EQ((*first)[video::EVA_POSITION], video::CVertexAttributeMap::NoStream) << "only the table's pairs";
    // Pass 1 has no entry in the table, so each attribute checked here keeps its own stream.
    EXPECT_EQ((*second)[video::EVA_POSITION], StreamOf(video::EVA_POSITION));
    EXPECT_EQ((*second)[video::EVA_NORMAL], StreamOf(video::EVA_NORMAL));
    EXPECT_EQ((*second)[video::EVA_TEXCOORD0], StreamOf(video::EVA_TEXCOORD0));
}

TEST_F(VertexAttributeMaps, FirstMapIsCachedAndForceBuildsAFreshOneWithoutReplacingIt)
{
    boost::intrusive_ptr<video::CMaterial> material = TwoPassMaterial();
    IMesh* mesh = Mesh.get();
    CColladaFactory& f = *Db.getFactory();
    auto first = f.createMaterialVertexAttributeMap(Db, Record, mesh, material, 0, false);
    EXPECT_EQ(f.createMaterialVertexAttributeMap(Db, Record, mesh, material, 0, false), first);
    auto forced = f.createMaterialVertexAttributeMap(Db, Record, mesh, material, 0, true);
    ASSERT_TRUE(forced);
    // Both pointers are still held here, so the forced map cannot merely have reused the first
    // one's address.
    EXPECT_NE(forced, first);
    // An unforced call after the forced one must still return the first map, which shows that
    // forcing leaves the cache entry alone.
    EXPECT_EQ(f.createMaterialVertexAttributeMap(Db, Record, mesh, material, 0, false), first);
}

TEST_F(VertexAttributeMaps, NullDriverAndMissingInputsGiveNone)
{
    // Each call departs from the working arguments in one place: the material's renderer, the
    // record, then the material itself.
    CColladaFactory& f = *Db.getFactory();
    EXPECT_FALSE(f.createMaterialVertexAttributeMap(Db, Record, Mesh.get(),
                                                    video::CMaterial::allocate(Renderer("solid", false)), 0, false));
    EXPECT_FALSE(f.createMaterialVertexAttributeMap(Db, nullptr, Mesh.get(), TwoPassMaterial(), 0, false));
    EXPECT_FALSE(f.createMaterialVertexAttributeMap(Db, Record, Mesh.get(), nullptr, 0, false));
}

} // namespace
} // namespace constructiontest
