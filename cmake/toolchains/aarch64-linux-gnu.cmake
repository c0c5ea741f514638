# Cross build for 64-bit ARM Linux with Debian's multiarch cross toolchain
# (crossbuild-essential-arm64) and the :arm64 library packages that scripts/bootstrap-arm64
# installs. Programs built with it run on this machine under qemu-aarch64 user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(_orvex_triplet aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${_orvex_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${_orvex_triplet}-g++)

# Multiarch puts the target's libraries under the host's root (/usr/lib/<triplet>), not in a
# separate sysroot, so the root itself is searched and the library architecture picks the
# target's subdirectories. The cross compiler's own root comes first for its C library.
set(CMAKE_LIBRARY_ARCHITECTURE ${_orvex_triplet})
set(CMAKE_FIND_ROOT_PATH /usr/${_orvex_triplet} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise hand out the host's .pc files (and their -L paths).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${_orvex_triplet}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Test programs, test discovery and tests that start other programs of the build go through the
# emulator, so that nothing depends on binfmt_misc being registered on the machine.
find_program(ORVEX_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVEX_QEMU_AARCH64})
