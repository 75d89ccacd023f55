# The rooms of the tree. A room is the code of one folder (or, for the
# platform, a part of its folder), declared once with sondrel_room: its files,
# its library, its unit tests, its include root and the rooms it uses. The
# house rules (tests/house_rules.py) read what may include what from the file
# sondrel_write_rooms makes, and the configure step stops on a file of a
# room's folder that no room takes.
#
# What differs between the systems is in files named for one of them:
# <name>_posix.cpp, <name>_win32.cpp, and their tests <name>_posix_test.cpp,
# <name>_win32_test.cpp; a room takes the variant of the system it is built
# for and leaves the other's to it.

if(WIN32)
  set(PLATFORM_VARIANT win32)
  set(OTHER_VARIANT posix)
else()
  set(PLATFORM_VARIANT posix)
  set(OTHER_VARIANT win32)
endif()

# The module a file belongs to: its name without the variant, "_test" and
# the extension (process_posix_test.cpp belongs to process).
function(sondrel_module_of file out)
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "(_posix|_win32)?(_test)?\\.(cpp|h)$" "" module ${name})
  set(${out} ${module} PARENT_SCOPE)
endfunction()

# sondrel_room(<name> [FOLDER <folder>] [MODULES <module>...]
#              [PROGRAM <executable> <entry file>] [PROGRAMS <pattern>]
#              [TESTING] [USES <room>...] [LIBRARIES <library>...])
#
# FOLDER: the room's folder below the source tree; src/<name> when not given.
# MODULES: the room takes these modules of its folder; without MODULES it
#   takes every file of the folder that no room declared before it took.
# USES: the rooms its code includes and calls; it may include their headers,
#   and what they use in turn, nothing else. Their targets are linked.
# LIBRARIES: outside libraries the room links.
# PROGRAM: the entry file (with main) of a program made of the room.
# PROGRAMS: every file of the folder matching <pattern> is a program of its
#   own, which the folder's CMakeLists.txt makes (fuzz/, bench/, tests/...);
#   the room is then an interface target carrying what those programs use.
# TESTING: the room's library is built for the tests only; without them it
#   is its headers alone.
#
# Makes the target <name> (a static library of the room's sources, or an
# interface target when it has none), and records the room's unit tests
# (<module>_test.cpp and the variant's) for cmake/tests.cmake.
function(sondrel_room name)
  cmake_parse_arguments(ARG "TESTING" "FOLDER;PROGRAMS" "MODULES;PROGRAM;USES;LIBRARIES" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sondrel_room(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(folder src/${name})
  if(ARG_FOLDER)
    set(folder ${ARG_FOLDER})
  endif()
  sondrel_take_files(${name} ${folder} "${ARG_MODULES}" files)
  set(entry)
  if(ARG_PROGRAM)
    list(GET ARG_PROGRAM 0 program)
    list(GET ARG_PROGRAM 1 entry)
  endif()

  set(sources)
  set(tests)
  set(headers)
  set(programs)
  foreach(file ${files})
    get_filename_component(base ${file} NAME)
    if(base MATCHES "_${OTHER_VARIANT}(_test)?\\.(cpp|h)$")
      continue()  # the other system's
    elseif(base MATCHES "\\.h$")
      list(APPEND headers ${file})
    elseif(base MATCHES "_test\\.cpp$")
      list(APPEND tests ${file})
    elseif(ARG_PROGRAMS AND base MATCHES "${ARG_PROGRAMS}")
      list(APPEND programs ${file})
    elseif(base STREQUAL "${entry}")
      # the entry of the program, made below
    elseif(ARG_PROGRAMS)
      message(FATAL_ERROR "${folder}/${base}: neither a program (${ARG_PROGRAMS}) nor a test")
    else()
      list(APPEND sources ${file})
    endif()
  endforeach()

  set(libraries ${ARG_LIBRARIES})
  if(ARG_TESTING AND NOT BUILD_TESTING)
    set(sources)
    set(libraries)
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  sondrel_include_root(${name} ${scope} ${folder} ${headers})
  target_link_libraries(${name} ${scope} ${ARG_USES} ${libraries})

  if(ARG_PROGRAM)
    add_executable(${program} ${PROJECT_SOURCE_DIR}/${folder}/${entry})
    target_link_libraries(${program} PRIVATE ${name})
  endif()

  set_property(GLOBAL APPEND PROPERTY SONDREL_ROOMS ${name})
  set_property(GLOBAL PROPERTY SONDREL_ROOM_${name}_FOLDER ${folder})
  set_property(GLOBAL PROPERTY SONDREL_ROOM_${name}_USES ${ARG_USES})
  set_property(GLOBAL PROPERTY SONDREL_ROOM_${name}_TESTS ${tests})
  set(${name}_PROGRAMS ${programs} PARENT_SCOPE)
endfunction()

# The files of `folder` a room takes: those of its modules, or all that no
# earlier room took; `out` lists them as absolute paths.
function(sondrel_take_files room folder modules out)
  file(GLOB all CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  if(NOT all)
    message(FATAL_ERROR "sondrel_room(${room}): no source files in ${folder}")
  endif()
  get_property(taken GLOBAL PROPERTY SONDREL_TAKEN)
  set(mine)
  foreach(file ${all})
    if(file IN_LIST taken)
      continue()
    endif()
    sondrel_module_of(${file} module)
    if(NOT modules OR module IN_LIST modules)
      list(APPEND mine ${file})
    endif()
  endforeach()
  foreach(module ${modules})
    if(NOT mine MATCHES "/${module}(_posix|_win32)?(_test)?\\.(cpp|h)(;|$)")
      message(FATAL_ERROR "sondrel_room(${room}): no module ${module} in ${folder}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY SONDREL_TAKEN ${mine})
  set_property(GLOBAL APPEND PROPERTY SONDREL_FOLDERS ${folder})
  set(${out} ${mine} PARENT_SCOPE)
endfunction()

# A room's target sees only the headers of the rooms it uses: its include
# root is a folder in the build holding links to its own headers, under the
# name of their folder (src/id3/x.h as id3/x.h), so the library cannot
# include program code and no room sees the whole tree.
function(sondrel_include_root target scope folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(as ${folder} NAME)
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${as})
  foreach(header ${ARGN})
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${as}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Stops when a file of a room's folder, or a folder of code below src/, is
# taken by no room: it would never be built, nor its tests run.
function(sondrel_check_rooms)
  get_property(taken GLOBAL PROPERTY SONDREL_TAKEN)
  get_property(folders GLOBAL PROPERTY SONDREL_FOLDERS)
  file(GLOB below_src LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*)
  foreach(dir ${below_src})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    if(IS_DIRECTORY ${dir} AND NOT rel IN_LIST folders)
      list(APPEND folders ${rel})
    endif()
  endforeach()
  set(untaken)
  foreach(folder ${folders})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp
         ${PROJECT_SOURCE_DIR}/${folder}/*.cc ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(file ${found})
      if(NOT file IN_LIST taken)
        list(APPEND untaken ${file})
      endif()
    endforeach()
  endforeach()
  if(untaken)
    list(JOIN untaken "\n  " text)
    message(FATAL_ERROR "No room takes these files (declare the room or the module in "
                        "CMakeLists.txt with sondrel_room):\n  ${text}")
  endif()
endfunction()

# The rooms for the house rules, one line each: its name, its folder and the
# rooms it uses.
function(sondrel_write_rooms file)
  get_property(rooms GLOBAL PROPERTY SONDREL_ROOMS)
  set(text "# room folder uses... (written by cmake/rooms.cmake)\n")
  foreach(room ${rooms})
    get_property(folder GLOBAL PROPERTY SONDREL_ROOM_${room}_FOLDER)
    get_property(uses GLOBAL PROPERTY SONDREL_ROOM_${room}_USES)
    list(JOIN uses " " uses)
    string(APPEND text "${room} ${folder} ${uses}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
