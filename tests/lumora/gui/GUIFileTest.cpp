/*
 * Exercises the default element factory and the round trip of a GUI tree through an XML file. The
 * round-trip tests build elements, save them, clear the environment and load the file back, so
 * that what is found afterwards can only come from the file. Two of them also turn the tree into
 * one string with describe before saving and after loading, and a difference in type, attribute,
 * order or nesting shows as unequal strings. The remaining tests feed hand-written files to the
 * loader through the world's data folder, which is also where saved files land.
 */
#include "GUITestSupport.h"

#include "lumora/core/stringConversions.h"
#include "lumora/gui/environment/CDefaultGUIElementFactory.h"
#include "lumora/gui/controls/CGUIEditBox.h"
#include "lumora/gui/controls/CGUIStaticText.h"
#include "lumora/gui/controls/IGUICheckBox.h"
#include "lumora/gui/windows/IGUIColorSelectDialog.h"
#include "lumora/gui/controls/IGUIComboBox.h"
#include "lumora/gui/menus/IGUIContextMenu.h"
#include "lumora/gui/windows/IGUIFileOpenDialog.h"
#include "lumora/gui/controls/IGUIImage.h"
#include "lumora/gui/controls/IGUIInOutFader.h"
#include "lumora/gui/controls/IGUIListBox.h"
#include "lumora/gui/controls/IGUIMeshViewer.h"
#include "lumora/gui/controls/IGUISpinBox.h"
#include "lumora/gui/controls/IGUITabControl.h"
#include "lumora/gui/controls/IGUITable.h"
#include "lumora/gui/menus/IGUIToolBar.h"
#include "lumora/gui/windows/IGUIWindow.h"
#include "lumora/io/CMemoryReadFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

std::string readAll(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk, which the byte-order mark check needs. A
    // file that can't be opened gives an empty string, so callers check the size.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every attribute of the element and its saved children, as text, for comparing trees.
std::wstring describe(io::IFileSystem& fs, IGUIElement* e)
{
    // Braces enclose the attributes and children, so moving a child to another parent changes the
    // text: a{x=1;b{}} differs from a{x=1;}b{}.
    std::wstring out = core::stringc2stringw(e->getTypeName()) + L"{";
    auto attributes = fs.createEmptyAttributes(nullptr);
    e->serializeAttributes(attributes.get(), nullptr);
    for (int i = 0; i < attributes->getAttributeCount(); ++i)
        out += core::stringc2stringw(attributes->getAttributeName(i)) + L"=" + attributes->getStringW(i) + L";";
    // Sub-elements, such as a list box's own scroll bar, are left out, so a difference in them
    // goes unseen here.
    for (const auto& child : e->getChildren())
        if (!child->isSubElement())
            out += describe(fs, child.get());
    return out + L"}";
}

} // namespace

TEST(GUIFactory, creates_by_exact_type_name)
{
    guitest::GUIWorld w;
    // The lookup is case-sensitive, and EGUIET_ELEMENT is its answer for a name it does not know.
    EXPECT_EQ(CDefaultGUIElementFactory::getTypeFromName("Button"), EGUIET_ELEMENT);
    EXPECT_EQ(CDefaultGUIElementFactory::getTypeFromName("staticText"), EGUIET_STATIC_TEXT);
    IGUIElementFactory* f = w.Env->getDefaultGUIElementFactory();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getCreatableGUIElementTypeCount(), 22);
    // Index 30 lies past the 22 types: the type query falls back to EGUIET_ELEMENT, while the name
    // query gives null.
    EXPECT_EQ(f->getCreateableGUIElementType(30), EGUIET_ELEMENT);
    EXPECT_EQ(f->getCreateableGUIElementTypeName(30), nullptr);
    EXPECT_STREQ(f->getCreateableGUIElementTypeName(EGUIET_EDIT_BOX), "editBox");
    EXPECT_FALSE(w.Env->addGUIElement("Button"));
    auto text = w.Env->addGUIElement("staticText");
    ASSERT_TRUE(text);
    // Neither a rectangle nor a parent was passed, so the element gets a 100 x 100 square at the
    // origin, under the root.
    EXPECT_EQ(text->getRelativePosition(), core::rect<int>(0, 0, 100, 100));
    EXPECT_EQ(text->getParent(), w.Env->getRootGUIElement());
    EXPECT_EQ(w.Env->getGUIElementFactory(1), nullptr);
}

TEST(GUIFactory, makes_every_named_type)
{
    guitest::GUIWorld w;
    IGUIElementFactory* f = w.Env->getDefaultGUIElementFactory();
    // Relies on the type values running from 0 without gaps, since the same number serves as the
    // factory's index and as the expected getType().
    for (int type = 0; type < EGUIET_COUNT; ++type) {
        const char* name = f->getCreateableGUIElementTypeName(type);
        SCOPED_TRACE(name);
        auto element = w.Env->addGUIElement(name);
        ASSERT_TRUE(element);
        EXPECT_EQ(element->getType(), type);
        EXPECT_STREQ(element->getTypeName(), name);
    }
    // Draws the elements with nothing set on them but their defaults; the check is that this runs
    // through.
    w.Env->drawAll();
}

// Builds a broad mix of widgets, compares the whole tree as text, then looks at a few values by
// id. The ids given here are what the lookups after loading depend on.
TEST(GUIFiles, every_widget_is_saved_and_loaded_back)
{
    guitest::GUIWorld w;
    auto window = w.Env->addWindow({10, 10, 300, 200}, false, L"window");
    w.Env->addButton({10, 30, 80, 50}, window.get(), 1, L"button");
    auto list = w.Env->addListBox({10, 60, 150, 180}, window.get(), 2, true);
    for (const wchar_t* item : {L"one", L"two", L"three"})
        list->addItem(item);
    // Only the middle item gets a colour, so the colour has to come back on the right item as
    // well.
    list->setItemOverrideColor(1, EGUI_LBC_TEXT, video::SColor(255, 200, 10, 10));
    auto combo = w.Env->addComboBox({160, 30, 280, 50}, window.get(), 3);
    combo->addItem(L"red");
    combo->addItem(L"green");
    combo->setSelected(1);
    auto spin = w.Env->addSpinBox(L"2.5", {160, 60, 280, 80}, window.get(), 4);
    spin->setRange(0, 10);
    spin->setDecimalPlaces(1);
    auto tabs = w.Env->addTabControl({310, 10, 600, 200}, nullptr, true, true, 5);
    tabs->addTab(L"First", 51);
    // The check box goes inside the second tab, which tests nesting two levels below the root: tab
    // control, tab, check box.
    auto second = tabs->addTab(L"Second", 52);
    w.Env->addCheckBox(true, {10, 10, 100, 30}, second.get(), 53, L"inside");
    tabs->setActiveTab(1);
    auto table = w.Env->addTable({10, 210, 300, 400}, nullptr, 6, true);
    table->addColumn(L"Name");
    table->addColumn(L"Score");
    table->setColumnOrdering(1, EGCO_DESCENDING);
    // The cells follow from the row number: row 2 holds "player2" and "20", and the first of these
    // is read back after loading.
    for (int r = 0; r < 3; ++r) {
        table->addRow(r);
        table->setCellText(r, 0, (L"player" + std::to_wstring(r)).c_str());
        table->setCellText(r, 1, std::to_wstring(r * 10).c_str());
    }
    auto menu = w.Env->addMenu(nullptr, 7);
    menu->addItem(L"File", 70, true, true);
    // The last argument of the addItem call above gives item 0 a sub-menu, without which
    // getSubMenu(0) would have nothing to add to.
    menu->getSubMenu(0)->addItem(L"Open", 71);
    menu->getSubMenu(0)->addSeparator();
    auto bar = w.Env->addToolBar(nullptr, 8);
    bar->addButton(80, L"tool");
    w.Env->addImage({310, 210, 400, 300}, nullptr, 9, L"image")->setScaleImage(true);
    w.Env->addInOutFader(nullptr, nullptr, 10)->setColor(video::SColor(255, 1, 2, 3));
    w.Env->addMeshViewer({410, 210, 500, 300}, nullptr, 11);
    w.Env->addMessageBox(L"Note", L"Saved and loaded", false, 1 | 2, nullptr, 12);
    // Integer vectors come back: a menu's stored "Position" and an element's size limits.
    w.Env->addContextMenu({40, 50, 140, 150}, nullptr, 13)->addItem(L"Pop", 130);
    window->setMaxSize({400, 300});
    window->setMinSize({50, 40});
    // Must come after the last change to the tree and before clear(), or the two strings would
    // describe different states.
    const std::wstring before = describe(*w.Fs, w.Env->getRootGUIElement());

    ASSERT_TRUE(w.Env->saveGUI("widgets.xml"));
    // Loading adds to what is there, so without this the tree would hold both the old and the
    // loaded elements.
    w.Env->clear();
    ASSERT_TRUE(w.Env->loadGUI("widgets.xml"));
    EXPECT_EQ(describe(*w.Fs, w.Env->getRootGUIElement()), before);
    // The cast is unchecked and leans on id 5 having been given to the tab control above.
    auto* loadedTabs = static_cast<IGUITabControl*>(w.Env->getElementById(5));
    ASSERT_NE(loadedTabs, nullptr);
    EXPECT_EQ(loadedTabs->getTabCount(), 2);
    EXPECT_EQ(loadedTabs->getActiveTab(), 1);
    EXPECT_NE(w.Env->getElementById(53), nullptr);
    auto* loadedMenu = static_cast<IGUIContextMenu*>(w.Env->getElementById(7));
    ASSERT_NE(loadedMenu->getSubMenu(0), nullptr) << "the drop-down found its item again";
    EXPECT_STREQ(loadedMenu->getSubMenu(0)->getItemText(0), L"Open");
    EXPECT_STREQ(static_cast<IGUIComboBox*>(w.Env->getElementById(3))->getText(), L"green");
    EXPECT_STREQ(static_cast<IGUITable*>(w.Env->getElementById(6))->getCellText(2, 0), L"player2");
    w.Env->drawAll();
}

TEST(GUIFiles, dialogs_load_inside_a_modal_screen)
{
    guitest::GUIWorld w;
    w.Env->addFileOpenDialog(L"open", false, nullptr, 20);
    w.Env->addColorSelectDialog(L"colour", false, nullptr, 21);
    ASSERT_TRUE(w.Env->saveGUI("dialogs.xml"));
    w.Env->clear();
    ASSERT_TRUE(w.Env->loadGUI("dialogs.xml"));
    for (int id : {20, 21}) {
        // The search starts from the root and has to reach the dialog below its modal screen.
        IGUIElement* dialog = w.Env->getElementById(id, nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getParent()->getType(), EGUIET_MODAL_SCREEN) << "the factory makes them modal";
    }
    w.Env->drawAll();
}

TEST(GUIFiles, save_and_load_give_back_the_same_tree_in_utf32)
{
    guitest::GUIWorld w;
    // An unusual colour, so that finding it again after the skin has been exchanged proves that it
    // was read from the file.
    w.Env->getSkin()->setColor(EGDC_WINDOW, video::SColor(255, 1, 2, 3));
    // The euro sign lies beyond Latin-1, so a writer that kept one byte per character would lose
    // it.
    auto outer = w.Env->addStaticText(L"caption \u00E9\u20AC", {10, 20, 200, 60}, true, true);
    outer->setName("outer");
    outer->setTextAlignment(EGUIA_CENTER, EGUIA_LOWERRIGHT);
    auto box = w.Env->addEditBox(L"typed", {5, 5, 90, 25}, true, outer.get(), 17);
    box->setMax(12);
    box->setMultiLine(true);
    const std::wstring before = describe(*w.Fs, w.Env->getRootGUIElement());

    ASSERT_TRUE(w.Env->saveGUI("gui.xml"));
    const std::string bytes = readAll(w.Data.Path() + "/gui.xml");
    // Eight bytes are the least useful size: four for the mark and four for one character.
    ASSERT_GE(bytes.size(), 8u);
    // The length 4 is passed because the mark contains zero bytes; without it the string would
    // stop after two.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE\x00\x00", 4)) << "UTF-32 with a byte-order mark";

    w.Env->clear();
    // A skin of another type is put in first, so the metallic type seen after loading has to come
    // from the file.
    w.Env->setSkin(w.Env->createSkin(EGST_BURNING_SKIN));
    ASSERT_TRUE(w.Env->loadGUI("gui.xml"));
    EXPECT_EQ(w.Env->getSkin()->getType(), EGST_WINDOWS_METALLIC) << "the file's skin type replaces the skin";
    EXPECT_EQ(w.Env->getSkin()->getColor(EGDC_WINDOW), video::SColor(255, 1, 2, 3));
    EXPECT_EQ(describe(*w.Fs, w.Env->getRootGUIElement()), before);
    auto* loaded = static_cast<CGUIEditBox*>(w.Env->getElementById(17));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->getText(), L"typed");
    EXPECT_EQ(loaded->getParent(), w.Env->getElementByName("outer"));
}

TEST(GUIFiles, without_a_skin_the_elements_follow_the_header_and_load_under_the_root)
{
    guitest::GUIWorld w;
    w.Env->setSkin(nullptr);
    w.Env->addStaticText(L"alone", {0, 0, 50, 20});
    ASSERT_TRUE(w.Env->saveGUI("plain.xml"));
    w.Env->clear();
    ASSERT_TRUE(w.Env->loadGUI("plain.xml"));
    // Asserted, not just expected, because front() on an empty container is undefined.
    ASSERT_EQ(w.Env->getRootGUIElement()->getChildren().size(), 1u);
    EXPECT_STREQ(w.Env->getRootGUIElement()->getChildren().front()->getText(), L"alone");
    // No clear() this time: the second load puts its element beside the first.
    ASSERT_TRUE(w.Env->loadGUI("plain.xml"));
    EXPECT_EQ(w.Env->getRootGUIElement()->getChildren().size(), 2u) << "loading twice creates twice";
}

TEST(GUIFiles, unknown_types_and_tags_are_skipped_and_their_children_go_under_the_root)
{
    guitest::GUIWorld w;
    // The static text sits inside an element of unknown type, next to an unknown tag, to show that
    // skipping the outer one does not lose the inner one.
    const char* text = "<?xml version=\"1.0\"?>\n<lumora_gui>\n<element type=\"gadget\">\n"
                       "<attributes><int name=\"Id\" value=\"5\"/></attributes>\n<other/>\n"
                       "<element type=\"staticText\"><attributes><int name=\"Id\" value=\"6\"/></attributes>"
                       "</element>\n</element>\n</lumora_gui>\n";
    w.Data.Write("odd.xml", text);
    ASSERT_TRUE(w.Env->loadGUI("odd.xml"));
    // The skipped element's attributes go with it; had they been applied to the root, id 5 would
    // be found.
    EXPECT_EQ(w.Env->getElementById(5), nullptr);
    IGUIElement* six = w.Env->getElementById(6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->getParent(), w.Env->getRootGUIElement());
}

TEST(GUIFiles, missing_and_garbage_files_fail_without_harm)
{
    guitest::GUIWorld w;
    EXPECT_FALSE(w.Env->loadGUI("absent.xml"));
    // The typed empty pointer picks the overload that takes a file rather than a name.
    EXPECT_FALSE(w.Env->loadGUI(boost::intrusive_ptr<io::IReadFile>()));
    // A UTF-32 mark followed by a lone "<". The explicit length 8 keeps the zero bytes.
    w.Data.Write("junk.xml", std::string("\xFF\xFE\x00\x00<\x00\x00\x00", 8));
    w.Env->loadGUI("junk.xml");
    std::string deep;
    // Two thousand elements are opened and none closed, giving deep nesting that ends abruptly. As
    // with the junk file, the result is not checked, only that the call returns.
    for (int i = 0; i < 2000; ++i)
        deep += "<element type=\"staticText\">";
    w.Data.Write("deep.xml", deep);
    w.Env->loadGUI("deep.xml");
    SUCCEED();
}
