/*
 * Declares the abstract interface a program uses to build and drive a GUI: factory methods for the
 * widgets, lookups by id or name, focus control, and loading and saving of element trees. The
 * factory methods return intrusive pointers, so a caller may drop the result and leave the
 * parent's child list as the owner, or keep it to hold the element alive. The lookups and the
 * focus, root and skin getters return plain pointers that carry no reference. Events come in
 * through the inherited OnEvent, while drawing is a separate call to drawAll.
 */
#pragma once
// The root of the engine's widget toolkit: it keeps the focus and the hovered element, routes
// the framework's key and mouse events, draws the tree, creates elements, owns the skin and
// caches fonts and sprite banks by file name. The device lists it with the event manager
// while both exist.
#include "lumora/core/IReferenceCounted.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/gui/environment/EGUIElementTypes.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "vnf/events/EventReceiver.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora {
class IOSOperator;
namespace io {
class IFileSystem;
class IReadFile;
class IWriteFile;
class IXMLWriter;
// The alias below must name exactly the same type as any other header that declares IXMLReader:
// C++ accepts a repeated alias only when both agree, so the character type and the base have to
// change together.
template <class TChar, class TBase>
class ILumoraXMLReader;
using IXMLReader = ILumoraXMLReader<wchar_t, IReferenceCounted>;
} // namespace io
namespace video {
class IVideoDriver;
class ITexture;
}
} // namespace lumora

namespace lumora::gui {

// These classes stay incomplete here. Code that keeps, copies or releases one of the returned
// intrusive pointers must include the full header of that element, because the pointer needs the
// class's reference counting.
class IGUIElement;
class IGUIElementFactory;
class IGUIFont;
class IGUITTFont;
class IGUISpriteBank;
class IGUIStaticText;
class IGUIEditBox;
class IGUIButton;
class IGUICheckBox;
class IGUIScrollBar;
class IGUIMeshViewer;
class IGUIColorSelectDialog;
class IGUIFileOpenDialog;
class IGUITable;
class IGUITab;
class IGUITabControl;
class IGUIContextMenu;
class IGUIComboBox;
class IGUIToolBar;
class IGUIListBox;
class IGUIWindow;
class IGUIImage;
class IGUISpinBox;
class IGUIInOutFader;

class IGUIEnvironment : public IReferenceCounted, public vnf::EventReceiver {
public:
    virtual void drawAll() = 0;
    // False when the element already has the focus or either side refused the change.
    virtual bool setFocus(IGUIElement* element) = 0;
    // A plain pointer that does not keep the element alive. A context menu can remove itself when
    // it loses the focus, so wrap the result in an intrusive_ptr before any call that may move the
    // focus.
    virtual IGUIElement* getFocus() const = 0;
    virtual bool removeFocus(IGUIElement* element) = 0;
    virtual bool hasFocus(const IGUIElement* element) const = 0;
    virtual video::IVideoDriver* getVideoDriver() const = 0;
    virtual io::IFileSystem* getFileSystem() const = 0;
    virtual IOSOperator* getOSOperator() const = 0;
    virtual void clear() = 0;
    // Can be null, a case IGUIElement::getSkin passes on to the elements. Since setSkin can
    // replace the skin, fetch it for each use instead of storing the plain pointer.
    virtual IGUISkin* getSkin() const = 0;
    virtual void setSkin(const boost::intrusive_ptr<IGUISkin>& skin) = 0;
    virtual boost::intrusive_ptr<IGUISkin> createSkin(E_GUI_SKIN_TYPE type) = 0;
    // Ids need not be unique. The factory methods default to -1, so elements created without an id
    // share that value and a search for -1 cannot single one out.
    virtual IGUIElement* getElementById(int id, IGUIElement* start = nullptr) = 0;
    virtual IGUIElement* getElementByName(const char* name, IGUIElement* start = nullptr) = 0;
    virtual boost::intrusive_ptr<IGUIFont> getFont(const char* fileName) = 0;
    // The pixel size is part of the request: 12 and 16 of one file are two different fonts.
    // removeTTFont names the same pair, while removeTTFontFace takes the file name alone. A font
    // still held through an intrusive_ptr outlives its removal.
    virtual boost::intrusive_ptr<IGUITTFont> getTTFont(const char* fileName, unsigned pixelSize) = 0;
    virtual boost::intrusive_ptr<IGUITTFont> getTTFont(const boost::intrusive_ptr<io::IReadFile>& file,
                                                       unsigned pixelSize) = 0;
    virtual bool removeTTFont(const char* fileName, unsigned pixelSize) = 0;
    virtual bool removeTTFontFace(const char* fileName) = 0;
    virtual boost::intrusive_ptr<IGUIFont> getBuiltInFont() const = 0;
    virtual boost::intrusive_ptr<IGUISpriteBank> getSpriteBank(const char* fileName) = 0;
    // Null when a bank of that name exists.
    virtual boost::intrusive_ptr<IGUISpriteBank> addEmptySpriteBank(const char* name) = 0;
    virtual IGUIElement* getRootGUIElement() = 0;
    // Default arguments are taken from the static type of the call, so different defaults in an
    // implementation have no effect on callers that go through this interface.
    virtual boost::intrusive_ptr<IGUIStaticText> addStaticText(const wchar_t* text, const core::rect<int>& rectangle,
                                                               bool border = false, bool wordWrap = true,
                                                               IGUIElement* parent = nullptr, int id = -1,
                                                               bool fillBackground = false) = 0;
    // The border flag comes before the parent. A pointer converts to bool, so addEditBox(text,
    // rect, window) compiles but means border = true with a null parent; write addEditBox(text,
    // rect, true, window).
    virtual boost::intrusive_ptr<IGUIEditBox> addEditBox(const wchar_t* text, const core::rect<int>& rectangle,
                                                         bool border = true, IGUIElement* parent = nullptr,
                                                         int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIButton> addButton(const core::rect<int>& rectangle, IGUIElement* parent = nullptr,
                                                       int id = -1, const wchar_t* text = nullptr,
                                                       const wchar_t* tooltiptext = nullptr) = 0;
    virtual boost::intrusive_ptr<IGUICheckBox> addCheckBox(bool checked, const core::rect<int>& rectangle,
                                                           IGUIElement* parent = nullptr, int id = -1,
                                                           const wchar_t* text = nullptr) = 0;
    virtual boost::intrusive_ptr<IGUIScrollBar> addScrollBar(bool horizontal, const core::rect<int>& rectangle,
                                                             IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIElement> addModalScreen(IGUIElement* parent) = 0;
    virtual boost::intrusive_ptr<IGUIWindow> addWindow(const core::rect<int>& rectangle, bool modal = false, const wchar_t* text = nullptr, IGUIElement* parent = nullptr, int id = -1) = 0;
    // This overload takes a picture and a position but no size; the next one takes a rectangle and
    // no picture, which then has to be supplied through the returned element.
    virtual boost::intrusive_ptr<IGUIImage> addImage(const boost::intrusive_ptr<video::ITexture>& image, core::vector2d<int> position, bool useAlphaChannel = true, IGUIElement* parent = nullptr, int id = -1, const wchar_t* text = nullptr) = 0;
    virtual boost::intrusive_ptr<IGUIImage> addImage(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, const wchar_t* text = nullptr) = 0;
    virtual boost::intrusive_ptr<IGUISpinBox> addSpinBox(const wchar_t* text, const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) = 0;
    // The rectangle is a pointer so that it can be left out, which the references used by the
    // other methods cannot express.
    virtual boost::intrusive_ptr<IGUIInOutFader> addInOutFader(const core::rect<int>* rectangle = nullptr, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIListBox> addListBox(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, bool drawBackground = false) = 0;
    virtual boost::intrusive_ptr<IGUIComboBox> addComboBox(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIToolBar> addToolBar(IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIContextMenu> addContextMenu(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIContextMenu> addMenu(IGUIElement* parent = nullptr, int id = -1) = 0;
    // Two flags stand between the parent and the id. An int converts to bool, so
    // addTabControl(rect, parent, 5) turns the background on and leaves the id at -1.
    virtual boost::intrusive_ptr<IGUITabControl> addTabControl(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, bool fillBackground = false, bool border = true, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUITab> addTab(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUITable> addTable(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, bool drawBackground = false) = 0;
    virtual boost::intrusive_ptr<IGUIWindow> addMessageBox(const wchar_t* caption, const wchar_t* text = nullptr, bool modal = true, int flags = 1, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIFileOpenDialog> addFileOpenDialog(const wchar_t* title = nullptr, bool modal = true, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIColorSelectDialog> addColorSelectDialog(const wchar_t* title = nullptr, bool modal = true, IGUIElement* parent = nullptr, int id = -1) = 0;
    virtual boost::intrusive_ptr<IGUIMeshViewer> addMeshViewer(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, const wchar_t* text = nullptr) = 0;
    virtual IGUIElementFactory* getDefaultGUIElementFactory() const = 0;
    virtual void registerGUIElementFactory(const boost::intrusive_ptr<IGUIElementFactory>& factory) = 0;
    virtual int getRegisteredGUIElementFactoryCount() const = 0;
    virtual IGUIElementFactory* getGUIElementFactory(int index) const = 0;
    virtual boost::intrusive_ptr<IGUIElement> addGUIElement(const char* typeName, IGUIElement* parent = nullptr) = 0;
    virtual bool saveGUI(const char* fileName, IGUIElement* start = nullptr) = 0;
    virtual bool saveGUI(const boost::intrusive_ptr<io::IWriteFile>& file, IGUIElement* start = nullptr) = 0;
    virtual bool loadGUI(const char* fileName, IGUIElement* parent = nullptr) = 0;
    virtual bool loadGUI(const boost::intrusive_ptr<io::IReadFile>& file, IGUIElement* parent = nullptr) = 0;
    // Writing takes the element itself, while readGUIElement takes the parent, because the element
    // being read does not exist until the call creates it.
    virtual void writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) = 0;
    virtual void readGUIElement(io::IXMLReader* reader, IGUIElement* parent) = 0;
};

} // namespace lumora::gui
