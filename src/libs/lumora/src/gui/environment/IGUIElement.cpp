/*
 * Keeps a tree of GUI elements and works out where they lie on screen. A parent holds counted
 * references to its children, while Parent is a plain back pointer that must be cleared when a
 * child leaves. DesiredRect is the place asked for; updateAbsolutePosition adapts it to the
 * parent's size, applies the size limits to get RelativeRect, then moves and clips it for the
 * screen and goes on to the children. Unhandled events climb towards the root, drawing and hit
 * tests go down, and the order of Children decides what lies on top.
 */
#include "lumora/gui/environment/IGUIElement.h"

#include "lumora/core/getStrings.h"
#include "lumora/gui/environment/GUIMath.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/skin/IGUISkin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumora::gui {

// getTypeName() indexes this table with the element type, so the order here has to follow the
// enum.
const char* const GUIElementTypeNames[] = {
    "button",     "checkBox",  "comboBox",     "contextMenu", "menu",        "editBox",    "fileOpenDialog",
    "colorSelectDialog", "inOutFader", "image", "listBox",    "meshViewer",  "messageBox", "modalScreen",
    "scrollBar",  "spinBox",   "staticText",   "tab",         "tabControl",  "table",      "toolbar",
    "window",     nullptr};

const char* const GUIAlignmentNames[] = {"upperLeft", "lowerRight", "center", "scale", nullptr};

namespace {

// Element coordinates and sizes stay within this many pixels either way, so that layout
// arithmetic on rectangles read from files cannot overflow.
constexpr int kMaxCoordinate = 1 << 24;

int clampCoordinate(int v)
{
    return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

int clampCoordinate(float v)
{
    // NaN goes to 0.
    if (!(v == v))
        return 0;
    // The clamp comes before the cast because converting a float outside the int range is
    // undefined. 1 << 24 has an exact float value, so the limit itself is not rounded.
    return static_cast<int>(std::clamp(v, static_cast<float>(-kMaxCoordinate), static_cast<float>(kMaxCoordinate)));
}

constexpr int kMaxTabOrder = 1 << 29;

core::rect<int> clampRect(const core::rect<int>& r)
{
    return core::rect<int>(clampCoordinate(r.UpperLeftCorner.X), clampCoordinate(r.UpperLeftCorner.Y),
                           clampCoordinate(r.LowerRightCorner.X), clampCoordinate(r.LowerRightCorner.Y));
}

// Deep trees of far-off elements could carry screen positions past the integer range: they
// stop at the edge of it instead.
int offsetCoordinate(int v, int by)
{
    // The sum is made in 64 bits and then cut. With both edges within 1 << 29, a width is at most
    // 1 << 30 and still fits an int.
    constexpr std::int64_t kLimit = 1 << 29;
    return static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + by, -kLimit, kLimit));
}

core::rect<int> moved(const core::rect<int>& r, const core::vector2d<int>& by)
{
    return core::rect<int>(offsetCoordinate(r.UpperLeftCorner.X, by.X), offsetCoordinate(r.UpperLeftCorner.Y, by.Y),
                           offsetCoordinate(r.LowerRightCorner.X, by.X),
                           offsetCoordinate(r.LowerRightCorner.Y, by.Y));
}

// Moves one edge after the parent's size has changed by delta. If the parent grows from 400 to
// 460, delta is 60: an edge at 390 goes to 450 as lower right and to 420 as center. A scaled edge
// ignores its old place, so a fraction of 0.5 gives 230.
int alignEdge(int edge, E_GUI_ALIGNMENT alignment, int delta, int parentSize, float scale)
{
    switch (alignment) {
    case EGUIA_LOWERRIGHT:
        return edge + delta;
    case EGUIA_CENTER:
        return edge + delta / 2;
    case EGUIA_SCALE:
        return clampCoordinate(static_cast<float>(parentSize) * scale);
    default:
        return edge;
    }
}

} // namespace

// -1 marks the type as not registered yet; registeredType() replaces it on its first call.
int CGUIEvent::EVENT = -1;

IGUIElement::IGUIElement(E_GUI_ELEMENT_TYPE type, IGUIEnvironment* environment, IGUIElement* parent, int id,
                         const core::rect<int>& rectangle)
    : RelativeRect(rectangle), AbsoluteRect(rectangle), AbsoluteClippingRect(rectangle), DesiredRect(rectangle),
      ID(id), Environment(environment), Type(type)
{
    if (parent == nullptr)
        return;
    parent->addChild(this);
    // addChild() has set Parent. Taking the parent's rectangle as the last one seen makes the
    // first update find no growth, so the edges stay where the caller put them.
    if (Parent != nullptr) {
        LastParentRect = Parent->AbsoluteRect;
        AbsoluteRect = moved(RelativeRect, Parent->AbsoluteRect.UpperLeftCorner);
        AbsoluteClippingRect = AbsoluteRect;
        clipRectTo(AbsoluteClippingRect, Parent->AbsoluteClippingRect);
    }
}

IGUIElement::~IGUIElement()
{
    // Children that others still hold outlive this element, and their Parent must not point at it
    // any more.
    removeAllChildren();
}

bool IGUIElement::OnEvent(const vnf::CoreEvent& event)
{
    return Parent != nullptr && Parent->OnEvent(event);
}

IGUISkin* IGUIElement::getSkin() const
{
    return Environment != nullptr ? Environment->getSkin() : nullptr;
}

// The override wins, then the skin's default font; without a skin the result is null.
boost::intrusive_ptr<IGUIFont> IGUIElement::getActiveFont(const boost::intrusive_ptr<IGUIFont>& overrideFont) const
{
    if (overrideFont)
        return overrideFont;
    IGUISkin* skin = getSkin();
    return skin != nullptr ? skin->getFont(EGDF_DEFAULT) : nullptr;
}

// Tells the parent that something happened to this element and returns the parent's answer, or
// false at the root.
bool IGUIElement::sendToParent(E_GUI_EVENT_TYPE kind, IGUIElement* other)
{
    if (Parent == nullptr)
        return false;
    CGUIEvent event(this, other, kind);
    return Parent->OnEvent(event);
}

void IGUIElement::updateAbsolutePosition()
{
    core::rect<int> parentRect(0, 0, 0, 0);
    const core::rect<int>* clip = nullptr;
    if (Parent != nullptr) {
        parentRect = Parent->AbsoluteRect;
        // An unclipped element is still cut to the root's clipping rectangle, only not to those of
        // the parents in between.
        if (NoClip) {
            const IGUIElement* top = this;
            while (top->Parent != nullptr)
                top = top->Parent;
            clip = &top->AbsoluteClippingRect;
        } else {
            clip = &Parent->AbsoluteClippingRect;
        }
    }

    // Growth is measured against the parent rectangle of the last update. A second call with an
    // unchanged parent gives 0 for both, so repeated updates do not push the edges further.
    const int dw = parentRect.getWidth() - LastParentRect.getWidth();
    const int dh = parentRect.getHeight() - LastParentRect.getHeight();
    const int pw = parentRect.getWidth();
    const int ph = parentRect.getHeight();
    DesiredRect.UpperLeftCorner.X = alignEdge(DesiredRect.UpperLeftCorner.X, AlignLeft, dw, pw, ScaleRect.UpperLeftCorner.X);
    DesiredRect.LowerRightCorner.X =
        alignEdge(DesiredRect.LowerRightCorner.X, AlignRight, dw, pw, ScaleRect.LowerRightCorner.X);
    DesiredRect.UpperLeftCorner.Y = alignEdge(DesiredRect.UpperLeftCorner.Y, AlignTop, dh, ph, ScaleRect.UpperLeftCorner.Y);
    DesiredRect.LowerRightCorner.Y =
        alignEdge(DesiredRect.LowerRightCorner.Y, AlignBottom, dh, ph, ScaleRect.LowerRightCorner.Y);

    // The limits below change RelativeRect only. DesiredRect keeps the size asked for, which comes
    // back once the limits allow it.
    RelativeRect = DesiredRect;
    const int w = RelativeRect.getWidth();
    const int h = RelativeRect.getHeight();
    if (MinSize.Width > w)
        RelativeRect.LowerRightCorner.X = RelativeRect.UpperLeftCorner.X + MinSize.Width;
    if (MinSize.Height > h)
        RelativeRect.LowerRightCorner.Y = RelativeRect.UpperLeftCorner.Y + MinSize.Height;
    // A maximum of 0 means no limit.
    if (MaxSize.Width != 0 && MaxSize.Width < w)
        RelativeRect.LowerRightCorner.X = RelativeRect.UpperLeftCorner.X + MaxSize.Width;
    if (MaxSize.Height != 0 && MaxSize.Height < h)
        RelativeRect.LowerRightCorner.Y = RelativeRect.UpperLeftCorner.Y + MaxSize.Height;
    // Edges that ended up crossed are exchanged, so width and height are not negative from here
    // on.
    if (RelativeRect.LowerRightCorner.X < RelativeRect.UpperLeftCorner.X)
        std::swap(RelativeRect.LowerRightCorner.X, RelativeRect.UpperLeftCorner.X);
    if (RelativeRect.LowerRightCorner.Y < RelativeRect.UpperLeftCorner.Y)
        std::swap(RelativeRect.LowerRightCorner.Y, RelativeRect.UpperLeftCorner.Y);

    AbsoluteRect = moved(RelativeRect, parentRect.UpperLeftCorner);
    AbsoluteClippingRect = AbsoluteRect;
    if (!IgnoreAllClipping && clip != nullptr)
        clipRectTo(AbsoluteClippingRect, *clip);
    // Stored only after the growth has been used; set any earlier, both differences would be 0 and
    // the edges would not follow the parent.
    LastParentRect = parentRect;

    // Children come last because they read this element's new absolute and clipping rectangles.
    for (const auto& child : Children)
        child->updateAbsolutePosition();
}

bool IGUIElement::isPointInside(const core::vector2d<int>& point) const
{
    return AbsoluteClippingRect.isPointInside(point);
}

IGUIElement* IGUIElement::getElementFromPoint(const core::vector2d<int>& point)
{
    if (!isVisible())
        return nullptr;
    // Later children are drawn over earlier ones, so the search runs backwards. It comes before
    // the test of this element's own area, so a child reaching outside its parent can still be
    // hit.
    for (auto it = Children.rbegin(); it != Children.rend(); ++it)
        if (IGUIElement* hit = (*it)->getElementFromPoint(point))
            return hit;
    return isPointInside(point) ? this : nullptr;
}

void IGUIElement::addChild(IGUIElement* child)
{
    if (child == nullptr)
        return;
    // remove() may give up the last reference to the child, so one is held until it is in the new
    // list.
    boost::intrusive_ptr<IGUIElement> hold(child);
    child->remove();
    // With the new parent's rectangle as the last one seen, a change of parent does not count as
    // growth. The child's absolute position stays as it was until its next update.
    child->LastParentRect = AbsoluteRect;
    child->Parent = this;
    Children.push_back(hold);
}

void IGUIElement::removeChild(IGUIElement* child)
{
    for (auto it = Children.begin(); it != Children.end(); ++it) {
        if (it->get() == child) {
            // Parent is cleared first, as the erase may destroy the child. The erase also spoils
            // the iterator, hence the return.
            child->Parent = nullptr;
            Children.erase(it);
            return;
        }
    }
}

void IGUIElement::remove()
{
    if (Parent == nullptr)
        return;
    // Keeps this element alive until removeChild() is done. It may be destroyed when this function
    // returns, so a caller who goes on using it needs a reference of its own.
    boost::intrusive_ptr<IGUIElement> hold(this);
    Parent->removeChild(this);
}

void IGUIElement::removeAllChildren()
{
    for (const auto& child : Children)
        child->Parent = nullptr;
    // The list is emptied before the references are dropped, so destructors that run at the end of
    // this function find no children here.
    ElementList gone;
    gone.swap(Children);
}

// Moves a direct child to the end of the list, where it is drawn last and hit first. Returns false
// for anything else, deeper descendants included.
bool IGUIElement::bringToFront(IGUIElement* child)
{
    for (auto it = Children.begin(); it != Children.end(); ++it) {
        if (it->get() == child) {
            boost::intrusive_ptr<IGUIElement> hold(*it);
            Children.erase(it);
            Children.push_back(hold);
            return true;
        }
    }
    return false;
}

// Walks up from the given element. Descendants at any depth count, and so does this element
// itself.
bool IGUIElement::isMyChild(const IGUIElement* child) const
{
    if (child == nullptr)
        return false;
    const IGUIElement* at = child;
    while (at != this && at->Parent != nullptr)
        at = at->Parent;
    return at == this;
}

// Goes depth first and returns the first match, so with duplicate ids the earlier branch wins.
// This element's own id is not compared.
IGUIElement* IGUIElement::getElementFromId(int id, bool searchChildren) const
{
    for (const auto& child : Children) {
        if (child->getID() == id)
            return child.get();
        if (searchChildren)
            if (IGUIElement* found = child->getElementFromId(id, true))
                return found;
    }
    return nullptr;
}

void IGUIElement::draw()
{
    if (!isVisible())
        return;
    for (const auto& child : Children)
        child->draw();
}

void IGUIElement::onPostRender(unsigned timeMs)
{
    if (!isVisible())
        return;
    for (const auto& child : Children)
        child->onPostRender(timeMs);
}

void IGUIElement::move(const core::vector2d<int>& offset)
{
    // Starts from DesiredRect, because moving RelativeRect would turn a size cut by the limits
    // into the size asked for.
    setRelativePosition(moved(DesiredRect, offset));
}

void IGUIElement::setText(const wchar_t* text)
{
    // A copy first: text may point into Text itself.
    std::wstring copy(text != nullptr ? text : L"");
    Text.swap(copy);
}

void IGUIElement::setToolTipText(const wchar_t* text)
{
    std::wstring copy(text != nullptr ? text : L"");
    ToolTipText.swap(copy);
}

void IGUIElement::setName(const char* name)
{
    std::string copy(name != nullptr ? name : "");
    Name.swap(copy);
}

const char* IGUIElement::getTypeName() const
{
    // Types past the named ones (the plain element included) have no entry in the table.
    if ((Type & 0xFFFF) == EGUIET_UNNAMED || Type < 0 || Type >= EGUIET_COUNT)
        return "unknown";
    return GUIElementTypeNames[Type];
}

// Keeps scaled edges as fractions of the parent's current size: an edge at 100 in a parent 400
// wide gives 0.25, and lands at 150 when the parent is 600 wide. Edges with another alignment keep
// their old fraction.
void IGUIElement::storeScaleFractions(const core::rect<int>& r)
{
    if (Parent == nullptr)
        return;
    const float w = static_cast<float>(Parent->AbsoluteRect.getWidth());
    const float h = static_cast<float>(Parent->AbsoluteRect.getHeight());
    // A parent without width or height has no fraction to keep.
    auto fraction = [](int v, float size) { return size != 0.0f ? static_cast<float>(v) / size : 0.0f; };
    if (AlignLeft == EGUIA_SCALE)
        ScaleRect.UpperLeftCorner.X = fraction(r.UpperLeftCorner.X, w);
    if (AlignRight == EGUIA_SCALE)
        ScaleRect.LowerRightCorner.X = fraction(r.LowerRightCorner.X, w);
    if (AlignTop == EGUIA_SCALE)
        ScaleRect.UpperLeftCorner.Y = fraction(r.UpperLeftCorner.Y, h);
    if (AlignBottom == EGUIA_SCALE)
        ScaleRect.LowerRightCorner.Y = fraction(r.LowerRightCorner.Y, h);
}

void IGUIElement::setRelativePosition(const core::rect<int>& rectangle)
{
    const core::rect<int> r = clampRect(rectangle);
    // This has to come before the update, which recomputes scaled edges from ScaleRect and would
    // put them back at their old fractions.
    storeScaleFractions(r);
    DesiredRect = r;
    updateAbsolutePosition();
}

// Takes the rectangle as fractions of the parent, rounded down to pixels: 0.333 of 400 gives 133.
// Without a parent there is nothing to measure against and the call does nothing.
void IGUIElement::setRelativePosition(const core::rect<float>& r)
{
    if (Parent == nullptr)
        return;
    const float w = static_cast<float>(Parent->AbsoluteRect.getWidth());
    const float h = static_cast<float>(Parent->AbsoluteRect.getHeight());
    DesiredRect = core::rect<int>(clampCoordinate(std::floor(w * r.UpperLeftCorner.X)),
                                  clampCoordinate(std::floor(h * r.UpperLeftCorner.Y)),
                                  clampCoordinate(std::floor(w * r.LowerRightCorner.X)),
                                  clampCoordinate(std::floor(h * r.LowerRightCorner.Y)));
    ScaleRect = r;
    updateAbsolutePosition();
}

void IGUIElement::setAlignment(E_GUI_ALIGNMENT left, E_GUI_ALIGNMENT right, E_GUI_ALIGNMENT top,
                               E_GUI_ALIGNMENT bottom)
{
    AlignLeft = left;
    AlignRight = right;
    AlignTop = top;
    AlignBottom = bottom;
    // Nothing moves here. Edges that have just become scaled get their fraction from the present
    // rectangle, so the next update leaves them about where they are.
    storeScaleFractions(DesiredRect);
}

void IGUIElement::setMinSize(core::dimension2d<int> size)
{
    // The minimum is at least 1, so even an element asked for with no size gets a pixel.
    MinSize.Width = std::clamp(size.Width, 1, kMaxCoordinate);
    MinSize.Height = std::clamp(size.Height, 1, kMaxCoordinate);
    updateAbsolutePosition();
}

void IGUIElement::setMaxSize(core::dimension2d<int> size)
{
    // A negative limit means none, like 0.
    MaxSize.Width = std::clamp(size.Width, 0, kMaxCoordinate);
    MaxSize.Height = std::clamp(size.Height, 0, kMaxCoordinate);
    updateAbsolutePosition();
}

// The nearest tab group going upwards, which may be this element itself; null if there is none.
IGUIElement* IGUIElement::getTabGroup()
{
    IGUIElement* at = this;
    while (at != nullptr && !at->TabGroup)
        at = at->Parent;
    return at;
}

void IGUIElement::setTabOrder(int index)
{
    if (index >= 0) {
        // Orders stay below the search's wrap-around value, so one more never overflows.
        TabOrder = std::min(index, kMaxTabOrder);
        return;
    }
    // A negative index asks for the next free number. The old order is reset first so that it does
    // not count in the search: with 1 and 4 in use, the result is 5.
    TabOrder = 0;
    IGUIElement* start = getTabGroup();
    // A tab group is numbered among all groups of the tree, so its search starts at the root.
    // Other elements are numbered within their own group.
    if (TabGroup && start != nullptr) {
        while (start->Parent != nullptr)
            start = start->Parent;
    }
    if (start == nullptr)
        return;
    IGUIElement* first = nullptr;
    IGUIElement* closest = nullptr;
    start->getNextElement(-1, true, TabGroup, first, closest, true);
    if (first != nullptr)
        TabOrder = std::min(first->TabOrder + 1, kMaxTabOrder);
}

// Looks for the tab stop that follows startOrder. True means closest has exactly the next number;
// otherwise closest is the nearest one beyond the start, and first is the end to wrap round to.
// Going forward from 3 among 1, 3 and 7, closest becomes 7 and first 1; from 7, closest stays
// null. Callers pass both in as null.
bool IGUIElement::getNextElement(int startOrder, bool reverse, bool group, IGUIElement*& first,
                                 IGUIElement*& closest, bool includeInvisible) const
{
    std::int64_t wanted = static_cast<std::int64_t>(startOrder) + (reverse ? -1 : 1);
    // Going backwards from -1 means starting from the top. Setting and loading cap orders at
    // 536870912, so this value matches none of them and the search runs to the end, leaving the
    // highest order in first.
    if (wanted == -2)
        wanted = 1073741824;
    for (const auto& c : Children) {
        IGUIElement* child = c.get();
        // Unless groups themselves are sought, a nested group is skipped with all its content, as
        // its stops have an order of their own.
        if ((!child->isVisible() && !includeInvisible) || (!group && child->TabGroup))
            continue;
        if (child->TabStop && child->TabGroup == group) {
            const int o = child->TabOrder;
            if (o == wanted) {
                closest = child;
                return true;
            }
            const bool beyond = reverse ? o < startOrder : o > startOrder;
            if (closest == nullptr) {
                if (beyond)
                    closest = child;
            } else if (reverse ? (closest->TabOrder < o && o < startOrder)
                               : (startOrder < o && o < closest->TabOrder)) {
                closest = child;
            }
            if (first == nullptr || (reverse ? o > first->TabOrder : o < first->TabOrder))
                first = child;
        }
        // first and closest are shared with the deeper calls, so the result covers the whole
        // branch.
        if (child->getNextElement(startOrder, reverse, group, first, closest, false))
            return true;
    }
    return false;
}

void IGUIElement::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    out->addInt("Id", ID);
    out->addString("Name", Name.c_str());
    out->addString("Caption", Text.c_str());
    // DesiredRect is saved, not the limited rectangle, so that loading does not make a size cut by
    // the limits permanent.
    out->addRect("Rect", DesiredRect);
    out->addVector2di("MinSize", core::vector2d<int>(MinSize.Width, MinSize.Height));
    out->addVector2di("MaxSize", core::vector2d<int>(MaxSize.Width, MaxSize.Height));
    out->addBool("NoClip", NoClip);
    out->addBool("IgnoreAllClipping", IgnoreAllClipping);
    out->addEnum("LeftAlign", AlignLeft, GUIAlignmentNames);
    out->addEnum("RightAlign", AlignRight, GUIAlignmentNames);
    out->addEnum("TopAlign", AlignTop, GUIAlignmentNames);
    out->addEnum("BottomAlign", AlignBottom, GUIAlignmentNames);
    out->addBool("Visible", Visible);
    out->addBool("Enabled", Enabled);
    out->addBool("TabStop", TabStop);
    out->addBool("TabGroup", TabGroup);
    out->addInt("TabOrder", TabOrder);
}

// A value outside the enum falls back to upper left, so alignEdge() gets only known alignments
// from a file.
E_GUI_ALIGNMENT readAlignmentAttribute(io::IAttributes* in, const char* name)
{
    const int v = in->getEnum(name, GUIAlignmentNames);
    return v >= EGUIA_UPPERLEFT && v <= EGUIA_SCALE ? static_cast<E_GUI_ALIGNMENT>(v) : EGUIA_UPPERLEFT;
}

void IGUIElement::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    setID(in->getInt("Id"));
    setName(in->getString("Name").c_str());
    setText(in->getStringW("Caption").c_str());
    setVisible(in->getBool("Visible"));
    setEnabled(in->getBool("Enabled"));
    TabStop = in->getBool("TabStop");
    TabGroup = in->getBool("TabGroup");
    // A stored -1 is kept as it is here; it does not ask for a free number as it would in
    // setTabOrder().
    TabOrder = std::clamp(in->getInt("TabOrder"), -1, kMaxTabOrder);
    const core::vector2d<int> maxSize = in->getVector2di("MaxSize");
    setMaxSize(core::dimension2d<int>(maxSize.X, maxSize.Y));
    const core::vector2d<int> minSize = in->getVector2di("MinSize");
    setMinSize(core::dimension2d<int>(minSize.X, minSize.Y));
    NoClip = in->getBool("NoClip");
    IgnoreAllClipping = in->getBool("IgnoreAllClipping");
    // Alignments must be known before the rectangle is set, as fractions are stored only for edges
    // already marked as scaled. The update in setRelativePosition() then also applies the clipping
    // flags read above.
    setAlignment(readAlignmentAttribute(in, "LeftAlign"), readAlignmentAttribute(in, "RightAlign"), readAlignmentAttribute(in, "TopAlign"),
                 readAlignmentAttribute(in, "BottomAlign"));
    setRelativePosition(in->getRect("Rect"));
}

} // namespace lumora::gui
