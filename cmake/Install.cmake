# Installation: `cmake --install build [--prefix P]`.
#
# The program looks for its encoder beside its own (resolved) file, so it lives
# in P/lib/sondrel together with a link "ffmpeg" to the system's encoder, and
# P/bin/sondrel is a relative link to it. Both links are created at install time
# and recorded in install_manifest.txt like every installed file, so
# `cmake --build build --target uninstall` (or `xargs -d '\n' rm -f < install_manifest.txt`)
# leaves nothing behind.

set(SONDREL_PROGRAM_DIR lib/sondrel)
set(SONDREL_DOC_DIR share/doc/sondrel)
set(SONDREL_MAN_DIR share/man/man1)
# Where bash-completion looks for a command's completion when it is first used.
set(SONDREL_COMPLETION_DIR share/bash-completion/completions)

if(TARGET sondrel)
  install(TARGETS sondrel RUNTIME DESTINATION ${SONDREL_PROGRAM_DIR})
  # The encoder link points at the system's ffmpeg as found when installing:
  # $SONDREL_FFMPEG when set, else /usr/bin/ffmpeg (where Debian's package puts
  # it), else the first ffmpeg on the search path.
  install(CODE [[
    set(encoder "$ENV{SONDREL_FFMPEG}")
    if(NOT encoder AND EXISTS /usr/bin/ffmpeg)
      set(encoder /usr/bin/ffmpeg)
    endif()
    if(NOT encoder)
      find_program(found_ffmpeg ffmpeg NO_CACHE)
      set(encoder "${found_ffmpeg}")
    endif()
    if(NOT encoder)
      message(FATAL_ERROR "No ffmpeg found; install it or set SONDREL_FFMPEG to its path.")
    endif()
    # An encoder inside the prefix (/usr/bin/ffmpeg for a prefix /usr) is
    # linked relatively, as Debian wants links within one top-level folder.
    string(FIND "${encoder}" "${CMAKE_INSTALL_PREFIX}/" inside)
    if(inside EQUAL 0)
      file(RELATIVE_PATH encoder "${CMAKE_INSTALL_PREFIX}/lib/sondrel" "${encoder}")
    endif()
    foreach(pair "lib/sondrel/ffmpeg=${encoder}" "bin/sondrel=../lib/sondrel/sondrel")
      string(REGEX MATCH "^([^=]*)=(.*)$" _ "${pair}")
      # The manifest names the installed place, without a staging DESTDIR,
      # as it does for every other file.
      set(installed "${CMAKE_INSTALL_PREFIX}/${CMAKE_MATCH_1}")
      set(link "$ENV{DESTDIR}${installed}")
      message(STATUS "Installing: ${link} -> ${CMAKE_MATCH_2}")
      get_filename_component(dir "${link}" DIRECTORY)
      file(MAKE_DIRECTORY "${dir}")
      file(CREATE_LINK "${CMAKE_MATCH_2}" "${link}" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${installed}")
    endforeach()
  ]])
endif()
if(TARGET sondrel-info)
  install(TARGETS sondrel-info RUNTIME DESTINATION bin)
endif()

# Manual pages and the changelog go out gzipped (-n: no name or time stamp, so
# the same sources give the same bytes). The manual pages name the project's
# version (@PROJECT_VERSION@ in their sources).
find_program(SONDREL_GZIP gzip REQUIRED)
set(compressed)
function(sondrel_gzip source target)
  set(out ${CMAKE_BINARY_DIR}/install/${target})
  string(REGEX REPLACE "\\.gz$" "" plain ${out})
  if(source MATCHES "\\.1$")
    get_filename_component(name ${source} NAME)
    configure_file(${source} ${CMAKE_BINARY_DIR}/man/${name} @ONLY)
    set(source ${CMAKE_BINARY_DIR}/man/${name})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${SONDREL_GZIP} -9nf ${plain}
    DEPENDS ${source} VERBATIM)
  set(compressed ${compressed} ${out} PARENT_SCOPE)
endfunction()
sondrel_gzip(${CMAKE_SOURCE_DIR}/man/sondrel.1 sondrel.1.gz)
sondrel_gzip(${CMAKE_SOURCE_DIR}/man/sondrel-info.1 sondrel-info.1.gz)
sondrel_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog changelog.gz)
add_custom_target(sondrel_install_files ALL DEPENDS ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/install/sondrel.1.gz ${CMAKE_BINARY_DIR}/install/sondrel-info.1.gz
        DESTINATION ${SONDREL_MAN_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/bash-completion/sondrel
              ${CMAKE_SOURCE_DIR}/packaging/bash-completion/sondrel-info
        DESTINATION ${SONDREL_COMPLETION_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
        DESTINATION ${SONDREL_DOC_DIR})

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/Uninstall.cmake
  COMMENT "Removing what install_manifest.txt lists")

# Both write the build's install_manifest.txt (CPack's staging install too).
if(BUILD_TESTING AND TEST install_e2e AND TEST package_e2e)
  set_tests_properties(install_e2e package_e2e PROPERTIES RESOURCE_LOCK install_manifest)
endif()
if(BUILD_TESTING AND TEST library_e2e)
  set_tests_properties(library_e2e PROPERTIES RESOURCE_LOCK install_manifest)
endif()
