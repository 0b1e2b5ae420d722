#!/usr/bin/env bash
# Fresh machine to a running Corvane: installs the packages, builds, starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/bin/corvane "$@"
