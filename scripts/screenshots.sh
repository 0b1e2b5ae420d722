#!/usr/bin/env bash
# Pictures of the graph, bar graph and status windows with realistic data, taken on an Xvfb
# display with ImageMagick's import: graph.png, graph-hints.png, status.png, bargraph.png, and a
# year of old log as a whole, its last week and its last hour: graph-year.png, graph-week.png,
# graph-hour.png; the windows made as small as they go: graph-small.png, status-small.png,
# bargraph-small.png; the graph 800 pixels wide with meters on the left axis only,
# graph-narrow-left-only.png; an old log as it opens, graph-old-log-opened.png; and the graph's
# printed page, graph-print.pdf (with graph-print.png); the consumption report of four weeks,
# consumption.png, and its printed pages, consumption-print.pdf (with consumption-print-N.png).
#   scripts/screenshots.sh [output folder]      (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
bash scripts/build.sh
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/views_screenshots "$out"
pdftoppm -r 60 -png -singlefile "$out/graph-print.pdf" "$out/graph-print"
pdftoppm -r 60 -png "$out/consumption-print.pdf" "$out/consumption-print"
ls -l "$out"/*.png "$out"/*.pdf
