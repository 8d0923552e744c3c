// Color, Matrix, Point, ColorTransform and Transform objects, in single precision.
#include <cmath>
#include <limits>

#include "../NativeCalls.h"
#include "../ScriptFixture.h"
#include "vecta/script/builtins/ASColor.h"
#include "vecta/script/builtins/ASColorTransform.h"
#include "vecta/script/builtins/ASMatrix.h"
#include "vecta/script/builtins/ASPoint.h"
#include "vecta/script/builtins/ASTransform.h"

using namespace vecta;
using vectatest::callMember;
using vectatest::callNative;
using vectatest::numberMember;

namespace {

// Calls the geometry and colour constructors and members the way a script would, then inspects the
// float matrices and colour transforms underneath. Color and Transform tests act on the fixture's
// shared display object, so a change made through the script object shows up in the target's own
// state. Matrix, Point and ColorTransform tests look inside the returned object after casting it.
// The helpers hand out raw pointers, and these stay valid because the value that owns each object
// is stored in a vector until teardown.
class GeometryClassesTest : public vectatest::ScriptFixture {
protected:
    void TearDown() override
    {
        // Dropped before the base teardown, so that this vector no longer holds script objects
        // while the rest of the fixture is taken down.
        kept.clear();
        ScriptFixture::TearDown();
    }
    // Arguments go in the script's order, which differs from the order expectMatrix uses. The
    // pointer stays usable for the whole test because kept holds the value behind it.
    ASMatrix* matrix(std::vector<ASValue> const& args)
    {
        ASValue v = callNative(env, ASMatrix::ctor, nullptr, args);
        kept.push_back(v);
        return castTo<ASMatrix>(v.toObject());
    }
    ASPoint* point(std::vector<ASValue> const& args)
    {
        ASValue v = callNative(env, ASPoint::ctor, nullptr, args);
        kept.push_back(v);
        return castTo<ASPoint>(v.toObject());
    }
    // Returned as a plain object because the tests reach it by member name. Two calls in one test
    // would give two Color objects on the same target.
    ASObject* color()
    {
        ASValue v = callNative(env, ASColor::ctor, nullptr, {ASValue(target.get_ptr())});
        kept.push_back(v);
        return v.toObject();
    }
    std::vector<ASValue> kept;
};

// Expected values are listed row by row, each row ending in its translation. A matrix constructed
// from 1, 2, 3, 4, 5, 6 is therefore expected here as 1, 2, 5, 3, 4, 6.
void expectMatrix(Matrix const& m, float a, float b, float tx, float c, float d, float ty)
{
    EXPECT_FLOAT_EQ(m.m00, a);
    EXPECT_FLOAT_EQ(m.m01, b);
    EXPECT_FLOAT_EQ(m.m02, tx);
    EXPECT_FLOAT_EQ(m.m10, c);
    EXPECT_FLOAT_EQ(m.m11, d);
    EXPECT_FLOAT_EQ(m.m12, ty);
}

TEST_F(GeometryClassesTest, ColorTintsItsTargetAndReadsTheTintBack)
{
    ASObject* c = color();
    ASSERT_TRUE(castTo<ASColor>(c));
    EXPECT_EQ(callMember(env, c, "getRGB").toNumber(), 0) << "an untinted object adds nothing";
    // Each colour byte becomes an offset in column 1 and the multiplier in column 0 goes to zero,
    // so the tint replaces the original colour. 0x123456 splits into 0x12, 0x34 and 0x56 for rows
    // 0 to 2, while the alpha row keeps its multiplier of 1.
    callMember(env, c, "setRGB", {ASValue(0x123456)});
    CxForm const& cx = target->getCxForm();
    EXPECT_EQ(cx.m[0][0], 0.0f);
    EXPECT_EQ(cx.m[0][1], 0x12);
    EXPECT_EQ(cx.m[1][1], 0x34);
    EXPECT_EQ(cx.m[2][1], 0x56);
    EXPECT_EQ(cx.m[3][0], 1.0f);
    EXPECT_EQ(callMember(env, c, "getRGB").toNumber(), 0x123456) << "the colour set is the colour read";
    // -1 has all its low bits set, so the blue byte comes out as 255.
    callMember(env, c, "setRGB", {ASValue(-1)});
    EXPECT_EQ(target->getCxForm().m[2][1], 255);
    // Text that is no number counts as colour 0 and is still applied; it does not leave the
    // earlier tint in place.
    callMember(env, c, "setRGB", {ASValue("not a number")});
    EXPECT_EQ(target->getCxForm().m[0][1], 0);
}

TEST_F(GeometryClassesTest, ColorTransformObjectsRoundTrip)
{
    ASObject* c = color();
    ASValue t = callMember(env, c, "getTransform");
    ASSERT_TRUE(t.toObject());
    // Script-side multipliers are percentages: the untouched multiplier of 1.0 reads as 100, while
    // offsets such as ab are plain numbers.
    EXPECT_EQ(numberMember(t.toObject(), "ra"), 100);
    EXPECT_EQ(numberMember(t.toObject(), "ab"), 0);
    ASObject* half = create<ASObject>(player.get_ptr());
    // Owns the plain object for the rest of the test, as the raw pointer alone would not keep it
    // alive.
    ASValue hold(half);
    // Only this member is set. 50 percent must arrive as a multiplier of 0.5, and green and alpha
    // must then return to 1 instead of keeping what the target had.
    half->setMember("ra", ASValue(50));
    callMember(env, c, "setTransform", {hold});
    CxForm const& cx = target->getCxForm();
    EXPECT_FLOAT_EQ(cx.m[0][0], 0.5f);
    EXPECT_EQ(cx.m[0][1], 0.0f);
    EXPECT_EQ(cx.m[1][0], 1.0f) << "absent members take their defaults";
    EXPECT_EQ(cx.m[3][0], 1.0f);
    ASValue back = callMember(env, c, "getTransform");
    EXPECT_FLOAT_EQ(static_cast<float>(numberMember(back.toObject(), "ra")), 50.0f);
    callMember(env, c, "setTransform", {ASValue(5)});
    callMember(env, c, "setTransform", {ASValue::null()});
    EXPECT_FLOAT_EQ(target->getCxForm().m[0][0], 0.5f) << "a non-object changes nothing";
}

TEST_F(GeometryClassesTest, ColorNeedsADisplayObjectAndOutlivesNothing)
{
    EXPECT_TRUE(callNative(env, ASColor::ctor, nullptr).isUndefined());
    // A path string is not looked up; the constructor wants the display object itself and
    // otherwise gives undefined.
    EXPECT_TRUE(callNative(env, ASColor::ctor, nullptr, {ASValue("/a")}).isUndefined());
    // The smart pointer is the lasting owner of this character; the argument value made for the
    // constructor call is gone once that statement ends.
    smart_ptr<Character> gone(create<Character>(player.get_ptr(), nullptr, -1));
    ASValue c = callNative(env, ASColor::ctor, nullptr, {ASValue(gone.get_ptr())});
    ASSERT_TRUE(c.toObject());
    // Releasing the last owner destroys the character although the Color still exists, which shows
    // that a Color does not keep its target alive.
    gone = nullptr;
    EXPECT_TRUE(callMember(env, c.toObject(), "getRGB").isUndefined());
    // With the target gone the setter has nothing to write to and must simply return; the lookup
    // below then gives null.
    callMember(env, c.toObject(), "setRGB", {ASValue(5)});
    EXPECT_EQ(castTo<ASColor>(c.toObject())->getTarget(), nullptr);
}

TEST_F(GeometryClassesTest, MatrixConstructorTakesEntriesInItsOwnOrder)
{
    expectMatrix(matrix({})->getMatrix(), 1, 0, 0, 0, 1, 0);
    // Missing entries keep their identity values, so one argument replaces the first entry alone.
    expectMatrix(matrix({ASValue(2)})->getMatrix(), 2, 0, 0, 0, 1, 0);
    // NaN was passed, so it does not fall back to the default of 1; it is stored as 0.
    expectMatrix(matrix({ASValue(std::numeric_limits<double>::quiet_NaN())})->getMatrix(), 0, 0, 0, 0, 1, 0);
    // Arguments three and four fill the second row and five and six are the translation; the
    // seventh is ignored.
    ASMatrix* m = matrix({ASValue(1), ASValue(2), ASValue(3), ASValue(4), ASValue(5), ASValue(6), ASValue(7)});
    expectMatrix(m->getMatrix(), 1, 2, 5, 3, 4, 6);
    // The point (1, 1) gives x = 1*1 + 2*1 + 5 = 8 and y = 3*1 + 4*1 + 6 = 13, which would differ
    // if entries two and three were swapped.
    ASValue p = callMember(env, m, "transformPoint", {ASValue(point({ASValue(1), ASValue(1)}))});
    ASPoint* q = castTo<ASPoint>(p.toObject());
    ASSERT_TRUE(q);
    EXPECT_EQ(q->x, 8.0f);
    EXPECT_EQ(q->y, 13.0f);
}

TEST_F(GeometryClassesTest, MatrixMethodsConcatenateAfterTheMatrix)
{
    ASMatrix* scaled = matrix({ASValue(1), ASValue(0), ASValue(0), ASValue(1), ASValue(10), ASValue(20)});
    // The scale applies after the existing translation and so scales it as well: 10 * 2 = 20 and
    // 20 * 3 = 60.
    callMember(env, scaled, "scale", {ASValue(2), ASValue(3)});
    expectMatrix(scaled->getMatrix(), 2, 0, 20, 0, 3, 60);
    ASMatrix* moved = matrix({ASValue(1), ASValue(0), ASValue(0), ASValue(1), ASValue(10), ASValue(20)});
    // Without a scale in the matrix the translation just adds up: 10 + 1 and 20 + 1.
    callMember(env, moved, "translate", {ASValue(1), ASValue(1)});
    expectMatrix(moved->getMatrix(), 1, 0, 11, 0, 1, 21);

    ASMatrix* turned = matrix({});
    callMember(env, turned, "rotate", {ASValue(M_PI / 2)});
    // The cosine of a rounded quarter turn is tiny but not exactly zero, and EXPECT_FLOAT_EQ
    // allows only a few representable steps, which is far too strict next to zero. Hence the
    // absolute tolerance.
    EXPECT_NEAR(turned->getMatrix().m00, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(turned->getMatrix().m01, -1.0f);
    EXPECT_FLOAT_EQ(turned->getMatrix().m10, 1.0f);

    ASMatrix* a = matrix({ASValue(2), ASValue(0), ASValue(0), ASValue(2), ASValue(1), ASValue(0)});
    ASMatrix* b = matrix({ASValue(1), ASValue(0), ASValue(0), ASValue(1), ASValue(5), ASValue(0)});
    // The argument acts after the receiver, so x translates to 1 + 5 = 6. The opposite order would
    // give 2 * 5 + 1 = 11. Only the receiver may change, hence the check on b.
    callMember(env, a, "concat", {ASValue(b)});
    expectMatrix(a->getMatrix(), 2, 0, 6, 0, 2, 0);
    expectMatrix(b->getMatrix(), 1, 0, 5, 0, 1, 0);

    ASMatrix* flat = matrix({ASValue(0), ASValue(0), ASValue(0), ASValue(0), ASValue(5), ASValue(7)});
    // The determinant is 0, so there is no inverse. The result is an unscaled matrix with the
    // translation negated, and no division by zero reaches the entries.
    callMember(env, flat, "invert");
    expectMatrix(flat->getMatrix(), 1, 0, -5, 0, 1, -7);
    ASValue copy = callMember(env, a, "clone");
    ASSERT_TRUE(castTo<ASMatrix>(copy.toObject()));
    // The clone has to be an object of its own, or later changes to one would show in the other.
    EXPECT_NE(copy.toObject(), a);
    expectMatrix(castTo<ASMatrix>(copy.toObject())->getMatrix(), 2, 0, 6, 0, 2, 0);
    // An argument that is no matrix leaves the receiver as it was.
    callMember(env, a, "concat", {ASValue(5)});
    expectMatrix(a->getMatrix(), 2, 0, 6, 0, 2, 0);
}

TEST_F(GeometryClassesTest, PointMembersAndOperations)
{
    // One coordinate is not enough: the 3 is dropped and x stays 0.
    ASPoint* one = point({ASValue(3)});
    EXPECT_EQ(one->x, 0.0f);
    ASPoint* p = point({ASValue(3), ASValue(4)});
    EXPECT_EQ(numberMember(p, "length"), 5);
    EXPECT_EQ(numberMember(p, "LENGTH"), 5);
    p->setMember("length", ASValue(9));
    EXPECT_EQ(numberMember(p, "length"), 5) << "length is computed, never stored";
    // Scales to the requested length while keeping the direction: the length is 5, so both
    // coordinates are multiplied by 10 / 5 = 2, and (3, 4) becomes (6, 8).
    callMember(env, p, "normalize", {ASValue(10)});
    EXPECT_FLOAT_EQ(p->x, 6.0f);
    EXPECT_FLOAT_EQ(p->y, 8.0f);
    // A requested length of 0 does not collapse the point to the origin; it stays at (6, 8).
    callMember(env, p, "normalize", {ASValue(0)});
    EXPECT_FLOAT_EQ(p->x, 6.0f);
    // A point of length 0 has no direction to scale along, and its x becomes NaN.
    ASPoint* zero = point({});
    callMember(env, zero, "normalize", {ASValue(1)});
    EXPECT_TRUE(std::isnan(zero->x));
    // The receiver is (6, 8) by now, so the sum has y = 8 + 2 = 10 and the difference below has x
    // = 6 - 1 = 5. Both come back as new points.
    ASValue sum = callMember(env, p, "add", {ASValue(point({ASValue(1), ASValue(2)}))});
    ASSERT_TRUE(castTo<ASPoint>(sum.toObject()));
    EXPECT_EQ(castTo<ASPoint>(sum.toObject())->y, 10.0f);
    ASValue difference = callMember(env, p, "subtract", {ASValue(point({ASValue(1), ASValue(2)}))});
    EXPECT_EQ(castTo<ASPoint>(difference.toObject())->x, 5.0f);
    ASObject* lookalike = create<ASObject>(player.get_ptr());
    ASValue hold(lookalike);
    // The object does have an x, so a check for members alone would accept it; the operation goes
    // by type.
    lookalike->setMember("x", ASValue(1));
    EXPECT_TRUE(callMember(env, p, "add", {hold}).isUndefined()) << "only real points count";
    // The name matches in either case, and the double is narrowed to float on storing, which is
    // why the expected value is 0.1f and not 0.1.
    p->setMember("X", ASValue(0.1));
    EXPECT_EQ(p->x, 0.1f);
}

TEST_F(GeometryClassesTest, ColorTransformMembersByName)
{
    auto make = [&](std::vector<ASValue> const& args) {
        ASValue v = callNative(env, ASColorTransform::ctor, nullptr, args);
        kept.push_back(v);
        return castTo<ASColorTransform>(v.toObject());
    };
    EXPECT_EQ(make({})->getCxForm().m[0][0], 1.0f);
    // All nine are zero, so reading even the first would turn the red multiplier into 0. It stays
    // at 1 because the whole list is rejected.
    std::vector<ASValue> nine(9, ASValue(0));
    EXPECT_EQ(make(nine)->getCxForm().m[0][0], 1.0f) << "nine arguments are not read";
    EXPECT_EQ(make({ASValue(0.5)})->getCxForm().m[0][0], 0.5f);
    // Four multipliers come first and the offsets follow, which makes the fifth argument the red
    // offset.
    ASColorTransform* ct = make({ASValue(1), ASValue(1), ASValue(1), ASValue(1), ASValue(255)});
    EXPECT_EQ(ct->getCxForm().m[0][1], 255.0f);
    // 16711680 is 0xFF0000, so red gets the offset 255 and green 0. Alpha is forced opaque at the
    // same time, with multiplier 0 and offset 255.
    ct->setMember("rgb", ASValue(16711680));
    EXPECT_EQ(ct->getCxForm().m[3][0], 0.0f);
    EXPECT_EQ(ct->getCxForm().m[0][1], 255.0f);
    EXPECT_EQ(ct->getCxForm().m[1][1], 0.0f);
    EXPECT_EQ(ct->getCxForm().m[3][1], 255.0f);
    ASValue rgb;
    // The name is known, so the lookup succeeds, but reading it gives undefined: rgb can be
    // written and not read back.
    EXPECT_TRUE(ct->getMember("rgb", &rgb));
    EXPECT_TRUE(rgb.isUndefined());
    ct->setMember("REDMULTIPLIER", ASValue(0.25));
    EXPECT_EQ(numberMember(ct, "redMultiplier"), 0.25);
    // An infinite value is stored as 0. The offset was 255 before, so this shows the write took
    // place and was not skipped.
    ct->setMember("redOffset", ASValue(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(ct->getCxForm().m[0][1], 0.0f);
    ct->setMember("redOffset", ASValue(300));
    EXPECT_EQ(ct->getCxForm().m[0][1], 300.0f) << "no clamping here";
}

TEST_F(GeometryClassesTest, TransformAppliesAssignedMatricesAndColourTransforms)
{
    EXPECT_TRUE(callNative(env, ASTransform::ctor, nullptr).isUndefined());
    // Two failures are told apart: no argument gives undefined, an argument that is no display
    // object gives null.
    EXPECT_TRUE(callNative(env, ASTransform::ctor, nullptr, {ASValue(5)}).isNull());
    ASValue tv = callNative(env, ASTransform::ctor, nullptr, {ASValue(target.get_ptr())});
    ASTransform* t = castTo<ASTransform>(tv.toObject());
    ASSERT_TRUE(t);
    // Holds the object from the first read, so that it stays alive and can be compared by identity
    // after the attempted write.
    ASValue old;
    ASSERT_TRUE(t->getMember("concatenatedMatrix", &old));
    ASMatrix* doubled = matrix({ASValue(2), ASValue(0), ASValue(0), ASValue(2), ASValue(0), ASValue(0)});
    // Assigning the member writes straight through to the display object; there is no separate
    // step to apply it. The number assigned next is ignored and the scale stays 2.
    t->setMember("matrix", ASValue(doubled));
    EXPECT_EQ(target->getMatrix().m00, 2.0f);
    t->setMember("matrix", ASValue(5));
    EXPECT_EQ(target->getMatrix().m00, 2.0f);
    t->setMember("concatenatedMatrix", ASValue(doubled));
    ASValue still;
    t->getMember("concatenatedMatrix", &still);
    EXPECT_EQ(still.toObject(), old.toObject()) << "the concatenated members are read-only";

    ASValue ct = callNative(env, ASColorTransform::ctor, nullptr, {ASValue(0.5)});
    t->setMember("colorTransform", ct);
    EXPECT_EQ(target->getCxForm().m[0][0], 0.5f);
    ASValue world;
    // The assignment went to colorTransform, yet the concatenated value already shows the new
    // multiplier here.
    t->getMember("concatenatedColorTransform", &world);
    EXPECT_EQ(numberMember(world.toObject(), "redMultiplier"), 0.5) << "refreshed on every read";
    ASValue z;
    // An unknown name has to report failure, so that callers can tell it from a member whose value
    // is undefined.
    EXPECT_FALSE(t->getMember("_z", &z));
}

} // namespace
