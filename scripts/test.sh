#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs every test, the PostgreSQL ones included,
# against a private server that is started here and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build} bash scripts/build.sh -DSIGNSHOP_WERROR=ON
pgdir=$(mktemp -d /tmp/signshop-pg.XXXXXX)
trap 'bash "$root/scripts/pg-test-server.sh" stop "$pgdir"; rm -rf "$pgdir"' EXIT
SIGNSHOP_TEST_PG=$(bash "$root/scripts/pg-test-server.sh" start "$pgdir")
export SIGNSHOP_TEST_PG SIGNSHOP_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
