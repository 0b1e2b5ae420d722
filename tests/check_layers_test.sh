#!/usr/bin/env bash
# The layer check passes on the source tree and fails on an include that reaches upwards
# or sideways, planted in a copy of two folders.
set -euo pipefail
src=$1
script=$src/scripts/check-layers.sh
bash "$script" "$src" >/dev/null || { echo "the source tree breaks the layers"; exit 1; }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/base" "$tree/config" "$tree/app"
echo '#include "base/Model.h"' > "$tree/app/Fine.cpp"
bash "$script" "$tree" >/dev/null || { echo "a downward include was refused"; exit 1; }
for planted in 'base/Up.h:#include "app/Model.h"' 'config/Side.h:#include "views/LogReader.h"'; do
    file=${planted%%:*}
    echo "${planted#*:}" > "$tree/$file"
    if bash "$script" "$tree" >/dev/null; then echo "missed: $planted"; exit 1; fi
    rm "$tree/$file"
done
echo "layers: the tree passes, planted upward and sideways includes fail"
