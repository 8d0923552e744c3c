#pragma once
// A movable dialog listing the engine file system's working directory: the user walks into
// folders and picks a file; the parent hears whether a file was chosen or the dialog cancelled.
#include "lumora/gui/environment/IGUIElement.h"

namespace lumora::gui {

class IGUIFileOpenDialog : public IGUIElement {
public:
    IGUIFileOpenDialog(IGUIEnvironment* environment, IGUIElement* parent, int id, const core::rect<int>& rectangle)
        : IGUIElement(EGUIET_FILE_OPEN_DIALOG, environment, parent, id, rectangle)
    {
    }

    virtual const wchar_t* getFileName() const = 0;
};

} // namespace lumora::gui
