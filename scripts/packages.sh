# The Debian packages the build and its checks need; scripts/setup.sh installs them, and
# scripts/build-arm64.sh installs the arm64 versions of BUILD_LIBRARIES beside the machine's own.
# shellcheck disable=SC2034 # read by the scripts that source this file

# The libraries the plug-ins, tools and tests compile and link against.
BUILD_LIBRARIES=(
  libasound2-dev libfreetype-dev libfontconfig-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libsndfile1-dev
  libgtest-dev libbenchmark-dev
)

PACKAGES=(
  g++ cmake ninja-build pkgconf dpkg-dev ccache patch
  "${BUILD_LIBRARIES[@]}"
  ladspa-sdk xvfb xauth
  # the package and its checks: dependency scan, lintian, desktop-file-validate, lv2_validate
  file lintian desktop-file-utils sordi lv2-dev
  # the host matrix (scripts/test-hosts.sh): Debian's own hosts, a JACK server, window tools
  ardour qtractor jalv lv2file jackd2 xdotool imagemagick python3
  # the editor in the hosts' windows: a window manager, window tools, the X traffic's tracer
  openbox wmctrl x11-utils x11-xserver-utils strace
  # more LV2 hosts for it: command-line renderers, and PipeWire's filter-chain
  ffmpeg mpv lilv-utils pipewire pipewire-bin wireplumber dbus sox
  gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  # and the desktop editors among them: Audacity (through its script pipe), MusE, Mixxx
  audacity muse mixxx jack-capture
  # the measurement report's plots (scripts/measure.sh)
  python3-matplotlib python3-numpy
)
