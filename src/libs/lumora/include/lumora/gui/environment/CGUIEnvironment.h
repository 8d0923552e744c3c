/*
 * Holds one widget tree together with what its widgets share: the skin, the caches of fonts, faces
 * and sprite banks, the element factories, and the focused and hovered elements. Events come in
 * through OnEvent and drawing through drawAll, while the add functions hand out elements as
 * counted pointers. A TrueType font takes two steps: a face is found or loaded by key, then a font
 * of one pixel size is attached to it. The accessors answered inline return plain pointers, which
 * add no reference.
 */
#pragma once
// The widget environment the device makes. Its root element covers the driver's render target;
// elements made without a parent go under it. The root is an element of its own whose events,
// post-render step and attributes are the environment's.
#include "lumora/core/IOSOperator.h"
#include "lumora/core/vector2d.h"
#include "lumora/gui/environment/IGUIElement.h"
#include "lumora/gui/environment/IGUIElementFactory.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/skin/IGUISpriteBank.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/gui/skin/IGUITTFont.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <string>
#include <vector>

namespace lumora::gui {

// Only declared here, though SFace holds it in an intrusive_ptr. Code that copies or destroys such
// an entry needs the reference-counting functions for this type, so it belongs in a source file
// that includes the full definition.
class CGUITTFace;

class CGUIEnvironment : public IGUIEnvironment {
public:
    CGUIEnvironment(const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                    const boost::intrusive_ptr<video::IVideoDriver>& driver,
                    const boost::intrusive_ptr<IOSOperator>& osOperator);
    ~CGUIEnvironment() override;

    // True when the event was consumed.
    bool OnEvent(const vnf::CoreEvent& event) override;
    void drawAll() override;
    bool setFocus(IGUIElement* element) override;
    // Focus holds the reference, not the returned pointer. A caller that keeps the element beyond
    // the next focus change should store it in an intrusive_ptr of its own.
    IGUIElement* getFocus() const override { return Focus.get(); }
    bool removeFocus(IGUIElement* element) override;
    // With no focus, Focus.get() is null too, so without the first test hasFocus(nullptr) would
    // answer true.
    bool hasFocus(const IGUIElement* element) const override { return element != nullptr && Focus.get() == element; }
    video::IVideoDriver* getVideoDriver() const override { return Driver.get(); }
    io::IFileSystem* getFileSystem() const override { return FileSystem.get(); }
    IOSOperator* getOSOperator() const override { return Operator.get(); }
    void clear() override;
    IGUISkin* getSkin() const override { return Skin.get(); }
    // Shares ownership of the new skin and drops the reference to the old one, which is destroyed
    // if nobody else holds it. Null is stored like any other value, and getSkin then returns null.
    void setSkin(const boost::intrusive_ptr<IGUISkin>& skin) override { Skin = skin; }
    boost::intrusive_ptr<IGUISkin> createSkin(E_GUI_SKIN_TYPE type) override;
    IGUIElement* getElementById(int id, IGUIElement* start = nullptr) override;
    IGUIElement* getElementByName(const char* name, IGUIElement* start = nullptr) override;
    boost::intrusive_ptr<IGUIFont> getFont(const char* fileName) override;
    boost::intrusive_ptr<IGUITTFont> getTTFont(const char* fileName, unsigned pixelSize) override;
    boost::intrusive_ptr<IGUITTFont> getTTFont(const boost::intrusive_ptr<io::IReadFile>& file,
                                               unsigned pixelSize) override;
    // A font is cached under its name and pixel size, so both are needed to name one;
    // removeTTFontFace takes the name alone because a face entry has no size.
    bool removeTTFont(const char* fileName, unsigned pixelSize) override;
    bool removeTTFontFace(const char* fileName) override;
    boost::intrusive_ptr<IGUIFont> getBuiltInFont() const override;
    boost::intrusive_ptr<IGUISpriteBank> getSpriteBank(const char* fileName) override;
    boost::intrusive_ptr<IGUISpriteBank> addEmptySpriteBank(const char* name) override;
    IGUIElement* getRootGUIElement() override { return Root.get(); }
    // Default arguments come from the static type used in the call, not from the override that
    // runs. A default changed here and not in IGUIEnvironment would make the same call behave
    // differently through the two types; this goes for the other overrides with defaults as well.
    boost::intrusive_ptr<IGUIStaticText> addStaticText(const wchar_t* text, const core::rect<int>& rectangle,
                                                       bool border = false, bool wordWrap = true,
                                                       IGUIElement* parent = nullptr, int id = -1,
                                                       bool fillBackground = false) override;
    boost::intrusive_ptr<IGUIEditBox> addEditBox(const wchar_t* text, const core::rect<int>& rectangle,
                                                 bool border = true, IGUIElement* parent = nullptr,
                                                 int id = -1) override;
    boost::intrusive_ptr<IGUIButton> addButton(const core::rect<int>& rectangle, IGUIElement* parent = nullptr,
                                               int id = -1, const wchar_t* text = nullptr,
                                               const wchar_t* tooltiptext = nullptr) override;
    boost::intrusive_ptr<IGUICheckBox> addCheckBox(bool checked, const core::rect<int>& rectangle,
                                                   IGUIElement* parent = nullptr, int id = -1,
                                                   const wchar_t* text = nullptr) override;
    boost::intrusive_ptr<IGUIScrollBar> addScrollBar(bool horizontal, const core::rect<int>& rectangle,
                                                     IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIElement> addModalScreen(IGUIElement* parent) override;
    boost::intrusive_ptr<IGUIWindow> addWindow(const core::rect<int>& rectangle, bool modal = false, const wchar_t* text = nullptr, IGUIElement* parent = nullptr, int id = -1) override;
    // Takes a texture and a position but no size; the overload below takes a rectangle but no
    // texture, which the caller can supply later through setImage.
    boost::intrusive_ptr<IGUIImage> addImage(const boost::intrusive_ptr<video::ITexture>& image, core::vector2d<int> position, bool useAlphaChannel = true, IGUIElement* parent = nullptr, int id = -1, const wchar_t* text = nullptr) override;
    boost::intrusive_ptr<IGUIImage> addImage(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, const wchar_t* text = nullptr) override;
    boost::intrusive_ptr<IGUISpinBox> addSpinBox(const wchar_t* text, const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) override;
    // The rectangle is a pointer, unlike in the other creators, so that it can be left out.
    boost::intrusive_ptr<IGUIInOutFader> addInOutFader(const core::rect<int>* rectangle = nullptr, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIListBox> addListBox(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, bool drawBackground = false) override;
    boost::intrusive_ptr<IGUIComboBox> addComboBox(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIToolBar> addToolBar(IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIContextMenu> addContextMenu(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIContextMenu> addMenu(IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUITabControl> addTabControl(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, bool fillBackground = false, bool border = true, int id = -1) override;
    boost::intrusive_ptr<IGUITab> addTab(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUITable> addTable(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, bool drawBackground = false) override;
    boost::intrusive_ptr<IGUIWindow> addMessageBox(const wchar_t* caption, const wchar_t* text = nullptr, bool modal = true, int flags = 1, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIFileOpenDialog> addFileOpenDialog(const wchar_t* title = nullptr, bool modal = true, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIColorSelectDialog> addColorSelectDialog(const wchar_t* title = nullptr, bool modal = true, IGUIElement* parent = nullptr, int id = -1) override;
    boost::intrusive_ptr<IGUIMeshViewer> addMeshViewer(const core::rect<int>& rectangle, IGUIElement* parent = nullptr, int id = -1, const wchar_t* text = nullptr) override;
    IGUIElementFactory* getDefaultGUIElementFactory() const override;
    void registerGUIElementFactory(const boost::intrusive_ptr<IGUIElementFactory>& factory) override;
    int getRegisteredGUIElementFactoryCount() const override { return static_cast<int>(Factories.size()); }
    IGUIElementFactory* getGUIElementFactory(int index) const override;
    boost::intrusive_ptr<IGUIElement> addGUIElement(const char* typeName, IGUIElement* parent = nullptr) override;
    bool saveGUI(const char* fileName, IGUIElement* start = nullptr) override;
    bool saveGUI(const boost::intrusive_ptr<io::IWriteFile>& file, IGUIElement* start = nullptr) override;
    bool loadGUI(const char* fileName, IGUIElement* parent = nullptr) override;
    bool loadGUI(const boost::intrusive_ptr<io::IReadFile>& file, IGUIElement* parent = nullptr) override;
    void writeGUIElement(io::IXMLWriter* writer, IGUIElement* element) override;
    void readGUIElement(io::IXMLReader* reader, IGUIElement* parent) override;

    // The root's attribute block: the skin's type and tables.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options);
    void onPostRender(unsigned timeMs);

    // Null while no element is hovered; like getFocus, it lends the pointer without adding a
    // reference.
    IGUIElement* getHovered() const { return Hovered.get(); }
    IGUIStaticText* getToolTip() const { return ToolTip.get(); }
    void setToolTipDelay(unsigned ms) { ToolTipDelay = ms; }
    // Next tab stop after (or before) the focus; the root for a group search that finds none.
    IGUIElement* getNextElement(bool reverse, bool group);

private:
    // Gives back two things: a plain pointer as the result and, through screen, a counted one. An
    // element stored in screen stays alive as long as the caller's variable does, whereas the
    // result keeps nothing alive.
    IGUIElement* ownerFor(IGUIElement* parent, bool modal, boost::intrusive_ptr<IGUIElement>& screen);
    struct SFont {
        std::string name;
        boost::intrusive_ptr<IGUIFont> font;
    };
    // The size is part of the key: one file asked for at 12 and at 24 pixels needs two entries
    // here, while a single SFace can serve both because it records only a name.
    struct STTFont {
        std::string name;
        unsigned size;
        boost::intrusive_ptr<IGUITTFont> font;
    };
    struct SFace {
        std::string name;
        boost::intrusive_ptr<CGUITTFace> face;
    };
    struct SSpriteBank {
        std::string name;
        boost::intrusive_ptr<IGUISpriteBank> bank;
    };

    void loadBuiltInFont();
    void updateHoveredElement(core::vector2d<int> position);
    // Turns the null default of the parent arguments into the root, so an element made without a
    // parent still lands in the tree.
    IGUIElement* parentOrRoot(IGUIElement* parent) { return parent != nullptr ? parent : Root.get(); }
    // The cached face of that key, or a new one that load fills (null when it fails).
    boost::intrusive_ptr<CGUITTFace> findOrLoadFace(const std::string& key,
                                                    const std::function<bool(CGUITTFace&)>& load);
    // Takes the face as already loaded, so findOrLoadFace has to come first and its null result
    // has to be dealt with before this call.
    boost::intrusive_ptr<IGUITTFont> attachFont(const std::string& key, const boost::intrusive_ptr<CGUITTFace>& face,
                                                unsigned pixelSize);
    core::dimension2d<int> renderTargetSize() const;

    unsigned ToolTipLastTime = 0;
    // In milliseconds, as is the argument of setToolTipDelay, so the tooltip delay starts at one
    // second.
    unsigned ToolTipDelay = 1000;
    boost::intrusive_ptr<IGUIStaticText> ToolTip;
    // Counted references keep the factories alive as long as the environment lists them.
    // CDefaultGUIElementFactory points back with a plain pointer, since a counted one would form a
    // cycle that is never freed.
    std::vector<boost::intrusive_ptr<IGUIElementFactory>> Factories;
    std::vector<SFont> Fonts;
    std::vector<STTFont> TTFonts;
    std::vector<SFace> Faces;
    std::vector<SSpriteBank> SpriteBanks;
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    // Counted, as is Focus, so an element taken out of the tree is not destroyed while it is still
    // recorded here. It also means that the record has to be cleared or replaced before the
    // element can go.
    boost::intrusive_ptr<IGUIElement> Hovered;
    boost::intrusive_ptr<IGUIElement> Focus;
    core::vector2d<int> LastHoverPosition;
    boost::intrusive_ptr<IGUISkin> Skin;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<IOSOperator> Operator;
    // Plain pointers to events owned elsewhere; a CGUIEvent, for one, lives on its sender's stack.
    // An entry must therefore be removed before the dispatch that added it returns. Being a list,
    // it has room for an event sent while another is still being handled.
    std::vector<const vnf::CoreEvent*> EventsInFlight;
    // Members are destroyed in reverse order of declaration, so this last one is released first,
    // while the skin, driver, file system and font caches still exist for elements that use them
    // in their destructors. Keep it last when adding members.
    boost::intrusive_ptr<IGUIElement> Root;
};

} // namespace lumora::gui
