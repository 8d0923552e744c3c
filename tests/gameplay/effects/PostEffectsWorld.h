#pragma once
// A post-effect manager over the game scene layer, its materials read from the project's
// post-effect database (shaders beside it), on the null driver or on Mesa.
#include "gameplay/scene/SceneTestWorld.h"

#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"

#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"

#include "vntools/LsdbPostEffects.h"

#include <memory>

namespace effectstest {

class PostEffectsWorld : public scenetest::SceneWorld {
protected:
    // More files (other effect databases and their shaders) may join the post effects' own.
    void StartEffects(boost::intrusive_ptr<lumora::video::IVideoDriver> (*makeDriver)(lumora::IDevice*) = nullptr,
                      std::vector<std::pair<std::string, std::string>> files = {})
    {
        namespace lsdb = vntools::lsdb;
        files.push_back(
            {std::string("data/") + lsdb::PostEffectsFileName, lsdb::WriteDatabase(lsdb::PostEffectsDatabase())});
        // Files are found by base name.
        for (auto const& [name, source] : lsdb::PostEffectShaders())
            files.push_back({"data/shaders/" + name.substr(name.find('/') + 1), source});
        WriteData(files);
        StartEngine(makeDriver);
        effects = std::make_unique<PostEffects>(manager.get());
    }
    void TearDown() override
    {
        effects.reset();
        SceneWorld::TearDown();
    }

    lumora::video::CMaterial& MaterialOf(PostEffects::EPostEffects id)
    {
        return *effects->Effect(id).GetMaterial();
    }
    template <class T>
    T Value(PostEffects::EPostEffects id, char const* name)
    {
        lumora::video::CMaterial& m = MaterialOf(id);
        T out{};
        EXPECT_TRUE(m.getParameter(m.getMaterialRenderer()->getParameterID(name, 0), 0u, out)) << name;
        return out;
    }

    std::unique_ptr<PostEffects> effects;
};

} // namespace effectstest
