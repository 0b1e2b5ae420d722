#!/usr/bin/env bash
# Packages the build given (its CPack settings, into a folder of this run's own) and checks
# the package: its control fields and library dependencies, the files it installs and nothing
# else, stripped programs, and lintian: no error, and no warning besides the ones accepted
# below.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/corvane_*.deb)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
echo "== $(basename "$deb")"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
fail=0
expect() { # what, got, wanted
    [ "$2" = "$3" ] || { echo "FAIL: $1 is '$2', not '$3'"; fail=1; }
}
expect Package "$(field Package)" corvane
expect Version "$(field Version)" "$version-1"
expect Architecture "$(field Architecture)" "$(dpkg --print-architecture)"
expect Section "$(field Section)" science
expect "file name" "$(basename "$deb")" "corvane_${version}-1_$(dpkg --print-architecture).deb"
# The libraries the programs link, as dpkg-shlibdeps found them.
depends=$(field Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6printsupport6 \
    libqt6multimedia6 libqcustomplot2.1-qt6 libmosquitto1 libc6 libstdc++6; do
    [[ ", $depends," == *", $lib "* ]] || { echo "FAIL: Depends lacks $lib: $depends"; fail=1; }
done

# The files: the two programs, the data, the desktop's files, the user service, the Debian
# documents.
echo "== contents"
dpkg-deb --contents "$deb" | awk '{ print $1, $6 }'
files=$(dpkg-deb --contents "$deb" | awk '$1 ~ /^-/ { print $6 }' | sort)
wanted=$( {
    printf './usr/bin/%s\n' corvane meter-sim
    printf './usr/share/applications/corvane.desktop\n./usr/share/corvane/corvane-autostart.desktop\n'
    printf './usr/lib/systemd/user/corvane.service\n'
    printf './usr/share/doc/corvane/%s\n' copyright changelog.Debian.gz
    printf './usr/share/icons/hicolor/scalable/apps/corvane.svg\n'
    printf './usr/share/man/man1/%s.1.gz\n' corvane meter-sim
    for n in 16 32 48 64 128 256; do printf './usr/share/icons/hicolor/%sx%s/apps/corvane.png\n' $n $n; done
    (cd "$(dirname "$0")/../../data" && find . -type f | sed 's|^\./|./usr/share/corvane/|')
} | sort)
if [ "$files" != "$wanted" ]; then
    echo "FAIL: the package's files differ from what was expected (< package, > expected):"
    diff <(echo "$files") <(echo "$wanted") || true
    fail=1
fi
dpkg-deb --extract "$deb" "$out/root"
for p in corvane meter-sim; do
    file -b "$out/root/usr/bin/$p" | grep -q ', stripped' || { echo "FAIL: $p is not stripped"; fail=1; }
done

echo "== lintian"
# lintian's exit code counts errors only; each warning has to be one accepted here, with why.
accepted=(
    # A first Debian changelog entry is expected to close the Debian archive's "intent to
    # package" bug; this package is Zelmark's own and never goes into the archive.
    initial-upload-closes-no-bugs
)
tags=$(lintian --fail-on error "$deb") || { echo "$tags"; echo "FAIL: lintian errors"; fail=1; }
echo "$tags"
while read -r kind _ tag _; do
    [ "$kind" = "W:" ] || continue
    [[ " ${accepted[*]} " == *" $tag "* ]] || { echo "FAIL: lintian warning $tag"; fail=1; }
done <<<"$tags"
[ "$fail" -eq 0 ] && echo "package checked"
exit "$fail"
