#!/usr/bin/env bash
# Fresh machine to a running Corvane on a simulated meter network: installs the packages,
# builds, starts meter-sim with the demo network (a serial adapter on a pty and a network
# adapter on 127.0.0.21, flow, pressure, dew point and temperature meters, one of which
# drops out now and then) and Corvane on the demo user directory, online and logging.
# Stop Log, then Exit, ends the demo; meter-sim stops with it. Works for a normal user.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

bin=$PWD/build/bin
demo=$PWD/build/demo
progdata=$demo/all/Zelmark/Corvane
user=$demo/user
mkdir -p "$progdata" "$user" "$demo/tty"
crlf() { sed 's/$/\r/'; }

# The user directory of the demo, recorded where Corvane looks for it.
printf '%s\n' "$user/" | crlf > "$progdata/CVDirectory.txt"
[ -f "$user/CVMLConfig.txt" ] || printf '%s\n' V2.25 TRUE FALSE 4 1 30 19 31 20 0 L R R R | crlf > "$user/CVMLConfig.txt"
# Log every 5 seconds, economy 1 %; limits chosen so that a meter or two leave them.
[ -f "$user/AdConfig.txt" ] || printf '%s\n' Ad2.nn -5000 1 200 200 2 \
    TCP Local TRUE " A : 127.0.0.21" 4 \
    1 1 20 95 "Comp1 Flow" \
    1 2 -10000 10000 "Comp2 Flow" \
    30 3 40 60 "Header Press" \
    19 4 -10000 10000 "Dryer DewPt" \
    COM Local TRUE " B : COM1" 2 \
    1 5 30 80 "Comp3 Flow" \
    31 6 -10000 10000 "Air Temp" | crlf > "$user/AdConfig.txt"

simlog=$demo/meter-sim.out
"$bin/meter-sim" --library "$bin/data/CVML.txt" --config "$user/AdConfig.txt" --tcp-port 0 \
    --pty-link "$demo/tty/COM" --telnet-port -1 --fault 127.0.0.21:4:flaky:40 > "$simlog" 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    grep -q '^ready' "$simlog" && break
    kill -0 "$sim" 2>/dev/null || { cat "$simlog"; exit 1; }
    sleep 0.1
done
port=$(awk '$1 == "tcp" && $2 == "127.0.0.21" { print $3 }' "$simlog")
printf '%s\n' "[SerialPorts]" "COM1=$demo/tty/COM1" "[ModbusTcp]" "Port=$port" | crlf > "$progdata/Corvane.ini"

echo "Demo user directory: $user"
ALLUSERSPROFILE=$demo/all "$bin/corvane" /StartLog "$@"
