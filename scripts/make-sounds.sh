#!/usr/bin/env bash
# Makes the warning sounds shipped in data/Sounds: two tones and four spoken words, as small
# WAV files (8 kHz, mono, 16-bit). Needs espeak-ng and sox; the results are committed.
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/data/Sounds"
mkdir -p "$out"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
format=(-r 8000 -c 1 -b 16)

# A rising two-note alarm, repeated, and a single soft falling chime for "all clear".
sox -n "${format[@]}" "$tmp/note1.wav" synth 0.18 sine 880 vol 0.6 fade 0.01 0.18 0.03
sox -n "${format[@]}" "$tmp/note2.wav" synth 0.18 sine 1175 vol 0.6 fade 0.01 0.18 0.03
sox "$tmp/note1.wav" "$tmp/note2.wav" "$tmp/note1.wav" "$tmp/note2.wav" "$out/AlarmTone.wav"
sox -n "${format[@]}" "$out/ClearTone.wav" synth 0.6 sine 1046:523 vol 0.5 fade 0.01 0.6 0.3

speak() { # name text
    espeak-ng -v en -s 150 -w "$tmp/$1.wav" "$2"
    sox "$tmp/$1.wav" "${format[@]}" "$out/$1.wav" silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse
}
speak MOOL "Meters out of limits"
speak MND "Meters not returning data"
speak Increased "increased"
speak Decreased "decreased"
