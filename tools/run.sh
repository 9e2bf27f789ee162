#!/usr/bin/env bash
# Sets up, builds and starts the stand-in host `sonavel` with the Kettova workbench module.
# With no display it runs a headless demonstration under Xvfb instead and saves a screenshot.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# Only what runs: the host program and the module it loads (the tests are built by
# tools/test.sh).
"$top/tools/setup.sh" "$top/build" --target sonavel
bin=$top/build/bin/sonavel
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
picture=${KETTOVA_SCREENSHOT:-$top/build/kettova-workbench.png}
config=$(mktemp -d)/sonavel.cfg
echo "No display: opening examples/chord.ny in the workbench under Xvfb and running it."
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" --config "$config" \
  --demo-screenshot "$picture" --demo-script "$top/examples/chord.ny" \
  --demo-expect "$top/examples/chord.out" "$@"
