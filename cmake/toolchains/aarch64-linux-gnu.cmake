# Linux on 64-bit ARM (aarch64), cross-built on a Debian x86-64 machine with Debian's cross compiler
# (crossbuild-essential-arm64) and the arm64 libraries installed beside the machine's own
# (multiarch: dpkg --add-architecture arm64). scripts/build-arm64.sh installs both and uses this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and CMake packages come from the arm64 multiarch folders (/usr/lib/aarch64-linux-gnu):
# CMake searches them through CMAKE_LIBRARY_ARCHITECTURE, which it reads from the compiler, and never
# the build machine's /usr/lib/x86_64-linux-gnu. pkg-config: Debian's cross wrapper (pkgconf:arm64),
# which reads only the arm64 and the architecture-independent .pc files.
find_program(PKG_CONFIG_EXECUTABLE NAMES aarch64-linux-gnu-pkg-config REQUIRED)
# Headers, libraries and packages are the target's; programs (juceaide's compiler, qemu) the
# build machine's. With no sysroot (multiarch), "ONLY" searches the host prefixes with the arm64
# library architecture, which is what the build needs.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Programs built for the target (tests, JUCE's LV2 and VST3 manifest writers, the preset and icon
# writers that run during the build) run on this machine through qemu-user. juceaide is built for
# the build machine by JUCE itself.
find_program(KLEV_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${KLEV_QEMU_AARCH64}")
