# The Debian package, orvinta_<version>_<arch>.deb: what `cmake --install` puts under /usr, with
# the dependencies that dpkg-shlibdeps computes from the libraries the executable links.
# Installing and packaging take the build as it stands instead of building everything first:
# ./scripts/package builds before it packages, and the package test runs after the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvinta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kelvaro Software & Services")
set(CPACK_PACKAGE_CONTACT "Kelvaro Software & Services")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "A desktop utility: choose a folder, press Count 'em!, and watch \
the numbers of TIFF files, pages and errors grow beside a progress bar. Every file that cannot be \
read is named in errors.txt beside the program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window asks for "Times New Roman"; Liberation Serif has the same metrics, so the texts fit.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)

include(CPack)
