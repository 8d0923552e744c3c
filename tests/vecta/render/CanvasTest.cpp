/*
 * Draws outlines through the canvas's pen calls and checks the paths, edges and styles they leave
 * behind. A fill is closed back to its start when it ends or when another fill begins, while a
 * stroke stays open. Drawing the canvas builds a mesh that is kept until the next edit, so each
 * pen call that changes the shape has to empty that cache.
 */
#include <gtest/gtest.h>

#include "support/VectaHost.h"
#include "vecta/render/Canvas.h"
#include "vecta/render/MeshSet.h"

using namespace vecta;

namespace {

class CanvasTest : public vectatest::VectaTest {};

TEST_F(CanvasTest, FillClosesItsOutline)
{
    smart_ptr<Canvas> c(create<Canvas>());
    EXPECT_TRUE(c->is(20));
    EXPECT_TRUE(c->is(10));
    c->begin_fill(Color(255, 0, 0));
    c->move_to(100, 0);
    c->line_to(200, 0);
    c->line_to(200, 200);
    c->end_fill();
    ASSERT_EQ(c->fillStyles.size(), 1);
    // begin_fill adds an empty path that marks a new shape, and move_to starts another for the
    // outline, so the edges are in the second.
    ASSERT_EQ(c->paths.size(), 2);
    EXPECT_TRUE(c->paths[0].newShape);
    EXPECT_EQ(c->paths[0].edges.size(), 0);
    Path const& p = c->paths[1];
    // Styles are numbered from 1: fill 1 is fillStyles[0], and 0 means no fill.
    EXPECT_EQ(p.fill0, 1);
    EXPECT_EQ(p.ax, 100);
    ASSERT_EQ(p.edges.size(), 3) << "closed back to the start";
    EXPECT_EQ(p.edges[2].ax, 100);
    EXPECT_EQ(p.edges[2].ay, 0);
    EXPECT_EQ(c->currentPath, -1);
    EXPECT_EQ(c->currentFill, 0);
    // At y = 50 the slanted side of the triangle is at x = 125 and the right side at 200, so 180
    // is inside.
    EXPECT_TRUE(c->pointTestLocal(180, 50));
}

TEST_F(CanvasTest, MovesToThePenAndFirstLinesStartAtTheOrigin)
{
    smart_ptr<Canvas> c(create<Canvas>());
    c->move_to(0, 0);
    EXPECT_EQ(c->paths.size(), 0) << "moving to the pen adds no path";
    c->line_to(50, 50);
    ASSERT_EQ(c->paths.size(), 1);
    EXPECT_EQ(c->paths[0].ax, 0);
    EXPECT_TRUE(c->paths[0].newShape);
}

TEST_F(CanvasTest, StrokesAreNotClosedAndEachEditEmptiesTheCache)
{
    smart_ptr<Canvas> c(create<Canvas>());
    c->set_line_style(40, Color(0, 0, 0));
    c->line_to(100, 0);
    c->line_to(100, 100);
    c->end_fill();
    EXPECT_EQ(c->paths.back().edges.size(), 2);
    EXPECT_EQ(c->paths.back().line, 1);
    Matrix m;
    c->display(m, CxForm::identity, 1.0f, c->fillStyles, c->lineStyles);
    EXPECT_EQ(c->cachedMeshes.size(), 1);
    c->line_to(0, 0);
    // The mesh built by display shows the outline without this line, so keeping it would draw an
    // old shape.
    EXPECT_EQ(c->cachedMeshes.size(), 0);
}

TEST_F(CanvasTest, TwoFillsMakeTwoLayers)
{
    smart_ptr<Canvas> c(create<Canvas>());
    c->begin_fill(Color(255, 0, 0));
    c->line_to(100, 0);
    c->line_to(100, 100);
    c->begin_fill(Color(0, 255, 0));
    c->line_to(200, 100);
    c->line_to(200, 200);
    c->end_fill();
    EXPECT_EQ(c->fillStyles.size(), 2);
    // Two lines were drawn; the second begin_fill added the third edge, back to the origin.
    EXPECT_EQ(c->paths[0].edges.size(), 3) << "the first fill was closed";
    MeshSet set(c.get_ptr(), 10.0f);
    EXPECT_EQ(set.layers.size(), 2);
}

TEST_F(CanvasTest, EndFillOnAClosedPathAddsNothing)
{
    smart_ptr<Canvas> c(create<Canvas>());
    c->begin_fill(Color(255, 0, 0));
    c->line_to(100, 0);
    c->line_to(0, 0);
    c->end_fill();
    // The pen is already at the start, so a closing edge would have no length.
    EXPECT_EQ(c->paths[0].edges.size(), 2);
}

} // namespace
