# The system libraries Pelmo builds on, each as an imported target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-ft freetype2 fontconfig)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl glesv1_cm)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale libswresample libavfilter)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(AVAHI REQUIRED IMPORTED_TARGET avahi-client)
# The web view's HTML and CSS layout (it brings its HTML parser with it).
find_package(litehtml REQUIRED)
# Unicode case mapping for the web view's text-transform.
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc)
pkg_check_modules(LIBPSL REQUIRED IMPORTED_TARGET libpsl)

find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(asio INTERFACE)
target_include_directories(asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(asio INTERFACE Threads::Threads)

# Duktape built from the source its package ships, changed so that a proxy auto-configuration
# script that loops, or backtracks in a regular expression, can be stopped.
find_file(DUKTAPE_SOURCE duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH REQUIRED)
set(DUKTAPE_PATCHED_DIR "${CMAKE_BINARY_DIR}/duktape")
include(cmake/PatchDuktape.cmake)
set(duktape_config_dir "${DUKTAPE_PATCHED_DIR}")
add_library(duktape STATIC "${duktape_config_dir}/duktape.c")
target_include_directories(duktape SYSTEM BEFORE PUBLIC "${duktape_config_dir}")
# Someone else's code: its warnings are not ours to fix.
target_compile_options(duktape PRIVATE -w)
target_link_libraries(duktape PUBLIC m)
