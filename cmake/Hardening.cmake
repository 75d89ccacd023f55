# Debian's hardening flags for a native Linux build without sanitizers:
# what `dpkg-buildflags` gives with hardening=+all (fortified functions, the
# strong stack protector, format checks, read-only relocations bound at
# start), so the programs the tests run are those the package ships.
# The build type keeps its own optimisation and debug flags.
option(SONDREL_DEB_BUILDFLAGS "Compile and link with the hardening flags of dpkg-buildflags" ON)

# Kept in the cache for scripts/build_deb.sh, which packages hardened builds only.
set(SONDREL_HARDENED OFF CACHE INTERNAL "")
if(SONDREL_DEB_BUILDFLAGS AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING
   AND NOT SONDREL_SANITIZE AND NOT SONDREL_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  find_program(SONDREL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(SONDREL_DPKG_BUILDFLAGS)
    set(SONDREL_HARDENED ON CACHE INTERNAL "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                DEB_CPPFLAGS_MAINT_APPEND= DEB_CXXFLAGS_MAINT_APPEND= DEB_LDFLAGS_MAINT_APPEND=
                ${SONDREL_DPKG_BUILDFLAGS} --get ${kind}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
        OUTPUT_VARIABLE flags RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed: ${failed}")
      endif()
      separate_arguments(flags UNIX_COMMAND "${flags}")
      # -g and -O2 belong to the build type.
      list(FILTER flags EXCLUDE REGEX "^-(g|O[0-9s]?)$")
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flags})
      else()
        add_compile_options(${flags})
      endif()
      list(APPEND SONDREL_HARDENING_FLAGS ${flags})
    endforeach()
    message(STATUS "Hardening flags of dpkg-buildflags: ${SONDREL_HARDENING_FLAGS}")
  endif()
endif()
