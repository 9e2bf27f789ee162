# The Debian package: `cpack -G DEB` in the build folder (tools/package.sh builds and checks
# it). It holds what `cmake --install` installs, under /usr.

set(KETTOVA_MAINTAINER "The Kettova developers <kettova@example.org>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

# Debian's own documents of the package: the copyright and, for a native package, the
# changelog, both gzip'ed the way Debian tools do (-n: no name or time in the header, so the
# same text gives the same bytes).
set(kettova_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${kettova_changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${CMAKE_CURRENT_LIST_DIR}/changelog > ${kettova_changelog_gz}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
add_custom_target(kettova-changelog ALL DEPENDS ${kettova_changelog_gz})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${kettova_changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cmake --install` and cpack take what is built and build nothing themselves (the default
# would build every test program first): tools/package.sh builds the installed targets.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kettova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "workbench for Nyquist scripts, as a module of an audio editor")
# The extended description, plain (CPack indents it and puts the summary above it), in lines
# short enough for a terminal.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Kettova is a small development environment for Nyquist (Lisp) sound scripts,"
  "built as a plug-in module for the audio editor Sonavel: a script editor that"
  "matches parentheses and moves by S-expressions, an output view, error"
  "locations, call hints and completion from the installed Nyquist manual, and a"
  "plot window."
  ""
  "The package also ships sonavel, a small stand-in for the editor that loads"
  "the module the way the editor does, holds one clip of audio and runs scripts"
  "with the Nyquist interpreter. The workbench is under Tools > Kettova.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KETTOVA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What the programs link is found by dpkg-shlibdeps; the host library it finds in the
# package itself, in the host's private library folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Runs and the help while writing need the interpreter and its manual; the host still opens
# and edits scripts without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS nyquist)
include(CPack)
