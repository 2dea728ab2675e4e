#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
#   install-deps.sh [light] [linux] [windows]   (linux and windows when none is named)
# light: only what building the library and zelto-host and running an example needs (compiler,
# CMake, Ninja, gnuplot for the plots, Boost's headers for the vehicle model). linux: the native
# tool chain and test libraries, and the schedulers the study scripts run on (Slurm's daemons and
# munge for scripts/study-slurm.sh, GNU Parallel for scripts/study-parallel.sh), and headless
# Chromium with ChromeDriver, Selenium and Pillow, which open the report pages as a person sees
# them (tests/pages). windows: the MinGW-w64 cross compiler (posix thread flavour) and
# Wine, which runs the Windows test suite; GoogleTest for it is built from the sources of the
# googletest package.
set -euo pipefail

suites=("$@")
[ ${#suites[@]} -eq 0 ] && suites=(linux windows)

light_packages=(cmake ninja-build g++ gnuplot-nox libboost-dev)
linux_packages=("${light_packages[@]}" gfortran googletest libgtest-dev libgmock-dev
                libbenchmark-dev binutils strace valgrind clang libclang-rt-14-dev
                slurmctld slurmd slurm-client munge parallel
                chromium chromium-driver python3-selenium python3-pil)
windows_packages=(cmake ninja-build googletest g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  libboost-dev wine wine64)

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

want_linux=() want_windows=()
for suite in "${suites[@]}"; do
  case "$suite" in
    light) mapfile -t want_light < <(missing "${light_packages[@]}")
           want_linux+=("${want_light[@]}") ;;
    linux) mapfile -t want_linux < <(missing "${linux_packages[@]}") ;;
    windows) mapfile -t want_windows < <(missing "${windows_packages[@]}") ;;
    *) echo "usage: $0 [light] [linux] [windows]" >&2; exit 2 ;;
  esac
done

if [ ${#want_linux[@]} -gt 0 ] || [ ${#want_windows[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  if [ ${#want_linux[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${want_linux[@]}"
  fi
  # Wine's recommended packages (fonts, sound, graphics) are of no use to console test programs.
  if [ ${#want_windows[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends \
      "${want_windows[@]}"
  fi
fi
