#!/usr/bin/env bash
# Runs browser_test.mjs: installs its one npm package (puppeteer-core, pinned by the lock file)
# when missing, then plays the site. Usage: run.sh SERVER SITE OUT
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
server=${1:?usage: run.sh SERVER SITE OUT}
site=${2:?usage: run.sh SERVER SITE OUT}
out=${3:?usage: run.sh SERVER SITE OUT}
if [ ! -f "$site/tinktink.wasm" ]; then
  echo "web test: $site holds no browser build; make web builds it (make test does)" >&2
  exit 1
fi
# node_modules/.installed-lock is the lock file the folder was installed from.
if ! cmp -s "$here/package-lock.json" "$here/node_modules/.installed-lock" 2>/dev/null; then
  # Fetches only from the npm registry, and never a browser: the test drives the system's.
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) >&2
  cp "$here/package-lock.json" "$here/node_modules/.installed-lock"
fi
exec node "$here/browser_test.mjs" "$server" "$site" "$out"
