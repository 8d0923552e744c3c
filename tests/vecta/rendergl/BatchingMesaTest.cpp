// The draw calls the Flash renderer makes, counted on the recording OpenGL table over Mesa: a
// batch breaks only when something the draw depends on changes.
#include <memory>

#include "FlashMesaFixture.h"
#include "support/GLRecorder.h"
#include "vecta/render/BitmapInfo.h"

using namespace vectatest;

namespace {

// Rebuilds the fixture's driver on a recording function table, so that a test can count the OpenGL
// calls made for a known sequence of renderer calls while Mesa still executes them.
class BatchingMesa : public FlashMesaFixture {
protected:
    void SetUp() override
    {
        // FlashMesaFixture's own SetUp is passed over because the driver has to be created here,
        // on the recorder's table. The order matters: recorder, then driver, then the handler that
        // draws through the driver.
        ClipFixture::SetUp();
        if (!context.Ready())
            GTEST_SKIP() << "no OpenGL ES 2 context on this machine";
        recorder = std::make_unique<vntest::GLRecorder>(vntest::GLRecorder::kForwardToSystem);
        recorder->useSystemProbes = true;
        driver = lumora::video::createOpenGLES2Driver(context.Device(), recorder->table());
        ASSERT_TRUE(driver);
        handler = vecta::create<vecta::render_handler_lumora>(driver.get());
        vecta::setRenderHandler(handler);
        std::uint8_t pixels[16];
        std::memset(pixels, 200, sizeof pixels);
        bitmap = vecta::createBitmapInfoAlpha(4, 4, pixels);
    }
    void TearDown() override
    {
        // The bitmap is released first, while the handler and driver it was used with still exist.
        // After a skipped SetUp these pointers are empty and the resets do nothing.
        bitmap = nullptr;
        FlashMesaFixture::TearDown();
        // The driver calls through the recorder's table until it is gone.
        driver.reset();
        recorder.reset();
    }

    // Counts indexed and plain draws together, so the result does not depend on which call a batch
    // uses.
    int draws() const { return recorder->Count("glDrawElements") + recorder->Count("glDrawArrays"); }

    // Queues one triangle 100 units wide. The callers step x by 200, so neighbours don't overlap.
    void triangle(float x)
    {
        float const coords[6] = {x, 0, x + 100, 0, x, 100};
        unsigned short const idx[3] = {0, 1, 2};
        handler->drawTriangleList(coords, nullptr, 3, idx, 3);
    }

    std::unique_ptr<vntest::GLRecorder> recorder;
    vecta::smart_ptr<vecta::BitmapInfo> bitmap;
};

TEST_F(BatchingMesa, BatchesBreakOnlyOnWhatTheDrawDependsOn)
{
    struct Case {
        char const* name;
        // Runs before each of the 20 triangles, so 1 draw means that everything was merged and 20
        // that nothing was.
        std::function<void(int)> between; // before triangle i
        int draws;
    };
    vecta::Matrix identity;
    vecta::CxForm plain;
    vecta::CxForm added;
    // Sets the additive term of the first channel and leaves the factors as they are.
    added.m[0][1] = 40;
    std::vector<Case> cases = {
        {"solid colours", [&](int i) { handler->fillStyleColor(0, vecta::Color(i * 10, 0, 0)); }, 1},
        {"solid and bitmap in turn",
         [&](int i) {
             if (i % 2)
                 handler->fillStyleBitmap(0, bitmap.get_ptr(), identity, vecta::RenderHandler::kWrapClamp);
             else
                 handler->fillStyleColor(0, vecta::Color(0, 0, 255));
         },
         20},
        {"blend modes in turn",
         [&](int i) {
             handler->fillStyleColor(0, vecta::Color(0, 0, 255));
             handler->setBlendMode(i % 2 ? 3 : 0);
         },
         20},
        {"one additive colour",
         [&](int) {
             // Setting the same transform again before every triangle must not break the batch;
             // what counts is a change of value, not the call.
             handler->setCxForm(added);
             handler->fillStyleBitmap(0, bitmap.get_ptr(), identity, vecta::RenderHandler::kWrapClamp);
         },
         1},
        {"additive colours in turn",
         [&](int i) {
             // The bitmap stays the same here, so the change between adding and not adding is the
             // sole reason for a break.
             handler->setCxForm(i % 2 ? added : plain);
             handler->fillStyleBitmap(0, bitmap.get_ptr(), identity, vecta::RenderHandler::kWrapClamp);
         },
         20},
        {"line strips between",
         [&](int i) {
             handler->setCxForm(plain);
             handler->fillStyleColor(0, vecta::Color(0, 0, 255));
             // Strips come at i = 0, 5, 10 and 15. Nothing is queued before the first, so the
             // triangle runs are 0-4, 5-9, 10-14 and 15-19: four runs and four strips make 8
             // draws.
             if (i % 5 == 0) {
                 float const line[4] = {0, 0, 1000, 1000};
                 handler->lineStyleColor(vecta::Color(255, 255, 255));
                 handler->lineStyleWidth(20);
                 handler->drawLineStrip(line, 2);
             }
         },
         8}, // 4 strips, each after the triangles queued before it, and the last run
    };
    for (Case const& c : cases) {
        // Earlier cases end with an additive transform or blend mode 3 still set, which would
        // otherwise carry over into the next case.
        handler->setCxForm(plain);
        handler->setBlendMode(0);
        handler->beginDisplay(vecta::Color(), 0, 0, kScreenW, kScreenH, 0, kScreenW * 20, 0, kScreenH * 20);
        // Cleared after beginDisplay so that its own calls stay out of the count.
        recorder->Clear();
        for (int i = 0; i < 20; ++i) {
            c.between(i);
            triangle(static_cast<float>(i * 200));
        }
        // The last batch is still queued until endDisplay sends it, so the count is read after
        // this call.
        handler->endDisplay();
        EXPECT_EQ(draws(), c.draws) << c.name;
    }
}

TEST_F(BatchingMesa, MasksFlushAroundTheirShapes)
{
    handler->beginDisplay(vecta::Color(), 0, 0, kScreenW, kScreenH, 0, kScreenW * 20, 0, kScreenH * 20);
    recorder->Clear();
    handler->fillStyleColor(0, vecta::Color(255, 255, 255));
    // Shapes between beginSubmitMask and endSubmitMask form the mask. They must be sent before the
    // state changes to masked drawing, or they would be drawn as content.
    handler->beginSubmitMask();
    triangle(0);
    handler->endSubmitMask();
    EXPECT_EQ(draws(), 1) << "the mask shape goes out when the mask is complete";
    EXPECT_EQ(recorder->Count("glStencilOp"), 1);
    triangle(0);
    triangle(200);
    // The two triangles have to go out before masking is switched off, which brings the count from
    // 1 to 2.
    handler->disableMask();
    EXPECT_EQ(draws(), 2) << "the masked content is one batch";
    handler->endDisplay();
    // Nothing was left in the queue, so ending the display adds no draw.
    EXPECT_EQ(draws(), 2);
}

} // namespace
