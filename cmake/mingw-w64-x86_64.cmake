# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix-threads variant: juce_core needs
# std::mutex, which the win32-threads variant lacks).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HUB_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HUB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HUB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${HUB_MINGW_TRIPLET}-windres)

# Libraries and headers come from the toolchain's own root and from the folder our Windows
# dependencies are built into (HUB_WINDOWS_PREFIX); programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${HUB_MINGW_TRIPLET} ${HUB_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and tools run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
