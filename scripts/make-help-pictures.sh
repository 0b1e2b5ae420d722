#!/usr/bin/env bash
# Makes the warnings window's help pictures in data/ from pictures of the real window (taken
# under Xvfb), with numbered marks and a key beside them:
#   data/ZLMWarningMessagesKey.png   the window's parts, with the program's account
#   data/ZLMBulkSMS.png              setting up the user's own BulkSMS account
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
xvfb-run -a -s "-screen 0 1400x1000x24" build/bin/warnings_screenshots "$shots"

# annotate IN OUT TITLE "x,y,text" …: a red numbered mark at each point and the numbered
# texts in a key to the right of the picture.
annotate() {
    local in=$1 out=$2 title=$3
    shift 3
    local args=(-background white -gravity east -splice 380x0 -gravity northwest
                -font DejaVu-Sans -pointsize 15 -fill black
                -draw "text 780,20 '$title'")
    local n=1 y=60
    for mark in "$@"; do
        local x=${mark%%,*} rest=${mark#*,}
        local my=${rest%%,*} text=${rest#*,}
        # With north-west gravity a text's position is its top left corner.
        args+=(-fill red -stroke white -draw "circle $x,$my $((x + 11)),$my"
               -stroke none -fill white -pointsize 14 -draw "text $((x - 4)),$((my - 9)) '$n'"
               -fill red -draw "circle 790,$y 801,$y"
               -fill white -draw "text 786,$((y - 9)) '$n'"
               -fill black -pointsize 13 -draw "text 810,$((y - 8)) '$text'")
        n=$((n + 1))
        y=$((y + 44))
    done
    convert "$in" "${args[@]}" "$out"
}

annotate "$shots/zlm-account.png" data/ZLMWarningMessagesKey.png "SMS Messaging and Audible Warnings" \
    "275,42,The number to send to: country code and number" \
    "500,42,Test Link: sends a test message (one credit)" \
    "300,102,The changes that are watched while logging" \
    "335,200,Near: warnings on screen only. Away: also by SMS" \
    "160,252,Sounds: spoken words or tones" \
    "260,300,The result of the last sending" \
    "580,84,The account that pays: free credits from Zelmark" \
    "630,127,Messages left this session (double-click to reset)" \
    "700,560,Every warning, with its date and time"
annotate "$shots/own-account.png" data/ZLMBulkSMS.png "Using your own BulkSMS account" \
    "475,17,Register and buy credits at the BulkSMS web site" \
    "580,110,Choose Use my BulkSMS account" \
    "560,197,Choose the region you registered in" \
    "560,225,Your BulkSMS user name" \
    "560,253,Your BulkSMS password (kept scrambled)" \
    "500,42,Test Link: check that a message arrives"
ls -l data/ZLMWarningMessagesKey.png data/ZLMBulkSMS.png
