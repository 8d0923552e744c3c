/*
 * Gives the effect tests a running library, a null driver and short ways to describe effects. A
 * test fills an lsdb::Database using the free functions at the end, writes it, opens it with the
 * fixture's factory and asks it to construct an effect. The factory then lists the main effect and
 * the additional ones and builds a single renderer from their fixed-function profiles. HandBuilt
 * skips effects and makes a renderer straight from a table of inputs. The factory's two public
 * members steer later calls, so set them before constructing.
 */
#pragma once
// A cache over a temporary data folder, a null driver of the same device, and a factory that
// builds real renderers from the fixed-function profile (the default factory answers the one
// "NULL" renderer on the null driver).
#include "lumora/collada/file/DatabaseFixture.h"

#include "lumora/collada/construction/CColladaFactory.h"
#include "lumora/collada/root/CRootSceneNode.h"
#include "lumora/collada/effect/EffectConstruction.h"
#include "lumora/core/Init.h"
#include "lumora/video/driver/CNullDriver.h"
#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "lumora/video/material/MaterialRendererTestSupport.h"
#include "lumora/video/shader/IShaderManager.h"

#include <cstring>

namespace effecttest {

using namespace lumora;
using namespace lumora::collada;
using namespace lumora::video;
namespace lsdb = vntools::lsdb;

class NullProfileFactory : public CColladaFactory {
public:
    boost::intrusive_ptr<CMaterialRenderer> createMaterialRenderer(const CColladaDatabase& db, IVideoDriver* driver,
                                                                  const SEffect* effect, const char* effectName,
                                                                  const char* fileName, CRootSceneNode* root) override
    {
        // An effect that was not found has no profile to build from, so the base class gives its
        // usual answer.
        if (effect == nullptr)
            return CColladaFactory::createMaterialRenderer(db, driver, effect, effectName, fileName, root);
        const std::string name = getEffectName(db, effectName, fileName);
        CMaterialRendererManager& manager = *driver->getMaterialRendererManager();
        // An existing renderer of the name wins before any effects are gathered, so changing
        // Additional has no effect on a name already built.
        if (manager.getId(name.c_str()) != 0xFFFF)
            return manager.get(manager.getId(name.c_str()));
        SEffectList list;
        // The main effect goes first because order decides a clash: for a technique found in two
        // effects, the passes of the earlier one stay.
        list.Entries.push_back(SEffectList::SEntry{db, effect});
        getAdditionalEffects(db, effect, list);
        return createMaterialRendererForProfile<SProfileNullTraits>(db, driver, name.c_str(), list, root, *this);
    }
    // When set, every material gets this renderer.
    boost::intrusive_ptr<CMaterialRenderer> Renderer;
    boost::intrusive_ptr<CMaterial> createMaterial(const CColladaDatabase& db, IVideoDriver* driver,
                                                   const SMaterial* material, CRootSceneNode* root) override
    {
        if (!Renderer)
            return CColladaFactory::createMaterial(db, driver, material, root);
        // A material already known to the root under its id is reused. Without a root there is
        // nowhere to look, and each call makes a new one.
        if (root != nullptr && root->hasMaterial(db.text(material->Id)) != nullptr)
            return root->hasMaterial(db.text(material->Id));
        return CColladaFactory::createMaterial(db, driver, Renderer, material, root);
    }
    // Effects merged after the main one, by id.
    std::vector<std::string> Additional;
    void getAdditionalEffects(const CColladaDatabase& db, const SEffect*, SEffectList& list) override
    {
        // List order is merge order. The ids must name effects of the same database, as the result
        // of getEffect enters the list as it is.
        for (const std::string& id : Additional)
            list.Entries.push_back(SEffectList::SEntry{db, db.getEffect(id.c_str())});
    }
};

class EffectTest : public lsdbtest::CacheTest {
protected:
    EffectTest() { lumora::init(); }
    ~EffectTest() override
    {
        // Members are destroyed only after this body has run, so without the explicit reset the
        // driver would outlive lumora::exit().
        Driver.reset();
        lumora::exit();
    }

    CMaterialRendererManager& Manager() { return *Driver->getMaterialRendererManager(); }

    // A renderer of one technique whose program has these inputs, each bound to a renderer
    // parameter of its name.
    boost::intrusive_ptr<CMaterialRenderer> HandBuilt(const char* name, std::vector<SShaderParameterDef> inputs,
                                                      std::vector<const char*> techniques = {"t"})
    {
        IShaderManager* shaders = Driver->getShaderManager();
        boost::intrusive_ptr<IShader> program(new renderertest::TableShader(shaders->getNextId(), std::move(inputs), 0));
        shaders->addShader(program);
        // The calls nest: passes are added inside an open technique, techniques inside an open
        // renderer, and each is closed before the one around it.
        Manager().beginMaterialRenderer(name, true);
        for (const char* t : techniques) {
            Manager().beginTechnique(t, true);
            Manager().addRenderPass(program, {});
            Manager().endTechnique(true, 0);
        }
        const unsigned short id = Manager().endMaterialRenderer();
        // A refused renderer has the id 0xFFFF and becomes a null pointer, which callers should
        // assert on.
        return id == 0xFFFF ? nullptr : Manager().get(id);
    }

    // Device belongs to the base class, so it exists before this initialiser runs.
    boost::intrusive_ptr<IVideoDriver> Driver{new CNullDriver(Device.get())};
    NullProfileFactory Factory;
};

inline std::uint32_t F(float f)
{
    // Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, not 1.
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// A fixed-function technique of passes with the given states.
inline lsdb::Technique FixedTechnique(const std::string& name, std::vector<lsdb::RenderStates> passes)
{
    lsdb::Technique t;
    t.Name = name;
    for (const lsdb::RenderStates& s : passes) {
        lsdb::Pass p;
        p.States = s;
        t.Passes.push_back(p);
    }
    return t;
}

inline lsdb::Param NewParam(const std::string& name, std::int32_t type, std::int32_t shaderType,
                            std::vector<std::uint32_t> values, std::int32_t count = 1)
{
    lsdb::Param p;
    p.Name = name;
    p.Type = type;
    p.ShaderParameterType = shaderType;
    p.Values = std::move(values);
    // Counts elements, not words, and is not derived from the values: a float4 of four words has
    // count 1.
    p.Count = count;
    return p;
}

// A 2 x 2 uncompressed 32-bit TGA of one colour (bytes B, G, R, A).
inline std::string Tga(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    // The 18-byte header, zeroed so that only the fields that matter need setting. Type 2 is
    // uncompressed true colour; 12 and 14 are the low bytes of width and height. The 0x28 means 8
    // alpha bits and a top-left origin.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 2;
    t[14] = 2;
    t[16] = 32;
    t[17] = 0x28;
    // Four pixels of 4 bytes bring the file to 34 bytes. The braced string keeps zero components,
    // which a C string would end at.
    for (int i = 0; i < 4; ++i)
        t += std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), static_cast<char>(a)};
    return t;
}

} // namespace effecttest
