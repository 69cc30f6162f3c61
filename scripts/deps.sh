#!/bin/sh
# Installs what the build and the tests need on Debian 12, with apt, when something is missing.
# Uses sudo unless it runs as root.
set -e

PACKAGES="cmake ninja-build g++ clang libclang-rt-14-dev llvm libgtest-dev libgmock-dev
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-qpa-plugins
  qtbase5-dev qtmultimedia5-dev libqt5multimedia5-plugins libqt5opengl5-dev qttools5-dev-tools
  libgl-dev libgl1-mesa-dri mesa-utils xvfb xauth xdotool xclip
  z80dasm pasmo sox python3 fuse-emulator-utils opense-basic
  dosfstools fdisk mtools
  console-setup-linux"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    echo "Installing:$missing"
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y $missing
fi
