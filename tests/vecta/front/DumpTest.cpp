// The front end's hierarchy dump and a clip's dump of its members and children.
#include <gtest/gtest.h>

#include "../display/ClipFixture.h"
#include "swfwriter/TextTags.h"
#include "vecta/front/ZirazuZI.h"

namespace {

class FrontDumpTest : public vectatest::ClipFixture {};

// Text fields show their text in the hierarchy; a clip's dump lists its members and children.
TEST_F(FrontDumpTest, DumpsShowTextFieldsClipsAndTheirChildren)
{
    swfwriter::EditText e;
    e.id = 7;
    e.hasText = true;
    e.text = "Hi";
    swfwriter::PlaceObject2 label = placeAt(1, 7);
    label.name = "label";
    swfwriter::Bytes empty = swfwriter::concat({swfwriter::showFrame(), swfwriter::endTag()});
    // Definitions come before the placements that use them. The field is at depth 1 and the
    // unnamed sprite at depth 2, which fixes the order of the two child lines checked below.
    swfwriter::Bytes tags = swfwriter::concat({swfwriter::defineEditText(e), swfwriter::defineSprite(6, 1, empty),
                                               swfwriter::placeObject2(label), swfwriter::placeObject2(placeAt(2, 6)),
                                               swfwriter::showFrame(), swfwriter::endTag()});
    swfwriter::Bytes file = swfwriter::movie(swfwriter::MovieHeader{}, tags, false);
    dir.Write("ui/text.swf", std::string(file.begin(), file.end()));
    vecta::ZirazuZI front;
    ASSERT_TRUE(front.load("ui/text.swf"));
    front.update(0, false);
    // Drops what loading and updating logged, so the four lines counted belong to the hierarchy.
    host.lines.clear();
    front.traceHierarchy(vecta::CharacterHandle(), 0);
    ASSERT_EQ(host.lines.size(), 4u);
    // rfind with position 0 equals 0 exactly when the line starts with the text. The expected text
    // stops at "0x" because the address after it differs from run to run.
    EXPECT_EQ(host.lines[2].text.rfind("    edit: 'label' text='Hi' @ 0x", 0), 0u) << host.lines[2].text;
    EXPECT_EQ(host.lines[3].text.rfind("    sprite: '' f=0 PLAY @ 0x", 0), 0u) << host.lines[3].text;

    auto* rootClip = vecta::castTo<vecta::SpriteInstance>(front.getRoot()->getRootMovie());
    ASSERT_NE(rootClip, nullptr);
    rootClip->setMember("score", vecta::ASValue(3));
    // The clip's dump goes to standard output, not to the host's log, so it has to be captured.
    testing::internal::CaptureStdout();
    vecta::String indent;
    // The indent is passed by reference and grows while nested parts are printed; the caller gets
    // it back at its old length.
    rootClip->dump(indent);
    std::string const out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(indent.length(), 0) << "the indent comes back as it was";
    EXPECT_EQ(out.rfind("  *** movieclip 0x", 0), 0u) << out;
    EXPECT_NE(out.find("    *** object 0x"), std::string::npos) << out;
    EXPECT_NE(out.find("    score: \n"), std::string::npos) << "numbers print as nothing: " << out;
    EXPECT_NE(out.find("    *** displaylist ***\n    label\n    <noname>\n"), std::string::npos) << out;
    front.unload();
}

} // namespace
