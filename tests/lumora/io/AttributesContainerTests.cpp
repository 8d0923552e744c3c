// The attribute container: families, duplicates, groups and the string getters.
#include <gtest/gtest.h>

#include "lumora/io/CAttributes.h"

using namespace lumora;
using namespace lumora::io;

namespace {

// Gives each test its own empty container, held by a counted pointer that releases it when the
// test ends.
boost::intrusive_ptr<CAttributes> make() { return new CAttributes(false); }

// Names need not be unique. A lookup by name stops at the first match in the order of adding, so
// the second "speed" can be reached by its index alone.
TEST(Attributes, AddingANameTwiceKeepsBothAndFindsTheFirst) {
    auto a = make();
    a->addInt("speed", 10);
    a->addInt("speed", 20);
    EXPECT_EQ(a->getAttributeCount(), 2);
    EXPECT_EQ(a->getInt("speed"), 10);
    EXPECT_EQ(a->findAttribute("speed"), 0);
    EXPECT_EQ(a->getInt(1), 20);
    EXPECT_EQ(a->findAttribute("missing"), -1);
}

// Setting a name that does not exist creates an attribute of the value's kind. An existing one
// keeps its kind and converts the value, so 5 becomes the text "5" in a string. A 3D vector stored
// into a colour sets alpha to 0, and red sits in the lowest byte, giving 0x000000FF.
TEST(Attributes, SettingByNameCreatesOrConvertsWithoutChangingTheKind) {
    auto a = make();
    a->setAttribute("n", 5);
    EXPECT_EQ(a->getAttributeType("n"), EAK_INT);
    a->addString("s", "text");
    a->setAttribute("s", 5);
    EXPECT_EQ(a->getString("s"), "5");
    EXPECT_EQ(a->getAttributeType("s"), EAK_STRING);
    a->addColor("c", video::SColor(255, 1, 2, 3));
    a->setAttribute("c", core::vector3d<float>(1.f, 0.f, 0.f));
    EXPECT_EQ(a->getColor("c").color, 0x000000FFu);
}

// The casts choose the narrow or the wide overload, since a bare nullptr would fit both. Passing
// null for a name that does not exist must not create an attribute either.
TEST(Attributes, NullStringRemovesTheAttribute) {
    auto a = make();
    a->addString("s", "x");
    a->setAttribute("s", static_cast<const char*>(nullptr));
    EXPECT_FALSE(a->existsAttribute("s"));
    a->setAttribute("none", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(a->getAttributeCount(), 0);
}

// These defaults belong to the container and differ from those an attribute gives for a value it
// cannot convert: here the quaternion is (0,1,0,0), not (0,0,0,1), and the colour is 0, not
// ffffffff.
TEST(Attributes, MissingAttributesReadAsTheFamilyDefaults) {
    auto a = make();
    const core::quaternion q = a->getQuaternion("x");
    EXPECT_EQ(q.X, 0.f);
    EXPECT_EQ(q.Y, 1.f);
    EXPECT_EQ(q.Z, 0.f);
    EXPECT_EQ(q.W, 0.f);
    EXPECT_TRUE(a->getMatrix("x").getDefinitelyIdentityMatrix());
    EXPECT_EQ(a->getColor("x").color, 0u);
    EXPECT_EQ(a->getColorf("x"), video::SColorf(0.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(a->getPlane3d("x").Normal, core::vector3d<float>(0.f, 1.f, 0.f));
    // The sign bit is tested because -0 compares equal to 0, so an ordinary comparison would not
    // notice the difference.
    EXPECT_TRUE(std::signbit(a->getPlane3d("x").D));
    EXPECT_EQ(a->getString("x"), "");
    EXPECT_EQ(a->getUserPointer("x"), nullptr);
    EXPECT_EQ(a->getAttributeType("x"), EAK_UNKNOWN);
    EXPECT_STREQ(a->getAttributeTypeString("x"), L"unknown");
    EXPECT_EQ(a->getAttributeName(-1), nullptr);
    EXPECT_EQ(a->getAttributeName(0), nullptr);
    EXPECT_EQ(a->getInt(3), 0);
    EXPECT_EQ(a->getEnum("x"), nullptr);
}

// push enters a child group of that name, creating it when needed, and pop returns to the parent.
// Lookups see just the current group, so "x" reads as 0 from the root. A number is appended to the
// name, or to "group" when no name is given. setGroup enters a child by its position, and "a" was
// created first.
TEST(Attributes, GroupsNestAndAreFoundAgain) {
    auto a = make();
    a->push("a");
    a->addInt("x", 1);
    a->pop();
    EXPECT_EQ(a->getInt("x"), 0);
    EXPECT_EQ(a->getGroupsCount(), 1);
    a->push("a");
    EXPECT_EQ(a->getInt("x"), 1);
    EXPECT_EQ(a->getGroupName(), "a");
    a->pop();
    EXPECT_EQ(a->getGroupName(), "");
    a->push(3);
    EXPECT_EQ(a->getGroupName(), "group3");
    a->pop();
    a->push("light", 2);
    EXPECT_EQ(a->getGroupName(), "light2");
    a->pop();
    a->setGroup(0);
    EXPECT_EQ(a->getGroupName(), "a");
    a->pop();
}

TEST(Attributes, ClearEmptiesTheWholeTreeFromAnyGroup) {
    auto a = make();
    a->addInt("r", 1);
    a->push("a");
    a->addInt("x", 1);
    // Called from inside "a", yet it must also empty the root and make the root current again,
    // which the empty group name shows.
    a->clear();
    EXPECT_EQ(a->getGroupName(), "");
    EXPECT_EQ(a->getAttributeCount(), 0);
    EXPECT_EQ(a->getGroupsCount(), 0);
}

// pop at the root does nothing, so one call too many cannot leave the tree. "g" has no children,
// so index 5 is out of range and the current group stays the same.
TEST(Attributes, SurplusPopAndBadGroupIndexStayPut) {
    auto a = make();
    a->pop();
    EXPECT_EQ(a->getGroupName(), "");
    a->push("g");
    a->setGroup(5);
    EXPECT_EQ(a->getGroupName(), "g");
}

TEST(Attributes, EnumerationsCompareCaseSensitivelyHereButNotInTheAttribute) {
    static const char* const upper[] = {"A", "B", nullptr};
    static const char* const lower[] = {"a", "b", nullptr};
    auto a = make();
    a->addEnum("mode", 1, upper);
    EXPECT_STREQ(a->getEnum("mode"), "B");
    // The lookup against a list passed in compares case exactly, so "B" is not found among "a" and
    // "b".
    EXPECT_EQ(a->getEnum("mode", lower), -1);
    EXPECT_EQ(a->getEnum("mode", upper), 1);
    // The attribute matches "b" to its own literal "B" without regard to case, giving index 1.
    // Passing null for the literals keeps the existing ones, as the list read below shows.
    a->setAttribute("mode", "b", nullptr);
    EXPECT_EQ(a->getInt("mode"), 1);
    std::vector<std::string> lits;
    a->getAttributeEnumerationLiteralsOfEnumeration("mode", lits);
    EXPECT_EQ(lits, (std::vector<std::string>{"A", "B"}));
    a->addInt("n", 1);
    std::vector<std::string> untouched = {"keep"};
    a->getAttributeEnumerationLiteralsOfEnumeration("n", untouched);
    EXPECT_EQ(untouched, (std::vector<std::string>{"keep"}));
}

// The text "00ff" is stored as the bytes 00 and FF. For an integer attribute or a missing name the
// caller's buffer is not touched, so it must be initialised beforehand.
TEST(Attributes, BinaryDataOnlyComesFromTextAttributes) {
    auto a = make();
    a->addStringAsBinary("b", L"00ff", true);
    EXPECT_EQ(a->getAttributeType("b"), EAK_BINARY);
    std::uint8_t out[2] = {9, 9};
    a->getBinaryData("b", out, 2);
    EXPECT_EQ(out[1], 0xFF);
    a->addInt("i", 1);
    std::uint8_t keep[2] = {9, 9};
    a->getBinaryData("i", keep, 2);
    a->getBinaryData("missing", keep, 2);
    EXPECT_EQ(keep[0], 9);
}

// The size includes the terminator and for wide text counts characters, not bytes: 4 leaves room
// for "abc" and 3 for L"ab". False means the text was cut. A missing attribute gives an empty
// text, which fits, so the result is true.
TEST(Attributes, StringGettersTakeTheDestinationSize) {
    auto a = make();
    a->addString("s", "abcdefgh");
    char small[4];
    EXPECT_FALSE(a->getString("s", small, sizeof small));
    EXPECT_STREQ(small, "abc");
    char big[16];
    EXPECT_TRUE(a->getString("s", big, sizeof big));
    EXPECT_STREQ(big, "abcdefgh");
    wchar_t wsmall[3];
    EXPECT_FALSE(a->getStringW("s", wsmall, 3));
    EXPECT_STREQ(wsmall, L"ab");
    EXPECT_TRUE(a->getString("missing", big, sizeof big));
    EXPECT_STREQ(big, "");
}

TEST(Attributes, WideStringFromNullIsEmpty) {
    auto a = make();
    a->addString("s", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(a->getStringW("s"), L"");
    a->addStringAsInt("i", nullptr);
    EXPECT_EQ(a->getInt("i"), 0);
}

TEST(Attributes, EveryFamilyAddsGetsAndSets) {
    auto a = make();
    a->addFloat("f", 1.5f);
    a->addBool("b", true);
    a->addVector2d("v2", {1.f, 2.f});
    a->addVector4di("v4i", {1, 2, 3, 4});
    a->addRect("r", core::rect<int>(1, 2, 3, 4));
    a->addBox3d("box", core::aabbox3d<float>(0, 0, 0, 1, 1, 1));
    a->addLine2d("l2", core::line2d<float>(1, 2, 3, 4));
    a->addArray("arr", {L"x"});
    int x = 0;
    a->addUserPointer("p", &x);
    EXPECT_EQ(a->getFloat("f"), 1.5f);
    EXPECT_TRUE(a->getBool("b"));
    EXPECT_EQ(a->getVector2d("v2"), core::vector2d<float>(1.f, 2.f));
    EXPECT_EQ(a->getVector4di("v4i"), core::vector4d<int>(1, 2, 3, 4));
    EXPECT_EQ(a->getRect("r"), core::rect<int>(1, 2, 3, 4));
    EXPECT_EQ(a->getBox3d("box").MaxEdge, core::vector3d<float>(1, 1, 1));
    EXPECT_EQ(a->getLine2d("l2"), core::line2d<float>(1, 2, 3, 4));
    EXPECT_EQ(a->getArray("arr"), (std::vector<std::wstring>{L"x"}));
    EXPECT_EQ(a->getUserPointer("p"), &x);
    // Index 0 is "f", the first attribute added. Index 99 is past the end and that call is
    // ignored.
    a->setAttribute(0, 2.5f);
    EXPECT_EQ(a->getFloat(0), 2.5f);
    a->setAttribute(99, 2.5f);
    a->addStringAsVector3d("v3", L"1, 2, 3");
    EXPECT_EQ(a->getVector3d("v3"), core::vector3d<float>(1, 2, 3));
    a->addStringAsColor("c", L"ff102030");
    // The text orders its bytes alpha, red, green, blue, while the packed value puts blue above
    // red, so ff 10 20 30 becomes ff302010.
    EXPECT_EQ(a->getColor("c").color, 0xff302010u);
}

} // namespace
