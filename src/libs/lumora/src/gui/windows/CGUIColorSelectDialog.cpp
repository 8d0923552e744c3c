/*
 * Builds and runs a colour dialog with a hue ring image and rows of label, edit box and slider.
 * The constructor creates the children and, if no ring texture is registered yet, renders one
 * under a fixed name that later dialogs look up. After that OnEvent does the work: slider changes
 * are copied into the edit boxes, the buttons end the dialog through close, and the mouse drags
 * it. Rows and controls are matched by position, so Battery must keep the order of BatteryRows.
 */
#include "lumora/gui/windows/CGUIColorSelectDialog.h"

#include "lumora/core/stringConversions.h"
#include "lumora/gui/windows/GUIDialog.h"
#include "lumora/gui/environment/IGUIEnvironment.h"
#include "lumora/gui/skin/IGUISkin.h"
#include "lumora/gui/controls/IGUIStaticText.h"
#include "lumora/memory/Memory.h"
#include "lumora/video/driver/IVideoDriver.h"
#include "lumora/video/texture/CTextureManager.h"

#include <cmath>
#include <string>

namespace lumora::gui {

namespace {

constexpr int kWidth = 350;
constexpr int kHeight = 300;
constexpr const char* kRingName = "#colorring";

// X and Y give the row's top left corner inside the dialog, Low and High the range of its value. A
// null Label or Unit leaves that text out.
struct SBatteryRow {
    const wchar_t* Label;
    const wchar_t* Initial;
    const wchar_t* Unit;
    int X, Y, Low, High;
};

// A slider ends 130 right of X, so the column at 180 reaches 310 and stays inside kWidth.
const SBatteryRow BatteryRows[] = {
    {L"A:", L"0", nullptr, 20, 165, 0, 255},  {L"R:", L"0", nullptr, 20, 205, 0, 255},
    {L"G:", L"0", nullptr, 20, 230, 0, 255},  {L"B:", L"0", nullptr, 20, 255, 0, 255},
    {L"H:", L"0", L"\u00b0", 180, 205, 0, 360}, {L"S:", L"0", L"%", 180, 230, 0, 100},
    {L"L:", L"0", L"%", 180, 255, 0, 100},
};

constexpr float kPi = 3.14159265358979f;

// The hue ramp of one channel: up over the first sixth, full for two, down over the fourth.
float hueRamp(float h)
{
    // One turn of correction is enough, as buildColorRingImage passes angles between -7/6 pi and
    // 13/6 pi. For example, -2/3 pi becomes 4/3 pi, where the ramp is back at 0.
    if (h < 0.0f)
        h += 2.0f * kPi;
    else if (h > 2.0f * kPi)
        h -= 2.0f * kPi;
    const float sixth = kPi / 3.0f;
    if (h < sixth)
        return h / sixth;
    if (h < kPi)
        return 1.0f;
    // Halfway down, at 7/6 pi, this gives 0.5.
    if (h < 4.0f * kPi / 3.0f)
        return (4.0f * kPi / 3.0f - h) / sixth;
    return 0.0f;
}


} // namespace

CGUIColorSelectDialog::CGUIColorSelectDialog(const wchar_t* title, IGUIEnvironment* environment, IGUIElement* parent,
                                             int id)
    : IGUIColorSelectDialog(environment, parent, id, centredRect(parent, kWidth, kHeight))
{
    setText(title);
    const SDialogButtons buttons = addDialogButtons(*this);
    CloseButton = buttons.Close;
    OkButton = buttons.Ok;
    CancelButton = buttons.Cancel;

    video::IVideoDriver* driver = Environment->getVideoDriver();
    video::CTextureManager* textures = driver != nullptr ? driver->getTextureManager() : nullptr;
    if (textures != nullptr) {
        // Looking the name up first saves rendering the ring again for each dialog.
        const unsigned short existing = textures->getTextureId(kRingName);
        if (existing != video::CTextureManager::InvalidId)
            ColorRing.Texture = textures->getTexture(existing);
        else
            buildColorRing(core::dimension2d<int>(128, 128), 1);
    }
    ColorRing.Control = Environment->addImage(ColorRing.Texture, core::vector2d<int>(20, 20), true, this, -1);
    ColorRing.Control->setSubElement(true);

    for (const SBatteryRow& row : BatteryRows) {
        if (row.Label != nullptr)
            Environment->addStaticText(row.Label, core::rect<int>(row.X, row.Y, row.X + 15, row.Y + 20), false, false,
                                       this, -1, false)
                ->setSubElement(true);
        if (row.Unit != nullptr)
            Environment->addStaticText(row.Unit, core::rect<int>(row.X + 52, row.Y, row.X + 67, row.Y + 20), false,
                                       false, this, -1, false)
                ->setSubElement(true);
        SBatteryItem item;
        item.Edit = Environment->addEditBox(row.Initial, core::rect<int>(row.X + 15, row.Y, row.X + 50, row.Y + 20),
                                            true, this, -1);
        item.Edit->setSubElement(true);
        item.Scrollbar =
            Environment->addScrollBar(true, core::rect<int>(row.X + 70, row.Y + 4, row.X + 130, row.Y + 16), this, -1);
        item.Scrollbar->setSubElement(true);
        // The slider holds the distance from Low, not the value itself; OnEvent adds Low back.
        item.Scrollbar->setMax(row.High - row.Low);
        item.Scrollbar->setSmallStep(1);
        Battery.push_back(item);
    }
    // The buttons were created before the ring and the rows, so they are raised again here, Ok
    // last.
    bringToFront(CancelButton.get());
    bringToFront(OkButton.get());
}

// Draws the ring on a canvas supersampling times larger and, for factors above 1, shrinks it with
// a box filter to smooth its edges. The radius comes from the width alone, so size should be
// square: 128 unscaled gives r = 60 and a centre at 64.
boost::intrusive_ptr<video::CImage> CGUIColorSelectDialog::buildColorRingImage(const core::dimension2d<int>& size,
                                                                               int supersampling)
{
    const int s = std::max(supersampling, 1);
    const core::dimension2d<int> big(size.Width * s, size.Height * s);
    boost::intrusive_ptr<video::CImage> image(new (memory::EMH_DEFAULT) video::CImage(video::EPF_A8R8G8B8, big));
    image->fill(video::SColor(0, 128, 128, 128));
    const int r = big.Width / 2 - 4;
    const float radius = static_cast<float>(r);
    for (int y = -r; y <= r; ++y) {
        for (int x = -r; x <= r; ++x) {
            if (x * x + y * y >= r * r)
                continue;
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            const float d = std::sqrt(fx * fx + fy * fy);
            const float q = d / radius;
            // Besides leaving the hole, this skips the centre, where d is 0 and the division below
            // would fail.
            if (q < 0.5f)
                continue;
            // The angle runs clockwise on screen, with 0 at the left, pi / 2 at the top and pi at
            // the right. acos covers only the upper half, so the lower one is mirrored.
            float a = std::acos(-fx / d);
            if (y > 0)
                a = 2.0f * kPi - a;
            // Turned so that 0 lies at the top, which comes out red: the red ramp is read at 2/3
            // pi and gives 1, while green at 0 and blue at 4/3 pi give 0. Green follows a third of
            // a turn clockwise.
            const float t = a - kPi / 2.0f;
            std::uint32_t alpha = 255;
            // Alpha fades in and out over 5 percent of the radius, and 5100 is 255 / 0.05: q =
            // 0.525 gives about 127. As q stays below 1, the outer subtraction does not drop under
            // 0.
            if (q <= 0.55f)
                alpha = static_cast<std::uint32_t>((q - 0.5f) * 5100.0f);
            if (q >= 0.95f)
                alpha = 255 - static_cast<std::uint32_t>((q - 0.95f) * 5100.0f);
            const video::SColor colour(alpha, static_cast<std::uint32_t>(hueRamp(t + 2.0f * kPi / 3.0f) * 255.0f),
                                       static_cast<std::uint32_t>(hueRamp(t) * 255.0f),
                                       static_cast<std::uint32_t>(hueRamp(t - 2.0f * kPi / 3.0f) * 255.0f));
            image->setPixel(4 + r + x, 4 + r + y, colour);
        }
    }
    if (s > 1) {
        boost::intrusive_ptr<video::CImage> small(new (memory::EMH_DEFAULT) video::CImage(video::EPF_A8R8G8B8, size));
        image->copyToScalingBoxFilter(small.get());
        image = small;
    }
    return image;
}

void CGUIColorSelectDialog::buildColorRing(const core::dimension2d<int>& size, int supersampling)
{
    video::IVideoDriver* driver = Environment->getVideoDriver();
    const boost::intrusive_ptr<video::CImage> image = buildColorRingImage(size, supersampling);
    // The ring is drawn at its own size: mip-maps would only cost memory.
    const video::SScopedDriverOption noMipmaps(driver, video::EVDO_GENERATE_MIPMAPS, false);
    // noMipmaps is a named object so that it is still alive during this call; an unnamed temporary
    // would be gone before it.
    ColorRing.Texture = driver->getTextureManager()->addTexture(kRingName, image, false, video::ETL_LINEAR);
}

bool CGUIColorSelectDialog::close(E_GUI_EVENT_TYPE kind)
{
    // remove may drop the last outside reference, so this one keeps the dialog alive until the
    // return. The event is sent before that, while the dialog is still attached to its parent.
    const boost::intrusive_ptr<IGUIElement> keepAlive(this);
    sendToParent(kind);
    remove();
    return true;
}

bool CGUIColorSelectDialog::OnEvent(const vnf::CoreEvent& event)
{
    if (!isEnabled())
        return IGUIElement::OnEvent(event);
    if (const CGUIEvent* gui = CGUIEvent::from(event)) {
        switch (gui->eventType) {
        case GUI_EVENT_BUTTON_CLICKED:
            if (gui->caller == CloseButton.get() || gui->caller == CancelButton.get())
                return close(GUI_EVENT_DIALOG_CANCELLED);
            if (gui->caller == OkButton.get())
                return close(GUI_EVENT_DIALOG_ACCEPTED);
            break;
        // Values flow from slider to edit box here. The index found in Battery also picks the row
        // whose Low is added, and the event is consumed even if no row matches.
        case GUI_EVENT_SCROLL_BAR_CHANGED:
            for (std::size_t i = 0; i < Battery.size(); ++i)
                if (Battery[i].Scrollbar.get() == gui->caller)
                    Battery[i].Edit->setText(
                        core::stringc2stringw(std::to_string(Battery[i].Scrollbar->getPos() + BatteryRows[i].Low))
                            .c_str());
            return true;
        // Without focus the button release may go elsewhere, and the dialog would go on following
        // the mouse.
        case GUI_EVENT_FOCUS_LOST:
            IsDragging = false;
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == vnf::IET_MOUSE_BTN_DOWN || event.type == vnf::IET_MOUSE_BTN_UP ||
        event.type == vnf::IET_MOUSE_MOVED) {
        const auto& mouse = static_cast<const vnf::MouseEvent&>(event);
        const core::vector2d<int> p(mouse.position.x, mouse.position.y);
        // Focus is taken for the length of the drag and given back on release, so losing it in
        // between ends the drag through the case above.
        if (event.type == vnf::IET_MOUSE_BTN_DOWN && mouse.button == 0) {
            DragAnchor = p;
            IsDragging = true;
            Environment->setFocus(this);
            return true;
        }
        if (event.type == vnf::IET_MOUSE_BTN_UP && mouse.button == 0) {
            IsDragging = false;
            Environment->removeFocus(this);
            return true;
        }
        if (event.type == vnf::IET_MOUSE_MOVED && IsDragging) {
            dragStep(*this, DragAnchor, p);
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIColorSelectDialog::draw()
{
    if (!isVisible())
        return;
    // The frame goes first so that whatever the base class draws lands on top of it.
    drawDialogFrame(*this);
    IGUIElement::draw();
}

} // namespace lumora::gui
