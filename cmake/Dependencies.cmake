# Every third-party library, found once. scripts/install-deps installs them (scripts/deps/*.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(box2d REQUIRED)
find_package(Freetype REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(pugixml REQUIRED)
find_package(RapidJSON REQUIRED)
# Header-only: the server's event loops (Asio) and HTTP request parser (Beast).
find_package(Boost 1.74 REQUIRED)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2 egl)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbis)

# The platform bridge's JNI headers, and the JVM and javac of its test: Debian's JDK, the one
# that /usr/bin/javac leads to (a headless JDK has no AWT, so only the JVM is asked for). An
# Android build takes the NDK's headers and needs neither.
if(ANDROID)
  find_package(JNI REQUIRED)
elseif(NOT TINKTINK_FUZZ)
  if(NOT DEFINED ENV{JAVA_HOME})
    find_program(TINKTINK_JAVAC javac REQUIRED)
    file(REAL_PATH ${TINKTINK_JAVAC} javac_path)
    cmake_path(GET javac_path PARENT_PATH java_bin)
    cmake_path(GET java_bin PARENT_PATH java_home)
    set(ENV{JAVA_HOME} ${java_home})
  endif()
  find_package(JNI REQUIRED COMPONENTS JVM)
  find_package(Java REQUIRED COMPONENTS Development)
endif()

# Header-only libraries without CMake packages of their own on Debian.
find_path(RAPIDXML_INCLUDE_DIR rapidxml/rapidxml.hpp REQUIRED)
add_library(rapidxml INTERFACE)
target_include_directories(rapidxml SYSTEM INTERFACE ${RAPIDXML_INCLUDE_DIR})

# Debian's cpp-httplib is a compiled library whose header only declares. Users must compile with
# the feature switches the package was built with: they change the classes' layouts.
find_path(HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
find_library(HTTPLIB_LIBRARY cpp-httplib REQUIRED)
add_library(httplib INTERFACE)
target_include_directories(httplib SYSTEM INTERFACE ${HTTPLIB_INCLUDE_DIR})
target_compile_definitions(httplib INTERFACE
  CPPHTTPLIB_OPENSSL_SUPPORT CPPHTTPLIB_ZLIB_SUPPORT CPPHTTPLIB_BROTLI_SUPPORT)
target_link_libraries(httplib INTERFACE ${HTTPLIB_LIBRARY} Threads::Threads)

add_library(rapidjson INTERFACE)
target_include_directories(rapidjson SYSTEM INTERFACE ${RapidJSON_INCLUDE_DIRS} ${RAPIDJSON_INCLUDE_DIRS})

if(TINKTINK_TESTS OR TINKTINK_BENCH)
  find_package(GTest REQUIRED)
endif()
if(TINKTINK_BENCH)
  find_package(benchmark REQUIRED)
endif()
