# Places a link "ffmpeg" to the system's encoder beside the built program.
find_program(SYSTEM_FFMPEG ffmpeg PATHS /usr/bin /usr/local/bin NO_DEFAULT_PATH)
if(NOT SYSTEM_FFMPEG)
  find_program(SYSTEM_FFMPEG ffmpeg)
endif()
if(SYSTEM_FFMPEG AND NOT EXISTS "${DIR}/ffmpeg")
  file(CREATE_LINK "${SYSTEM_FFMPEG}" "${DIR}/ffmpeg" SYMBOLIC)
endif()
