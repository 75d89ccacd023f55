# Unit tests of the Windows build: GoogleTest is built from Debian's source
# package with the cross compiler, and each test program runs under wine
# (the emulator of the toolchain file) in the prefix WINEPREFIX names.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

file(GLOB TEST_HELPERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/helpers/*.cpp)
list(FILTER TEST_HELPERS EXCLUDE REGEX "_posix\\.cpp$")
add_library(test_helpers STATIC ${TEST_HELPERS})
target_link_libraries(test_helpers PUBLIC rillwerk GTest::gtest)
target_include_directories(test_helpers PUBLIC ${CMAKE_SOURCE_DIR}/tests)

# Tests written against POSIX calls (fifos, mkdtemp, setenv, pipes) stay
# with the Linux build; the platform's Windows variants have tests of their own.
set(POSIX_ONLY_TESTS "/(folders|process|terminal|temp_file|id3v2_tag)_test\\.cpp$")

list(FILTER PLATFORM_FILES_TESTS EXCLUDE REGEX ${POSIX_ONLY_TESTS})
list(FILTER PLATFORM_SYSTEM_TESTS EXCLUDE REGEX ${POSIX_ONLY_TESTS})
add_executable(platform_tests ${PLATFORM_FILES_TESTS} ${PLATFORM_SYSTEM_TESTS})
target_link_libraries(platform_tests PRIVATE platform_system test_helpers GTest::gtest GTest::gtest_main)
# Tests that make windows need a display: they run on a virtual one of their
# own, and the rest without any, where a stray message box cannot wait for a
# click.
set(WINDOW_TESTS "EditorWin32.AnOpenEditor*")
add_test(NAME platform_tests COMMAND platform_tests --gtest_filter=-${WINDOW_TESTS})
set_tests_properties(platform_tests PROPERTIES LABELS "unit;windows" TIMEOUT 600)
add_test(NAME platform_window_tests
         COMMAND xvfb-run -a ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:platform_tests>
                 --gtest_filter=${WINDOW_TESTS})
set_tests_properties(platform_window_tests PROPERTIES LABELS "unit;windows" TIMEOUT 300)

list(FILTER RILLWERK_TESTS EXCLUDE REGEX ${POSIX_ONLY_TESTS})
add_executable(rillwerk_tests ${RILLWERK_TESTS})
target_link_libraries(rillwerk_tests PRIVATE rillwerk test_helpers GTest::gtest GTest::gtest_main)
# The peer-tool tests drive Linux programs through a POSIX shell; the
# Windows program has neither. A tag error is a message box on Windows, not
# the line on standard error that its test reads.
add_test(NAME rillwerk_tests COMMAND rillwerk_tests
         --gtest_filter=-MP3FileTest.*:MP3FileProbeTest.*:PeerTest.*:ID3v1FileTest.FilesThatCannotBeOpenedGiveOpenErrors:ID3v1FileTest.ReadsThe*:ID3v1FileTest.MutagenReadsTheTagWeWrite:ID3v1TagTest.StreamErrorIsReportedAndGivesUnclassified)
set_tests_properties(rillwerk_tests PROPERTIES LABELS "unit;windows" TIMEOUT 600)

# The encoder of the end-to-end runs: a stand-in ffmpeg.exe that hands the work
# to the system's ffmpeg.
add_executable(ffmpeg_standin tests/windows/ffmpeg_standin.cpp)
target_link_libraries(ffmpeg_standin PRIVATE platform_system)
set_target_properties(ffmpeg_standin PROPERTIES OUTPUT_NAME ffmpeg
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standin)

# The run's progress in the console title: a program that shows it and one
# that reads the title back, as a program sharing the console sees it.
add_executable(run_progress_probe tests/probes/run_progress_probe.cpp)
target_link_libraries(run_progress_probe PRIVATE platform_system)
add_executable(console_title tests/windows/console_title.cpp)
target_link_libraries(console_title PRIVATE platform_system)
set_target_properties(run_progress_probe console_title PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/probes)

# End-to-end: the programs under wine as a Windows user runs them.
add_test(NAME wine_e2e COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/wine_e2e.py)
set_tests_properties(wine_e2e PROPERTIES LABELS "e2e;windows" TIMEOUT 900
                     ENVIRONMENT "SONDREL_WIN_BUILD=${CMAKE_BINARY_DIR}")
add_test(NAME wine_title_e2e COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/wine_title_e2e.py)
set_tests_properties(wine_title_e2e PROPERTIES LABELS "e2e;windows" TIMEOUT 900
                     ENVIRONMENT "SONDREL_WIN_BUILD=${CMAKE_BINARY_DIR}")
add_test(NAME wine_console_e2e COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/windows/wine_console_e2e.py)
set_tests_properties(wine_console_e2e PROPERTIES LABELS "e2e;windows" TIMEOUT 900
                     ENVIRONMENT "SONDREL_WIN_BUILD=${CMAKE_BINARY_DIR}")
