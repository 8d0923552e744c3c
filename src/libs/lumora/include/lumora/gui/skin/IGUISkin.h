/*
 * Gives each setting of a skin a numbered slot and declares the interface through which widgets
 * read, change and draw with those settings. The enumerations supply the slot numbers, and the
 * name tables, reached through getStringsInternal, supply a text form for them. A getter and its
 * setter share the same slot type, while the drawing calls take the widget, a target rectangle and
 * an optional clip rectangle. Nothing is stored here: the state and all drawing belong to the
 * implementing class.
 */
#pragma once
// The look of every widget: colours, sizes, default texts, icon sprites, fonts and a sprite
// bank, and the routines that draw 3D-style panes. Widgets ask the skin by name each time they
// lay out or draw, so installing another skin restyles the whole GUI.
#include "lumora/core/rect.h"
#include "lumora/core/vector2d.h"
#include "lumora/gui/environment/EGUIElementTypes.h"
#include "lumora/gui/skin/IGUIFont.h"
#include "lumora/gui/skin/IGUISpriteBank.h"
#include "lumora/io/IAttributes.h"
#include "lumora/video/image/SColor.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::gui {

class IGUIElement;

// EGST_UNKNOWN stands apart at 255 instead of following at 3, so unlike the COUNT entries of the
// other enumerations it is neither a count nor a loop bound.
enum E_GUI_SKIN_TYPE : int {
    EGST_WINDOWS_CLASSIC = 0,
    EGST_WINDOWS_METALLIC,
    EGST_BURNING_SKIN,
    EGST_UNKNOWN = 255
};

// Values run without gaps from 0, so EGDC_COUNT is 21, the number of real colours. A new colour
// goes before it, and GUISkinColorNames has to change in the same position.
enum E_GUI_DEFAULT_COLOR : int {
    EGDC_3D_DARK_SHADOW = 0,
    EGDC_3D_SHADOW,
    EGDC_3D_FACE,
    EGDC_3D_HIGH_LIGHT,
    EGDC_3D_LIGHT,
    EGDC_ACTIVE_BORDER,
    EGDC_ACTIVE_CAPTION,
    EGDC_APP_WORKSPACE,
    EGDC_BUTTON_TEXT,
    EGDC_GRAY_TEXT,
    EGDC_HIGH_LIGHT,
    EGDC_HIGH_LIGHT_TEXT,
    EGDC_INACTIVE_BORDER,
    EGDC_INACTIVE_CAPTION,
    EGDC_TOOLTIP,
    EGDC_TOOLTIP_BACKGROUND,
    EGDC_SCROLLBAR,
    EGDC_WINDOW,
    EGDC_WINDOW_SYMBOL,
    EGDC_ICON,
    EGDC_ICON_HIGH_LIGHT,
    EGDC_COUNT
};

enum E_GUI_DEFAULT_SIZE : int {
    EGDS_SCROLLBAR_SIZE = 0,
    EGDS_MENU_HEIGHT,
    EGDS_WINDOW_BUTTON_WIDTH,
    EGDS_CHECK_BOX_WIDTH,
    EGDS_MESSAGE_BOX_WIDTH,
    EGDS_MESSAGE_BOX_HEIGHT,
    EGDS_BUTTON_WIDTH,
    EGDS_BUTTON_HEIGHT,
    EGDS_TEXT_DISTANCE_X,
    EGDS_TEXT_DISTANCE_Y,
    EGDS_COUNT
};

enum E_GUI_DEFAULT_TEXT : int {
    EGDT_MSG_BOX_OK = 0,
    EGDT_MSG_BOX_CANCEL,
    EGDT_MSG_BOX_YES,
    EGDT_MSG_BOX_NO,
    EGDT_WINDOW_CLOSE,
    EGDT_WINDOW_MAXIMIZE,
    EGDT_WINDOW_MINIMIZE,
    EGDT_WINDOW_RESTORE,
    EGDT_COUNT
};

// These are slots, not sprite numbers: EGDI_FILE is 21 here, but the sprite to draw for it is
// whatever getIcon(EGDI_FILE) returns.
enum E_GUI_DEFAULT_ICON : int {
    EGDI_WINDOW_MAXIMIZE = 0,
    EGDI_WINDOW_RESTORE,
    EGDI_WINDOW_CLOSE,
    EGDI_WINDOW_MINIMIZE,
    EGDI_WINDOW_RESIZE,
    EGDI_CURSOR_UP,
    EGDI_CURSOR_DOWN,
    EGDI_CURSOR_LEFT,
    EGDI_CURSOR_RIGHT,
    EGDI_MENU_MORE,
    EGDI_CHECK_BOX_CHECKED,
    EGDI_DROP_DOWN,
    EGDI_SMALL_CURSOR_UP,
    EGDI_SMALL_CURSOR_DOWN,
    EGDI_RADIO_BUTTON_CHECKED,
    EGDI_MORE_LEFT,
    EGDI_MORE_RIGHT,
    EGDI_MORE_UP,
    EGDI_MORE_DOWN,
    EGDI_EXPAND,
    EGDI_COLLAPSE,
    EGDI_FILE,
    EGDI_DIRECTORY,
    EGDI_COUNT
};

enum E_GUI_DEFAULT_FONT : int {
    EGDF_DEFAULT = 0,
    EGDF_BUTTON,
    EGDF_WINDOW,
    EGDF_MENU,
    EGDF_TOOLTIP,
    EGDF_COUNT
};

// The arrays are declared without a length, so sizeof cannot measure them in code that includes
// only this header.
extern const char* const GUISkinTypeNames[];
extern const char* const GUISkinColorNames[];
extern const char* const GUISkinSizeNames[];
extern const char* const GUISkinTextNames[];
extern const char* const GUISkinIconNames[];
extern const char* const GUISkinFontNames[];

// The pointer is never read; its type alone picks the overload, so generic code can pass a null
// pointer cast to the enumeration's pointer type. A bare nullptr would be ambiguous.
inline const char* const* getStringsInternal(E_GUI_SKIN_TYPE*) { return GUISkinTypeNames; }
inline const char* const* getStringsInternal(E_GUI_DEFAULT_COLOR*) { return GUISkinColorNames; }
inline const char* const* getStringsInternal(E_GUI_DEFAULT_SIZE*) { return GUISkinSizeNames; }
inline const char* const* getStringsInternal(E_GUI_DEFAULT_TEXT*) { return GUISkinTextNames; }
inline const char* const* getStringsInternal(E_GUI_DEFAULT_ICON*) { return GUISkinIconNames; }
inline const char* const* getStringsInternal(E_GUI_DEFAULT_FONT*) { return GUISkinFontNames; }

// Because the base is virtual, the most derived skin class constructs it, and getting from the
// base back to a skin takes dynamic_cast, not static_cast.
class IGUISkin : public virtual io::IAttributeExchangingObject {
public:
    virtual video::SColor getColor(E_GUI_DEFAULT_COLOR color) const = 0;
    virtual void setColor(E_GUI_DEFAULT_COLOR which, video::SColor newColor) = 0;
    virtual int getSize(E_GUI_DEFAULT_SIZE size) const = 0;
    // The bare pointer carries no ownership; copy the text if it must outlast a later
    // setDefaultText on the same slot.
    virtual const wchar_t* getDefaultText(E_GUI_DEFAULT_TEXT text) const = 0;
    virtual void setDefaultText(E_GUI_DEFAULT_TEXT which, const wchar_t* newText) = 0;
    virtual void setSize(E_GUI_DEFAULT_SIZE which, int size) = 0;
    // The returned pointer holds a reference, so a font in use survives a setFont that replaces
    // it. Default arguments follow the static type, so an override should repeat EGDF_DEFAULT.
    virtual boost::intrusive_ptr<IGUIFont> getFont(E_GUI_DEFAULT_FONT which = EGDF_DEFAULT) const = 0;
    virtual void setFont(const boost::intrusive_ptr<IGUIFont>& font, E_GUI_DEFAULT_FONT which = EGDF_DEFAULT) = 0;
    virtual boost::intrusive_ptr<IGUISpriteBank> getSpriteBank() const = 0;
    virtual void setSpriteBank(const boost::intrusive_ptr<IGUISpriteBank>& bank) = 0;
    // The index means something only together with the bank from getSpriteBank; after
    // setSpriteBank, check that the icon numbers still fit the new bank.
    virtual unsigned getIcon(E_GUI_DEFAULT_ICON icon) const = 0;
    virtual void setIcon(E_GUI_DEFAULT_ICON icon, unsigned index) = 0;
    virtual void draw3DButtonPaneStandard(IGUIElement* element, const core::rect<int>& r,
                                          const core::rect<int>* clip = nullptr) = 0;
    virtual void draw3DButtonPanePressed(IGUIElement* element, const core::rect<int>& r,
                                         const core::rect<int>* clip = nullptr) = 0;
    virtual void draw3DSunkenPane(IGUIElement* element, video::SColor bgcolor, bool flat, bool fillBackGround,
                                  const core::rect<int>& r, const core::rect<int>* clip = nullptr) = 0;
    // The title bar's rectangle, also when none is drawn; r itself without a driver.
    virtual core::rect<int> draw3DWindowBackground(IGUIElement* element, bool drawTitleBar,
                                                   video::SColor titleBarColor, const core::rect<int>& r,
                                                   const core::rect<int>* clip = nullptr) = 0;
    virtual void draw3DMenuPane(IGUIElement* element, const core::rect<int>& r,
                                const core::rect<int>* clip = nullptr) = 0;
    virtual void draw3DToolBar(IGUIElement* element, const core::rect<int>& r,
                               const core::rect<int>* clip = nullptr) = 0;
    virtual void draw3DTabButton(IGUIElement* element, bool active, const core::rect<int>& r,
                                 const core::rect<int>* clip = nullptr,
                                 E_GUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) = 0;
    // The default tabHeight of -1 cannot be a real height, so it marks the height as not given.
    virtual void draw3DTabBody(IGUIElement* element, bool border, bool background, const core::rect<int>& r,
                               const core::rect<int>* clip = nullptr, int tabHeight = -1,
                               E_GUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) = 0;
    // With both times left at 0 no time has elapsed for the animation. The clip comes last, so a
    // caller that clips must also pass the times and loop.
    virtual void drawIcon(IGUIElement* element, E_GUI_DEFAULT_ICON icon, const core::vector2d<int>& position,
                          unsigned startTime = 0, unsigned currentTime = 0, bool loop = false,
                          const core::rect<int>* clip = nullptr) = 0;
    virtual void draw2DRectangle(IGUIElement* element, video::SColor color, const core::rect<int>& r,
                                 const core::rect<int>* clip = nullptr) = 0;
    // Not pure: a skin that does not override it reports EGST_UNKNOWN.
    virtual E_GUI_SKIN_TYPE getType() const { return EGST_UNKNOWN; }
};

} // namespace lumora::gui
