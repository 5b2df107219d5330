# project_library(NAME [DEPS target...] [SYSTEM target...])
# One static library per folder: every .cpp of the calling folder belongs to it.
function(project_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC project_options ${ARG_DEPS})
endfunction()

# project_test(NAME LABEL label [DEPS target...])
# One test program per test folder, every .cpp of the folder in it; each case becomes a CTest test.
# Display tests run one at a time: windows on one display take each other's focus, and a window
# without the focus draws nothing.
function(project_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE project_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  set(serial FALSE)
  if(ARG_LABEL STREQUAL "gl")
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${ARG_LABEL} RUN_SERIAL ${serial}
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
