# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads).
# The libraries come from the prefix scripts/windows-deps builds; its folder
# is VELTRA_WINDOWS_PREFIX (default ~/.cache/veltra-windows), the libraries
# themselves in its prefix/ subfolder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_veltra_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_veltra_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_veltra_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_veltra_triple}-windres)

if(NOT VELTRA_WINDOWS_PREFIX)
    if(DEFINED ENV{VELTRA_WINDOWS_PREFIX} AND NOT "$ENV{VELTRA_WINDOWS_PREFIX}" STREQUAL "")
        set(VELTRA_WINDOWS_PREFIX "$ENV{VELTRA_WINDOWS_PREFIX}")
    else()
        set(VELTRA_WINDOWS_PREFIX "$ENV{HOME}/.cache/veltra-windows")
    endif()
endif()
set(VELTRA_WINDOWS_PREFIX "${VELTRA_WINDOWS_PREFIX}" CACHE PATH "scripts/windows-deps folder")
# try_compile projects read this file again; hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELTRA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${VELTRA_WINDOWS_PREFIX}/prefix" /usr/${_veltra_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the Windows libraries' .pc files only, never the host's.
set(ENV{PKG_CONFIG_LIBDIR}
    "${VELTRA_WINDOWS_PREFIX}/prefix/lib/pkgconfig:${VELTRA_WINDOWS_PREFIX}/prefix/share/pkgconfig:/usr/${_veltra_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
