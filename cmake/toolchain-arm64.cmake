# 64-bit ARM (Debian arm64: AArch64), as on arm64-v8a phones.
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(VELMORA_CROSS_TRIPLET aarch64-linux-gnu)
set(VELMORA_CROSS_PROCESSOR aarch64)
set(VELMORA_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
