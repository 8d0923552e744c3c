#pragma once
// The sample's in-game HUD: the layout list (resource 11205) naming one layout for both hands,
// the layout (a root "HUD" with the objective target's health bar, the crosshair, the fire
// button, the ammunition panel, the pause button, the radar, the two thumbsticks, the
// launcher's lock-on marker and the iron-sight button) and the
// HUD movie (resource 11219): its screen
// "menu_newHUD" holds the clips the layout's controls drive, "menu_always_visible" the game's mark. Positions are HUD units (the
// 960 x 640 reference screen; the movie's stage is the same size).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vntools::sample {

inline constexpr int kHudLayoutListId = 11205;
inline constexpr int kHudMovieId = 11219;
// The files' names in the data folder: the list and the movie sit at their fixed ids; the
// layout and the fire button's state machine anywhere.
inline constexpr char const* kHudLayoutListFile = "bd_hud.list";
inline constexpr char const* kHudMovieFile = "bf_hud.swf";
inline constexpr char const* kHudLayoutFile = "hud_layout.bin";
// The left-handed layout: the same with the sticks' places swapped (the left thumb turns the
// view, the right one walks).
inline constexpr char const* kHudLeftLayoutFile = "hud_layout_left.bin";
inline constexpr char const* kHudFireMachineFile = "hud_fire.sm";
inline constexpr char const* kHudReloadMachineFile = "hud_reload.sm";
inline constexpr char const* kHudPauseMachineFile = "hud_pause.sm";
inline constexpr char const* kHudExitTurretMachineFile = "hud_exitturret.sm";
// The kill-chain strip's machine: a tap uses the kill chain shown on it, a swipe picks another.
inline constexpr char const* kHudKillChainMachineFile = "hud_killchain.sm";
// The iron-sight button's machine: a tap toggles the sight.
inline constexpr char const* kHudSightMachineFile = "hud_sight.sm";
// The debug button's machine: a tap switches the debug line on or off.
inline constexpr char const* kHudDebugMachineFile = "hud_debug.sm";
// The crouch button's machine: a tap crouches or stands the player.
inline constexpr char const* kHudCrouchMachineFile = "hud_crouch.sm";
// The perk button's machine: a tap uses the perk (a match) or fires the detonator.
inline constexpr char const* kHudPerkMachineFile = "hud_perk.sm";
// The grenade button's machine: a tap throws a grenade of the kind shown.
inline constexpr char const* kHudGrenadeMachineFile = "hud_grenade.sm";
// The throw-back button's machine: a tap throws back the grenade lying by the player.
inline constexpr char const* kHudThrowBackMachineFile = "hud_throwback.sm";
// The melee button's machine: a tap strikes the enemy within reach.
inline constexpr char const* kHudMeleeMachineFile = "hud_melee.sm";
// The look pad's machine: its finger mark shows while a finger is on the pad.
inline constexpr char const* kHudLookPadMachineFile = "hud_lookpad.sm";

using HudColour = std::array<std::uint8_t, 3>;

// The gunship's display, hidden until the HUD puts it up: "GUNSHIP" in white over the top of
// the view ("AC130_text", its centre at kHudGunshipText), and the gunship's weapon selector
// ("weapon_selector_AC130"): a panel of kHudGunshipSelectorColour, three kHudGunshipSlotWidth
// slots wide from kHudGunshipSelector (its top left corner), the slot of the gun in hand (the
// HUD's frame 0, 1 or 2) marked in kHudGunshipMarkColour.
inline constexpr std::array<int, 2> kHudGunshipText = {480, 200};
inline constexpr int kHudGunshipTextWidth = 200;
inline constexpr int kHudGunshipTextHeight = 22;
inline constexpr std::array<int, 2> kHudGunshipSelector = {400, 540};
inline constexpr int kHudGunshipSlotWidth = 60;
inline constexpr int kHudGunshipSelectorHeight = 30;
inline constexpr std::array<std::uint8_t, 3> kHudGunshipSelectorColour = {30, 70, 40};
inline constexpr std::array<std::uint8_t, 3> kHudGunshipMarkColour = {150, 240, 120};
// Each of the selector's slots is a button: a tap on slot k (HUD event 38 + k, its machine
// kHudGunshipSlotMachineFiles[k]) takes the gunship's gun k in hand.
inline constexpr std::array<char const*, 3> kHudGunshipSlotMachineFiles = {"hud_gunship_gun0.sm", "hud_gunship_gun1.sm",
                                                                           "hud_gunship_gun2.sm"};
// The colours' switch ("AC130_InvertColor"): a rimmed square of kHudGunshipInvertColour
// centred at kHudGunshipInvertButton, kHudGunshipInvertHalfSize from its centre to its edge,
// its left half dark; a tap (HUD event 41, its machine kHudGunshipInvertMachineFile) inverts the
// thermal view's colours.
inline constexpr std::array<int, 2> kHudGunshipInvertButton = {640, 555};
inline constexpr int kHudGunshipInvertHalfSize = 22;
inline constexpr std::array<std::uint8_t, 3> kHudGunshipInvertColour = {200, 120, 40};
inline constexpr char const* kHudGunshipInvertMachineFile = "hud_gunship_invert.sm";
// Under "GUNSHIP", kHudGunshipZoomOffset from its centre: the zoom ("AC130_zoom"), three
// kHudGunshipZoomSlotWidth slots of kHudGunshipSelectorColour, the one of the HUD's frame (2
// for the 20 mm, the widest view, to 0 for the 105 mm) marked in kHudGunshipMarkColour; under
// it, kHudGunshipReloadOffset from the text's centre, the reload ("AC130_reloadingProgress"),
// shown while the gun in hand reloads: a bar of kHudGunshipReloadColour as long as the HUD's
// frame in percent of kHudGunshipReloadLength, from the left end of its dark back.
inline constexpr std::array<int, 2> kHudGunshipZoomOffset = {0, 36};
inline constexpr int kHudGunshipZoomSlotWidth = 24;
inline constexpr int kHudGunshipZoomHeight = 16;
inline constexpr std::array<int, 2> kHudGunshipReloadOffset = {0, 64};
inline constexpr int kHudGunshipReloadLength = 160;
inline constexpr int kHudGunshipReloadHalfHeight = 6;
inline constexpr std::array<std::uint8_t, 3> kHudGunshipReloadColour = {240, 220, 60};
inline constexpr std::array<std::uint8_t, 3> kHudGunshipReloadBackColour = {40, 40, 40};

// The health bar of the objective's target: a green bar drawn rightwards from its control's
// position, as long as the target's health, over a dark back of the full length.
inline constexpr std::array<int, 2> kHudHealthBar = {380, 40};
inline constexpr int kHudHealthBarLength = 200;
inline constexpr int kHudHealthBarHalfHeight = 8;
inline constexpr HudColour kHudHealthColour = {40, 200, 60};
inline constexpr HudColour kHudHealthBackColour = {20, 30, 20};
// Every control's shape has a dark rim this wide, so it reads on any wall.
inline constexpr int kHudRim = 3;
inline constexpr HudColour kHudRimColour = {15, 15, 20};
// The fire button: an amber square centred on its control (none of the rooms' walls is near
// it), touched anywhere in its box.
inline constexpr std::array<int, 2> kHudFireButton = {840, 500};
inline constexpr int kHudFireHalfSize = 50;
inline constexpr int kHudFireBox = 120;
inline constexpr HudColour kHudFireColour = {250, 190, 30};
// The crosshair at the centre of the program's 1024 x 600 screen, where the 3D view's centre
// is: a white dot and four white arms, each kHudCrosshairArm long from kHudCrosshairGap off the
// centre. HUD units are the screen's pixels scaled by 640 / 600 from its top left, so on that
// screen the HUD is 1092 units wide and its centre is at 512 x 640 / 600.
inline constexpr std::array<int, 2> kHudReticle = {512 * 640 / 600, 320};
inline constexpr int kHudReticleHalfSize = 2;
inline constexpr int kHudCrosshairGap = 6;
inline constexpr int kHudCrosshairArm = 12;
inline constexpr HudColour kHudReticleColour = {250, 250, 250};
// The ammunition panel ("weapon_selector"): a dark panel under the fire button (clear of the
// arms) showing
// "magazine / reserve" in white over an amber bar as full as the magazine; below a quarter
// it asks for a reload, which a tap on the panel starts.
inline constexpr std::array<int, 2> kHudAmmoPanel = {840, 598};
inline constexpr int kHudAmmoHalfWidth = 80;
inline constexpr int kHudAmmoHalfHeight = 28;
inline constexpr int kHudMagazineBarHeight = 6;
inline constexpr HudColour kHudPanelColour = {25, 30, 40};
inline constexpr HudColour kHudMagazineColour = {250, 190, 30};
inline constexpr int kHudReloadPercent = 25;
// The pause button, top right: a dark square with two white bars; a tap opens the pause menu.
inline constexpr std::array<int, 2> kHudPauseButton = {900, 44};
inline constexpr int kHudPauseHalfSize = 26;
inline constexpr HudColour kHudPauseBarColour = {240, 240, 240};
// The thumbsticks' bases, each reaching this far from its centre: movement low on the left,
// the view's turn on the right above the fire button. Each is drawn as a pale disc with a
// rim, its tip as a brighter knob that follows the finger; a finger put down anywhere on the
// base takes the tip along.
inline constexpr int kHudStickReach = 100;
inline constexpr std::array<int, 2> kHudMoveStick = {180, 460};
inline constexpr std::array<int, 2> kHudCameraStick = {760, 260};
inline constexpr int kHudStickTipRadius = 30;
// A push of a stick counts from this far from its centre on.
inline constexpr int kHudStickDeadZone = 10;
inline constexpr HudColour kHudStickColour = {235, 235, 235};
inline constexpr int kHudStickBaseAlpha = 50;
inline constexpr int kHudStickTipAlpha = 170;
// The radar: a dark square whose top left corner is its control's position; blips inside it
// (enemies red, allies blue) are placed by the HUD over its 80 pixels, the size of its unseen
// "dotsContainer" clip.
inline constexpr std::array<int, 2> kHudRadar = {40, 40};
inline constexpr int kHudRadarSize = 80;
inline constexpr HudColour kHudRadarColour = {10, 40, 30};
inline constexpr HudColour kHudEnemyBlipColour = {230, 30, 30};
inline constexpr HudColour kHudAllyBlipColour = {40, 90, 230};
// The radar's compass ("contour"): a lavender square kHudCompassReach from the radar's centre
// where heading 0 (+z) lies. Its frame f, which the HUD sets to the player's heading in whole
// degrees, shows it f degrees anticlockwise from the top: the radar turns with the player.
inline constexpr int kHudCompassReach = 33;
inline constexpr int kHudCompassHalfSize = 3;
inline constexpr HudColour kHudCompassColour = {180, 160, 240};

// The damage display: the health overlay a dark red band along the screen's edges (the death
// overlay a wider, darker one), the white flash overlay over the whole screen, a red splatter
// at each of the eight directions around the reticle (k x 45 degrees clockwise from up, on an
// ellipse clear of the other controls) and the hit mark, four green dots at the reticle's
// corners. The HUD fades them in and out with their alpha; none shows at the start.
inline constexpr int kHudDamageBand = 16;
inline constexpr int kHudDeathBand = 48;
inline constexpr HudColour kHudDamageColour = {150, 10, 10};
inline constexpr HudColour kHudDeathColour = {70, 0, 0};
inline constexpr HudColour kHudFlashColour = {255, 255, 255};
inline constexpr std::array<int, 2> kHudSplatterReach = {300, 220};
inline constexpr int kHudSplatterHalfSize = 12;
inline constexpr HudColour kHudSplatterColour = {190, 20, 20};
// Each splatter has kHudSplatterLooks looks, its random icons' stages, of which the HUD picks
// one at random as a hit lights it: "stage1" the whole square, "stage2" a streak down it and
// "stage3" a smear across it, the square narrowed to kHudSplatterNarrowPercent of its width or
// of its height.
inline constexpr int kHudSplatterLooks = 3;
inline constexpr int kHudSplatterNarrowPercent = 35;
inline constexpr int kHudHitMarkOffset = 14;
inline constexpr int kHudHitMarkHalfSize = 3;
inline constexpr HudColour kHudHitMarkColour = {60, 230, 60};
// The damage-direction arrows: four red triangles around the crosshair, each turned towards
// an attacker, pointing out at kHudArrowReach from the crosshair; the HUD fades them.
inline constexpr int kHudArrowReach = 90;
inline constexpr int kHudArrowLength = 24;
inline constexpr int kHudArrowHalfWidth = 14;
inline constexpr HudColour kHudArrowColour = {235, 40, 30};
// The grenade warning ("grenade_direction"): while a grenade lies within 1000 units of the
// player, an arrow of its own colour round the crosshair, its tip kHudGrenadeWarningReach out,
// pointing to the grenade's side in eighths of a turn (the HUD plays the direction plus 90 as
// the clip's label, as the damage arrows take theirs). Hidden while there is none.
inline constexpr HudColour kHudGrenadeWarningColour = {250, 160, 20};
inline constexpr int kHudGrenadeWarningReach = 140;
inline constexpr int kHudGrenadeWarningLength = 40;
inline constexpr int kHudGrenadeWarningHalfWidth = 24;
// A match's kill chains: the button that shows while the player holds one (left of the fire
// button), and the message line at the top where the HUD's messages (rewards, kills) are written.
inline constexpr std::array<int, 2> kHudKillChainButton = {700, 560};
inline constexpr int kHudKillChainHalfSize = 32;
inline constexpr HudColour kHudKillChainColour = {60, 200, 230};
// The icon strip on the button ("killchain_icon"): a disc in the middle of the button in the
// colour of the kill chain held (kinds 0 to 5: satellite scan, airstrike, turret, helicopter,
// bomber, nuke), none while the player holds none.
inline constexpr int kHudKillChainIconRadius = 18;
// A finger on the button moved sideways this far (HUD units) swipes to the next kind held:
// leftwards the next one up, rightwards the one before. The strip slides over kHudKillChainSwipeRange.
inline constexpr int kHudKillChainSwipe = 24;
inline constexpr int kHudKillChainSwipeRange = 60;
inline constexpr HudColour kHudKillChainIconColour[6] = {{245, 245, 250}, {240, 150, 30}, {90, 200, 60},
                                                         {150, 90, 220}, {40, 60, 110}, {230, 40, 40}};
inline constexpr std::array<int, 2> kHudMessageLine = {180, 76};
inline constexpr int kHudMessageWidth = 660;
inline constexpr int kHudMessageHeight = 22;
// The kill feed's own line, as wide and high as the message line, under the match clock: the
// killer's and the victim's names in their colours with " > " between them.
inline constexpr std::array<int, 2> kHudKillLine = {180, 150};
// The match's score under the kill feed, "first - second": in a team match the player's side's
// first, in a match of each for himself the leader's.
inline constexpr std::array<int, 2> kHudScoreLine = {380, 180};
inline constexpr int kHudScoreWidth = 200;
inline constexpr int kHudScoreHeight = 20;
// Each of the three queues (kill feed, game events, rewards) holds its line for
// kHudMessageShowMs: then the movie frees its queue for the next message and empties the line,
// unless (on the line the game events and rewards share) another queue has written over it since.
inline constexpr int kHudMessageShowMs = 4000;
// The lock-on marker of the launcher ("weapon_lock_on"): a magenta square frame with the
// target's distance in white under it. With the launcher in hand it waits round the crosshair
// (hidden in iron sight); once the HUD has locked a target it stands on the target's feet.
inline constexpr int kHudLockOnHalfSize = 26;
inline constexpr int kHudLockOnThickness = 5;
inline constexpr HudColour kHudLockOnColour = {235, 30, 225};
// The weapon strip ("mc_weapons"): a mark of kHudExtendedMagColour over the ammunition
// panel's right end while the weapon in hand has its extended magazine (the strip's
// "setExtendedMag"; the single-player store sells it). Its "setWeapons" shows nothing.
inline constexpr std::array<int, 2> kHudWeaponStrip = {872, 556};
inline constexpr std::array<int, 2> kHudExtendedMagSize = {40, 10};
inline constexpr HudColour kHudExtendedMagColour = {240, 240, 110};
// The match's name tags (the screen "ALLIESNAME" at the movie's root): nine tags
// "allyNameMulti1" to "allyNameMulti9", each the player's name ("text_name") after his rank's
// icon, a square of kHudPlayerIconSize in kHudPlayerIconColour that the tag's
// "setHUDPlayerIcon" shows. The HUD puts a tag over a player it labels.
inline constexpr int kHudNameTags = 9;
inline constexpr int kHudPlayerIconSize = 14;
inline constexpr HudColour kHudPlayerIconColour = {255, 120, 200};
// Among them the objective's marker ("displayTarget0"): a square of kHudObjectiveMarkerSize
// in kHudObjectiveMarkerColour centred on the clip's place, which the HUD puts over the current
// objective's tagged object while the objective is to be done.
inline constexpr int kHudObjectiveMarkerSize = 16;
inline constexpr HudColour kHudObjectiveMarkerColour = {150, 250, 60};
// The single-player hint overlay (the screen "HUD" at the movie's root, its "mc_hint" with
// "text_hint"): a blue panel under the message line with the hint in white, unseen until the
// HUD plays its "show" and again after its "hide".
inline constexpr std::array<int, 4> kHudHintPanel = {200, 112, 620, 162};
inline constexpr HudColour kHudHintColour = {30, 70, 150};
// Its objective panel ("mc_objective", a dark green strip low at the left, in at its "show") under
// the current objective's text ("text_objective", white): the HUD shows it as an objective
// becomes current; a tap on it puts it away.
inline constexpr std::array<int, 4> kHudObjectivePanel = {20, 592, 380, 628};
inline constexpr HudColour kHudObjectiveColour = {20, 90, 60};
// A tap on the panel puts the objective away until the next one.
inline constexpr char const* kHudObjectiveMachineFile = "hud_objective.sm";
// Its checkpoint notice ("mc_checkpointSaved"): "CHECKPOINT SAVED" in white on a green strip
// between the health bar and the message line, unseen until the HUD plays its "show" as a
// checkpoint is saved (not the level's start), then shown for kHudCheckpointShowMs.
inline constexpr std::array<int, 4> kHudCheckpointNotice = {400, 52, 560, 72};
inline constexpr HudColour kHudCheckpointColour = {50, 140, 100};
inline constexpr int kHudCheckpointShowMs = 3000;
// The radio dialog (the screen "DIALOG" at the movie's root, its face clip "mc_dialog"): a dark
// violet panel low in the middle, the speaker's face at its left (one coloured square a face,
// the clip's frame the face's number), his name ("text_charName") and the line
// ("text_dialog") in white beside it; unseen until the HUD plays its "show" and again after its
// "hide".
inline constexpr std::array<int, 4> kHudDialogPanel = {300, 470, 660, 530};
inline constexpr HudColour kHudDialogColour = {70, 30, 90};
inline constexpr int kHudDialogFaces = 2;
inline constexpr std::array<int, 4> kHudDialogFace = {308, 478, 352, 522};
inline constexpr std::array<HudColour, kHudDialogFaces> kHudDialogFaceColours = {{{230, 160, 60}, {60, 200, 190}}};
inline constexpr std::array<int, 2> kHudDialogName = {360, 473};
inline constexpr std::array<int, 2> kHudDialogLine = {360, 497};
inline constexpr int kHudDialogTextWidth = 292;
// The turret's display: the exit button ("ExitTurret", a violet square labelled "EXIT" left of
// the fire button, raising the leave-turret event) and the heat gauge ("turret_heat", a dark
// bar above the fire button that fills orange as the gun heats). Both show only while the
// player is on a turret; the ammunition panel's count, bar and hint hide meanwhile.
inline constexpr std::array<int, 2> kHudExitTurretButton = {690, 440};
inline constexpr int kHudExitTurretHalfSize = 30;
inline constexpr HudColour kHudExitTurretColour = {150, 80, 220};
inline constexpr std::array<int, 2> kHudHeatGauge = {760, 400};
inline constexpr int kHudHeatGaugeLength = 160;
inline constexpr int kHudHeatGaugeHalfHeight = 9;
inline constexpr HudColour kHudHeatBackColour = {40, 20, 10};
inline constexpr HudColour kHudHeatColour = {250, 110, 20};
// The iron-sight button ("iron_sight"), under the pause button: a teal square with a dark
// frame in it; a tap raises the iron-sight toggle (event 26).
inline constexpr std::array<int, 2> kHudSightButton = {900, 130};
inline constexpr int kHudSightHalfSize = 28;
inline constexpr int kHudSightMarkHalfSize = 14;
inline constexpr HudColour kHudSightColour = {50, 160, 150};
// The debug button ("debug_info"), left of the pause button: a mauve square with a dark bar
// across it; a tap raises the debug-information toggle (event 19), which draws the frame's
// figures in a line across the top of the screen.
inline constexpr std::array<int, 2> kHudDebugButton = {830, 44};
inline constexpr int kHudDebugHalfSize = 20;
inline constexpr HudColour kHudDebugColour = {150, 110, 140};
// The crouch button ("crouch"), under the iron-sight button: an ochre square with a low bar in
// it; a tap raises the crouch toggle (event 3), which crouches a standing player and stands a
// crouched one.
inline constexpr std::array<int, 2> kHudCrouchButton = {900, 220};
inline constexpr int kHudCrouchHalfSize = 28;
inline constexpr HudColour kHudCrouchColour = {190, 130, 50};
// The sprint stick ("sprint"), a small stick above the movement stick (for the left hand, above
// the movement stick on the right): a finger held on it sprints, and sliding it turns the view
// as the camera stick does.
inline constexpr int kHudSprintReach = 40;
inline constexpr std::array<int, 2> kHudSprintStick = {180, 260};
inline constexpr std::array<int, 2> kHudLeftSprintStick = {760, 110};
// The perk button ("perk"), under the crouch button: a crimson square with a light mark in it,
// shown in a match once the player has his loadout; a tap (event 37) puts his perk's gadget
// down where he stands.
inline constexpr std::array<int, 2> kHudPerkButton = {900, 310};
inline constexpr int kHudPerkHalfSize = 28;
inline constexpr HudColour kHudPerkColour = {170, 40, 90};
// The grenade button ("grenade_sel"), at the left edge beside the movement stick: a rimmed olive
// square with the grenade's dark disc in it; a tap (event 20) throws a grenade of the kind it
// shows along the player's view, when he has one. Its frame is the kind (one frame: the first
// kind's).
inline constexpr std::array<int, 2> kHudGrenadeButton = {50, 400};
inline constexpr int kHudGrenadeHalfSize = 28;
inline constexpr int kHudGrenadeDiscRadius = 12;
inline constexpr HudColour kHudGrenadeColour = {110, 130, 40};
// The grenade counter ("num_grenades", its clip "grenade_count"), under the grenade button: the
// HUD's text in white, the grenades of the kind in hand and, once the store has sold some,
// " + " the grenades bought ("0 + 3"). Its top left corner, width and height.
inline constexpr std::array<int, 2> kHudGrenadeCount = {10, 434};
// The melee button ("MeleeBack"), left of the fire button: a rimmed steel-blue square with a
// light bar across it, shown only while an enemy the player may strike stands within his reach
// in front of him; a tap (event 10) strikes him.
inline constexpr std::array<int, 2> kHudMeleeButton = {700, 360};
inline constexpr int kHudMeleeHalfSize = 28;
inline constexpr HudColour kHudMeleeColour = {60, 150, 200};
// The look pad ("look_pad", in the second camera stick "Thumbstick_camera2"): the free stretch
// above the crosshair (left, top, right, bottom), where a swipe turns the view by the finger's
// speed, averaged over kHudLookPadHistory + 1 frames. Its sensitivity runs from the least to the
// most (percent of a HUD unit a frame) with the options' camera speed. While a finger is on it,
// the finger mark ("look_pad_finger"), an aqua disc, stands under it.
inline constexpr std::array<int, 4> kHudLookPad = {420, 120, 640, 270};
inline constexpr int kHudLookPadHistory = 3;
inline constexpr int kHudLookPadLeastSensitivity = 2, kHudLookPadMostSensitivity = 8;
inline constexpr int kHudLookPadFingerRadius = 16;
inline constexpr HudColour kHudLookPadFingerColour = {140, 240, 230};
// The ammunition panel drifts against the look (the HUD's sway: 15 HUD units against a full
// turn's input), by this percent of it, and comes back once the view stands.
inline constexpr int kHudAmmoPanelSway = 50;
// The single-player bar ("topHealthBar", on the screen "menu_ProgressBar", under the crosshair),
// which level scripts start for a timed task: a dark back filled in kHudTaskBarColour from its
// left as far as the percentage the HUD writes into the clip's "TimeBarValue"; its caption
// ("Text", fields "lbl" and "lbl_shadow") above it. Hidden until a script starts it; at "hide"
// it goes.
inline constexpr std::array<int, 2> kHudTaskBar = {360, 420};
inline constexpr int kHudTaskBarLength = 240;
inline constexpr int kHudTaskBarHalfHeight = 8;
inline constexpr int kHudTaskCaptionHeight = 22;
inline constexpr HudColour kHudTaskBarColour = {120, 230, 60};
inline constexpr HudColour kHudTaskBarBackColour = {20, 40, 20};
inline constexpr int kHudGrenadeCountWidth = 80;
inline constexpr int kHudGrenadeCountHeight = 16;
// The armour gauge ("armor"), right of the radar: empty until the player wears armour, then
// "ARMOUR" and the worn armour's strength in percent in white over a bar of kHudArmorColour as
// long as that percent of kHudArmorBarLength (its left end kHudArmorBarY under the gauge's top
// left corner); once it is spent, "ARMOUR WAIT" and how far the wait for the next one has come,
// without the bar.
inline constexpr std::array<int, 2> kHudArmorGauge = {136, 40};
inline constexpr int kHudArmorGaugeWidth = 200;
inline constexpr int kHudArmorGaugeHeight = 18;
inline constexpr int kHudArmorBarY = 28;
inline constexpr int kHudArmorBarLength = 120;
inline constexpr int kHudArmorBarHeight = 6;
inline constexpr HudColour kHudArmorColour = {90, 170, 240};
// The throw-back button ("GrenadeThrowback"), under the crosshair: a rimmed rust square
// with the grenade's disc in it, shown while a grenade lies within 500 units of the player.
inline constexpr std::array<int, 2> kHudThrowBackButton = {546, 470};
inline constexpr int kHudThrowBackHalfSize = 28;
inline constexpr HudColour kHudThrowBackColour = {230, 100, 40};
// The sabotage mode's devices ("sabotage_devices"), under the health bar: a dark slot for each
// of the match's four devices, filled in kHudSabotageColour as far as the device's percentage
// that the match overlay's "sabotageSetDevicePercent" gives (0 a destroyed device, 100 one still
// to attack); a slot told -1 (no such device, or none standing) is hidden, as all are until
// then. The overlay keeps each device's percentage as "devicePercent<index>".
inline constexpr std::array<int, 2> kHudSabotageBars = {380, 60};
inline constexpr int kHudSabotageSlots = 4;
inline constexpr int kHudSabotageBarLength = 40;
inline constexpr int kHudSabotageBarGap = 10;
inline constexpr int kHudSabotageBarHalfHeight = 5;
inline constexpr HudColour kHudSabotageColour = {230, 230, 60};
inline constexpr HudColour kHudSabotageBackColour = {40, 40, 20};
// The bomb mode's action gauge ("action_bar"), over the crosshair: its caption (the match's
// "Planting the bomb" or "Defusing the bomb") in white above a dark bar filled in
// kHudActionBarColour from its left as far as the percentage the match overlay's
// "actionProgressBar" gives; told -1 it hides, as it is until then. The overlay keeps what it
// was told last as "actionText" and "actionPercent".
inline constexpr std::array<int, 2> kHudActionBar = {400, 250};
inline constexpr int kHudActionBarLength = 240;
inline constexpr int kHudActionBarHalfHeight = 8;
inline constexpr int kHudActionCaptionHeight = 22;
inline constexpr HudColour kHudActionBarColour = {250, 160, 40};
inline constexpr HudColour kHudActionBarBackColour = {50, 30, 10};
// The bomb mode's mark that the player carries the bomb ("bomb_indicator"), left of the gauge: a
// square of kHudBombMarkColour shown while the match overlay's "bombIndicatorVisibility" says so.
inline constexpr std::array<int, 2> kHudBombMark = {372, 250};
inline constexpr int kHudBombMarkHalfSize = 12;
inline constexpr HudColour kHudBombMarkColour = {230, 90, 30};
// The planted bomb's clock ("bomb_timer"), under the gauge and as long: filled in
// kHudBombClockColour from its left as far as the share of the bomb's time gone that the match
// overlay's "bombDefuseTimerHud" gives; told -1 it hides, as it is until then. The overlay keeps
// the share as "bombTimerPercent".
inline constexpr std::array<int, 2> kHudBombClock = {400, 274};
inline constexpr int kHudBombClockHalfHeight = 4;
inline constexpr HudColour kHudBombClockColour = {210, 40, 40};
// The match's clock ("Timer", its text "TimerText"), under the health bar: the time left while a
// timed match runs (the HUD shows it only then), white text in a box this wide, from its left.
inline constexpr std::array<int, 2> kHudTimer = {440, 112};
inline constexpr int kHudTimerWidth = 80;
inline constexpr int kHudTimerHeight = 20;
// The HUD movie's second screen, "menu_always_visible", which the HUD keeps up in play and while
// the player lies dead (when "menu_newHUD" goes): the game's mark, a plum tag reading "VEXMOOR"
// under the radar, clear of the controls and of the arms.
inline constexpr std::array<int, 2> kHudMark = {100, 190};
inline constexpr std::array<int, 2> kHudMarkHalfSize = {60, 12};
inline constexpr HudColour kHudMarkColour = {120, 40, 110};
// Where splatter k stands (HUD units).
std::array<int, 2> HudSplatterPosition(int k);

// The console's controls in the mission (see kConsoleName in SampleMission.h), both off until
// the HUD brings them in and each raising the interaction event (34) when tapped:
// "ClickableObject", the use button (a rimmed green square marked "USE", left of the crouch
// button) that shows while something the player may use stands in reach ahead of him; and
// "ClickableQTE", the quick-time event's prompt (a rimmed amber square marked "TAP"), which
// stands where the event puts it.
inline constexpr char const* kHudUseMachineFile = "hud_use.sm";
inline constexpr std::array<int, 2> kHudUseButton = {780, 360};
inline constexpr int kHudUseHalfSize = 30;
inline constexpr HudColour kHudUseColour = {60, 190, 90};
inline constexpr int kHudQteHalfSize = 40;
inline constexpr HudColour kHudQteColour = {250, 170, 20};
// "DraggableQTE", the slider of a quick-time event that asks for a drag (layout type 11, on the
// screen that stays up in a cutscene): a rimmed indigo track marked "DRAG" with a rose knob in
// its middle, standing where the event puts it. The knob follows the finger along the track (the
// slider's value, 0 to 100, is its place: kHudDragRange either way of the middle); a finger
// dragged further than kHudDragThreshold in the event's direction raises the interaction event
// (34), which answers the event. The track lies along x: the sample's drag events ask for a
// drag to the right.
inline constexpr char const* kHudDragQteMachineFile = "hud_drag_qte.sm";
inline constexpr int kHudDragThreshold = 100;
inline constexpr int kHudDragRange = 100;
inline constexpr int kHudDragHalfHeight = 18;
inline constexpr int kHudDragKnobHalfSize = 24;
inline constexpr HudColour kHudDragTrackColour = {40, 20, 70};
inline constexpr HudColour kHudDragKnobColour = {250, 60, 140};

// The weapon rack's buttons ("Weapon0" to "Weapon2"), off until a rack brings them in for the
// player standing at it (see kWeaponRackName in SampleMission.h): each a rimmed square of the
// use button's size whose face shows the weapon icon the rack gives it (its animation frame) by
// its colour, kHudWeaponRackIconColours[frame], with kHudWeaponRackIconNames[frame] over it. The
// rack lays them out in a row about the screen's middle, 80 pixels apart, 220 pixels from its
// top. A tap on button k (machine kHudWeaponRackMachineFiles[k]) raises HUD event 6 + k, which
// picks the rack's weapon k.
inline constexpr std::array<char const*, 3> kHudWeaponRackMachineFiles = {"hud_weapon_rack0.sm", "hud_weapon_rack1.sm",
                                                                          "hud_weapon_rack2.sm"};
inline constexpr int kHudWeaponRackHalfSize = kHudUseHalfSize;
inline constexpr int kHudWeaponRackIcons = 8;
// The rifle shows icon 0, the launcher icon 2, the carbine icon 5 (see kRifleIconFrame,
// kLauncherIconFrame and kCarbineIconFrame in SampleMission.h); the icon after a weapon's is its
// empty one.
inline constexpr std::array<HudColour, kHudWeaponRackIcons> kHudWeaponRackIconColours = {
    {{40, 110, 230}, {70, 80, 110}, {215, 105, 35}, {105, 75, 60}, {120, 120, 120}, {225, 200, 30}, {110, 100, 60},
     {120, 120, 120}}};
inline constexpr std::array<char const*, kHudWeaponRackIcons> kHudWeaponRackIconNames = {"RIFLE", "EMPTY", "ROCKETS", "EMPTY", "",
                                                                                         "CARBINE", "EMPTY", ""};

// The HUD's files (short file name, bytes); id gives the resource id of a file of the data set
// by its file name (the layout names the machine, the list the layout by id).
std::vector<std::pair<std::string, std::string>> SampleHudFiles(std::function<int(std::string const&)> const& id);

} // namespace vntools::sample
