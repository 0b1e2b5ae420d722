#!/usr/bin/env bash
# Starts the real corvane binary on an empty machine (offscreen, then under Xvfb when it
# is installed), waits for its start lines, closes it the way a shutdown would and checks
# the files a start and a normal end leave behind.
set -euo pipefail
bin=$1

run_once() {
    local platform=$1
    local home; home=$(mktemp -d)
    trap 'rm -rf "$home"' RETURN
    local -a launcher=()
    if [ "$platform" = xvfb ]; then
        launcher=(xvfb-run -a)
        unset QT_QPA_PLATFORM
    else
        export QT_QPA_PLATFORM=offscreen
    fi
    HOME=$home ALLUSERSPROFILE=$home/all CORVANE_PROMPT_LOG=$home/prompts.log \
        "${launcher[@]}" "$bin" &
    local pid=$!
    local diag=$home/Documents/Zelmark/Corvane/PLDiagnostic.txt
    for _ in $(seq 1 300); do
        [ -f "$diag" ] && [ "$(wc -l < "$diag")" -ge 3 ] && break
        sleep 0.1
    done
    # Give the event loop a moment to show the window, then ask it to close.
    sleep 1
    pkill -TERM -f "^$bin" -P "$pid" 2>/dev/null || kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    [ "$rc" -eq 0 ] || { echo "$platform: exit code $rc"; return 1; }
    [ "$(grep -c ' Version 2.32 initiated' "$diag")" -eq 1 ] &&
        [ "$(tail -n 1 "$diag" | grep -c ' Version 2.32 terminated')" -eq 1 ] ||
        { echo "$platform: diagnostics log:"; cat "$diag"; return 1; }
    grep -q "User Directory: $home/Documents/Zelmark/Corvane/" "$diag"
    [ "$(cat "$home/all/Zelmark/Corvane/CVDirectory.txt" | tr -d '\r')" = "$home/Documents/Zelmark/Corvane/" ]
    grep -q '^SaveSettings=1' "$home/Documents/Zelmark/Corvane/ZLM.ini"
    # The only dialog of a first start: the parameter selection gets its defaults.
    [ "$(tr -d '\r' < "$home/prompts.log")" = "message: CVMLConfig file missing - default values set." ] ||
        { echo "$platform: unexpected dialogs:"; cat "$home/prompts.log"; return 1; }
    echo "$platform: started and closed cleanly"
}

run_once offscreen
if command -v xvfb-run >/dev/null; then run_once xvfb; fi
