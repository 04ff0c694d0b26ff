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

# Duktape built from the source its package ships, with the execution time-out check that the
# package's shared library leaves out: a proxy auto-configuration script that loops must be stopped.
# The check calls pelmo_duktape_timed_out with the heap's user data.
find_file(DUKTAPE_SOURCE duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH REQUIRED)
get_filename_component(duktape_source_dir "${DUKTAPE_SOURCE}" DIRECTORY)
set(duktape_config_dir "${CMAKE_BINARY_DIR}/duktape")
file(READ "${duktape_source_dir}/duk_config.h" duktape_config)
string(REPLACE "#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER" duktape_config "${duktape_config}")
string(REPLACE "#undef DUK_USE_EXEC_TIMEOUT_CHECK"
  "#if defined(__cplusplus)\nextern \"C\"\n#endif\nint pelmo_duktape_timed_out(void* udata);\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) pelmo_duktape_timed_out(udata)"
  duktape_config "${duktape_config}")
# Copied only when changed, so that a new configure does not rebuild the engine.
file(WRITE "${duktape_config_dir}/duk_config.h.new" "${duktape_config}")
configure_file("${duktape_config_dir}/duk_config.h.new" "${duktape_config_dir}/duk_config.h" COPYONLY)
# The source and its header sit beside the changed configuration, which their quoted includes
# would otherwise find in the package's folder.
configure_file("${duktape_source_dir}/duktape.h" "${duktape_config_dir}/duktape.h" COPYONLY)
# The engine asks for the time once per this many instructions; its own 262,144 lets a loop that
# calls slow built-ins run on for seconds past its time.
file(READ "${DUKTAPE_SOURCE}" duktape_source)
string(REPLACE "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)" "#define DUK_HTHREAD_INTCTR_DEFAULT (1024L)"
  duktape_source "${duktape_source}")
file(WRITE "${duktape_config_dir}/duktape.c.new" "${duktape_source}")
configure_file("${duktape_config_dir}/duktape.c.new" "${duktape_config_dir}/duktape.c" COPYONLY)
add_library(duktape STATIC "${duktape_config_dir}/duktape.c")
target_include_directories(duktape SYSTEM BEFORE PUBLIC "${duktape_config_dir}")
# Someone else's code: its warnings are not ours to fix.
target_compile_options(duktape PRIVATE -w)
target_link_libraries(duktape PUBLIC m)
