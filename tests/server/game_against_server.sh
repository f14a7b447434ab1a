#!/usr/bin/env bash
# The desktop game, headless, against a freshly started server: the version check must pass
# (the game reaches its title scene without the update or retry alert) and the game must have
# asked for the server time.
# Usage: game_against_server.sh SERVER_BINARY CONTENT_DIR GAME_BINARY
set -euo pipefail
server_bin=$1
content_src=$2
game_bin=$3

source "$(dirname "${BASH_SOURCE[0]}")/scratchserver.sh"
scratch_content "$content_src"
start_server "$server_bin"

# The settings file is named so that a developer's own settings cannot point the game elsewhere.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict/></plist>\n' >"$work/settings.plist"
# Unpaced, up to the title: the frames do not wait for the clock, only for the server's answers.
# The frame cap (seconds of unpaced frames, far more than a loopback answer takes) ends a run
# whose check never lets it through: the alert waits for a touch.
timeout 120 "$game_bin" --headless --unpaced --fixed-dt --until-scene title --frames 2000000 --seed 1 --server "$base" \
  --settings "$work/settings.plist" --data-dir "$work/data" --report "$work/report.json" \
  >"$work/game.log" 2>&1 || { echo "the game failed:"; cat "$work/game.log"; exit 1; }
# The access log is written in batches: complete once the server has stopped.
stop_server

failed=0
if ! grep -q '"title"' "$work/report.json"; then
  echo "FAIL: the game did not reach its title scene"; failed=1
fi
if grep -Eq 'バージョンアップ|通信不能' "$work/report.json"; then
  echo "FAIL: the version check ended in an alert"; failed=1
fi
grep -q ' GET /v?app 200 ' "$work/err" || { echo "FAIL: the game never asked /v"; failed=1; }
grep -q ' GET /gettime 200 ' "$work/err" || { echo "FAIL: the game never asked /gettime"; failed=1; }
if [ $failed -ne 0 ]; then
  echo "--- report"; cat "$work/report.json"; echo "--- server log"; cat "$work/err"
fi
[ $failed -eq 0 ] && echo "ok   the game passes its version check against the server"
exit $failed
