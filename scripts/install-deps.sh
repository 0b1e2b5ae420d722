#!/usr/bin/env bash
# Installs the Debian 12 packages Corvane needs to build, run, test and package.
# Runs as root, or through sudo for a normal user. Packages already present are skipped.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-multimedia-dev libqcustomplot-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libfast-float-dev
    libmodbus-dev python3-pymodbus python3-serial-asyncio mbpoll
    libmosquitto-dev mosquitto mosquitto-clients openssl
    socat xvfb xauth imagemagick espeak-ng sox poppler-utils pulseaudio
    clang-format git
    dpkg-dev file lintian desktop-file-utils librsvg2-bin strace
    fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
