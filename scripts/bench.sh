#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints what it measured and a last line of ratios.
# Temporary logs (about 100 MB each, 350 MB for the windows run) go to $TMPDIR. The soak
# run takes three minutes, the rounds one, the publishing one two, and the full scans thirteen
# (SCAN_LAST=30 scans 1..30 only, in under two minutes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
echo "== bench_logread (our reader / wc -l)"
build/bin/bench_logread
echo "== bench_report (the consumption report of a year of usage logs / reading them alone)"
build/bin/bench_report
echo "== bench_graph (graph window / reader alone; a pan and a zoom of the year / every point drawn)"
build/bin/bench_graph
echo "== bench_poll (our polling against a libmodbus client)"
build/bin/bench_poll
echo "== bench_rounds (the program's rounds / the floor its meters set; side by side and in turn)"
build/bin/bench_rounds --seconds 15
echo "== bench_soak (40 meters every 200 ms)"
build/bin/bench_soak --seconds 180
echo "== bench_mqtt (40 meters every 200 ms, publishing to a broker on / off)"
build/bin/bench_mqtt --seconds 12 --pairs 5
echo "== bench_windows (windows opened while 40 meters log every 500 ms onto a week of log)"
build/bin/bench_windows
echo "== bench_scan (a network adapter's automatic scan, default and quick / the sum of their time-outs)"
build/bin/bench_scan --last "${SCAN_LAST:-246}"
