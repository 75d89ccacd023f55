# Debian package by CPack: `scripts/build_deb.sh`, or `cpack -G DEB` in a
# release build. It installs as `cmake --install` does, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sondrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sondrel-Projekt <sondrel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "harmonises bit and sample rates of MP3 files per folder group")
set(CPACK_PACKAGE_DESCRIPTION
    "Sondrel walks a folder tree of audio books or albums, groups the MP3 files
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
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# sensible-editor opens the log in a terminal; xdg-open in a graphical session.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, sensible-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Build results and staging stay out of the source tree's way.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
