# Cross build for 32-bit Windows with Debian's MinGW-w64 compilers. The -posix variants carry the
# standard library's threads and mutexes, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZENTOR_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTOR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTOR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTOR_MINGW_PREFIX}-windres)

# Libraries and headers come from the Windows sysroot only; programs (git, the host tools) from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Floating point in SSE2 registers, not the x87 stack: the window's layout is computed in doubles and
# must round to the same pixels as in the 64-bit Linux build. Every PC the product supports has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
