#include "vntools/SampleHud.h"

#include "vntools/CustomHudFile.h"
#include "vntools/HudLayoutFile.h"
#include "vntools/StateMachineFile.h"

#include "swfwriter/As2Assembler.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace vntools::sample {

namespace gd = vntools::gamedata;
namespace sw = swfwriter;

namespace {

constexpr int kTwips = 20;
constexpr int kBlipGroupSize = 6;
constexpr int kBlipHalfSize = 4;

// Character ids of the movie.
enum : std::uint16_t {
    kBackShape = 1, kBarShape, kBarSprite, kHealthSprite,
    kReticleShape, kReticleSprite,
    kFireShape, kFireSprite,
    kRadarShape, kEnemyBlipShape, kEnemyBlipSprite, kAllyBlipShape, kAllyBlipSprite, kRadarSprite,
    kScreenSprite,
    kDamageBandShape, kDamageSprite, kDeathBandShape, kDeathSprite, kFlashShape, kFlashSprite,
    kSplatterShape, kSplatterSprite, kHitDotShape, kHitMarkSprite,
};

// The reference screen the overlays cover (the program's screen is wider: the HUD widens its
// clips to it).
constexpr int kScreenW = 960, kScreenH = 640;
constexpr char const* kSplatterNames[] = {"damage_splatter_Up",   "damage_splatter_UpRight",  "damage_splatter_Right",
                                          "damage_splatter_DownRight", "damage_splatter_Down", "damage_splatter_DownLeft",
                                          "damage_splatter_Left", "damage_splatter_UpLeft"};

sw::Bytes Rectangle(std::uint16_t id, int x0, int y0, int x1, int y1, HudColour c)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill({c[0], c[1], c[2], 255}));
    b.setStyles(fill, -1, -1);
    b.rectangle(x0 * kTwips, y0 * kTwips, x1 * kTwips, y1 * kTwips);
    return b.tag(id, {x0 * kTwips, x1 * kTwips, y0 * kTwips, y1 * kTwips});
}

sw::PlaceObject2 Place(int id, int depth, std::string name = {}, int x = 0, int y = 0)
{
    sw::PlaceObject2 p;
    p.characterId = id;
    p.depth = static_cast<std::uint16_t>(depth);
    p.name = std::move(name);
    if (x || y) {
        p.hasMatrix = true;
        p.matrix.translateX = x * kTwips;
        p.matrix.translateY = y * kTwips;
    }
    return p;
}

// A sprite of one frame showing the given placements.
sw::Bytes Sprite(std::uint16_t id, std::vector<sw::PlaceObject2> const& places)
{
    std::vector<sw::Bytes> tags;
    for (sw::PlaceObject2 const& p : places)
        tags.push_back(sw::placeObject2(p));
    tags.push_back(sw::showFrame());
    tags.push_back(sw::endTag());
    return sw::defineSprite(id, 1, sw::concat(tags));
}

// The health bar's "setFrame": the HUD sends 100 minus the health in percent; the bar keeps
// that much of its length.
sw::Bytes HealthBarScript()
{
    using A = sw::As2Assembler;
    A a;
    auto bar = [&a] {
        a.pushString("menu_newHUD").op(A::kGetVariable).pushString("health_bar_target").op(A::kGetMember);
    };
    bar();
    a.pushString("setFrame");
    a.defineFunction("", {"value"});
    bar();
    a.pushString("bar").op(A::kGetMember);
    a.pushString("_xscale").pushNumber(100).pushString("value").op(A::kGetVariable).op(A::kSubtract);
    a.op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    return a.finish();
}

// A frame of the given width along the edges of the screen, from its top left.
sw::Bytes Band(std::uint16_t id, int width, HudColour c)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill({c[0], c[1], c[2], 255}));
    b.setStyles(fill, -1, -1);
    int const w = width * kTwips, sw_ = kScreenW * kTwips, sh = kScreenH * kTwips;
    b.rectangle(0, 0, sw_, w);
    b.rectangle(0, sh - w, sw_, sh);
    b.rectangle(0, w, w, sh - w);
    b.rectangle(sw_ - w, w, sw_, sh - w);
    return b.tag(id, {0, sw_, 0, sh});
}

// Four dots around the origin.
sw::Bytes HitMarkSprite()
{
    int const o = kHudHitMarkOffset;
    return Sprite(kHitMarkSprite, {Place(kHitDotShape, 1, {}, -o, -o), Place(kHitDotShape, 2, {}, o, -o),
                                   Place(kHitDotShape, 3, {}, -o, o), Place(kHitDotShape, 4, {}, o, o)});
}

std::string HudMovie()
{
    int const barEnd = kHudHealthBarLength, barHalf = kHudHealthBarHalfHeight;
    int const fire = kHudFireHalfSize, reticle = kHudReticleHalfSize, blip = kBlipHalfSize;
    std::vector<sw::PlaceObject2> radar = {Place(kRadarShape, 1)};
    // The blips the HUD looks for under the radar: six enemies and six allies, hidden until
    // the HUD places them.
    int depth = 2;
    for (int i = 0; i < kBlipGroupSize; ++i) {
        radar.push_back(Place(kEnemyBlipSprite, depth++, "enemy_" + std::to_string(i)));
        radar.push_back(Place(kAllyBlipSprite, depth++, "allies_" + std::to_string(i)));
    }
    for (sw::PlaceObject2& p : radar)
        if (!p.name.empty()) {
            p.hasCxForm = true;
            p.cxform.hasMult = true;
            p.cxform.mult[3] = 0;
        }
    int const splatter = kHudSplatterHalfSize, hitDot = kHudHitMarkHalfSize;
    // The overlays lie under the controls, the hit mark over the reticle.
    std::vector<sw::PlaceObject2> screen = {Place(kDeathSprite, 1, "damage_overlay2"), Place(kDamageSprite, 2, "damage_overlay1")};
    for (int k = 0; k < 8; ++k) {
        std::array<int, 2> const at = HudSplatterPosition(k);
        screen.push_back(Place(kSplatterSprite, 3 + k, kSplatterNames[k], at[0], at[1]));
    }
    for (sw::PlaceObject2 p : {Place(kHealthSprite, 20, "health_bar_target", kHudHealthBar[0], kHudHealthBar[1]),
                               Place(kRadarSprite, 21, "radar", kHudRadar[0], kHudRadar[1]),
                               Place(kFireSprite, 22, "fire", kHudFireButton[0], kHudFireButton[1]),
                               Place(kReticleSprite, 23, "reticle", kHudReticle[0], kHudReticle[1]),
                               Place(kHitMarkSprite, 24, "hit_success_x", kHudReticle[0], kHudReticle[1]),
                               Place(kFlashSprite, 25, "flash_overlay")})
        screen.push_back(p);
    sw::MovieHeader header;
    header.frame = {0, 960 * kTwips, 0, 640 * kTwips};
    sw::Bytes const tags = sw::concat({
        Rectangle(kBackShape, 0, -barHalf, barEnd, barHalf, kHudHealthBackColour),
        Rectangle(kBarShape, 0, -barHalf, barEnd, barHalf, kHudHealthColour),
        Sprite(kBarSprite, {Place(kBarShape, 1)}),
        Sprite(kHealthSprite, {Place(kBackShape, 1), Place(kBarSprite, 2, "bar")}),
        Rectangle(kReticleShape, -reticle, -reticle, reticle, reticle, kHudReticleColour),
        Sprite(kReticleSprite, {Place(kReticleShape, 1)}),
        Rectangle(kFireShape, -fire, -fire, fire, fire, kHudFireColour),
        Sprite(kFireSprite, {Place(kFireShape, 1)}),
        Rectangle(kRadarShape, 0, 0, kHudRadarSize, kHudRadarSize, kHudRadarColour),
        Rectangle(kEnemyBlipShape, -blip, -blip, blip, blip, kHudEnemyBlipColour),
        Sprite(kEnemyBlipSprite, {Place(kEnemyBlipShape, 1)}),
        Rectangle(kAllyBlipShape, -blip, -blip, blip, blip, kHudAllyBlipColour),
        Sprite(kAllyBlipSprite, {Place(kAllyBlipShape, 1)}),
        Sprite(kRadarSprite, radar),
        Band(kDamageBandShape, kHudDamageBand, kHudDamageColour),
        Sprite(kDamageSprite, {Place(kDamageBandShape, 1)}),
        Band(kDeathBandShape, kHudDeathBand, kHudDeathColour),
        Sprite(kDeathSprite, {Place(kDeathBandShape, 1)}),
        Rectangle(kFlashShape, 0, 0, kScreenW, kScreenH, kHudFlashColour),
        Sprite(kFlashSprite, {Place(kFlashShape, 1)}),
        Rectangle(kSplatterShape, -splatter, -splatter, splatter, splatter, kHudSplatterColour),
        Sprite(kSplatterSprite, {Place(kSplatterShape, 1)}),
        Rectangle(kHitDotShape, -hitDot, -hitDot, hitDot, hitDot, kHudHitMarkColour),
        HitMarkSprite(),
        // Each clip stands where its control puts it; until then, where the layout does.
        Sprite(kScreenSprite, screen),
        sw::placeObject2(Place(kScreenSprite, 1, "menu_newHUD")),
        sw::doAction(HealthBarScript()),
        sw::showFrame(),
        sw::endTag(),
    });
    sw::Bytes const file = sw::movie(header, tags, false);
    return {file.begin(), file.end()};
}

gd::HudLayoutControl Control(char const* name, std::array<int, 2> at, char const* clip, int box = -1)
{
    gd::HudLayoutControl c;
    c.type = 1;
    c.name = name;
    c.x = at[0];
    c.y = at[1];
    c.boxWidth = box;
    c.boxHeight = box;
    c.clipPath = clip ? clip : "";
    return c;
}

// A thumbstick without a clip of its own: a finger down inside its base's box moves the tip
// up to the base's reach.
gd::HudLayoutControl Stick(char const* name, std::array<int, 2> centre)
{
    gd::HudLayoutControl stick = Control(name, {0, 0}, nullptr);
    stick.type = 5;
    gd::HudLayoutControl base = Control("Base", centre, nullptr, 2 * kHudStickReach);
    base.type = 6;
    base.typeText = "Tip";
    //            radius dead sensX  -  -  respX sensY -  -  respY
    base.typeInts = {kHudStickReach, 10, 100, 0, 0, 0, 100, 0, 0, 0};
    gd::HudLayoutControl tip = Control("Tip", {0, 0}, nullptr, 40);
    tip.type = 7;
    tip.followTouch = true;
    tip.returnHomeOnRelease = true;
    base.children.push_back(tip);
    stick.children.push_back(base);
    return stick;
}

std::string Layout(int fireMachine)
{
    gd::HudLayoutControl root = Control("HUD", {0, 0}, nullptr);
    root.autoTouchMapping = false;
    gd::HudLayoutControl fire = Control("Fire", kHudFireButton, "fire", kHudFireBox);
    fire.stateMachine = fireMachine;
    // A finger low on the left of the screen moves the player, one on the right above the fire
    // button turns the view.
    gd::HudLayoutControl const stick = Stick("Thumbstick_move", kHudMoveStick);
    gd::HudLayoutControl const look = Stick("Thumbstick_camera", kHudCameraStick);
    root.children = {Control("damage_overlay2", {0, 0}, "damage_overlay2"),
                     Control("damage_overlay1", {0, 0}, "damage_overlay1")};
    for (int k = 0; k < 8; ++k)
        root.children.push_back(Control(kSplatterNames[k], HudSplatterPosition(k), kSplatterNames[k]));
    for (gd::HudLayoutControl const& c :
         {Control("health_bar_target", kHudHealthBar, "health_bar_target"), Control("radar_control", kHudRadar, "radar"),
          fire, Control("Reticle", kHudReticle, "reticle"), stick, look})
        root.children.push_back(c);
    // The hit mark shows only while a shot of the player's has hit.
    gd::HudLayoutControl mark = Control("hit_success_x", kHudReticle, "hit_success_x");
    mark.visibleAtStart = false;
    root.children.push_back(mark);
    root.children.push_back(Control("flash_overlay", {0, 0}, "flash_overlay"));
    return gd::HudLayoutFile(root);
}

} // namespace

std::array<int, 2> HudSplatterPosition(int k)
{
    // Eighths of a turn clockwise from up, rounded to whole units.
    double const a = static_cast<double>(k) * 0.78539816339744831;
    return {kHudReticle[0] + static_cast<int>(std::lround(kHudSplatterReach[0] * std::sin(a))),
            kHudReticle[1] - static_cast<int>(std::lround(kHudSplatterReach[1] * std::cos(a)))};
}

std::vector<std::pair<std::string, std::string>> SampleHudFiles(std::function<int(std::string const&)> const& id)
{
    return {// One layout, the same for both hands.
            {kHudLayoutListFile, gd::HudLayoutListFile({id(kHudLayoutFile)}, {id(kHudLayoutFile)})},
            {kHudMovieFile, HudMovie()},
            {kHudLayoutFile, Layout(id(kHudFireMachineFile))},
            // The fire button raises the fire event (0) while pressed.
            {kHudFireMachineFile, gd::HudButtonMachine(0)}};
}

} // namespace vntools::sample
