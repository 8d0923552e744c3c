/*
 * Tests the common base of GUI elements with a bare subclass, a null environment and a parent
 * given in the constructor. The tests change rectangles, alignment, order or visibility and read
 * back relative, absolute and clipped positions, hit tests, the tab search and saved attributes.
 * Intrusive pointers in each test keep the elements alive beside the references their parents
 * hold. The last two tests push coordinates and tab orders to the limits of int.
 */
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/io/CAttributes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;
using namespace lumora::gui;

namespace {

class Plain : public IGUIElement {
public:
    Plain(IGUIElement* parent, const core::rect<int>& r, int id = -1)
        : IGUIElement(EGUIET_ELEMENT, nullptr, parent, id, r)
    {
    }
    using IGUIElement::setAlignment;
    // Sets the whole rectangle relative to the parent, so it moves the element as well as sizing
    // it.
    void resize(const core::rect<int>& r) { setRelativePosition(r); }
    // Only sets the flag; the tests run a layout afterwards to see its effect on the clipping
    // rectangle.
    void ignoreClipping() { IgnoreAllClipping = true; }
};

using Ptr = boost::intrusive_ptr<Plain>;

// The caller shares ownership with the parent; a null parent makes a root.
Ptr make(IGUIElement* parent, const core::rect<int>& r, int id = -1)
{
    return new Plain(parent, r, id);
}

} // namespace

// An alignment for the right edge, the change in a parent width of 200, and where a right edge
// that starts at 150 must end up.
struct AlignCase {
    E_GUI_ALIGNMENT alignment;
    int parentGrowth;
    int expectedX1;
};

class ElementAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(ElementAlignment, right_edge_follows_its_alignment_once_per_layout)
{
    const AlignCase c = GetParam();
    Ptr parent = make(nullptr, {0, 0, 200, 100});
    Ptr child = make(parent.get(), {50, 10, 150, 20});
    // The second argument governs the right edge; the other three edges stay tied to the upper
    // left.
    child->setAlignment(EGUIA_UPPERLEFT, c.alignment, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    parent->resize({0, 0, 200 + c.parentGrowth, 100});
    EXPECT_EQ(child->getRelativePosition().LowerRightCorner.X, c.expectedX1);
    // The parent has not changed since the last layout, so its growth must not be added again.
    child->updateAbsolutePosition();
    EXPECT_EQ(child->getRelativePosition().LowerRightCorner.X, c.expectedX1) << "a second layout moves nothing";
}

// From a right edge of 150 in a width of 200: upper left stays at 150; lower right takes the full
// growth, 150 + 100 = 250; centre takes half, and -3 / 2 truncates to -1, giving 149; scale keeps
// 150 / 200 = 0.75 of the new 400, giving 300.
INSTANTIATE_TEST_SUITE_P(Edges, ElementAlignment,
                         ::testing::Values(AlignCase{EGUIA_UPPERLEFT, 100, 150}, AlignCase{EGUIA_LOWERRIGHT, 100, 250},
                                           AlignCase{EGUIA_CENTER, -3, 149}, AlignCase{EGUIA_SCALE, 200, 300}));

TEST(GUIElement, scale_edge_keeps_its_fraction_of_the_parent)
{
    Ptr parent = make(nullptr, {0, 0, 200, 100});
    Ptr child = make(parent.get(), {0, 0, 100, 20});
    child->setAlignment(EGUIA_SCALE, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);
    // Setting the rectangle must take the fraction anew: 50 / 200 = 0.25, which is 100 of 400. The
    // fraction from when the alignment was set, 0, would leave the edge at 0.
    child->resize({50, 0, 100, 20});
    parent->resize({0, 0, 400, 100});
    EXPECT_EQ(child->getRelativePosition().UpperLeftCorner.X, 100);
}

TEST(GUIElement, size_limits_and_swapped_corners)
{
    Ptr parent = make(nullptr, {0, 0, 200, 100});
    Ptr zero = make(parent.get(), {10, 10, 10, 10});
    zero->updateAbsolutePosition();
    EXPECT_EQ(zero->getRelativePosition(), core::rect<int>(10, 10, 11, 11)) << "minimum size 1 x 1";
    Ptr swapped = make(parent.get(), {50, 40, 20, 10});
    swapped->updateAbsolutePosition();
    // The minimum size is applied before the corners are compared, so it wins.
    EXPECT_EQ(swapped->getRelativePosition(), core::rect<int>(50, 40, 51, 41));
    Ptr limited = make(parent.get(), {0, 0, 100, 100});
    // No layout call follows, so the setter itself has to apply the limit.
    limited->setMaxSize({30, 0});
    EXPECT_EQ(limited->getRelativePosition(), core::rect<int>(0, 0, 30, 100)) << "a zero maximum never limits";
}

TEST(GUIElement, clipping_by_parent_no_clip_and_ignore_all)
{
    Ptr root = make(nullptr, {0, 0, 400, 300});
    Ptr parent = make(root.get(), {100, 100, 200, 200});
    Ptr outside = make(parent.get(), {150, 10, 250, 50});
    // The element spans x 250 to 350 but its parent ends at 200, so the clipped rectangle shrinks
    // to zero width at that edge instead of turning inside out.
    EXPECT_EQ(outside->getAbsoluteClippingRect(), core::rect<int>(200, 110, 200, 150));
    // Edges count as inside, so even a rectangle of zero width contains x = 200.
    EXPECT_TRUE(outside->isPointInside({200, 120}));
    EXPECT_FALSE(outside->isPointInside({201, 120}));

    outside->setNotClipped(true);
    outside->updateAbsolutePosition();
    EXPECT_EQ(outside->getAbsoluteClippingRect(), core::rect<int>(250, 110, 350, 150)) << "clipped by the root only";
    Ptr free = make(parent.get(), {-500, 0, 10, 10});
    free->ignoreClipping();
    free->updateAbsolutePosition();
    // The left edge is 100 - 500 = -400, outside the root as well, and is not cut there either.
    EXPECT_EQ(free->getAbsoluteClippingRect(), core::rect<int>(-400, 100, 110, 110));
}

TEST(GUIElement, hit_test_prefers_the_front_most_and_bring_to_front_changes_it)
{
    Ptr root = make(nullptr, {0, 0, 400, 300});
    Ptr a = make(root.get(), {0, 0, 100, 100});
    Ptr b = make(root.get(), {50, 50, 150, 150});
    // The point lies in both children; the one added later is in front.
    EXPECT_EQ(root->getElementFromPoint({75, 75}), b.get());
    EXPECT_TRUE(root->bringToFront(a.get()));
    EXPECT_EQ(root->getElementFromPoint({75, 75}), a.get());
    EXPECT_EQ(root->getElementFromPoint({100, 100}), a.get()) << "edges are inside";
    a->setVisible(false);
    // Only the hidden child covered this point, so the search falls back to the root itself.
    EXPECT_EQ(root->getElementFromPoint({25, 25}), root.get());
    EXPECT_EQ(root->getElementFromPoint({500, 500}), nullptr);
}

TEST(GUIElement, children_ids_and_removal)
{
    Ptr root = make(nullptr, {0, 0, 400, 300}, 1);
    Ptr a = make(root.get(), {0, 0, 10, 10}, 2);
    Ptr b = make(a.get(), {0, 0, 10, 10}, 3);
    // The element is a grandchild, so it is found only when the search goes deeper than direct
    // children.
    EXPECT_EQ(root->getElementFromId(3, false), nullptr);
    EXPECT_EQ(root->getElementFromId(3, true), b.get());
    EXPECT_EQ(root->getElementFromId(1, true), nullptr) << "never itself";
    EXPECT_TRUE(root->isMyChild(b.get()));
    Ptr other = make(nullptr, {0, 0, 1, 1});
    // Adding to a new parent also removes the element from its old one, as the empty child list
    // below confirms.
    other->addChild(b.get());
    EXPECT_EQ(b->getParent(), other.get());
    EXPECT_TRUE(a->getChildren().empty());
    b->remove();
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1) << "only the test holds it now";
}

TEST(GUIElement, tab_order_search_finds_the_closest_and_the_first)
{
    Ptr root = make(nullptr, {0, 0, 400, 300});
    root->setTabGroup(true);
    Ptr s0 = make(root.get(), {0, 0, 1, 1});
    Ptr s2 = make(root.get(), {0, 0, 1, 1});
    Ptr s5 = make(root.get(), {0, 0, 1, 1});
    for (auto [e, o] : {std::pair{s0, 0}, {s2, 2}, {s5, 5}}) {
        e->setTabStop(true);
        e->setTabOrder(o);
    }
    // Both are passed by reference and keep what a search found, so they are cleared before the
    // next one.
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    EXPECT_TRUE(root->getNextElement(1, false, false, first, closest)) << "2 follows 1 exactly";
    EXPECT_EQ(closest, s2.get());
    first = closest = nullptr;
    // No order follows 5, so closest stays null, while first holds the lowest order, from which a
    // caller could wrap round.
    EXPECT_FALSE(root->getNextElement(5, false, false, first, closest));
    EXPECT_EQ(closest, nullptr);
    EXPECT_EQ(first, s0.get());
    Ptr fresh = make(root.get(), {0, 0, 1, 1});
    fresh->setTabStop(true);
    // A negative order asks for the next free one in the tab group: the largest is 5, so this
    // gives 6.
    fresh->setTabOrder(-1);
    EXPECT_EQ(fresh->getTabOrder(), 6);
}

TEST(GUIElement, attributes_round_trip_and_min_size_is_raised_to_one)
{
    Ptr parent = make(nullptr, {0, 0, 400, 300});
    Ptr a = make(parent.get(), {10, 20, 110, 70}, 42);
    a->setName("box");
    a->setText(L"caption");
    a->setTabStop(true);
    a->setTabOrder(3);
    a->setAlignment(EGUIA_LOWERRIGHT, EGUIA_CENTER, EGUIA_UPPERLEFT, EGUIA_SCALE);
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes());
    a->serializeAttributes(attributes.get(), nullptr);

    // Starts with a different rectangle, id and text, so matching attributes must come from the
    // loading.
    Ptr b = make(parent.get(), {0, 0, 1, 1});
    b->deserializeAttributes(attributes.get(), nullptr);
    boost::intrusive_ptr<io::CAttributes> again(new io::CAttributes());
    b->serializeAttributes(again.get(), nullptr);
    // The loop compares by index, which means something only if both sets have the same length.
    ASSERT_EQ(again->getAttributeCount(), attributes->getAttributeCount());
    for (int i = 0; i < attributes->getAttributeCount(); ++i)
        EXPECT_EQ(again->getStringW(i), attributes->getStringW(i)) << attributes->getAttributeName(i);
    EXPECT_EQ(b->getID(), 42);
    EXPECT_STREQ(b->getText(), L"caption");

    // Both axes are below the smallest size allowed, and each is raised to 1 on its own.
    attributes->setAttribute("MinSize", core::vector2d<int>(0, -3));
    b->deserializeAttributes(attributes.get(), nullptr);
    boost::intrusive_ptr<io::CAttributes> limits(new io::CAttributes());
    b->serializeAttributes(limits.get(), nullptr);
    EXPECT_EQ(limits->getVector2di("MinSize"), core::vector2d<int>(1, 1));
}

TEST(GUIElement, type_names)
{
    Ptr a = make(nullptr, {0, 0, 1, 1});
    EXPECT_STREQ(a->getTypeName(), "unknown") << "the plain element has no name";
    EXPECT_STREQ(GUIElementTypeNames[EGUIET_STATIC_TEXT], "staticText");
    EXPECT_STREQ(GUIElementTypeNames[EGUIET_WINDOW], "window");
}

TEST(GUIElement, extreme_rectangles_from_a_file_are_kept_within_range)
{
    Ptr parent = make(nullptr, {0, 0, 400, 300});
    Ptr a = make(parent.get(), {0, 0, 10, 10});
    boost::intrusive_ptr<io::CAttributes> attributes(new io::CAttributes());
    a->serializeAttributes(attributes.get(), nullptr);
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    attributes->setAttribute("Rect", core::rect<int>(-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647));
    attributes->setAttribute("MinSize", core::vector2d<int>(2147483647, 2147483647));
    attributes->setAttribute("MaxSize", core::vector2d<int>(-5, 2147483647));
    // A centred right edge has to move when the parent grows, so the later resize does arithmetic
    // on these extreme values.
    attributes->setAttribute("RightAlign", "center", GUIAlignmentNames);
    attributes->setAttribute("TabStop", true);
    attributes->setAttribute("TabOrder", 2147483647);
    a->deserializeAttributes(attributes.get(), nullptr);
    parent->setTabGroup(true);
    Ptr next = make(parent.get(), {0, 0, 1, 1});
    next->setTabStop(true);
    next->setTabOrder(-1);
    // The comparison accepts an order equal to the largest one, since there is no room for one
    // more.
    EXPECT_GT(next->getTabOrder(), a->getTabOrder() - 1) << "no overflow past the largest order";
    parent->resize({0, 0, 2147483647, 300});
    const core::rect<int> r = a->getRelativePosition();
    // No exact position is required, only that the corners stay in order and the width does not
    // wrap to a negative value.
    EXPECT_LE(r.UpperLeftCorner.X, r.LowerRightCorner.X);
    EXPECT_GE(r.getWidth(), 0);
}

TEST(GUIElement, deep_trees_of_far_off_elements_keep_their_screen_positions_in_range)
{
    Ptr root = make(nullptr, {0, 0, 400, 300});
    IGUIElement* at = root.get();
    std::vector<Ptr> chain;
    for (int i = 0; i < 300; ++i) {
        chain.push_back(make(at, {0, 0, 10, 10}));
        // Each level adds its offset to its parent's absolute position, so plain int sums would
        // overflow by the second level.
        chain.back()->resize({2147483647, 2147483647, 2147483647, 2147483647});
        at = chain.back().get();
    }
    root->updateAbsolutePosition();
    // At most 536870912, so adding two such positions still fits an int.
    EXPECT_LE(at->getAbsolutePosition().UpperLeftCorner.X, 1 << 29);
    // The far-off chain must not wrap round and catch a point near the origin.
    EXPECT_EQ(root->getElementFromPoint({5, 5}), root.get());
}
