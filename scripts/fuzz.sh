#!/usr/bin/env bash
# Fuzzes the readers of CVML.txt, CVMLConfig.txt and AdConfig.txt with libFuzzer: builds a
# clang tree with the address and UB sanitizers in build-fuzz/ and runs each target for a
# bounded time (seconds, default 60). Crashing inputs are left in build-fuzz/findings/.
# A file of at most 8 KB never needs a 128 MB allocation or ten seconds: either means a
# count in the file drove the reader beyond what the file holds.
#   bash scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cxx="$(command -v clang++-14 || command -v clang++)"
cc="$(command -v clang-14 || command -v clang)"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=undefined"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCORVANE_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
targets=(FuzzMeterLibrary FuzzSelection FuzzAdConfig)
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]}"

# Seeds: the shipped library and small hand-made selection and configuration files.
seeds=build-fuzz/seeds
mkdir -p "$seeds"/FuzzMeterLibrary "$seeds"/FuzzSelection "$seeds"/FuzzAdConfig
cp data/CVML.txt "$seeds"/FuzzMeterLibrary/
printf 'V2.25\r\nTRUE\r\nFALSE\r\n2\r\n1\r\n28\r\n20\r\n0\r\nL\r\nR\r\n' >"$seeds"/FuzzSelection/current
printf 'TRUE\r\nFALSE\r\n2\r\n1\r\n5\r\n' >"$seeds"/FuzzSelection/old
printf 'Ad2.nn\r\n0\r\n5\r\n200\r\n200\r\n2\r\nCOM\r\nLocal\r\nTRUE\r\n A : COM3\r\n2\r\n1\r\n7\r\n-10000\r\n10000\r\nA007\r\nX\r\n8\r\n2.5\r\n10\r\nA008\r\nTCP\r\n\r\nFALSE\r\n B : 10.0.0.5\r\n0\r\n' \
    >"$seeds"/FuzzAdConfig/current
printf 'TRUE\r\nTRUE\r\nSCFM\r\nPSI\r\n30\r\n10\r\n150\r\n400\r\n1\r\nCOM\r\nLocal\r\nTRUE\r\n A : COM1\r\n1\r\nF\r\n5\r\n0\r\n100\r\nA005\r\n' \
    >"$seeds"/FuzzAdConfig/old

export QT_QPA_PLATFORM=offscreen
# Every run writes and syncs files: on a memory file system that costs far less.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export UBSAN_OPTIONS=print_stacktrace=1
status=0
for t in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$t
    findings=build-fuzz/findings/$t
    mkdir -p "$corpus" "$findings"
    echo "== $t for ${seconds}s"
    if ! build-fuzz/bin/"$t" "$corpus" "$seeds/$t" -max_total_time="$seconds" \
        -max_len=8192 -dict=tests/config/fuzz/config.dict -artifact_prefix="$findings/" \
        -malloc_limit_mb=128 -rss_limit_mb=1536 -timeout=10 -print_final_stats=1 2>build-fuzz/"$t".log; then
        status=1
        echo "!! $t found a failure; see build-fuzz/$t.log and $findings/"
    fi
    grep -E '^stat::number_of_executed_runs|^stat::new_units_added' build-fuzz/"$t".log || true
done
exit $status
