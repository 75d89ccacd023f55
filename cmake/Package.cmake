# Debian package by CPack: `scripts/build_deb.sh`, or `cpack -G DEB` in a
# release build. It installs as `cmake --install` does, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sondrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sondrel-Projekt <sondrel@example.org>")
# Each package's description starts with its own synopsis line, so no
# summary common to both is set (CPack would put it in front of each).
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "harmonises bit and sample rates of MP3 files per folder group
Sondrel walks a folder tree of audio books or albums, groups the MP3 files
by folder and re-encodes, with ffmpeg, every file whose bit rate or sample
rate differs from the most common one of its group into an output tree.
The input tree is only read. The program speaks German.

sondrel-info shows the MPEG stream information and the ID3 tags of MP3
files as sondrel sees them, and edits the tags.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Two packages: the programs (sondrel) and, for developers, the library
# (librillwerk-dev: headers, static library, CMake and pkg-config files).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME sondrel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION sound)
# sensible-editor opens the log in a terminal; xdg-open in a graphical session.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "ffmpeg, sensible-utils")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SUGGESTS xdg-utils)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME librillwerk-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# A static C++17 library: the consumer links it with the C++ library.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libstdc++-12-dev | libstdc++-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS pkg-config)
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "MPEG/ID3 tag library for C++ (development files)
Rillwerk, the library of Sondrel, reads and writes ID3v1 and ID3v2 tags
(versions 2.2 to 2.4: text, comments, pictures, chapters and every other
frame) and the MPEG
stream information of MP3 files (bit rate, sample rate, playing time,
Xing/VBRI headers). This package holds its headers, the static library,
the CMake package (find_package(Rillwerk)) and rillwerk.pc.")
# Build results and staging stay out of the source tree's way.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
