// Attribute kinds: every kind asked for every kind of value, text forms and list parsing.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "DriverFixture.h"
#include "XmlTestSupport.h"
#include "lumora/io/CAttributeImpl.h"
#include "lumora/io/CNumbersAttribute.h"
#include "lumora/video/driver/CLight.h"

using namespace lumora;
using namespace lumora::io;

namespace {

// The %g format keeps six significant digits and drops trailing zeros, so 4161535 becomes
// "4.16154e+06" and 0.5 stays "0.5". Negative zero prints as "-0", which is why the expected
// tables can tell it from 0.
std::string g(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

// Joins the values as "(a,b,c)". The fold over the comma operator runs left to right, and an empty
// out marks the first value, which gets no separator. Each value is cast to float, so integer and
// float vectors share one text form: (1,-2) and (1.f,-2.f) both give "(1,-2)".
template <class... T>
std::string list(T... v) {
    std::string out;
    ((out += (out.empty() ? "" : ",") + g(static_cast<float>(v))), ...);
    return "(" + out + ")";
}

std::string wide(const std::wstring& w) { return xmltest::show(w.c_str()); }

// Every getter's answer as text, keyed by getter name.
std::map<std::string, std::string> describe(IAttribute& a) {
    std::map<std::string, std::string> d;
    d["int"] = std::to_string(a.getInt());
    d["float"] = g(a.getFloat());
    const video::SColorf cf = a.getColorf();
    d["colorf"] = list(cf.r, cf.g, cf.b, cf.a);
    char hex[16];
    // The packed colour holds alpha in the top byte, then blue, green and red, so opaque red reads
    // "ff0000ff". The eight digits and the terminator fit in the 16 characters.
    std::snprintf(hex, sizeof hex, "%08x", a.getColor().color);
    d["color"] = hex;
    d["string"] = xmltest::show(a.getString().c_str());
    d["stringw"] = wide(a.getStringW());
    std::string arr;
    for (const auto& s : a.getArray()) arr += "[" + wide(s) + "]";
    d["array"] = arr;
    d["bool"] = a.getBool() ? "true" : "false";
    const auto v3 = a.getVector3d();
    d["vector3d"] = list(v3.X, v3.Y, v3.Z);
    const auto v4 = a.getVector4d();
    d["vector4d"] = list(v4.X, v4.Y, v4.Z, v4.W);
    const auto r = a.getRect();
    d["rect"] = list(r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y);
    const auto q = a.getQuaternion();
    d["quaternion"] = list(q.X, q.Y, q.Z, q.W);
    const core::CMatrix4<float> m = a.getMatrix();
    // "I" or "M" comes from the matrix's own identity flag, and the loop then appends just the
    // elements that differ from an identity matrix. A colour (1,0,0,1) placed in the first four
    // elements gives "M 3=1", because element 0 is already 1 in the identity.
    std::string ms = m.getDefinitelyIdentityMatrix() ? "I" : "M";
    const core::CMatrix4<float> id;
    for (unsigned i = 0; i < 16; ++i) {
        if (m[i] != id[i]) ms += " " + std::to_string(i) + "=" + g(m[i]);
    }
    d["matrix"] = ms;
    const auto t = a.getTriangle();
    d["triangle"] = list(t.pointA.X, t.pointA.Y, t.pointA.Z, t.pointB.X, t.pointB.Y, t.pointB.Z, t.pointC.X,
                         t.pointC.Y, t.pointC.Z);
    const auto v2 = a.getVector2d();
    d["vector2d"] = list(v2.X, v2.Y);
    const auto v2i = a.getVector2di();
    d["vector2di"] = list(v2i.X, v2i.Y);
    const auto v3i = a.getVector3di();
    d["vector3di"] = list(v3i.X, v3i.Y, v3i.Z);
    const auto v4i = a.getVector4di();
    d["vector4di"] = list(v4i.X, v4i.Y, v4i.Z, v4i.W);
    const auto l2 = a.getLine2d();
    d["line2d"] = list(l2.start.X, l2.start.Y, l2.end.X, l2.end.Y);
    const auto l2i = a.getLine2di();
    d["line2di"] = list(l2i.start.X, l2i.start.Y, l2i.end.X, l2i.end.Y);
    const auto l3 = a.getLine3d();
    d["line3d"] = list(l3.start.X, l3.start.Y, l3.start.Z, l3.end.X, l3.end.Y, l3.end.Z);
    const auto l3i = a.getLine3di();
    d["line3di"] = list(l3i.start.X, l3i.start.Y, l3i.start.Z, l3i.end.X, l3i.end.Y, l3i.end.Z);
    const auto dim = a.getDimension2d();
    d["dimension2d"] = list(dim.Width, dim.Height);
    const auto b = a.getBBox();
    d["bbox"] = list(b.MinEdge.X, b.MinEdge.Y, b.MinEdge.Z, b.MaxEdge.X, b.MaxEdge.Y, b.MaxEdge.Z);
    const auto p = a.getPlane();
    d["plane"] = list(p.Normal.X, p.Normal.Y, p.Normal.Z, p.D);
    // Null pointers become the text "(null)", so a kind without a texture, light, enum or user
    // pointer can be compared like the other answers and an empty enum text stays distinct from no
    // enum.
    d["texture"] = a.getTexture() ? a.getTexture()->getName() : "(null)";
    d["light"] = a.getLight() ? "a light" : "(null)";
    d["enum"] = a.getEnum() ? a.getEnum() : "(null)";
    char ptr[32];
    std::snprintf(ptr, sizeof ptr, "%p", a.getUserPointer());
    d["userPointer"] = a.getUserPointer() ? ptr : "(null)";
    // The buffer starts as 0xEE so that a getter which writes nothing shows up as "eeeeeeee",
    // while one that pads short data with zeros shows 00. Three stored bytes 00 ff 10 read into
    // four places give "00ff1000".
    std::uint8_t bin[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    a.getBinary(bin, 4);
    char bh[16];
    std::snprintf(bh, sizeof bh, "%02x%02x%02x%02x", bin[0], bin[1], bin[2], bin[3]);
    d["binary"] = bh;
    return d;
}

// The answers expected from a kind that has nothing to say to a getter, keyed as in describe().
// The default box is inside out, with its minimum at the largest float and its maximum at the
// lowest, and the plane distance is negative zero. A key missing here is not compared at all, so a
// getter added to describe() needs an entry here too.
const std::map<std::string, std::string> kDefaults = {
    {"int", "0"},
    {"float", "0"},
    {"colorf", "(1,1,1,1)"},
    {"color", "ffffffff"},
    {"string", ""},
    {"stringw", ""},
    {"array", ""},
    {"bool", "false"},
    {"vector3d", "(0,0,0)"},
    {"vector4d", "(0,0,0,0)"},
    {"rect", "(0,0,0,0)"},
    {"quaternion", "(0,0,0,1)"},
    {"matrix", "I"},
    {"triangle", "(0,0,0,0,0,0,0,0,0)"},
    {"vector2d", "(0,0)"},
    {"vector2di", "(0,0)"},
    {"vector3di", "(0,0,0)"},
    {"vector4di", "(0,0,0,0)"},
    {"line2d", "(0,0,1,1)"},
    {"line2di", "(0,0,1,1)"},
    {"line3d", "(0,0,0,1,1,1)"},
    {"line3di", "(0,0,0,1,1,1)"},
    {"dimension2d", "(0,0)"},
    {"bbox", "(3.40282e+38,3.40282e+38,3.40282e+38,-3.40282e+38,-3.40282e+38,-3.40282e+38)"},
    {"plane", "(0,1,0,-0)"},
    {"texture", "(null)"},
    {"light", "(null)"},
    {"enum", "(null)"},
    {"userPointer", "(null)"},
    {"binary", "eeeeeeee"},
};

// One attribute with its expected kind and type name. The overrides list just the getters whose
// answer differs from kDefaults, so an absent key is still checked, against the default.
struct MatrixRow {
    const char* what;
    boost::intrusive_ptr<IAttribute> attr;
    E_ATTRIBUTE_KIND kind;
    const wchar_t* typeName;
    std::map<std::string, std::string> overrides;
};

// The null entry ends the list, because the array is passed on without a count.
const char* const kLevels[] = {"Low", "High", nullptr};

// Builds one row for each kind or special case. Number lists follow common rules: a getter that
// needs more numbers than the list has mostly pads with 0, but a missing colour alpha becomes 1
// and a missing rectangle corner repeats the first two numbers. So (1.5,-2) gives the vector
// (1.5,-2,0,0), the colour (1.5,-2,0,1) and the rectangle (1,-2,1,-2).
std::vector<MatrixRow> matrixRows() {
    std::vector<MatrixRow> rows;
    rows.push_back({"bool true", new CBoolAttribute("a", true, false), EAK_BOOL, L"bool",
                    {{"int", "1"}, {"float", "1"}, {"string", "true"}, {"stringw", "true"}, {"bool", "true"}}});
    rows.push_back({"int -7", new CIntAttribute("a", -7, false), EAK_INT, L"int",
                    {{"int", "-7"}, {"float", "-7"}, {"string", "-7"}, {"stringw", "-7"}, {"bool", "true"}}});
    rows.push_back({"float -2.9", new CFloatAttribute("a", -2.9f, false), EAK_FLOAT, L"float",
                    {{"int", "-2"}, {"float", "-2.9"}, {"string", "-2.9"}, {"stringw", "-2.9"}, {"bool", "true"}}});
    // The binary answer reads the text as pairs of hex digits, with any other character counting
    // as 0 and a lone last digit taking the high half: "12", ".5", "ab", "c" give 12 05 ab c0. The
    // numeric getters stop at the first character that does not fit, giving 12 and 12.5.
    rows.push_back({"narrow string", new CStringAttribute("a", "12.5abc", false), EAK_STRING, L"string",
                    {{"int", "12"},
                     {"float", "12.5"},
                     {"string", "12.5abc"},
                     {"stringw", "12.5abc"},
                     {"binary", "1205abc0"}}});
    rows.push_back({"wide string", new CStringAttribute("a", L"True", false), EAK_STRING, L"string",
                    {{"string", "True"}, {"stringw", "True"}, {"bool", "true"}, {"binary", "00000000"}}});
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x10};
    rows.push_back({"binary", new CBinaryAttribute("a", bytes, 3, false), EAK_BINARY, L"binary",
                    {{"string", "00ff10"}, {"stringw", "00ff10"}, {"binary", "00ff1000"}}});
    // "high" matches the literal "High" without regard to case, so the index is 1, yet the text
    // getters return the spelling that was stored. The bool is true because the index is not 0.
    rows.push_back({"enum", new CEnumAttribute("a", "high", kLevels, false), EAK_ENUM, L"enum",
                    {{"int", "1"},
                     {"float", "1"},
                     {"string", "high"},
                     {"stringw", "high"},
                     {"bool", "true"},
                     {"enum", "high"}}});
    // The integer answer keeps just the low 32 bits of the address, 0x56789abc, while the narrow
    // text keeps all of them. The wide text and the float stay at their defaults. The address is
    // made up and must not be dereferenced.
    rows.push_back({"user pointer", new CUserPointerAttribute("a", reinterpret_cast<void*>(0x123456789abcULL), false),
                    EAK_USER_POINTER, L"userPointer",
                    {{"int", std::to_string(0x56789abc)},
                     {"string", "0x123456789abc"},
                     {"bool", "true"},
                     {"userPointer", "0x123456789abc"}}});
    // This fixture is destroyed when the function returns, before describe() reads the rows, so
    // the attributes must hold their own references to the driver and the texture.
    const iotest::DriverFixture textures;
    rows.push_back({"texture", new CTextureAttribute("a", textures.texture("wood", "tex/wood.png"), textures.driver, false),
                    EAK_TEXTURE, L"texture",
                    {{"string", "tex/wood.png;wood"}, {"stringw", "tex/wood.png;wood"}, {"bool", "true"}, {"texture", "wood"}}});
    // With a null texture each getter falls back to its default, including the text, so the row
    // has no overrides.
    rows.push_back({"texture without texture", new CTextureAttribute("a", nullptr, textures.driver, false), EAK_TEXTURE,
                    L"texture", {}});
    rows.push_back({"light", new CLightAttribute("a", video::CLight::allocate(), textures.driver, false), EAK_LIGHT,
                    L"light", {{"string", "light"}, {"stringw", "light"}, {"bool", "true"}, {"light", "a light"}}});
    rows.push_back({"light without light", new CLightAttribute("a", nullptr, nullptr, false), EAK_LIGHT, L"light", {}});
    rows.push_back({"string list", new CStringWArrayAttribute("a", {L"a", L"b"}, false), EAK_STRINGWARRAY,
                    L"stringwarray", {{"array", "[a][b]"}}});
    // The integer form orders its bytes blue, green, red, alpha from high to low, so opaque red is
    // 0x0000FFFF, or 65535. The narrow text lists the four float channels, while the wide text is
    // hex in the order alpha, red, green, blue.
    rows.push_back({"color opaque red", new CColorAttribute("a", video::SColor(255, 255, 0, 0), false), EAK_COLOR,
                    L"color",
                    {{"int", "65535"},
                     {"float", "65535"},
                     {"colorf", "(1,0,0,1)"},
                     {"color", "ff0000ff"},
                     {"string", "1, 0, 0, 1"},
                     {"stringw", "ffff0000"},
                     {"bool", "true"},
                     {"vector3d", "(1,0,0)"},
                     {"vector4d", "(1,0,0,1)"},
                     {"rect", "(1,0,0,1)"},
                     {"quaternion", "(1,0,0,1)"},
                     {"matrix", "M 3=1"},
                     {"triangle", "(1,0,0,1,0,0,0,0,0)"},
                     {"vector2d", "(1,0)"},
                     {"vector2di", "(1,0)"},
                     {"vector3di", "(1,0,0)"},
                     {"vector4di", "(1,0,0,1)"},
                     {"line2d", "(1,0,0,1)"},
                     {"line3d", "(1,0,0,1,0,0)"},
                     {"bbox", "(1,0,0,1,0,0)"},
                     {"plane", "(1,0,0,1)"}}});
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127 (7f) and 0.25 gives 63 (3f),
    // so the packed colour is ff003f7f. The integer form of the same bytes is 0x003f7fff, which is
    // 4161535. Integer getters cut 0.5 to 0, which is why the rectangle is (0,0,0,1).
    rows.push_back({"colorf", new CColorfAttribute("a", video::SColorf(0.5f, 0.25f, 0.f, 1.f), false), EAK_COLORF,
                    L"colorf",
                    {{"int", "4161535"},
                     {"float", "4.16154e+06"},
                     {"colorf", "(0.5,0.25,0,1)"},
                     {"color", "ff003f7f"},
                     {"string", "0.5, 0.25, 0, 1"},
                     {"stringw", "0.5, 0.25, 0, 1"},
                     {"bool", "true"},
                     {"vector3d", "(0.5,0.25,0)"},
                     {"vector4d", "(0.5,0.25,0,1)"},
                     {"rect", "(0,0,0,1)"},
                     {"quaternion", "(0.5,0.25,0,1)"},
                     {"matrix", "M 0=0.5 1=0.25 3=1"},
                     {"triangle", "(0.5,0.25,0,1,0,0,0,0,0)"},
                     {"vector2d", "(0.5,0.25)"},
                     {"vector3di", "(0,0,0)"},
                     {"vector4di", "(0,0,0,1)"},
                     {"line2d", "(0.5,0.25,0,1)"},
                     {"line3d", "(0.5,0.25,0,1,0,0)"},
                     {"bbox", "(0.5,0.25,0,1,0,0)"},
                     {"plane", "(0.5,0.25,0,1)"}}});
    // The packed colour shows both ends of the channel range. 1.5 * 255 gives 382, or 0x17e, and
    // its low byte 7e is kept, while -2 gives 0. Two numbers are too few to fill a matrix, so that
    // answer stays the identity.
    rows.push_back({"vector2d", new CVector2DAttribute("a", {1.5f, -2.f}, false), EAK_VECTOR2D, L"vector2d",
                    {{"int", "1"},
                     {"float", "1.5"},
                     {"colorf", "(1.5,-2,0,1)"},
                     {"color", "ff00007e"},
                     {"string", "1.5, -2"},
                     {"stringw", "1.5, -2"},
                     {"bool", "true"},
                     {"vector3d", "(1.5,-2,0)"},
                     {"vector4d", "(1.5,-2,0,0)"},
                     {"rect", "(1,-2,1,-2)"},
                     {"quaternion", "(1.5,-2,0,0)"},
                     {"triangle", "(1.5,-2,0,0,0,0,0,0,0)"},
                     {"vector2d", "(1.5,-2)"},
                     {"vector2di", "(1,-2)"},
                     {"vector3di", "(1,-2,0)"},
                     {"vector4di", "(1,-2,0,0)"},
                     {"line2d", "(1.5,-2,0,0)"},
                     {"line3d", "(1.5,-2,0,0,0,0)"},
                     {"bbox", "(1.5,-2,0,0,0,0)"},
                     {"plane", "(1.5,-2,0,0)"}}});
    // Three numbers go into a matrix as its translation, elements 12 to 14, whereas four numbers
    // fill elements 0 to 3. The rectangle takes its missing fourth number from the second, giving
    // (1,2,3,2).
    rows.push_back({"vector3d", new CVector3DAttribute("a", {1.f, 2.f, 3.f}, false), EAK_VECTOR3D, L"vector3d",
                    {{"int", "1"},
                     {"float", "1"},
                     {"colorf", "(1,2,3,1)"},
                     {"color", "fffdfeff"},
                     {"string", "1, 2, 3"},
                     {"stringw", "1, 2, 3"},
                     {"bool", "true"},
                     {"vector3d", "(1,2,3)"},
                     {"vector4d", "(1,2,3,0)"},
                     {"rect", "(1,2,3,2)"},
                     {"quaternion", "(1,2,3,0)"},
                     {"matrix", "M 12=1 13=2 14=3"},
                     {"triangle", "(1,2,3,0,0,0,0,0,0)"},
                     {"vector2d", "(1,2)"},
                     {"vector2di", "(1,2)"},
                     {"vector3di", "(1,2,3)"},
                     {"vector4di", "(1,2,3,0)"},
                     {"line2d", "(1,2,3,0)"},
                     {"line3d", "(1,2,3,0,0,0)"},
                     {"bbox", "(1,2,3,0,0,0)"},
                     {"plane", "(1,2,3,0)"}}});
    // An integer list treats its numbers as colour bytes, so the float colour divides each by 255
    // (1/255 is 0.00392157) and the packed colour is 04030201. Float lists use their numbers as
    // channels directly. Matrix element 0 is 1, the same as in the identity, and so is not listed.
    rows.push_back({"rect", new CRectAttribute("a", core::rect<int>(1, 2, 3, 4), false), EAK_RECT, L"rect",
                    {{"int", "1"},
                     {"float", "1"},
                     {"colorf", "(0.00392157,0.00784314,0.0117647,0.0156863)"},
                     {"color", "04030201"},
                     {"string", "1, 2, 3, 4"},
                     {"stringw", "1, 2, 3, 4"},
                     {"bool", "true"},
                     {"vector3d", "(1,2,3)"},
                     {"vector4d", "(1,2,3,4)"},
                     {"rect", "(1,2,3,4)"},
                     {"quaternion", "(1,2,3,4)"},
                     {"matrix", "M 1=2 2=3 3=4"},
                     {"triangle", "(1,2,3,4,0,0,0,0,0)"},
                     {"vector2d", "(1,2)"},
                     {"vector2di", "(1,2)"},
                     {"vector3di", "(1,2,3)"},
                     {"vector4di", "(1,2,3,4)"},
                     {"line2d", "(1,2,3,4)"},
                     {"line3d", "(1,2,3,4,0,0)"},
                     {"bbox", "(1,2,3,4,0,0)"},
                     {"plane", "(1,2,3,4)"}}});
    return rows;
}

// Runs describe() on each row and compares it with the defaults after the row's overrides are laid
// over them. This catches a getter that answers when it should not, as well as one that answers
// wrongly.
TEST(AttributeValue, EveryKindAnswersEveryGetter) {
    for (MatrixRow& row : matrixRows()) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.attr->getType(), row.kind);
        EXPECT_STREQ(row.attr->getTypeString(), row.typeName);
        EXPECT_STREQ(row.attr->getName(), "a");
        std::map<std::string, std::string> expected = kDefaults;
        for (const auto& [k, v] : row.overrides) {
            // Stops on an override key that kDefaults lacks. Without this a misspelt key would add
            // a new entry instead of replacing the intended one.
            ASSERT_TRUE(expected.count(k)) << k;
            expected[k] = v;
        }
        const auto actual = describe(*row.attr);
        for (const auto& [k, v] : expected) {
            EXPECT_EQ(actual.at(k), v) << "getter " << k;
        }
    }
}

// The list kinds not in the full matrix: each reads back its own value and its kind.
TEST(AttributeValue, ListKindsKeepTheirValueAndKind) {
    // Element 5 lies on the diagonal, so the text form has a 2 where the identity would have its
    // second 1, which shows the elements are written in index order.
    core::CMatrix4<float> m;
    m[5] = 2.f;
    const struct {
        boost::intrusive_ptr<CNumbersAttribute> attr;
        E_ATTRIBUTE_KIND kind;
        const wchar_t* name;
        const char* text;
    } rows[] = {
        {new CVector4DAttribute("a", {1, 2, 3, 4}, false), EAK_VECTOR4D, L"vector4d", "1, 2, 3, 4"},
        {new CVector2DIAttribute("a", {1, -2}, false), EAK_VECTOR2DI, L"vector2di", "1, -2"},
        {new CVector3DIAttribute("a", {1, 2, 3}, false), EAK_VECTOR3DI, L"vector3di", "1, 2, 3"},
        {new CVector4DIAttribute("a", {1, 2, 3, 4}, false), EAK_VECTOR4DI, L"vector4di", "1, 2, 3, 4"},
        {new CMatrixAttribute("a", m, false), EAK_MATRIX, L"matrix",
         "1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1"},
        {new CQuaternionAttribute("a", core::quaternion(0.f, 0.f, 0.f, 1.f), false), EAK_QUATERNION, L"quaternion",
         "0, 0, 0, 1"},
        {new CBBoxAttribute("a", core::aabbox3d<float>(0, 1, 2, 3, 4, 5), false), EAK_BBOX, L"box3d",
         "0, 1, 2, 3, 4, 5"},
        {new CPlaneAttribute("a", core::plane3d<float>(core::vector3d<float>(0, 0, 1), 2.f), false), EAK_PLANE,
         L"plane", "0, 0, 1, 2"},
        {new CTriangleAttribute("a", core::triangle3d<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false),
         EAK_TRIANGLE3D, L"triangle", "0, 0, 0, 1, 0, 0, 0, 1, 0"},
        {new CLine2dAttribute("a", core::line2d<float>(1, 2, 3, 4), false), EAK_LINE2D, L"line2d", "1, 2, 3, 4"},
        {new CLine3dAttribute("a", core::line3d<float>(1, 2, 3, 4, 5, 6), false), EAK_LINE3D, L"line3d",
         "1, 2, 3, 4, 5, 6"},
        {new CNumbersAttribute("a", std::vector<float>{0.5f}, false), EAK_FLOATLIST, L"floatlist", "0.5"},
        {new CNumbersAttribute("a", std::vector<int>{7, 8}, false), EAK_INTLIST, L"intlist", "7, 8"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(r.attr->getType(), r.kind);
        EXPECT_STREQ(r.attr->getTypeString(), r.name);
        EXPECT_EQ(r.attr->getString(), r.text);
        EXPECT_TRUE(r.attr->isNumberList());
        // The text form reads back to the same list.
        const std::string text = r.attr->getString();
        // Disturbs the list after its text has been copied, so the last check depends on setString
        // restoring the contents rather than on values left over from construction.
        r.attr->setFloat(99.f);
        r.attr->setString(text.c_str());
        EXPECT_EQ(r.attr->getString(), r.text);
    }
}

// The list reader scans for numbers that begin with a digit or a minus sign and skips everything
// else. A leading dot or plus is therefore lost (".5" reads as 5), and a minus with no digit after
// it counts as a number, -0. An exponent is accepted after a fraction or when it has a sign, so
// "1.0e5" is 100000 but "1e5" reads as 1 and then 5. Surplus numbers are dropped.
TEST(AttributeValue, ListParsing) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1, -2.5, 3", "1, -2.5, 3"}, {"1 2", "1, 2, 0"},          {"4;5;6;7", "4, 5, 6"},
        {"x=1 y=2 z=3", "1, 2, 3"},   {"1e5, 2", "1, 5, 2"},       {"1.0e5, 2", "100000, 2, 0"},
        {".5", "5, 0, 0"},            {"- 3", "-0, 3, 0"},         {"", "0, 0, 0"},
        {"abc", "0, 0, 0"},           {"--3", "-0, -3, 0"},        {"+3", "3, 0, 0"},
        {"1e+06, 1e-05, 2", "1e+06, 1e-05, 2"}, {"1.5e+2, 1e-, 3", "150, 1, -0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 9 so that elements the text does not supply are seen to become 0, not to keep
        // their old value: "1 2" gives "1, 2, 0" and an empty text gives three zeros.
        CVector3DAttribute v("v", {9, 9, 9}, false);
        v.setString(c.text);
        EXPECT_EQ(v.getString(), c.expected);
    }
    // An integer list reads the fraction and then cuts toward zero, so 1.9 gives 1 and -1.9 gives
    // -1. Were the fraction read as a separate number, the 9 would turn up as the second element.
    CRectAttribute r("r", {}, false);
    r.setString("1.9, -1.9, 3, 4");
    EXPECT_EQ(r.getString(), "1, -1, 3, 4");
}

// Covers the separate encodings of one colour: wide text as alpha, red, green, blue in hex, and
// the integer with alpha in its lowest byte. 0x0000FF80 therefore means blue 0, green 0, red ff
// and alpha 80, the same colour as the text "80ff0000".
TEST(AttributeValue, ColourForms) {
    CColorAttribute red("c", video::SColor(255, 255, 0, 0), false);
    EXPECT_EQ(red.getInt(), 65535);
    EXPECT_EQ(red.getStringW(), L"ffff0000");
    red.setString(L"80ff0000");
    const video::SColorf f = red.getColorf();
    EXPECT_FLOAT_EQ(f.r, 1.f);
    EXPECT_FLOAT_EQ(f.g, 0.f);
    EXPECT_FLOAT_EQ(f.b, 0.f);
    EXPECT_FLOAT_EQ(f.a, 128.f / 255.f);
    red.setString("80FF00");
    EXPECT_EQ(red.getStringW(), L"80ff0000");
    red.setInt(0x0000FF80);
    EXPECT_EQ(red.getStringW(), L"80ff0000");
    EXPECT_EQ(red.getInt(), 0x0000FF80);
    // A 3D vector stored into a colour: alpha becomes 0.
    red.setVector3d({1.f, 0.5f, 0.f});
    // The text shows exactly 0.5, so the colour attribute keeps float channels. Had the value gone
    // through a byte it would be 127/255, or about 0.498.
    EXPECT_EQ(red.getString(), "1, 0.5, 0, 0");
    // Channel values beyond full intensity keep their low 8 bits; negative ones give 0.
    CVector4DAttribute v("v", {2.f, -1.f, 0.f, 1.f}, false);
    // 2 * 255 is 510, or 0x1fe, whose low byte fe becomes red. The negative green gives 0, and
    // alpha 1 gives ff.
    EXPECT_EQ(v.getColor().color, 0xff0000feu);
}

TEST(AttributeValue, MatrixQuaternionAndPlaneConversions) {
    CMatrixAttribute id("m", core::CMatrix4<float>(), false);
    const core::quaternion q = id.getQuaternion();
    EXPECT_EQ(q.X, 0.f);
    EXPECT_EQ(q.Y, 0.f);
    EXPECT_EQ(q.Z, 0.f);
    EXPECT_EQ(q.W, 1.f);

    // 90 degrees about Z: the matrix and back.
    const float h = std::sqrt(0.5f);
    // A quaternion holds the sine and cosine of half the angle. Half of 90 degrees is 45, where
    // both equal the square root of 0.5, so Z and W are the same. In the resulting matrix element
    // 1 is 1 and element 4 is -1, which turns the X axis onto the Y axis.
    CQuaternionAttribute rot("q", core::quaternion(0.f, 0.f, h, h), false);
    const core::CMatrix4<float> m = rot.getMatrix();
    EXPECT_FALSE(m.getDefinitelyIdentityMatrix());
    EXPECT_NEAR(m[0], 0.f, 1e-6);
    EXPECT_NEAR(m[1], 1.f, 1e-6);
    EXPECT_NEAR(m[4], -1.f, 1e-6);
    CMatrixAttribute back("m", m, false);
    const core::quaternion q2 = back.getQuaternion();
    // Compared by magnitude because a quaternion and its negation describe the same rotation, and
    // the conversion may return either.
    EXPECT_NEAR(std::fabs(q2.Z), h, 1e-6);
    EXPECT_NEAR(std::fabs(q2.W), h, 1e-6);

    // The edges from the first corner are (1,0,0) and (0,1,0), and their cross product is the
    // normal (0,0,1). The plane passes through the origin, so its distance is 0; EXPECT_EQ would
    // accept -0 here as well.
    CTriangleAttribute t("t", core::triangle3d<float>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), false);
    const core::plane3d<float> p = t.getPlane();
    EXPECT_EQ(p.Normal.X, 0.f);
    EXPECT_EQ(p.Normal.Y, 0.f);
    EXPECT_EQ(p.Normal.Z, 1.f);
    EXPECT_EQ(p.D, 0.f);

    // Four numbers overwrite matrix elements 0 to 3, of which element 0 equals the identity and is
    // left out by describe(). An empty list leaves the identity untouched and has an empty text.
    CNumbersAttribute four("l", std::vector<float>{1, 2, 3, 4}, false);
    EXPECT_EQ(describe(four)["matrix"], "M 1=2 2=3 3=4");
    CNumbersAttribute empty("l", std::vector<float>{}, false);
    EXPECT_EQ(describe(empty)["matrix"], "I");
    EXPECT_EQ(empty.getString(), "");
}

// Reading a list as the other number kind converts element by element, cutting floats toward zero
// (-4.7 gives -4). Writing keeps the list's own length, so the third integer given to a
// two-element vector is dropped.
TEST(AttributeValue, ArraysOfTheOtherNumberKind) {
    CVector2DIAttribute v("v", {3, 4}, false);
    EXPECT_EQ(v.getFloatArray(), (std::vector<float>{3.f, 4.f}));
    EXPECT_EQ(v.getVector2di(), core::vector2d<int>(3, 4));
    CVector2DAttribute f("f", {3.7f, -4.7f}, false);
    EXPECT_EQ(f.getIntArray(), (std::vector<int>{3, -4}));
    f.setIntArray({1, 2, 3});
    EXPECT_EQ(f.getString(), "1, 2");
    // The box, triangle and integer vector setters reach an existing list.
    CBBoxAttribute box("b", {}, false);
    box.setBBox(core::aabbox3d<float>(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(box.getString(), "1, 2, 3, 4, 5, 6");
}

// Covers single numbers, whose reader differs from the list reader: ".5" is 0.5 here but 5 in a
// list, and "+3" is 0 here but 3 in a list. Both accept an exponent after a fraction or with a
// sign, so "-0.5e2" is -50 while "5e2" stays 5. A capital E ends the number.
TEST(AttributeValue, NumberTextForms) {
    const struct {
        float value;
        const char* text;
    } floats[] = {{1.5f, "1.5"}, {1000000.f, "1e+06"}, {0.0001f, "0.0001"}, {0.00001f, "1e-05"},
                  {0.1f, "0.1"}, {123456789.f, "1.23457e+08"}, {-0.f, "-0"}};
    for (const auto& c : floats) {
        CFloatAttribute a("f", c.value, false);
        EXPECT_EQ(a.getString(), c.text);
        // The text reads back to the value it stands for.
        CFloatAttribute back("f", 0.f, false);
        back.setString(a.getString().c_str());
        // Compared with the number the text stands for, not with the original value, because six
        // digits lose precision: 123456789 is written as "1.23457e+08" and reads back as
        // 123457000.
        EXPECT_FLOAT_EQ(back.getFloat(), std::stof(c.text));
    }
    const struct {
        const char* text;
        float value;
    } parses[] = {{"-0.5e2", -50.f}, {"5e2", 5.f}, {"1.5E3", 1.5f}, {"+3", 0.f}, {".5", 0.5f},
                  {"0.123456789012345", 0.123456789012345f}, {"0.12345678901234567890", 0.123456789012345f},
                  {"1e+06", 1e6f}, {"1e-05", 1e-5f}, {"2.5e+3", 2500.f}, {"7e", 7.f}};
    for (const auto& c : parses) {
        SCOPED_TRACE(c.text);
        // Starts at 9 so that a text which yields no number, such as "+3", is seen to store 0
        // instead of leaving the old value.
        CFloatAttribute a("f", 9.f, false);
        a.setString(c.text);
        EXPECT_FLOAT_EQ(a.getFloat(), c.value);
    }
    // Floats are cut toward zero, not rounded down, so -2.9 gives -2. Integer text may have
    // leading spaces and trailing letters, and a number too large for an int stops at the largest
    // int, 2147483647.
    CIntAttribute i("i", 0, false);
    i.setFloat(2.9f);
    EXPECT_EQ(i.getInt(), 2);
    i.setFloat(-2.9f);
    EXPECT_EQ(i.getInt(), -2);
    i.setString("  -12abc");
    EXPECT_EQ(i.getInt(), -12);
    i.setString("99999999999");
    EXPECT_EQ(i.getInt(), 2147483647);
}

TEST(AttributeValue, NumberTextIsTheSameUnderACommaLocale) {
    // Held in a named local so that it covers the conversions below. The check matters because the
    // C library's number formatting follows the locale and would write "1,5" here, which a list
    // would then split into two numbers. The test is skipped when no such locale can be set up.
    xmltest::ScopedCommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    CFloatAttribute f("f", 1.5f, false);
    EXPECT_EQ(f.getString(), "1.5");
    f.setString("2.25");
    EXPECT_EQ(f.getFloat(), 2.25f);
    CVector3DAttribute v("v", {0.5f, 1.f, 2.f}, false);
    EXPECT_EQ(v.getString(), "0.5, 1, 2");
}

// A bool attribute accepts just the exact text "true" and takes anything else as false, so "True"
// turns the initial true into false. A string attribute ignores case when asked for its truth.
TEST(AttributeValue, BooleanAndStringTruth) {
    CBoolAttribute b("b", true, false);
    b.setString("True");
    EXPECT_FALSE(b.getBool());
    b.setString("true");
    EXPECT_TRUE(b.getBool());
    CStringAttribute s("s", "True", false);
    EXPECT_TRUE(s.getBool());
}

// Hex digits are recognised in lower case alone. "ABC" therefore gives zero bytes, while "abc"
// gives AB and then C0, the lone last digit filling the high half. When the destination is longer
// than the data, the remaining bytes are set to 0 and not left at 9.
TEST(AttributeValue, BinaryText) {
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x10};
    CBinaryAttribute a("b", bytes, 3, false);
    std::uint8_t out[5] = {9, 9, 9, 9, 9};
    a.getBinary(out, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 5), (std::vector<std::uint8_t>{0x00, 0xFF, 0x10, 0, 0}));
    a.setString("ABC");
    std::uint8_t two[2] = {9, 9};
    a.getBinary(two, 2);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
    a.setString("abc");
    a.getBinary(two, 2);
    EXPECT_EQ(two[0], 0xAB);
    EXPECT_EQ(two[1], 0xC0);
    // Nothing is written for a non-positive length.
    a.getBinary(two, 0);
    EXPECT_EQ(two[0], 0xAB);
}

// The number of an enumeration is the position of its text among the literals, or -1 when it is
// not there. Truth is "not 0", so an unknown value counts as true and the first literal, "Low", as
// false. Setting a number outside the list leaves an empty text, not null.
TEST(AttributeValue, EnumerationLiterals) {
    CEnumAttribute e("e", "none", kLevels, false);
    EXPECT_EQ(e.getInt(), -1);
    EXPECT_TRUE(e.getBool());
    e.setInt(5);
    EXPECT_STREQ(e.getEnum(), "");
    e.setEnum("High", kLevels);
    // The two literals given to the constructor stay and setEnum adds its own two, which makes
    // four. The index is that of the first match, so "High" is still 1.
    EXPECT_EQ(e.getLiterals().size(), 4u);
    EXPECT_EQ(e.getInt(), 1);
    e.setInt(0);
    EXPECT_STREQ(e.getEnum(), "Low");
    EXPECT_FALSE(e.getBool());
    // Bytes above 127 widen with sign extension.
    CEnumAttribute high("e", "\xE9", nullptr, false);
    // 0xE9 is 233, which as a signed char is 233 - 256 = -23. The cast gives a signed 32-bit value
    // whatever the signedness of wchar_t.
    EXPECT_EQ(static_cast<std::int32_t>(high.getStringW()[0]), -23);
}

// The text must carry all 64 bits, since the integer form cannot. Text without the "0x" prefix is
// ignored, so after "1234" the earlier pointer is still there. The wide form is empty for this
// kind.
TEST(AttributeValue, UserPointerKeepsAllBitsThroughItsText) {
    void* p = reinterpret_cast<void*>(0xFEDCBA9876543210ULL);
    CUserPointerAttribute a("p", p, false);
    EXPECT_EQ(a.getString(), "0xfedcba9876543210");
    EXPECT_EQ(a.getStringW(), L"");
    CUserPointerAttribute b("p", nullptr, false);
    b.setString(a.getString().c_str());
    EXPECT_EQ(b.getUserPointer(), p);
    b.setString("1234");
    EXPECT_EQ(b.getUserPointer(), p);
    char small[8];
    // The size counts the terminator, so eight characters hold "0xfedcb" and a null. The result is
    // false because the text was cut; the full text is 18 characters and fits in the larger
    // buffer.
    EXPECT_FALSE(a.getString(small, sizeof small));
    EXPECT_STREQ(small, "0xfedcb");
    char big[32];
    EXPECT_TRUE(a.getString(big, sizeof big));
    EXPECT_STREQ(big, "0xfedcba9876543210");
}

// A string list cannot be set from or read as a single text: setString has no visible effect and
// getString stays empty. setArray replaces the whole list instead of appending to it.
TEST(AttributeValue, StringListHasNoText) {
    CStringWArrayAttribute a("l", {L"x", L"y"}, false);
    a.setString("text");
    EXPECT_EQ(a.getString(), "");
    a.setArray({L"z"});
    EXPECT_EQ(a.getArray(), (std::vector<std::wstring>{L"z"}));
}

} // namespace
