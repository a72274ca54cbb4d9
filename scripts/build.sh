#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, RelWithDebInfo), the benchmarks with it: the tests
# run each once at a small size.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja -DJXC_BUILD_BENCH=ON "$@"
fi
cmake --build build -j "$(nproc)"
