# Cross build for a Debian architecture whose libraries are installed as
# multiarch packages (scripts/install-deps --arch ARCH). Included by the
# toolchain files, which set VELMORA_CROSS_TRIPLET, VELMORA_CROSS_PROCESSOR and
# VELMORA_CROSS_QEMU first.
#
# Headers live in /usr/include (plus the triplet folder the compiler already
# searches), libraries in /usr/lib/<triplet>; nothing of the build machine's
# own library folders may be picked up. Test programs run under qemu-user with
# the target's own loader and libraries (libc6:ARCH puts them where the target
# loader looks), so CTest, test discovery and build-time tools all go through
# the emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VELMORA_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${VELMORA_CROSS_TRIPLET})

set(CMAKE_C_COMPILER ${VELMORA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORA_CROSS_TRIPLET}-g++)

# Search the target's folders only for libraries, headers and packages; the
# build machine's programs (java, xvfb-run) are still found.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_CROSS_TRIPLET})
set(CMAKE_SYSTEM_PREFIX_PATH /usr)
set(CMAKE_SYSTEM_LIBRARY_PATH /usr/lib/${VELMORA_CROSS_TRIPLET} /lib/${VELMORA_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config reads only the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VELMORA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_program(VELMORA_CROSS_QEMU_PATH ${VELMORA_CROSS_QEMU})
if(NOT VELMORA_CROSS_QEMU_PATH)
  message(FATAL_ERROR "${VELMORA_CROSS_QEMU} not found: install the Debian package 'qemu-user' (or run scripts/install-deps --arch ...)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORA_CROSS_QEMU_PATH})
