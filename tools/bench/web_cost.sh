#!/usr/bin/env bash
# The web page's cost beside react-snowfall's at the same flake count, in
# headless Chromium on SwiftShader, in one command that prints the table
# (tools/bench/web_cost.mjs measures). It builds the web preset, installs the
# browser test's pinned puppeteer-core (web/test), and installs the peer from
# npm into a scratch folder that it bundles and serves and then deletes:
# nothing of the peer reaches the page or the tree.
#
#   tools/bench/web_cost.sh [--flakes N] [--no-build] [web_cost.mjs options]
#     --flakes N   react-snowfall's snowflakeCount (1150: about what the
#                  page's defaults hold on a 16:9 screen, 1149)
#     --no-build   use build/web/site as built
# web_cost.mjs's options: --size WxH (1280x720), --rounds N (3), --seconds N
# (20), --warm-up N (3), --heap-seconds N (120).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
flakes=1150
build=1
pass=()
while [ $# -gt 0 ]; do
  case $1 in
    --flakes) flakes=$2; shift 2 ;;
    --no-build) build=0; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) pass+=("$1" "${2:-}"); shift 2 ;;
  esac
done
case $flakes in '' | *[!0-9]*) echo "web_cost.sh: --flakes takes a number" >&2; exit 2 ;; esac

export NODE_PATH=/usr/share/nodejs
if [ "$build" = 1 ]; then
  cmake --preset web >/dev/null && cmake --build --preset web -j "${FROSTEL_JOBS:-3}" >/dev/null
fi
[ -f build/web/site/index.html ] || { echo "web_cost.sh: no build/web/site (build the web preset)" >&2; exit 1; }
(cd web/test && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(
  cd "$scratch"
  npm init -y >/dev/null
  npm install --no-audit --no-fund --loglevel=error react@18 react-dom@18 react-snowfall esbuild >/dev/null
  cat >entry.js <<'JS'
import React from 'react';
import { createRoot } from 'react-dom/client';
import Snowfall from 'react-snowfall';
const flakes = Number(new URLSearchParams(location.search).get('flakes')) || FLAKES;
createRoot(document.getElementById('root')).render(
  React.createElement('div', { style: { position: 'fixed', inset: 0, background: '#000' } },
    React.createElement(Snowfall, { snowflakeCount: flakes })));
JS
  mkdir site
  npx esbuild entry.js --bundle --minify --log-level=error --define:FLAKES="$flakes" \
    --define:process.env.NODE_ENV='"production"' --outfile=site/peer.js
  cat >site/index.html <<'HTML'
<!doctype html>
<html><head><meta charset="utf-8"><title>react-snowfall</title>
<style>html, body { margin: 0; height: 100%; background: #000; }</style></head>
<body><div id="root"></div><script src="peer.js"></script></body></html>
HTML
  printf '<!doctype html>\n<html><head><meta charset="utf-8"><title>empty</title></head><body></body></html>\n' \
    >site/empty.html
  echo "react-snowfall $(node -p "require('./node_modules/react-snowfall/package.json').version"), $flakes flakes" >&2
)
FROSTEL_PEER_FLAKES=$flakes node tools/bench/web_cost.mjs --site "$root/build/web/site" --peer "$scratch/site" "${pass[@]}"
