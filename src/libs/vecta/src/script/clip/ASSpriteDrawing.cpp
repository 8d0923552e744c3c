// The drawing methods of movie clips: script pixels, 0xRRGGBB colours and alpha percentages
// turned into calls on the clip's canvas.
#include <algorithm>
#include <cmath>

#include "vecta/display/SpriteInstance.h"
#include "vecta/render/Canvas.h"
#include "vecta/script/clip/ASSprite.h"
#include "vecta/script/object/NativeArgs.h"

namespace vecta {

namespace {

Color scriptColor(std::int32_t rgb, std::uint8_t alpha)
{
    // Each cast keeps the lowest byte of the shifted value, so 0xFF8040 gives red 255, green 128
    // and blue 64, and bits above the low 24 are dropped.
    return Color(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                 static_cast<std::uint8_t>(rgb), alpha);
}

// Pixels to twips, in single precision.
float twips(ASValue const& v)
{
    return static_cast<float>(v.toNumber()) * 20.0f;
}

Canvas* canvasOf(FunctionCall const& call)
{
    SpriteInstance* clip = ASSprite::spriteGetPtr(call);
    return clip ? ASSprite::getCanvas(clip) : nullptr;
}

} // namespace

// Returns the canvas the clip already draws on, or makes one on first use. The canvas is a
// definition, so it needs a character instance to be shown; that instance is remembered on the
// clip, which is how later calls find the same canvas.
Canvas* ASSprite::getCanvas(SpriteInstance* clip)
{
    if (Character* shown = clip->getCanvasCharacter()) {
        if (auto* canvas = castTo<Canvas>(shown->getCharacterDef()))
            return canvas;
    }
    Player* player = clip->getPlayer();
    smart_ptr<Canvas> canvas(create<Canvas>(player));
    smart_ptr<Character> shown(canvas->createCharacterInstance(clip, -1));
    if (!shown)
        return nullptr;
    // A new canvas goes to the clip's highest depth, above the children present at that moment.
    int depth = clip->getHighestDepth();
    clip->getDisplayList().addDisplayObject(shown.get_ptr(), depth, true, &CxForm::identity, &Matrix::identity,
                                            nullptr, 0.0f, 0);
    clip->setCanvasCharacter(shown.get_ptr());
    return canvas.get_ptr();
}

void ASSprite::beginFill(FunctionCall const& call)
{
    Canvas* canvas = canvasOf(call);
    if (!canvas)
        return;
    // Without arguments the fill is opaque black.
    std::int32_t rgb = call.nargs >= 1 ? toInt32Sat(call.arg(0).toNumber()) : 0;
    int alpha = 255;
    if (call.nargs >= 2) {
        // Clamped before scaling so the result fits a byte. The division is in integers: 50 gives
        // 12750 / 100 = 127.
        int a = std::clamp(toInt32Sat(call.arg(1).toNumber()), 0, 100);
        alpha = a * 255 / 100;
    }
    canvas->begin_fill(scriptColor(rgb, static_cast<std::uint8_t>(alpha)));
}

void ASSprite::endFill(FunctionCall const& call)
{
    if (Canvas* canvas = canvasOf(call))
        canvas->end_fill();
}

void ASSprite::lineStyle(FunctionCall const& call)
{
    Canvas* canvas = canvasOf(call);
    if (!canvas)
        return;
    // A call without arguments sets no new style; it resets the current line to 0 and starts a new
    // path.
    if (call.nargs == 0) {
        canvas->currentLine = 0;
        canvas->add_path(false);
        return;
    }
    float thickness = static_cast<float>(call.arg(0).toNumber());
    // Written as a test for greater than zero so that NaN ends up as 0 along with the negatives;
    // std::min alone would not catch it.
    thickness = thickness > 0.0f ? std::min(thickness, 255.0f) : 0.0f;
    // Width in twips: a thickness of 2 gives 40. The cap of 255 gives 5100, well inside 16 bits.
    auto width = static_cast<unsigned short>(static_cast<unsigned>(thickness * 20.0f) & 0xFFFF);
    std::int32_t rgb = 0;
    // Passing through float loses nothing for colours up to 0xFFFFFF, since a float holds 24-bit
    // integers exactly.
    if (call.nargs >= 2)
        rgb = toInt32Sat(static_cast<double>(static_cast<float>(call.arg(1).toNumber())));
    std::uint8_t alpha = 255;
    if (call.nargs >= 3) {
        float a = static_cast<float>(call.arg(2).toNumber());
        a = a > 0.0f ? std::min(a, 100.0f) : 0.0f;
        alpha = static_cast<std::uint8_t>(a / 100.0f * 255.0f);
    }
    canvas->set_line_style(width, scriptColor(rgb, alpha));
}

void ASSprite::moveTo(FunctionCall const& call)
{
    Canvas* canvas = canvasOf(call);
    // With too few arguments nothing is drawn, yet canvasOf() has already created the canvas if
    // the clip had none.
    if (canvas && call.nargs >= 2)
        canvas->move_to(twips(call.arg(0)), twips(call.arg(1)));
}

void ASSprite::lineTo(FunctionCall const& call)
{
    Canvas* canvas = canvasOf(call);
    if (canvas && call.nargs >= 2)
        canvas->line_to(twips(call.arg(0)), twips(call.arg(1)));
}

void ASSprite::curveTo(FunctionCall const& call)
{
    Canvas* canvas = canvasOf(call);
    if (canvas && call.nargs >= 4)
        canvas->curve_to(twips(call.arg(0)), twips(call.arg(1)), twips(call.arg(2)), twips(call.arg(3)));
}

void ASSprite::clear(FunctionCall const& call)
{
    // Asks the clip directly and not through canvasOf(), which would create a canvas just to
    // remove it.
    SpriteInstance* clip = spriteGetPtr(call);
    Character* shown = clip ? clip->getCanvasCharacter() : nullptr;
    if (!shown)
        return;
    // The whole character goes, not just its paths. It is held through the removal, and the clip's
    // pointer is then reset so that the next drawing call builds a new canvas.
    smart_ptr<Character> keep(shown);
    clip->removeDisplayObject(shown);
    clip->setCanvasCharacter(nullptr);
}

} // namespace vecta
