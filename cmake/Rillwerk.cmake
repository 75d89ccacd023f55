# The library Rillwerk as a product of its own: librillwerk (static, or
# shared with a soname when RILLWERK_SHARED is on), its public headers under
# include/rillwerk/, a version header, a CMake package (find_package(Rillwerk)
# giving Rillwerk::rillwerk) and rillwerk.pc. The tree's own programs keep
# linking the rooms; this target is what another program builds on, installed
# or through add_subdirectory.

option(RILLWERK_SHARED "Build librillwerk as a shared library (with a soname)" OFF)
option(RILLWERK_INSTALL "Install librillwerk, its headers, CMake package and pkg-config file"
       ${SONDREL_TOP_LEVEL})

# The public headers, by room. A consumer writes <rillwerk/id3/id3v2_tag.h>
# or the umbrella <rillwerk/rillwerk.h>. The platform headers are those the
# public headers include; the staging step below stops when one is missing.
set(RILLWERK_PUBLIC_HEADERS
    id3/code_page.h id3/mp3_error.h id3/error_report.h id3/name_list.h id3/id3_genres.h
    id3/id3_languages.h id3/id3_timestamp.h id3/id3v1_tag.h id3/id3v2_frame_ids.h
    id3/id3v2_frame.h id3/id3v2_frame_records.h id3/id3v2_tag.h id3/id3v2_pictures.h
    id3/id3v2_picture_types.h id3/id3v2_chapters.h id3/chapter_list.h
    id3/id3v2_version_change.h id3/tag_transfer.h
    mpeg/audio_error.h mpeg/base_audio_file.h mpeg/mpeg_header.h mpeg/mpeg_info.h mpeg/mp3_file.h)
set(RILLWERK_PLATFORM_HEADERS platform/stream.h)

# The one version: the project's (1.03 is major 1, minor 3, patch 0).
math(EXPR RILLWERK_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
math(EXPR RILLWERK_VERSION_MINOR "${PROJECT_VERSION_MINOR}+0")
if(PROJECT_VERSION_PATCH)
  math(EXPR RILLWERK_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
else()
  set(RILLWERK_VERSION_PATCH 0)
endif()
# The soname's number: raised whenever a release breaks the binary interface.
set(RILLWERK_SOVERSION 1)

set(RILLWERK_STAGE ${PROJECT_BINARY_DIR}/rillwerk-include)
set(staged)
set(originals)
foreach(header ${RILLWERK_PUBLIC_HEADERS} ${RILLWERK_PLATFORM_HEADERS})
  list(APPEND staged ${RILLWERK_STAGE}/rillwerk/${header})
  list(APPEND originals ${PROJECT_SOURCE_DIR}/src/${header})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/rillwerk_version.h.in
               ${RILLWERK_STAGE}/rillwerk/version.h @ONLY)
list(APPEND staged ${RILLWERK_STAGE}/rillwerk/rillwerk.h)
string(REPLACE ";" "," header_list "${RILLWERK_PUBLIC_HEADERS};${RILLWERK_PLATFORM_HEADERS}")
add_custom_command(OUTPUT ${staged}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/src -DSTAGE=${RILLWERK_STAGE}
          -DHEADERS=${header_list} -P ${PROJECT_SOURCE_DIR}/cmake/stage_headers.cmake
  DEPENDS ${originals} ${PROJECT_SOURCE_DIR}/cmake/stage_headers.cmake
  COMMENT "Staging the public headers of Rillwerk" VERBATIM)
add_custom_target(rillwerk_headers ALL DEPENDS ${staged})

set(sources)
foreach(room platform_files id3 mpeg)
  get_target_property(room_sources ${room} SOURCES)
  list(APPEND sources ${room_sources})
endforeach()
if(RILLWERK_SHARED)
  add_library(rillwerk SHARED ${sources})
  set_target_properties(rillwerk PROPERTIES SOVERSION ${RILLWERK_SOVERSION}
    VERSION ${RILLWERK_VERSION_MAJOR}.${RILLWERK_VERSION_MINOR}.${RILLWERK_VERSION_PATCH})
else()
  add_library(rillwerk STATIC ${sources})
endif()
add_library(Rillwerk::rillwerk ALIAS rillwerk)
# The static library may go into a consumer's shared library or plugin.
set_target_properties(rillwerk PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_dependencies(rillwerk rillwerk_headers)
target_compile_features(rillwerk PUBLIC cxx_std_17)
# The sources include each other as the rooms do (id3/x.h); a consumer sees
# the staged tree only. The install folders must be known here, on the first
# configure too, or the package names no include folder. On Debian the
# library, its CMake package and rillwerk.pc go into the multiarch folder
# (lib/x86_64-linux-gnu), below /usr/local too, where Debian's pkg-config and
# CMake look first and a cross build finds them.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version
   AND NOT CMAKE_CROSSCOMPILING)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)
target_include_directories(rillwerk
  PRIVATE ${PROJECT_BINARY_DIR}/include/platform_files ${PROJECT_BINARY_DIR}/include/id3
          ${PROJECT_BINARY_DIR}/include/mpeg
  PUBLIC $<BUILD_INTERFACE:${RILLWERK_STAGE}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(rillwerk PROPERTIES EXPORT_NAME rillwerk)

# The HTML reference, where Doxygen is installed (not part of the tests).
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(docs COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile
    DEPENDS rillwerk_headers COMMENT "Writing the reference to docs/html/index.html" VERBATIM)
endif()

if(NOT RILLWERK_INSTALL)
  return()
endif()
include(CMakePackageConfigHelpers)
set(RILLWERK_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Rillwerk)
install(TARGETS rillwerk EXPORT RillwerkTargets COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${RILLWERK_STAGE}/rillwerk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(EXPORT RillwerkTargets NAMESPACE Rillwerk:: DESTINATION ${RILLWERK_CMAKE_DIR}
        COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/RillwerkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/RillwerkConfig.cmake INSTALL_DESTINATION ${RILLWERK_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RillwerkConfigVersion.cmake
  VERSION ${RILLWERK_VERSION_MAJOR}.${RILLWERK_VERSION_MINOR}.${RILLWERK_VERSION_PATCH}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RillwerkConfig.cmake
              ${PROJECT_BINARY_DIR}/RillwerkConfigVersion.cmake
        DESTINATION ${RILLWERK_CMAKE_DIR} COMPONENT dev)
# pkg-config: the paths relative to the file's own place, so a moved prefix
# (and Debian's multiarch library folder) keeps working.
file(RELATIVE_PATH RILLWERK_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" RILLWERK_PC_PREFIX "${RILLWERK_PC_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/rillwerk.pc.in ${PROJECT_BINARY_DIR}/rillwerk.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/rillwerk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)
# A Debian package of its own needs the copyright and the changelog.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND SONDREL_TOP_LEVEL)
  # The changelog is gzipped by the programs' install files (Install.cmake).
  add_dependencies(rillwerk sondrel_install_files)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/install/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/librillwerk-dev COMPONENT dev)
endif()
