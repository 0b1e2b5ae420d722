#!/usr/bin/env bash
# Starts the real corvane binary on an empty machine (offscreen, then under Xvfb when it
# is installed), waits for its start lines, closes it the way a shutdown would and checks
# the files a start and a normal end leave behind.
set -euo pipefail
bin=$1
version=$2 # the build's version, as the diagnostics log names it

run_once() {
    local platform=$1
    local home; home=$(mktemp -d)
    trap 'rm -rf "$home"' RETURN
    local xvfb=
    if [ "$platform" = xvfb ]; then
        # An X server of this run's own, on the first free display; Xvfb names it when ready.
        local display
        exec {fd}< <(exec Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 2>/dev/null)
        xvfb=$!
        read -r -t 20 display <&"$fd" || { echo "xvfb: no display"; return 1; }
        export DISPLAY=:$display
        unset QT_QPA_PLATFORM
    else
        export QT_QPA_PLATFORM=offscreen
    fi
    HOME=$home ALLUSERSPROFILE=$home/all CORVANE_PROMPT_LOG=$home/prompts.log "$bin" &
    local pid=$!
    local diag=$home/Documents/Zelmark/Corvane/PLDiagnostic.txt
    # The first display of the window reads the selection, and a first start has none: its
    # note in the prompt log says the window is up.
    local shown=0
    for _ in $(seq 1 600); do
        grep -q "CVMLConfig file missing" "$home/prompts.log" 2>/dev/null && { shown=1; break; }
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    [ "$shown" -eq 1 ] || { echo "$platform: the window never came up"; kill -KILL "$pid" 2>/dev/null; return 1; }
    kill -TERM "$pid"
    local rc=0
    wait "$pid" || rc=$?
    [ -z "$xvfb" ] || { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; }
    [ "$rc" -eq 0 ] || { echo "$platform: exit code $rc"; return 1; }
    [ "$(grep -c " Version $version initiated" "$diag")" -eq 1 ] &&
        [ "$(tail -n 1 "$diag" | grep -c " Version $version terminated")" -eq 1 ] ||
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
if command -v Xvfb >/dev/null; then run_once xvfb; fi
