// OpenGL work asked for on threads without the rendering context (the recording fake gives a
// context to the main thread only): binds and deletions travel as graphics tasks and run on
// the main thread at its next graphics run. Built into the ThreadSanitizer run with this folder.
#include "lumora/videogl/GLDriverTestSupport.h"

#include "lumora/task/CCpuTaskHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace lumora;
using namespace lumora::video;

TEST(GLDeferredWork, TextureDroppedOnAWorkerIsDeletedAtTheNextGraphicsRun)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(4, 4);
    boost::intrusive_ptr<ITexture> texture = f.driver->createTexture("t", desc);
    ASSERT_TRUE(f.driver->setTexture(3, texture.get(), ETT_2D));
    ASSERT_TRUE(texture->isBound());
    f.recorder.Clear();

    std::thread worker([held = std::move(texture)]() mutable { held.reset(); });
    worker.join();
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 0);
    EXPECT_NE(f.driver->getCachedTexture(ETT_2D, 3), nullptr); // only compared, never followed

    graphics.run(false);
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 1);
    EXPECT_EQ(f.driver->getCachedTexture(ETT_2D, 3), nullptr);
}

TEST(GLDeferredWork, WaitingBindReturnsOnceTheMainThreadRanIt)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    boost::intrusive_ptr<IBuffer> buffer = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 16, new unsigned char[16](), true);
    std::atomic<bool> returned{false};
    std::thread worker([&]() {
        buffer->bindImpl(CCommonGLDriverBase::BindWait, 0);
        returned = true;
    });
    while (!returned.load()) {
        graphics.run(false);
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(buffer->hasDeviceObject());
    EXPECT_EQ(f.recorder.Count("glBufferData"), 1);
    EXPECT_EQ(buffer->getReferenceCount(), 1);
}

TEST(GLDeferredWork, WaitThatTimesOutWithdrawsTheBind)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    boost::intrusive_ptr<IBuffer> buffer = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 16, new unsigned char[16](), true);
    std::thread worker([&]() { buffer->bindImpl(CCommonGLDriverBase::BindWait, 20); });
    worker.join(); // nobody ran the graphics queue
    EXPECT_EQ(buffer->getReferenceCount(), 1);
    graphics.run(false);
    EXPECT_FALSE(buffer->hasDeviceObject());
    EXPECT_EQ(f.recorder.Count("glGenBuffers"), 0);
}

TEST(GLDeferredWork, DeletionQueuedByAWorkerRunsAfterTheDriverIsGone)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(4, 4);
    boost::intrusive_ptr<ITexture> texture = f.driver->createTexture("t", desc);
    ASSERT_TRUE(f.driver->setTexture(0, texture.get(), ETT_2D));
    ASSERT_TRUE(texture->isBound());
    std::thread worker([held = std::move(texture)]() mutable { held.reset(); });
    worker.join();
    f.recorder.Clear();

    f.driver.reset();
    graphics.run(false);
    // The OpenGL name still goes; the binding cache went with its driver.
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 1);
}

TEST(GLDeferredWork, BufferDroppedOnAWorkerLeavesTheBindingCacheWhenDeleted)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    boost::intrusive_ptr<IBuffer> buffer = f.driver->createBuffer(EBT_VERTEX, EBU_STATIC, 16, new unsigned char[16](), true);
    buffer->bindImpl(0, 0);
    ASSERT_NE(f.driver->getShadowState().BoundBuffers[EBT_VERTEX], 0u);
    std::thread worker([held = std::move(buffer)]() mutable { held.reset(); });
    worker.join();
    EXPECT_EQ(f.recorder.Count("glDeleteBuffers"), 0);

    graphics.run(false);
    EXPECT_EQ(f.recorder.Count("glDeleteBuffers"), 1);
    // OpenGL unbinds a deleted name and may hand it out again: the cache must not claim it.
    EXPECT_EQ(f.driver->getShadowState().BoundBuffers[EBT_VERTEX], 0u);
}

TEST(GLDeferredWork, TextureDeletedForAWorkerLeavesNoUnitBoundToItsName)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(4, 4);
    boost::intrusive_ptr<ITexture> texture = f.driver->createTexture("t", desc);
    ASSERT_TRUE(f.driver->setTexture(2, texture.get(), ETT_2D));
    ASSERT_NE(f.driver->getBoundTexture(ETT_2D, 2), 0u);
    std::thread worker([held = std::move(texture)]() mutable { held.reset(); });
    worker.join();

    graphics.run(false);
    EXPECT_EQ(f.recorder.Count("glDeleteTextures"), 1);
    // OpenGL unbinds a deleted name and may hand it out again: no unit may claim it.
    EXPECT_EQ(f.driver->getBoundTexture(ETT_2D, 2), 0u);
}

TEST(GLDeferredWork, TextureUnboundOnAWorkerIsBoundAgainWhenSetOnItsUnit)
{
    gltest::FakeDriver f;
    ASSERT_TRUE(f.ok);
    task::CCpuGraphicsTaskHandler graphics;
    STextureDesc desc;
    desc.Format = EPF_R8G8B8A8;
    desc.Size = core::dimension2d<int>(4, 4);
    boost::intrusive_ptr<ITexture> texture = f.driver->createTexture("t", desc);
    ASSERT_TRUE(f.driver->setTexture(1, texture.get(), ETT_2D));
    ASSERT_TRUE(texture->isBound());
    std::thread worker([&]() { texture->unbind(0, 0); });
    worker.join();
    ASSERT_FALSE(texture->isBound());
    f.recorder.Clear();

    // The unit still names the texture until the graphics run: that must not stop the bind.
    ASSERT_TRUE(f.driver->setTexture(1, texture.get(), ETT_2D));
    EXPECT_TRUE(texture->isBound());
    EXPECT_EQ(f.recorder.Count("glGenTextures"), 1);
    graphics.run(false);
}
