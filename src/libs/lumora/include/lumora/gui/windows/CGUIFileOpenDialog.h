#pragma once
// The file open dialog. It starts in the file system's working directory and only ever walks
// down from there: an entry is listed and entered only when its name is one plain path
// component (no separators, no control bytes, not "." or "..") and its full name is that name
// inside the folder listed, and a folder is entered only when it still lies inside the first
// one with links resolved, so no name or link on disk leads the dialog out of where it began.
#include "lumora/gui/controls/IGUIButton.h"
#include "lumora/gui/controls/IGUIEditBox.h"
#include "lumora/gui/windows/IGUIFileOpenDialog.h"
#include "lumora/gui/controls/IGUIListBox.h"
#include "lumora/io/IFileList.h"
#include "lumora/io/IFileSystem.h"

#include <string>
#include <vector>

namespace lumora::gui {

class CGUIFileOpenDialog : public IGUIFileOpenDialog {
public:
    CGUIFileOpenDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent, int id);

    bool OnEvent(const vnf::CoreEvent& event) override;
    void draw() override;
    const wchar_t* getFileName() const override { return FileName.c_str(); }

    IGUIButton* getOkButton() const { return OkButton.get(); }
    IGUIButton* getCancelButton() const { return CancelButton.get(); }
    IGUIButton* getCloseButton() const { return CloseButton.get(); }
    IGUIListBox* getFileListBox() const { return FileListBox.get(); }
    IGUIEditBox* getFileNameEdit() const { return FileNameEdit.get(); }
    // The folder the dialog began in, as the file system lists it.
    const std::string& getRoot() const { return Root; }

    // Whether a name read from a folder is a single plain component.
    static bool isPlainName(const char* name);

private:
    void fillListBox();
    // The file-list index of the selected row, or -1.
    int selectedEntry() const;
    // Whether entry i's full name is its plain name inside the listed folder, under the root.
    bool isEnterable(unsigned i) const;
    bool close(E_GUI_EVENT_TYPE kind);

    core::vector2d<int> DragAnchor{0, 0};
    std::wstring FileName;
    bool IsDragging = false;
    boost::intrusive_ptr<IGUIButton> CloseButton;
    boost::intrusive_ptr<IGUIButton> OkButton;
    boost::intrusive_ptr<IGUIButton> CancelButton;
    boost::intrusive_ptr<IGUIListBox> FileListBox;
    boost::intrusive_ptr<IGUIEditBox> FileNameEdit;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<io::IFileList> FileList;
    std::string Root;
    // The folder of the current listing, as its entries' full names give it.
    std::string Listed;
    // Rows of the list box to entries of the file list; entries that are not plain are left out.
    std::vector<unsigned> Rows;
};

} // namespace lumora::gui
