# Sourced by run.sh and test.sh: installs the Debian packages that the build
# and the tests need, and nothing when they are all there.

TAVRIN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgcrypt20-dev zlib1g-dev  # SHA-256 and CRC-32 of the checksum files
  libisal-dev  # the CRC-32 with the processor's carry-less multiply
  qt6-base-dev qt6-translations-l10n
  libgtest-dev libgmock-dev
  fonts-ipafont-gothic
  e2fsprogs
  xfsprogs  # worker tests: an XFS image, whose reflink the checksummed split uses
  acl attr  # tests: access control lists and user attributes of replaced files
  dosfstools fusefat  # worker tests: FAT images (through FUSE where the kernel has no vfat)
  time  # bench/compare.sh: peak memory
  desktop-file-utils appstream xvfb xdotool dpkg-dev
  man-db  # tests/install/check_docs.sh: man -l, lexgrog
  par2  # worker tests: par2cmdline verifies and repairs the recovery files a split writes
  python3  # tests: the console's JSON and size checks (cli_sizes_json_check.py)
  busybox strace  # tests: the join script under BusyBox's sh; a failure injected into one system call
  dbus-daemon  # tests: a private session bus for the log-off inhibitor
)

# The Windows build and its run under Wine (scripts/wine-tests.sh), kept out
# of the list above so that run.sh and test.sh stay lean.
TAVRIN_WINDOWS_PACKAGES=(
  cmake ninja-build pkg-config
  g++-mingw-w64-x86-64-posix  # the "posix" thread model, which std::thread needs
  googletest  # its sources, built with the mingw-w64 compiler
  libgcrypt-mingw-w64-dev libz-mingw-w64-dev  # hashing
  wine wine64  # Debian 12's wine64 runs 64-bit Windows programs
  locales  # ja_JP.UTF-8, without which Wine's cmd can't read a code page 932 batch file
  par2  # the recovery files written under Wine, repaired by par2cmdline
)

tavrin_missing_packages() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  echo "${missing[@]}"
}

tavrin_install_packages() {
  tavrin_install_list "${TAVRIN_PACKAGES[@]}" "$@"
}

tavrin_install_windows_packages() {
  tavrin_install_list "${TAVRIN_WINDOWS_PACKAGES[@]}" "$@"
}

tavrin_install_list() {
  local missing
  missing=$(tavrin_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing missing Debian packages: $missing"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo=(sudo)
    elif command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)  # may ask for a password
    else
      echo "These packages are missing and this user can't install them:" >&2
      echo "  apt-get update && apt-get install -y $missing    (as root)" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq || true
  # shellcheck disable=SC2086
  if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing; then
    echo "Could not install: $missing. Run as root: apt-get install -y $missing" >&2
    exit 1
  fi
}
