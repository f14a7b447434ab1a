# Sourced by the server's script tests: a tinktink-server on a free loopback port, serving a
# scratch copy of a content folder, stopped and removed when the test exits (a caller that sets
# scratch_keep=DIR before sourcing works in DIR instead, and it is kept).
#   scratch_content CONTENT_DIR   copies the folder to $work/content (1x1 stand-ins for promotion
#                                 pictures the content generator has not drawn in this tree)
#   start_server SERVER_BINARY    starts it on $work/content and sets $base; its stdout and
#                                 stderr (the access log) are $work/out and $work/err
#   stop_server                   stops it, so that its access log is complete
if [ -n "${scratch_keep:-}" ]; then
  work=$scratch_keep
  mkdir -p "$work"
else
  work=$(mktemp -d)
fi
server_pid=
stop_server() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=
}
cleanup() {
  stop_server
  [ -n "${scratch_keep:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

scratch_content() {
  cp -r "$1" "$work/content"
  local picture file
  for picture in banner_1 banner_2 banner_3 picture_title picture_result ticker_icon; do
    file="$work/content/promo/$picture.png"
    [ -f "$file" ] || printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\xdac\xf8\x7f\xc2\xe8?\0\x07\xbc\x02\xf9\xab\x18\x06{\0\0\0\0IEND\xaeB`\x82' > "$file"
  done
}

start_server() {
  "$1" --port 0 --content "$work/content" >"$work/out" 2>"$work/err" &
  server_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening on ' "$work/out" 2>/dev/null && break
    sleep 0.1
  done
  base=$(sed -n 's/^listening on //p' "$work/out")
  [ -n "$base" ] || { echo "server did not start:"; cat "$work/err"; exit 1; }
}
