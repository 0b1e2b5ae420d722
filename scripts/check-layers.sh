#!/usr/bin/env bash
# Fails when a folder includes a folder of its own layer or a higher one: the foundation
# (base/) at the bottom, the meter communications on it, the subsystems above them, the
# logging engine above those, the application on top. meter-sim may use the foundation, the
# communications and the subsystems. Tests and
# benchmarks may use anything.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

declare -A layer=([base]=1 [comms]=2 [config]=3 [views]=3 [warnings]=3 [tools]=3 [access]=3
                  [publish]=3 [logging]=4 [app]=5 [sim]=4)
bad=0
for dir in "${!layer[@]}"; do
    [ -d "$dir" ] || continue
    while IFS=: read -r file line text; do
        target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([a-z]+)\/.*/\1/' <<<"$text")
        [ "$target" = "$dir" ] && continue
        if [ -z "${layer[$target]:-}" ]; then
            echo "$file:$line: includes an unknown folder: $text"
            bad=1
        elif [ "${layer[$target]}" -ge "${layer[$dir]}" ]; then
            echo "$file:$line: $dir (layer ${layer[$dir]}) includes $target (layer ${layer[$target]})"
            bad=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$dir" \
                 --include='*.h' --include='*.cpp' || true)
done
[ "$bad" -eq 0 ] && echo "layers: every folder includes only lower layers"
exit "$bad"
