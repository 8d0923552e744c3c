/*
 * Holds the tree of GUI elements and what they share: the skin, fonts, sprite banks and element
 * factories. Input goes from OnEvent to the focused or hovered element, and events that come back
 * up the tree return through the root. Each drawAll fits the root to the render target, draws the
 * tree and then runs the post-render step, where tool tips are made. The add methods create
 * elements under a parent, while loading and saving move whole trees from and to XML by way of the
 * factories and attribute blocks.
 */
#include "lumora/gui/environment/CGUIEnvironment.h"

#include "lumora/core/stringConversions.h"
#include "lumora/gui/environment/CDefaultGUIElementFactory.h"
#include "lumora/gui/controls/CGUIButton.h"
#include "lumora/gui/controls/CGUICheckBox.h"
#include "lumora/gui/controls/CGUIScrollBar.h"
#include "lumora/gui/controls/CGUIMeshViewer.h"
#include "lumora/gui/windows/CGUIColorSelectDialog.h"
#include "lumora/gui/windows/CGUIFileOpenDialog.h"
#include "lumora/gui/windows/CGUIMessageBox.h"
#include "lumora/gui/controls/CGUITable.h"
#include "lumora/gui/controls/CGUITabControl.h"
#include "lumora/gui/menus/CGUIContextMenu.h"
#include "lumora/gui/menus/CGUIMenu.h"
#include "lumora/gui/controls/CGUIComboBox.h"
#include "lumora/gui/menus/CGUIToolBar.h"
#include "lumora/gui/controls/CGUIListBox.h"
#include "lumora/gui/windows/CGUIModalScreen.h"
#include "lumora/gui/windows/CGUIWindow.h"
#include "lumora/gui/controls/CGUISpinBox.h"
#include "lumora/gui/controls/CGUIImage.h"
#include "lumora/gui/controls/CGUIInOutFader.h"
#include "lumora/gui/controls/CGUIEditBox.h"
#include "lumora/gui/skin/CGUIFont.h"
#include "lumora/gui/skin/CGUISkin.h"
#include "lumora/gui/skin/CGUISpriteBank.h"
#include "lumora/gui/controls/CGUIStaticText.h"
#include "lumora/gui/skin/CGUITTFont.h"
#include "lumora/gui/skin/GUIBuiltInFont.h"
#include "lumora/io/CXMLAttributesReader.h"
#include "lumora/io/CXMLAttributesWriter.h"
#include "lumora/io/IXMLReader.h"
#include "lumora/io/IXMLWriter.h"
#include "lumora/memory/Memory.h"
#include "lumora/os/Printer.h"
#include "lumora/os/Timer.h"
#include "vnf/app/App.h"
#include "vnf/events/EventManager.h"

#include <cstring>
#include <cwchar>

namespace lumora::gui {

namespace {

// Makes the key the caches are searched by: "Fonts/Main.TTF" becomes "fonts/main.ttf". Only ASCII
// capitals change, whatever the locale. A null name gives an empty key.
std::string foldCase(const char* name)
{
    std::string key = name != nullptr ? name : "";
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The root of the tree: it hands events that come up the tree, the post-render step and its
// attribute block to the environment.
class CGUIRootElement : public IGUIElement {
public:
    CGUIRootElement(CGUIEnvironment* environment, const core::rect<int>& r)
        : IGUIElement(EGUIET_ELEMENT, environment, nullptr, 0, r), Owner(environment)
    {
        // Every tab stop then has a tab group.
        TabGroup = true;
    }
    // The environment may see an event here that it has handed down itself; EventsInFlight in its
    // OnEvent keeps that from looping.
    bool OnEvent(const vnf::CoreEvent& event) override { return Owner->OnEvent(event); }
    void onPostRender(unsigned timeMs) override { Owner->onPostRender(timeMs); }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override
    {
        Owner->serializeAttributes(out, options);
    }
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override
    {
        Owner->deserializeAttributes(in, options);
    }
    // The element part of the post-render step.
    void postRenderChildren(unsigned timeMs) { IGUIElement::onPostRender(timeMs); }
    // Takes the size as the position of the lower right corner and keeps the upper left one.
    // updateAbsolutePosition has to come last, after all the rectangles are set.
    void resize(const core::dimension2d<int>& size)
    {
        DesiredRect.LowerRightCorner = core::vector2d<int>(size.Width, size.Height);
        AbsoluteRect = core::rect<int>(DesiredRect.UpperLeftCorner.X, DesiredRect.UpperLeftCorner.Y, size.Width,
                                       size.Height);
        AbsoluteClippingRect = AbsoluteRect;
        updateAbsolutePosition();
    }
    void reset(const core::dimension2d<int>& size)
    {
        RelativeRect = core::rect<int>(0, 0, size.Width, size.Height);
        AbsoluteRect = RelativeRect;
    }

private:
    CGUIEnvironment* Owner;
};

// The cast is not checked, so this may be given only the environment's Root, which the constructor
// creates as a CGUIRootElement.
CGUIRootElement* asRoot(IGUIElement* root)
{
    return static_cast<CGUIRootElement*>(root);
}

} // namespace

CGUIEnvironment::CGUIEnvironment(const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                                 const boost::intrusive_ptr<video::IVideoDriver>& driver,
                                 const boost::intrusive_ptr<IOSOperator>& osOperator)
    : Driver(driver), FileSystem(fileSystem), Operator(osOperator)
{
    const core::dimension2d<int> size = renderTargetSize();
    Root = new (memory::EMH_DEFAULT) CGUIRootElement(this, core::rect<int>(0, 0, size.Width, size.Height));
    // The order counts from here on: the first factory becomes number 0, the default one, and the
    // built-in font must be in the cache before createSkin asks for it.
    Factories.push_back(new (memory::EMH_DEFAULT) CDefaultGUIElementFactory(this));
    loadBuiltInFont();
    Skin = createSkin(EGST_WINDOWS_METALLIC);
}

CGUIEnvironment::~CGUIEnvironment()
{
    // Focus, hover and the shared resources are let go before the tree, and the root drops its
    // children while it is still alive itself.
    Hovered = nullptr;
    Focus = nullptr;
    ToolTip = nullptr;
    Skin = nullptr;
    SpriteBanks.clear();
    Fonts.clear();
    TTFonts.clear();
    Faces.clear();
    Factories.clear();
    Root->removeAllChildren();
    Root = nullptr;
}

core::dimension2d<int> CGUIEnvironment::renderTargetSize() const
{
    if (!Driver || Driver->getCurrentRenderTarget() == nullptr)
        return core::dimension2d<int>(0, 0);
    return Driver->getCurrentRenderTarget()->getSize();
}

// Without a file system or driver, or when the load fails, nothing is cached, and the skin made in
// the constructor gets a null font.
void CGUIEnvironment::loadBuiltInFont()
{
    if (!FileSystem || !Driver)
        return;
    const std::vector<unsigned char>& data = builtInFontData();
    boost::intrusive_ptr<io::IReadFile> file = FileSystem->createMemoryReadFile(
        const_cast<unsigned char*>(data.data()), static_cast<int>(data.size()), "#DefaultFont", false);
    video::SScopedDriverOption option(Driver.get(), video::EVDO_FORCE_COMMIT_TEXTURE, false);
    boost::intrusive_ptr<CGUIFont> font(new (memory::EMH_DEFAULT) CGUIFont(this, "#DefaultFont"));
    if (!font->load(file)) {
        os::Printer::log("Error: Could not load built-in Font. Did you compile without the BMP loader?", ELL_ERROR);
        return;
    }
    Fonts.push_back({"#DefaultFont", font});
}

boost::intrusive_ptr<IGUIFont> CGUIEnvironment::getBuiltInFont() const
{
    // When the built-in font loads, the constructor caches it before any other, so it is the front
    // entry; getFont appends behind it.
    return Fonts.empty() ? nullptr : Fonts.front().font;
}

boost::intrusive_ptr<IGUISkin> CGUIEnvironment::createSkin(E_GUI_SKIN_TYPE type)
{
    boost::intrusive_ptr<CGUISkin> skin(new (memory::EMH_DEFAULT) CGUISkin(type, Driver.get()));
    boost::intrusive_ptr<IGUIFont> font = getBuiltInFont();
    skin->setFont(font);
    // The cast below is valid for bitmap fonts alone, so a font of another type leaves the skin
    // without a sprite bank from here.
    if (font && font->getType() == EGFT_BITMAP)
        skin->setSpriteBank(static_cast<IGUIFontBitmap*>(font.get())->getSpriteBank());
    return skin;
}

bool CGUIEnvironment::OnEvent(const vnf::CoreEvent& event)
{
    // The event came back up the tree from the element it was given to.
    if (!EventsInFlight.empty() && EventsInFlight.back() == &event)
        return false;
    // Events being handled are kept by address, innermost last. An event raised by a handler, such
    // as a focus change during a click, goes on top and is popped before the outer one comes back,
    // so comparing with the last entry is enough.
    EventsInFlight.push_back(&event);
    struct Pop {
        std::vector<const vnf::CoreEvent*>& list;
        ~Pop() { list.pop_back(); }
    } pop{EventsInFlight};

    // A GUI event is not routed to an element but sent to the application's event manager, whose
    // answer is returned. Through that answer the application too can refuse a focus change that
    // setFocus has announced.
    if (CGUIEvent::from(event) != nullptr) {
        vnf::App* app = vnf::App::GetInstance();
        return app != nullptr && app->GetEventMgr()->SendEvent(event);
    }
    // The casts below rest on this range: whatever in it is not a key press or release is read as
    // a MouseEvent. A type of another class placed between the two limits would be miscast.
    if (event.type < vnf::IET_MOUSE_BTN_DOWN || event.type > vnf::IET_KEY_RELEASED)
        return false;

    if (event.type == vnf::IET_KEY_PRESSED || event.type == vnf::IET_KEY_RELEASED) {
        const auto& key = static_cast<const vnf::KeyboardEvent&>(event);
        // Key code 53 steps the focus: modifier value 4 reverses the direction and value 1 steps
        // between tab groups. With no other element to go to, or when setFocus fails, the press
        // goes to the focused element like any other key.
        if (event.type == vnf::IET_KEY_PRESSED && key.keyCode == 53) {
            IGUIElement* next = getNextElement((key.modifiers & 4) != 0, (key.modifiers & 1) != 0);
            if (next != nullptr && next != Focus.get() && setFocus(next))
                return true;
        }
        return Focus && Focus->OnEvent(event);
    }

    const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
    updateHoveredElement(core::vector2d<int>(mouse.position.x, mouse.position.y));
    // A press moves the focus before it is delivered. On the bare root this clears the focus,
    // because setFocus reads the root as none. If the move is refused, the press is still
    // delivered.
    if (event.type == vnf::IET_MOUSE_BTN_DOWN && mouse.button == 0 && Hovered && Hovered != Focus)
        setFocus(Hovered.get());

    // The focused element gets the mouse event first, even with the pointer elsewhere. If it
    // leaves the event alone and there is still a focus, the hovered element is not asked; that
    // happens only without a focus, or when the handler has given it up. The local copy keeps the
    // element alive while its handler changes Focus.
    if (Focus) {
        boost::intrusive_ptr<IGUIElement> focus = Focus;
        if (focus->OnEvent(event))
            return true;
        if (Focus)
            return false;
    }
    boost::intrusive_ptr<IGUIElement> hovered = Hovered;
    return hovered && hovered->OnEvent(event);
}

// The old element is told first, then the new one, and only then is Focus assigned. A handler that
// returns true stops the move. A null element or the root clears the focus. False also comes back
// when there is nothing to change.
bool CGUIEnvironment::setFocus(IGUIElement* element)
{
    if (element == Focus.get())
        return false;
    if (element == Root.get())
        element = nullptr;
    // Asked again because the root has just become null, which may be what Focus already is.
    if (element == Focus.get())
        return false;
    // The old element's handler could drop the last other reference to the new one, so it is held
    // until the end.
    boost::intrusive_ptr<IGUIElement> hold(element);
    if (Focus) {
        boost::intrusive_ptr<IGUIElement> old = Focus;
        CGUIEvent lost(old.get(), element, GUI_EVENT_FOCUS_LOST);
        if (old->OnEvent(lost))
            return false;
    }
    if (element != nullptr) {
        CGUIEvent got(element, Focus.get(), GUI_EVENT_FOCUSED);
        if (element->OnEvent(got))
            return false;
    }
    Focus = element;
    return true;
}

bool CGUIEnvironment::removeFocus(IGUIElement* element)
{
    // Only the focused element gives the focus up: another element asking must not take it
    // from the focus silently, without its focus-lost event.
    if (Focus.get() != element)
        return false;
    // When there is no focus and null is passed, the call succeeds without an event. Otherwise the
    // element may refuse by returning true, as in setFocus.
    if (Focus) {
        boost::intrusive_ptr<IGUIElement> old = Focus;
        CGUIEvent lost(old.get(), nullptr, GUI_EVENT_FOCUS_LOST);
        if (old->OnEvent(lost))
            return false;
    }
    Focus = nullptr;
    return true;
}

// Finds the element under the pointer and, when a different one is found, tells both and adjusts
// the tool tip clock. On the same element only LastHoverPosition moves, so the wait for its tip
// runs on.
void CGUIEnvironment::updateHoveredElement(core::vector2d<int> position)
{
    boost::intrusive_ptr<IGUIElement> previous = Hovered;
    LastHoverPosition = position;
    Hovered = Root->getElementFromPoint(position);
    if (!Hovered || Hovered == previous)
        return;
    const unsigned now = os::Timer::getTime();
    if (previous) {
        CGUIEvent left(previous.get(), nullptr, GUI_EVENT_LEFT);
        previous->OnEvent(left);
    }
    if (ToolTip) {
        // An open tip is closed, but the clock is moved on by 500 and not set to now. With a last
        // time of 1000 and now at 4000 it becomes 1500, so 2500 ms of the next wait have already
        // passed.
        ToolTip->remove();
        ToolTip = nullptr;
        ToolTipLastTime += 500;
    } else if (ToolTipLastTime > now - ToolTipLastTime) {
        ToolTipLastTime += 500;
    } else {
        ToolTipLastTime = now;
    }
    boost::intrusive_ptr<IGUIElement> hovered = Hovered;
    CGUIEvent entered(hovered.get(), nullptr, GUI_EVENT_HOVERED);
    hovered->OnEvent(entered);
}

// Finds the next focus for a key step. In group mode the search runs from the root with the
// current group's order; otherwise it stays inside the focused element's tab group, or takes the
// root when there is none.
IGUIElement* CGUIEnvironment::getNextElement(bool reverse, bool group)
{
    IGUIElement* start = Focus ? Focus->getTabGroup() : nullptr;
    int startOrder = -1;
    if (group) {
        if (start != nullptr)
            startOrder = start->getTabOrder();
        start = Root.get();
    } else {
        if (Focus && !Focus->isTabGroup()) {
            const IGUIElement* at = Focus.get();
            startOrder = at->getTabOrder();
            // An element with order -1 takes the order of its nearest ancestor that has one:
            // inside a parent with order 3 the search starts from 3. If none has, -1 stays.
            while (startOrder == -1 && at->getParent() != nullptr) {
                at = at->getParent();
                startOrder = at->getTabOrder();
            }
        }
        if (start == nullptr)
            start = Root.get();
    }
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    start->getNextElement(startOrder, reverse, group, first, closest, false);
    // closest is preferred and first is the fallback. In group mode the root comes back when both
    // are null, and setFocus turns that into no focus.
    if (closest != nullptr)
        return closest;
    if (first != nullptr)
        return first;
    return group ? Root.get() : nullptr;
}

void CGUIEnvironment::drawAll()
{
    const core::dimension2d<int> size = renderTargetSize();
    // Fits the root before drawing, so that a new target size already counts in this frame.
    // Without a target the last size is kept.
    if (Driver && Driver->getCurrentRenderTarget() != nullptr &&
        Root->getAbsolutePosition().LowerRightCorner != core::vector2d<int>(size.Width, size.Height))
        asRoot(Root.get())->resize(size);
    if (ToolTip)
        Root->bringToFront(ToolTip.get());
    Root->draw();
    // Runs after the drawing, so a tip made there is first seen in the next frame.
    onPostRender(os::Timer::getTime());
}

void CGUIEnvironment::onPostRender(unsigned timeMs)
{
    // Opens a tip when the wait is over and the hovered element has a text for it. The unsigned
    // subtraction survives a timer wrap: 100 minus 4294967196 is 200.
    if (timeMs - ToolTipLastTime >= ToolTipDelay && Hovered && Hovered != Root && !ToolTip &&
        !Hovered->getToolTipText().empty() && Skin) {
        boost::intrusive_ptr<IGUIFont> font = Skin->getFont(EGDF_TOOLTIP);
        if (font) {
            const core::dimension2d<int> dim = font->getDimension(Hovered->getToolTipText().c_str());
            const int tx = Skin->getSize(EGDS_TEXT_DISTANCE_X);
            const int ty = Skin->getSize(EGDS_TEXT_DISTANCE_Y);
            const core::vector2d<int> p = LastHoverPosition;
            // Puts the tip above the pointer. At (100, 50), with text 80 by 12, tx 2 and ty 1, it
            // runs from (100, 35) to (184, 48). Its height of 13 is the same 12 + 2 - 1 that is
            // compared with the screen below.
            core::rect<int> r(p.X, p.Y - 2 * ty - dim.Height - 1, p.X + dim.Width + 2 * tx, p.Y - 2);
            const core::rect<int>& screen = Root->getAbsolutePosition();
            if (screen.getWidth() >= dim.Width + 2 * tx && screen.getHeight() >= dim.Height + 2 * ty - 1) {
                auto shift = [&r](int dx, int dy) {
                    r.UpperLeftCorner += core::vector2d<int>(dx, dy);
                    r.LowerRightCorner += core::vector2d<int>(dx, dy);
                };
                // Each side that sticks out moves the whole rectangle, keeping its size. On a
                // screen 160 wide the right edge at 184 gives a shift of -24, so the tip runs from
                // 76 to 160.
                if (r.LowerRightCorner.X > screen.LowerRightCorner.X)
                    shift(screen.LowerRightCorner.X - r.LowerRightCorner.X, 0);
                if (r.LowerRightCorner.Y > screen.LowerRightCorner.Y)
                    shift(0, screen.LowerRightCorner.Y - r.LowerRightCorner.Y);
                if (r.UpperLeftCorner.X < screen.UpperLeftCorner.X)
                    shift(screen.UpperLeftCorner.X - r.UpperLeftCorner.X, 0);
                if (r.UpperLeftCorner.Y < screen.UpperLeftCorner.Y)
                    shift(0, screen.UpperLeftCorner.Y - r.UpperLeftCorner.Y);
            }
            ToolTip = addStaticText(Hovered->getToolTipText().c_str(), r, true, true, Root.get(), -1, true);
            ToolTip->setOverrideColor(Skin->getColor(EGDC_TOOLTIP));
            ToolTip->setBackgroundColor(Skin->getColor(EGDC_TOOLTIP_BACKGROUND));
            ToolTip->setOverrideFont(font);
            // writeGUIElement passes over sub-elements, so an open tip does not end up in a saved
            // GUI.
            ToolTip->setSubElement(true);
            // The height is asked for only now, after the text, width and font it is drawn with
            // have been set.
            r.LowerRightCorner.Y = r.UpperLeftCorner.Y + ToolTip->getTextHeight();
            ToolTip->setRelativePosition(r);
        }
    }
    // This must not be Root->onPostRender: the root's override calls back into this method, and
    // the two would never end.
    asRoot(Root.get())->postRenderChildren(timeMs);
}

// Empties the tree but keeps the root, skin, fonts and factories. Focus and Hovered are dropped
// first and without focus-lost or left events.
void CGUIEnvironment::clear()
{
    Focus = nullptr;
    Hovered = nullptr;
    while (!Root->getChildren().empty())
        Root->getChildren().back()->remove();
}

// Searches depth first, with start itself before its children, so among duplicate ids the first in
// tree order is found. The pointer returned adds no reference.
IGUIElement* CGUIEnvironment::getElementById(int id, IGUIElement* start)
{
    IGUIElement* at = parentOrRoot(start);
    if (at->getID() == id)
        return at;
    for (const auto& child : at->getChildren())
        if (IGUIElement* found = getElementById(id, child.get()))
            return found;
    return nullptr;
}

IGUIElement* CGUIEnvironment::getElementByName(const char* name, IGUIElement* start)
{
    IGUIElement* at = parentOrRoot(start);
    if (std::strcmp(at->getName(), name != nullptr ? name : "") == 0)
        return at;
    for (const auto& child : at->getChildren())
        if (IGUIElement* found = getElementByName(name, child.get()))
            return found;
    return nullptr;
}

// Looks in the cache, then tries the file as an XML bitmap font and last as an image. Failures are
// not cached, so a later call tries the file again.
boost::intrusive_ptr<IGUIFont> CGUIEnvironment::getFont(const char* fileName)
{
    const std::string key = foldCase(fileName);
    // Cached names are folded for the comparison too, so the built-in font is found by its name.
    for (const SFont& f : Fonts)
        if (foldCase(f.name.c_str()) == key)
            return f.font;
    if (!FileSystem || !FileSystem->existFile(fileName != nullptr ? fileName : "")) {
        os::Printer::log("Could not load font because the file does not exist", key.c_str(), ELL_ERROR);
        return nullptr;
    }

    boost::intrusive_ptr<IGUIFont> font;
    if (boost::intrusive_ptr<io::IXMLReader> xml = FileSystem->createXMLReader(fileName)) {
        // Stops at the first font tag. The loop can also end by running out of nodes, so the node
        // is checked again after it.
        while (xml->read())
            if (xml->getNodeType() == io::EXNK_ELEMENT && std::wcscmp(xml->getNodeName(), L"font") == 0)
                break;
        if (xml->getNodeType() == io::EXNK_ELEMENT && std::wcscmp(xml->getNodeName(), L"font") == 0 &&
            std::wcscmp(xml->getAttributeValueSafe(L"type"), L"bitmap") == 0) {
            boost::intrusive_ptr<CGUIFont> bitmap(new (memory::EMH_DEFAULT) CGUIFont(this, key.c_str()));
            const char* current = FileSystem->getWorkingDirectory();
            const std::string saved = current != nullptr ? current : "";
            // During the load the font's own directory is the working directory, so relative names
            // are looked up beside it. The old directory is copied to a string before the change
            // and restored whether or not the load worked.
            FileSystem->changeWorkingDirectoryTo(FileSystem->getFileDir(fileName).c_str());
            const bool ok = bitmap->load(xml);
            FileSystem->changeWorkingDirectoryTo(saved.c_str());
            if (ok) {
                font = bitmap;
            } else {
                // Free the name for the image path below.
                for (auto it = SpriteBanks.begin(); it != SpriteBanks.end(); ++it)
                    if (it->name == key) {
                        SpriteBanks.erase(it);
                        break;
                    }
            }
        }
    }
    if (!font) {
        boost::intrusive_ptr<CGUIFont> bitmap(new (memory::EMH_DEFAULT) CGUIFont(this, key.c_str()));
        // Opened by the name as given through this environment's file system: the folded name
        // is the cache's key only.
        if (!bitmap->load(FileSystem->createAndOpenFile(fileName)))
            return nullptr;
        font = bitmap;
    }
    Fonts.push_back({key, font});
    return font;
}

// Gives the font for one face at one size, creating it on first use. If attach fails no font is
// cached, while the face stays in Faces.
boost::intrusive_ptr<IGUITTFont> CGUIEnvironment::attachFont(const std::string& key,
                                                             const boost::intrusive_ptr<CGUITTFace>& face,
                                                             unsigned pixelSize)
{
    for (const STTFont& f : TTFonts)
        if (f.name == key && f.size == pixelSize)
            return f.font;
    boost::intrusive_ptr<CGUITTFont> font(new (memory::EMH_DEFAULT) CGUITTFont(Driver));
    if (!font->attach(face, pixelSize))
        return nullptr;
    TTFonts.push_back({key, pixelSize, font});
    return font;
}

// load runs only when the key is not cached, and a face it fails on is thrown away, so each entry
// of Faces has been loaded.
boost::intrusive_ptr<CGUITTFace> CGUIEnvironment::findOrLoadFace(const std::string& key,
                                                                 const std::function<bool(CGUITTFace&)>& load)
{
    for (const SFace& f : Faces)
        if (f.name == key)
            return f.face;
    boost::intrusive_ptr<CGUITTFace> face(new (memory::EMH_DEFAULT) CGUITTFace());
    if (!load(*face))
        return nullptr;
    Faces.push_back({key, face});
    return face;
}

// A face is shared by its sizes: asking for one file at 12 and then at 16 makes two entries in
// TTFonts but loads one face.
boost::intrusive_ptr<IGUITTFont> CGUIEnvironment::getTTFont(const char* fileName, unsigned pixelSize)
{
    const std::string key = foldCase(fileName);
    // The folded name is the cache's key only: file systems tell capitals apart.
    boost::intrusive_ptr<CGUITTFace> face =
        findOrLoadFace(key, [fileName](CGUITTFace& f) { return fileName != nullptr && f.load(fileName); });
    return face ? attachFont(key, face, pixelSize) : nullptr;
}

// The file's own name is the key, so this shares its cache with the version above. When that name
// is already cached, the file's content is not read.
boost::intrusive_ptr<IGUITTFont> CGUIEnvironment::getTTFont(const boost::intrusive_ptr<io::IReadFile>& file,
                                                            unsigned pixelSize)
{
    if (!file)
        return nullptr;
    const std::string key = foldCase(file->getFileName());
    boost::intrusive_ptr<CGUITTFace> face = findOrLoadFace(key, [&file](CGUITTFace& f) { return f.load(file); });
    return face ? attachFont(key, face, pixelSize) : nullptr;
}

// Drops one size from the cache and then its face, which goes only if no other cached size uses
// it. Fonts that callers still hold live on through their references.
bool CGUIEnvironment::removeTTFont(const char* fileName, unsigned pixelSize)
{
    const std::string key = foldCase(fileName);
    bool hasFace = false;
    for (const SFace& f : Faces)
        hasFace = hasFace || f.name == key;
    for (auto it = TTFonts.begin(); hasFace && it != TTFonts.end(); ++it) {
        if (it->name == key && it->size == pixelSize) {
            TTFonts.erase(it);
            removeTTFontFace(fileName);
            return true;
        }
    }
    return false;
}

bool CGUIEnvironment::removeTTFontFace(const char* fileName)
{
    const std::string key = foldCase(fileName);
    for (const STTFont& f : TTFonts)
        if (f.name == key)
            return false;
    for (auto it = Faces.begin(); it != Faces.end(); ++it) {
        if (it->name == key) {
            Faces.erase(it);
            return true;
        }
    }
    return false;
}

boost::intrusive_ptr<IGUISpriteBank> CGUIEnvironment::getSpriteBank(const char* fileName)
{
    const std::string key = foldCase(fileName);
    for (const SSpriteBank& b : SpriteBanks)
        if (foldCase(b.name.c_str()) == key)
            return b.bank;
    if (!FileSystem || !FileSystem->existFile(fileName != nullptr ? fileName : ""))
        os::Printer::log("Could not load sprite bank because the file does not exist", fileName != nullptr ? fileName : "",
                         ELL_ERROR);
    return nullptr;
}

// Gives null when the name is taken, so a bank already in use is not handed out as empty. Names
// are compared exactly, unlike in getSpriteBank.
boost::intrusive_ptr<IGUISpriteBank> CGUIEnvironment::addEmptySpriteBank(const char* name)
{
    const std::string n = name != nullptr ? name : "";
    for (const SSpriteBank& b : SpriteBanks)
        if (b.name == n)
            return nullptr;
    boost::intrusive_ptr<IGUISpriteBank> bank(new (memory::EMH_DEFAULT) CGUISpriteBank(this));
    SpriteBanks.push_back({n, bank});
    return bank;
}

boost::intrusive_ptr<IGUIStaticText> CGUIEnvironment::addStaticText(const wchar_t* text,
                                                                    const core::rect<int>& rectangle, bool border,
                                                                    bool wordWrap, IGUIElement* parent, int id,
                                                                    bool fillBackground)
{
    boost::intrusive_ptr<IGUIStaticText> element(new (memory::EMH_DEFAULT) CGUIStaticText(
        text, border, this, parentOrRoot(parent), id, rectangle, fillBackground));
    element->setWordWrap(wordWrap);
    return element;
}

boost::intrusive_ptr<IGUIEditBox> CGUIEnvironment::addEditBox(const wchar_t* text, const core::rect<int>& rectangle,
                                                              bool border, IGUIElement* parent, int id)
{
    return boost::intrusive_ptr<IGUIEditBox>(
        new (memory::EMH_DEFAULT) CGUIEditBox(text, border, this, parentOrRoot(parent), id, rectangle));
}

boost::intrusive_ptr<IGUIButton> CGUIEnvironment::addButton(const core::rect<int>& rectangle, IGUIElement* parent,
                                                            int id, const wchar_t* text, const wchar_t* tooltiptext)
{
    boost::intrusive_ptr<IGUIButton> button(
        new (memory::EMH_DEFAULT) CGUIButton(this, parentOrRoot(parent), id, rectangle));
    if (text != nullptr)
        button->setText(text);
    if (tooltiptext != nullptr)
        button->setToolTipText(tooltiptext);
    return button;
}

boost::intrusive_ptr<IGUICheckBox> CGUIEnvironment::addCheckBox(bool checked, const core::rect<int>& rectangle,
                                                                IGUIElement* parent, int id, const wchar_t* text)
{
    boost::intrusive_ptr<IGUICheckBox> box(
        new (memory::EMH_DEFAULT) CGUICheckBox(checked, this, parentOrRoot(parent), id, rectangle));
    if (text != nullptr)
        box->setText(text);
    return box;
}

boost::intrusive_ptr<IGUIScrollBar> CGUIEnvironment::addScrollBar(bool horizontal, const core::rect<int>& rectangle,
                                                                  IGUIElement* parent, int id)
{
    return boost::intrusive_ptr<IGUIScrollBar>(
        new (memory::EMH_DEFAULT) CGUIScrollBar(horizontal, this, parentOrRoot(parent), id, rectangle));
}

// A modal element goes into a new modal screen on the parent; screen keeps it alive until the
// element holds it as its parent.
IGUIElement* CGUIEnvironment::ownerFor(IGUIElement* parent, bool modal, boost::intrusive_ptr<IGUIElement>& screen)
{
    IGUIElement* owner = parentOrRoot(parent);
    if (!modal)
        return owner;
    screen = addModalScreen(owner);
    return screen.get();
}

boost::intrusive_ptr<IGUIElement> CGUIEnvironment::addModalScreen(IGUIElement* parent)
{
    return boost::intrusive_ptr<IGUIElement>(new (memory::EMH_DEFAULT) CGUIModalScreen(this, parentOrRoot(parent), -1));
}

boost::intrusive_ptr<IGUIWindow> CGUIEnvironment::addWindow(const core::rect<int>& rectangle, bool modal,
                                                            const wchar_t* text, IGUIElement* parent, int id)
{
    boost::intrusive_ptr<IGUIElement> screen;
    IGUIElement* owner = ownerFor(parent, modal, screen);
    boost::intrusive_ptr<IGUIWindow> window(new (memory::EMH_DEFAULT) CGUIWindow(this, owner, id, rectangle));
    if (text != nullptr)
        window->setText(text);
    return window;
}

// The texture gives the size: one of 64 by 32 at (10, 20) fills (10, 20) to (74, 52).
boost::intrusive_ptr<IGUIImage> CGUIEnvironment::addImage(const boost::intrusive_ptr<video::ITexture>& image,
                                                          core::vector2d<int> position, bool useAlphaChannel,
                                                          IGUIElement* parent, int id, const wchar_t* text)
{
    core::dimension2d<int> size(0, 0);
    if (image)
        size = image->getSize();
    boost::intrusive_ptr<IGUIImage> element(new (memory::EMH_DEFAULT) CGUIImage(
        this, parentOrRoot(parent), id,
        core::rect<int>(position.X, position.Y, position.X + size.Width, position.Y + size.Height)));
    if (text != nullptr)
        element->setText(text);
    if (useAlphaChannel)
        element->setUseAlphaChannel(true);
    if (image)
        element->setImage(image);
    return element;
}

boost::intrusive_ptr<IGUIImage> CGUIEnvironment::addImage(const core::rect<int>& rectangle, IGUIElement* parent,
                                                          int id, const wchar_t* text)
{
    boost::intrusive_ptr<IGUIImage> element(
        new (memory::EMH_DEFAULT) CGUIImage(this, parentOrRoot(parent), id, rectangle));
    if (text != nullptr)
        element->setText(text);
    return element;
}

boost::intrusive_ptr<IGUISpinBox> CGUIEnvironment::addSpinBox(const wchar_t* text, const core::rect<int>& rectangle,
                                                              IGUIElement* parent, int id)
{
    return boost::intrusive_ptr<IGUISpinBox>(
        new (memory::EMH_DEFAULT) CGUISpinBox(text, this, parentOrRoot(parent), id, rectangle));
}

boost::intrusive_ptr<IGUIInOutFader> CGUIEnvironment::addInOutFader(const core::rect<int>* rectangle,
                                                                    IGUIElement* parent, int id)
{
    // A given rectangle wins, then the whole render target is used; with neither, the default
    // rectangle stays.
    core::rect<int> r;
    if (rectangle != nullptr) {
        r = *rectangle;
    } else if (Driver && Driver->getCurrentRenderTarget() != nullptr) {
        const core::dimension2d<int> size = Driver->getCurrentRenderTarget()->getSize();
        r = core::rect<int>(0, 0, size.Width, size.Height);
    }
    return boost::intrusive_ptr<IGUIInOutFader>(
        new (memory::EMH_DEFAULT) CGUIInOutFader(this, parentOrRoot(parent), id, r));
}

boost::intrusive_ptr<IGUIListBox> CGUIEnvironment::addListBox(const core::rect<int>& rectangle, IGUIElement* parent,
                                                              int id, bool drawBackground)
{
    boost::intrusive_ptr<IGUIListBox> box(
        new (memory::EMH_DEFAULT) CGUIListBox(this, parentOrRoot(parent), id, rectangle, true, drawBackground, false));
    // The skin's bank is preferred, then that of a bitmap built-in font. If neither is there, no
    // bank is set on the box.
    if (Skin && Skin->getSpriteBank()) {
        box->setSpriteBank(Skin->getSpriteBank());
    } else if (const boost::intrusive_ptr<IGUIFont> font = getBuiltInFont();
               font && font->getType() == EGFT_BITMAP) {
        box->setSpriteBank(static_cast<IGUIFontBitmap*>(font.get())->getSpriteBank());
    }
    return box;
}

boost::intrusive_ptr<IGUIComboBox> CGUIEnvironment::addComboBox(const core::rect<int>& rectangle, IGUIElement* parent,
                                                                int id)
{
    return boost::intrusive_ptr<IGUIComboBox>(
        new (memory::EMH_DEFAULT) CGUIComboBox(this, parentOrRoot(parent), id, rectangle));
}

boost::intrusive_ptr<IGUIToolBar> CGUIEnvironment::addToolBar(IGUIElement* parent, int id)
{
    return boost::intrusive_ptr<IGUIToolBar>(
        new (memory::EMH_DEFAULT) CGUIToolBar(this, parentOrRoot(parent), id, core::rect<int>(0, 0, 10, 10)));
}

boost::intrusive_ptr<IGUIContextMenu> CGUIEnvironment::addContextMenu(const core::rect<int>& rectangle,
                                                                      IGUIElement* parent, int id)
{
    return boost::intrusive_ptr<IGUIContextMenu>(
        new (memory::EMH_DEFAULT) CGUIContextMenu(this, parentOrRoot(parent), id, rectangle, true, true));
}

boost::intrusive_ptr<IGUIContextMenu> CGUIEnvironment::addMenu(IGUIElement* parent, int id)
{
    IGUIElement* owner = parentOrRoot(parent);
    const core::rect<int>& area = owner->getAbsolutePosition();
    return boost::intrusive_ptr<IGUIContextMenu>(new (memory::EMH_DEFAULT) CGUIMenu(
        this, owner, id, core::rect<int>(0, 0, area.getWidth(), area.getHeight())));
}

boost::intrusive_ptr<IGUITabControl> CGUIEnvironment::addTabControl(const core::rect<int>& rectangle,
                                                                    IGUIElement* parent, bool fillBackground,
                                                                    bool border, int id)
{
    return boost::intrusive_ptr<IGUITabControl>(new (memory::EMH_DEFAULT) CGUITabControl(
        this, parentOrRoot(parent), rectangle, fillBackground, border, id));
}

boost::intrusive_ptr<IGUITab> CGUIEnvironment::addTab(const core::rect<int>& rectangle, IGUIElement* parent, int id)
{
    return boost::intrusive_ptr<IGUITab>(new (memory::EMH_DEFAULT) CGUITab(-1, this, parentOrRoot(parent), rectangle, id));
}

boost::intrusive_ptr<IGUITable> CGUIEnvironment::addTable(const core::rect<int>& rectangle, IGUIElement* parent, int id,
                                                          bool drawBackground)
{
    return boost::intrusive_ptr<IGUITable>(new (memory::EMH_DEFAULT)
                                               CGUITable(this, parentOrRoot(parent), id, rectangle, true, drawBackground, false));
}

boost::intrusive_ptr<IGUIWindow> CGUIEnvironment::addMessageBox(const wchar_t* caption, const wchar_t* text, bool modal,
                                                                int flags, IGUIElement* parent, int id)
{
    if (!Skin)
        return nullptr;
    IGUIElement* owner = parentOrRoot(parent);
    const int w = Skin->getSize(EGDS_MESSAGE_BOX_WIDTH);
    const int h = Skin->getSize(EGDS_MESSAGE_BOX_HEIGHT);
    // Centres the box: in an area of 800 by 600 a box of 300 by 100 goes to (250, 250). The area
    // is read before ownerFor may put a new modal screen in the owner's place.
    const core::rect<int>& area = owner->getAbsolutePosition();
    const int x = (area.getWidth() - w) / 2;
    const int y = (area.getHeight() - h) / 2;
    boost::intrusive_ptr<IGUIElement> screen;
    owner = ownerFor(owner, modal, screen);
    return boost::intrusive_ptr<IGUIWindow>(new (memory::EMH_DEFAULT) CGUIMessageBox(
        this, caption, text, flags, owner, id, core::rect<int>(x, y, x + w, y + h)));
}

boost::intrusive_ptr<IGUIFileOpenDialog> CGUIEnvironment::addFileOpenDialog(const wchar_t* title, bool modal,
                                                                            IGUIElement* parent, int id)
{
    boost::intrusive_ptr<IGUIElement> screen;
    IGUIElement* owner = ownerFor(parent, modal, screen);
    return boost::intrusive_ptr<IGUIFileOpenDialog>(
        new (memory::EMH_DEFAULT) CGUIFileOpenDialog(title, this, owner, id));
}

boost::intrusive_ptr<IGUIColorSelectDialog> CGUIEnvironment::addColorSelectDialog(const wchar_t* title, bool modal,
                                                                                  IGUIElement* parent, int id)
{
    boost::intrusive_ptr<IGUIElement> screen;
    IGUIElement* owner = ownerFor(parent, modal, screen);
    return boost::intrusive_ptr<IGUIColorSelectDialog>(
        new (memory::EMH_DEFAULT) CGUIColorSelectDialog(title, this, owner, id));
}

boost::intrusive_ptr<IGUIMeshViewer> CGUIEnvironment::addMeshViewer(const core::rect<int>& rectangle,
                                                                    IGUIElement* parent, int id, const wchar_t* text)
{
    boost::intrusive_ptr<IGUIMeshViewer> viewer(
        new (memory::EMH_DEFAULT) CGUIMeshViewer(this, parentOrRoot(parent), id, rectangle));
    if (text != nullptr)
        viewer->setText(text);
    return viewer;
}

IGUIElementFactory* CGUIEnvironment::getDefaultGUIElementFactory() const
{
    return getGUIElementFactory(0);
}

// Factories are only appended, which keeps the default one at index 0, and null is turned away so
// that addGUIElement can call each entry unchecked.
void CGUIEnvironment::registerGUIElementFactory(const boost::intrusive_ptr<IGUIElementFactory>& factory)
{
    if (factory)
        Factories.push_back(factory);
}

IGUIElementFactory* CGUIEnvironment::getGUIElementFactory(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < Factories.size() ? Factories[index].get() : nullptr;
}

// Factories are asked in the order they were added and the first to create something wins, so a
// later one cannot replace a type the default one creates.
boost::intrusive_ptr<IGUIElement> CGUIEnvironment::addGUIElement(const char* typeName, IGUIElement* parent)
{
    for (const auto& factory : Factories)
        if (boost::intrusive_ptr<IGUIElement> element = factory->addGUIElement(typeName, parentOrRoot(parent)))
            return element;
    return nullptr;
}

bool CGUIEnvironment::saveGUI(const char* fileName, IGUIElement* start)
{
    if (!FileSystem)
        return false;
    boost::intrusive_ptr<io::IWriteFile> file = FileSystem->createAndWriteFile(fileName, false, false);
    if (!file)
        return false;
    return saveGUI(file, start);
}

bool CGUIEnvironment::saveGUI(const boost::intrusive_ptr<io::IWriteFile>& file, IGUIElement* start)
{
    if (!file || !FileSystem)
        return false;
    boost::intrusive_ptr<io::IXMLWriter> writer = FileSystem->createXMLWriter(file);
    if (!writer)
        return false;
    writer->writeXMLHeader();
    writeGUIElement(writer.get(), parentOrRoot(start));
    return true;
}

bool CGUIEnvironment::loadGUI(const char* fileName, IGUIElement* parent)
{
    boost::intrusive_ptr<io::IReadFile> file = FileSystem ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file) {
        os::Printer::log("Unable to open gui file", fileName != nullptr ? fileName : "", ELL_ERROR);
        return false;
    }
    return loadGUI(file, parent);
}

bool CGUIEnvironment::loadGUI(const boost::intrusive_ptr<io::IReadFile>& file, IGUIElement* parent)
{
    if (!file) {
        os::Printer::log("Unable to open GUI file", ELL_ERROR);
        return false;
    }
    boost::intrusive_ptr<io::IXMLReader> reader = FileSystem ? FileSystem->createXMLReader(file) : nullptr;
    if (!reader) {
        os::Printer::log("GUI is not a valid XML file", file->getFileName(), ELL_ERROR);
        return false;
    }
    // readGUIElement reads on to the end tag of the element it is given, so this loop moves over
    // the top level. Elements of unknown type are logged there and do not change the result.
    while (reader->read())
        readGUIElement(reader.get(), parent);
    return true;
}

void CGUIEnvironment::writeGUIElement(io::IXMLWriter* writer, IGUIElement* element)
{
    if (writer == nullptr || element == nullptr || !FileSystem)
        return;
    boost::intrusive_ptr<io::IAttributes> attributes = FileSystem->createEmptyAttributes(nullptr);
    element->serializeAttributes(attributes.get(), nullptr);

    const wchar_t* tag = nullptr;
    // An element without attributes gets no tag, but its children are still written, one level up.
    // That is the case for the root when there is no skin.
    if (attributes->getAttributeCount() != 0) {
        if (element == Root.get()) {
            tag = L"lumora_gui";
            writer->writeElement(tag, false);
        } else {
            tag = L"element";
            const char* typeName = element->getTypeName();
            const std::wstring wide = core::stringc2stringw(typeName != nullptr ? typeName : "");
            writer->writeElement(tag, false, L"type", wide.c_str());
        }
        writer->writeLineBreak();
        writer->writeLineBreak();
        // The count lives in the object, so a handle made from the plain pointer shares ownership
        // with the caller's and releases only its own reference.
        boost::intrusive_ptr<io::IXMLWriter> held(writer);
        io::CXMLAttributesWriter block(held, true, nullptr);
        // The block comes before the children, so that on loading an element has its attributes
        // before its children are added to it.
        block.write(attributes.get());
        writer->writeLineBreak();
    }
    for (const auto& child : element->getChildren())
        if (!child->isSubElement())
            writeGUIElement(writer, child.get());
    if (tag != nullptr) {
        writer->writeClosingTag(tag);
        writer->writeLineBreak();
        writer->writeLineBreak();
    }
}

namespace {

// Element nesting beyond this is taken as a hostile file; the deeper content is skipped.
constexpr int kMaxGUIDepth = 256;
// Counts the readGUIElement calls that are running, through the Depth guard in that method. All
// environments in the process share it.
int GUIReadDepth = 0;

} // namespace

// Creates one element, applies its attributes and goes on into nested elements until its end tag.
// The reader must already stand on a node; anything but a start tag is passed over.
void CGUIEnvironment::readGUIElement(io::IXMLReader* reader, IGUIElement* parent)
{
    if (reader == nullptr)
        return;
    const io::E_XML_NODE_KIND kind = reader->getNodeType();
    if (kind == io::EXNK_NONE || kind == io::EXNK_ELEMENT_END || kind == io::EXNK_INSTRUCTION)
        return;
    if (kind != io::EXNK_ELEMENT)
        return;

    struct Depth {
        Depth() { ++GUIReadDepth; }
        ~Depth() { --GUIReadDepth; }
    } depth;

    boost::intrusive_ptr<IGUIElement> current;
    const wchar_t* name = reader->getNodeName();
    if (parent == nullptr && std::wcscmp(name, L"lumora_gui") == 0) {
        current = Root;
    } else if (std::wcscmp(name, L"element") == 0) {
        const std::string typeName = core::stringw2stringc(reader->getAttributeValueSafe(L"type"));
        // When no factory knows the type, current stays null and the content is still read, so
        // that the reader gets past it.
        current = addGUIElement(typeName.c_str(), parent);
        if (!current)
            os::Printer::log("Could not create GUI element of unknown type", typeName.c_str(), ELL_INFORMATION);
    }
    // An empty tag has no content and no end tag of its own.
    if (reader->isEmptyElement())
        return;

    while (reader->read()) {
        const io::E_XML_NODE_KIND k = reader->getNodeType();
        const wchar_t* n = reader->getNodeName();
        if (k == io::EXNK_ELEMENT) {
            if (std::wcscmp(n, L"attributes") == 0) {
                boost::intrusive_ptr<io::IAttributes> attributes = FileSystem->createEmptyAttributes(Driver.get());
                boost::intrusive_ptr<io::IXMLReader> held(reader);
                io::CXMLAttributesReader block(held, true, nullptr);
                block.read(attributes.get());
                if (current)
                    current->deserializeAttributes(attributes.get(), nullptr);
            } else if (std::wcscmp(n, L"element") == 0 || std::wcscmp(n, L"lumora_gui") == 0) {
                // At depth 256 no further call is made. An empty nested tag is just passed over
                // there, while one with content ends the reading of this element.
                if (GUIReadDepth < kMaxGUIDepth)
                    readGUIElement(reader, current.get());
                else if (!reader->isEmptyElement())
                    return;
            } else {
                // Only the unknown tag itself is passed over: the loop goes on into its content,
                // and its end tag matches neither name below, so it does not end this element.
                os::Printer::log("Found unknown element in lumora GUI file", core::stringw2stringc(n).c_str(),
                                 ELL_INFORMATION);
            }
        } else if (k == io::EXNK_ELEMENT_END &&
                   (std::wcscmp(n, L"element") == 0 || std::wcscmp(n, L"lumora_gui") == 0)) {
            // The calls for nested elements use up their own end tags, so this one closes the
            // current element.
            return;
        }
    }
}

void CGUIEnvironment::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!Skin)
        return;
    out->addEnum("Skin", Skin->getType(), GUISkinTypeNames);
    Skin->serializeAttributes(out, options);
}

void CGUIEnvironment::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (in->existsAttribute("Skin")) {
        const int type = in->getEnum("Skin", GUISkinTypeNames);
        // A value outside the enumeration leaves the skin in place. A new skin is built only when
        // the type differs, so a matching one stays and just takes the attributes that follow.
        if (type >= EGST_WINDOWS_CLASSIC && type <= EGST_BURNING_SKIN) {
            if (!Skin || Skin->getType() != type)
                setSkin(createSkin(static_cast<E_GUI_SKIN_TYPE>(type)));
        }
        if (Skin)
            Skin->deserializeAttributes(in, options);
    }
    // The root's size comes from the render target and not from the file, so a GUI saved at
    // another resolution still gets the current one.
    asRoot(Root.get())->reset(renderTargetSize());
}

} // namespace lumora::gui
