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

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

cp -r "$content_src" "$work/content"
# Pictures the content generator has not drawn in this tree get a 1x1 stand-in; pages use none.
for picture in banner_1 banner_2 banner_3 picture_title picture_result ticker_icon; do
  file="$work/content/promo/$picture.png"
  [ -f "$file" ] || printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\xdac\xf8\x7f\xc2\xe8?\0\x07\xbc\x02\xf9\xab\x18\x06{\0\0\0\0IEND\xaeB`\x82' > "$file"
done
# A page that must fail, to prove the check catches console errors at all.
cat > "$work/content/pages/selfcheck-broken.html" <<'PAGE'
<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>broken</title>
<link rel="stylesheet" href="missing.css"/></head><body><p>broken</p></body></html>
PAGE

"$server_bin" --port 0 --content "$work/content" >"$work/out" 2>"$work/err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$work/out" 2>/dev/null && break
  sleep 0.1
done
base=$(sed -n 's/^listening on //p' "$work/out")
[ -n "$base" ] || { echo "server did not start:"; cat "$work/err"; exit 1; }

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
