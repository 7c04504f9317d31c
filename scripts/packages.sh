# The Debian packages the scripts install, in named groups, each package
# written once; a script asks for the groups it needs:
#   bash scripts/install-missing.sh --group building --group testing
# A name in a group that is itself a group stands for that group's packages.
#
#   building  the compiler, CMake and Qt: the program (scripts/install.sh)
#   testing   GoogleTest, the install test's validators, systemd-analyze for
#             the timer test, and the desktop and drives groups
#             (scripts/setup.sh, with building)
#   desktop   an X display of its own with a window manager, driven by the
#             keyboard: the smoke tests and the benchmarks' keyboard runs
#   fuse      FUSE 3: mounting, and building the stalling file system
#   fat       FAT32 images through fusefat
#   drives    the drive leg's NTFS, exFAT and FAT32 images
#   bench     rsync, the ping probe's Xlib, sshfs to a private sshd, and the
#             desktop, fuse and fat groups (bench/run.sh, with building)
#   windows   the Windows leg: mingw-w64, Wine, GoogleTest's sources
#   artwork   arvento.exe's pictures made from the SVG artwork, and
#             screenshots of the Windows windows
#   fuzzing   clang and libFuzzer (scripts/fuzz.sh)
#   tracing   strace (scripts/check-flush.sh)

declare -gA package_groups=(
  [building]="cmake make g++ pkgconf qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev"
  [testing]="libgtest-dev googletest desktop desktop-file-utils appstream drives systemd"
  [desktop]="xvfb xauth xdotool openbox fonts-dejavu-core x11-utils"
  [fuse]="fuse3 libfuse3-dev"
  [fat]="fusefat dosfstools"
  [drives]="ntfs-3g exfat-fuse exfatprogs fat fuse"
  [bench]="rsync libx11-dev fuse desktop procps fat sshfs openssh-server openssh-client"
  [windows]="cmake make googletest mingw-w64 wine wine64"
  [artwork]="librsvg2-bin icoutils imagemagick"
  [fuzzing]="clang libclang-rt-14-dev cmake make"
  [tracing]="strace"
)

# Adds the packages of the groups named to the caller's `packages` array,
# each once (the caller's `listed` associative array remembers them); fails
# on a name that is no group.
add_package_groups() {
  local group name
  for group in "$@"; do
    if [ -z "${package_groups[$group]+set}" ]; then
      echo "no package group '$group' (groups: ${!package_groups[*]})" >&2
      return 1
    fi
    for name in ${package_groups[$group]}; do
      if [ -n "${package_groups[$name]+set}" ]; then
        add_package_groups "$name" || return 1
      elif [ -z "${listed[$name]+set}" ]; then
        listed[$name]=1
        packages+=("$name")
      fi
    done
  done
}
