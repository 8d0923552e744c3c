/*
 * Loads movies built from tags and checks what they register by number and by name: definitions,
 * fonts, exports, imports, frame labels and script tables. Import tests first write the source
 * movie into the fixture's folder, then load a second movie that names it, so the file has to
 * exist before that load. Failures are mostly checked through the exact lines the host logs. A
 * small suite at the end tests, without a fixture, which movie urls are accepted at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MovieFixture.h"
#include "swfwriter/AbcWriter.h"
#include "vecta/core/CastTo.h"
#include "vecta/display/Root.h"
#include "vecta/script/Player.h"
#include "vecta/swf/MovieLibrary.h"
#include "vecta/swf/SpriteDefinition.h"
#include "vecta/text/Font.h"

using namespace vecta;
using namespace swfwriter;

namespace {

class DictionaryTest : public vectatest::MovieFixture {
protected:
    void writeMovie(std::string const& name, Bytes const& tags)
    {
        Bytes file = swf(tags);
        // The string is built from iterators, not from a C string, because movie bytes contain
        // zeros that would otherwise cut the file short.
        dir.Write(name, std::string(file.begin(), file.end()));
    }
};

Bytes shape(std::uint16_t id)
{
    return defineShape(id, {0, 200, 0, 100});
}

TEST_F(DictionaryTest, SecondDefinitionOfAnIdWins)
{
    // The sprite and the shape share id 1. The null cast shows that the sprite was replaced, as
    // the later shape is no SpriteDefinition.
    auto movie = load(swf(concat({defineSprite(1, 1, concat({showFrame(), endTag()})), shape(1), endTag()})));
    CharacterDef* found = movie->getCharacterDef(1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(castTo<SpriteDefinition>(found), nullptr);
    EXPECT_EQ(movie->getCharacterDef(2), nullptr);
}

TEST_F(DictionaryTest, ExportNamesIgnoreCaseAndTheLaterDefinitionWins)
{
    // The two names differ only in case, so they make one entry, and that entry points to
    // definition 2.
    auto movie = load(swf(concat({shape(1), shape(2), exportAssets({{1, "Button"}, {2, "BUTTON"}}), endTag()})));
    EXPECT_EQ(movie->getExportCount(), 1);
    EXPECT_EQ(movie->getExportedResource("button"), movie->getCharacterDef(2));
    EXPECT_EQ(movie->getExportedResource("other"), nullptr);
}

TEST_F(DictionaryTest, ExportOfAnUndefinedIdIsReported)
{
    auto movie = load(swf(concat({exportAssets({{9, "Ghost"}}), endTag()})));
    EXPECT_TRUE(logged("export error: don't know how to export resource 'Ghost'\n"));
    EXPECT_EQ(movie->getExportCount(), 0);
}

TEST_F(DictionaryTest, FontIsExportedBeforeAnotherDefinitionOfTheSameId)
{
    // A shape and a font can hold the same id side by side, and the export must pick the font
    // although the shape was defined first.
    auto movie = load(swf(concat({shape(3), defineFont2(3, "Sans", false, false), exportAssets({{3, "Face"}}), endTag()})));
    EXPECT_NE(castTo<Font>(movie->getExportedResource("face")), nullptr);
    EXPECT_EQ(movie->getExportedResource("face"), movie->getFont(3));
}

TEST_F(DictionaryTest, FrameLabelsIgnoreCaseAndTheLaterFrameWins)
{
    Bytes frames;
    // A label comes before the showFrame that closes its frame, so "Intro" names frames 3 and 7,
    // counted from 0, and the lookup has to give 7.
    for (int i = 0; i < 8; ++i) {
        if (i == 3 || i == 7)
            frames = concat({frames, frameLabel("Intro")});
        frames = concat({frames, showFrame()});
    }
    auto movie = load(swf(concat({frames, endTag()}), false, 8));
    int frame = -1;
    movie->addFrameName("early"); // the loading frame is 8 now
    EXPECT_TRUE(movie->getLabeledFrame("intro", &frame));
    EXPECT_EQ(frame, 7);
    // A caller that only asks whether the label exists may pass null for the frame.
    EXPECT_TRUE(movie->getLabeledFrame("EARLY", nullptr));
    EXPECT_EQ(host.errorCount(), 0);

    auto plain = load(swf(endTag()));
    EXPECT_FALSE(plain->getLabeledFrame("intro", &frame));
}

TEST_F(DictionaryTest, ImportSourcesAreVisitedOnceRegardlessOfCase)
{
    struct Visitor : MovieDefinition::ImportVisitor {
        std::vector<std::string> urls;
        void visit(char const* url) override { urls.push_back(url); }
    } visitor;
    auto movie = load(swf(endTag()));
    // The first two imports name one file in different case, so a visitor sees it once, under the
    // spelling added first, while both character ids stay in the table.
    movie->addImport("lib.swf", 1, "a");
    movie->addImport("LIB.swf", 2, "b");
    movie->addImport("other.swf", 3, "c");
    movie->visitImportedMovies(&visitor);
    EXPECT_EQ(visitor.urls, (std::vector<std::string>{"lib.swf", "other.swf"}));
    EXPECT_TRUE(movie->inImportTable(2));
    EXPECT_FALSE(movie->inImportTable(4));
}

TEST_F(DictionaryTest, ImportTakesTheDefinitionsAnotherMovieExports)
{
    writeMovie("lib.swf", concat({shape(1), defineFont2(2, "Sans", true, false), exportAssets({{1, "Box"}, {2, "Face"}}), endTag()}));
    // Export names match in any case, so "box" finds "Box". The name without an export leaves id
    // 12 undefined, yet it still counts as one of the 3 imports and is not logged.
    Bytes mainFile = swf(concat({importAssets("lib.swf", {{10, "box"}, {11, "Face"}, {12, "Missing"}}), endTag()}));
    auto movie = load(mainFile);
    smart_ptr<MovieDefImpl> lib = createMovie(player.get_ptr(), "lib.swf");
    ASSERT_TRUE(lib);
    // The pointers are equal because an import shares the source movie's definitions instead of
    // copying them.
    EXPECT_EQ(movie->getCharacterDef(10), lib->getCharacterDef(1));
    EXPECT_EQ(movie->getFont(11), lib->getFont(2));
    EXPECT_EQ(movie->getCharacterDef(12), nullptr);
    EXPECT_EQ(movie->getImportCount(), 3);
    EXPECT_EQ(host.lines.size(), 0u);
    // The library kept the source: loading it again gives the same definition.
    EXPECT_EQ(createMovie(player.get_ptr(), "lib.swf"), lib);
}

// The player's library: one file under two spellings is read once; what cannot be read is
// logged and gives nothing; loadFile makes a root of the movie.
TEST_F(DictionaryTest, PlayersCreateMoviesOnceAndSayWhyNot)
{
    writeMovie("Menu.swf", concat({shape(1), endTag()}));
    int opens = 0;
    // The original opener is copied first so that the counting one can pass each request on; files
    // still open as before while opens counts the real reads.
    auto opener = host.fileOpener;
    host.fileOpener = [&](char const* path, char const* mode) {
        ++opens;
        return opener(path, mode);
    };
    smart_ptr<MovieDefImpl> first = player->createMovie("Menu.swf");
    ASSERT_TRUE(first);
    EXPECT_EQ(player->createMovie("menu.SWF"), first);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(host.errorCount(), 0);

    EXPECT_FALSE(player->createMovie("missing.swf"));
    EXPECT_TRUE(logged("error: file opener can't open 'missing.swf'\n"));

    smart_ptr<Root> root = player->loadFile("MENU.swf");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getMovieDefinition(), first.get_ptr());
    EXPECT_NE(root->getRootMovie(), nullptr);
    // Besides the host's log, loadFile writes to the standard error stream, so that has to be
    // captured around the call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(player->loadFile("missing.swf"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: can't create a movie from 'missing.swf'\n");
    root = nullptr;

    // Without a host there is nothing to open files with, and createMovie must return nothing
    // instead of failing hard. The host is put back afterwards because the fixture still needs it
    // for its teardown.
    vecta::setHostInterface(nullptr);
    EXPECT_FALSE(player->createMovie("other.swf"));
    vecta::setHostInterface(&host);
}

TEST_F(DictionaryTest, ImportRetriesInTheWorkingFolder)
{
    writeMovie("menus/lib.swf", concat({shape(1), exportAssets({{1, "Box"}}), endTag()}));
    // The url has no folder, so the first attempt finds nothing; the second puts the working
    // folder in front, "menus/" and "lib.swf", which is the file written above. The folder needs
    // its closing slash.
    player->setWorkdir("menus/");
    auto movie = load(swf(concat({importAssets("lib.swf", {{5, "Box"}}), endTag()})));
    EXPECT_NE(movie->getCharacterDef(5), nullptr);
}

TEST_F(DictionaryTest, ImportFromAMissingOrUnsafeSourceImportsNothing)
{
    // The first source is merely absent, while the others leave the data folder: by climbing at
    // once, by an absolute path, or by stepping up twice after one folder down. Each must be
    // reported once and leave id 5 undefined.
    for (char const* url : {"missing.swf", "../outside.swf", "/etc/passwd", "a/../../b.swf"}) {
        host.lines.clear();
        auto movie = load(swf(concat({importAssets(url, {{5, "Box"}}), endTag()})));
        EXPECT_EQ(movie->getCharacterDef(5), nullptr);
        EXPECT_EQ(countLogged("can't import movie from url " + std::string(url) + "\n"), 1) << url;
    }
}

TEST_F(DictionaryTest, MovieImportingItselfStops)
{
    // The import tag comes first, so the movie asks for itself while it is still being read.
    // Loading must end with an error instead of recursing, and the tags after the import must
    // still be read.
    writeMovie("self.swf", concat({importAssets("self.swf", {{5, "Box"}}), shape(1), exportAssets({{1, "Box"}}), endTag()}));
    smart_ptr<MovieDefImpl> movie = createMovie(player.get_ptr(), "self.swf");
    ASSERT_TRUE(movie);
    EXPECT_NE(movie->getCharacterDef(1), nullptr);
    EXPECT_GE(host.errorCount(), 1);
}

TEST_F(DictionaryTest, ScriptBlockTablesAndFileAttributes)
{
    Bytes debug(16);
    // The bytes run from 1 to 16, so checking the first and the last shows that the whole id was
    // kept in order.
    for (int i = 0; i < 16; ++i)
        debug[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
    // The attributes 0x18 combine the bits 0x10 and 0x08, for metadata and ActionScript 3. The
    // debugger, tab index and protect tags have no checks of their own; they are here to be
    // accepted without a log line.
    auto movie = load(swf(concat({fileAttributes(0x18), debugId(debug), symbolClass({{4, "Menu"}, {0, "Main"}}),
                                  doABC(1, "frame1", writeAbc(AbcBlock{})),
                                  sceneAndFrameLabelData({{0, "Scene 1"}}, {{2, "outro"}}), metadata("<rdf/>"),
                                  enableDebugger(58, "pw"), enableDebugger(64, "pw"), setTabIndex(1, 2), protect(),
                                  endTag()})));
    EXPECT_TRUE(movie->mHasMetadata);
    EXPECT_TRUE(movie->mUsesActionScript3);
    EXPECT_EQ(movie->getDebugId()[0], 1);
    EXPECT_EQ(movie->getDebugId()[15], 16);
    ASSERT_NE(movie->getSymbolClass(4), nullptr);
    EXPECT_STREQ(movie->getSymbolClass(4)->c_str(), "Menu");
    EXPECT_EQ(movie->getSymbolClass(5), nullptr);
    EXPECT_STREQ(movie->getAbcName().c_str(), "frame1");
    EXPECT_NE(movie->getAbc(), nullptr);
    ASSERT_NE(movie->getScene(0), nullptr);
    EXPECT_STREQ(movie->getScene(0)->c_str(), "Scene 1");
    ASSERT_NE(movie->getFrameLabel(2), nullptr);
    EXPECT_STREQ(movie->getFrameLabel(2)->c_str(), "outro");
    EXPECT_EQ(host.lines.size(), 0u);
}

TEST_F(DictionaryTest, FontTagsReachTheirFont)
{
    // The first info tag replaces the font's name and style: "Sans", bold and italic, becomes
    // "Serif", bold only. The other two name ids 2 and 3, which have no font, so each logs its own
    // message and creates nothing.
    auto movie = load(swf(concat({defineFont2(1, "Sans", true, true), defineFontInfo(13, 1, "Serif", true, false),
                                  defineFontInfo(62, 2, "Nowhere", false, false), tag(73, Bytes{3, 0, 0}),
                                  endTag()})));
    Font* font = movie->getFont(1);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->getName().c_str(), "Serif");
    EXPECT_TRUE(font->isBold());
    EXPECT_FALSE(font->isItalic());
    EXPECT_TRUE(logged("define_font_info_loader: can't find font w/ id 2\n"));
    EXPECT_TRUE(logged("define_font_alignzones: can't find font w/ id 3\n"));
    EXPECT_EQ(movie->getFont(2), nullptr);
}

TEST_F(DictionaryTest, FontNameRenamesAndClearsTheStyle)
{
    auto movie = load(swf(concat({defineFont2(1, "Sans", true, true), defineFontName(1, "Vexmoor Sans", "(c)"),
                                  defineFontName(9, "Nobody", ""), endTag()})));
    Font* font = movie->getFont(1);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->getName().c_str(), "Vexmoor Sans");
    // The hash must follow the new name and ignore case, since names are looked up without regard
    // to case.
    EXPECT_EQ(font->getName().getHash(), String("vexmoor sans").getHash());
    EXPECT_FALSE(font->isBold());
    EXPECT_FALSE(font->isItalic());
    // The name tag for id 9 finds no font and is passed over in silence, unlike the info tag in
    // the test above.
    EXPECT_EQ(host.lines.size(), 0u);
    array<Font*> owned;
    movie->get_owned_fonts(&owned);
    ASSERT_EQ(owned.size(), 1);
    EXPECT_EQ(owned[0], font);
}

TEST_F(DictionaryTest, TagsNamingTheWrongKindChangeNothing)
{
    // The first three tags after the shape refer to id 1, which exists but is of the wrong kind,
    // and are ignored without a message. Only the last one, for the undefined id 8, is logged,
    // which makes the error count 1.
    auto movie = load(swf(concat({shape(1), tag(17, Bytes{1, 0, 5, 5}), videoFrame(1, 0, Bytes(4, 0)),
                                  csmTextSettings(1), csmTextSettings(8), endTag()})));
    EXPECT_NE(movie->getCharacterDef(1), nullptr);
    EXPECT_EQ(host.errorCount(), 1);
    EXPECT_TRUE(logged("define_csm_textsetting_loader: can't find text w/ id 8\n"));
}

} // namespace

namespace {

TEST(MovieUrlTest, OnlyRelativeUrlsInsideTheDataFolderAreOpened)
{
    struct Case {
        char const* url;
        bool safe;
    };
    // Two dots matter only as a whole path step, so "a..b.swf" passes while ".." does not. A
    // backslash separates steps like a slash, and a drive prefix, an empty url and a null one are
    // refused too.
    for (Case c : {Case{"lib.swf", true}, Case{"menus/lib.swf", true}, Case{"a..b.swf", true},
                   Case{"../lib.swf", false}, Case{"menus/../../x", false}, Case{"/abs.swf", false},
                   Case{"..", false}, Case{"c:lib.swf", false}, Case{"", false}, Case{"a\\..\\b", false}}) {
        EXPECT_EQ(vecta::isSafeMovieUrl(c.url), c.safe) << c.url;
    }
    EXPECT_FALSE(vecta::isSafeMovieUrl(nullptr));
}

} // namespace
