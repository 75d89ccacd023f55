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

# One GoogleTest program: each test is a ctest of its own on Linux; under
# wine the program is one ctest, started once (and once more on a virtual
# display for the suites that make windows).
function(sondrel_test_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} helpers GTest::gtest GTest::gtest_main)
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

# The unit tests of each folder are one program, <folder>_tests, which links
# the folder's rooms (the platform's two rooms share one) and the shared test
# helpers (tests/helpers, the room "helpers"). The program's tests write the
# encoder's behaviour as a shell script (tests/helpers/encoder_standin.h),
# which under wine the stand-in ffmpeg.exe below runs; paths take the
# platform's delimiter, and redirected output is compared in its own code
# page.
get_property(rooms GLOBAL PROPERTY SONDREL_ROOMS)
set(test_programs)
foreach(room ${rooms})
  get_property(tests GLOBAL PROPERTY SONDREL_ROOM_${room}_TESTS)
  get_property(folder GLOBAL PROPERTY SONDREL_ROOM_${room}_FOLDER)
  get_filename_component(program ${folder} NAME)
  set(program ${program}_tests)
  if(NOT program IN_LIST test_programs)
    list(APPEND test_programs ${program})
  endif()
  list(APPEND ${program}_SOURCES ${tests})
  list(APPEND ${program}_ROOMS ${room})
endforeach()
foreach(program ${test_programs})
  if(${program}_SOURCES)
    sondrel_test_program(${program} SOURCES ${${program}_SOURCES} LIBRARIES ${${program}_ROOMS})
  endif()
endforeach()

# Shows the run's progress in the title for the end-to-end tests.
foreach(source ${probes_PROGRAMS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE probes)
  if(CMAKE_CROSSCOMPILING)
    # Beside the other programs the wine tests run, not beside sondrel.exe.
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
  endif()
endforeach()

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
  add_test(NAME house_rules COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/house_rules.py
                                    ${CMAKE_BINARY_DIR}/rooms.txt ${CMAKE_SOURCE_DIR})
  set_tests_properties(house_rules PROPERTIES LABELS rules)
  return()
endif()

sondrel_e2e_tests(tests/windows "e2e;windows")
# The programs there stand in for outside Windows programs: ffmpeg_standin is
# the encoder of the end-to-end runs and of the program's tests (ffmpeg.exe,
# which hands the work to the system's ffmpeg, or to the script a test put
# beside it), console_title reads the console's title back, as a program
# sharing the console sees it.
foreach(source ${windows_PROGRAMS})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE windows)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)
endforeach()
set_target_properties(ffmpeg_standin PROPERTIES OUTPUT_NAME ffmpeg
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)
