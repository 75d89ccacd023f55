# Stages the public headers of Rillwerk for installing and for consumers in
# the build: cmake -DSOURCE=<src> -DSTAGE=<folder> -DHEADERS=<a.h,b.h,...> -P
#
# Each header (id3/x.h below SOURCE) goes to STAGE/rillwerk/id3/x.h with its
# includes of the library's own headers written as <rillwerk/id3/...>, so a
# consumer needs one include folder and sees no id3/, mpeg/ or platform/ at
# its top. A header that includes one of the library's headers not in the
# list stops the staging: installed, it would not compile. The umbrella
# rillwerk.h includes them all.
cmake_minimum_required(VERSION 3.16)
string(REPLACE "," ";" headers "${HEADERS}")
set(umbrella "// Every public header of Rillwerk (written by cmake/stage_headers.cmake).\n")
string(APPEND umbrella "/// @file\n/// The whole library in one include.\n#pragma once\n\n")
string(APPEND umbrella "#include <rillwerk/version.h>\n")
foreach(header ${headers})
  file(READ ${SOURCE}/${header} text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(line ${includes})
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${line}")
    if(NOT included IN_LIST headers)
      message(FATAL_ERROR "${header} includes ${included}, which is not a public header of "
                          "Rillwerk (RILLWERK_PUBLIC_HEADERS or RILLWERK_PLATFORM_HEADERS)")
    endif()
  endforeach()
  string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <rillwerk/\\1>" text "${text}")
  set(target ${STAGE}/rillwerk/${header})
  # Unchanged headers keep their time, so consumers are not rebuilt.
  file(WRITE ${target}.new "${text}")
  configure_file(${target}.new ${target} COPYONLY)
  file(REMOVE ${target}.new)
  if(NOT header MATCHES "^platform/")
    string(APPEND umbrella "#include <rillwerk/${header}>\n")
  endif()
endforeach()
file(WRITE ${STAGE}/rillwerk/rillwerk.h.new "${umbrella}")
configure_file(${STAGE}/rillwerk/rillwerk.h.new ${STAGE}/rillwerk/rillwerk.h COPYONLY)
file(REMOVE ${STAGE}/rillwerk/rillwerk.h.new)
