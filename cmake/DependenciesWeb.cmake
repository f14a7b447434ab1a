# The browser build's libraries: static WebAssembly builds of the desktop's own, made by
# scripts/web-deps into a prefix outside the tree (TINKTINK_WEB_PREFIX). The targets carry the
# desktop's names, so kivo and the game link the same way in both builds. GL ES 2 (WebGL) and
# OpenAL (over Web Audio) come with emscripten itself.
if(NOT TINKTINK_WEB_PREFIX OR NOT EXISTS ${TINKTINK_WEB_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "TINKTINK_WEB_PREFIX must name the prefix scripts/web-deps built "
                      "(make web sets it)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${TINKTINK_WEB_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${TINKTINK_WEB_PREFIX})
set(ENV{PKG_CONFIG_LIBDIR} ${TINKTINK_WEB_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

find_package(PkgConfig REQUIRED)
# No threads in the browser build: the page would need cross-origin isolation headers, and the
# one place that wants workers (decoding pictures ahead) already falls back to decoding on load.
add_library(Threads::Threads INTERFACE IMPORTED)
find_package(SDL2 REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 ALIAS SDL2::SDL2-static)
endif()
find_package(box2d REQUIRED CONFIG)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
set(OPENSSL_ROOT_DIR ${TINKTINK_WEB_PREFIX})
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(pugixml REQUIRED CONFIG)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)

add_library(tinktink_gles INTERFACE)
add_library(PkgConfig::GLES ALIAS tinktink_gles)
add_library(tinktink_openal INTERFACE)
target_link_libraries(tinktink_openal INTERFACE openal)
add_library(PkgConfig::OPENAL ALIAS tinktink_openal)

add_library(rapidxml INTERFACE)
target_include_directories(rapidxml SYSTEM INTERFACE ${TINKTINK_WEB_PREFIX}/include)
add_library(rapidjson INTERFACE)
target_include_directories(rapidjson SYSTEM INTERFACE ${TINKTINK_WEB_PREFIX}/include)
