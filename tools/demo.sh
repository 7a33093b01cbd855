#!/usr/bin/env bash
# Installs what is missing, builds the library and the stand-in CAD host, and
# runs the host on the shipped sample assembly.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/tools/deps.sh"
"$here/tools/build.sh" --target ZQ_KS64 zqhost
build="${ZQ_BUILD_DIR:-$here/build}"
exec "$build/bin/zqhost" --doc "$here/data/samples/pendulum/pendulum.a3d" "$build/libs/zq/ZQ_KS64.rtw" "$@"
