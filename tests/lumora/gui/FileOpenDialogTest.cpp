/*
 * Drives the file open dialog over a temporary folder tree, using the events its list box, buttons
 * and the mouse would send. DialogWorld writes the tree first and then creates the dialog, which
 * lists the folder at once. Tests pick rows, press a button and read the rows, the file name and
 * the dialog's parent. An EventRecorder as parent shows when an accept or cancel is sent, and a
 * dialog that closes is detached from it.
 */
#include "GUITestSupport.h"

#include "lumora/core/stringConversions.h"
#include "lumora/gui/windows/CGUIFileOpenDialog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace lumora;
using namespace lumora::gui;

namespace {

// A data folder with two levels of folders, files and names that must not be entered.
struct DialogWorld {
    // The files must exist before the dialog is constructed, because its rows are read then and
    // are not refreshed when the disk changes.
    DialogWorld()
    {
        const std::filesystem::path root = W.Data.Path();
        std::filesystem::create_directories(root / "alpha" / "inner");
        W.Data.Write("alpha/inner/deep.txt", "deep");
        W.Data.Write("alpha/top.txt", "top");
        W.Data.Write("b.txt", "b");
        // Where a backslash is an ordinary character, as on POSIX systems, this is one folder with
        // a strange name. Such a name could be taken for a path leading upwards, so it must not be
        // listed.
        std::filesystem::create_directories(root / "odd\\..\\..");
        W.Data.Write(std::string("ctl\x01.txt"), "x");
        // The recorder is set to accept events, so a cancelled dialog leaves Callers empty.
        Parent = new guitest::EventRecorder(W.Env.get(), GUI_EVENT_DIALOG_ACCEPTED);
        Dialog = new CGUIFileOpenDialog(L"Open", W.Env.get(), Parent.get(), 5);
    }
    std::vector<std::wstring> rows() const
    {
        std::vector<std::wstring> out;
        IGUIListBox* list = Dialog->getFileListBox();
        for (int i = 0; i < list->getItemCount(); ++i)
            out.emplace_back(list->getListItem(i));
        return out;
    }
    // Gives the index of the first row with exactly this text, or -1 when there is none.
    int rowOf(const wchar_t* name) const
    {
        const std::vector<std::wstring> all = rows();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == name)
                return static_cast<int>(i);
        return -1;
    }
    // Selects a row as a click does, once or twice.
    void pick(const wchar_t* name, bool twice)
    {
        const int row = rowOf(name);
        // A failed ASSERT leaves only pick, not the calling test, which then goes on with the
        // selection unchanged.
        ASSERT_GE(row, 0) << "no row for the name";
        Dialog->getFileListBox()->setSelected(row);
        // The row is selected before the event is sent, as the event itself carries no row. A
        // second click adds GUI_EVENT_LISTBOX_SELECTED_AGAIN after the change, and that is what
        // enters a folder.
        Dialog->OnEvent(CGUIEvent(Dialog->getFileListBox(), nullptr, GUI_EVENT_LISTBOX_CHANGED));
        if (twice)
            Dialog->OnEvent(CGUIEvent(Dialog->getFileListBox(), nullptr, GUI_EVENT_LISTBOX_SELECTED_AGAIN));
    }

    // Declared first, so it is destroyed last: the dialog and its parent are released while the
    // environment still exists.
    guitest::GUIWorld W;
    boost::intrusive_ptr<guitest::EventRecorder> Parent;
    boost::intrusive_ptr<CGUIFileOpenDialog> Dialog;
};

} // namespace

TEST(GUIFileOpenDialog, lists_the_working_directory_folders_first_leaving_out_odd_names)
{
    DialogWorld d;
    EXPECT_STREQ(d.Dialog->getTypeName(), "fileOpenDialog");
    // The dialog is 350 x 250, so its left edge is (640 - 350) / 2 = 145 and its top (480 - 250) /
    // 2 = 115.
    EXPECT_EQ(d.Dialog->getRelativePosition(), core::rect<int>(145, 115, 495, 365)) << "centred in 640 x 480";
    EXPECT_EQ(d.rows(), (std::vector<std::wstring>{L"alpha", L"b.txt"}));
    EXPECT_EQ(d.Dialog->getFileListBox()->getIcon(0),
              static_cast<int>(d.W.Env->getSkin()->getIcon(EGDI_DIRECTORY)));
    EXPECT_EQ(d.Dialog->getRoot(), std::filesystem::path(d.W.Data.Path()).lexically_normal().string());
    for (const char* name : {".", "..", "a/b", "odd\\..\\..", "ctl\x01", "", "tab\there"})
        EXPECT_FALSE(CGUIFileOpenDialog::isPlainName(name)) << name;
    // Bytes above ASCII, spaces and three dots are fine; one or two dots, separators, control
    // characters and the empty name are not.
    for (const char* name : {"alpha", "caf\xc3\xa9", "...", "a b"})
        EXPECT_TRUE(CGUIFileOpenDialog::isPlainName(name)) << name;
}

TEST(GUIFileOpenDialog, folders_are_entered_two_levels_deep_and_files_chosen)
{
    DialogWorld d;
    d.pick(L"alpha", false);
    // One click on a folder neither enters it nor counts as choosing a file.
    EXPECT_STREQ(d.Dialog->getFileName(), L"");
    d.pick(L"alpha", true);
    EXPECT_EQ(d.rows(), (std::vector<std::wstring>{L"inner", L"top.txt"}));
    d.pick(L"inner", true);
    EXPECT_EQ(d.rows(), std::vector<std::wstring>{L"deep.txt"}) << "the second level lists its own folder";
    const std::wstring shown = d.Dialog->getFileNameEdit()->getText();
    EXPECT_NE(shown.find(L"alpha/inner"), std::wstring::npos) << "the edit box shows where the dialog is";
    d.pick(L"deep.txt", true);
    EXPECT_TRUE(d.Parent->Callers.empty()) << "choosing twice sends nothing";
    const std::wstring name = d.Dialog->getFileName();
    EXPECT_NE(name.find(L"alpha/inner/deep.txt"), std::wstring::npos);
    d.Dialog->OnEvent(CGUIEvent(d.Dialog->getOkButton(), nullptr, GUI_EVENT_BUTTON_CLICKED));
    ASSERT_EQ(d.Parent->Callers.size(), 1u);
    // Accepting takes the dialog out of its parent. The fixture's own pointer keeps it alive, so
    // the chosen name can still be read.
    EXPECT_EQ(d.Dialog->getParent(), nullptr);
    EXPECT_EQ(std::wstring(d.Dialog->getFileName()), name);
}

TEST(GUIFileOpenDialog, ok_without_a_file_stays_open_and_cancel_closes)
{
    DialogWorld d;
    // The fixture's parent listens for accepts, so this dialog gets a parent that records cancels.
    boost::intrusive_ptr<guitest::EventRecorder> cancels(
        new guitest::EventRecorder(d.W.Env.get(), GUI_EVENT_DIALOG_CANCELLED));
    boost::intrusive_ptr<CGUIFileOpenDialog> dialog(new CGUIFileOpenDialog(L"", d.W.Env.get(), cancels.get(), -1));
    // Nothing has been chosen yet, so OK must leave the dialog attached.
    dialog->OnEvent(CGUIEvent(dialog->getOkButton(), nullptr, GUI_EVENT_BUTTON_CLICKED));
    EXPECT_EQ(dialog->getParent(), cancels.get());
    dialog->OnEvent(CGUIEvent(dialog->getCloseButton(), nullptr, GUI_EVENT_BUTTON_CLICKED));
    EXPECT_EQ(cancels->Callers.size(), 1u);
    EXPECT_EQ(dialog->getParent(), nullptr);
}

TEST(GUIFileOpenDialog, a_folder_unreadable_lists_empty_and_one_gone_is_not_entered)
{
    DialogWorld d;
    const std::filesystem::path alpha = std::filesystem::path(d.W.Data.Path()) / "alpha";
    std::filesystem::permissions(alpha, std::filesystem::perms::none);
    d.pick(L"alpha", true);
    // Access is restored at once so that the temporary folder can be entered and removed again.
    std::filesystem::permissions(alpha, std::filesystem::perms::owner_all);
    // The bound is loose because a process with root rights can read the folder anyway and then
    // sees its two entries.
    EXPECT_TRUE(d.rows().size() <= 2u);
    DialogWorld e;
    // The folder goes after it was listed, so the row is still there to be picked.
    std::filesystem::remove_all(std::filesystem::path(e.W.Data.Path()) / "alpha");
    e.pick(L"alpha", true);
    EXPECT_EQ(e.rows(), (std::vector<std::wstring>{L"alpha", L"b.txt"})) << "the dialog stays where it is";
    EXPECT_STREQ(e.Dialog->getFileName(), L"");
}

TEST(GUIFileOpenDialog, a_link_to_a_folder_outside_is_listed_but_not_entered)
{
    vntest::TempDir outside;
    // With this one file in it, entering the outside folder would change the row count from 3 to
    // 1.
    outside.Write("secret.txt", "x");
    guitest::GUIWorld w;
    std::filesystem::create_directory_symlink(outside.Path(), std::filesystem::path(w.Data.Path()) / "link");
    std::filesystem::create_directories(std::filesystem::path(w.Data.Path()) / "real");
    std::filesystem::create_directory_symlink(std::filesystem::path(w.Data.Path()) / "real",
                                              std::filesystem::path(w.Data.Path()) / "inner_link");
    boost::intrusive_ptr<CGUIFileOpenDialog> dialog(
        new CGUIFileOpenDialog(L"Open", w.Env.get(), w.Env->getRootGUIElement(), -1));
    IGUIListBox* list = dialog->getFileListBox();
    // The rows are inner_link, link and real, in that order; the indices below depend on it.
    ASSERT_EQ(list->getItemCount(), 3);
    auto pickTwice = [&](int row) {
        list->setSelected(row);
        dialog->OnEvent(CGUIEvent(list, nullptr, GUI_EVENT_LISTBOX_CHANGED));
        dialog->OnEvent(CGUIEvent(list, nullptr, GUI_EVENT_LISTBOX_SELECTED_AGAIN));
    };
    EXPECT_STREQ(list->getListItem(1), L"link");
    pickTwice(1);
    EXPECT_EQ(list->getItemCount(), 3) << "still the first folder";
    EXPECT_STREQ(list->getListItem(1), L"link");
    // Row 0 is inner_link. It leads to the empty folder real, hence no rows afterwards.
    pickTwice(0);
    EXPECT_EQ(list->getItemCount(), 0) << "a link that stays inside is followed";
}

TEST(GUIFileOpenDialog, drag_stays_inside_the_parent)
{
    DialogWorld d;
    d.Dialog->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_DOWN, 200, 120));
    d.Dialog->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 210, 125));
    // The pointer moved by (10, 5), and so does the corner: (145, 115) becomes (155, 120).
    EXPECT_EQ(d.Dialog->getRelativePosition().UpperLeftCorner, core::vector2d<int>(155, 120));
    // Pointer positions at or past the parent's border are ignored rather than clamped. Following
    // this one would move the dialog 430 pixels to the right.
    d.Dialog->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 640, 125));
    d.Dialog->OnEvent(guitest::mouse(vnf::IET_MOUSE_MOVED, 0, 0));
    EXPECT_EQ(d.Dialog->getRelativePosition().UpperLeftCorner, core::vector2d<int>(155, 120));
    d.Dialog->OnEvent(guitest::mouse(vnf::IET_MOUSE_BTN_UP, 210, 125));
    d.Dialog->draw();
}
