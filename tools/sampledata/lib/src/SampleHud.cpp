#include "vntools/SampleHud.h"

#include "vntools/CustomHudFile.h"
#include "vntools/HudLayoutFile.h"
#include "vntools/StateMachineFile.h"

#include "swfwriter/As2Assembler.h"
#include "swfwriter/ShapeWriter.h"
#include "swfwriter/SwfWriter.h"
#include "swfwriter/TextTags.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
    kFont, kFireRimShape, kCrossRimShape, kCrossShape,
    kPanelRimShape, kPanelShape, kMagazineShape, kMagazineSprite, kAmmoText, kHintText, kAmmoSprite,
    kPauseRimShape, kPauseShape, kPauseBarShape, kPauseSprite,
    kStickBaseRimShape, kStickBaseShape, kStickBaseSprite, kStickTipRimShape, kStickTipShape, kStickTipSprite,
    kArrowShape, kArrowSprite,
    kKillChainRimShape, kKillChainShape, kKillChainSprite, kMessageText, kMessageSprite,
    kLockOnShape, kLockOnText, kLockOnSprite,
    kExitRimShape, kExitShape, kExitText, kExitSprite, kHeatBackShape, kHeatShape, kHeatBarSprite, kHeatSprite,
};
constexpr int kArrows = 4;
// The iron-sight button's characters and depth.
enum : std::uint16_t { kSightRimShape = 470, kSightShape, kSightMarkShape, kSightSprite };
constexpr int kSightDepth = 47;
// The debug button's characters and depth.
enum : std::uint16_t { kDebugRimShape = 480, kDebugShape, kDebugBarShape, kDebugSprite };
constexpr int kDebugDepth = 48;
// The crouch button's and the sprint stick's characters and depths.
enum : std::uint16_t { kCrouchRimShape = 510, kCrouchShape, kCrouchBarShape, kCrouchSprite,
                       kSprintBaseRimShape, kSprintBaseShape, kSprintBaseSprite };
constexpr int kSprintBaseDepth = 50, kSprintTipDepth = 51, kCrouchDepth = 52;
// The match clock's characters and depth.
enum : std::uint16_t { kTimerText = 520, kTimerSprite };
constexpr int kTimerDepth = 53;
// The perk button's characters and depth.
enum : std::uint16_t { kPerkRimShape = 530, kPerkShape, kPerkMarkShape, kPerkSprite };
constexpr int kPerkDepth = 54;
// The grenade button's characters and depth.
enum : std::uint16_t { kGrenadeRimShape = 600, kGrenadeShape, kGrenadeDiscShape, kGrenadeSprite };
constexpr int kGrenadeDepth = 60;
// The grenade counter's and the armour gauge's characters and depths.
enum : std::uint16_t { kGrenadeCountText = 800, kGrenadeCountSprite, kArmorText, kArmorSprite, kArmorBarShape,
                       kArmorBarSprite };
constexpr int kGrenadeCountDepth = 90, kArmorDepth = 91;
enum : std::uint16_t { kMeleeRimShape = 806, kMeleeShape, kMeleeMarkShape, kMeleeSprite };
constexpr int kMeleeDepth = 92;
// The look pad's finger mark's characters and depth.
enum : std::uint16_t { kLookFingerShape = 810, kLookFingerSprite };
constexpr int kLookFingerDepth = 93;
// The single-player task bar's characters, and its screen's depth in the movie.
enum : std::uint16_t { kTaskBackShape = 812, kTaskFillShape, kTaskFillSprite, kTaskLabelText, kTaskShadowText,
                       kTaskTextSprite, kTaskBarSprite, kTaskScreenSprite };
constexpr int kTaskScreenDepth = 5;
// The sabotage devices' slots' characters and depth.
enum : std::uint16_t { kSabotageBackShape = 610, kSabotageFillShape, kSabotageFillSprite, kSabotageSlotSprite,
                       kSabotageBarsSprite };
constexpr int kSabotageDepth = 61;
// The bomb's action gauge's characters and depth.
enum : std::uint16_t { kActionBackShape = 707, kActionFillShape, kActionFillSprite, kActionText, kActionBarSprite };
constexpr int kActionBarDepth = 707;
// The carried bomb's mark's characters and depth.
enum : std::uint16_t { kBombMarkShape = 712, kBombMarkSprite };
constexpr int kBombMarkDepth = 708;
// The planted bomb's clock's characters and depth.
enum : std::uint16_t { kBombClockBackShape = 714, kBombClockFillShape, kBombClockFillSprite, kBombClockSprite };
constexpr int kBombClockDepth = 709;
// The hint overlay's characters.
enum : std::uint16_t { kHintPanelShape = 230, kHintLineText, kHintSprite, kHintScreenSprite };
// The checkpoint notice's.
enum : std::uint16_t { kCheckpointPanelShape = 820, kCheckpointText, kCheckpointSprite };
// The radio dialog's.
enum : std::uint16_t { kDialogPanelShape = 700, kDialogFaceShapes, kDialogNameText = kDialogFaceShapes + kHudDialogFaces,
                       kDialogLineText, kDialogFaceSprite, kDialogScreenSprite };
constexpr int kDialogScreenDepth = 10;
// The name tags' characters.
enum : std::uint16_t { kPlayerIconShape = 490, kPlayerIconSprite, kTagNameText, kTagSprite, kNameTagsSprite };
// The objective marker's characters and its depth among the name tags.
enum : std::uint16_t { kObjectiveMarkerShape = 718, kObjectiveMarkerSprite };
constexpr int kObjectiveMarkerDepth = 20;
// The always-visible screen's characters.
enum : std::uint16_t { kMarkRimShape = 540, kMarkShape, kMarkText, kMarkSprite, kAlwaysScreenSprite };
// The radar's dots area's characters and its depth in the radar.
enum : std::uint16_t { kRadarDotsShape = 620, kRadarDotsSprite };
constexpr int kRadarDotsDepth = 40;
// The compass's mark and clip, and its depth in the radar, over the blips.
enum : std::uint16_t { kCompassMarkShape = 622, kCompassSprite };
constexpr int kCompassDepth = 41;
constexpr int kCompassFrames = 361;
// The weapon strip's characters and depth.
enum : std::uint16_t { kExtendedMagShape = 500, kExtendedMagSprite, kWeaponStripSprite };
constexpr int kWeaponStripDepth = 49;
// The message line's timers: one sprite per queue.
enum : std::uint16_t { kMessageTimerSprites = 630 };
// The kill feed's own line.
enum : std::uint16_t { kKillLineText = 760 };
// The match's score line.
enum : std::uint16_t { kScoreLineText = 740 };
// The gunship's display: its text and its weapon selector.
enum : std::uint16_t { kGunshipText = 761, kGunshipTextSprite, kGunshipPanelShape, kGunshipMarkShape, kGunshipMarkSprite,
                       kGunshipSelectorSprite };
constexpr int kGunshipTextDepth = 62, kGunshipSelectorDepth = 63;
// The gunship's colours' switch, its zoom and its reload bar.
enum : std::uint16_t { kGunshipInvertRimShape = 767, kGunshipInvertShape, kGunshipInvertMarkShape, kGunshipInvertSprite,
                       kGunshipZoomPanelShape, kGunshipZoomMarkShape, kGunshipZoomMarkSprite, kGunshipZoomSprite,
                       kGunshipReloadBackShape, kGunshipReloadShape, kGunshipReloadBarSprite, kGunshipReloadSprite };
constexpr int kGunshipInvertDepth = 64;
// The console's use button and the quick-time event's prompt (their own id range: the block
// below 780 is the kill line's and the gunship's), over the other controls.
enum : std::uint16_t { kUseRimShape = 1760, kUseShape, kUseText, kUseSprite, kQteRimShape, kQteShape, kQteText, kQteFaceSprite,
                       kQteSprite, kObjectivePanelShape, kObjectiveLineText, kObjectiveSprite };
constexpr int kUseDepth = 96;
// The drag quick-time event's slider (the rest of that range).
enum : std::uint16_t { kDragRimShape = 1772, kDragTrackShape, kDragText, kDragKnobShape, kDragKnobSprite, kDragFaceSprite,
                       kDragSprite };
// The weapon rack's buttons' clip (the last id of that range) and their depths.
enum : std::uint16_t { kWeaponRackButtonSprite = 1779 };
constexpr int kWeaponRackButtonDepth = 1760;
// The grenade warning's characters and depth.
enum : std::uint16_t { kGrenadeWarningShape = 741, kGrenadeWarningSprite };
constexpr int kGrenadeWarningDepth = 66;
// The throw-back button's characters and depth.
enum : std::uint16_t { kThrowBackRimShape = 743, kThrowBackShape, kThrowBackDiscShape, kThrowBackSprite };
constexpr int kThrowBackDepth = 67;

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

// A disc of the given radius around the origin, in eight quadratic arcs.
sw::Bytes Disc(std::uint16_t id, int radius, HudColour c, int alpha)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill({c[0], c[1], c[2], static_cast<std::uint8_t>(alpha)}));
    b.setStyles(fill, -1, -1);
    double const r = radius * kTwips, control = r / std::cos(0.39269908169872414);
    b.moveTo(static_cast<std::int32_t>(r), 0);
    for (int k = 1; k <= 8; ++k) {
        double const a = k * 0.78539816339744831, m = a - 0.39269908169872414;
        b.curveTo(static_cast<std::int32_t>(std::lround(control * std::cos(m))),
                  static_cast<std::int32_t>(std::lround(control * std::sin(m))),
                  static_cast<std::int32_t>(std::lround(r * std::cos(a))), static_cast<std::int32_t>(std::lround(r * std::sin(a))));
    }
    int const t = radius * kTwips;
    return b.tag(id, {-t, t, -t, t});
}

// Rectangles of one colour in one shape (HUD units).
sw::Bytes Rectangles(std::uint16_t id, std::vector<std::array<int, 4>> const& boxes, HudColour c)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill({c[0], c[1], c[2], 255}));
    b.setStyles(fill, -1, -1);
    std::array<int, 4> bounds = boxes.front();
    for (std::array<int, 4> const& r : boxes) {
        b.rectangle(r[0] * kTwips, r[1] * kTwips, r[2] * kTwips, r[3] * kTwips);
        bounds = {std::min(bounds[0], r[0]), std::min(bounds[1], r[1]), std::max(bounds[2], r[2]), std::max(bounds[3], r[3])};
    }
    return b.tag(id, {bounds[0] * kTwips, bounds[2] * kTwips, bounds[1] * kTwips, bounds[3] * kTwips});
}

// The crosshair's dot and arms, each grown by `grow` on every side (the rim is the same
// figure grown by the rim's width, drawn under it).
std::vector<std::array<int, 4>> CrosshairBoxes(int grow)
{
    int const d = kHudReticleHalfSize + grow, w = 1 + grow;
    int const g = kHudCrosshairGap - grow, e = kHudCrosshairGap + kHudCrosshairArm + grow;
    return {{-d, -d, d, d}, {-w, -e, w, -g}, {-w, g, w, e}, {-e, -w, -g, w}, {g, -w, e, w}};
}

// A white line of text in the HUD's font, centred in width, placed with its top left at the
// origin of its placement.
sw::EditText HudTextFields(std::uint16_t id, int width, int height, std::string const& text, std::uint8_t align = 2)
{
    sw::EditText e;
    e.id = id;
    e.bounds = {0, width * kTwips, 0, (height + 8) * kTwips};
    e.readOnly = true;
    e.noSelect = true;
    e.fontId = kFont;
    e.height = static_cast<std::uint16_t>(height * kTwips);
    e.hasColor = true;
    e.color[0] = e.color[1] = e.color[2] = e.color[3] = 255;
    e.hasLayout = true;
    e.align = align;
    e.hasText = true;
    e.text = text;
    return e;
}

sw::Bytes HudText(std::uint16_t id, int width, int height, std::string const& text, std::uint8_t align = 2)
{
    return sw::defineEditText(HudTextFields(id, width, height, text, align));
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

// The HUD movie's clip of that name on the stack.
void PushHudClip(sw::As2Assembler& a, std::string const& clip)
{
    using A = sw::As2Assembler;
    a.pushString("menu_newHUD").op(A::kGetVariable).pushString(clip).op(A::kGetMember);
}

// The clip's method: a function of the parameters whose instructions body writes.
void DefineHudMethod(sw::As2Assembler& a, std::string const& clip, std::string const& method,
                     std::vector<std::string> const& params, std::function<void()> const& body)
{
    PushHudClip(a, clip);
    a.pushString(method);
    a.defineFunction("", params);
    body();
    a.endFunction();
    a.op(sw::As2Assembler::kSetMember);
}

// The clip's method that writes its parameter into the clip's text field.
void DefineHudTextMethod(sw::As2Assembler& a, std::string const& clip, std::string const& method,
                         std::string const& field, std::string const& param, std::function<void()> const& after = {})
{
    using A = sw::As2Assembler;
    DefineHudMethod(a, clip, method, {param}, [&] {
        PushHudClip(a, clip);
        a.pushString(field).op(A::kGetMember).pushString("text").pushString(param).op(A::kGetVariable);
        a.op(A::kSetMember);
        if (after)
            after();
    });
}

// The health bar's "setFrame": the HUD sends 100 minus the health in percent; the bar keeps
// that much of its length.
sw::Bytes HealthBarScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "health_bar_target", "setFrame", {"value"}, [&] {
        PushHudClip(a, "health_bar_target");
        a.pushString("bar").op(A::kGetMember);
        a.pushString("_xscale").pushNumber(100).pushString("value").op(A::kGetVariable).op(A::kSubtract);
        a.op(A::kSetMember);
    });
    return a.finish();
}

// The ammunition panel's "setAmmos" (magazine, reserve, magazine percent, power rounds): the
// text "magazine / reserve", with "  +power" while power rounds are held, the bar as full as
// the magazine, and the reload request while the magazine is below a quarter.
sw::Bytes AmmoScript()
{
    using A = sw::As2Assembler;
    A a;
    auto panel = [&a] { PushHudClip(a, "weapon_selector"); };
    panel();
    a.pushString("setAmmos");
    a.defineFunction("", {"magazine", "reserve", "percent", "power"});
    panel();
    a.pushString("ammo").op(A::kGetMember).pushString("text");
    a.pushString("magazine").op(A::kGetVariable).pushString(" / ").op(A::kAdd2);
    a.pushString("reserve").op(A::kGetVariable).op(A::kAdd2);
    a.pushNumber(0).pushString("power").op(A::kGetVariable).op(A::kLess2);
    a.branchIfTrue("powered");
    a.jump("told");
    a.label("powered");
    a.pushString("  +").pushString("power").op(A::kGetVariable).op(A::kAdd2).op(A::kAdd2);
    a.label("told");
    a.op(A::kSetMember);
    panel();
    a.pushString("bar").op(A::kGetMember).pushString("_xscale").pushString("percent").op(A::kGetVariable);
    a.op(A::kSetMember);
    panel();
    a.pushString("hint").op(A::kGetMember).pushString("text");
    a.pushString("percent").op(A::kGetVariable).pushNumber(kHudReloadPercent).op(A::kLess2);
    a.branchIfTrue("low");
    a.pushString("");
    a.jump("set");
    a.label("low");
    a.pushString("TAP TO RELOAD");
    a.label("set");
    a.op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    return a.finish();
}

// The armour gauge's "setArmorInfos" (percent text, spent, pieces held, and whether a light, a
// medium and a heavy one are held): "ARMOUR " and the percent over the bar, "ARMOUR WAIT " and
// no bar while the worn one is spent and the next is on its way.
sw::Bytes ArmorScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "armor", "setArmorInfos", {"text", "spent", "total", "light", "medium", "heavy"}, [&] {
        PushHudClip(a, "armor");
        a.pushString("text").op(A::kGetMember).pushString("text");
        a.pushString("spent").op(A::kGetVariable);
        a.branchIfTrue("spent");
        a.pushString("ARMOUR ");
        a.jump("told");
        a.label("spent");
        a.pushString("ARMOUR WAIT ");
        a.label("told");
        a.pushString("text").op(A::kGetVariable).op(A::kAdd2);
        a.op(A::kSetMember);
        // The bar as long as the percent, gone while the worn one is spent.
        PushHudClip(a, "armor");
        a.pushString("bar").op(A::kGetMember).pushString("_xscale");
        // The percent is the text's first word.
        a.pushString(" ").pushInt(1).pushString("text").op(A::kGetVariable).pushString("split").op(A::kCallMethod);
        a.pushInt(0).op(A::kGetMember).op(A::kToNumber);
        a.op(A::kSetMember);
        PushHudClip(a, "armor");
        a.pushString("bar").op(A::kGetMember).pushString("_visible");
        a.pushString("spent").op(A::kGetVariable).op(A::kNot);
        a.op(A::kSetMember);
    });
    return a.finish();
}

// The message line's queues, in the HUD's order: the timer clip of each under "MultiMessages",
// and the kinds its movie tells the HUD when the queue's line is free and ready again.
// The kill feed has a line of its own, so a reward that comes with a kill does not hide it; the
// game events and the rewards share "line", whose owner is the queue that wrote it last.
struct MessageQueueKinds {
    char const* timer;
    char const* available;
    char const* ready;
    char const* line;
    bool shared;
};
constexpr MessageQueueKinds kMessageQueues[] = {{"killTimer", "KilledEvent", "KilledEventReady", "killLine", false},
                                                {"eventTimer", "GameEvent", "GameEventReady", "line", true},
                                                {"rewardTimer", "TopScreenMessage", "TopScreenMessageReady", "line", true}};
constexpr int kMessageQueueCount = 3;

// Inside a show method, after the line is written: the line is this queue's now, and its timer
// starts again from its second frame.
void StartMessageTimer(sw::As2Assembler& a, int queue)
{
    using A = sw::As2Assembler;
    if (kMessageQueues[queue].shared) {
        PushHudClip(a, "MultiMessages");
        a.pushString("owner").pushInt(queue).op(A::kSetMember);
    }
    a.pushInt(2).pushInt(1);
    PushHudClip(a, "MultiMessages");
    a.pushString(kMessageQueues[queue].timer).op(A::kGetMember);
    a.pushString("gotoAndPlay").op(A::kCallMethod).op(A::kPop);
}

// A queue's timer: stopped on its first frame; started by a show, its last frame (the line's
// time up) tells the HUD the queue's line is free and ready, empties the line if nothing else
// wrote over it, and stops again at the start.
sw::Bytes MessageTimerSprite(int queue)
{
    using A = sw::As2Assembler;
    int const frames = 1 + kHudMessageShowMs * 24 / 1000;
    A end;
    end.pushString(kMessageQueues[queue].available).pushInt(1).pushString("NativeSetMsgAvailable").op(A::kCallFunction).op(A::kPop);
    end.pushString(kMessageQueues[queue].ready).pushInt(1).pushString("NativeSetReadyState").op(A::kCallFunction).op(A::kPop);
    if (kMessageQueues[queue].shared) {
        end.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString("owner").op(A::kGetMember);
        end.pushInt(queue).op(A::kEquals2).op(A::kNot);
        end.branchIfTrue("kept");
    }
    end.pushString("this").op(A::kGetVariable).pushString("_parent").op(A::kGetMember).pushString(kMessageQueues[queue].line).op(A::kGetMember);
    end.pushString("text").pushString("").op(A::kSetMember);
    end.label("kept");
    end.gotoFrame(0).op(A::kStop);
    std::vector<sw::Bytes> tags;
    A stop;
    stop.op(A::kStop);
    tags.push_back(sw::doAction(stop.finish()));
    for (int f = 1; f < frames; ++f)
        tags.push_back(sw::showFrame());
    tags.push_back(sw::doAction(end.finish()));
    tags.push_back(sw::showFrame());
    tags.push_back(sw::endTag());
    return sw::defineSprite(static_cast<std::uint16_t>(kMessageTimerSprites + queue), static_cast<std::uint16_t>(frames),
                            sw::concat(tags));
}

std::vector<sw::Bytes> RimmedSquareButton(std::uint16_t sprite, std::uint16_t rimShape, std::uint16_t faceShape, int half,
                                          HudColour colour, std::uint16_t markShape, sw::Bytes mark);

// The gunship's display: "GUNSHIP" with its zoom ("zoom") and reload bar ("reload") under it,
// the selector's panel with its mark on the first slot, and the colours' switch.
std::vector<sw::Bytes> GunshipTags()
{
    int const w = 3 * kHudGunshipSlotWidth, h = kHudGunshipSelectorHeight, inset = 4;
    int const zw = 3 * kHudGunshipZoomSlotWidth, zh = kHudGunshipZoomHeight, half = kHudGunshipInvertHalfSize;
    int const length = kHudGunshipReloadLength, barHalf = kHudGunshipReloadHalfHeight;
    sw::PlaceObject2 bar = Place(kGunshipReloadBarSprite, 2, "bar", -length / 2, 0);
    bar.hasMatrix = true;
    bar.matrix.hasScale = true;
    bar.matrix.scaleX = 1;  // a zero scale could not be scaled up again
    bar.matrix.scaleY = 65536;
    sw::PlaceObject2 reload = Place(kGunshipReloadSprite, 3, "reload", kHudGunshipReloadOffset[0], kHudGunshipReloadOffset[1]);
    std::vector<sw::Bytes> tags = RimmedSquareButton(kGunshipInvertSprite, kGunshipInvertRimShape, kGunshipInvertShape, half,
                                                     kHudGunshipInvertColour, kGunshipInvertMarkShape,
                                                     Rectangle(kGunshipInvertMarkShape, -half, -half, 0, half, kHudRimColour));
    for (sw::Bytes& t : std::vector<sw::Bytes>{
             Rectangle(kGunshipZoomPanelShape, -zw / 2, -zh / 2, zw / 2, zh / 2, kHudGunshipSelectorColour),
             Rectangle(kGunshipZoomMarkShape, -zw / 2 + 3, -zh / 2 + 3, -zw / 2 + kHudGunshipZoomSlotWidth - 3, zh / 2 - 3,
                       kHudGunshipMarkColour),
             Sprite(kGunshipZoomMarkSprite, {Place(kGunshipZoomMarkShape, 1)}),
             Sprite(kGunshipZoomSprite, {Place(kGunshipZoomPanelShape, 1), Place(kGunshipZoomMarkSprite, 2, "mark")}),
             Rectangle(kGunshipReloadBackShape, -length / 2 - 2, -barHalf - 2, length / 2 + 2, barHalf + 2,
                       kHudGunshipReloadBackColour),
             Rectangle(kGunshipReloadShape, 0, -barHalf, length, barHalf, kHudGunshipReloadColour),
             Sprite(kGunshipReloadBarSprite, {Place(kGunshipReloadShape, 1)}),
             Sprite(kGunshipReloadSprite, {Place(kGunshipReloadBackShape, 1), bar})})
        tags.push_back(std::move(t));
    for (sw::Bytes& t : std::vector<sw::Bytes>{
             HudText(kGunshipText, kHudGunshipTextWidth, kHudGunshipTextHeight, "GUNSHIP"),
             Sprite(kGunshipTextSprite, {Place(kGunshipText, 1, "", -kHudGunshipTextWidth / 2, -kHudGunshipTextHeight / 2),
                                         Place(kGunshipZoomSprite, 2, "zoom", kHudGunshipZoomOffset[0], kHudGunshipZoomOffset[1]),
                                         reload}),
            Rectangle(kGunshipPanelShape, 0, 0, w, h, kHudGunshipSelectorColour),
            Rectangle(kGunshipMarkShape, inset, inset, kHudGunshipSlotWidth - inset, h - inset, kHudGunshipMarkColour),
            Sprite(kGunshipMarkSprite, {Place(kGunshipMarkShape, 1)}),
            Sprite(kGunshipSelectorSprite, {Place(kGunshipPanelShape, 1), Place(kGunshipMarkSprite, 2, "mark")})})
        tags.push_back(std::move(t));
    return tags;
}

// The selector's "setFrame": the HUD sends the gun in hand (0 to 2); the mark moves to its slot.
sw::Bytes GunshipScript()
{
    using A = sw::As2Assembler;
    A a;
    a.pushString("menu_newHUD").op(A::kGetVariable).pushString("weapon_selector_AC130").op(A::kGetMember);
    a.pushString("setFrame");
    a.defineFunction("", {"n"});
    a.pushString("this").op(A::kGetVariable).pushString("mark").op(A::kGetMember);
    a.pushString("_x").pushString("n").op(A::kGetVariable).pushInt(kHudGunshipSlotWidth).op(A::kMultiply);
    a.op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    // The zoom's "setFrame": its mark to slot n; the reload's: its bar n percent long.
    auto part = [&a](char const* name) {
        PushHudClip(a, "AC130_text");
        a.pushString(name).op(A::kGetMember);
    };
    part("zoom");
    a.pushString("setFrame");
    a.defineFunction("", {"n"});
    part("zoom");
    a.pushString("mark").op(A::kGetMember);
    a.pushString("_x").pushString("n").op(A::kGetVariable).pushInt(kHudGunshipZoomSlotWidth).op(A::kMultiply);
    a.op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    part("reload");
    a.pushString("setFrame");
    a.defineFunction("", {"n"});
    part("reload");
    a.pushString("bar").op(A::kGetMember);
    a.pushString("_xscale").pushString("n").op(A::kGetVariable);
    a.op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    return a.finish();
}

// The kill feed's line: white, the names in the colours their tags give.
sw::Bytes KillLineText()
{
    sw::EditText e = HudTextFields(kKillLineText, kHudMessageWidth, kHudMessageHeight, {});
    e.html = true;
    return sw::defineEditText(e);
}

// "MultiMessages": the lines and the queues' timers (nothing drawn).
sw::Bytes MessageLineTags()
{
    std::vector<sw::Bytes> tags;
    tags.push_back(KillLineText());
    tags.push_back(HudText(kScoreLineText, kHudScoreWidth, kHudScoreHeight, ""));
    std::vector<sw::PlaceObject2> places = {Place(kMessageText, 1, "line"),
                                            Place(kKillLineText, 5, "killLine", kHudKillLine[0] - kHudMessageLine[0],
                                                  kHudKillLine[1] - kHudMessageLine[1]),
                                            Place(kScoreLineText, 6, "scoreLine", kHudScoreLine[0] - kHudMessageLine[0],
                                                  kHudScoreLine[1] - kHudMessageLine[1])};
    for (int q = 0; q < kMessageQueueCount; ++q) {
        tags.push_back(MessageTimerSprite(q));
        places.push_back(Place(static_cast<std::uint16_t>(kMessageTimerSprites + q), 2 + q, kMessageQueues[q].timer));
    }
    tags.push_back(Sprite(kMessageSprite, places));
    return sw::concat(tags);
}

// The message line's methods as the HUD's queues call them: a reward (kill chain, experience,
// rank) writes its text, a kill the killer's and the victim's names.
sw::Bytes MessageScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "MultiMessages", "rewardsEventMsg", {"type", "image", "text", "second", "third"}, [&] {
        // The text, then the amount an experience reward carries ("+100").
        PushHudClip(a, "MultiMessages");
        a.pushString("line").op(A::kGetMember).pushString("text").pushString("text").op(A::kGetVariable);
        a.pushString("second").op(A::kGetVariable).pushString("").op(A::kEquals2);
        a.branchIfTrue("noAmount");
        a.pushString(" ").op(A::kAdd2).pushString("second").op(A::kGetVariable).op(A::kAdd2);
        a.label("noAmount");
        a.op(A::kSetMember);
        StartMessageTimer(a, 2);
    });
    DefineHudMethod(a, "MultiMessages", "showKilledLabel", {"killer", "icon", "victim"}, [&] {
        // The names come in their colours' font tags.
        PushHudClip(a, "MultiMessages");
        a.pushString("killLine").op(A::kGetMember).pushString("htmlText");
        a.pushString("killer").op(A::kGetVariable).pushString(" > ").op(A::kAdd2);
        a.pushString("victim").op(A::kGetVariable).op(A::kAdd2);
        a.op(A::kSetMember);
        StartMessageTimer(a, 0);
    });
    return a.finish();
}

// The splatter's clip: one frame for each look, labelled by its stage; the square stays put and
// the later frames narrow it across or down.
sw::Bytes SplatterLooksSprite()
{
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    std::int32_t const narrow = 65536 * kHudSplatterNarrowPercent / 100;
    auto const narrowed = [](std::int32_t sx, std::int32_t sy) {
        sw::PlaceObject2 p;
        p.move = true;
        p.depth = 1;
        p.hasMatrix = true;
        p.matrix.hasScale = true;
        p.matrix.scaleX = sx;
        p.matrix.scaleY = sy;
        return sw::placeObject2(p);
    };
    sw::Bytes const frames = sw::concat({sw::frameLabel("stage1"), sw::placeObject2(Place(kSplatterShape, 1)), stop, sw::showFrame(),
                                         sw::frameLabel("stage2"), narrowed(narrow, 65536), stop, sw::showFrame(),
                                         sw::frameLabel("stage3"), narrowed(65536, narrow), stop, sw::showFrame(), sw::endTag()});
    static_assert(kHudSplatterLooks == 3, "one frame for each look");
    return sw::defineSprite(kSplatterSprite, kHudSplatterLooks, frames);
}

// Each splatter's "setAnim": the HUD sends the stage's label, and the clip shows that look.
sw::Bytes SplatterLooksScript()
{
    using A = sw::As2Assembler;
    A a;
    for (char const* name : kSplatterNames)
        DefineHudMethod(a, name, "setAnim", {"label"}, [&] {
            a.pushString("label").op(A::kGetVariable).pushInt(1);
            a.pushString("this").op(A::kGetVariable).pushString("gotoAndStop").op(A::kCallMethod).op(A::kPop);
        });
    return a.finish();
}

// A triangle pointing up, its tip reach above the origin.
sw::Bytes PointingTriangle(std::uint16_t id, int reach, int length, int halfWidth, HudColour const& colour)
{
    sw::ShapeBuilder b(32);
    int const fill = b.addFill(sw::solidFill({colour[0], colour[1], colour[2], 255}));
    b.setStyles(fill, -1, -1);
    int const tip = -reach * kTwips, base = (-reach + length) * kTwips;
    int const half = halfWidth * kTwips;
    b.moveTo(0, tip);
    b.lineTo(half, base);
    b.lineTo(-half, base);
    b.lineTo(0, tip);
    return b.tag(id, {-half, half, tip, base});
}

// The damage arrows' triangle.
sw::Bytes Arrow(std::uint16_t id)
{
    return PointingTriangle(id, kHudArrowReach, kHudArrowLength, kHudArrowHalfWidth, kHudArrowColour);
}

// The grenade warning's "setAnim": the label is the grenade's direction (degrees clockwise from
// ahead) plus 90; the arrow turns that way round the crosshair.
sw::Bytes GrenadeWarningScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "grenade_direction", "setAnim", {"label"}, [&] {
        PushHudClip(a, "grenade_direction");
        a.pushString("_rotation").pushString("label").op(A::kGetVariable).pushNumber(90).op(A::kSubtract);
        a.op(A::kSetMember);
    });
    return a.finish();
}

std::string ArrowName(int k)
{
    return "damage_arrow_" + std::to_string(k);
}

// Each arrow's "setFrame": the HUD sends the attacker's direction (degrees clockwise from
// ahead) plus 90; the arrow turns that way round the crosshair.
sw::Bytes ArrowScript()
{
    using A = sw::As2Assembler;
    A a;
    for (int k = 0; k < kArrows; ++k) {
        a.pushString("menu_newHUD").op(A::kGetVariable).pushString(ArrowName(k)).op(A::kGetMember);
        a.pushString("setFrame");
        a.defineFunction("", {"value"});
        a.pushString("this").op(A::kGetVariable);
        a.pushString("_rotation").pushString("value").op(A::kGetVariable).pushNumber(90).op(A::kSubtract);
        a.op(A::kSetMember);
        a.endFunction();
        a.op(A::kSetMember);
    }
    return a.finish();
}

// The lock-on marker's "setDistance": the HUD sends "<n> m", shown under the frame.
sw::Bytes LockOnScript()
{
    sw::As2Assembler a;
    DefineHudTextMethod(a, "weapon_lock_on", "setDistance", "distance", "d");
    return a.finish();
}

// The heat gauge's "setFrame": the HUD sends the heat in percent; the bar fills that much.
sw::Bytes HeatScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "turret_heat", "setFrame", {"value"}, [&] {
        PushHudClip(a, "turret_heat");
        a.pushString("bar").op(A::kGetMember);
        a.pushString("_xscale").pushString("value").op(A::kGetVariable);
        a.op(A::kSetMember);
    });
    return a.finish();
}

// On a turret the HUD tells the ammunition panel "turretMode": its count, bar and hint give way
// (the gun has no magazine; the heat gauge stands for it) and come back once it is left.
sw::Bytes TurretModeScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "weapon_selector", "onEnterFrame", {}, [&] {
        for (char const* part : {"ammo", "bar", "hint"}) {
            a.pushString("this").op(A::kGetVariable).pushString(part).op(A::kGetMember);
            a.pushString("_visible");
            a.pushString("this").op(A::kGetVariable).pushString("turretMode").op(A::kGetMember).op(A::kNot);
            a.op(A::kSetMember);
        }
    });
    return a.finish();
}

// The turret's exit button and heat gauge (clips "exit_turret" and "turret_heat"); the gauge's
// bar starts empty.
std::vector<sw::Bytes> TurretDisplayTags()
{
    int const exit = kHudExitTurretHalfSize, rim = kHudRim, heatHalf = kHudHeatGaugeHalfHeight;
    int const heatLength = kHudHeatGaugeLength;
    sw::PlaceObject2 bar = Place(kHeatBarSprite, 2, "bar", -heatLength / 2, 0);
    bar.hasMatrix = true;
    bar.matrix.hasScale = true;
    bar.matrix.scaleX = 1;  // a zero scale could not be scaled up again
    bar.matrix.scaleY = 65536;
    return {Rectangle(kExitRimShape, -exit - rim, -exit - rim, exit + rim, exit + rim, kHudRimColour),
            Rectangle(kExitShape, -exit, -exit, exit, exit, kHudExitTurretColour),
            HudText(kExitText, 2 * exit, 14, "EXIT"),
            Sprite(kExitSprite, {Place(kExitRimShape, 1), Place(kExitShape, 2), Place(kExitText, 3, {}, -exit, -9)}),
            Rectangle(kHeatBackShape, -heatLength / 2 - rim, -heatHalf - rim, heatLength / 2 + rim, heatHalf + rim,
                      kHudHeatBackColour),
            Rectangle(kHeatShape, 0, -heatHalf, heatLength, heatHalf, kHudHeatColour),
            Sprite(kHeatBarSprite, {Place(kHeatShape, 1)}),
            Sprite(kHeatSprite, {Place(kHeatBackShape, 1), bar})};
}

// A square frame of the given half size and thickness around the origin.
sw::Bytes SquareFrame(std::uint16_t id, int half, int thickness, HudColour c)
{
    int const in = half - thickness;
    return Rectangles(id, {{-half, -half, half, -in}, {-half, in, half, half}, {-half, -in, -in, in}, {in, -in, half, in}}, c);
}

// A rimmed square button's clip: the rim, the face in its colour, and the mark (the shape
// markShape that mark defines) over the face.
std::vector<sw::Bytes> RimmedSquareButton(std::uint16_t sprite, std::uint16_t rimShape, std::uint16_t faceShape, int half,
                                          HudColour colour, std::uint16_t markShape, sw::Bytes mark)
{
    int const rim = kHudRim;
    return {Rectangle(rimShape, -half - rim, -half - rim, half + rim, half + rim, kHudRimColour),
            Rectangle(faceShape, -half, -half, half, half, colour), std::move(mark),
            Sprite(sprite, {Place(rimShape, 1), Place(faceShape, 2), Place(markShape, 3)})};
}

// The throw-back button's clip: a rimmed rust square with the grenade's dark disc in it.
std::vector<sw::Bytes> ThrowBackButtonTags()
{
    return RimmedSquareButton(kThrowBackSprite, kThrowBackRimShape, kThrowBackShape, kHudThrowBackHalfSize, kHudThrowBackColour,
                              kThrowBackDiscShape, Disc(kThrowBackDiscShape, kHudGrenadeDiscRadius, kHudRimColour, 255));
}

// The iron-sight button's clip: a rimmed teal square with a dark frame, a sight's mark, in it.
std::vector<sw::Bytes> SightButtonTags()
{
    return RimmedSquareButton(kSightSprite, kSightRimShape, kSightShape, kHudSightHalfSize, kHudSightColour, kSightMarkShape,
                              SquareFrame(kSightMarkShape, kHudSightMarkHalfSize, 3, kHudRimColour));
}

// The debug button's clip: a rimmed mauve square with a dark bar across it, a line of text.
std::vector<sw::Bytes> DebugButtonTags()
{
    int const half = kHudDebugHalfSize;
    return RimmedSquareButton(kDebugSprite, kDebugRimShape, kDebugShape, half, kHudDebugColour, kDebugBarShape,
                              Rectangle(kDebugBarShape, -half + 5, -3, half - 5, 3, kHudRimColour));
}

// The crouch button's clip: a rimmed ochre square with a dark bar low in it; and the sprint
// stick's smaller base (its tip is the other sticks').
std::vector<sw::Bytes> CrouchAndSprintTags()
{
    int const half = kHudCrouchHalfSize, rim = kHudRim;
    std::vector<sw::Bytes> tags =
        RimmedSquareButton(kCrouchSprite, kCrouchRimShape, kCrouchShape, half, kHudCrouchColour, kCrouchBarShape,
                           Rectangle(kCrouchBarShape, -half + 6, half - 14, half - 6, half - 6, kHudRimColour));
    tags.push_back(Disc(kSprintBaseRimShape, kHudSprintReach, kHudRimColour, kHudStickBaseAlpha));
    tags.push_back(Disc(kSprintBaseShape, kHudSprintReach - rim, kHudStickColour, kHudStickBaseAlpha));
    tags.push_back(Sprite(kSprintBaseSprite, {Place(kSprintBaseRimShape, 1), Place(kSprintBaseShape, 2)}));
    return tags;
}

// The perk button's clip: a rimmed crimson square with a light mark in its middle.
std::vector<sw::Bytes> PerkButtonTags()
{
    return RimmedSquareButton(kPerkSprite, kPerkRimShape, kPerkShape, kHudPerkHalfSize, kHudPerkColour, kPerkMarkShape,
                              Rectangle(kPerkMarkShape, -6, -6, 6, 6, kHudPauseBarColour));
}

// The melee button's clip: a rimmed steel-blue square with a light bar across it.
std::vector<sw::Bytes> MeleeButtonTags()
{
    return RimmedSquareButton(kMeleeSprite, kMeleeRimShape, kMeleeShape, kHudMeleeHalfSize, kHudMeleeColour, kMeleeMarkShape,
                              Rectangle(kMeleeMarkShape, -14, -4, 14, 4, kHudPauseBarColour));
}

// The grenade button's clip: a rimmed olive square with the grenade's dark disc in it.
std::vector<sw::Bytes> GrenadeButtonTags()
{
    return RimmedSquareButton(kGrenadeSprite, kGrenadeRimShape, kGrenadeShape, kHudGrenadeHalfSize, kHudGrenadeColour,
                              kGrenadeDiscShape, Disc(kGrenadeDiscShape, kHudGrenadeDiscRadius, kHudRimColour, 255));
}

// The grenade counter's and the armour gauge's clips: a text field each, empty until the HUD
// writes it.
std::vector<sw::Bytes> GrenadeCountAndArmorTags()
{
    sw::PlaceObject2 bar = Place(kArmorBarSprite, 2, "bar", 0, kHudArmorBarY);
    bar.matrix.hasScale = true;
    bar.matrix.scaleX = 1;  // a zero scale could not be scaled up again
    bar.matrix.scaleY = 65536;
    return {HudText(kGrenadeCountText, kHudGrenadeCountWidth, kHudGrenadeCountHeight, ""),
            Sprite(kGrenadeCountSprite, {Place(kGrenadeCountText, 1, "text")}),
            HudText(kArmorText, kHudArmorGaugeWidth, kHudArmorGaugeHeight, "", 0),
            Rectangle(kArmorBarShape, 0, 0, kHudArmorBarLength, kHudArmorBarHeight, kHudArmorColour),
            Sprite(kArmorBarSprite, {Place(kArmorBarShape, 1)}),
            Sprite(kArmorSprite, {Place(kArmorText, 1, "text"), bar})};
}

// The use button's clip ("use_target"): a rimmed green square marked "USE"; and the quick-time
// event's prompt ("qte_target", on the screen that stays up in a cutscene): a larger rimmed amber
// square marked "TAP".
std::vector<sw::Bytes> ConsoleControlTags()
{
    int const use = kHudUseHalfSize, qte = kHudQteHalfSize, rim = kHudRim;
    return {Rectangle(kUseRimShape, -use - rim, -use - rim, use + rim, use + rim, kHudRimColour),
            Rectangle(kUseShape, -use, -use, use, use, kHudUseColour), HudText(kUseText, 2 * use, 14, "USE"),
            Sprite(kUseSprite, {Place(kUseRimShape, 1), Place(kUseShape, 2), Place(kUseText, 3, {}, -use, -9)}),
            Rectangle(kQteRimShape, -qte - rim, -qte - rim, qte + rim, qte + rim, kHudRimColour),
            Rectangle(kQteShape, -qte, -qte, qte, qte, kHudQteColour), HudText(kQteText, 2 * qte, 18, "TAP"),
            Sprite(kQteFaceSprite, {Place(kQteRimShape, 1), Place(kQteShape, 2), Place(kQteText, 3, {}, -qte, -12)}),
            Sprite(kQteSprite, {Place(kQteFaceSprite, 1, "face")})};
}

std::string WeaponRackClip(int k)
{
    return "weapon_rack" + std::to_string(k);
}

// The weapon rack's button clip: made of the use button's rim and face, a button of the same
// size, and the ammunition panel's hint line (small and wide enough for a weapon's name) centred
// on it. Frame k gives the face the colour of weapon icon k.
sw::Bytes WeaponRackButtonSprite()
{
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    auto const face = [](int k) {
        sw::PlaceObject2 p = Place(kUseShape, 2);
        if (k > 0) {
            p.move = true;
            p.characterId = -1;
        }
        p.hasCxForm = true;
        p.cxform.hasMult = true;
        p.cxform.hasAdd = true;
        HudColour const& c = kHudWeaponRackIconColours[static_cast<std::size_t>(k)];
        for (std::size_t i = 0; i < 3; ++i) {
            p.cxform.mult[i] = 0;
            p.cxform.add[i] = c[i];
        }
        return sw::placeObject2(p);
    };
    std::vector<sw::Bytes> tags = {sw::placeObject2(Place(kUseRimShape, 1)), face(0),
                                   sw::placeObject2(Place(kHintText, 3, "label", -kHudAmmoHalfWidth, -8)), stop,
                                   sw::showFrame()};
    for (int k = 1; k < kHudWeaponRackIcons; ++k) {
        tags.push_back(face(k));
        tags.push_back(stop);
        tags.push_back(sw::showFrame());
    }
    tags.push_back(sw::endTag());
    return sw::defineSprite(kWeaponRackButtonSprite, static_cast<std::uint16_t>(kHudWeaponRackIcons), sw::concat(tags));
}

// Each rack button's "setFrame": the HUD sends the weapon's icon; the clip shows its frame and
// the weapon's name.
sw::Bytes WeaponRackButtonScript()
{
    using A = sw::As2Assembler;
    A a;
    for (int b = 0; b < 3; ++b) {
        std::string const clip = WeaponRackClip(b);
        DefineHudMethod(a, clip, "setFrame", {"n"}, [&] {
            a.pushString("n").op(A::kGetVariable).pushInt(1).op(A::kAdd2).pushInt(1);
            a.pushString("this").op(A::kGetVariable).pushString("gotoAndStop").op(A::kCallMethod).op(A::kPop);
            auto const setLabel = [&](char const* name) {
                a.pushString("this").op(A::kGetVariable).pushString("label").op(A::kGetMember);
                a.pushString("text").pushString(name).op(A::kSetMember);
            };
            setLabel("");
            for (int k = 0; k < kHudWeaponRackIcons; ++k) {
                char const* name = kHudWeaponRackIconNames[static_cast<std::size_t>(k)];
                if (!*name)
                    continue;
                std::string const other = clip + "_not" + std::to_string(k);
                a.pushString("n").op(A::kGetVariable).pushInt(k).op(A::kEquals2).op(A::kNot).branchIfTrue(other);
                setLabel(name);
                a.label(other);
            }
        });
    }
    return a.finish();
}

// The prompt's animations: the HUD ends an event with "Success" or "Fail", which take its face
// away; the next event brings it in again with "Appearing"; a press and its release leave it.
sw::Bytes QtePromptScript()
{
    using A = sw::As2Assembler;
    A a;
    a.pushString("menu_always_visible").op(A::kGetVariable).pushString("qte_target").op(A::kGetMember);
    a.pushString("setAnim");
    a.defineFunction("", {"label"});
    // Pressed and let go (its other animations) it stays as it is.
    auto const faceShownWhen = [&a](char const* label, bool shown) {
        // Appended: GCC takes a string literal added to a temporary for overlapping copies.
        std::string skip = "skip_";
        skip += label;
        a.pushString("label").op(A::kGetVariable).pushString(label).op(A::kStringEquals).op(A::kNot);
        a.branchIfTrue(skip);
        a.pushString("this").op(A::kGetVariable).pushString("face").op(A::kGetMember).pushString("_visible").pushBool(shown);
        a.op(A::kSetMember);
        a.label(skip);
    };
    faceShownWhen("Appearing", true);
    faceShownWhen("Success", false);
    faceShownWhen("Fail", false);
    a.endFunction();
    a.op(A::kSetMember);
    return a.finish();
}

// The drag quick-time event's slider ("drag_target", on the screen that stays up in a cutscene):
// the rimmed track marked "DRAG" and its knob ("knob") in the middle.
std::vector<sw::Bytes> DragQteControlTags()
{
    int const l = kHudDragRange + kHudDragKnobHalfSize, h = kHudDragHalfHeight, k = kHudDragKnobHalfSize, rim = kHudRim;
    return {Rectangle(kDragRimShape, -l - rim, -h - rim, l + rim, h + rim, kHudRimColour),
            Rectangle(kDragTrackShape, -l, -h, l, h, kHudDragTrackColour), HudText(kDragText, 2 * l, 14, "DRAG"),
            Rectangle(kDragKnobShape, -k, -k, k, k, kHudDragKnobColour), Sprite(kDragKnobSprite, {Place(kDragKnobShape, 1)}),
            Sprite(kDragFaceSprite, {Place(kDragRimShape, 1), Place(kDragTrackShape, 2), Place(kDragText, 3, {}, -l, -k - 24),
                                     Place(kDragKnobSprite, 4, "knob")}),
            Sprite(kDragSprite, {Place(kDragFaceSprite, 1, "face")})};
}

// The slider's "setFrame": the HUD sends the slider's value (50 in the middle), and the knob
// stands that far along the track. Its animations are the prompt's: "Success" and "Fail" take
// its face away, "Appearing" (each new event) brings it back.
sw::Bytes DragQteScript()
{
    using A = sw::As2Assembler;
    A a;
    auto const slider = [&a] { a.pushString("menu_always_visible").op(A::kGetVariable).pushString("drag_target").op(A::kGetMember); };
    slider();
    a.pushString("setFrame");
    a.defineFunction("", {"value"});
    a.pushString("this").op(A::kGetVariable).pushString("face").op(A::kGetMember).pushString("knob").op(A::kGetMember);
    a.pushString("_x").pushString("value").op(A::kGetVariable).pushNumber(50).op(A::kSubtract);
    a.pushNumber(kHudDragRange / 50.0).op(A::kMultiply).op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    slider();
    a.pushString("setAnim");
    a.defineFunction("", {"label"});
    auto const faceShownWhen = [&a](char const* label, bool shown) {
        std::string skip = "drag_skip_";
        skip += label;
        a.pushString("label").op(A::kGetVariable).pushString(label).op(A::kStringEquals).op(A::kNot);
        a.branchIfTrue(skip);
        a.pushString("this").op(A::kGetVariable).pushString("face").op(A::kGetMember).pushString("_visible").pushBool(shown);
        a.op(A::kSetMember);
        a.label(skip);
    };
    faceShownWhen("Appearing", true);
    faceShownWhen("Success", false);
    faceShownWhen("Fail", false);
    a.endFunction();
    a.op(A::kSetMember);
    return a.finish();
}

// A device's slot's clip, "device<index>" (appended: GCC takes a string literal added to a
// temporary for overlapping copies).
std::string SabotageSlotName(int index)
{
    std::string name = "device";
    name += std::to_string(index);
    return name;
}

// The sabotage devices' slots: each a dark back with the fill ("fill", scaled along x to the
// device's percentage) over it, "device0" to "device3" side by side.
std::vector<sw::Bytes> SabotageBarsTags()
{
    int const length = kHudSabotageBarLength, half = kHudSabotageBarHalfHeight;
    std::vector<sw::PlaceObject2> slots;
    for (int i = 0; i < kHudSabotageSlots; ++i)
        slots.push_back(Place(kSabotageSlotSprite, i + 1, SabotageSlotName(i), i * (length + kHudSabotageBarGap), 0));
    return {Rectangle(kSabotageBackShape, -1, -half - 1, length + 1, half + 1, kHudSabotageBackColour),
            Rectangle(kSabotageFillShape, 0, -half, length, half, kHudSabotageColour),
            Sprite(kSabotageFillSprite, {Place(kSabotageFillShape, 1)}),
            Sprite(kSabotageSlotSprite, {Place(kSabotageBackShape, 1), Place(kSabotageFillSprite, 2, "fill")}),
            Sprite(kSabotageBarsSprite, slots)};
}

// The bomb's action gauge: a dark back, the fill ("fill", scaled along x to the percentage) over
// it and the caption ("caption") above them.
std::vector<sw::Bytes> ActionBarTags()
{
    int const length = kHudActionBarLength, half = kHudActionBarHalfHeight;
    return {Rectangle(kActionBackShape, -1, -half - 1, length + 1, half + 1, kHudActionBarBackColour),
            Rectangle(kActionFillShape, 0, -half, length, half, kHudActionBarColour),
            Sprite(kActionFillSprite, {Place(kActionFillShape, 1)}),
            HudText(kActionText, length, kHudActionCaptionHeight, ""),
            Sprite(kActionBarSprite, {Place(kActionBackShape, 1), Place(kActionFillSprite, 2, "fill"),
                                      Place(kActionText, 3, "caption", 0, -half - 2 - kHudActionCaptionHeight)})};
}

// The carried bomb's mark: a square of its colour, hidden until the match overlay's
// "bombIndicatorVisibility" shows it; the overlay keeps what it was told as "bombCarried".
std::vector<sw::Bytes> BombMarkTags()
{
    int const h = kHudBombMarkHalfSize;
    return {Rectangle(kBombMarkShape, -h, -h, h, h, kHudBombMarkColour), Sprite(kBombMarkSprite, {Place(kBombMarkShape, 1)})};
}

// The planted bomb's clock: a dark back and the part of its time gone ("fill") over it.
std::vector<sw::Bytes> BombClockTags()
{
    int const length = kHudActionBarLength, half = kHudBombClockHalfHeight;
    return {Rectangle(kBombClockBackShape, -1, -half - 1, length + 1, half + 1, kHudActionBarBackColour),
            Rectangle(kBombClockFillShape, 0, -half, length, half, kHudBombClockColour),
            Sprite(kBombClockFillSprite, {Place(kBombClockFillShape, 1)}),
            Sprite(kBombClockSprite, {Place(kBombClockBackShape, 1), Place(kBombClockFillSprite, 2, "fill")})};
}

// A gauge clip (in register 1 after) shown at the "percent" argument's share, hidden below 0: its
// "fill" scaled across to it.
void ShowGaugeAtPercent(sw::As2Assembler& a, char const* clip)
{
    using A = sw::As2Assembler;
    PushHudClip(a, clip);
    a.storeRegister(1).op(A::kPop);
    a.pushRegister(1).pushString("_visible").pushString("percent").op(A::kGetVariable).pushInt(0).op(A::kLess2).op(A::kNot);
    a.op(A::kSetMember);
    a.pushRegister(1).pushString("fill").op(A::kGetMember).pushString("_xscale").pushString("percent").op(A::kGetVariable);
    a.op(A::kSetMember);
}

// The match overlay's "bombDefuseTimerHud": the clock shows the percentage of the bomb's time
// gone, or hides at -1; the overlay keeps it ("bombTimerPercent"). Hidden until the first call.
sw::Bytes BombClockScript()
{
    using A = sw::As2Assembler;
    A a;
    PushHudClip(a, "bomb_timer");
    a.pushString("_visible").pushBool(false).op(A::kSetMember);
    DefineHudMethod(a, "MultiMessages", "bombDefuseTimerHud", {"percent"}, [&] {
        a.pushString("this").op(A::kGetVariable).pushString("bombTimerPercent").pushString("percent").op(A::kGetVariable);
        a.op(A::kSetMember);
        ShowGaugeAtPercent(a, "bomb_timer");
    });
    return a.finish();
}

sw::Bytes BombMarkScript()
{
    using A = sw::As2Assembler;
    A a;
    PushHudClip(a, "bomb_indicator");
    a.pushString("_visible").pushBool(false).op(A::kSetMember);
    DefineHudMethod(a, "MultiMessages", "bombIndicatorVisibility", {"visible"}, [&] {
        a.pushString("this").op(A::kGetVariable).pushString("bombCarried").pushString("visible").op(A::kGetVariable).op(A::kSetMember);
        PushHudClip(a, "bomb_indicator");
        a.pushString("_visible").pushString("visible").op(A::kGetVariable).op(A::kSetMember);
    });
    return a.finish();
}

// The match overlay's "actionProgressBar": the gauge shows the caption and the percentage, or
// hides at -1; the overlay keeps both ("actionText", "actionPercent"). Hidden until the first call.
sw::Bytes ActionBarScript()
{
    using A = sw::As2Assembler;
    A a;
    PushHudClip(a, "action_bar");
    a.pushString("_visible").pushBool(false).op(A::kSetMember);
    DefineHudMethod(a, "MultiMessages", "actionProgressBar", {"text", "percent"}, [&] {
        a.pushString("this").op(A::kGetVariable).pushString("actionText").pushString("text").op(A::kGetVariable).op(A::kSetMember);
        a.pushString("this").op(A::kGetVariable).pushString("actionPercent").pushString("percent").op(A::kGetVariable);
        a.op(A::kSetMember);
        ShowGaugeAtPercent(a, "action_bar");
        a.pushRegister(1).pushString("caption").op(A::kGetMember).pushString("text").pushString("text").op(A::kGetVariable);
        a.op(A::kSetMember);
    });
    return a.finish();
}

// The match overlay's scores on the score line, "first - second": a team match's
// ("teamDeathMatchScores", and conquest's "conquestScores": the player's side first) and a match of each for himself
// ("deathMatchScores" and king of the hill's "kingOfTheHill": the leader first; the names are
// left out).
sw::Bytes ScoreLineScript()
{
    using A = sw::As2Assembler;
    A a;
    auto const method = [&](char const* name, std::vector<std::string> const& params) {
        DefineHudMethod(a, "MultiMessages", name, params, [&] {
            PushHudClip(a, "MultiMessages");
            a.pushString("scoreLine").op(A::kGetMember).pushString("text");
            a.pushString("first").op(A::kGetVariable).pushString(" - ").op(A::kAdd2);
            a.pushString("second").op(A::kGetVariable).op(A::kAdd2);
            a.op(A::kSetMember);
        });
    };
    method("teamDeathMatchScores", {"first", "firstPercent", "second", "secondPercent"});
    method("deathMatchScores", {"firstName", "first", "secondName", "second"});
    method("kingOfTheHill", {"firstName", "first", "secondName", "second"});
    // Conquest's zones' states after the scores are left out.
    method("conquestScores", {"first", "firstPercent", "second", "secondPercent"});
    return a.finish();
}

// The match overlay's "sabotageSetDevicePercent": the device's slot shows its percentage, or
// hides at -1; the overlay keeps it. Every slot is hidden until the first call.
sw::Bytes SabotageScript()
{
    using A = sw::As2Assembler;
    A a;
    for (int i = 0; i < kHudSabotageSlots; ++i) {
        PushHudClip(a, "sabotage_devices");
        a.pushString(SabotageSlotName(i)).op(A::kGetMember).pushString("_visible").pushBool(false).op(A::kSetMember);
    }
    DefineHudMethod(a, "MultiMessages", "sabotageSetDevicePercent", {"index", "percent"}, [&] {
        a.pushString("this").op(A::kGetVariable).pushString("devicePercent").pushString("index").op(A::kGetVariable).op(A::kAdd2);
        a.pushString("percent").op(A::kGetVariable).op(A::kSetMember);
        PushHudClip(a, "sabotage_devices");
        a.pushString("device").pushString("index").op(A::kGetVariable).op(A::kAdd2).op(A::kGetMember);
        a.storeRegister(1).op(A::kPop);
        a.pushRegister(1).pushString("_visible").pushString("percent").op(A::kGetVariable).pushInt(0).op(A::kLess2).op(A::kNot);
        a.op(A::kSetMember);
        a.pushRegister(1).pushString("fill").op(A::kGetMember).pushString("_xscale").pushString("percent").op(A::kGetVariable);
        a.op(A::kSetMember);
    });
    return a.finish();
}

// The single-player task bar's screen ("menu_ProgressBar"): "topHealthBar" holds the back, the
// fill ("fill") and the caption ("Text" with "lbl" and its shadow "lbl_shadow"); it stands still
// at its first frame and at "show", and at "hide" it goes.
std::vector<sw::Bytes> TaskBarTags()
{
    int const length = kHudTaskBarLength, half = kHudTaskBarHalfHeight, caption = kHudTaskCaptionHeight;
    using A = sw::As2Assembler;
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    A gone;
    gone.pushString("this").op(A::kGetVariable).pushString("_visible").pushBool(false).op(A::kSetMember);
    gone.op(A::kStop);
    sw::Bytes const frames = sw::concat({sw::placeObject2(Place(kTaskBackShape, 1)), sw::placeObject2(Place(kTaskFillSprite, 2, "fill")),
                                         sw::placeObject2(Place(kTaskTextSprite, 3, "Text", 0, -half - 2 - caption)), stop,
                                         sw::showFrame(), sw::frameLabel("show"), stop, sw::showFrame(), sw::frameLabel("hide"),
                                         sw::doAction(gone.finish()), sw::showFrame(), sw::endTag()});
    return {Rectangle(kTaskBackShape, -1, -half - 1, length + 1, half + 1, kHudTaskBarBackColour),
            Rectangle(kTaskFillShape, 0, -half, length, half, kHudTaskBarColour),
            Sprite(kTaskFillSprite, {Place(kTaskFillShape, 1)}),
            HudText(kTaskLabelText, length, caption, ""),
            HudText(kTaskShadowText, length, caption, ""),
            Sprite(kTaskTextSprite, {Place(kTaskShadowText, 1, "lbl_shadow", 1, 1), Place(kTaskLabelText, 2, "lbl")}),
            sw::defineSprite(kTaskBarSprite, 3, frames),
            Sprite(kTaskScreenSprite, {Place(kTaskBarSprite, 1, "topHealthBar", kHudTaskBar[0], kHudTaskBar[1])}),
            sw::placeObject2(Place(kTaskScreenSprite, kTaskScreenDepth, "menu_ProgressBar"))};
}

// The task bar's fill follows "TimeBarValue" (0 to 100) each frame; empty at first.
sw::Bytes TaskBarScript()
{
    using A = sw::As2Assembler;
    A a;
    auto const bar = [&] {
        a.pushString("menu_ProgressBar").op(A::kGetVariable).pushString("topHealthBar").op(A::kGetMember);
    };
    bar();
    a.pushString("TimeBarValue").pushInt(0).op(A::kSetMember);
    bar();
    a.pushString("fill").op(A::kGetMember).pushString("_xscale").pushInt(0).op(A::kSetMember);
    bar();
    a.pushString("onEnterFrame");
    a.defineFunction("", {});
    a.pushString("this").op(A::kGetVariable).pushString("fill").op(A::kGetMember).pushString("_xscale");
    a.pushString("this").op(A::kGetVariable).pushString("TimeBarValue").op(A::kGetMember);
    a.op(A::kSetMember);
    a.endFunction();
    a.op(A::kSetMember);
    return a.finish();
}

// The screen the HUD keeps up while the player lies dead or a cutscene runs ("menu_always_visible"):
// the game's mark, a plum tag with "VEXMOOR" in white, under the radar; and the quick-time
// event's prompt, which a cutscene puts up.
std::vector<sw::Bytes> AlwaysVisibleTags()
{
    int const w = kHudMarkHalfSize[0], h = kHudMarkHalfSize[1], rim = kHudRim;
    return {Rectangle(kMarkRimShape, -w - rim, -h - rim, w + rim, h + rim, kHudRimColour),
            Rectangle(kMarkShape, -w, -h, w, h, kHudMarkColour),
            HudText(kMarkText, 2 * w, 2 * h - 6, "VEXMOOR"),
            Sprite(kMarkSprite, {Place(kMarkRimShape, 1), Place(kMarkShape, 2), Place(kMarkText, 3, "", -w, -h + 1)}),
            Sprite(kAlwaysScreenSprite, {Place(kMarkSprite, 1, "game_mark", kHudMark[0], kHudMark[1]),
                                         Place(kQteSprite, 2, "qte_target", kHudReticle[0], kHudReticle[1]),
                                         Place(kDragSprite, 3, "drag_target", kHudReticle[0], kHudReticle[1])}),
            sw::placeObject2(Place(kAlwaysScreenSprite, 4, "menu_always_visible"))};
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

// The objective panel of the hint overlay: "mc_objective", unseen on its first frame and in at
// "show" (the HUD stops it at its first frame to put it away), under the current objective's
// "text_objective" (HTML, left-aligned).
sw::Bytes ObjectivePanel()
{
    auto const [x0, y0, x1, y1] = kHudObjectivePanel;
    sw::EditText e = HudTextFields(kObjectiveLineText, x1 - x0 - 16, 18, "", 0);
    e.html = true;
    sw::PlaceObject2 panel = Place(kObjectivePanelShape, 1);
    panel.hasCxForm = true;
    panel.cxform.hasMult = true;
    panel.cxform.mult[3] = 0;
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    return sw::concat({
        Rectangle(kObjectivePanelShape, x0, y0, x1, y1, kHudObjectiveColour),
        sw::defineEditText(e),
        sw::defineSprite(kObjectiveSprite, 2,
                         sw::concat({sw::placeObject2(panel), stop, sw::showFrame(), sw::frameLabel("show"), sw::moveAlpha(1, 256),
                                     stop, sw::showFrame(), sw::endTag()})),
    });
}

// The checkpoint notice: unseen on its first frame (where the HUD stops it at a restart); from
// "show" it stands for its time, then goes and stops.
sw::Bytes CheckpointNotice()
{
    auto const [x0, y0, x1, y1] = kHudCheckpointNotice;
    auto unseen = [](sw::PlaceObject2 p) {
        p.hasCxForm = true;
        p.cxform.hasMult = true;
        p.cxform.mult[3] = 0;
        return sw::placeObject2(p);
    };
    auto alpha = [](int a) { return sw::concat({sw::moveAlpha(1, a), sw::moveAlpha(2, a)}); };
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    constexpr int kMovieFps = 24;
    std::vector<sw::Bytes> frames = {unseen(Place(kCheckpointPanelShape, 1)),
                                     unseen(Place(kCheckpointText, 2, "", x0, y0 + 1)),
                                     stop,
                                     sw::showFrame(),
                                     sw::frameLabel("show"),
                                     alpha(256)};
    int const shown = kHudCheckpointShowMs * kMovieFps / 1000;
    for (int i = 0; i < shown; ++i)
        frames.push_back(sw::showFrame());
    frames.insert(frames.end(), {alpha(0), stop, sw::showFrame(), sw::endTag()});
    return sw::concat({
        Rectangle(kCheckpointPanelShape, x0, y0, x1, y1, kHudCheckpointColour),
        HudText(kCheckpointText, x1 - x0, 14, "CHECKPOINT SAVED"),
        sw::defineSprite(kCheckpointSprite, static_cast<std::uint16_t>(shown + 2), sw::concat(frames)),
    });
}

// The hint overlay: "HUD" holds "mc_hint", whose panel and "text_hint" (HTML, as the HUD
// writes hints) stand at alpha 0 on its first frame, come in at "show" and go at "hide".
sw::Bytes HintOverlay()
{
    int const x0 = kHudHintPanel[0], y0 = kHudHintPanel[1], x1 = kHudHintPanel[2], y1 = kHudHintPanel[3];
    sw::EditText e;
    e.id = kHintLineText;
    e.bounds = {0, (x1 - x0) * kTwips, 0, (y1 - y0) * kTwips};
    e.readOnly = true;
    e.noSelect = true;
    e.html = true;
    e.fontId = kFont;
    e.height = static_cast<std::uint16_t>(20 * kTwips);
    e.hasColor = true;
    e.color[0] = e.color[1] = e.color[2] = e.color[3] = 255;
    e.hasLayout = true;
    e.align = 2;
    e.hasText = true;
    auto unseen = [](sw::PlaceObject2 p) {
        p.hasCxForm = true;
        p.cxform.hasMult = true;
        p.cxform.mult[3] = 0;
        return sw::placeObject2(p);
    };
    auto alpha = [](int a) { return sw::concat({sw::moveAlpha(1, a), sw::moveAlpha(2, a)}); };
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    return sw::concat({
        Rectangle(kHintPanelShape, x0, y0, x1, y1, kHudHintColour),
        sw::defineEditText(e),
        sw::defineSprite(kHintSprite, 3,
                         sw::concat({unseen(Place(kHintPanelShape, 1)), unseen(Place(kHintLineText, 2, "text_hint", x0, y0 + 12)),
                                     stop, sw::showFrame(), sw::frameLabel("show"), alpha(256), stop, sw::showFrame(),
                                     sw::frameLabel("hide"), alpha(0), stop, sw::showFrame(), sw::endTag()})),
        ObjectivePanel(),
        CheckpointNotice(),
        Sprite(kHintScreenSprite, {Place(kHintSprite, 1, "mc_hint"), Place(kObjectiveSprite, 2, "mc_objective"),
                                   Place(kObjectiveLineText, 3, "text_objective", kHudObjectivePanel[0] + 8,
                                         kHudObjectivePanel[1] + 6),
                                   Place(kCheckpointSprite, 4, "mc_checkpointSaved")}),
    });
}

// The radio dialog: "DIALOG" holds "mc_dialog", unseen on its first frame, in at "show" and out
// at "hide". The face clip stops on its first frame; frame k shows face k's square alone.
sw::Bytes DialogOverlay()
{
    auto const [x0, y0, x1, y1] = kHudDialogPanel;
    std::vector<sw::Bytes> tags = {Rectangle(kDialogPanelShape, x0, y0, x1, y1, kHudDialogColour)};
    std::vector<sw::Bytes> face = {sw::placeObject2(Place(kDialogPanelShape, 1))};
    for (int k = 0; k < kHudDialogFaces; ++k) {
        auto const shape = static_cast<std::uint16_t>(kDialogFaceShapes + k);
        tags.push_back(Rectangle(shape, kHudDialogFace[0], kHudDialogFace[1], kHudDialogFace[2], kHudDialogFace[3],
                                 kHudDialogFaceColours[static_cast<std::size_t>(k)]));
        sw::PlaceObject2 p = Place(shape, 2 + k);
        p.hasCxForm = k != 0;
        p.cxform.hasMult = true;
        p.cxform.mult[3] = 0;
        face.push_back(sw::placeObject2(p));
    }
    sw::EditText name = HudTextFields(kDialogNameText, kHudDialogTextWidth, 14, "", 0);
    name.html = true;
    sw::EditText line = HudTextFields(kDialogLineText, kHudDialogTextWidth, 16, "", 0);
    line.html = true;
    tags.push_back(sw::defineEditText(name));
    tags.push_back(sw::defineEditText(line));
    int const textDepth = 2 + kHudDialogFaces;
    face.push_back(sw::placeObject2(Place(kDialogNameText, textDepth, "text_charName", kHudDialogName[0], kHudDialogName[1])));
    face.push_back(sw::placeObject2(Place(kDialogLineText, textDepth + 1, "text_dialog", kHudDialogLine[0], kHudDialogLine[1])));
    sw::Bytes const stop = sw::doAction(sw::concat({sw::actionStop(), sw::Bytes{0}}));
    face.push_back(stop);
    face.push_back(sw::showFrame());
    for (int k = 1; k < kHudDialogFaces; ++k) {
        for (int j = 0; j < kHudDialogFaces; ++j)
            face.push_back(sw::moveAlpha(static_cast<std::uint16_t>(2 + j), j == k ? 256 : 0));
        face.push_back(sw::showFrame());
    }
    face.push_back(sw::endTag());
    tags.push_back(sw::defineSprite(kDialogFaceSprite, static_cast<std::uint16_t>(kHudDialogFaces), sw::concat(face)));
    sw::PlaceObject2 unseen = Place(kDialogFaceSprite, 1, "mc_dialog");
    unseen.hasCxForm = true;
    unseen.cxform.hasMult = true;
    unseen.cxform.mult[3] = 0;
    tags.push_back(sw::defineSprite(kDialogScreenSprite, 3,
                                    sw::concat({sw::placeObject2(unseen), stop, sw::showFrame(), sw::frameLabel("show"),
                                                sw::moveAlpha(1, 256), stop, sw::showFrame(), sw::frameLabel("hide"),
                                                sw::moveAlpha(1, 0), stop, sw::showFrame(), sw::endTag()})));
    return sw::concat(tags);
}

// The kill-chain icon strip: one disc per kind, its own id range (after the movie's others),
// all hidden until the HUD names the kind held.
constexpr std::uint16_t kKillChainIconShapes = 200, kKillChainIconSprites = 210, kKillChainIconStrip = 220;
constexpr int kKillChainKinds = 6;
constexpr int kKillChainIconDepth = 40;

std::string KillChainIconName(int kind)
{
    return "kind" + std::to_string(kind);
}

sw::Bytes KillChainIconTags()
{
    std::vector<sw::Bytes> tags;
    std::vector<sw::PlaceObject2> strip;
    for (int k = 0; k < kKillChainKinds; ++k) {
        auto const shape = static_cast<std::uint16_t>(kKillChainIconShapes + k);
        auto const sprite = static_cast<std::uint16_t>(kKillChainIconSprites + k);
        tags.push_back(Disc(shape, kHudKillChainIconRadius, kHudKillChainIconColour[k], 255));
        tags.push_back(Sprite(sprite, {Place(shape, 1)}));
        sw::PlaceObject2 p = Place(sprite, 1 + k, KillChainIconName(k));
        p.hasCxForm = true;
        p.cxform.hasMult = true;
        p.cxform.mult[3] = 0;
        strip.push_back(p);
    }
    tags.push_back(Sprite(kKillChainIconStrip, strip));
    return sw::concat(tags);
}

// The strip's "setKillChains" (kind shown, next kind held, a flag): only the shown kind's disc
// is seen.
sw::Bytes KillChainIconScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "killchain_icon", "setKillChains", {"current", "next", "flag"}, [&] {
        for (int k = 0; k < kKillChainKinds; ++k) {
            PushHudClip(a, "killchain_icon");
            a.pushString(KillChainIconName(k)).op(A::kGetMember).pushString("_alpha");
            a.pushString("current").op(A::kGetVariable).pushNumber(k).op(A::kEquals2);
            a.pushNumber(100).op(A::kMultiply);
            a.op(A::kSetMember);
        }
    });
    return a.finish();
}

// The objective's marker among the name tags: the HUD hides it until an objective's object is
// to be marked.
sw::Bytes ObjectiveMarkerTags(std::vector<sw::PlaceObject2>& tags)
{
    int const half = kHudObjectiveMarkerSize / 2;
    sw::PlaceObject2 marker = Place(kObjectiveMarkerSprite, kObjectiveMarkerDepth, "displayTarget0");
    tags.push_back(marker);
    return sw::concat({Rectangle(kObjectiveMarkerShape, -half, -half, half, half, kHudObjectiveMarkerColour),
                       Sprite(kObjectiveMarkerSprite, {Place(kObjectiveMarkerShape, 1)})});
}

// The name tags: each tag's icon waits unseen; its "setHUDPlayerIcon" (the player's rank icon)
// shows it.
std::vector<sw::Bytes> NameTagTags()
{
    int const icon = kHudPlayerIconSize;
    sw::PlaceObject2 hidden = Place(kPlayerIconSprite, 1, "icon");
    hidden.hasCxForm = true;
    hidden.cxform.hasMult = true;
    hidden.cxform.mult[3] = 0;
    std::vector<sw::PlaceObject2> tags;
    for (int k = 1; k <= kHudNameTags; ++k)
        tags.push_back(Place(kTagSprite, k, "allyNameMulti" + std::to_string(k)));
    sw::Bytes const marker = ObjectiveMarkerTags(tags);
    return {marker,
            Rectangle(kPlayerIconShape, 0, 0, icon, icon, kHudPlayerIconColour), Sprite(kPlayerIconSprite, {Place(kPlayerIconShape, 1)}),
            HudText(kTagNameText, 160, 14, "", 0), Sprite(kTagSprite, {hidden, Place(kTagNameText, 2, "text_name", icon + 4, -4)}),
            Sprite(kNameTagsSprite, tags)};
}

// The weapon strip: its mark waits unseen until "setExtendedMag" says the weapon has it.
std::vector<sw::Bytes> WeaponStripTags()
{
    sw::PlaceObject2 mark = Place(kExtendedMagSprite, 1, "extendedMag");
    mark.hasCxForm = true;
    mark.cxform.hasMult = true;
    mark.cxform.mult[3] = 0;
    return {Rectangle(kExtendedMagShape, 0, 0, kHudExtendedMagSize[0], kHudExtendedMagSize[1], kHudExtendedMagColour),
            Sprite(kExtendedMagSprite, {Place(kExtendedMagShape, 1)}), Sprite(kWeaponStripSprite, {mark})};
}

sw::Bytes WeaponStripScript()
{
    using A = sw::As2Assembler;
    A a;
    DefineHudMethod(a, "mc_weapons", "setWeapons", {"current", "next"}, [] {});
    DefineHudMethod(a, "mc_weapons", "setExtendedMag", {"on"}, [&] {
        a.pushString("this").op(A::kGetVariable).pushString("extendedMag").op(A::kGetMember).pushString("_alpha");
        a.pushString("on").op(A::kGetVariable).pushNumber(100).op(A::kMultiply);
        a.op(A::kSetMember);
    });
    return a.finish();
}

sw::Bytes NameTagScript()
{
    using A = sw::As2Assembler;
    A a;
    for (int k = 1; k <= kHudNameTags; ++k) {
        a.pushString("ALLIESNAME").op(A::kGetVariable).pushString("allyNameMulti" + std::to_string(k)).op(A::kGetMember);
        a.pushString("setHUDPlayerIcon");
        a.defineFunction("", {"n"});
        a.pushString("this").op(A::kGetVariable).pushString("icon").op(A::kGetMember).pushString("_alpha").pushNumber(100);
        a.op(A::kSetMember);
        a.endFunction();
        a.op(A::kSetMember);
    }
    return a.finish();
}

// The message line's "showGameEventLabel": a match event (a kill chain used, a flag taken)
// writes its text on the same line.
sw::Bytes GameEventScript()
{
    sw::As2Assembler a;
    DefineHudTextMethod(a, "MultiMessages", "showGameEventLabel", "line", "text", [&] { StartMessageTimer(a, 1); });
    return a.finish();
}

// The message line's "showNewHostEventMsg": the match's host changed; the game has written the
// new host's line (or that this device hosts now), shown on the same line.
sw::Bytes HostChangeScript()
{
    sw::As2Assembler a;
    DefineHudTextMethod(a, "MultiMessages", "showNewHostEventMsg", "line", "text");
    return a.finish();
}

// The radar's "dotsContainer": an unseen square over the whole radar, whose size the HUD reads
// as the span of the blips.
std::vector<sw::Bytes> RadarDotsTags()
{
    sw::ShapeBuilder b(32);
    HudColour const c = kHudRadarColour;
    int const fill = b.addFill(sw::solidFill({c[0], c[1], c[2], 0}));
    b.setStyles(fill, -1, -1);
    int const size = kHudRadarSize * kTwips;
    b.rectangle(0, 0, size, size);
    return {b.tag(kRadarDotsShape, {0, size, 0, size}), Sprite(kRadarDotsSprite, {Place(kRadarDotsShape, 1)})};
}

// The compass ("contour"), placed at the radar's centre: frame f holds its mark f degrees
// anticlockwise from the top, a frame for each whole degree from 0 to 360.
std::vector<sw::Bytes> CompassTags()
{
    int const h = kHudCompassHalfSize;
    std::vector<sw::Bytes> frames;
    for (int f = 0; f < kCompassFrames; ++f) {
        double const a = f * 0.017453292519943295;
        sw::PlaceObject2 p = Place(kCompassMarkShape, 1);
        if (f > 0) {
            p.move = true;
            p.characterId = -1;
        }
        p.hasMatrix = true;
        p.matrix.translateX = static_cast<std::int32_t>(std::lround(-kHudCompassReach * std::sin(a) * kTwips));
        p.matrix.translateY = static_cast<std::int32_t>(std::lround(-kHudCompassReach * std::cos(a) * kTwips));
        frames.push_back(sw::placeObject2(p));
        frames.push_back(sw::showFrame());
    }
    frames.push_back(sw::endTag());
    return {Rectangle(kCompassMarkShape, -h, -h, h, h, kHudCompassColour),
            sw::defineSprite(kCompassSprite, static_cast<std::uint16_t>(kCompassFrames), sw::concat(frames))};
}

std::string HudMovie()
{
    int const barEnd = kHudHealthBarLength, barHalf = kHudHealthBarHalfHeight;
    int const fire = kHudFireHalfSize, blip = kBlipHalfSize, rim = kHudRim;
    int const panelW = kHudAmmoHalfWidth, panelH = kHudAmmoHalfHeight, pause = kHudPauseHalfSize;
    // Device text: the glyphs come from the font the game names "Sans".
    sw::FontDefinition font;
    font.id = kFont;
    font.name = "Sans";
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
    radar.push_back(Place(kRadarDotsSprite, kRadarDotsDepth, "dotsContainer"));
    radar.push_back(Place(kCompassSprite, kCompassDepth, "contour", kHudRadarSize / 2, kHudRadarSize / 2));
    int const splatter = kHudSplatterHalfSize, hitDot = kHudHitMarkHalfSize, chain = kHudKillChainHalfSize;
    // The overlays lie under the controls, the hit mark over the reticle.
    std::vector<sw::PlaceObject2> screen = {Place(kDeathSprite, 1, "damage_overlay2"), Place(kDamageSprite, 2, "damage_overlay1")};
    for (int k = 0; k < 8; ++k) {
        std::array<int, 2> const at = HudSplatterPosition(k);
        screen.push_back(Place(kSplatterSprite, 3 + k, kSplatterNames[k], at[0], at[1]));
    }
    // The arrows, unseen until the HUD fades one in.
    for (int k = 0; k < kArrows; ++k) {
        sw::PlaceObject2 p = Place(kArrowSprite, 30 + k, ArrowName(k), kHudReticle[0], kHudReticle[1]);
        p.hasCxForm = true;
        p.cxform.hasMult = true;
        p.cxform.mult[3] = 0;
        screen.push_back(p);
    }
    for (sw::PlaceObject2 p : {Place(kStickBaseSprite, 14, "stick_move", kHudMoveStick[0], kHudMoveStick[1]),
                               Place(kStickTipSprite, 15, "stick_move_tip", kHudMoveStick[0], kHudMoveStick[1]),
                               Place(kStickBaseSprite, 16, "stick_camera", kHudCameraStick[0], kHudCameraStick[1]),
                               Place(kStickTipSprite, 17, "stick_camera_tip", kHudCameraStick[0], kHudCameraStick[1]),
                               Place(kHealthSprite, 20, "health_bar_target", kHudHealthBar[0], kHudHealthBar[1]),
                               Place(kRadarSprite, 21, "radar", kHudRadar[0], kHudRadar[1]),
                               Place(kFireSprite, 22, "fire", kHudFireButton[0], kHudFireButton[1]),
                               Place(kAmmoSprite, 23, "weapon_selector", kHudAmmoPanel[0], kHudAmmoPanel[1]),
                               Place(kPauseSprite, 24, "pause", kHudPauseButton[0], kHudPauseButton[1]),
                               Place(kReticleSprite, 25, "reticle", kHudReticle[0], kHudReticle[1]),
                               Place(kHitMarkSprite, 26, "hit_success_x", kHudReticle[0], kHudReticle[1]),
                               Place(kKillChainSprite, 28, "killchain", kHudKillChainButton[0], kHudKillChainButton[1]),
                               Place(kMessageSprite, 29, "MultiMessages", kHudMessageLine[0], kHudMessageLine[1]),
                               Place(kLockOnSprite, 34, "weapon_lock_on", kHudReticle[0], kHudReticle[1]),
                               Place(kExitSprite, 35, "exit_turret", kHudExitTurretButton[0], kHudExitTurretButton[1]),
                               Place(kHeatSprite, 36, "turret_heat", kHudHeatGauge[0], kHudHeatGauge[1]),
                               Place(kFlashSprite, 27, "flash_overlay")})
        screen.push_back(p);
    screen.push_back(Place(kKillChainIconStrip, kKillChainIconDepth, "killchain_icon", kHudKillChainButton[0], kHudKillChainButton[1]));
    screen.push_back(Place(kSightSprite, kSightDepth, "iron_sight", kHudSightButton[0], kHudSightButton[1]));
    screen.push_back(Place(kDebugSprite, kDebugDepth, "debug_info", kHudDebugButton[0], kHudDebugButton[1]));
    screen.push_back(Place(kSprintBaseSprite, kSprintBaseDepth, "stick_sprint", kHudSprintStick[0], kHudSprintStick[1]));
    screen.push_back(Place(kStickTipSprite, kSprintTipDepth, "stick_sprint_tip", kHudSprintStick[0], kHudSprintStick[1]));
    screen.push_back(Place(kCrouchSprite, kCrouchDepth, "crouch", kHudCrouchButton[0], kHudCrouchButton[1]));
    screen.push_back(Place(kPerkSprite, kPerkDepth, "perk", kHudPerkButton[0], kHudPerkButton[1]));
    screen.push_back(Place(kGrenadeSprite, kGrenadeDepth, "grenade_sel", kHudGrenadeButton[0], kHudGrenadeButton[1]));
    screen.push_back(Place(kGrenadeCountSprite, kGrenadeCountDepth, "grenade_count", kHudGrenadeCount[0], kHudGrenadeCount[1]));
    screen.push_back(Place(kArmorSprite, kArmorDepth, "armor", kHudArmorGauge[0], kHudArmorGauge[1]));
    screen.push_back(Place(kGrenadeWarningSprite, kGrenadeWarningDepth, "grenade_direction", kHudReticle[0], kHudReticle[1]));
    screen.push_back(Place(kThrowBackSprite, kThrowBackDepth, "grenade_throwback", kHudThrowBackButton[0], kHudThrowBackButton[1]));
    screen.push_back(Place(kMeleeSprite, kMeleeDepth, "melee", kHudMeleeButton[0], kHudMeleeButton[1]));
    screen.push_back(Place(kLookFingerSprite, kLookFingerDepth, "look_finger", (kHudLookPad[0] + kHudLookPad[2]) / 2,
                           (kHudLookPad[1] + kHudLookPad[3]) / 2));
    screen.push_back(Place(kSabotageBarsSprite, kSabotageDepth, "sabotage_devices", kHudSabotageBars[0], kHudSabotageBars[1]));
    screen.push_back(Place(kActionBarSprite, kActionBarDepth, "action_bar", kHudActionBar[0], kHudActionBar[1]));
    screen.push_back(Place(kBombMarkSprite, kBombMarkDepth, "bomb_indicator", kHudBombMark[0], kHudBombMark[1]));
    screen.push_back(Place(kBombClockSprite, kBombClockDepth, "bomb_timer", kHudBombClock[0], kHudBombClock[1]));
    screen.push_back(Place(kTimerSprite, kTimerDepth, "timer", kHudTimer[0], kHudTimer[1]));
    screen.push_back(Place(kWeaponStripSprite, kWeaponStripDepth, "mc_weapons", kHudWeaponStrip[0], kHudWeaponStrip[1]));
    screen.push_back(Place(kGunshipTextSprite, kGunshipTextDepth, "AC130_text", kHudGunshipText[0], kHudGunshipText[1]));
    screen.push_back(Place(kGunshipSelectorSprite, kGunshipSelectorDepth, "weapon_selector_AC130", kHudGunshipSelector[0],
                           kHudGunshipSelector[1]));
    screen.push_back(Place(kGunshipInvertSprite, kGunshipInvertDepth, "AC130_InvertColor", kHudGunshipInvertButton[0],
                           kHudGunshipInvertButton[1]));
    screen.push_back(Place(kUseSprite, kUseDepth, "use_target", kHudUseButton[0], kHudUseButton[1]));
    for (int k = 0; k < 3; ++k)
        screen.push_back(Place(kWeaponRackButtonSprite, kWeaponRackButtonDepth + k, WeaponRackClip(k), kHudReticle[0], 220));
    sw::MovieHeader header;
    header.frame = {0, 960 * kTwips, 0, 640 * kTwips};
    std::vector<sw::Bytes> const turretTags = TurretDisplayTags();
    sw::Bytes const tags = sw::concat({
        Rectangle(kBackShape, 0, -barHalf, barEnd, barHalf, kHudHealthBackColour),
        Rectangle(kBarShape, 0, -barHalf, barEnd, barHalf, kHudHealthColour),
        Sprite(kBarSprite, {Place(kBarShape, 1)}),
        Sprite(kHealthSprite, {Place(kBackShape, 1), Place(kBarSprite, 2, "bar")}),
        Rectangles(kCrossRimShape, CrosshairBoxes(1), kHudRimColour),
        Rectangles(kCrossShape, CrosshairBoxes(0), kHudReticleColour),
        Sprite(kReticleSprite, {Place(kCrossRimShape, 1), Place(kCrossShape, 2)}),
        Rectangle(kFireRimShape, -fire - rim, -fire - rim, fire + rim, fire + rim, kHudRimColour),
        Rectangle(kFireShape, -fire, -fire, fire, fire, kHudFireColour),
        Sprite(kFireSprite, {Place(kFireRimShape, 1), Place(kFireShape, 2)}),
        sw::defineFont(font),
        Rectangle(kPanelRimShape, -panelW - rim, -panelH - rim, panelW + rim, panelH + rim, kHudRimColour),
        Rectangle(kPanelShape, -panelW, -panelH, panelW, panelH, kHudPanelColour),
        Rectangle(kMagazineShape, 0, 0, 2 * panelW - 8, kHudMagazineBarHeight, kHudMagazineColour),
        Sprite(kMagazineSprite, {Place(kMagazineShape, 1)}),
        HudText(kAmmoText, 2 * panelW, 22, "- / -"),
        HudText(kHintText, 2 * panelW, 11, ""),
        Sprite(kAmmoSprite, {Place(kPanelRimShape, 1), Place(kPanelShape, 2),
                             Place(kMagazineSprite, 3, "bar", -panelW + 4, panelH - kHudMagazineBarHeight - 4),
                             Place(kAmmoText, 4, "ammo", -panelW, -panelH + 2),
                             Place(kHintText, 5, "hint", -panelW, 1)}),
        Rectangle(kPauseRimShape, -pause - rim, -pause - rim, pause + rim, pause + rim, kHudRimColour),
        Rectangle(kPauseShape, -pause, -pause, pause, pause, kHudPanelColour),
        Rectangles(kPauseBarShape, {{-10, -13, -3, 13}, {3, -13, 10, 13}}, kHudPauseBarColour),
        Sprite(kPauseSprite, {Place(kPauseRimShape, 1), Place(kPauseShape, 2), Place(kPauseBarShape, 3)}),
        Disc(kStickBaseRimShape, kHudStickReach, kHudRimColour, kHudStickBaseAlpha),
        Disc(kStickBaseShape, kHudStickReach - rim, kHudStickColour, kHudStickBaseAlpha),
        Sprite(kStickBaseSprite, {Place(kStickBaseRimShape, 1), Place(kStickBaseShape, 2)}),
        Disc(kStickTipRimShape, kHudStickTipRadius, kHudRimColour, kHudStickTipAlpha),
        Disc(kStickTipShape, kHudStickTipRadius - rim, kHudStickColour, kHudStickTipAlpha),
        Sprite(kStickTipSprite, {Place(kStickTipRimShape, 1), Place(kStickTipShape, 2)}),
        SquareFrame(kLockOnShape, kHudLockOnHalfSize, kHudLockOnThickness, kHudLockOnColour),
        HudText(kLockOnText, 2 * kHudLockOnHalfSize + 40, 14, ""),
        Sprite(kLockOnSprite, {Place(kLockOnShape, 1), Place(kLockOnText, 2, "distance", -kHudLockOnHalfSize - 20, kHudLockOnHalfSize + 2)}),
        Arrow(kArrowShape),
        Sprite(kArrowSprite, {Place(kArrowShape, 1)}),
        Rectangle(kRadarShape, 0, 0, kHudRadarSize, kHudRadarSize, kHudRadarColour),
        Rectangle(kEnemyBlipShape, -blip, -blip, blip, blip, kHudEnemyBlipColour),
        Sprite(kEnemyBlipSprite, {Place(kEnemyBlipShape, 1)}),
        Rectangle(kAllyBlipShape, -blip, -blip, blip, blip, kHudAllyBlipColour),
        Sprite(kAllyBlipSprite, {Place(kAllyBlipShape, 1)}),
        sw::concat(RadarDotsTags()),
        sw::concat(CompassTags()),
        Sprite(kRadarSprite, radar),
        Band(kDamageBandShape, kHudDamageBand, kHudDamageColour),
        Sprite(kDamageSprite, {Place(kDamageBandShape, 1)}),
        Band(kDeathBandShape, kHudDeathBand, kHudDeathColour),
        Sprite(kDeathSprite, {Place(kDeathBandShape, 1)}),
        Rectangle(kFlashShape, 0, 0, kScreenW, kScreenH, kHudFlashColour),
        Sprite(kFlashSprite, {Place(kFlashShape, 1)}),
        Rectangle(kSplatterShape, -splatter, -splatter, splatter, splatter, kHudSplatterColour),
        SplatterLooksSprite(),
        Rectangle(kHitDotShape, -hitDot, -hitDot, hitDot, hitDot, kHudHitMarkColour),
        HitMarkSprite(),
        Rectangle(kKillChainRimShape, -chain - rim, -chain - rim, chain + rim, chain + rim, kHudRimColour),
        Rectangle(kKillChainShape, -chain, -chain, chain, chain, kHudKillChainColour),
        Sprite(kKillChainSprite, {Place(kKillChainRimShape, 1), Place(kKillChainShape, 2)}),
        KillChainIconTags(),
        HudText(kMessageText, kHudMessageWidth, kHudMessageHeight, ""),
        MessageLineTags(),
        sw::concat(turretTags),
        sw::concat(SightButtonTags()),
        sw::concat(DebugButtonTags()),
        sw::concat(CrouchAndSprintTags()),
        sw::concat(PerkButtonTags()),
        sw::concat(GrenadeButtonTags()),
        sw::concat(GrenadeCountAndArmorTags()),
        PointingTriangle(kGrenadeWarningShape, kHudGrenadeWarningReach, kHudGrenadeWarningLength, kHudGrenadeWarningHalfWidth,
                         kHudGrenadeWarningColour),
        Sprite(kGrenadeWarningSprite, {Place(kGrenadeWarningShape, 1)}),
        sw::concat(ThrowBackButtonTags()),
        sw::concat(MeleeButtonTags()),
        Disc(kLookFingerShape, kHudLookPadFingerRadius, kHudLookPadFingerColour, 255),
        Sprite(kLookFingerSprite, {Place(kLookFingerShape, 1)}),
        sw::concat(SabotageBarsTags()),
        sw::concat(ActionBarTags()),
        sw::concat(BombMarkTags()),
        sw::concat(BombClockTags()),
        HudText(kTimerText, kHudTimerWidth, kHudTimerHeight, ""),
        Sprite(kTimerSprite, {Place(kTimerText, 1, "text")}),
        sw::concat(WeaponStripTags()),
        sw::concat(GunshipTags()),
        sw::concat(ConsoleControlTags()),
        sw::concat(DragQteControlTags()),
        WeaponRackButtonSprite(),
        // Each clip stands where its control puts it; until then, where the layout does.
        Sprite(kScreenSprite, screen),
        sw::placeObject2(Place(kScreenSprite, 1, "menu_newHUD")),
        HintOverlay(),
        sw::placeObject2(Place(kHintScreenSprite, 2, "HUD")),
        DialogOverlay(),
        sw::placeObject2(Place(kDialogScreenSprite, kDialogScreenDepth, "DIALOG")),
        sw::concat(NameTagTags()),
        sw::placeObject2(Place(kNameTagsSprite, 3, "ALLIESNAME")),
        sw::concat(AlwaysVisibleTags()),
        sw::concat(TaskBarTags()),
        sw::doAction(HealthBarScript()),
        sw::doAction(AmmoScript()),
        sw::doAction(ArrowScript()),
        sw::doAction(GrenadeWarningScript()),
        sw::doAction(MessageScript()),
        sw::doAction(GunshipScript()),
        sw::doAction(LockOnScript()),
        sw::doAction(HeatScript()),
        sw::doAction(TurretModeScript()),
        sw::doAction(KillChainIconScript()),
        sw::doAction(GameEventScript()),
        sw::doAction(HostChangeScript()),
        sw::doAction(SabotageScript()),
        sw::doAction(ActionBarScript()),
        sw::doAction(BombMarkScript()),
        sw::doAction(BombClockScript()),
        sw::doAction(ScoreLineScript()),
        sw::doAction(NameTagScript()),
        sw::doAction(WeaponStripScript()),
        sw::doAction(ArmorScript()),
        sw::doAction(QtePromptScript()),
        sw::doAction(DragQteScript()),
        sw::doAction(TaskBarScript()),
        sw::doAction(SplatterLooksScript()),
        sw::doAction(WeaponRackButtonScript()),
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

// A splatter: a random icons control whose stages are its looks.
gd::HudLayoutControl SplatterControl(int k)
{
    gd::HudLayoutControl c = Control(kSplatterNames[k], HudSplatterPosition(k), kSplatterNames[k]);
    c.type = 2;
    c.typeInts = {kHudSplatterLooks, 0};
    return c;
}

// A thumbstick: a finger down anywhere inside its base's box takes the tip along, which moves
// the stick up to the base's reach. The base and the tip draw the clips "<clip>" and
// "<clip>_tip"; their names are the stick's own, as the engine finds controls by name.
gd::HudLayoutControl Stick(std::string const& name, std::array<int, 2> centre, std::string const& clip,
                           int reach = kHudStickReach)
{
    gd::HudLayoutControl stick = Control(name.c_str(), {0, 0}, nullptr);
    stick.type = 5;
    std::string const baseName = name + "_base", tipName = name + "_tip";
    gd::HudLayoutControl base = Control(baseName.c_str(), centre, clip.c_str(), 2 * reach);
    base.type = 6;
    base.typeText = tipName;
    //            radius dead sensX  -  -  respX sensY -  -  respY
    base.typeInts = {reach, kHudStickDeadZone, 100, 0, 0, 0, 100, 0, 0, 0};
    std::string const tipClip = clip + "_tip";
    gd::HudLayoutControl tip = Control(tipName.c_str(), {0, 0}, tipClip.c_str(), 2 * kHudStickTipRadius);
    tip.type = 7;
    // The base takes the touch (the tip's mapping stays off); the tip follows it wherever on
    // the base it began.
    tip.autoTouchMapping = false;
    tip.autoMappingChangeable = false;
    tip.touchSourceName = baseName;
    tip.followTouch = true;
    tip.returnHomeOnRelease = true;
    base.children.push_back(tip);
    stick.children.push_back(base);
    return stick;
}

// A push button whose state machine raises its HUD event when touched.
gd::HudLayoutControl Button(char const* name, std::array<int, 2> at, char const* clip, int boxWidth, int boxHeight, int machine)
{
    gd::HudLayoutControl c = Control(name, at, clip, boxWidth);
    c.boxHeight = boxHeight;
    c.stateMachine = machine;
    return c;
}

// The kill-chain button with its icon strip on it, hidden until the HUD shows them; the strip
// is the button's child, so it shows, fades and hides with it. The strip covers the button and
// takes its touches: a tap uses the kill chain held, a swipe sideways picks another one.
void AddKillChainControls(gd::HudLayoutControl& root, int killChainMachine)
{
    gd::HudLayoutControl chain = Control("killchain", kHudKillChainButton, "killchain", 2 * kHudKillChainHalfSize);
    // Inactive until the HUD brings it in.
    chain.visibleAtStart = false;
    chain.activeAtStart = false;
    chain.autoTouchMapping = false;
    gd::HudLayoutControl icon = Control("killchain_icon", {0, 0}, "killchain_icon", 2 * kHudKillChainHalfSize);
    icon.type = 11;
    icon.typeInts = {kHudKillChainSwipe, kHudKillChainSwipeRange, 68};  // threshold, range, left and right
    icon.stateMachine = killChainMachine;
    icon.visibleAtStart = false;
    chain.children.push_back(icon);
    root.children.push_back(chain);
}

// The kill-chain strip's machine: a finger that moves sideways beyond the threshold cycles the
// kind held (36); one lifted before that uses it (35).
std::string KillChainMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasTouch = 356, kDragged = 366;
    constexpr std::int32_t kEventUse = 35, kEventCycle = 36;
    gd::HudStateFields idle, held, swiped, tapped;
    swiped.enterInstruction = 1;
    swiped.enterParam = kEventCycle;
    tapped.enterInstruction = 1;
    tapped.enterParam = kEventUse;
    return gd::StateMachineFile({gd::HudControlState("idle", {{kHasTouch, 1}}, idle),
                                 gd::HudControlState("held", {{kDragged, 2}, {sm::Not, kHasTouch, 3}}, held),
                                 gd::HudControlState("swiped", {{sm::Not, kHasTouch, 0}}, swiped),
                                 gd::HudControlState("tapped", {{sm::Not, kHasTouch, 0}}, tapped)});
}

// The debug button: a tap raises the debug line's toggle.
void AddDebugControl(gd::HudLayoutControl& root, int debugMachine)
{
    int const box = 2 * kHudDebugHalfSize + 12;
    root.children.push_back(Button("debug_info", kHudDebugButton, "debug_info", box, box, debugMachine));
}

// The crouch button (a tap raises the crouch toggle) and the sprint stick.
void AddCrouchAndSprintControls(gd::HudLayoutControl& root, int crouchMachine, bool leftHanded)
{
    int const box = 2 * kHudCrouchHalfSize + 12;
    root.children.push_back(Button("crouch", kHudCrouchButton, "crouch", box, box, crouchMachine));
    gd::HudLayoutControl sprint = Stick("sprint", leftHanded ? kHudLeftSprintStick : kHudSprintStick, "stick_sprint", kHudSprintReach);
    // Over the damage overlays, whose screen-wide boxes otherwise take a touch this high on the
    // left.
    sprint.children[0].touchPriority = 1;
    root.children.push_back(sprint);
}

// The perk button: a tap uses the perk; the HUD shows it when the player has one to use.
void AddPerkControl(gd::HudLayoutControl& root, int perkMachine)
{
    int const box = 2 * kHudPerkHalfSize + 12;
    root.children.push_back(Button("perk", kHudPerkButton, "perk", box, box, perkMachine));
}

// The grenade button: a tap throws a grenade.
void AddGrenadeControl(gd::HudLayoutControl& root, int grenadeMachine)
{
    int const box = 2 * kHudGrenadeHalfSize + 12;
    root.children.push_back(Button("grenade_sel", kHudGrenadeButton, "grenade_sel", box, box, grenadeMachine));
}

// The grenade counter: its text, written by the HUD, under the button.
void AddGrenadeCountControl(gd::HudLayoutControl& root)
{
    gd::HudLayoutControl count = Control("grenade_count", kHudGrenadeCount, "grenade_count");
    count.autoTouchMapping = false;
    gd::HudLayoutControl text = Control("num_grenades", {0, 0}, "grenade_count.text");
    text.autoTouchMapping = false;
    count.children.push_back(text);
    root.children.push_back(count);
}

// The melee button: hidden until the HUD finds an enemy within reach; a tap strikes him.
void AddMeleeControl(gd::HudLayoutControl& root, int meleeMachine)
{
    int const box = 2 * kHudMeleeHalfSize + 12;
    gd::HudLayoutControl melee = Button("MeleeBack", kHudMeleeButton, "melee", box, box, meleeMachine);
    melee.visibleAtStart = false;
    melee.activeAtStart = false;
    // Over the camera stick, whose box takes the touches on the right above the fire button.
    melee.touchPriority = 1;
    root.children.push_back(melee);
}

// The look pad: a second camera stick holding only a touch pad over the free stretch above the
// crosshair, where no button lies. A swipe on it turns the view; its finger mark follows the
// finger.
void AddLookPadControl(gd::HudLayoutControl& root, int lookPadMachine)
{
    auto const [x0, y0, x1, y1] = kHudLookPad;
    gd::HudLayoutControl stick = Control("Thumbstick_camera2", {0, 0}, nullptr);
    stick.type = 5;
    gd::HudLayoutControl pad = Control("look_pad", {(x0 + x1) / 2, (y0 + y1) / 2}, nullptr);
    pad.type = 8;
    pad.boxWidth = x1 - x0;
    pad.boxHeight = y1 - y0;
    pad.typeText = "look_pad_finger";
    //             history            -  most                              least                              -  -  least (y)
    pad.typeInts = {kHudLookPadHistory, 0, kHudLookPadMostSensitivity * 100, kHudLookPadLeastSensitivity * 100, 0, 0,
                    kHudLookPadLeastSensitivity * 100};
    pad.stateMachine = lookPadMachine;
    // Over the damage overlays, whose boxes reach into it.
    pad.touchPriority = 1;
    // The mark takes no touch of its own, ever: it stands under the pad's finger.
    gd::HudLayoutControl finger = Control("look_pad_finger", {0, 0}, "look_finger");
    finger.autoTouchMapping = false;
    finger.autoMappingChangeable = false;
    finger.visibleAtStart = false;
    // A finger slid off the pad keeps turning the view; its mark stays on the pad's edge.
    pad.firstControlNames = {"look_pad"};
    pad.secondControlNames = {"look_pad_finger"};
    pad.interactionDistances = {0};
    pad.interactionSpeeds = {0};
    pad.interactionKinds = {2};  // keep in zone
    pad.children.push_back(finger);
    stick.children.push_back(pad);
    root.children.push_back(stick);
}

// The look pad's machine: the finger mark hidden (41) until a finger is on the pad, shown (42)
// while it stays.
std::string LookPadMachine()
{
    namespace sm = gd::sm;
    constexpr std::int32_t kHasTouch = 356, kHideFinger = 41, kShowFinger = 42;
    gd::HudStateFields idle, swiping;
    idle.enterInstruction = kHideFinger;
    swiping.enterInstruction = kShowFinger;
    return gd::StateMachineFile({gd::HudControlState("idle", {{kHasTouch, 1}}, idle),
                                 gd::HudControlState("swiping", {{sm::Not, kHasTouch, 0}}, swiping)});
}

// The armour gauge: the HUD calls its clip's "setArmorInfos".
void AddArmorControl(gd::HudLayoutControl& root)
{
    gd::HudLayoutControl gauge = Control("armor", kHudArmorGauge, "armor");
    gauge.autoTouchMapping = false;
    root.children.push_back(gauge);
}

// The throw-back button, hidden and inactive until the HUD brings it in for a grenade lying
// near: a tap throws it back.
void AddThrowBackControl(gd::HudLayoutControl& root, int throwBackMachine)
{
    int const box = 2 * kHudThrowBackHalfSize + 12;
    gd::HudLayoutControl button = Button("GrenadeThrowback", kHudThrowBackButton, "grenade_throwback", box, box, throwBackMachine);
    button.visibleAtStart = false;
    button.activeAtStart = false;
    root.children.push_back(button);
}

// The iron-sight button: a tap raises the sight's toggle.
void AddSightControl(gd::HudLayoutControl& root, int sightMachine)
{
    int const box = 2 * kHudSightHalfSize + 12;
    root.children.push_back(Button("iron_sight", kHudSightButton, "iron_sight", box, box, sightMachine));
}

// The objective panel's box: a tap on it puts the current objective away. Its clips stay the
// hint overlay's, which the HUD shows and hides by itself.
void AddObjectiveControl(gd::HudLayoutControl& root, int objectiveMachine)
{
    auto const [x0, y0, x1, y1] = kHudObjectivePanel;
    gd::HudLayoutControl c = Button("objective_panel", {(x0 + x1) / 2, (y0 + y1) / 2}, nullptr, x1 - x0, y1 - y0, objectiveMachine);
    // Over the move stick, whose box reaches down to it.
    c.touchPriority = 1;
    root.children.push_back(c);
}

// The use button and the quick-time event's prompt, off until the HUD brings them in; a tap on
// either raises the interaction event.
void AddConsoleControls(gd::HudLayoutControl& root, int useMachine)
{
    int const useBox = 2 * kHudUseHalfSize + 12, qteBox = 2 * kHudQteHalfSize + 12;
    gd::HudLayoutControl use = Button("ClickableObject", kHudUseButton, "use_target", useBox, useBox, useMachine);
    // The prompt's clip is the always-visible screen's: the HUD's own is hidden in a cutscene.
    gd::HudLayoutControl qte =
        Button("ClickableQTE", kHudReticle, "/menu_always_visible/qte_target", qteBox, qteBox, useMachine);
    // Brought in anew by each event (its end takes the prompt's face away).
    qte.hasAppearAnims = true;
    for (gd::HudLayoutControl* c : {&use, &qte}) {
        c->type = 9;
        c->visibleAtStart = false;
        c->activeAtStart = false;
        // Over the look stick, whose box covers them.
        c->touchPriority = 1;
        root.children.push_back(*c);
    }
}

// The drag quick-time event's slider, off until an event brings it in, over the look stick like
// the prompt. The HUD gives it the event's direction; until then none.
void AddDragQteControl(gd::HudLayoutControl& root, int dragQteMachine)
{
    gd::HudLayoutControl drag = Button("DraggableQTE", kHudReticle, "/menu_always_visible/drag_target",
                                       2 * (kHudDragRange + kHudDragKnobHalfSize) + 12, 2 * kHudDragKnobHalfSize + 12, dragQteMachine);
    drag.type = 11;
    drag.typeInts = {kHudDragThreshold, kHudDragRange, 0};  // threshold, range, no direction
    drag.hasAppearAnims = true;
    drag.visibleAtStart = false;
    drag.activeAtStart = false;
    drag.touchPriority = 1;
    root.children.push_back(drag);
}

// The slider's machine: a finger on it that drags further than the threshold the way the event
// asks raises the interaction event (34) once; then it waits for the finger to lift. Each event
// brings it in anew (condition 368): "Appearing" gives back the face the last event's end took.
std::string DragQteMachine()
{
    constexpr std::int32_t kHasTouch = 356, kDragged = 366, kPlayAppearing = 368, kEventInteract = 34;
    namespace sm = gd::sm;
    gd::HudStateFields idle, held, dragged, appearing;
    // Up and down, as a button's: without an animation the clip is not drawn.
    idle.enterAnim = 1;
    held.enterAnim = 2;
    dragged.enterAnim = 2;
    dragged.enterInstruction = 1;
    dragged.enterParam = kEventInteract;
    appearing.enterAnim = 4;
    return gd::StateMachineFile({gd::HudControlState("idle", {{kPlayAppearing, 3}, {kHasTouch, 1}}, idle),
                                 gd::HudControlState("held", {{kDragged, 2}, {sm::Not, kHasTouch, 0}}, held),
                                 gd::HudControlState("dragged", {{sm::Not, kHasTouch, 0}}, dragged),
                                 gd::HudControlState("appearing", {{kHasTouch, 1}, {sm::Not, kPlayAppearing, 0}}, appearing)});
}

// The weapon rack's buttons, off until a rack brings them in (it places them); over the look
// pad and the look stick, whose boxes they stand in.
void AddWeaponRackControls(gd::HudLayoutControl& root, std::array<int, 3> const& rackMachines)
{
    int const box = 2 * kHudWeaponRackHalfSize + 12;
    for (int k = 0; k < 3; ++k) {
        std::string const name = "Weapon" + std::to_string(k), clip = WeaponRackClip(k);
        gd::HudLayoutControl c = Button(name.c_str(), {kHudReticle[0], 220}, clip.c_str(), box, box,
                                        rackMachines[static_cast<std::size_t>(k)]);
        c.visibleAtStart = false;
        c.activeAtStart = false;
        c.autoTouchMapping = false;
        c.touchPriority = 2;
        root.children.push_back(c);
    }
}

std::string Layout(int fireMachine, int reloadMachine, int pauseMachine, int exitTurretMachine, int killChainMachine,
                   int sightMachine, int debugMachine, int crouchMachine, int perkMachine, bool leftHanded,
                   int grenadeMachine, int invertMachine, std::array<int, 3> const& gunMachines, int useMachine,
                   int throwBackMachine, int objectiveMachine, int meleeMachine, int lookPadMachine, int dragQteMachine,
                   std::array<int, 3> const& rackMachines)
{
    gd::HudLayoutControl root = Control("HUD", {0, 0}, nullptr);
    root.autoTouchMapping = false;
    gd::HudLayoutControl fire = Control("Fire", kHudFireButton, "fire", kHudFireBox);
    fire.stateMachine = fireMachine;
    // A finger low on the left of the screen moves the player, one on the right above the fire
    // button turns the view.
    gd::HudLayoutControl const stick = Stick("Thumbstick_move", leftHanded ? kHudCameraStick : kHudMoveStick, "stick_move");
    gd::HudLayoutControl const look = Stick("Thumbstick_camera", leftHanded ? kHudMoveStick : kHudCameraStick, "stick_camera");
    root.children = {Control("damage_overlay2", {0, 0}, "damage_overlay2"),
                     Control("damage_overlay1", {0, 0}, "damage_overlay1")};
    for (int k = 0; k < 8; ++k)
        root.children.push_back(SplatterControl(k));
    gd::HudLayoutControl ammo =
        Button("weapon_selector", kHudAmmoPanel, "weapon_selector", 2 * kHudAmmoHalfWidth, 2 * kHudAmmoHalfHeight, reloadMachine);
    ammo.shake = kHudAmmoPanelSway;
    for (gd::HudLayoutControl const& c :
         {Control("health_bar_target", kHudHealthBar, "health_bar_target"), Control("radar_control", kHudRadar, "radar"),
          stick, look, fire, ammo,
          Button("PauseButton", kHudPauseButton, "pause", 2 * kHudPauseHalfSize + 12, 2 * kHudPauseHalfSize + 12, pauseMachine),
          Control("Reticle", kHudReticle, "reticle")})
        root.children.push_back(c);
    // The damage-direction arrows: the HUD turns and fades its four children.
    gd::HudLayoutControl arrows = Control("damage_direction", {0, 0}, nullptr);
    for (int k = 0; k < kArrows; ++k) {
        std::string const name = ArrowName(k);
        arrows.children.push_back(Control(name.c_str(), kHudReticle, name.c_str()));
    }
    root.children.push_back(arrows);
    // The grenade warning, hidden until a grenade lies near.
    gd::HudLayoutControl grenadeWarning = Control("grenade_direction", kHudReticle, "grenade_direction");
    grenadeWarning.visibleAtStart = false;
    root.children.push_back(grenadeWarning);
    // The hit mark shows only while a shot of the player's has hit.
    gd::HudLayoutControl mark = Control("hit_success_x", kHudReticle, "hit_success_x");
    mark.visibleAtStart = false;
    root.children.push_back(mark);
    // The lock-on marker: a clickable control the HUD moves onto the locked target; off until
    // a lock-on weapon is in hand.
    gd::HudLayoutControl lockOn = Control("weapon_lock_on", kHudReticle, "weapon_lock_on");
    lockOn.type = 9;
    lockOn.visibleAtStart = false;
    lockOn.activeAtStart = false;
    root.children.push_back(lockOn);
    root.children.push_back(Control("flash_overlay", {0, 0}, "flash_overlay"));
    AddKillChainControls(root, killChainMachine);
    AddSightControl(root, sightMachine);
    AddDebugControl(root, debugMachine);
    AddCrouchAndSprintControls(root, crouchMachine, leftHanded);
    AddPerkControl(root, perkMachine);
    AddGrenadeControl(root, grenadeMachine);
    AddGrenadeCountControl(root);
    AddArmorControl(root);
    AddThrowBackControl(root, throwBackMachine);
    AddMeleeControl(root, meleeMachine);
    // The match's clock, hidden until a timed match runs; its text is the child the HUD writes.
    gd::HudLayoutControl timer = Control("Timer", kHudTimer, "timer");
    timer.visibleAtStart = false;
    timer.autoTouchMapping = false;
    gd::HudLayoutControl timerText = Control("TimerText", {0, 0}, "timer.text");
    timerText.autoTouchMapping = false;
    timer.children.push_back(timerText);
    root.children.push_back(timer);
    root.children.push_back(Control("mc_weapons", kHudWeaponStrip, "mc_weapons"));
    // The gunship's display, off until the HUD puts it up. The zoom and the reload bar are the
    // text's, and show with it; the switch inverts the view's colours.
    gd::HudLayoutControl text = Control("AC130_text", kHudGunshipText, "AC130_text");
    text.children = {Control("AC130_zoom", kHudGunshipZoomOffset, "AC130_text.zoom"),
                     Control("AC130_reloadingProgress", kHudGunshipReloadOffset, "AC130_text.reload")};
    for (gd::HudLayoutControl& c : text.children)
        c.autoTouchMapping = false;
    gd::HudLayoutControl selector = Control("weapon_selector_AC130", kHudGunshipSelector, "weapon_selector_AC130");
    // Its slots' buttons, placed from the selector's corner; they take part only while it does.
    for (int k = 0; k < 3; ++k) {
        std::string const name = "weapon_selector_AC130_slot" + std::to_string(k);
        std::array<int, 2> const centre = {kHudGunshipSlotWidth * k + kHudGunshipSlotWidth / 2, kHudGunshipSelectorHeight / 2};
        selector.children.push_back(Button(name.c_str(), centre, nullptr, kHudGunshipSlotWidth, kHudGunshipSelectorHeight,
                                           gunMachines[static_cast<std::size_t>(k)]));
    }
    gd::HudLayoutControl invert = Button("AC130_InvertColor", kHudGunshipInvertButton, "AC130_InvertColor",
                                         2 * kHudGunshipInvertHalfSize + 12, 2 * kHudGunshipInvertHalfSize + 12, invertMachine);
    text.autoTouchMapping = false;
    selector.autoTouchMapping = false;
    // They blink by their colour alone: a swelling selector would move its slots under the
    // player's finger.
    selector.blinkScale = 0;
    invert.blinkScale = 0;
    for (gd::HudLayoutControl* c : {&text, &selector, &invert}) {
        c->visibleAtStart = false;
        c->activeAtStart = false;
        root.children.push_back(*c);
    }
    // The turret's exit and heat gauge, off until the player mounts one.
    gd::HudLayoutControl exitTurret = Button("ExitTurret", kHudExitTurretButton, "exit_turret", 2 * kHudExitTurretHalfSize + 12,
                                             2 * kHudExitTurretHalfSize + 12, exitTurretMachine);
    gd::HudLayoutControl heat = Control("turret_heat", kHudHeatGauge, "turret_heat");
    for (gd::HudLayoutControl* c : {&exitTurret, &heat}) {
        c->visibleAtStart = false;
        c->activeAtStart = false;
        root.children.push_back(*c);
    }
    AddConsoleControls(root, useMachine);
    AddObjectiveControl(root, objectiveMachine);
    AddLookPadControl(root, lookPadMachine);
    AddDragQteControl(root, dragQteMachine);
    AddWeaponRackControls(root, rackMachines);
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
    std::array<int, 3> gunMachines{};
    for (std::size_t k = 0; k < gunMachines.size(); ++k)
        gunMachines[k] = id(kHudGunshipSlotMachineFiles[k]);
    std::array<int, 3> rackMachines{};
    for (std::size_t k = 0; k < rackMachines.size(); ++k)
        rackMachines[k] = id(kHudWeaponRackMachineFiles[k]);
    return {// One layout for each hand.
            {kHudLayoutListFile, gd::HudLayoutListFile({id(kHudLayoutFile)}, {id(kHudLeftLayoutFile)})},
            {kHudMovieFile, HudMovie()},
            {kHudLayoutFile, Layout(id(kHudFireMachineFile), id(kHudReloadMachineFile), id(kHudPauseMachineFile),
                                    id(kHudExitTurretMachineFile), id(kHudKillChainMachineFile), id(kHudSightMachineFile),
                                    id(kHudDebugMachineFile), id(kHudCrouchMachineFile), id(kHudPerkMachineFile), false,
                                    id(kHudGrenadeMachineFile), id(kHudGunshipInvertMachineFile), gunMachines,
                                    id(kHudUseMachineFile), id(kHudThrowBackMachineFile),
                                    id(kHudObjectiveMachineFile), id(kHudMeleeMachineFile), id(kHudLookPadMachineFile),
                                    id(kHudDragQteMachineFile), rackMachines)},
            {kHudLeftLayoutFile, Layout(id(kHudFireMachineFile), id(kHudReloadMachineFile), id(kHudPauseMachineFile),
                                        id(kHudExitTurretMachineFile), id(kHudKillChainMachineFile), id(kHudSightMachineFile),
                                        id(kHudDebugMachineFile), id(kHudCrouchMachineFile), id(kHudPerkMachineFile), true,
                                        id(kHudGrenadeMachineFile), id(kHudGunshipInvertMachineFile), gunMachines,
                                        id(kHudUseMachineFile), id(kHudThrowBackMachineFile),
                                        id(kHudObjectiveMachineFile), id(kHudMeleeMachineFile), id(kHudLookPadMachineFile),
                                    id(kHudDragQteMachineFile), rackMachines)},
            // The fire button raises the fire event (0) while pressed, the ammunition panel the
            // reload event (14), the pause button the pause event (30).
            {kHudFireMachineFile, gd::HudButtonMachine(0)},
            {kHudReloadMachineFile, gd::HudButtonMachine(14)},
            {kHudPauseMachineFile, gd::HudButtonMachine(30)},
            // The turret's exit raises the leave-turret event (11).
            {kHudExitTurretMachineFile, gd::HudButtonMachine(11)},
            // The iron-sight button raises the sight's toggle (26).
            {kHudSightMachineFile, gd::HudButtonMachine(26)},
            // The debug button raises the debug line's toggle (19).
            {kHudDebugMachineFile, gd::HudButtonMachine(19)},
            // The crouch button raises the crouch toggle (3).
            {kHudCrouchMachineFile, gd::HudButtonMachine(3)},
            // The perk button raises the perk's event (37).
            {kHudPerkMachineFile, gd::HudButtonMachine(37)},
            // The grenade button raises the grenade's event (20).
            {kHudGrenadeMachineFile, gd::HudButtonMachine(20)},
            // The use button and the quick-time event's prompt raise the interaction event (34).
            {kHudUseMachineFile, gd::HudButtonMachine(34)},
            // The throw-back button raises the throw-back's event (23).
            {kHudThrowBackMachineFile, gd::HudButtonMachine(23)},
            // The objective panel puts the objective away (32).
            {kHudObjectiveMachineFile, gd::HudButtonMachine(32)},
            // The melee button raises the strike's event (10).
            {kHudMeleeMachineFile, gd::HudButtonMachine(10)},
            {kHudLookPadMachineFile, LookPadMachine()},
            // The gunship's colours' switch raises the inversion's event (41).
            {kHudGunshipInvertMachineFile, gd::HudButtonMachine(41)},
            // The gunship selector's slots raise the events that take its guns (38 to 40).
            {kHudGunshipSlotMachineFiles[0], gd::HudButtonMachine(38)},
            {kHudGunshipSlotMachineFiles[1], gd::HudButtonMachine(39)},
            {kHudGunshipSlotMachineFiles[2], gd::HudButtonMachine(40)},

            // The kill-chain strip uses (35) or cycles (36) the kill chain held.
            {kHudKillChainMachineFile, KillChainMachine()},
            // The drag quick-time event's slider raises the interaction event (34).
            {kHudDragQteMachineFile, DragQteMachine()},
            // The weapon rack's buttons raise the events that pick its weapons (6 to 8).
            {kHudWeaponRackMachineFiles[0], gd::HudButtonMachine(6)},
            {kHudWeaponRackMachineFiles[1], gd::HudButtonMachine(7)},
            {kHudWeaponRackMachineFiles[2], gd::HudButtonMachine(8)}};
}

} // namespace vntools::sample
