# One interface target carries the language level, warnings and Qt safety
# defines for every target of the project.
add_library(veltra_options INTERFACE)
target_compile_features(veltra_options INTERFACE cxx_std_20)
target_compile_definitions(veltra_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_STRICT_ITERATORS
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    # Nothing Qt deprecated up to the oldest Qt the project builds with.
    QT_DISABLE_DEPRECATED_UP_TO=0x060400)
target_compile_options(veltra_options INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wcast-align)
# Each test executable carries the whole core's debug information: compressed
# at link time it takes half the room on disk, and the compiled objects (and
# so the compiler cache) stay as they are.
if(NOT WIN32 AND NOT APPLE)
    target_link_options(veltra_options INTERFACE LINKER:--compress-debug-sections=zlib)
endif()
if(VELTRA_WERROR)
    target_compile_options(veltra_options INTERFACE -Werror)
endif()
if(VELTRA_SANITIZE)
    target_compile_options(veltra_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(veltra_options INTERFACE -fsanitize=address,undefined)
endif()

# An existing build tree does not re-run moc for a header that a glob picked up
# after the first build (its dependency file lists only the files scanned
# before). When a target's file list changes, drop its autogen stamp so the next
# build scans again.
function(veltra_refresh_autogen target)
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
    string(REPLACE ";" "\n" current "${ARGN}")
    if(EXISTS "${list_file}")
        file(READ "${list_file}" previous)
        if(NOT previous STREQUAL current)
            file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        endif()
    endif()
    file(WRITE "${list_file}" "${current}")
endfunction()
