# What cpack packs, from the top CMakeLists.txt (its paths are relative to
# the top source folder): the Windows ZIP, or the Debian package.

if(WIN32)
  # The exe carries its version information and its application manifest.
  enable_language(RC)
  set(NTHROOTS_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
  set(NTHROOTS_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE NTHROOTS_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
  set(NTHROOTS_MANIFEST ${PROJECT_BINARY_DIR}/nthroots.exe.manifest)
  configure_file(packaging/windows/nthroots.exe.manifest ${NTHROOTS_MANIFEST} @ONLY)
  configure_file(packaging/windows/nthroots.rc.in ${PROJECT_BINARY_DIR}/nthroots.rc @ONLY)
  target_sources(nthroots PRIVATE ${PROJECT_BINARY_DIR}/nthroots.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/nthroots.rc APPEND PROPERTY OBJECT_DEPENDS ${NTHROOTS_MANIFEST})

  # cpack makes a ZIP as a Windows user expects it: the stripped exe, its
  # manual, the licence and the notices of what the exe contains, every
  # text with CR LF line ends.
  set(NTHROOTS_ZIP_TEXTS ${PROJECT_BINARY_DIR}/zip)
  configure_file(packaging/windows/nthroots.txt ${NTHROOTS_ZIP_TEXTS}/nthroots.txt @ONLY NEWLINE_STYLE CRLF)
  # (Neither text holds an @name@ for configure_file to replace.)
  configure_file(LICENSE ${NTHROOTS_ZIP_TEXTS}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/windows/notices.txt ${NTHROOTS_ZIP_TEXTS}/NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS nthroots RUNTIME DESTINATION .)
  install(FILES ${NTHROOTS_ZIP_TEXTS}/nthroots.txt ${NTHROOTS_ZIP_TEXTS}/LICENSE.txt ${NTHROOTS_ZIP_TEXTS}/NOTICES.txt
          DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME nthroots-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
# The man page and the changelog go out compressed, as Debian's policy asks;
# gzip -n leaves out the time stamp, so the package is reproducible.
set(NTHROOTS_MAN_GZ ${PROJECT_BINARY_DIR}/nthroots.1.gz)
set(NTHROOTS_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${NTHROOTS_MAN_GZ}
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/man/nthroots.1 > ${NTHROOTS_MAN_GZ}
                   DEPENDS ${PROJECT_SOURCE_DIR}/man/nthroots.1 VERBATIM)
add_custom_command(OUTPUT ${NTHROOTS_CHANGELOG_GZ}
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${NTHROOTS_CHANGELOG_GZ}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(nthroots_docs ALL DEPENDS ${NTHROOTS_MAN_GZ} ${NTHROOTS_CHANGELOG_GZ})

# One component: cpack installs it on its own (install_manifest_Runtime.txt),
# so it never overwrites the install_manifest.txt of a cmake --install.
install(TARGETS nthroots RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(FILES ${NTHROOTS_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
install(FILES packaging/copyright ${NTHROOTS_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
# Where bash-completion looks for a command's completion, loaded on first use.
install(FILES packaging/bash-completion/nthroots
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT Runtime)

# cpack -G DEB builds a Debian package of the above; lintian finds nothing in it.
set(NTHROOTS_MAINTAINER "Seed 9d6bd359 maintainers <maintainers@users.noreply.c-seed-9d6bd359.example>"
    CACHE STRING "The Debian package's maintainer field: name <address>")
set(CPACK_PACKAGE_NAME nthroots)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "all n-th roots of a complex number, in a terminal or a pipe")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "nthroots lists all n-th roots of one complex number, typed in\n"
       "Cartesian, polar or exponential form, and shows them in standard,\n"
       "Cartesian, polar or exponential form with 0 to 7 decimal digits. It runs\n"
       "as a dialogue in a terminal or through a pipe, or as a one-shot command\n"
       "that also writes CSV and an SVG picture of the roots.")
set(CPACK_PACKAGE_CONTACT "${NTHROOTS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${NTHROOTS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};nthroots;Runtime;/")
set(CPACK_GENERATOR DEB)
include(CPack)
