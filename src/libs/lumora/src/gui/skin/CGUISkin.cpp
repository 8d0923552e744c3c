/*
 * Holds the look of the interface, meaning its colours, sizes, texts, fonts and icon numbers, and
 * paints the standard panes with it. The constructor fills the tables from one of two built-in
 * sets; setters or deserializeAttributes may then replace entries, and later draw calls read the
 * current values. Each pane method turns its rectangle into plain or gradient fills through
 * fillRect and gradientRect, with SkinType and UseGradient choosing the style. Rectangles exclude
 * their right and bottom edges, so one-pixel lines are drawn as strips between n and n + 1.
 */
#include "lumora/gui/skin/CGUISkin.h"

#include "lumora/video/driver/C2DDriver.h"

#include <algorithm>

namespace lumora::gui {

// The name lists in this file end with a null entry, so they can be walked without a separate
// count.
const char* const GUISkinTypeNames[] = {"windowsClassic", "windowsMetallic", "burning", nullptr};
// The position of a name is its colour's enum value, because serialization pairs names and colours
// by index. Reordering either side would store values under the wrong names.
const char* const GUISkinColorNames[] = {
    "3DDarkShadow", "3DShadow", "3DFace",        "3DHighlight",   "3DLight",      "ActiveBorder",
    "ActiveCaption", "AppWorkspace", "ButtonText", "GrayText",    "Highlight",    "HighlightText",
    "InactiveBorder", "InactiveCaption", "ToolTip", "ToolTipBackground", "ScrollBar", "Window",
    "WindowSymbol", "Icon", "IconHighlight", nullptr};
// Indexed by the size enum in the same way, with the order matching the built-in size tables
// below.
const char* const GUISkinSizeNames[] = {"ScrollBarSize",   "MenuHeight",       "WindowButtonWidth", "CheckBoxWidth",
                                        "MessageBoxWidth", "MessageBoxHeight", "ButtonWidth",       "ButtonHeight",
                                        "TextDistanceX",   "TextDistanceY",    nullptr};
const char* const GUISkinTextNames[] = {"MessageBoxOkay",      "MessageBoxCancel",     "MessageBoxYes",
                                        "MessageBoxNo",        "WindowButtonClose",    "WindowButtonMaximize",
                                        "WindowButtonMinimize", "WindowButtonRestore", nullptr};
// Names for the icon kinds, in the order of kIcons; what is stored under each is a sprite number.
const char* const GUISkinIconNames[] = {
    "windowMaximize", "windowRestore", "windowClose", "windowMinimize",  "windowResize", "cursorUp",
    "cursorDown",     "cursorLeft",    "cursorRight", "menuMore",        "checkBoxChecked", "dropDown",
    "smallCursorUp",  "smallCursorDown", "radioButtonChecked", "moreLeft", "moreRight",   "moreUp",
    "moreDown",       "expand",        "collapse",    "file",            "directory",    nullptr};
const char* const GUISkinFontNames[] = {"defaultFont", "buttonFont", "windowFont", "menuFont", "tooltipFont",
                                        nullptr};

namespace {

using video::SColor;

// alpha, red, green, blue
constexpr unsigned kClassicColors[EGDC_COUNT][4] = {
    {101, 50, 50, 50},    {101, 130, 130, 130}, {101, 210, 210, 210}, {101, 255, 255, 255}, {101, 210, 210, 210},
    {101, 16, 14, 115},   {200, 255, 255, 255}, {101, 100, 100, 100}, {240, 10, 10, 10},    {240, 130, 130, 130},
    {101, 8, 36, 107},    {240, 255, 255, 255}, {101, 165, 165, 165}, {101, 210, 210, 210}, {200, 0, 0, 0},
    {200, 255, 255, 225}, {101, 230, 230, 230}, {101, 255, 255, 255}, {200, 10, 10, 10},    {200, 255, 255, 255},
    {200, 8, 36, 107}};
// Used for any skin type other than the two Windows ones, with the same row order as the table
// above.
constexpr unsigned kBurningColors[EGDC_COUNT][4] = {
    {96, 118, 121, 130},  {80, 228, 232, 241},  {192, 203, 210, 217}, {64, 199, 204, 220},  {128, 46, 49, 58},
    {128, 64, 64, 64},    {240, 208, 208, 208}, {192, 100, 100, 100}, {208, 22, 22, 22},    {60, 20, 20, 20},
    {108, 96, 96, 96},    {208, 224, 224, 224}, {240, 165, 165, 165}, {240, 210, 210, 210}, {240, 15, 32, 51},
    {192, 203, 210, 217}, {240, 224, 224, 224}, {240, 240, 240, 240}, {208, 22, 22, 22},    {208, 22, 22, 22},
    {208, 96, 96, 96}};
// The menu height, second in the row, is the widest difference between the two sets: 30 here
// against 48 in the next table.
constexpr int kClassicSizes[EGDS_COUNT] = {14, 30, 15, 18, 500, 200, 80, 30, 2, 0};
constexpr int kBurningSizes[EGDS_COUNT] = {14, 48, 15, 18, 500, 200, 80, 30, 3, 2};
// Sprite numbers in the sprite bank, one for each icon kind. They do not rise steadily, and two
// kinds share 232, so a number cannot be worked out from the enum value.
constexpr unsigned kIcons[EGDI_COUNT] = {225, 226, 227, 228, 242, 229, 230, 231, 232, 232, 233, 234,
                                         235, 236, 237, 238, 239, 240, 241, 243, 244, 245, 246};
const wchar_t* const kTexts[EGDT_COUNT] = {L"OK",    L"Cancel",   L"Yes",      L"No",
                                           L"Close", L"Maximize", L"Minimize", L"Restore"};

// The single-precision factors of the skin's colour arithmetic.
constexpr float kPressed = 0.6f;
// Share of the way to black covered by the right end of a Windows title bar.
constexpr float kTitle = 0.8f;
// The step towards white is about a tenth. Single precision makes the difference slightly unequal
// to 0.1f, which can matter because channels are truncated afterwards.
constexpr float kLight = 1.0f - 0.9f;
constexpr float kLighter = 1.0f - 0.8f;

// Clamps first, since converting a negative float to unsigned is undefined, then drops the
// fraction: 177.5 becomes 177.
unsigned clampChannel(float v)
{
    return static_cast<unsigned>(std::clamp(v, 0.0f, 255.0f));
}

// Moves each channel, alpha included, the fraction f of the way to its target: 0 keeps c and 1
// reaches the target. From 100 at 0.5, a target of 50 gives 75, while white gives 177.5 and so
// 177. When towardsWhite is set, d has no effect.
SColor perChannel(SColor c, SColor d, float f, bool towardsWhite)
{
    auto one = [&](unsigned a, unsigned b) {
        const float from = static_cast<float>(a);
        const float to = towardsWhite ? 255.0f : static_cast<float>(b);
        return clampChannel(from + (to - from) * f);
    };
    return SColor(one(c.getAlpha(), d.getAlpha()), one(c.getRed(), d.getRed()), one(c.getGreen(), d.getGreen()),
                  one(c.getBlue(), d.getBlue()));
}

core::rect<int> R(int x0, int y0, int x1, int y1)
{
    return core::rect<int>(x0, y0, x1, y1);
}

} // namespace

// Alpha moves towards 255 as well, so a lightened translucent colour also becomes more opaque.
SColor CGUISkin::lighten(SColor c, float f)
{
    return perChannel(c, c, f, true);
}

// The factor is the share of d in the result: 0 returns c and 1 returns d.
SColor CGUISkin::mix(SColor c, SColor d, float f)
{
    return perChannel(c, d, f, false);
}

// The two Windows types share colours and sizes and differ only in gradient use, while icons and
// texts are the same for all types. Fonts and the sprite bank are not set here, so they have to be
// supplied before text or icons can appear.
CGUISkin::CGUISkin(E_GUI_SKIN_TYPE type, video::IVideoDriver* driver)
    : Driver(driver), UseGradient(type == EGST_WINDOWS_METALLIC || type == EGST_BURNING_SKIN), SkinType(type)
{
    const bool classic = type == EGST_WINDOWS_CLASSIC || type == EGST_WINDOWS_METALLIC;
    const auto& colors = classic ? kClassicColors : kBurningColors;
    const auto& sizes = classic ? kClassicSizes : kBurningSizes;
    for (int i = 0; i < EGDC_COUNT; ++i)
        Colors[i] = SColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
    for (int i = 0; i < EGDS_COUNT; ++i)
        Sizes[i] = sizes[i];
    for (int i = 0; i < EGDI_COUNT; ++i)
        Icons[i] = kIcons[i];
    for (int i = 0; i < EGDT_COUNT; ++i)
        DefaultTexts[i] = kTexts[i];
}

CGUISkin::~CGUISkin() = default;

// A value outside the enum gives a zero colour instead of reading past the table; the matching
// setter ignores such a value.
SColor CGUISkin::getColor(E_GUI_DEFAULT_COLOR color) const
{
    return color >= 0 && color < EGDC_COUNT ? Colors[color] : SColor(0);
}

void CGUISkin::setColor(E_GUI_DEFAULT_COLOR which, SColor newColor)
{
    if (which >= 0 && which < EGDC_COUNT)
        Colors[which] = newColor;
}

int CGUISkin::getSize(E_GUI_DEFAULT_SIZE size) const
{
    return size >= 0 && size < EGDS_COUNT ? Sizes[size] : 0;
}

void CGUISkin::setSize(E_GUI_DEFAULT_SIZE which, int size)
{
    if (which >= 0 && which < EGDS_COUNT)
        Sizes[which] = size;
}

// An out-of-range request gets the first text, so the result is never null. The pointer refers to
// the stored string and should not be kept across a change of that text.
const wchar_t* CGUISkin::getDefaultText(E_GUI_DEFAULT_TEXT text) const
{
    return DefaultTexts[text >= 0 && text < EGDT_COUNT ? text : 0].c_str();
}

void CGUISkin::setDefaultText(E_GUI_DEFAULT_TEXT which, const wchar_t* newText)
{
    // Null is stored as empty text, which keeps the string assignment valid.
    if (which >= 0 && which < EGDT_COUNT)
        DefaultTexts[which] = newText != nullptr ? newText : L"";
}

// A slot without a font falls back to the default one, so setting only EGDF_DEFAULT serves every
// use. The result is still null when that slot is empty, and callers have to check for it.
boost::intrusive_ptr<IGUIFont> CGUISkin::getFont(E_GUI_DEFAULT_FONT which) const
{
    if (which >= 0 && which < EGDF_COUNT && Fonts[which])
        return Fonts[which];
    return Fonts[EGDF_DEFAULT];
}

void CGUISkin::setFont(const boost::intrusive_ptr<IGUIFont>& font, E_GUI_DEFAULT_FONT which)
{
    if (which >= 0 && which < EGDF_COUNT)
        Fonts[which] = font;
}

// Zero is returned for an unknown kind, but it could also be a real sprite number, so it does not
// reliably signal an error.
unsigned CGUISkin::getIcon(E_GUI_DEFAULT_ICON icon) const
{
    return icon >= 0 && icon < EGDI_COUNT ? Icons[icon] : 0;
}

void CGUISkin::setIcon(E_GUI_DEFAULT_ICON icon, unsigned index)
{
    if (icon >= 0 && icon < EGDI_COUNT)
        Icons[icon] = index;
}

// Does not test Driver itself; the pane methods check it once on entry before painting.
void CGUISkin::fillRect(const core::rect<int>& r, SColor color, const core::rect<int>* clip)
{
    video::C2DDriver::draw2DRectangle(Driver, color, r, clip);
}

void CGUISkin::gradientRect(const core::rect<int>& r, SColor upperLeft, SColor upperRight, SColor lowerLeft,
                            SColor lowerRight, const core::rect<int>* clip)
{
    // The corner order changes here: this method takes both upper corners first, while the driver
    // call takes both left corners first. Passing a, a, b, b therefore shades from top to bottom,
    // and a, b, a, b from left to right. Nothing is drawn when no 2D driver is obtained.
    if (video::C2DDriver* d2 = video::C2DDriver::get(Driver))
        d2->draw2DRectangle(r, upperLeft, lowerLeft, upperRight, lowerRight, clip);
}

// Paints a raised button. The burning style uses a flat sunken pane grown by one pixel on each
// side; the others stack ever smaller rectangles so that each layer leaves its edge showing.
void CGUISkin::draw3DButtonPaneStandard(IGUIElement* element, const core::rect<int>& r, const core::rect<int>* clip)
{
    if (Driver == nullptr)
        return;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    if (SkinType == EGST_BURNING_SKIN) {
        draw3DSunkenPane(element, lighten(Colors[EGDC_WINDOW], kLight), false, true, R(x0 - 1, y0 - 1, x1 + 1, y1 + 1),
                         clip);
        return;
    }
    fillRect(r, Colors[EGDC_3D_DARK_SHADOW], clip);
    // For a button from (0, 0) to (80, 30), dark shadow remains on column 79 and row 29, highlight
    // on column 0 and row 0, and shadow on column 78 and row 28. The order of the fills matters,
    // because a larger one drawn later would cover the rest.
    fillRect(R(x0, y0, x1 - 1, y1 - 1), Colors[EGDC_3D_HIGH_LIGHT], clip);
    fillRect(R(x0 + 1, y0 + 1, x1 - 1, y1 - 1), Colors[EGDC_3D_SHADOW], clip);
    drawButtonFace(R(x0 + 1, y0 + 1, x1 - 2, y1 - 2), clip);
}

void CGUISkin::drawButtonFace(const core::rect<int>& face, const core::rect<int>* clip)
{
    const SColor f = Colors[EGDC_3D_FACE];
    if (UseGradient) {
        // The lower edge takes six tenths of the dark shadow colour, so the face darkens
        // downwards.
        const SColor p = mix(f, Colors[EGDC_3D_DARK_SHADOW], kPressed);
        gradientRect(face, f, f, p, p, clip);
    } else {
        fillRect(face, f, clip);
    }
}

void CGUISkin::draw3DButtonPanePressed(IGUIElement*, const core::rect<int>& r, const core::rect<int>* clip)
{
    if (Driver == nullptr)
        return;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    // The layers are those of the raised button with light and dark exchanged: dark edges at the
    // top and left, highlight at the right and bottom.
    fillRect(r, Colors[EGDC_3D_HIGH_LIGHT], clip);
    fillRect(R(x0, y0, x1 - 1, y1 - 1), Colors[EGDC_3D_DARK_SHADOW], clip);
    fillRect(R(x0 + 1, y0 + 1, x1 - 1, y1 - 1), Colors[EGDC_3D_SHADOW], clip);
    // The face has the same size as in the raised state but sits one pixel further right and down,
    // which makes the button seem to move when pressed.
    drawButtonFace(R(x0 + 2, y0 + 2, x1 - 1, y1 - 1), clip);
}

// Draws the edges as separate strips and leaves the inside untouched, so callers fill the body
// themselves from one pixel inside the top left to two pixels inside the bottom right. The dark
// strips come after the highlight and take over the corners they share.
void CGUISkin::drawRaisedFrame(const core::rect<int>& r, const core::rect<int>* clip)
{
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    fillRect(R(x0, y0, x1, y0 + 1), Colors[EGDC_3D_HIGH_LIGHT], clip);
    fillRect(R(x0, y0, x0 + 1, y1), Colors[EGDC_3D_HIGH_LIGHT], clip);
    fillRect(R(x1 - 1, y0, x1, y1), Colors[EGDC_3D_DARK_SHADOW], clip);
    fillRect(R(x1 - 2, y0 + 1, x1 - 1, y1 - 1), Colors[EGDC_3D_SHADOW], clip);
    fillRect(R(x0, y1 - 1, x1, y1), Colors[EGDC_3D_DARK_SHADOW], clip);
    fillRect(R(x0 + 1, y1 - 2, x1 - 1, y1 - 1), Colors[EGDC_3D_SHADOW], clip);
}

void CGUISkin::draw3DSunkenPane(IGUIElement*, SColor bgcolor, bool flat, bool fillBackGround, const core::rect<int>& r,
                                const core::rect<int>* clip)
{
    if (Driver == nullptr)
        return;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    if (flat) {
        // In the flat style the background goes first, because the four one-pixel edges are drawn
        // over its border.
        if (fillBackGround)
            fillRect(r, bgcolor, clip);
        fillRect(R(x0, y0, x1, y0 + 1), Colors[EGDC_3D_SHADOW], clip);
        fillRect(R(x0, y0, x0 + 1, y1), Colors[EGDC_3D_SHADOW], clip);
        fillRect(R(x1 - 1, y0, x1, y1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        fillRect(R(x0, y1 - 1, x1, y1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        return;
    }
    // In this style fillBackGround decides only about the highlight layer, which shows as the
    // outer right and bottom edge. The bgcolor interior is painted either way.
    if (fillBackGround)
        fillRect(r, Colors[EGDC_3D_HIGH_LIGHT], clip);
    fillRect(R(x0, y0, x1 - 1, y1 - 1), Colors[EGDC_3D_SHADOW], clip);
    fillRect(R(x0 + 1, y0 + 1, x1 - 1, y1 - 1), Colors[EGDC_3D_LIGHT], clip);
    // Together the layers form a two-pixel rim: shadow then dark shadow at the top and left,
    // highlight then light at the bottom and right.
    fillRect(R(x0 + 1, y0 + 1, x1 - 2, y1 - 2), Colors[EGDC_3D_DARK_SHADOW], clip);
    fillRect(R(x0 + 2, y0 + 2, x1 - 2, y1 - 2), bgcolor, clip);
}

// Paints frame, body and optional title bar, and returns the title rectangle. That rectangle is
// returned even when the bar is not drawn, so a caller can lay out by it; without a driver the
// whole of r comes back instead.
core::rect<int> CGUISkin::draw3DWindowBackground(IGUIElement*, bool drawTitleBar, SColor titleBarColor,
                                                 const core::rect<int>& r, const core::rect<int>* clip)
{
    if (Driver == nullptr)
        return r;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    drawRaisedFrame(r, clip);

    const core::rect<int> body = R(x0 + 1, y0 + 1, x1 - 2, y1 - 2);
    const SColor face = Colors[EGDC_3D_FACE];
    if (SkinType == EGST_BURNING_SKIN) {
        const SColor top = lighten(Colors[EGDC_WINDOW], kLight);
        const SColor bottom = lighten(Colors[EGDC_WINDOW], kLighter);
        gradientRect(body, top, top, bottom, bottom, clip);
    } else if (SkinType == EGST_WINDOWS_METALLIC) {
        // Only the lower right corner gets the shadow colour, so the shading runs diagonally.
        gradientRect(body, face, face, face, Colors[EGDC_3D_SHADOW], clip);
    } else {
        fillRect(body, face, clip);
    }

    // With a window button width of 15 the title runs from y0 + 2 to y0 + 19, which makes it 17
    // pixels high, two more than the button size.
    const core::rect<int> title = R(x0 + 2, y0 + 2, x1 - 2, y0 + 4 + Sizes[EGDS_WINDOW_BUTTON_WIDTH]);
    if (drawTitleBar) {
        if (SkinType == EGST_BURNING_SKIN) {
            const SColor l = lighten(titleBarColor, kLighter);
            gradientRect(title, titleBarColor, titleBarColor, l, l, clip);
        } else {
            // Towards opaque black: alpha rises, the colour channels fall.
            const SColor d(clampChannel(titleBarColor.getAlpha() + (255.0f - titleBarColor.getAlpha()) * kTitle),
                           clampChannel(titleBarColor.getRed() - titleBarColor.getRed() * kTitle),
                           clampChannel(titleBarColor.getGreen() - titleBarColor.getGreen() * kTitle),
                           clampChannel(titleBarColor.getBlue() - titleBarColor.getBlue() * kTitle));
            // The full title colour is at the left and d at the right, where a fifth of each
            // colour channel is left: a red of 100 ends near 20.
            gradientRect(title, titleBarColor, d, titleBarColor, d, clip);
        }
    }
    return title;
}

void CGUISkin::draw3DMenuPane(IGUIElement* element, const core::rect<int>& r, const core::rect<int>* clip)
{
    if (Driver == nullptr)
        return;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    if (SkinType == EGST_BURNING_SKIN) {
        // The pane begins three pixels above r, and the button pane adds one more on each side, so
        // this style paints beyond the given rectangle unless clip cuts it off.
        draw3DButtonPaneStandard(element, R(x0, y0 - 3, x1, y1), clip);
        return;
    }
    drawRaisedFrame(r, clip);
    const core::rect<int> body = R(x0 + 1, y0 + 1, x1 - 2, y1 - 2);
    if (UseGradient)
        gradientRect(body, Colors[EGDC_3D_FACE], Colors[EGDC_3D_FACE], Colors[EGDC_3D_SHADOW], Colors[EGDC_3D_SHADOW],
                     clip);
    else
        fillRect(body, Colors[EGDC_3D_FACE], clip);
}

void CGUISkin::draw3DToolBar(IGUIElement*, const core::rect<int>& r, const core::rect<int>* clip)
{
    if (Driver == nullptr)
        return;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    // The bottom row is reserved for a shadow line, and the classic and metallic fills stop at y1
    // - 1 to keep it visible. The burning gradient covers all of r, including that row.
    fillRect(R(x0, y1 - 1, x1, y1), Colors[EGDC_3D_SHADOW], clip);
    if (SkinType == EGST_WINDOWS_CLASSIC) {
        fillRect(R(x0, y0, x1, y1 - 1), Colors[EGDC_3D_FACE], clip);
    } else if (SkinType == EGST_BURNING_SKIN) {
        SColor f = Colors[EGDC_3D_FACE];
        SColor s = Colors[EGDC_3D_SHADOW];
        // Only the local copies change, not the skin's colours. Setting the upper four bits raises
        // the alpha to at least 240, so 192 becomes 240 and the bar is nearly opaque.
        f.setAlpha(f.getAlpha() | 0xF0);
        s.setAlpha(s.getAlpha() | 0xF0);
        gradientRect(r, f, s, f, s, clip);
    } else {
        gradientRect(R(x0, y0, x1, y1 - 1), Colors[EGDC_3D_FACE], Colors[EGDC_3D_FACE], Colors[EGDC_3D_SHADOW],
                     Colors[EGDC_3D_SHADOW], clip);
    }
}

// The unnamed flag is ignored, so the caller has to show the active tab by other means, such as a
// different rectangle.
void CGUISkin::draw3DTabButton(IGUIElement*, bool, const core::rect<int>& r, const core::rect<int>* clip,
                               E_GUI_ALIGNMENT alignment)
{
    if (Driver == nullptr)
        return;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    if (alignment == EGUIA_UPPERLEFT) {
        // No line is drawn along the bottom, which leaves the tab open towards the body below it.
        // The right side gets two columns, shadow and then dark shadow.
        fillRect(R(x0 + 1, y0, x1 - 2, y0 + 1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        fillRect(R(x0, y0 + 1, x0 + 1, y1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        fillRect(R(x0 + 1, y0 + 1, x1 - 2, y1), Colors[EGDC_3D_FACE], clip);
        fillRect(R(x1 - 2, y0 + 1, x1 - 1, y1), Colors[EGDC_3D_SHADOW], clip);
        fillRect(R(x1 - 1, y0 + 2, x1, y1), Colors[EGDC_3D_DARK_SHADOW], clip);
    } else {
        fillRect(R(x0 + 1, y1 - 1, x1 - 2, y1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        fillRect(R(x0, y0, x0 + 1, y1 - 1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        // Every alignment other than upper left gets this mirrored form. The face starts one pixel
        // above r, so it reaches over the edge of the body it hangs from.
        fillRect(R(x0 + 1, y0 - 1, x1 - 2, y1 - 1), Colors[EGDC_3D_FACE], clip);
        fillRect(R(x1 - 2, y0 - 1, x1 - 1, y1 - 1), Colors[EGDC_3D_SHADOW], clip);
        fillRect(R(x1 - 1, y0 - 1, x1, y1 - 2), Colors[EGDC_3D_DARK_SHADOW], clip);
    }
}

void CGUISkin::draw3DTabBody(IGUIElement*, bool border, bool background, const core::rect<int>& r,
                             const core::rect<int>* clip, int tabHeight, E_GUI_ALIGNMENT alignment)
{
    if (Driver == nullptr)
        return;
    // A height of -1 stands for the skin's button height. With 30, t becomes 32 and an upper-left
    // body starts 32 pixels below the top of r.
    if (tabHeight == -1)
        tabHeight = Sizes[EGDS_BUTTON_HEIGHT];
    const int t = tabHeight + 2;
    const int x0 = r.UpperLeftCorner.X, y0 = r.UpperLeftCorner.Y, x1 = r.LowerRightCorner.X, y1 = r.LowerRightCorner.Y;
    const bool top = alignment == EGUIA_UPPERLEFT;
    if (border) {
        // The side facing the tabs gets no border line here; the tab buttons meet the body there.
        if (top) {
            fillRect(R(x0, y0 + t, x0 + 1, y1), Colors[EGDC_3D_HIGH_LIGHT], clip);
            fillRect(R(x1 - 1, y0 + t, x1, y1), Colors[EGDC_3D_SHADOW], clip);
            fillRect(R(x0, y1 - 1, x1, y1), Colors[EGDC_3D_SHADOW], clip);
        } else {
            fillRect(R(x0, y0, x0 + 1, y1 - t), Colors[EGDC_3D_HIGH_LIGHT], clip);
            fillRect(R(x1 - 1, y0, x1, y1 - t), Colors[EGDC_3D_SHADOW], clip);
            fillRect(R(x0, y0, x1, y0 + 1), Colors[EGDC_3D_HIGH_LIGHT], clip);
        }
    }
    if (background) {
        const core::rect<int> area = top ? R(x0 + 1, y0 + t, x1 - 1, y1 - 1) : R(x0 + 1, y0 - 1, x1 - 1, y1 - t);
        if (UseGradient)
            gradientRect(area, Colors[EGDC_3D_FACE], Colors[EGDC_3D_FACE], Colors[EGDC_3D_SHADOW],
                         Colors[EGDC_3D_SHADOW], clip);
        else
            fillRect(area, Colors[EGDC_3D_FACE], clip);
    }
}

// Looks up the sprite number for the icon kind and has the bank draw it in opaque black. Without a
// sprite bank nothing is drawn, which lets a skin work before one is set.
void CGUISkin::drawIcon(IGUIElement*, E_GUI_DEFAULT_ICON icon, const core::vector2d<int>& position, unsigned startTime,
                        unsigned currentTime, bool loop, const core::rect<int>* clip)
{
    // Icon kinds past the table have no sprite.
    if (!SpriteBank || icon < 0 || icon >= EGDI_COUNT)
        return;
    SpriteBank->draw2DSprite(Icons[icon], position, clip, SColor(255, 0, 0, 0), startTime, currentTime, loop, true);
}

void CGUISkin::draw2DRectangle(IGUIElement*, SColor color, const core::rect<int>& r, const core::rect<int>* clip)
{
    // The check is needed here because fillRect passes Driver on without testing it.
    if (Driver != nullptr)
        fillRect(r, color, clip);
}

// Writes colours, sizes, texts and icon numbers under their names. Fonts, the sprite bank and the
// skin type are not included, so they have to be restored separately.
void CGUISkin::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions*) const
{
    for (int i = 0; i < EGDC_COUNT; ++i)
        out->addColor(GUISkinColorNames[i], Colors[i]);
    for (int i = 0; i < EGDS_COUNT; ++i)
        out->addInt(GUISkinSizeNames[i], Sizes[i]);
    for (int i = 0; i < EGDT_COUNT; ++i)
        out->addString(GUISkinTextNames[i], DefaultTexts[i].c_str());
    for (int i = 0; i < EGDI_COUNT; ++i)
        out->addInt(GUISkinIconNames[i], static_cast<int>(Icons[i]));
}

// Replaces every entry without checking whether the attribute exists, so a name absent from the
// input takes whatever the getter returns for it and not the current value. SkinType and
// UseGradient stay as constructed.
void CGUISkin::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions*)
{
    for (int i = 0; i < EGDC_COUNT; ++i)
        Colors[i] = in->getColor(GUISkinColorNames[i]);
    for (int i = 0; i < EGDS_COUNT; ++i)
        Sizes[i] = in->getInt(GUISkinSizeNames[i]);
    for (int i = 0; i < EGDT_COUNT; ++i)
        DefaultTexts[i] = in->getStringW(GUISkinTextNames[i]);
    for (int i = 0; i < EGDI_COUNT; ++i)
        Icons[i] = static_cast<unsigned>(in->getInt(GUISkinIconNames[i]));
}

} // namespace lumora::gui
