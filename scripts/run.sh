#!/usr/bin/env bash
# Builds the program, lays out its sandbox and starts it. With DISPLAY set it opens a window;
# without one it renders headless. Ctrl-C (or closing the window) stops it.
#   VN_JOBS     parallel build jobs (default: every core)
#   VN_SANDBOX  the sandbox root (default: ./sandbox)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVN_BUILD_TESTS=OFF > /dev/null
echo "run: building the program into build/release (the first build takes a while)"
cmake --build build/release -j "${VN_JOBS:-$(nproc)}"

# The sandbox: <root>/app/native/data is the read-only data folder, <root>/data the home and
# save folder; the program finds the root from HOME.
root="${VN_SANDBOX:-$PWD/sandbox}"
mkdir -p "$root/app/native/data" "$root/data"
if [ -d data ]; then
  cp -r data/. "$root/app/native/data/"
fi
# The effects of the built-in material types, with their shaders, made by our own writer.
build/release/tools/lsdb/vnlsdb defaults "$root/app/native/data"
# The game's own data: the resource table, the string tables, the state machine and the sample
# campaign mission with its models, from our own writer.
build/release/tools/sampledata/vnsampledata "$root/app/native/data"

export HOME="$root/data"
exec "$PWD/build/release/src/gameplay/vexmoor" "$@"
