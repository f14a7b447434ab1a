# The browser build: Debian's emscripten, with C++ exceptions on (the engine and the game catch
# third-party exceptions at the call; without this a throw would end the program).
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
