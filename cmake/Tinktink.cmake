# Project-wide helpers. Our own targets get strict warnings; third-party headers come in as
# SYSTEM includes through their imported targets and stay quiet.

function(tinktink_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    # GCC 12 at -O3 reports string concatenation inside libstdc++ as an overlapping copy, a known
    # false positive that would break optimised builds.
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# The engine and the game also warn on shadowing: a local that hides a member or an enumerator
# of a base class reads one name and means another.
# The browser build's clang also counts an enumerator named like a C library function (a state
# `open` beside fcntl's open()) as shadowing it; the GCC builds hold the rule for every tree.
function(tinktink_noshadow target)
  if(NOT EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -Wshadow)
  endif()
endfunction()

# Test executables see where the sources and the build tree are, so they can find the generated
# resources (${TINKTINK_BINARY_DIR}/Resources) and fixture files without relying on the cwd.
function(tinktink_test_target target)
  tinktink_strict(${target})
  # Shared fixtures are named from the repository ("tests/kivo/core/KivoFixture.h").
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    TINKTINK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TINKTINK_BINARY_DIR="${CMAKE_BINARY_DIR}")
endfunction()
