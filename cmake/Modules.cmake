# Every source folder and what it links. A folder may use what it lists and what those list.

pelmo_module(Platform/Foundation DEPS asio LibXml2::LibXml2 OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)
pelmo_module(Platform/Graphics DEPS Platform_Foundation PkgConfig::CAIRO PkgConfig::LIBJPEG PNG::PNG)
pelmo_module(Platform/GL DEPS Platform_Graphics PkgConfig::EGL)
pelmo_module(Platform/UI DEPS Platform_Graphics Platform_GL Platform_Services)
pelmo_module(Platform/Media DEPS Platform_UI PkgConfig::SNDFILE PkgConfig::FFMPEG)
pelmo_module(Platform/Services DEPS Platform_UI)

add_library(Platform INTERFACE)
target_link_libraries(Platform INTERFACE
  Platform_Foundation Platform_Graphics Platform_GL Platform_UI Platform_Media Platform_Services)

pelmo_module(Clients DEPS Platform PkgConfig::AVAHI)

# The application's own code. Folders of one subsystem call each other freely; CMake repeats
# static libraries on the link line where their dependencies go round in a circle.
set(PELMO_CLASS_FOLDERS
  Classes/Settings
  Classes/Model/Database
  Classes/Model
  Classes/AppShell
  Classes/OpenGL
  Classes/CaptureController/Common
  Classes/CaptureController
  Classes/ImageEdit/Rendering
  Classes/ImageEdit/ColorSplash
  Classes/ImageEdit
  Classes/QuickRoll
  Classes/MediaBrowser
  Classes/WebSearch
  Classes/VideoRecorder/FFmpeg
  Classes/VideoRecorder/InterfaceClasses
  Classes/VideoRecorder/Edit
  "Classes/Share/TwitterUploader/Twitter Engine/KLQHTTPRequest"
  "Classes/Share/TwitterUploader/Twitter Engine"
  Classes/Share/TwitterUploader
  Classes/Share/YouTube
  Classes/Flickr
  Classes/Share
  Classes/Share/WiFiSharing
  Classes/Share/FTPTransfer
  Classes/Share/FTPTransfer/Asynch
)

set(PELMO_CLASS_TARGETS "")
foreach(folder IN LISTS PELMO_CLASS_FOLDERS)
  pelmo_module("${folder}" DEPS Platform Clients)
  pelmo_target_name(target "${folder}")
  list(APPEND PELMO_CLASS_TARGETS ${target})
endforeach()

# Static targets of the application link each other both ways.
foreach(target IN LISTS PELMO_CLASS_TARGETS)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    foreach(other IN LISTS PELMO_CLASS_TARGETS)
      if(NOT other STREQUAL target)
        target_link_libraries(${target} PUBLIC ${other})
      endif()
    endforeach()
    # A member pulled in late may need another member's objects that no earlier pass took.
    set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  endif()
endforeach()

add_library(Classes INTERFACE)
target_link_libraries(Classes INTERFACE ${PELMO_CLASS_TARGETS})

# The entry point and the simulator that drives the application from commands.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/App/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
if(APP_SOURCES)
  add_library(App STATIC ${APP_SOURCES})
  target_link_libraries(App PUBLIC Classes Platform)
else()
  add_library(App INTERFACE)
  target_link_libraries(App INTERFACE Classes Platform)
endif()
add_executable(pelmo App/main.cpp)
target_link_libraries(pelmo PRIVATE App)
add_dependencies(pelmo bundle)

# System libraries of single application folders.
target_link_libraries(Classes_Model_Database PUBLIC SQLite::SQLite3)
