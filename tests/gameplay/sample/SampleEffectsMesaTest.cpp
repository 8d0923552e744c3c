// On Mesa, the program started on the sample data to its main menu finds every effect its post
// effects ask for: none is the pink placeholder and none is reported missing. The Flash player's
// effect file lies in its data folder as run.sh lays it out, found through the program's files.
#include "gameplay/sample/SampleProgram.h"
#include "lumora/collada/file/DatabaseFixture.h"

#include "Effects/DecimatedEffect.h"
#include "Effects/EffectParam.h"
#include "Effects/PostEffects.h"

#include "lumora/video/material/CMaterial.h"
#include "lumora/video/material/CMaterialRenderer.h"
#include "lumora/video/material/CMaterialRendererManager.h"
#include "vecta/render/BlendTechniques.h"
#include "vecta/render/render_handler_lumora.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the renderer stands for: its name, or why there is none.
std::string RendererOf(lumora::video::CMaterial const* material)
{
    // Each missing link gives its own words instead of a crash, so the result can be put straight
    // into a failure message.
    if (!material)
        return "no material";
    lumora::video::CMaterialRenderer const* renderer = material->getMaterialRenderer().get();
    return renderer && renderer->getName() ? renderer->getName() : "no renderer";
}

TEST(SampleEffects, EveryEffectThePostEffectsAskForIsInTheSampleData)
{
    // Made before the program starts, so that errors logged while it loads are caught too; the
    // lines are read only after the run.
    lsdbtest::LogCapture log;
    bool menus = false, made = false;
    std::string placeholders;
    bool const ready = sampletest::RunSampleProgram(false, nullptr, [&](sampletest::SampleGame& game) {
        menus = game.RunUntil(sampletest::SampleGame::kMenu, 60);
        PostEffects* effects = PostEffects::s_instance;
        // Kept apart from the placeholder list: with no post effects the callback returns early
        // and that list stays empty, which alone would read as a pass.
        made = effects != nullptr;
        if (!effects)
            return;
        // Gathers a line for each bad material rather than stopping at the first, so one failed
        // run names them all, as in "decimated stage 2: no renderer".
        auto check = [&](std::string const& what, lumora::video::CMaterial const* material) {
            std::string const renderer = RendererOf(material);
            // The "no renderer" text is the one RendererOf returns, so the two must change
            // together. The pink name is searched for anywhere in the renderer's name, not
            // compared whole.
            if (!material || renderer == "no renderer" || renderer.find("PinkWireFrame") != std::string::npos)
                placeholders += what + ": " + renderer + "\n";
        };
        // Runs up to the enum's Count, so a kind added before it is checked without a change here.
        for (int i = 0; i < PostEffects::Count; ++i) {
            auto const id = static_cast<PostEffects::EPostEffects>(i);
            check(PostEffects::KindName(id), effects->Effect(id).GetMaterial().get());
        }
        DecimatedEffect const* const decimated[] = {effects->GetInfraEffect(), effects->GetNukeEffect()};
        // A null effect ends its inner loop at once and adds no line. Stages are indexed 0 to 2
        // but reported as 1 to 3.
        for (DecimatedEffect const* effect : decimated)
            for (int stage = 0; effect && stage < 3; ++stage)
                check(std::string("decimated stage ") + std::to_string(stage + 1), effect->GetStageMaterial(stage));
    });
    // Comes before the checks, since without a context the flags still hold their starting false.
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    EXPECT_TRUE(menus);
    ASSERT_TRUE(made) << "the program made no post effects";
    EXPECT_EQ(placeholders, "");
    std::string missing;
    // The match is literal, so the spelling here has to be the one the log writes.
    for (std::string const& line : log->at(lumora::ELL_ERROR))
        if (line.find("not found in databease") != std::string::npos)
            missing += line + "\n";
    EXPECT_EQ(missing, "");
}

TEST(SampleEffects, TheFlashPlayersEffectIsInTheProgramsData)
{
    lsdbtest::LogCapture log;
    bool built = false;
    bool const ready = sampletest::RunSampleProgram(false, nullptr, [&](sampletest::SampleGame& game) {
        lumora::video::IEffectSource* effects = lumora::video::CMaterialRendererManager::getEffectSource();
        // A failed ASSERT leaves only this callback, not the test; built then stays false and is
        // checked again after the run.
        ASSERT_TRUE(effects);
        boost::intrusive_ptr<lumora::video::CMaterialRenderer> renderer =
            effects->constructEffectIfPresent(vecta::blend::kEffectFile, vecta::blend::kEffectName, game.GetDriver());
        ASSERT_TRUE(renderer) << "no " << vecta::blend::kEffectName << " in " << vecta::blend::kEffectFile;
        built = true;
        // 255 is taken as the answer for a technique name the effect lacks.
        for (char const* name : {"default", "default_premultiply", "demultiply"})
            EXPECT_NE(renderer->getTechniqueID(name), 255) << name;
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    EXPECT_TRUE(built);
    std::string errors;
    // Other errors in the log are ignored, but a line naming any .frag file counts, whichever
    // effect it belongs to.
    for (std::string const& line : log->at(lumora::ELL_ERROR))
        if (line.find(vecta::blend::kEffectFile) != std::string::npos || line.find("flash.vert") != std::string::npos ||
            line.find(".frag") != std::string::npos || line.find(vecta::blend::kEffectName) != std::string::npos)
            errors += line + "\n";
    EXPECT_EQ(errors, "");
}

// The program's player finds the effect in the program's data and draws its menus through the
// effect's materials, every batch of them.
TEST(SampleEffects, ThePlayerDrawsTheMenusThroughTheEffectsMaterials)
{
    int materialDraws = 0, batches = 0;
    bool effect = false;
    bool const ready = sampletest::RunSampleProgram(true, nullptr, [&](sampletest::SampleGame& game) {
        ASSERT_TRUE(game.RunUntil(sampletest::SampleGame::kMenu, 6));
        auto* handler = dynamic_cast<vecta::render_handler_lumora*>(vecta::getRenderHandler());
        ASSERT_TRUE(handler);
        vecta::BufferedRenderer& renderer = handler->getRenderer();
        effect = renderer.hasEffect();
        // The material draws are a running count, so they are taken as a difference, while the
        // batches are counted from the reset. With 40 before and 52 after, 12 draws must match 12
        // batches. Nothing may be drawn between this line and the reset, or the two would cover
        // different spans.
        int const before = renderer.getMaterialDraws();
        renderer.resetStats();
        for (int i = 0; i < 3; ++i)
            game.Update();
        materialDraws = renderer.getMaterialDraws() - before;
        batches = renderer.getStats().drawCalls;
    });
    if (!ready)
        GTEST_SKIP() << "no OpenGL ES 2 context";
    EXPECT_TRUE(effect);
    // Without this, a menu that drew nothing would pass the comparison below as 0 equal to 0.
    EXPECT_GT(batches, 0) << "the main menu draws";
    EXPECT_EQ(materialDraws, batches);
}

} // namespace
