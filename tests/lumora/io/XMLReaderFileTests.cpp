// Readers made over engine read files.
#include <gtest/gtest.h>

#include "XmlTestSupport.h"
#include "lumora/io/CMemoryReadFile.h"
#include "lumora/io/IXMLReader.h"

using namespace lumora::io;
using namespace xmltest;

namespace {

boost::intrusive_ptr<IReadFile> memoryFile(std::vector<std::uint8_t> bytes) {
    // The file gives an owned block back to the global operator delete.
    auto* block = static_cast<std::uint8_t*>(::operator new(bytes.size() + 1));
    std::copy(bytes.begin(), bytes.end(), block);
    return createMemoryReadFile(block, static_cast<long>(bytes.size()), "mem.xml", true);
}

TEST(XmlReaderFile, NullFileGivesNoReader) {
    EXPECT_FALSE(createIXMLReader(nullptr));
    EXPECT_FALSE(createIXMLReaderUTF8(nullptr));
}

TEST(XmlReaderFile, ReadersDoNotKeepTheFile) {
    auto file = memoryFile(encode(u32("<a b='c'/>"), Enc::Utf32LE));
    auto wide = createIXMLReader(file);
    // The reader reads from the file's current position, which is now the end.
    file->seek(0);
    auto narrow = createIXMLReaderUTF8(file);
    EXPECT_EQ(file->getReferenceCount(), 1);
    ASSERT_TRUE(wide);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(dump(*wide), (std::vector<std::string>{"<a b=c/>", "</a>"}));
    EXPECT_EQ(dump(*narrow), (std::vector<std::string>{"<a b=c/>", "</a>"}));
    EXPECT_EQ(wide->getSourceFormat(), EXTE_UTF32_LE);
}

TEST(XmlReaderFile, EmptyFileGivesAReaderThatReadsNothing) {
    auto reader = createIXMLReader(memoryFile({}));
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->read());
    EXPECT_EQ(reader->getNodeType(), EXNK_NONE);
}

} // namespace
