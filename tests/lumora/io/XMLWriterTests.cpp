// The XML writer: byte-exact output, escapes, indentation and failure reporting.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "lumora/io/CXMLWriter.h"

using namespace lumora::io;
using namespace xmltest;

namespace {

// Collects what is written; can refuse writes after a byte budget or refuse flushes.
class RecordingWriteFile : public IWriteFile {
public:
    // Accepts at most what is left of the budget and stores that part, so a short write leaves its
    // beginning in bytes. With a budget of 10, writes of 4 bytes return 4, 4, 2 and then 0. A
    // negative budget means no limit and is not counted down.
    int write(const void* buffer, unsigned int size) override {
        ++writes;
        unsigned int n = size;
        if (budget >= 0) {
            n = static_cast<unsigned int>(std::min<long>(budget, size));
            budget -= n;
        }
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), b, b + n);
        return static_cast<int>(n);
    }
    bool flush() override {
        ++flushes;
        return flushWorks;
    }
    bool seek(long, bool) override { return false; }
    // Since seek refuses and writes append, the position equals the number of bytes held.
    long getPos() const override { return static_cast<long>(bytes.size()); }
    const char* getFileName() const override { return "rec.xml"; }
    const char* getFullPath() const override { return "rec.xml"; }

    std::vector<std::uint8_t> bytes;
    long budget = -1;
    bool flushWorks = true;
    int writes = 0;
    int flushes = 0;
};

// The file must stay declared before the writer, because members are initialised in that order and
// the writer is built from the file.
struct Fixture {
    boost::intrusive_ptr<RecordingWriteFile> file{new RecordingWriteFile};
    boost::intrusive_ptr<CXMLWriter> writer{new CXMLWriter(file, false)};
};

TEST(XmlWriter, HeaderNestedElementsAndLineBreaksAreByteExact) {
    Fixture f;
    EXPECT_TRUE(f.writer->writeXMLHeader());
    f.writer->writeElement(L"a", false);
    f.writer->writeLineBreak();
    f.writer->writeElement(L"b", true, L"n", L"1");
    f.writer->writeLineBreak();
    f.writer->writeClosingTag(L"a");
    EXPECT_TRUE(f.writer->writeLineBreak());
    // The newline after the header comes from writeXMLHeader itself; the other three come from
    // writeLineBreak. The tab shows b at depth 1, while the closing tag of a is written after the
    // depth has dropped back to 0.
    EXPECT_EQ(f.file->bytes, utf32(U"\uFEFF<?xml version=\"1.0\"?>\n<a>\n\t<b n=\"1\" />\n</a>\n"));
    // The mark is the bytes FF FE 00 00.
    EXPECT_EQ(f.file->bytes[0], 0xFF);
    EXPECT_EQ(f.file->bytes[1], 0xFE);
    EXPECT_EQ(f.file->bytes[2], 0x00);
    EXPECT_EQ(f.file->bytes[3], 0x00);
}

TEST(XmlWriter, ClosingTagAfterTextStaysOnTheTextLine) {
    Fixture f;
    f.writer->writeElement(L"a", false);
    f.writer->writeLineBreak();
    f.writer->writeElement(L"b", false);
    f.writer->writeText(L"x");
    f.writer->writeClosingTag(L"b");
    f.writer->writeLineBreak();
    f.writer->writeClosingTag(L"a");
    EXPECT_EQ(f.file->bytes, utf32(U"<a>\n\t<b>x</b>\n</a>"));
    // The two closing tags account for both flushes.
    EXPECT_EQ(f.file->flushes, 2);
}

TEST(XmlWriter, ValuesTextAndCommentsAreEscapedNamesAreNot) {
    Fixture f;
    // Names go out unchanged, so the caller must pass valid ones. In values the line breaks become
    // numeric references, while the apostrophe and the accented letter stay as they are.
    f.writer->writeElement(L"e&<", true, L"n>", L"&<>\"\n\r'\u00E9");
    f.writer->writeText(L"a<b");
    f.writer->writeComment(L" c&d ");
    EXPECT_EQ(f.file->bytes,
              utf32(U"<e&< n>=\"&amp;&lt;&gt;&quot;&#10;&#13;'\u00E9\" />a&lt;b<!-- c&amp;d -->"));
}

TEST(XmlWriter, PairsWithANullHalfAreSkipped) {
    Fixture f;
    // The arguments after the flag are five name and value pairs: a without value, v without name,
    // c=3, an empty pair, and e=5. A skipped pair does not end the list.
    f.writer->writeElement(L"e", true, L"a", nullptr, nullptr, L"v", L"c", L"3", nullptr, nullptr, L"e", L"5");
    EXPECT_EQ(f.file->bytes, utf32(U"<e c=\"3\" e=\"5\" />"));
}

TEST(XmlWriter, VectorFormWritesTheShorterCount) {
    Fixture f;
    f.writer->writeElement(L"e", true, {L"a", L"b", L"c"}, {L"1", L"2"});
    EXPECT_EQ(f.file->bytes, utf32(U"<e a=\"1\" b=\"2\" />"));
}

TEST(XmlWriter, NullArgumentsWriteNothing) {
    Fixture f;
    f.writer->writeElement(nullptr, true);
    f.writer->writeElement(nullptr, true, {}, {});
    f.writer->writeText(nullptr);
    f.writer->writeComment(nullptr);
    f.writer->writeClosingTag(nullptr);
    EXPECT_TRUE(f.file->bytes.empty());
}

TEST(XmlWriter, ExtraClosingTagsDriveTheDepthBelowZeroWithoutIndent) {
    Fixture f;
    // The depth goes to -1 here and back to 0 at <a>, so <b /> gets no tab. Stopping at 0 would
    // put <b /> at depth 1.
    f.writer->writeClosingTag(L"x");
    f.writer->writeElement(L"a", false);
    f.writer->writeElement(L"b", true);
    EXPECT_EQ(f.file->bytes, utf32(U"</x><a><b />"));
}

TEST(XmlWriter, WithoutAFileNothingIsWrittenAndNothingIsClaimed) {
    CXMLWriter writer(nullptr, true);
    EXPECT_FALSE(writer.writeXMLHeader());
    EXPECT_FALSE(writer.writeElement(L"a", false));
    EXPECT_FALSE(writer.writeText(L"t"));
    EXPECT_FALSE(writer.writeClosingTag(L"a"));
    EXPECT_FALSE(writer.writeLineBreak());
}

TEST(XmlWriter, AShortWriteIsReportedAndStaysReported) {
    Fixture f;
    f.file->budget = 10;
    // "<a>" is 12 bytes and only 10 reach the file.
    EXPECT_FALSE(f.writer->writeElement(L"a", false));
    // Lifting the limit lets the file accept writes again, so the failures below come from what
    // the writer remembers.
    f.file->budget = -1;
    EXPECT_FALSE(f.writer->writeLineBreak());
    EXPECT_FALSE(f.writer->writeClosingTag(L"a"));
}

TEST(XmlWriter, AFailedFlushIsReported) {
    Fixture f;
    f.file->flushWorks = false;
    // Opening an element succeeds because the broken flush only shows at the closing tag, and from
    // then on the line break reports failure too.
    EXPECT_TRUE(f.writer->writeElement(L"a", false));
    EXPECT_FALSE(f.writer->writeClosingTag(L"a"));
    EXPECT_FALSE(f.writer->writeLineBreak());
}

} // namespace
