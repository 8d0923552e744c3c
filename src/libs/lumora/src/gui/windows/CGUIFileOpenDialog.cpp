/*
 * Shows the working directory as a list the user can walk through and reports acceptance or
 * cancellation to the parent as an event. fillListBox filters a listing, shows what is left and
 * keeps the listing index of every shown row in Rows; selectedEntry turns a selected row back into
 * that index. List events put the chosen file in FileName, and the OK button closes the dialog
 * only while FileName is not empty. Root is fixed by the first listing that yields a folder, and
 * isEnterable keeps later steps below it.
 */
#include "lumora/gui/windows/CGUIFileOpenDialog.h"

#include "lumora/core/stringConversions.h"
#include "lumora/gui/windows/GUIDialog.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace lumora::gui {

namespace {

constexpr int kWidth = 350;
constexpr int kHeight = 250;


// Whether path, with links resolved, lies inside root, with links resolved. A folder that
// cannot be resolved (gone, unreadable on the way) is not inside.
bool resolvesInside(const std::string& path, const std::string& root)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error)
        return false;
    const std::filesystem::path realRoot = std::filesystem::canonical(root, error);
    if (error)
        return false;
    auto r = realRoot.begin();
    auto p = real.begin();
    // Comparing component by component keeps a sibling with the same prefix out: /data/rootless is
    // not inside /data/root, although its text begins the same way.
    for (; r != realRoot.end(); ++r, ++p)
        if (p == real.end() || *p != *r)
            return false;
    // False when both paths are equal, so root does not count as inside itself.
    return p != real.end();
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

bool CGUIFileOpenDialog::isPlainName(const char* name)
{
    if (name == nullptr || name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* c = name; *c != 0; ++c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, fall below
        // 0x20 and get every UTF-8 name with such bytes refused.
        const auto byte = static_cast<unsigned char>(*c);
        // Backslashes become separators when paths are normalised; control bytes have no
        // business in a name shown and entered.
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

CGUIFileOpenDialog::CGUIFileOpenDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent,
                                       int id)
    : IGUIFileOpenDialog(environment, parent, id, centredRect(parent, kWidth, kHeight))
{
    setText(title);
    const SDialogButtons buttons = addDialogButtons(*this);
    CloseButton = buttons.Close;
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;

    // The right 90 units stay free for OK and Cancel: at width 350 the list and edit box span 10
    // to 260, and addDialogButtons puts its two buttons at 270 to 340.
    const int w = RelativeRect.getWidth();
    FileListBox = Environment->addListBox(core::rect<int>(10, 55, w - 90, 230), this, -1, true);
    FileListBox->setSubElement(true);
    FileListBox->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT);
    FileNameEdit = Environment->addEditBox(nullptr, core::rect<int>(10, 30, w - 90, 50), true, this, -1);
    FileNameEdit->setSubElement(true);
    FileNameEdit->setAlignment(EGUIA_UPPERLEFT, EGUIA_LOWERRIGHT, EGUIA_UPPERLEFT, EGUIA_UPPERLEFT);

    FileSystem = Environment->getFileSystem();
    setTabGroup(true);
    // Comes last because it fills FileListBox and FileNameEdit and reads FileSystem.
    fillListBox();
}

void CGUIFileOpenDialog::fillListBox()
{
    IGUISkin* skin = getSkin();
    // An early return leaves the previous rows, Rows and Listed untouched, so they still agree
    // with one another.
    if (!FileSystem || !FileListBox || skin == nullptr)
        return;
    FileListBox->clear();
    Rows.clear();
    Listed.clear();
    FileList = FileSystem->createFileList();
    for (unsigned i = 0; FileList && i < FileList->getFileCount(); ++i) {
        const char* name = FileList->getFileName(i);
        const char* full = FileList->getFullFileName(i);
        if (!isPlainName(name) || full == nullptr)
            continue;
        // The folder is what remains of the full name once "/name" is cut off. For
        // "/data/maps/a.map" and "a.map" the tail has 6 of 16 characters, which leaves
        // "/data/maps".
        const std::string tail = std::string("/") + name;
        if (!endsWith(full, tail))
            continue;
        const std::string folder(full, std::strlen(full) - tail.size());
        // Every entry of one listing lies in the same folder; one that claims another is
        // not shown.
        if (Rows.empty())
            Listed = folder;
        else if (folder != Listed)
            continue;
        const E_GUI_DEFAULT_ICON icon = FileList->isDirectory(i) ? EGDI_DIRECTORY : EGDI_FILE;
        FileListBox->addItem(core::stringc2stringw(name).c_str(), static_cast<int>(skin->getIcon(icon)));
        // Must stay paired with addItem, so that row n of the list box is described by Rows[n].
        // Skipped entries make the two numberings differ: if entry 0 is "..", row 0 stands for
        // entry 1.
        Rows.push_back(i);
    }
    // Set once and kept on later refills. An empty first listing leaves it empty, and isEnterable
    // then refuses everything.
    if (Root.empty())
        Root = Listed;
    if (FileNameEdit)
        FileNameEdit->setText(core::stringc2stringw(FileSystem->getWorkingDirectory()).c_str());
}

// Gives an index into FileList, not a list box row, or -1 when nothing is selected or the row has
// no counterpart in Rows.
int CGUIFileOpenDialog::selectedEntry() const
{
    const int row = FileListBox ? FileListBox->getSelected() : -1;
    return row >= 0 && static_cast<std::size_t>(row) < Rows.size() ? static_cast<int>(Rows[static_cast<std::size_t>(row)])
                                                                    : -1;
}

// The caller must have checked FileList, and i should come from selectedEntry, whose entries
// passed isPlainName and so have a non-null name.
bool CGUIFileOpenDialog::isEnterable(unsigned i) const
{
    const char* full = FileList->getFullFileName(i);
    if (full == nullptr || Root.empty() || Listed.empty())
        return false;
    const std::string name = FileList->getFileName(i);
    const std::string path(full);
    // The text tests tie the path to the folder on show and to Root; resolvesInside is still
    // needed because a link below Root can point anywhere.
    return isPlainName(name.c_str()) && path == Listed + "/" + name &&
           path.compare(0, Root.size() + 1, Root + "/") == 0 && resolvesInside(path, Root);
}

bool CGUIFileOpenDialog::close(E_GUI_EVENT_TYPE kind)
{
    // The parent's handler or remove may drop the last other reference, so this one keeps the
    // object alive until the function ends. The event is sent first, while the dialog is still
    // attached.
    const boost::intrusive_ptr<IGUIElement> keepAlive(this);
    sendToParent(kind);
    remove();
    return true;
}

bool CGUIFileOpenDialog::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        switch (gui->eventType) {
        case GUI_EVENT_FOCUS_LOST:
            IsDragging = false;
            break;
        case GUI_EVENT_BUTTON_CLICKED:
            if (gui->caller == CloseButton.get() || gui->caller == CancelButton.get())
                return close(GUI_EVENT_DIALOG_CANCELLED);
            if (gui->caller == OkButton.get() && !FileName.empty())
                return close(GUI_EVENT_DIALOG_ACCEPTED);
            break;
        case GUI_EVENT_LISTBOX_CHANGED: {
            const int entry = selectedEntry();
            if (entry >= 0 && FileList && FileSystem) {
                const auto i = static_cast<unsigned>(entry);
                // Selecting a folder empties FileName, which makes OK do nothing until a file is
                // selected.
                FileName = FileList->isDirectory(i) ? std::wstring()
                                                    : core::stringc2stringw(FileList->getFullFileName(i));
            }
            break;
        }
        case GUI_EVENT_LISTBOX_SELECTED_AGAIN: {
            const int entry = selectedEntry();
            if (entry >= 0 && FileList && FileSystem) {
                const auto i = static_cast<unsigned>(entry);
                if (!FileList->isDirectory(i)) {
                    FileName = core::stringc2stringw(FileList->getFullFileName(i));
                    return true;
                }
                // The folder's full name, not its bare name: the working directory is replaced,
                // not joined, so a bare name would leave the second level for the wrong folder.
                // A folder that is gone or unreadable lists as empty.
                if (isEnterable(i) && FileSystem->changeWorkingDirectoryTo(FileList->getFullFileName(i)))
                    fillListBox();
                // Runs whether or not the folder was entered, so a file chosen earlier cannot be
                // accepted after the attempt.
                FileName.clear();
            }
            break;
        }
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    // The range test relies on the mouse events being contiguous in the enum, from button down to
    // wheel; it is what makes the cast to MouseEvent valid.
    if (event.type >= vnf::IET_MOUSE_BTN_DOWN && event.type <= vnf::IET_MOUSE_WHEEL) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        const core::vector2d<int> p(mouse.position.x, mouse.position.y);
        switch (event.type) {
        case vnf::IET_MOUSE_BTN_DOWN:
            if (mouse.button != 0)
                break;
            DragAnchor = p;
            IsDragging = true;
            Environment->setFocus(this);
            return true;
        case vnf::IET_MOUSE_BTN_UP:
            if (mouse.button != 0)
                break;
            IsDragging = false;
            return true;
        case vnf::IET_MOUSE_MOVED:
            if (!IsDragging)
                break;
            dragStep(*this, DragAnchor, p);
            return true;
        case vnf::IET_MOUSE_WHEEL:
            // Wheel events that reach the dialog itself scroll the list, even if the pointer is
            // over the frame or the edit box.
            return FileListBox->OnEvent(event);
        default:
            break;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIFileOpenDialog::draw()
{
    if (!isVisible())
        return;
    drawDialogFrame(*this);
    IGUIElement::draw();
}

} // namespace lumora::gui
