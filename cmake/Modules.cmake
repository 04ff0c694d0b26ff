# Every source folder and what it links, one line each, from the bottom layer to the top: a folder
# may call only folders above its own line, which is what scripts/check-layers holds every include
# of Platform/, Clients/, Classes/ and App/ to (ctest runs it). A folder lists the folders whose
# code it calls, leaving out a Platform folder that one of those already brings. Folders without
# sources yet keep their place in the order; the one that gets sources adds what it calls.

# The platform layer.
pelmo_module(Platform/Foundation LIBS asio LibXml2::LibXml2 OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads
  PkgConfig::LIBPSL duktape)
pelmo_module(Platform/Graphics LIBS PkgConfig::CAIRO PkgConfig::LIBJPEG PNG::PNG)
pelmo_module(Platform/GL USES Platform/Foundation Platform/Graphics LIBS PkgConfig::EGL)
pelmo_module(Platform/Services USES Platform/Foundation Platform/Graphics)
pelmo_module(Platform/Media USES Platform/Services LIBS PkgConfig::SNDFILE PkgConfig::FFMPEG)
pelmo_module(Platform/UI USES Platform/GL Platform/Services Platform/Media LIBS litehtml gumbo PkgConfig::ICU)

# The client libraries.
pelmo_module(Clients USES Platform/Foundation LIBS PkgConfig::AVAHI LibXml2::LibXml2)

# The application's settings and media library.
pelmo_module(Classes/Settings USES Platform/Foundation)
pelmo_module(Classes/Model/Database USES Classes/Settings Platform/Foundation Platform/Graphics LIBS SQLite::SQLite3)
# Its geotag delegate also calls the application delegate (Classes/AppShell), the one call up the
# layers the design has: only AppShell and what is above it use that delegate, and they bring it.
pelmo_module(Classes/Model USES Classes/Model/Database Classes/Settings Platform/UI)

# The servers, the shared GL view, the recorder and transcoder, the capture devices, the image
# engine and the service clients.
pelmo_module(Classes/Share/WiFiSharing USES Classes/Model Clients)
pelmo_module(Classes/Share/FTPTransfer/Asynch USES Clients)
pelmo_module(Classes/Share/FTPTransfer USES Classes/Share/FTPTransfer/Asynch Classes/Share/WiFiSharing Clients)
pelmo_module(Classes/OpenGL USES Classes/Model)
pelmo_module(Classes/VideoRecorder/FFmpeg USES Platform/Media LIBS PkgConfig::FFMPEG)
pelmo_module(Classes/VideoRecorder/InterfaceClasses USES Classes/Model Classes/VideoRecorder/FFmpeg Platform/UI)
pelmo_module(Classes/CaptureController/Common USES Classes/Model Classes/VideoRecorder/InterfaceClasses Platform/Media Platform/UI)
pelmo_module(Classes/ImageEdit/Rendering USES Classes/Model)
pelmo_module("Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest" USES Platform/UI LIBS ZLIB::ZLIB)
pelmo_module("Classes/Share/TwitterUploader/Twitter Engine" USES "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest" Classes/Settings Clients Platform/Graphics Platform/UI)

# The screens.
pelmo_module(Classes/Share/TwitterUploader USES "Classes/Share/TwitterUploader/Twitter Engine" Classes/Model Classes/Settings Clients Platform/UI)
pelmo_module(Classes/Share USES Classes/Share/WiFiSharing Classes/Share/FTPTransfer Classes/Share/TwitterUploader Classes/Model Clients Platform/UI)
# The account screens and the video upload build on the share screens' furniture.
pelmo_module(Classes/Share/YouTube USES Classes/Share Classes/Model Classes/Settings Clients Platform/UI)
pelmo_module(Classes/Flickr USES Classes/Share Classes/Settings Clients Platform/UI)
# The share screen and its upload queue reach the Flickr account (see scripts/check-layers); the two
# libraries are linked as a group so that either order resolves.
target_link_libraries(Classes_Share PUBLIC Classes_Flickr)
# The colour splash renders the editor's picture and stores the photo's files through the editor's
# image manager and file writer, which it reaches above its line (see scripts/check-layers).
pelmo_module(Classes/ImageEdit/ColorSplash USES Classes/ImageEdit/Rendering Classes/Model Platform/UI)
pelmo_module(Classes/ImageEdit USES Classes/ImageEdit/ColorSplash Classes/ImageEdit/Rendering Classes/OpenGL Classes/Model Classes/Settings Classes/Share "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest" Platform/UI)
# The settings screens sit above the tags editor they open; the keys and defaults they write stay
# in Classes/Settings at the bottom, where the media library reads them.
pelmo_module(Classes/Settings/Screens USES Classes/ImageEdit Classes/Model Classes/Settings Platform/UI)
pelmo_module(Classes/VideoRecorder/Edit USES Classes/Model Classes/Share/TwitterUploader Classes/ImageEdit Classes/CaptureController/Common Classes/Share Classes/Share/YouTube Platform/UI)
pelmo_module(Classes/WebSearch USES Classes/ImageEdit Classes/Model Classes/Settings Platform/UI)
pelmo_module(Classes/MediaBrowser USES Classes/Model Classes/OpenGL)
# The browser screen also reaches the application delegate for the shared GL view it draws in and
# its snapshot (see scripts/check-layers).
pelmo_module(Classes/QuickRoll USES Classes/MediaBrowser Classes/Share Classes/ImageEdit Classes/VideoRecorder/Edit Classes/WebSearch Classes/CaptureController/Common)
pelmo_module(Classes/CaptureController USES Classes/Model Classes/Settings/Screens Classes/CaptureController/Common Classes/VideoRecorder/Edit Classes/VideoRecorder/InterfaceClasses Classes/OpenGL Classes/QuickRoll Classes/Share Clients Platform/UI)

# The application delegate, and the entry point with the simulator that drives the application
# from commands (App/main.cpp is the program; the rest of App/ is its library).
pelmo_module(Classes/AppShell USES Classes/Settings Classes/Model Classes/OpenGL Classes/VideoRecorder/FFmpeg Classes/Flickr Classes/CaptureController/Common Classes/CaptureController "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest" Platform/Media)
# The option strips of Classes/CaptureController present the information screen kept here (see
# scripts/check-layers); the two libraries are linked as a group so that either order resolves.
target_link_libraries(Classes_CaptureController PUBLIC Classes_AppShell)
pelmo_module(App USES Classes/Model/Database Classes/Model Classes/OpenGL Classes/Share Classes/CaptureController Classes/ImageEdit Classes/AppShell)

# The simulator starts the stand-in services kept beside the build scripts.
target_compile_definitions(App PUBLIC PELMO_SCRIPTS_DIR="${CMAKE_SOURCE_DIR}/scripts")

add_executable(pelmo App/main.cpp)
target_link_libraries(pelmo PRIVATE App)
add_dependencies(pelmo bundle)
