#!/usr/bin/env bash
# Installs the Debian packages the suite needs to build, run and test.
# The one list of them; safe to run again. With --list it only prints them.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev libgl1-mesa-dri
  libx11-dev
  libgtest-dev liblammps-dev lammps openmpi-bin libopenmpi-dev
  xvfb xauth locales
  fonts-ipafont-gothic
  clang libclang-rt-14-dev lld
  voro++ voro++-dev
  # Walk-throughs of the programs under the virtual display: screenshots,
  # input from outside the program, and a window manager that frames,
  # places and closes the windows as a desktop does.
  imagemagick xdotool openbox
  # The test of the desktop's notifications starts a session bus of its own.
  dbus-daemon
  # The on-demand checks of the computed properties integrate the stored
  # stresses again with numpy (scripts/green-kubo-check.py).
  python3-numpy
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check number formatting under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -ci '^de_DE\.utf-\?8$' >/dev/null; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || {
    echo "de_DE.UTF-8 ALL" | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  }
fi
