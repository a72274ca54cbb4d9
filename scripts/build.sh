#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, RelWithDebInfo), the benchmarks with it: the tests
# run each once at a small size. Options given (-D...) configure a new build folder and are
# applied to one that exists as well.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DJXC_BUILD_BENCH=ON "$@"
elif [ $# -gt 0 ]; then
    cmake -S . -B build "$@"
fi
cmake --build build -j "$(nproc)"
