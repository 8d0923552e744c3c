#!/usr/bin/env bash
# Builds the program, lays out its sandbox and starts it. With DISPLAY set it opens a window;
# without one it renders headless. Ctrl-C (or closing the window) stops it.
#   VN_JOBS     parallel build jobs (default: every core)
#   VN_SANDBOX  the sandbox root (default: ./sandbox)
#   VN_ONLINE   1: also start the project's player service and lobby server on 127.0.0.1 for the
#               game's Online menus (stopped with the game); their data stays in the sandbox
#               (online/players.db). The first time, on a terminal, it asks for an account.
#   VN_PLAYER_SERVICE  HOST:PORT of the player service (default 127.0.0.1:8780)
#   VN_STORE    1: also start the project's store service on 127.0.0.1 (stopped with the game):
#               discovery on VN_STORE_PORT (default 20000), the catalogue over TLS with a
#               certificate made once in the sandbox (store/), which the game is told to trust
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# A unity build, like the test builds: batches of sources, one translation unit a batch.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVN_BUILD_TESTS=OFF \
      -DVN_UNITY_BUILD=ON > /dev/null
# Only what this script runs: the program and the two data writers.
targets=(vexmoor vnlsdb vnsampledata)
online="${VN_ONLINE:-0}"
if [ "$online" = 1 ]; then
  targets+=(vnplayerservice vnlobbyserver)
fi
store="${VN_STORE:-0}"
if [ "$store" = 1 ]; then
  targets+=(vnstoreservice)
fi
echo "run: building ${targets[*]} into build/release (the first build takes a while)"
log=build/release/build.log
start=$SECONDS
tty=0
if [ -t 1 ]; then tty=1; fi
# Ninja's "[N/M]" lines become one progress line (rewritten in place on a terminal, a line per
# tenth otherwise); the whole output stays in the log and is shown when the build fails.
# (pipefail: the build's own status decides).
progress() {
  local line n m pct next=0
  while IFS= read -r line; do
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    n=${BASH_REMATCH[1]}; m=${BASH_REMATCH[2]}; pct=$(( 100 * n / m ))
    if [ "$tty" = 1 ]; then
      printf '\rrun: building: step %d of %d (%d%%)' "$n" "$m" "$pct"
    elif [ "$pct" -ge "$next" ]; then
      printf 'run: building: step %d of %d (%d%%)\n' "$n" "$m" "$pct"
      next=$(( pct - pct % 10 + 10 ))
    fi
  done
  if [ "$tty" = 1 ]; then echo; fi
}
if ! cmake --build build/release -j "${VN_JOBS:-$(nproc)}" --target "${targets[@]}" 2>&1 \
    | tee "$log" | progress; then
  echo "run: the build failed (log: $log):"
  grep -E -A8 'error:' "$log" | head -n 100 || tail -n 40 "$log"
  exit 1
fi
took=$((SECONDS - start))
echo "run: built in $((took / 60))m$((took % 60))s; starting the program"

# The player service and the lobby server on loopback, for as long as the game runs: the lobby
# on a port the system chooses (the service names it to the game), the service where the game
# looks for it.
online_pids=()
stop_online() {
  local pid
  for pid in "${online_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
start_online() {
  local folder="$1/online" service="${VN_PLAYER_SERVICE:-127.0.0.1:8780}" line lobby_port
  local tools=build/release/tools
  mkdir -p "$folder"
  if [ ! -e "$folder/players.db" ] && [ -t 0 ]; then
    local name password
    echo "run: a new account for the Online menus (1 to 15 letters, digits, '.' or '_')"
    read -r -p "run: name: " name
    read -r -s -p "run: password: " password
    echo
    # Through standard input: a password never stands on a command line.
    printf '%s\n' "$password" | "$tools/playerservice/vnplayerservice" --db "$folder/players.db" --add-user "$name" \
      || echo "run: no account made; the Online menus will refuse the login"
    unset password
  fi
  trap stop_online EXIT
  exec {lobby_out}< <(exec "$tools/lobbyserver/vnlobbyserver" --port 0 --seconds 604800 --players "$folder/players.db")
  online_pids+=($!)
  read -r -t 30 line <&"$lobby_out" || true
  lobby_port="${line##*:}"
  lobby_port="${lobby_port%% *}"
  "$tools/playerservice/vnplayerservice" --db "$folder/players.db" --port "${service##*:}" --seconds 604800 \
    --lobby "127.0.0.1:$lobby_port" > "$folder/service.log" 2>&1 &
  online_pids+=($!)
  export VN_PLAYER_SERVICE="$service"
  # The usage events (a match's summary among them) go to the player service, which keeps them.
  export VN_TRACKING_SERVICE="$service"
  echo "run: the player service at $service, the lobby server at 127.0.0.1:$lobby_port"
}

# The store service on loopback for as long as the game runs: discovery where the game looks
# for it, its certificate (made at its first run) trusted by the game.
start_store() {
  local folder="$1/store" port="${VN_STORE_PORT:-20000}" line
  mkdir -p "$folder"
  trap stop_online EXIT
  exec {store_out}< <(exec build/release/tools/storeservice/vnstoreservice --port "$port" --seconds 604800 \
    --cert "$folder/store-cert.pem" --key "$folder/store-key.pem" 2> "$folder/service.log")
  online_pids+=($!)
  if ! read -r -t 30 line <&"$store_out"; then
    echo "run: the store service did not start (log: $folder/service.log); the store uses its shipped catalogue"
    return
  fi
  # The port it took (VN_STORE_PORT=0 lets the system choose).
  port="${line#*discovery on 127.0.0.1:}"
  port="${port%%,*}"
  export VN_STORE_SERVICE="127.0.0.1:$port" VN_STORE_TRUST="$folder/store-cert.pem"
  echo "run: the store service at 127.0.0.1:$port"
}

# The sandbox: <root>/app/native/data is the read-only data folder, <root>/data the home and
# save folder; the program finds the root from HOME.
root="${VN_SANDBOX:-$PWD/sandbox}"
mkdir -p "$root/app/native/data" "$root/data"
if [ -d data ]; then
  cp -r data/. "$root/app/native/data/"
fi
# The effects of the built-in material types and the Flash player's effect, with their shaders,
# made by our own writer.
build/release/tools/lsdb/vnlsdb defaults "$root/app/native/data"
# The game's own data: the resource table, the string tables, the state machine and the sample
# campaign mission with its models, from our own writer.
build/release/tools/sampledata/vnsampledata "$root/app/native/data"

export HOME="$root/data"
if [ "$online" != 1 ] && [ "$store" != 1 ]; then
  exec "$PWD/build/release/src/gameplay/vexmoor" "$@"
fi
if [ "$online" = 1 ]; then
  start_online "$root"
fi
if [ "$store" = 1 ]; then
  start_store "$root"
fi
"$PWD/build/release/src/gameplay/vexmoor" "$@"
