#!/usr/bin/env bash
# Passes when systemd-analyze verify has nothing at all to say about the user unit given,
# its manual page included; skipped (77) where systemd is not installed.
set -uo pipefail
unit=$1 corvane=$2 manpage=$3
command -v systemd-analyze >/dev/null || { echo "skipped: no systemd-analyze here"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The unit names the program bare, for systemd to find where the package (/usr/bin) or an
# install under /usr/local put it; the build's program stands in for it here.
sed "s|^ExecStart=corvane |ExecStart=$corvane |" "$unit" >"$dir/corvane.service"
grep -qx "ExecStart=$corvane /StartLog" "$dir/corvane.service" ||
    { echo "FAIL: the unit does not run 'corvane /StartLog'"; exit 1; }
mkdir -p "$dir/man/man1" && cp "$manpage" "$dir/man/man1/"
# A user manager's runtime folder, for the manager verify starts in the test's place.
out=$(XDG_RUNTIME_DIR=$dir MANPATH=$dir/man systemd-analyze --user verify "$dir/corvane.service" 2>&1)
rc=$?
[ "$rc" -eq 0 ] && [ -z "$out" ] && { echo "valid: $unit"; exit 0; }
echo "systemd-analyze verify (exit $rc):"
echo "$out"
exit 1
