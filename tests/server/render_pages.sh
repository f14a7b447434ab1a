#!/usr/bin/env bash
# Renders every page of the server in headless Chromium at a phone's viewport and fails on any
# console message (script errors, blocked or missing resources, policy violations) or on a page
# that does not come out as the document it should be.
# Usage: render_pages.sh SERVER_BINARY CONTENT_DIR
set -euo pipefail
server_bin=$1
content_src=$2

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "chromium is not installed (scripts/install-deps installs it)" >&2
  exit 1
fi

source "$(dirname "${BASH_SOURCE[0]}")/scratchserver.sh"
scratch_content "$content_src"
# A page that must fail, to prove the check catches console errors at all.
cat > "$work/content/pages/selfcheck-broken.html" <<'PAGE'
<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>broken</title>
<link rel="stylesheet" href="missing.css"/></head><body><p>broken</p></body></html>
PAGE

start_server "$server_bin"

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --hide-scrollbars --window-size=390,844
       --enable-logging=stderr --v=0)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)

# render NAME → dom in $work/NAME.dom, browser log in $work/NAME.log; prints console lines
render() {
  local name=$1
  timeout 120 "$browser" "${flags[@]}" --user-data-dir="$work/profile-$name" \
    --dump-dom "$base/pages/$name" >"$work/$name.dom" 2>"$work/$name.log" || true
  grep -E 'CONSOLE|Uncaught|Refused to|Failed to load' "$work/$name.log" || true
}

if [ -z "$(render selfcheck-broken.html)" ]; then
  echo "the console check saw nothing on a page with a missing stylesheet; the check is blind" >&2
  cat "$work/selfcheck-broken.html.log" >&2
  exit 1
fi

failed=0
declare -A marker=(
  [news.html]='お知らせ' [help.html]='両替' [terms.html]='利用規約'
  [legal.html]='特定商取引法' [gacha.html]='40.49%' [apps.html]='ほかのアプリ'
  [store.html]='アップデート'
)
for page in "${!marker[@]}"; do
  console=$(render "$page")
  if [ -n "$console" ]; then
    echo "FAIL $page: console messages:"; echo "$console"; failed=1
  elif ! grep -q "${marker[$page]}" "$work/$page.dom"; then
    echo "FAIL $page: the rendered document lacks \"${marker[$page]}\""; failed=1
  elif grep -q 'parsererror' "$work/$page.dom"; then
    echo "FAIL $page: the browser's XML parser rejected it"; failed=1
  else
    echo "ok   $page"
  fi
done
exit $failed
