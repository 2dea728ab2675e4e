# Cross-build for Windows x86-64 with the MinGW-w64 GCC (Debian's g++-mingw-w64-x86-64), run
# under Wine. The posix thread flavour of the compiler gives the complete C++ thread library;
# every program and DLL links its C++, GCC and thread runtimes statically, so nothing beyond the
# host DLLs and Windows' own system DLLs is needed at load time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELTO_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ZELTO_MINGW_TRIPLE}-gcc-posix ${ZELTO_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ZELTO_MINGW_TRIPLE}-g++-posix ${ZELTO_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZELTO_MINGW_TRIPLE}-windres)
find_program(CMAKE_DLLTOOL NAMES ${ZELTO_MINGW_TRIPLE}-dlltool REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${ZELTO_MINGW_TRIPLE}-objdump REQUIRED)
find_program(CMAKE_OBJCOPY NAMES ${ZELTO_MINGW_TRIPLE}-objcopy REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELTO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, through a wrapper that keeps Wine's prefix in the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
