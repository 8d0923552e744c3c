/*
 * Checks where a mesh viewer places its 3D view and that drawing leaves the render target's
 * viewport as it was, with and without a mesh.
 */
#include "GUITestSupport.h"

#include "lumora/gui/controls/CGUIMeshViewer.h"
#include "lumora/video/mesh/GeometryCreator.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

TEST(GUIMeshViewer, the_view_is_one_pixel_inside_the_frame_and_clipped_by_the_parent)
{
    guitest::GUIWorld w;
    auto parent = w.Env->addStaticText(L"", {100, 100, 300, 300});
    auto viewer = w.Env->addMeshViewer({150, 150, 400, 250}, parent.get(), 4, L"view");
    EXPECT_STREQ(viewer->getTypeName(), "meshViewer");
    EXPECT_STREQ(viewer->getText(), L"view");
    auto* v = static_cast<CGUIMeshViewer*>(viewer.get());
    // The viewer's corner is at 100 + 150 = 250 on the screen, and one pixel of frame gives 251.
    // Its right and lower edges would reach 500 and 350, so the parent's edge at 300 cuts both.
    EXPECT_EQ(v->getViewRect(), core::rect<int>(251, 251, 300, 300)) << "cut at the parent's edges";
    EXPECT_FALSE(viewer->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 260, 260))) << "no input of its own";
}

TEST(GUIMeshViewer, drawing_a_mesh_restores_the_viewport_and_no_mesh_leaves_it_alone)
{
    guitest::GUIWorld w;
    auto viewer = w.Env->addMeshViewer({10, 20, 110, 90});
    video::IRenderTarget* target = w.Driver->getCurrentRenderTarget();
    ASSERT_NE(target, nullptr);
    const core::rect<int> before = target->getViewport();
    viewer->draw();
    EXPECT_EQ(target->getViewport(), before);
    auto cube = scene::createCubeMesh(1u, w.Driver.get(), 1.0f, video::EBU_NONE);
    ASSERT_TRUE(cube);
    // A mesh makes draw take the path that needs its own viewport, and the mesh alone does not
    // supply a material.
    viewer->setMesh(cube);
    EXPECT_EQ(viewer->getMesh(), cube);
    EXPECT_FALSE(viewer->getMaterial());
    viewer->draw();
    EXPECT_EQ(target->getViewport(), before);
    viewer->setMesh(nullptr);
    viewer->draw();
    EXPECT_EQ(target->getViewport(), before);
}
