#pragma once
// The factory the game passes to every scene database it opens (models, animation libraries,
// dynamic rooms, bullet traces). It does the game's load-time work: image names in lower case
// and the game's texture filtering, the effect platform of the device ("HighEnd" or "LowEnd"),
// the service call that keeps the match link alive during long loads, alpha-tested materials
// (images named "1bit": an ALPHATEST shader define and an alpha reference of 0.5), the
// technique and polygon offset a material's name asks for, and the material user data of
// every material. Flags carry what one call learns to the next (a material's alpha test to
// its shaders' options): loading runs on one thread; the factory is not reentrant.
#include "lumora/collada/construction/CColladaFactory.h"

class CustomColladaFactory : public lumora::collada::CColladaFactory {
public:
    static CustomColladaFactory factory;

    boost::intrusive_ptr<lumora::video::ITexture> createImage(lumora::collada::CColladaDatabase const& db,
                                                              lumora::video::IVideoDriver* driver,
                                                              lumora::collada::SImage const* image) override;
    std::uint32_t getEffectPlatform(lumora::collada::CColladaDatabase const& db, lumora::collada::SEffect const* effect,
                                    lumora::collada::SPlatformTechniqueMap const& platformMap) override;
    boost::intrusive_ptr<lumora::scene::ISceneNode> createNode(lumora::collada::CColladaDatabase const& db,
                                                               lumora::collada::SNode const* node) override;
    // On the null driver every effect gets the one shared "NULL" renderer (nothing is drawn).
    boost::intrusive_ptr<lumora::video::CMaterialRenderer> createMaterialRenderer(
        lumora::collada::CColladaDatabase const& db, lumora::video::IVideoDriver* driver,
        lumora::collada::SEffect const* effect, char const* effectName, char const* fileName,
        lumora::collada::CRootSceneNode* root) override;
    using CColladaFactory::createMaterial;
    boost::intrusive_ptr<lumora::video::CMaterial> createMaterial(lumora::collada::CColladaDatabase const& db,
                                                                  lumora::video::IVideoDriver* driver,
                                                                  lumora::collada::SMaterial const* material,
                                                                  lumora::collada::CRootSceneNode* root) override;
    void getShaderCompilerOptions(lumora::collada::CColladaDatabase const& db, lumora::collada::SEffect const* effect,
                                  lumora::collada::STechnique const* technique, lumora::collada::SPass const* pass,
                                  std::string& vertexOptions, std::string& fragmentOptions) override;

    // Particle systems of at most 128 particles; a billboard Nimbus system marks the next
    // material as a soft-particle candidate (facing when its billboards are disabled).
    static constexpr std::int32_t k_maxParticles = 128;
    boost::intrusive_ptr<lumora::scene::ISceneNode> createParticleSystem(
        lumora::collada::CColladaDatabase const& db, lumora::video::IVideoDriver* driver,
        lumora::collada::SEmitter const* emitter, lumora::res::vector<lumora::res::String> const* names,
        lumora::collada::CRootSceneNode* root) override;
    boost::intrusive_ptr<lumora::scene::ISceneNode> createLumoraNewParticleSystem(
        lumora::collada::CColladaDatabase const& db, lumora::video::IVideoDriver* driver,
        lumora::collada::SNimbusEmitter const* emitter, lumora::res::vector<lumora::res::String> const* names,
        lumora::collada::CRootSceneNode* root) override;

    // With a static filter name set, a database's animator is a compiled one-library set played
    // by the game's static-filter animator; otherwise the engine's.
    boost::intrusive_ptr<lumora::collada::CSceneNodeAnimatorSet> createAnimator(
        lumora::collada::CColladaDatabase const& db) override;
    using CColladaFactory::createAnimator;
    void setAnimatorStaticFilter(char const* name) { m_animatorStaticFilter = name; }
    void resetAnimatorStaticFilter() { m_animatorStaticFilter = nullptr; }

    // A material with an image named "1bit" among its samplers is alpha tested.
    static bool SetupForAlphaTest(lumora::collada::CColladaDatabase const& db,
                                  lumora::collada::SMaterial const* material);
    // The next material belongs to a billboard particle system (and may face the camera).
    void SetSoftParticles(bool on, bool facing)
    {
        m_softParticles = on;
        m_softFacing = facing;
    }
    bool IsAlphaTest() const { return m_alphaTest; }

private:
    char const* m_animatorStaticFilter = nullptr;
    bool m_softParticles = false;
    bool m_softFacing = false;
    bool m_alphaTest = false;
};
