#!/usr/bin/env bash
# Builds and runs the log reading benchmarks; each prints its throughputs or times and a
# last line "ratio: ...". Temporary logs (about 100 MB each) go to $TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
echo "== bench_logread (our reader / wc -l)"
build/bin/bench_logread "$@"
echo "== bench_graph (graph window / reader alone)"
build/bin/bench_graph
