#!/usr/bin/env bash
# Sets up, builds and runs every test: logic tests on SQLite and on a throw-away
# PostgreSQL server, windows on Qt's offscreen platform. The build treats warnings as errors,
# also in a build folder made before without.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DJXC_WERROR=ON
eval "$(bash scripts/pg-test-server.sh)"
export QT_QPA_PLATFORM=offscreen
status=0
(cd build && ctest --output-on-failure -j "$(nproc)" --timeout 600) || status=$?
bash scripts/pg-test-server.sh --stop >/dev/null 2>&1 || true
exit $status
