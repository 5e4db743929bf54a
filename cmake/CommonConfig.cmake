# One interface target carries the language level, warnings and Qt safety
# defines for every target of the project.
add_library(veltra_options INTERFACE)
target_compile_features(veltra_options INTERFACE cxx_std_20)
target_compile_definitions(veltra_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
target_compile_options(veltra_options INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast)
if(VELTRA_WERROR)
    target_compile_options(veltra_options INTERFACE -Werror)
endif()
if(VELTRA_SANITIZE)
    target_compile_options(veltra_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(veltra_options INTERFACE -fsanitize=address,undefined)
endif()
