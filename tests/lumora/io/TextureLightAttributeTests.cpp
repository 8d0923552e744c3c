// Texture and light attributes: the texture text form, the two attribute kinds, their container
// families and their XML form. Textures come from a null driver's texture manager.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataFolder.h"
#include "DriverFixture.h"
#include "LogCapture.h"
#include "XmlTestSupport.h"
#include "lumora/core/stringConversions.h"
#include "lumora/io/CAttributeImpl.h"
#include "lumora/io/CAttributes.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/CVnfFileSystem.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/CXMLWriter.h"
#include "lumora/io/TextureStrings.h"

using namespace lumora;
using namespace lumora::io;
using iotest::DriverFixture;
using xmltest::BytesWriteFile;
using xmltest::utf32;

namespace {

// Checks textures and lights as attributes, from the bare text conversions through single
// attribute objects and attribute sets to the XML writer and reader. Tests that look a texture up
// register it first in their own DriverFixture, so a successful lookup must hand back that very
// object and the checks compare pointers. Where the log matters, a LogCapture is created before
// the failing lookup, and this helper searches the captured errors for a substring. The XML round
// trip turns a set into bytes with writeBlock and fills other sets from them with readBlock.
bool anyErrorContains(const iotest::LogCapture& log, const std::string& part) {
    for (const std::string& e : log.errors()) {
        if (e.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Texture text form.

TEST(TextureText, NamesFileAndTextureAndFindsTheSameTextureAgain) {
    DriverFixture d;
    // The text is the file, a semicolon and the name. A texture without a file writes "<null>" in
    // the file's place, and an empty name still leaves the semicolon, as in "blank.png;".
    const struct {
        const char* name;
        const char* file;
        const char* text;
    } cases[] = {
        {"wood", "tex/wood.png", "tex/wood.png;wood"},
        {"made", nullptr, "<null>;made"},
        {"", "blank.png", "blank.png;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = d.texture(c.name, c.file);
        ASSERT_TRUE(t);
        EXPECT_EQ(toString(t, d.get()), c.text);
        // The text is read back with the same driver and must give the registered object itself,
        // not a second texture with equal content. This holds for the empty name and for the
        // "<null>" file too.
        EXPECT_EQ(fromString(toString(t, d.get()), d.get()), t);
    }
}

// Both directions need the driver: without it a valid texture has the text "" and a valid text
// finds no texture. Null and empty input give an empty result instead of failing.
TEST(TextureText, NullTextureDriverOrTextGiveNothing) {
    DriverFixture d;
    const auto t = d.texture("wood", "tex/wood.png");
    EXPECT_EQ(toString(nullptr, d.get()), "");
    EXPECT_EQ(toString(t, nullptr), "");
    EXPECT_FALSE(fromString("", d.get()));
    EXPECT_FALSE(fromString("tex/wood.png;wood", nullptr));
}

TEST(TextureText, TextWithoutSeparatorIsBothFileAndName) {
    DriverFixture d;
    // The name and the file differ on purpose, so finding the texture by "plain" shows that text
    // without a semicolon is matched against the names.
    const auto t = d.texture("plain", "tex/other.png");
    EXPECT_EQ(fromString("plain", d.get()), t);
    iotest::LogCapture log;
    // When no texture has that name, the same text serves as the file to load, which is why the
    // error mentions it.
    EXPECT_FALSE(fromString("nowhere.png", d.get()));
    EXPECT_TRUE(anyErrorContains(log, "nowhere.png"));
}

TEST(TextureText, NameFindsARegisteredTextureAndTheFilePartIsOnlyForLoading) {
    DriverFixture d;
    const auto t = d.texture("wood", "tex/wood.png");
    // The registered name wins; no file is opened.
    iotest::LogCapture log;
    EXPECT_EQ(fromString("elsewhere.png;wood", d.get()), t);
    // This has to be checked before the next lookup, which adds an error to the same log.
    EXPECT_TRUE(log.errors().empty());
    // An unknown name makes the manager look for the file part, not the name.
    EXPECT_FALSE(fromString("nofile.png;absent", d.get()));
    EXPECT_TRUE(anyErrorContains(log, "nofile.png"));
    EXPECT_FALSE(anyErrorContains(log, "absent"));
}

TEST(TextureText, OnlyTheFirstSeparatorSplits) {
    DriverFixture d;
    // With the file "a" and the name "b;c" the text is "a;b;c". Splitting at the last semicolon
    // would look for a texture named "c" and miss this one, so names may contain semicolons. A
    // file part with a semicolon would be split too early.
    const auto t = d.texture("b;c", "a");
    EXPECT_EQ(toString(t, d.get()), "a;b;c");
    EXPECT_EQ(fromString("a;b;c", d.get()), t);
}

// The two attribute kinds.

TEST(TextureAttribute, TextAndTruthFollowTheTexture) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    // The text needs both the texture and the driver, while the truth value depends on the texture
    // alone: the third case is true although its text is empty.
    const struct {
        const char* what;
        boost::intrusive_ptr<video::ITexture> texture;
        boost::intrusive_ptr<video::IVideoDriver> driver;
        const char* text;
    } cases[] = {
        {"texture and driver", wood, d.driver, "tex/wood.png;wood"},
        {"no texture", nullptr, d.driver, ""},
        {"texture without driver", wood, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTextureAttribute a("t", c.texture, c.driver, true);
        EXPECT_EQ(a.getType(), EAK_TEXTURE);
        EXPECT_STREQ(a.getTypeString(), L"texture");
        EXPECT_TRUE(a.isReadOnly());
        EXPECT_EQ(a.getTexture(), c.texture);
        EXPECT_EQ(a.getBool(), c.texture != nullptr);
        EXPECT_EQ(a.getString(), c.text);
        EXPECT_EQ(a.getStringW(), core::stringc2stringw(c.text));
        char out[64];
        // The buffer is filled with a visible character first, so the comparison below succeeds
        // only if getString writes the terminator itself, even for the empty text.
        std::memset(out, 'x', sizeof out);
        EXPECT_TRUE(a.getString(out, sizeof out));
        EXPECT_STREQ(out, c.text);
        EXPECT_FALSE(a.getLight());
    }
}

TEST(TextureAttribute, SizedTextCopyIsCutAndTerminated) {
    DriverFixture d;
    CTextureAttribute a("t", d.texture("wood", "tex/wood.png"), d.driver, false);
    // Six bytes hold five characters and the terminator, so the 17 characters of
    // "tex/wood.png;wood" are cut to "tex/w". The false result tells the caller that the text did
    // not fit.
    char out[6];
    EXPECT_FALSE(a.getString(out, sizeof out));
    EXPECT_STREQ(out, "tex/w");
}

TEST(TextureAttribute, SettingTextLooksTheTextureUp) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    const auto stone = d.texture("stone", nullptr);
    const struct {
        const char* what;
        const char* narrow;
        const wchar_t* wide;
        boost::intrusive_ptr<video::ITexture> expected;
    } cases[] = {
        {"file and name", "tex/wood.png;wood", nullptr, wood},
        {"no file", "<null>;stone", nullptr, stone},
        {"name only", "stone", nullptr, stone},
        {"wide text", nullptr, L"tex/wood.png;wood", wood},
        {"empty text", "", nullptr, nullptr},
        {"null text", nullptr, nullptr, nullptr},
        {"unknown texture", "nofile.png;absent", nullptr, nullptr},
    };
    iotest::LogCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The attribute starts out holding stone, so the cases that expect nothing show that a
        // failed lookup clears the old texture instead of keeping it.
        CTextureAttribute a("t", stone, d.driver, false);
        // The wide column picks the overload. When both columns are null, the else branch passes a
        // null narrow pointer, which clears the texture just as empty text does.
        if (c.wide != nullptr) {
            a.setString(c.wide);
        } else {
            a.setString(c.narrow);
        }
        EXPECT_EQ(a.getTexture(), c.expected);
    }
    // Without a driver no text names a texture.
    CTextureAttribute driverless("t", wood, nullptr, false);
    // The text is right for the texture already held, yet the attribute ends up empty, because
    // there is no driver to look the name up with.
    driverless.setString("tex/wood.png;wood");
    EXPECT_FALSE(driverless.getTexture());
}

TEST(TextureAttribute, HoldsItsTextureAndDriver) {
    DriverFixture d;
    auto wood = d.texture("wood", "tex/wood.png");
    // The fixture and the local pointers hold references of their own, so the counts are taken
    // here and later checks compare against them instead of fixed numbers.
    const int textureRefs = wood->getReferenceCount();
    const int driverRefs = d.driver->getReferenceCount();
    {
        // The attribute lives in this inner scope, so its destructor has run by the time the
        // counts are compared again below. It must hold one reference to the texture and one to
        // the driver.
        boost::intrusive_ptr<IAttribute> a(new CTextureAttribute("t", wood, d.driver, false));
        EXPECT_EQ(wood->getReferenceCount(), textureRefs + 1);
        EXPECT_EQ(d.driver->getReferenceCount(), driverRefs + 1);
        // Setting null releases the texture at once and not just at destruction. Setting it again
        // takes exactly one new reference.
        a->setTexture(nullptr);
        EXPECT_EQ(wood->getReferenceCount(), textureRefs);
        a->setTexture(wood);
        EXPECT_EQ(wood->getReferenceCount(), textureRefs + 1);
    }
    EXPECT_EQ(wood->getReferenceCount(), textureRefs);
    EXPECT_EQ(d.driver->getReferenceCount(), driverRefs);
}

TEST(LightAttribute, TextIsLightWhileOneIsHeldAndCannotBeSet) {
    DriverFixture d;
    const auto lamp = video::CLight::allocate();
    const struct {
        const char* what;
        boost::intrusive_ptr<video::CLight> light;
        const char* text;
    } cases[] = {
        {"with light", lamp, "light"},
        {"without light", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLightAttribute a("l", c.light, d.driver, false);
        EXPECT_EQ(a.getType(), EAK_LIGHT);
        EXPECT_STREQ(a.getTypeString(), L"light");
        EXPECT_EQ(a.getLight(), c.light);
        EXPECT_EQ(a.getBool(), c.light != nullptr);
        EXPECT_EQ(a.getString(), c.text);
        EXPECT_EQ(a.getStringW(), core::stringc2stringw(c.text));
        char out[8];
        // "light" and its terminator need six of the eight bytes, so the copy is complete and
        // reports true.
        EXPECT_TRUE(a.getString(out, sizeof out));
        EXPECT_STREQ(out, c.text);
        EXPECT_FALSE(a.getTexture());
        // No text names a light, whatever the light held.
        a.setString("light");
        a.setString(L"");
        // The cast chooses the narrow overload, as a bare nullptr would fit both the narrow and
        // the wide one.
        a.setString(static_cast<const char*>(nullptr));
        EXPECT_EQ(a.getLight(), c.light);
    }
    // Unlike a texture's text, a light's text does not depend on a driver, so null is enough here.
    // Three bytes leave room for "li" and the terminator.
    CLightAttribute a("l", lamp, nullptr, false);
    char small[3];
    EXPECT_FALSE(a.getString(small, sizeof small));
    EXPECT_STREQ(small, "li");
    // Text and truth value are derived from the light held at the time of the call, so both change
    // as soon as it is cleared.
    a.setLight(nullptr);
    EXPECT_EQ(a.getString(), "");
    EXPECT_FALSE(a.getBool());
}

TEST(LightAttribute, KeepsTheLightAlive) {
    boost::intrusive_ptr<IAttribute> a;
    {
        // The local pointer goes away at the end of this scope, which leaves the attribute as the
        // light's owner.
        auto lamp = video::CLight::allocate();
        lamp->setRadius(7.f);
        a = new CLightAttribute("l", lamp, nullptr, false);
    }
    // The attribute's reference is the last one now; under AddressSanitizer a freed light shows.
    ASSERT_TRUE(a->getLight());
    // Reading back the radius set before the scope ended shows that this is the same light and not
    // a fresh default one.
    EXPECT_EQ(a->getLight()->getRadius(), 7.f);
    a->setLight(nullptr);
    EXPECT_FALSE(a->getLight());
}

TEST(TextureAndLight, OtherKindsHaveNeitherAndIgnoreTheSetters) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    const auto lamp = video::CLight::allocate();
    // An integer attribute stands for the kinds without a texture or light: the setters do
    // nothing, the getters give null, and the value 3 survives.
    CIntAttribute i("i", 3, false);
    i.setTexture(wood);
    i.setLight(lamp);
    EXPECT_FALSE(i.getTexture());
    EXPECT_FALSE(i.getLight());
    EXPECT_EQ(i.getInt(), 3);
    // Each kind ignores the other's setter.
    CTextureAttribute t("t", wood, d.driver, false);
    t.setLight(lamp);
    EXPECT_FALSE(t.getLight());
    EXPECT_EQ(t.getTexture(), wood);
    CLightAttribute l("l", lamp, d.driver, false);
    l.setTexture(wood);
    EXPECT_FALSE(l.getTexture());
    EXPECT_EQ(l.getLight(), lamp);
}

// Container families.

TEST(TextureAndLightFamilies, AddGetAndSetByNameAndIndex) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    const auto stone = d.texture("stone", nullptr);
    const auto lamp = video::CLight::allocate();
    const auto torch = video::CLight::allocate();
    // With false the set starts with no reference of its own, so the smart pointer's reference is
    // the one that keeps it alive.
    boost::intrusive_ptr<CAttributes> set(new CAttributes(d.driver, false));
    // The order of adding fixes the indices used below: "tex" is 0 and "lamp" is 1.
    set->addTexture("tex", wood, true);
    set->addLight("lamp", lamp);
    EXPECT_EQ(set->getAttributeType("tex"), EAK_TEXTURE);
    EXPECT_EQ(set->getAttributeType(1), EAK_LIGHT);
    EXPECT_STREQ(set->getAttributeTypeString("lamp"), L"light");
    EXPECT_EQ(set->getTexture("tex"), wood);
    EXPECT_EQ(set->getTexture(0), wood);
    EXPECT_EQ(set->getLight("lamp"), lamp);
    EXPECT_EQ(set->getLight(1), lamp);
    // Texts through the container use the set's driver.
    EXPECT_EQ(set->getString("tex"), "tex/wood.png;wood");
    EXPECT_EQ(set->getStringW(1), L"light");
    EXPECT_TRUE(set->getBool("lamp"));

    // The texture is set by name and the light by index, then the other way round at the second
    // pair, so both overloads run for both kinds.
    set->setAttribute("tex", stone);
    set->setAttribute(1, torch);
    EXPECT_EQ(set->getTexture("tex"), stone);
    EXPECT_EQ(set->getLight("lamp"), torch);
    set->setAttribute(0, wood);
    set->setAttribute("lamp", lamp);
    EXPECT_EQ(set->getTexture(0), wood);
    EXPECT_EQ(set->getLight(1), lamp);

    // Setting a missing name appends an attribute that carries the set's driver.
    set->setAttribute("newTex", stone);
    set->setAttribute("newLamp", torch);
    // The two original attributes and the two appended ones make four, and the calls with bad
    // indices below must leave it at that.
    EXPECT_EQ(set->getAttributeCount(), 4);
    EXPECT_EQ(set->getAttributeType("newTex"), EAK_TEXTURE);
    EXPECT_EQ(set->getString("newTex"), "<null>;stone");
    EXPECT_EQ(set->getLight("newLamp"), torch);

    // Out of range and missing names.
    set->setAttribute(9, wood);
    // Unlike a missing name, an index outside the set appends nothing, whether it is too large or
    // negative.
    set->setAttribute(-1, lamp);
    EXPECT_EQ(set->getAttributeCount(), 4);
    EXPECT_FALSE(set->getTexture("none"));
    // Index 4 is one past the last attribute at this point. The check must stay ahead of the
    // addInt below, which fills that index.
    EXPECT_FALSE(set->getTexture(4));
    EXPECT_FALSE(set->getLight("none"));
    EXPECT_FALSE(set->getLight(-1));

    // A texture or light set on another kind changes nothing, and it has none to give.
    set->addInt("count", 2);
    set->setAttribute("count", wood);
    set->setAttribute("count", lamp);
    EXPECT_EQ(set->getAttributeType("count"), EAK_INT);
    EXPECT_EQ(set->getInt("count"), 2);
    EXPECT_FALSE(set->getTexture("count"));
    EXPECT_FALSE(set->getLight("count"));
}

TEST(TextureAndLightFamilies, AddingFromText) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    iotest::LogCapture quiet;
    boost::intrusive_ptr<CAttributes> set(new CAttributes(d.driver, false));
    const struct {
        const char* name;
        const wchar_t* text;
        boost::intrusive_ptr<video::ITexture> expected;
    } textures[] = {
        {"found", L"tex/wood.png;wood", wood},
        {"empty", L"", nullptr},
        {"null", nullptr, nullptr},
        {"unknown", L"nofile.png;absent", nullptr},
    };
    for (const auto& c : textures) {
        SCOPED_TRACE(c.name);
        // The attribute is created with the texture kind even if the text is null, empty or
        // unknown. A failed lookup shows in the missing texture, not in a missing attribute.
        set->addStringAsTexture(c.name, c.text, true);
        EXPECT_EQ(set->getAttributeType(c.name), EAK_TEXTURE);
        EXPECT_EQ(set->getTexture(c.name), c.expected);
    }
    // No text names a light, so even "light" gives an attribute without one, and its own text is
    // then empty.
    set->addStringAsLight("lamp", L"light", false);
    EXPECT_EQ(set->getAttributeType("lamp"), EAK_LIGHT);
    EXPECT_FALSE(set->getLight("lamp"));
    EXPECT_EQ(set->getString("lamp"), "");

    // A set without a driver keeps the attribute but finds no texture.
    boost::intrusive_ptr<CAttributes> driverless(new CAttributes(false));
    driverless->addStringAsTexture("t", L"tex/wood.png;wood");
    EXPECT_EQ(driverless->getAttributeType("t"), EAK_TEXTURE);
    EXPECT_FALSE(driverless->getTexture("t"));
}

TEST(TextureAndLightFamilies, SetHoldsItsDriverAndStartsWithTheAskedReference) {
    DriverFixture d;
    const int driverRefs = d.driver->getReferenceCount();
    {
        // With true the set starts with a count of 1 that belongs to the caller, so it is kept in
        // a raw pointer and ended with drop(). Putting it in a smart pointer as well would add a
        // second reference and leave the set alive.
        CAttributes* counted = new CAttributes(d.driver, true);
        EXPECT_EQ(counted->getReferenceCount(), 1);
        EXPECT_EQ(d.driver->getReferenceCount(), driverRefs + 1);
        counted->drop();
    }
    EXPECT_EQ(d.driver->getReferenceCount(), driverRefs);
    boost::intrusive_ptr<CAttributes> set(new CAttributes(nullptr, false));
    // The set starts at zero and the smart pointer adds one. A null driver is accepted.
    EXPECT_EQ(set->getReferenceCount(), 1);
}

TEST(TextureAndLightFamilies, FileSystemSetsUseTheGivenDriver) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    iotest::DataFolder data;
    CVnfFileSystem fs(data.Fs());
    auto set = fs.createEmptyAttributes(d.get());
    ASSERT_TRUE(set);
    set->addStringAsTexture("t", L"tex/wood.png;wood");
    EXPECT_EQ(set->getTexture("t"), wood);
    // Without an argument the set has no driver, so the text that worked above finds nothing here.
    auto driverless = fs.createEmptyAttributes();
    driverless->addStringAsTexture("t", L"tex/wood.png;wood");
    EXPECT_FALSE(driverless->getTexture("t"));
}

// XML form.

std::vector<std::uint8_t> writeBlock(IAttributes* set) {
    boost::intrusive_ptr<BytesWriteFile> file(new BytesWriteFile);
    CXMLAttributesWriter writer(new CXMLWriter(file, false), true, nullptr);
    // EXPECT is used because the ASSERT macros return without a value on failure and do not
    // compile in a function that returns one.
    EXPECT_TRUE(writer.write(set));
    return file->bytes;
}

void readBlock(const std::vector<std::uint8_t>& bytes, IAttributes* set) {
    // The bytes are copied to a separate block, so the caller's vector stays unchanged and can be
    // read into several sets. The extra byte keeps the block non-empty for empty input and is not
    // part of the length passed on.
    auto* block = static_cast<std::uint8_t*>(::operator new(bytes.size() + 1));
    std::copy(bytes.begin(), bytes.end(), block);
    CXMLAttributesReader reader(createIXMLReader(createMemoryReadFile(block, static_cast<long>(bytes.size()), "a.xml", true)),
                                false, nullptr);
    EXPECT_TRUE(reader.read(set));
}

TEST(TextureAndLightXml, TextureComesBackAndLightIsWrittenButSkipped) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    const auto stone = d.texture("stone", nullptr);
    boost::intrusive_ptr<CAttributes> set(new CAttributes(d.driver, false));
    set->addTexture("Texture1", wood);
    set->addTexture("Texture2", stone);
    set->addTexture("None", nullptr);
    set->addLight("Lamp", video::CLight::allocate());
    // This attribute follows the light so that reading it back shows the reader carries on after
    // the element it skips.
    set->addInt("After", 4);
    const auto bytes = writeBlock(set.get());
    // The file is compared byte for byte as UTF-32 with its mark. The "<null>" of Texture2 is
    // escaped, so its separator comes right after the entity's own semicolon, as in "&gt;;stone".
    EXPECT_EQ(bytes, utf32(U"\uFEFF<?xml version=\"1.0\"?>\n"
                           U"<attributes>\n"
                           U"\t<texture name=\"Texture1\" value=\"tex/wood.png;wood\" />\n"
                           U"\t<texture name=\"Texture2\" value=\"&lt;null&gt;;stone\" />\n"
                           U"\t<texture name=\"None\" value=\"\" />\n"
                           U"\t<light name=\"Lamp\" value=\"light\" />\n"
                           U"\t<int name=\"After\" value=\"4\" />\n"
                           U"</attributes>\n"));

    boost::intrusive_ptr<CAttributes> back(new CAttributes(d.driver, false));
    readBlock(bytes, back.get());
    // Five attributes were written and four come back, since the light is left out when reading.
    EXPECT_EQ(back->getAttributeCount(), 4);
    // The second set uses the same driver, so the lookup reaches the textures registered above and
    // the pointers match.
    EXPECT_EQ(back->getTexture("Texture1"), wood);
    EXPECT_EQ(back->getTexture("Texture2"), stone);
    EXPECT_EQ(back->getAttributeType("None"), EAK_TEXTURE);
    EXPECT_FALSE(back->getTexture("None"));
    EXPECT_FALSE(back->existsAttribute("Lamp"));
    EXPECT_EQ(back->getInt("After"), 4);

    // Read into a set without driver, the texture attributes stay but hold nothing.
    boost::intrusive_ptr<CAttributes> driverless(new CAttributes(false));
    readBlock(bytes, driverless.get());
    EXPECT_EQ(driverless->getAttributeType("Texture1"), EAK_TEXTURE);
    EXPECT_FALSE(driverless->getTexture("Texture1"));
}

TEST(TextureAndLightXml, TextureElementWithoutValueHoldsNoTexture) {
    DriverFixture d;
    const auto wood = d.texture("wood", "tex/wood.png");
    boost::intrusive_ptr<CAttributes> set(new CAttributes(d.driver, false));
    // The first element lacks a value and the second a name. Neither is dropped: the first gives
    // an empty texture attribute, the second one with an empty name.
    readBlock(xmltest::encode(xmltest::u32("<attributes><texture name='t'/><texture value='wood'/></attributes>"),
                              xmltest::Enc::Bytes),
              set.get());
    EXPECT_EQ(set->getAttributeCount(), 2);
    EXPECT_EQ(set->getAttributeType("t"), EAK_TEXTURE);
    EXPECT_FALSE(set->getTexture("t"));
    EXPECT_EQ(set->getAttributeName(1), std::string());
    // The value has no semicolon, so it is looked up as a name. The attribute is reached by index
    // because it has no name of its own.
    EXPECT_EQ(set->getTexture(1), wood);
}

} // namespace
