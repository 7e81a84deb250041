# The Debian package, made by `cpack` in the build folder (scripts/package). Its dependencies
# are read from the programs' shared libraries by dpkg-shlibdeps, as Debian's own tools do.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvex authors")
set(CPACK_PACKAGE_CONTACT "The Quorvex authors <quorvex@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # quorvex_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# Text watermarks need a font; Wayland sessions run the desktop program natively with Qt's
# plugin; the scaling recipes use GNU parallel; scanning loads libsane1 when it is there; mailing
# and the System Menu hand files over through xdg-utils.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, qt6-wayland, libsane1, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel")
# The long description; CPack puts the summary line above it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Quorvex compresses photographs and graphics into JPEG files that are as
small as possible for the quality you accept: separate luma and chroma
levels, a five-band detail equalizer, prefilters, selected areas with their
own levels, watermarks, and a compression ratio or file size searched for
automatically.

The package holds the desktop program quorvex, which shows the source and
the result side by side, and the command-line tool qvx with the same engine
and profiles, for scripts and batch runs over many machines.")
include(CPack)
