# The tests, defined once for the Linux build and the Windows build; the
# Windows programs run under wine, the toolchain file's emulator, in the
# prefix WINEPREFIX names (scripts/windows_test.sh makes one).
#
# Unit tests stand beside the code they test: <name>_test.cpp runs on both
# systems, <name>_posix_test.cpp and <name>_win32_test.cpp on one. A single
# test that cannot run under wine says so beside itself
# (`if (testhelpers::kUnderWindows) GTEST_SKIP() << "why"`). Tests that make
# windows belong to a test suite whose name ends in "Display": under wine they
# run on a virtual display of their own, and the others without any, where a
# stray message box cannot wait for a click.

# Helpers shared by the unit tests (making audio files with real encoders,
# temporary folders, standard input from prepared bytes, ...).
file(GLOB TEST_HELPERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp)
list(FILTER TEST_HELPERS EXCLUDE REGEX "_${OTHER_VARIANT}\\.cpp$")
add_library(test_helpers STATIC ${TEST_HELPERS})
target_link_libraries(test_helpers PUBLIC rillwerk GTest::gtest)
target_include_directories(test_helpers PUBLIC ${CMAKE_SOURCE_DIR}/tests)

# One GoogleTest program: each test is a ctest of its own on Linux; under
# wine the program is one ctest, started once (and once more on a virtual
# display for the suites that make windows).
function(sondrel_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} test_helpers GTest::gtest GTest::gtest_main)
  if(NOT CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_filter=-*Display.*)
  set_tests_properties(${name} PROPERTIES LABELS "unit;windows" TIMEOUT 600)
  set(windows)
  foreach(source ${ARG_SOURCES})
    file(STRINGS ${source} found REGEX "^TEST(_F)?\\([A-Za-z0-9]*Display,")
    list(APPEND windows ${found})
  endforeach()
  if(windows)
    add_test(NAME ${name}_on_a_display
             COMMAND xvfb-run -a ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>
                     --gtest_filter=*Display.*)
    set_tests_properties(${name}_on_a_display PROPERTIES LABELS "unit;windows" TIMEOUT 300)
  endif()
endfunction()

sondrel_test_program(platform_tests
  SOURCES ${PLATFORM_FILES_TESTS} ${PLATFORM_SYSTEM_TESTS} LIBRARIES platform_system)
sondrel_test_program(rillwerk_tests SOURCES ${RILLWERK_TESTS} LIBRARIES rillwerk)
# The program's own tests. They write the encoder's behaviour as a shell
# script (tests/helpers/encoder_standin.h), which under wine the stand-in
# ffmpeg.exe below runs; paths take the platform's delimiter, and redirected
# output is compared in its own code page.
sondrel_test_program(sondrel_tests SOURCES ${SONDREL_TESTS} LIBRARIES sondrel_core)

# Shows the run's progress in the title for the end-to-end tests.
add_executable(run_progress_probe tests/probes/run_progress_probe.cpp)
target_link_libraries(run_progress_probe PRIVATE platform_system)

# End-to-end tests: each *_e2e.py runs the built programs as a user would;
# those of the Windows build are in tests/windows.
function(sondrel_e2e_tests folder labels)
  file(GLOB scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_e2e.py)
  foreach(script ${scripts})
    get_filename_component(name ${script} NAME_WE)
    add_test(NAME ${name} COMMAND /usr/bin/python3 ${script})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 900
      ENVIRONMENT "SONDREL_BUILD=${CMAKE_BINARY_DIR};SONDREL_SOURCE=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
  sondrel_e2e_tests(tests e2e)
  # The include rules of the tree (OS headers, layers, names) check themselves.
  add_test(NAME house_rules COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/house_rules.py ${CMAKE_SOURCE_DIR})
  set_tests_properties(house_rules PROPERTIES LABELS rules)
  return()
endif()

sondrel_e2e_tests(tests/windows "e2e;windows")
# The encoder of the end-to-end runs and of the program's tests: a stand-in
# ffmpeg.exe that hands the work to the system's ffmpeg, or to the script a
# test put beside it.
add_executable(ffmpeg_standin tests/windows/ffmpeg_standin.cpp)
target_link_libraries(ffmpeg_standin PRIVATE platform_system)
set_target_properties(ffmpeg_standin PROPERTIES OUTPUT_NAME ffmpeg
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
# Reads the console's title back, as a program sharing the console sees it.
add_executable(console_title tests/windows/console_title.cpp)
target_link_libraries(console_title PRIVATE platform_system)
set_target_properties(run_progress_probe console_title PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
