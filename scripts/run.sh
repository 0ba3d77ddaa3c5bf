#!/usr/bin/env bash
# Sets up, builds and starts the program on its embedded database. The data folder is
# $SIGNSHOP_DATA (default ~/signshop-data); a new one gets a fresh database first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo
data=${SIGNSHOP_DATA:-$HOME/signshop-data}
[ -e "$data/mzbd.mdb" ] || build/bin/signshop --init --data-dir "$data"
exec build/bin/signshop --data-dir "$data" "$@"
