// String tables written by the writer and read back in each language: texts by packed id and by
// name, dates and amounts per language, growing table counts, damaged tables refused, and the
// text iterator over single- and two-byte texts.
#include "GameDataFolder.h"

#include "Data/BufferStream.h"
#include "Data/DataStream.h"
#include "Data/StringIterator.h"
#include "Data/StringMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace gd = vntools::gamedata;

namespace {

// Takes the bytes by value because the stream needs writable memory. Both are gone on return,
// while the tests read texts afterwards, so the manager cannot rely on pointers into them.
bool LoadFrom(StringMgr& strings, TypeLanguage language, std::string bytes)
{
    BufferStream buffer(1, static_cast<int>(bytes.size()), bytes.data());
    DataStream in(buffer, DataStream::kLittleEndian);
    return strings.LoadTables(language, in);
}

// Tables 0..count-1, table t holding strings "s0".. with texts "t<t>_<i>".
std::vector<gd::Table> Numbered(int count, int strings)
{
    std::vector<gd::Table> tables;
    for (int t = 0; t < count; ++t) {
        // With one digit these names are six bytes long. The patch offsets in
        // DamagedTablesAreRefusedWhole count on that.
        gd::Table table{"table" + std::to_string(t), {}};
        for (int i = 0; i < strings; ++i)
            table.texts.push_back({"s" + std::to_string(i), "t" + std::to_string(t) + "_" + std::to_string(i)});
        tables.push_back(table);
    }
    return tables;
}

TEST(StringMgr, EveryLanguageOfTheStartupDataReadsBackThroughItsStorage)
{
    gametest::GameDataFolder folder;
    ASSERT_TRUE(folder.WriteGameData(gd::DefaultGameData()));
    ASSERT_TRUE(FileManager::Init());
    StringMgr strings;
    EXPECT_EQ(StringMgr::Get(), &strings);
    // LANGUAGE_COUNT stands for "no language loaded", both before the first load and after a
    // failed one.
    EXPECT_EQ(strings.getCurrentLanguage(), LANGUAGE_COUNT);
    struct Case {
        TypeLanguage language;
        char const* code;
    };
    // English is stored compressed, French soft hashed, German plain.
    for (Case const& c : {Case{LANGUAGE_EN, "en"}, Case{LANGUAGE_FR, "fr"}, Case{LANGUAGE_DE, "de"}}) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(strings.SetLanguage(c.language)) << strings.LastError();
        EXPECT_EQ(strings.getCurrentLanguage(), c.language);
        // The expected texts come from the same defaults the folder was written from, so the
        // comparison covers the whole way through storage and back.
        std::vector<gd::Table> const expected = gd::DefaultStringTables(c.code);
        ASSERT_EQ(strings.GetTableCount(), static_cast<int>(expected.size()));
        for (std::size_t t = 0; t < expected.size(); ++t) {
            EXPECT_EQ(strings.GetNumberOfStrings(static_cast<int>(t)), static_cast<int>(expected[t].texts.size()));
            for (std::size_t i = 0; i < expected[t].texts.size(); ++i) {
                // A packed id holds the table in the upper 16 bits and the string in the lower:
                // table 2, string 3 is 131075.
                int const id = static_cast<int>(t << 16 | i);
                EXPECT_EQ(std::string(strings.GetString(id)), expected[t].texts[i].text);
                EXPECT_EQ(std::string(strings.GetString(expected[t].name.c_str(), expected[t].texts[i].name.c_str())),
                          expected[t].texts[i].text);
            }
        }
    }
    // A failed switch does not keep the language before it: the German tables loaded last are
    // dropped, the count goes to -1 and the language back to LANGUAGE_COUNT.
    EXPECT_FALSE(strings.SetLanguage(LANGUAGE_RU));
    EXPECT_EQ(strings.LastError(), "the string table \"text_ru_lang\" is not in the resource table");
    EXPECT_EQ(strings.getCurrentLanguage(), LANGUAGE_COUNT);
    EXPECT_EQ(strings.GetTableCount(), -1);
}

TEST(StringMgr, PackedIdsAndNamesFindTheirTexts)
{
    StringMgr strings;
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_EN, gd::StringTables(Numbered(5, 9))));
    // 3 * 65536 + 7 = 196615 is the packed form of table 3, string 7, the same text the
    // two-argument call finds.
    EXPECT_STREQ(strings.GetString(3 * 65536 + 7), "t3_7");
    EXPECT_STREQ(strings.GetString(3, 7), "t3_7");
    EXPECT_STREQ(strings.GetString(2, "S4"), "t2_4") << "names compare without letter case";
    // A lookup by name gives null when nothing matches, unlike the lookup by id further down,
    // which gives an empty text. Callers that use names have to check.
    EXPECT_EQ(strings.GetString(2, "nothing"), nullptr);
    EXPECT_EQ(strings.GetString("nothing", "s1"), nullptr);
    // The prefix "str_" may be present or absent, and letter case does not matter, so both
    // spellings find table 4.
    EXPECT_EQ(strings.GetTableIndex("str_TABLE4"), 4);
    EXPECT_EQ(strings.GetTableIndex("table4"), 4);
    EXPECT_EQ(strings.GetTableIndex("str_none"), -1);
    EXPECT_STREQ(strings.GetString("str_table1", "s8"), "t1_8");
    // Outside the loaded tables: an empty text rather than a read past them.
    EXPECT_STREQ(strings.GetString(9 * 65536), "");
    // Each table has strings 0 to 8, so 9 is the first index past the end. In -1 all bits are set,
    // which puts both halves out of range.
    EXPECT_STREQ(strings.GetString(1 * 65536 + 9), "");
    EXPECT_STREQ(strings.GetString(-1), "");
}

TEST(StringMgr, ATwoByteTextOfOddLengthEndsInsideItsTable)
{
    // FF FE, 'A' 0, 'B': walked a byte pair at a time, the last pair is 'B' and the terminator.
    StringMgr strings;
    // The literal is split after FE because 'A' would otherwise be read as another hex digit of
    // the escape. The length 5 is given because the text contains a zero byte that would end it
    // early.
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_EN,
                         gd::StringTables({{"wide", {{"odd", std::string("\xFF\xFE" "A\x00" "B", 5)}}}})));
    char const* text = strings.GetString(0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(StringIterator::Length(text), 2);
    // Searching for a character that is not there walks the whole text, so this, like Length,
    // depends on the walk finding its end.
    EXPECT_EQ(StringIterator::StrChr(text, 'z'), nullptr);
}

TEST(StringMgr, FirstStringOfANameWins)
{
    StringMgr strings;
    // "dup" and "DUP" are one name, since case is ignored. The later string keeps its place and
    // can still be reached by its id, 2.
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_EN,
                         gd::StringTables({{"menu", {{"dup", "first"}, {"other", "x"}, {"DUP", "second"}}}})));
    EXPECT_STREQ(strings.GetString("menu", "dup"), "first");
    EXPECT_STREQ(strings.GetString(2), "second");
}

TEST(StringMgr, ALaterLanguageMayHaveMoreTablesThanTheFirst)
{
    StringMgr strings;
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_EN, gd::StringTables(Numbered(2, 3))));
    // The second load replaces the first in the same manager. Going from 2 to 7 tables, it needs
    // room that the first language did not; table 6 is the last one added.
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_FR, gd::StringTables(Numbered(7, 3))));
    EXPECT_EQ(strings.GetTableCount(), 7);
    EXPECT_STREQ(strings.GetString(6 * 65536 + 2), "t6_2");
    EXPECT_EQ(strings.getCurrentLanguage(), LANGUAGE_FR);
}

TEST(StringMgr, DamagedTablesAreRefusedWhole)
{
    // The offsets used below fit this shape alone: 4 bytes of table count and three 12-byte
    // headers put the first body at 4 + 36 = 40. Another number of tables or longer names would
    // move them.
    std::string const good = gd::StringTables(Numbered(3, 4));
    auto patched = [&](std::size_t at, std::string const& bytes) {
        std::string s = good;
        // Replaces as many bytes as it inserts, so the size stays the same and everything behind
        // the patch keeps its offset.
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // The first header: count at 4, name length at 8, name at 10 ("table0"); bodies follow
    // the three headers (each 4 + 2 + 6 bytes) at 40.
    struct Case {
        char const* name;
        std::string bytes;
    };
    // Numbers are little endian: 00 00 10 00 is a count of 1048576 tables, 40 00 a name of 64
    // bytes, FF 7F an offset of 32767. Each is far beyond what the data holds, so a reader that
    // believed it would leave the data or allocate for tables that are not there.
    Case const cases[] = {
        {"empty", ""},
        {"cut in the headers", good.substr(0, 20)},
        {"cut in a body", good.substr(0, good.size() - 5)},
        {"negative table count", patched(0, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"huge table count", patched(0, std::string("\x00\x00\x10\x00", 4))},
        {"negative string count", patched(4, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"table name longer than 31 bytes", patched(8, std::string("\x40\x00", 2))},
        {"names size past the end", patched(40, std::string("\x00\x00\x00\x70", 4))},
        {"name offset outside its block", patched(48, std::string("\xFF\x7F", 2))},
        {"text longer than its block", patched(40 + 8 + 8 + 12, std::string("\x50\x00", 2))},
    };
    for (Case const& c : cases) {
        // A new manager for each case, so no result can come from the case before.
        StringMgr strings;
        EXPECT_FALSE(LoadFrom(strings, LANGUAGE_EN, c.bytes)) << c.name;
        EXPECT_EQ(strings.GetTableCount(), -1) << c.name;
        EXPECT_STREQ(strings.GetString(0), "") << c.name;
    }
    StringMgr strings;
    // The unpatched bytes load, which shows that the refusals above come from the damage and not
    // from the base data.
    EXPECT_TRUE(LoadFrom(strings, LANGUAGE_EN, good));
}

TEST(StringMgr, AmountsPerLanguage)
{
    struct Case {
        TypeLanguage language;
        int value;
        bool nbsp, currency;
        char const* expected;
    };
    // Grouping starts at a different size per language: Italian groups 1234, Spanish leaves 5000
    // whole but groups 12345, Russian starts at 10000. The nbsp flag matters where a space is
    // written, between groups or before the sign, and puts the HTML entity there. Korean shows no
    // currency sign even when asked for one.
    Case const cases[] = {
        {LANGUAGE_EN, 1234567, false, true, "$1,234,567"},
        {LANGUAGE_DE, 1234567, false, true, "1.234.567 $"},
        {LANGUAGE_FR, 1234567, false, true, "1 234 567 $"},
        {LANGUAGE_FR, 1234567, true, true, "1&nbsp;234&nbsp;567&nbsp;$"},
        {LANGUAGE_FR, 5000, false, false, "5000"},
        {LANGUAGE_SP, 5000, false, true, "$5000"},
        {LANGUAGE_SP, 12345, true, false, "12&nbsp;345"},
        {LANGUAGE_IT, 1234, false, true, "1 234 $"},
        {LANGUAGE_IT, 1234, true, false, "1&nbsp;234"},
        {LANGUAGE_RU, 9999, false, false, "9999"},
        {LANGUAGE_RU, 10000, false, true, "10.000 $"},
        {LANGUAGE_BR, 1000, false, true, "$1.000"},
        {LANGUAGE_JP, 1000, false, true, "1,000 $"},
        {LANGUAGE_KO, 1000, false, true, "1,000"},
        {LANGUAGE_CN, 0, false, false, "0"},
        {LANGUAGE_EN, 999, false, false, "999"},
        {LANGUAGE_EN, 1000, false, false, "1,000"},
        {LANGUAGE_EN, -1234, false, false, "-1,234"},
    };
    StringMgr strings;
    for (Case const& c : cases) {
        // A set without tables is enough: loading it still sets the language, and the formatting
        // of numbers depends on that.
        ASSERT_TRUE(LoadFrom(strings, c.language, gd::StringTables({})));
        EXPECT_STREQ(strings.formatAmount(c.value, c.nbsp, c.currency), c.expected)
            << LANGUAGE_NAMES[c.language] << " " << c.value;
    }
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_EN, gd::StringTables({})));
    // Missing decimals are filled with zeros, so 2.5 with two decimals gives "2.50". Both values
    // used here are exact in binary, which keeps rounding out of the expected texts.
    EXPECT_STREQ(strings.formatFloatAmount(2.5f, 2, false, false), "2.50");
    EXPECT_STREQ(strings.formatFloatAmount(1234.125f, 5, false, false), "1,234.125") << "at most three decimals";
    ASSERT_TRUE(LoadFrom(strings, LANGUAGE_DE, gd::StringTables({})));
    // German swaps the two marks: a comma before the decimals, a point between groups.
    EXPECT_STREQ(strings.formatFloatAmount(2.5f, 2, false, false), "2,50");
}

TEST(StringMgr, DatesPerLanguage)
{
    char const* oldTz = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer from getenv. The pointer
    // itself is used later only to tell an unset variable from an empty one.
    std::string const saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ. Without a fixed zone, a local date could fall on
    // the day before or after.
    tzset();
    // 2011-03-04 05:06:07 UTC.
    unsigned const when = 1299215167u;
    struct Case {
        TypeLanguage language;
        char const* expected;
    };
    Case const cases[] = {
        {LANGUAGE_EN, "03/04/2011"}, {LANGUAGE_DE, "04.03.2011"}, {LANGUAGE_BR, "04.03.2011"},
        {LANGUAGE_RU, "04.03.2011"}, {LANGUAGE_FR, "04/03/2011"}, {LANGUAGE_IT, "04/03/2011"},
        {LANGUAGE_SP, "04/03/2011"}, {LANGUAGE_JP, "2011.03.04"}, {LANGUAGE_KO, "2011.03.04"},
        {LANGUAGE_CN, "2011.03.04"},
    };
    StringMgr strings;
    for (Case const& c : cases) {
        ASSERT_TRUE(LoadFrom(strings, c.language, gd::StringTables({})));
        EXPECT_STREQ(strings.formatDate(when, false), c.expected) << LANGUAGE_NAMES[c.language];
    }
    // Uses the language the loop loaded last, Chinese, so reordering the cases would change the
    // date part expected here.
    EXPECT_STREQ(strings.formatDate(when, true), "2011.03.04 05:06:07");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Needed again after the restore, so that tests running later in this process see the former
    // zone.
    tzset();
}

TEST(StringMgr, ShortStringsAndReversal)
{
    char out[32];
    // The numbers are the length of the ending and the longest result: 6 - 3 = 3 characters are
    // kept before the dots. A text that fits, like "abc", is copied without an ending.
    StringMgr::CreateShortString(out, "abcdefghij", "...", 3, 6);
    EXPECT_STREQ(out, "abc...");
    StringMgr::CreateShortString(out, "abc", "...", 3, 6);
    EXPECT_STREQ(out, "abc");
    // An array and not a pointer to a literal, because the call writes into the text.
    char text[] = "abcdefghij";
    // The limit 5 less the ending's 2 leaves "abc". The result is not the new length, which is 5:
    // it is 2 for the shortened text, and 3 for the one left as it was.
    EXPECT_EQ(StringMgr::CreateShortStringInPlace(text, "..", 2, 5), 2);
    EXPECT_STREQ(text, "abc..");
    char same[] = "abc";
    EXPECT_EQ(StringMgr::CreateShortStringInPlace(same, "..", 2, 5), 3);
    char word[] = "stressed";
    // Reverses the text in place and returns its length.
    EXPECT_EQ(StringMgr::strRev(word), 8);
    EXPECT_STREQ(word, "desserts");
}

TEST(StringIterator, SingleAndTwoByteTexts)
{
    EXPECT_FALSE(StringIterator::IsUnicode("ab"));
    EXPECT_EQ(StringIterator::Length("hello"), 5);
    char const single[] = "h\xe9!";
    StringIterator it(single, false);
    EXPECT_EQ(*it, 'h');
    it++;
    // 0xE9 is 233; read through a signed char it would come out negative and not match.
    EXPECT_EQ(*it, 0xE9) << "bytes read unsigned";

    // FF FE, then 'A', 0x263A, 'b' with a high byte of 2 (reads as the low byte), end.
    char const wide[] = "\xFF\xFE" "A\x00" "\x3A\x26" "b\x02" "\x00\x00";
    EXPECT_TRUE(StringIterator::IsUnicode(wide));
    EXPECT_EQ(StringIterator::Start(wide), wide + 2);
    // The mark decides here, although the flag says false: steps of two bytes, starting behind the
    // mark at position 2.
    StringIterator w(wide, false);
    EXPECT_EQ(w.Step(), 2);
    EXPECT_EQ(w.Position(), 2);
    EXPECT_EQ(*w, 'A');
    w++;
    EXPECT_EQ(*w, 0x263A);
    w++;
    EXPECT_EQ(*w, 'b');
    // The mark and the terminator are not counted, which leaves three characters.
    EXPECT_EQ(StringIterator::Length(wide), 3);
    // The result points into the text itself, mark included: 2 bytes of mark and 2 for 'A' put the
    // match at 4.
    EXPECT_EQ(StringIterator::StrChr(wide, 0x263A), wide + 4);
    EXPECT_EQ(StringIterator::StrChr(wide, 'z'), nullptr);
    char const abc[] = "abc";
    EXPECT_EQ(StringIterator::StrChr(abc, 'c'), abc + 2);
    // Two-byte without a mark: the position stays at the start.
    char const bare[] = "x\x00" "\x00\x00";
    // With no mark to go by, the flag true is what makes the iterator read pairs.
    StringIterator b(bare, true);
    EXPECT_EQ(b.Position(), 0);
    EXPECT_EQ(*b, 'x');
}

} // namespace
