#!/usr/bin/env bash
# A player's whole loop, twice, from an empty data directory: version check, title, prepare,
# loading, the play, the receipt, retry. Then the documents it saved are read twice: by this
# script, and by a second run of the game, which must find the player exactly where the first
# run left them.
# Usage: two_games.sh SERVER_BINARY CONTENT_DIR GAME_BINARY
set -euo pipefail
server_bin=$1
content_src=$2
game_bin=$3

source "$(dirname "${BASH_SOURCE[0]}")/../server/scratchserver.sh"
scratch_content "$content_src"
start_server "$server_bin"

# An empty settings file, so that a developer's own settings cannot point the game elsewhere.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict/></plist>\n' >"$work/settings.plist"
play() {  # play REPORT ARGS...
  local report=$1
  shift
  timeout 300 "$game_bin" --headless --unpaced --fixed-dt --seed 3 --server "$base" \
    --settings "$work/settings.plist" --data-dir "$work/data" --report "$report" "$@" \
    >"$work/game.log" 2>&1 || { echo "the game failed:"; cat "$work/game.log"; exit 1; }
}
play "$work/played.json" --autoplay --games 2 --frames 40000
play "$work/reread.json" --frames 120

python3 - "$work" <<'PY'
import json, plistlib, sys
work = sys.argv[1]
played = json.load(open(f"{work}/played.json"))
reread = json.load(open(f"{work}/reread.json"))
failures = []
def check(ok, what):
    if not ok:
        failures.append(what)

scenes = played["scenes"]
for name in ["Versioncheck", "title", "Prepare", "Loadinggame", "game", "Resultofgame"]:
    check(name in scenes, f"the loop never entered {name}: {scenes}")
check(scenes.count("Resultofgame") == 2, f"two receipts expected: {scenes}")
games = played["games"]
check(len(games) == 2, f"two games expected, {len(games)} ended")
for game in games:
    check(game["states"][-1] == "State_ended", f"a game did not end: {game['states']}")
    check(game["coins_earned"] >= 0, f"negative coins earned: {game}")

# Every document the game keeps loads, and says what the running game said at its end.
docs = {}
for name in ["u", "e", "se2"]:
    try:
        docs[name] = plistlib.load(open(f"{work}/data/{name}", "rb"))
    except Exception as error:
        failures.append(f"document {name} does not load: {error}")
profile = played["profile"]
if "u" in docs:
    saved = {int(k): v for k, v in docs["u"]["p"].items()}
    for key, name in [(1, "coins"), (2, "candies"), (3, "livesfree"), (4, "livespaid"), (5, "totalscore"), (8, "gamesplayed")]:
        check(saved.get(key) == profile[name], f"saved {name} {saved.get(key)} is not the game's {profile[name]}")
check(profile["gamesplayed"] == 2, f"games played {profile['gamesplayed']}, expected 2")
check(profile["coins"] >= 0, f"negative coins: {profile['coins']}")
# The next run reads the player back exactly as they were left: it plays nothing, and only a
# run that crossed midnight may be given the new day's login bonus.
newday = any(alert["title"] == "ログインボーナス！" for alert in reread["alerts"])
for name, value in profile.items():
    if newday and name in ("coins", "candies", "livesfree", "livespaid"):
        continue
    check(reread["profile"][name] == value, f"{name} read back as {reread['profile'][name]}, left at {value}")

if failures:
    print("\n".join("FAIL: " + f for f in failures))
    sys.exit(1)
print("ok   two whole games from a fresh profile, saved and read back")
PY
