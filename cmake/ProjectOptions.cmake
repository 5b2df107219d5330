# Compiler settings shared by every target of the project.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra)
# GCC 12 at -O3 reports -Wrestrict inside libstdc++'s string concatenation (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(project_options INTERFACE -Wno-restrict)
endif()
if(PROJECT_WERROR)
  target_compile_options(project_options INTERFACE -Werror)
endif()
if(PROJECT_SANITIZE)
  target_compile_options(project_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(project_options INTERFACE -fsanitize=address,undefined)
endif()

# The demo and the test data are made again by every test that plays them; in the sanitizers'
# debug build their writers are still compiled optimised, or each such test spends most of its
# time drawing the demo's pictures.
function(project_optimize_in_debug target)
  if(PROJECT_SANITIZE)
    # GCC's flow analysis under the sanitizers at -O2 warns of the standard library's own members.
    target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O2 -Wno-maybe-uninitialized>)
  endif()
endfunction()
