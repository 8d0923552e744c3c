#pragma once
// The base of every GUI element and of the environment's root: the tree (owned children in
// drawing order, the last in front, and a plain parent link), the rectangles relative to the
// parent and on screen with edge alignment, size limits and clipping, visibility, the enabled
// state, id, name, text and tool tip, tab navigation, and the exchange of these as attributes.
// Events an element does not consume go to its parent.
//
// Main thread only.
#include "lumora/core/dimension2d.h"
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/gui/environment/CGUIEvent.h"
#include "lumora/gui/environment/EGUIElementTypes.h"
#include "lumora/io/IAttributes.h"
#include "vnf/events/EventReceiver.h"

#include <boost/intrusive_ptr.hpp>

#include <list>
#include <string>

namespace lumora::gui {

class IGUIEnvironment;
class IGUIFont;
class IGUISkin;

// An alignment attribute by its literal; upper left for a missing or unknown one.
E_GUI_ALIGNMENT readAlignmentAttribute(io::IAttributes* in, const char* name);

class IGUIElement : public vnf::EventReceiver, public virtual io::IAttributeExchangingObject {
public:
    using ElementList = std::list<boost::intrusive_ptr<IGUIElement>>;

    IGUIElement(E_GUI_ELEMENT_TYPE type, IGUIEnvironment* environment, IGUIElement* parent, int id,
                const core::rect<int>& rectangle);
    ~IGUIElement() override;
    IGUIElement(const IGUIElement&) = delete;
    IGUIElement& operator=(const IGUIElement&) = delete;

    bool OnEvent(const vnf::CoreEvent& event) override;
    virtual void updateAbsolutePosition();
    virtual bool isPointInside(const core::vector2d<int>& point) const;
    virtual void addChild(IGUIElement* child);
    virtual void removeChild(IGUIElement* child);
    virtual void remove();
    virtual void draw();
    virtual void onPostRender(unsigned timeMs);
    virtual void move(const core::vector2d<int>& offset);
    virtual bool isVisible() const { return Visible; }
    virtual void setVisible(bool visible) { Visible = visible; }
    virtual bool isSubElement() const { return SubElement; }
    virtual void setSubElement(bool subElement) { SubElement = subElement; }
    virtual bool isEnabled() const { return Enabled; }
    virtual void setEnabled(bool enabled) { Enabled = enabled; }
    virtual void setText(const wchar_t* text);
    virtual const wchar_t* getText() const { return Text.c_str(); }
    virtual void setToolTipText(const wchar_t* text);
    virtual const std::wstring& getToolTipText() const { return ToolTipText; }
    virtual int getID() const { return ID; }
    virtual void setID(int id) { ID = id; }
    virtual const char* getName() const { return Name.c_str(); }
    virtual void setName(const char* name);
    virtual bool bringToFront(IGUIElement* child);
    virtual const ElementList& getChildren() const { return Children; }
    virtual IGUIElement* getElementFromId(int id, bool searchChildren = false) const;
    virtual const char* getTypeName() const;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override;

    IGUIElement* getElementFromPoint(const core::vector2d<int>& point);
    void removeAllChildren();
    bool isMyChild(const IGUIElement* child) const;
    IGUIElement* getParent() const { return Parent; }
    E_GUI_ELEMENT_TYPE getType() const { return Type; }
    IGUIEnvironment* getEnvironment() const { return Environment; }

    void setRelativePosition(const core::rect<int>& r);
    void setRelativePosition(const core::rect<float>& r);
    void setAlignment(E_GUI_ALIGNMENT left, E_GUI_ALIGNMENT right, E_GUI_ALIGNMENT top, E_GUI_ALIGNMENT bottom);
    const core::rect<int>& getRelativePosition() const { return RelativeRect; }
    const core::rect<int>& getAbsolutePosition() const { return AbsoluteRect; }
    const core::rect<int>& getAbsoluteClippingRect() const { return AbsoluteClippingRect; }
    void setMinSize(core::dimension2d<int> size);
    void setMaxSize(core::dimension2d<int> size);
    void setNotClipped(bool noClip) { NoClip = noClip; }

    bool isTabStop() const { return TabStop; }
    void setTabStop(bool on) { TabStop = on; }
    bool isTabGroup() const { return TabGroup; }
    void setTabGroup(bool on) { TabGroup = on; }
    int getTabOrder() const { return TabOrder; }
    IGUIElement* getTabGroup();
    void setTabOrder(int index);
    // Depth-first search of this subtree for the tab stop after (or before) startOrder; true on
    // an exact match. first and closest hold the best candidates either way.
    bool getNextElement(int startOrder, bool reverse, bool group, IGUIElement*& first, IGUIElement*& closest,
                        bool includeInvisible = false) const;

protected:
    // The environment's skin; null without an environment or a skin.
    IGUISkin* getSkin() const;
    // The override font when set, else the skin's default font.
    boost::intrusive_ptr<IGUIFont> getActiveFont(const boost::intrusive_ptr<IGUIFont>& overrideFont) const;
    // Sends a GUI event to the parent; false without one.
    bool sendToParent(E_GUI_EVENT_TYPE kind, IGUIElement* other = nullptr);
    void storeScaleFractions(const core::rect<int>& r);

    ElementList Children;
    std::string Name;
    IGUIElement* Parent = nullptr;
    core::rect<int> RelativeRect;
    core::rect<int> AbsoluteRect;
    core::rect<int> AbsoluteClippingRect;
    core::rect<int> DesiredRect;
    core::rect<int> LastParentRect;
    core::rect<float> ScaleRect;
    core::dimension2d<int> MaxSize{0, 0};
    core::dimension2d<int> MinSize{1, 1};
    bool Visible = true;
    bool Enabled = true;
    bool SubElement = false;
    bool NoClip = false;
    bool IgnoreAllClipping = false;
    std::wstring Text;
    std::wstring ToolTipText;
    int ID;
    bool TabStop = false;
    int TabOrder = -1;
    bool TabGroup = false;
    E_GUI_ALIGNMENT AlignLeft = EGUIA_UPPERLEFT;
    E_GUI_ALIGNMENT AlignRight = EGUIA_UPPERLEFT;
    E_GUI_ALIGNMENT AlignTop = EGUIA_UPPERLEFT;
    E_GUI_ALIGNMENT AlignBottom = EGUIA_UPPERLEFT;
    IGUIEnvironment* Environment;
    E_GUI_ELEMENT_TYPE Type;
};

} // namespace lumora::gui
