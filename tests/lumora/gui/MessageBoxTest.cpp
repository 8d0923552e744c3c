/*
 * Checks the layout of message boxes and how keys, clicks and the close button turn into one
 * answer event for the parent. The fixture sets known skin sizes, builds a box under a parent that
 * records answers, and feeds events straight to the box. An answer also takes the box out of its
 * parent, so a case that needs another answer builds a new world. The last test goes through the
 * environment instead, to cover modal boxes, saved attributes and a missing skin.
 */
#include "GUITestSupport.h"

#include "lumora/gui/windows/CGUIMessageBox.h"
#include "lumora/gui/windows/CGUIModalScreen.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::gui;

namespace {

// A parent over the screen that keeps every message-box answer.
class Answers : public IGUIElement {
public:
    explicit Answers(IGUIEnvironment* env)
        : IGUIElement(EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, core::rect<int>(0, 0, 640, 480))
    {
    }
    // Events that are not GUI events give null and are passed on. The range test relies on the
    // message-box event values lying together, with YES first and CANCEL last.
    bool OnEvent(const vnf::CoreEvent& event) override
    {
        const CGUIEvent* gui = CGUIEvent::from(event);
        if (gui == nullptr || gui->eventType < GUI_EVENT_MESSAGEBOX_YES || gui->eventType > GUI_EVENT_MESSAGEBOX_CANCEL)
            return false;
        Kinds.push_back(gui->eventType);
        return true;
    }
    std::vector<int> Kinds;
};

struct BoxWorld {
    // The skin sizes must be set before the box is made, because the expected button rectangles
    // are worked out from them. Parent is already built here, as the box needs it in its
    // constructor.
    explicit BoxWorld(int flags) : Parent(new Answers(W.Env.get()))
    {
        IGUISkin* skin = W.Env->getSkin();
        skin->setSize(EGDS_BUTTON_WIDTH, 80);
        skin->setSize(EGDS_BUTTON_HEIGHT, 30);
        skin->setSize(EGDS_WINDOW_BUTTON_WIDTH, 15);
        Box = new CGUIMessageBox(W.Env.get(), L"Question", L"Save the game?", flags, Parent.get(), 9,
                                 {70, 100, 570, 300});
    }
    void key(int raw, bool pressed) { Box->OnEvent(guitest::key(raw, 0, 0, pressed)); }

    guitest::GUIWorld W;
    boost::intrusive_ptr<Answers> Parent;
    boost::intrusive_ptr<CGUIMessageBox> Box;
};

} // namespace

TEST(GUIMessageBox, buttons_are_laid_out_under_the_text_and_the_box_is_centred)
{
    BoxWorld b(EMBF_OK | EMBF_CANCEL);
    EXPECT_STREQ(b.Box->getTypeName(), "messageBox");
    EXPECT_STREQ(b.Box->getText(), L"Question");
    const int textHeight = b.Box->getMessageText()->getTextHeight();
    ASSERT_GT(textHeight, 0);
    ASSERT_NE(b.Box->getOkButton(), nullptr);
    ASSERT_NE(b.Box->getCancelButton(), nullptr);
    EXPECT_EQ(b.Box->getYesButton(), nullptr);
    // Each button counts as 80 plus a gap of 15, so two take 190 and start at (500 - 190) / 2 =
    // 155, the second 95 further on. They are 30 high, from 47 to 77 below the text height, and 15
    // more below them make the box height of 92 plus the text.
    EXPECT_EQ(b.Box->getOkButton()->getRelativePosition(), core::rect<int>(155, 47 + textHeight, 235, 77 + textHeight));
    EXPECT_EQ(b.Box->getCancelButton()->getRelativePosition(),
              core::rect<int>(250, 47 + textHeight, 330, 77 + textHeight));
    EXPECT_STREQ(b.Box->getOkButton()->getText(), b.W.Env->getSkin()->getDefaultText(EGDT_MSG_BOX_OK));
    const core::rect<int>& r = b.Box->getRelativePosition();
    EXPECT_EQ(r.getHeight(), 92 + textHeight);
    EXPECT_EQ(r.UpperLeftCorner.Y, (480 - (92 + textHeight)) / 2);
    EXPECT_EQ(r.UpperLeftCorner.X, 70);
    EXPECT_FALSE(b.Box->getMinimizeButton()->getParent()) << "minimise and restore are gone";
    EXPECT_EQ(b.W.Env->getFocus(), b.Box->getOkButton()) << "the first button takes the focus";
}

TEST(GUIMessageBox, key_table_chooses_on_release)
{
    struct Case {
        int flags;
        std::vector<std::pair<int, bool>> keys;
        std::vector<int> answers;
    };
    // Here 55 answers OK, 52 Cancel, 34 Yes and 23 No, once the same key has gone down and up. In
    // the second row another press comes in between, and the release of 55 then answers nothing.
    // Key 55 does nothing in a box without an OK button, while 52 cancels even with no flags at
    // all.
    const Case cases[] = {
        {EMBF_OK | EMBF_CANCEL, {{55, true}, {55, false}}, {GUI_EVENT_MESSAGEBOX_OK}},
        {EMBF_OK | EMBF_CANCEL, {{55, true}, {52, true}, {55, false}}, {}},
        {EMBF_OK | EMBF_CANCEL, {{52, true}, {52, false}}, {GUI_EVENT_MESSAGEBOX_CANCEL}},
        {EMBF_YES | EMBF_NO, {{34, true}, {34, false}}, {GUI_EVENT_MESSAGEBOX_YES}},
        {EMBF_YES | EMBF_NO, {{23, true}, {23, false}}, {GUI_EVENT_MESSAGEBOX_NO}},
        {EMBF_YES | EMBF_NO, {{55, true}, {55, false}}, {}},
        {0, {{52, true}, {52, false}}, {GUI_EVENT_MESSAGEBOX_CANCEL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " first key " << c.keys[0].first);
        BoxWorld b(c.flags);
        for (const auto& [raw, pressed] : c.keys)
            b.key(raw, pressed);
        EXPECT_EQ(b.Parent->Kinds, c.answers);
        EXPECT_EQ(b.Box->getParent() == nullptr, !c.answers.empty()) << "an answer removes the box";
    }
}

TEST(GUIMessageBox, clicks_answer_and_the_close_button_cancels)
{
    BoxWorld b(EMBF_YES | EMBF_NO);
    // The event is built by hand with the button as its caller, which is how the box tells the
    // buttons apart. Closing counts as Cancel although this box has no Cancel button.
    b.Box->OnEvent(CGUIEvent(b.Box->getCloseButton().get(), nullptr, GUI_EVENT_BUTTON_CLICKED));
    EXPECT_EQ(b.Parent->Kinds, std::vector<int>{GUI_EVENT_MESSAGEBOX_CANCEL});
    BoxWorld n(EMBF_YES | EMBF_NO);
    n.Box->OnEvent(CGUIEvent(n.Box->getNoButton(), nullptr, GUI_EVENT_BUTTON_CLICKED));
    EXPECT_EQ(n.Parent->Kinds, std::vector<int>{GUI_EVENT_MESSAGEBOX_NO});
}

TEST(GUIMessageBox, a_modal_box_goes_with_its_screen_and_attributes_round_trip)
{
    guitest::GUIWorld w;
    auto box = w.Env->addMessageBox(L"Title", L"Text", true, EMBF_OK);
    ASSERT_TRUE(box);
    // This reference keeps the screen alive after the box is answered, so that its lost parent can
    // still be checked.
    const boost::intrusive_ptr<IGUIElement> screen(box->getParent());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->getType(), EGUIET_MODAL_SCREEN);
    auto attributes = w.Fs->createEmptyAttributes(nullptr);
    box->serializeAttributes(attributes.get(), nullptr);
    EXPECT_TRUE(attributes->getBool("OkayButton"));
    EXPECT_FALSE(attributes->getBool("NoButton"));
    EXPECT_EQ(attributes->getStringW("MessageText"), L"Text");
    box->OnEvent(guitest::key(55, 0));
    box->OnEvent(guitest::key(55, 0, 0, false));
    EXPECT_EQ(box->getParent(), nullptr);
    EXPECT_EQ(screen->getParent(), nullptr) << "the modal screen went with its last child";

    // The box starts with no texts and no buttons, so the OK button and both texts found below
    // must come from the attributes.
    auto plain = w.Env->addMessageBox(nullptr, nullptr, false, 0);
    plain->deserializeAttributes(attributes.get(), nullptr);
    auto* loaded = static_cast<CGUIMessageBox*>(plain.get());
    ASSERT_NE(loaded->getOkButton(), nullptr);
    EXPECT_STREQ(loaded->getMessageText()->getText(), L"Text");
    EXPECT_STREQ(loaded->getText(), L"Title");

    w.Env->setSkin(nullptr);
    EXPECT_FALSE(w.Env->addMessageBox(L"x")) << "no skin, no box";
}
