#!/usr/bin/env bash
# Fails when an include crosses a layer upwards, so the layers stay as built:
#  - an area of the engine includes only its own level and the levels below it (LEVELS);
#  - the libraries never include the game; the framework, the sound engine and the Flash player
#    include only what they need of the engine (LIBRARY_RULES).
#  - a folder of the game includes only its own level and the levels below it (GAME_LEVELS),
#    apart from the crossings listed in scripts/game-layers-allowed.txt, a list that may only
#    shrink: a crossing that is gone must leave it too.
# A new engine area, or a new top folder of the game, must be given a level here before it builds.
set -uo pipefail
cd "$(dirname "$0")/.."

# The engine's areas, lowest first; areas on one line share a level. The scene's text nodes draw
# through the GUI font interface, and the scene database's construction builds particle systems.
LEVELS=(
  "core io os memory task thread"
  "video irradiance"
  "gui"
  "scene"
  "particles"
  "collada"
  "device"
)

# Known crossings still to lift, as "file -> included area". The attributes in io carry
# textures, lights and colours of the driver.
ALLOWED=(
  "io/CAttributeImpl.cpp -> video"
  "io/CAttributes.cpp -> video"
  "io/CVnfFileSystem.cpp -> video"
  "io/IAttribute.cpp -> video"
  "io/IAttribute.h -> video"
  "io/TextureStrings.cpp -> video"
)

# What a library may include of the engine (areas of LEVELS, or "none"), and which other
# libraries it may include at all. The Flash player draws through the driver and shows a movie
# on a mesh of the 3-D scene through a scene node of its own.
#   library  engine areas up to  other libraries
LIBRARY_RULES=(
  "vnf      none     platform"
  "audex    none     vnf platform"
  "vecta    scene    vnf audex platform"
  "lumora   device   vnf platform"
  "vnwebtools none   vnf platform"
  "online   none     vnf vnwebtools platform"
)

engine=src/libs/lumora
game_dirs=$(find src/gameplay -mindepth 1 -maxdepth 1 -type d -printf '%f\n' 2>/dev/null | paste -sd' ' || true)
libraries=$(find src/libs -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | paste -sd' ')

status=0

# One pass over every include line of the libraries ("file:line:text"); awk reports each
# crossing and fails when there was any.
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' src/libs \
  | awk -v levels="$(printf '%s\n' "${LEVELS[@]}")" \
        -v allowed="$(printf '%s\n' "${ALLOWED[@]}")" \
        -v rules="$(printf '%s\n' "${LIBRARY_RULES[@]}")" \
        -v game="$game_dirs" -v libs="$libraries" -v engine="$engine" '
BEGIN {
  n = split(levels, rows, "\n")
  for (i = 1; i <= n; ++i) {
    m = split(rows[i], names, " ")
    for (j = 1; j <= m; ++j) level[names[j]] = i
  }
  n = split(allowed, rows, "\n")
  for (i = 1; i <= n; ++i) if (rows[i] != "") ok[rows[i]] = 1
  n = split(game, names, " ")
  for (i = 1; i <= n; ++i) gamedir[names[i]] = 1
  n = split(libs, names, " ")
  for (i = 1; i <= n; ++i) library[names[i]] = 1
  n = split(rules, rows, "\n")
  for (i = 1; i <= n; ++i) {
    m = split(rows[i], f, " ")
    if (m < 2) continue
    limit[f[1]] = (f[2] == "none") ? 0 : level[f[2]]
    limitname[f[1]] = f[2]
    for (j = 3; j <= m; ++j) may[f[1] " " f[j]] = 1
  }
  bad = 0
}
function report(message) { print "check-layers: " message > "/dev/stderr"; ++bad }
{
  file = $0; sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
  text = substr(rest, length(line) + 2)
  path = text
  if (!sub(/^[ \t]*#[ \t]*include[ \t]*[<"]/, "", path)) next
  sub(/[>"].*/, "", path)
  if (index(path, "/") == 0) next
  first = path; sub(/\/.*/, "", first)
  split(file, parts, "/")
  lib = parts[3]
  where = file ":" line ": "

  if (first == "gameplay" || (first in gamedir)) { report(where "a library includes the game: " text); next }

  if (lib == "lumora") {
    # The area of the including file, and the area it names (public or private include).
    rel = substr(file, length(engine) + 2)
    if (rel ~ /^src\//) rel = substr(rel, 5)
    else if (rel ~ /^include\/lumora\//) rel = substr(rel, 16)
    else next
    area = rel; sub(/\/.*/, "", area)
    if (!(area in level)) {
      if (!(area in unknown)) report(engine "/" area ": engine area \"" area "\" has no level in scripts/check-layers.sh")
      unknown[area] = 1
      next
    }
    target = path
    if (first == "lumora") sub(/^lumora\//, "", target)
    sub(/\/.*/, "", target)
    if (first != "lumora" && !(first in level)) {
      if ((first in library) && first != lib && !((lib " " first) in may)) report(where "lumora does not include " first ": " text)
      next
    }
    if (!(target in level)) next
    if (level[target] > level[area] && !((rel " -> " target) in ok))
      report(where area " includes " target ", a higher layer: " text)
    next
  }

  if (first == "lumora") {
    target = path; sub(/^lumora\//, "", target); sub(/\/.*/, "", target)
    if (!(lib in limit) || !(target in level) || level[target] > limit[lib])
      report(where lib " may include the engine up to " ((lib in limitname) ? limitname[lib] : "none") " only: " text)
    next
  }
  if ((first in library) && first != lib && !((lib " " first) in may))
    report(where lib " does not include " first ": " text)
}
END {
  if (bad) {
    print "check-layers: " bad " include(s) cross a layer upwards" > "/dev/stderr"
    exit 1
  }
}
' && echo "check-layers: the engine's areas and the libraries include only what is below them" || status=1

# The game's top folders, lowest first; folders on one line share a level. The entry files
# (GameStart, NewApp) stand above them all.
GAME_LEVELS=(
  "Core"
  "Data"
  "Scene Sound Effects StateMachine"
  "World Level AI"
  "Characters Weapons Arms Vehicles"
  "Profiles Multiplayer"
  "Hud Menus Natives"
  "App InGame"
)
game_allowed=scripts/game-layers-allowed.txt

# "file -> folder" for every include of a higher folder, sorted and unique; a folder without a
# level is reported.
game_crossings=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z]+/' src/gameplay \
  | awk -v levels="$(printf '%s\n' "${GAME_LEVELS[@]}")" '
BEGIN {
  n = split(levels, rows, "\n")
  for (i = 1; i <= n; ++i) {
    m = split(rows[i], names, " ")
    for (j = 1; j <= m; ++j) level[names[j]] = i
  }
}
{
  file = $0; sub(/:.*/, "", file)
  rel = substr(file, length("src/gameplay/") + 1)
  if (index(rel, "/") == 0) next
  area = rel; sub(/\/.*/, "", area)
  path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
  target = path; sub(/\/.*/, "", target)
  if (!(area in level)) { print "UNKNOWN " area; next }
  if ((target in level) && level[target] > level[area]) print rel " -> " target
}' | sort -u)

unknown=$(grep '^UNKNOWN ' <<< "$game_crossings" | sort -u | sed 's/^UNKNOWN //')
crossings=$(grep -v '^UNKNOWN ' <<< "$game_crossings" || true)
allowed=$(grep -v -E '^[[:space:]]*(#|$)' "$game_allowed" | sort -u)
new=$(comm -23 <(printf '%s\n' "$crossings" | sed '/^$/d') <(printf '%s\n' "$allowed" | sed '/^$/d'))
gone=$(comm -13 <(printf '%s\n' "$crossings" | sed '/^$/d') <(printf '%s\n' "$allowed" | sed '/^$/d'))
for area in $unknown; do
  echo "check-layers: src/gameplay/$area: game folder \"$area\" has no level in scripts/check-layers.sh" >&2
  status=1
done
if [ -n "$new" ]; then
  echo "check-layers: the game's folders include a higher level:" >&2
  sed 's/^/  /' <<< "$new" >&2
  status=1
fi
if [ -n "$gone" ]; then
  echo "check-layers: crossings gone from the game, to remove from $game_allowed:" >&2
  sed 's/^/  /' <<< "$gone" >&2
  status=1
fi
if [ -z "$unknown$new$gone" ]; then
  echo "check-layers: the game's folders include only what is below them, but for $(grep -c . <<< "$allowed") listed crossings"
fi
exit $status
