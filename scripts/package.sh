#!/usr/bin/env bash
# Builds the Debian package build-package/corvane_<version>-<release>_<arch>.deb: the program
# and meter-sim without tests, optimised as the tested build is (RelWithDebInfo, symbols
# stripped in the package), with Debian's hardening flags; then lets lintian judge it (any
# error fails). Install it with: sudo apt install ./build-package/corvane_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    >/dev/null
cmake --build build-package --parallel "$(nproc)"
rm -f build-package/corvane_*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/corvane_*.deb)
lintian --fail-on error "$deb"
echo "Package: $deb"
