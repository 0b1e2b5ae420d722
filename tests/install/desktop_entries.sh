#!/usr/bin/env bash
# Passes when desktop-file-validate has nothing at all to say about the entries given.
set -uo pipefail
out=$(desktop-file-validate "$@" 2>&1)
rc=$?
[ "$rc" -eq 0 ] && [ -z "$out" ] && { echo "valid: $*"; exit 0; }
echo "desktop-file-validate (exit $rc):"
echo "$out"
exit 1
