#include <gtest/gtest.h>

#include <string>

#include <tinyxml.h>

#include "audex/files/AudexSoundPackXML.h"
#include "audex/files/FileSystemInterface.h"
#include "audex/files/XmlParse.h"
#include "support/GuardedBytes.h"
#include "support/TempDir.h"

using namespace audex;

namespace {

// Lead bytes announcing sequences of two to four bytes (and the bytes past the range).
constexpr unsigned char kLeadBytes[] = {0xC2, 0xDD, 0xDF, 0xE0, 0xEF, 0xF0, 0xF4, 0xF7, 0xFF};

// Texts that end in a lead byte, after a declaration and in the middle of other constructs.
char const* const kFronts[] = {"<?xml><s>", "<?xml version=\"1.0\"?><soundpack>", "<?xml", "<a b=\"", ""};

std::string EndsIn(std::string const& front, unsigned char lead) { return front + static_cast<char>(lead); }

std::string Trace(std::string const& front, unsigned char lead) { return front + " + " + std::to_string(lead); }

} // namespace

// The fault itself: the library reads past the terminating NUL of a text that ends in a lead
// byte. The text and its NUL end right before a page that faults when read.
TEST(XmlParseDeathTest, LibraryReadsPastATextEndingInALeadByte)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vntest::GuardedBytes input(EndsIn("<?xml><s>", 0xDD) + '\0');
    EXPECT_DEATH(
        {
            TiXmlDocument doc;
            doc.Parse(input.Data(), nullptr, TIXML_ENCODING_UNKNOWN);
        },
        "");
}

// The padding ParseXml adds is enough: the library stops inside it whatever the last byte
// (with any less, this faults on the protected page).
TEST(XmlParse, PaddingStopsTheLibrary)
{
    for (char const* front : kFronts) {
        for (unsigned char lead : kLeadBytes) {
            SCOPED_TRACE(Trace(front, lead));
            vntest::GuardedBytes input(EndsIn(front, lead) + std::string(kXmlTextPadding, '\0'));
            TiXmlDocument doc;
            doc.Parse(input.Data(), nullptr, TIXML_ENCODING_UNKNOWN);
        }
    }
}

// ParseXml reads nothing past its input, here right before a protected page.
TEST(XmlParse, NothingPastTheTextIsRead)
{
    for (char const* front : kFronts) {
        for (unsigned char lead : kLeadBytes) {
            SCOPED_TRACE(Trace(front, lead));
            vntest::GuardedBytes input(EndsIn(front, lead));
            TiXmlDocument doc;
            ParseXml(doc, input.Data(), input.Size());
            // None of these is a document with a closed root element.
            EXPECT_TRUE(doc.Error() || doc.RootElement() == nullptr || doc.RootElement()->NoChildren());
        }
    }
}

TEST(XmlParse, WholeDocumentsParse)
{
    vntest::GuardedBytes input("<?xml version=\"1.0\"?><soundpack a=\"\xC3\xA9\"><s/></soundpack>");
    TiXmlDocument doc;
    ASSERT_TRUE(ParseXml(doc, input.Data(), input.Size()));
    ASSERT_NE(doc.RootElement(), nullptr);
    EXPECT_STREQ(doc.RootElement()->Value(), "soundpack");
    EXPECT_STREQ(doc.RootElement()->Attribute("a"), "\xC3\xA9");
    // An empty text, read from nowhere, is an error and not a fault.
    TiXmlDocument empty;
    EXPECT_FALSE(ParseXml(empty, nullptr, 0));
    // A NUL inside ends the text, as it would for the library.
    std::string const cut("<soundpack/>\0<x", 15);
    vntest::GuardedBytes withNul(cut);
    TiXmlDocument first;
    ASSERT_TRUE(ParseXml(first, withNul.Data(), withNul.Size()));
    EXPECT_STREQ(first.RootElement()->Value(), "soundpack");
}

// The soundpack reader, the one reader over TinyXML, hands its file through ParseXml: a file
// ending in a lead byte is refused without a read past the file's bytes.
TEST(XmlParse, SoundpackEndingInALeadByteIsRefused)
{
    vntest::TempDir dir;
    FileSystemVNF fs;
    FileSystemInterface::SetInstance(&fs);
    fs.PushDirectory((dir.Path() + "/").c_str());
    for (unsigned char lead : kLeadBytes) {
        for (char const* front : {"<?xml><s>", "<?xml version=\"1.0\"?><soundpack><sounds size=\"1\">"}) {
            SCOPED_TRACE(Trace(front, lead));
            dir.Write("pack.xml", EndsIn(front, lead));
            AudexSoundPackXML pack;
            EXPECT_EQ(pack.LoadXML("pack.xml"), 0);
            EXPECT_EQ(pack.SoundCount(), 0);
        }
    }
    FileSystemInterface::SetInstance(nullptr);
}
