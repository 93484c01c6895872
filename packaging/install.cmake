# SPDX-License-Identifier: MIT
# What `make install` and the package put where: the two programs, both man
# pages, the licence and the documents, and the shell completions.
#
# The man pages and documents are compressed, as distributions ship them;
# the man page of karvent-cmd is a link to the one page that tells of both.

set(KARVENT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/karvent)
set(KARVENT_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Debian's zsh reads the completions of packages from vendor-completions; a
# zsh of its own under /usr/local finds site-functions.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(KARVENT_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
else()
  set(KARVENT_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
endif()
set(KARVENT_RELEASE_DATE "2026-12-21")
set(KARVENT_CHANGELOG_DATE "Mon, 21 Dec 2026 12:00:00 +0000")
set(KARVENT_MAINTAINER "The karvent developers <karvent@users.noreply.invalid>"
    CACHE STRING "The maintainer named in the package")

set(KARVENT_DOC_BUILD_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${KARVENT_DOC_BUILD_DIR})
configure_file(doc/karvent.1 ${KARVENT_DOC_BUILD_DIR}/karvent.1 @ONLY)
configure_file(packaging/changelog.in ${KARVENT_DOC_BUILD_DIR}/changelog @ONLY)
configure_file(NEWS ${KARVENT_DOC_BUILD_DIR}/NEWS COPYONLY)
configure_file(README.md ${KARVENT_DOC_BUILD_DIR}/README.md COPYONLY)

find_program(KARVENT_GZIP gzip REQUIRED)
set(KARVENT_COMPRESSED_DOCS)
foreach(document karvent.1 changelog NEWS README.md)
  # -n: no name and no time in the header, so that every build gives the same bytes.
  add_custom_command(
    OUTPUT ${KARVENT_DOC_BUILD_DIR}/${document}.gz
    COMMAND ${KARVENT_GZIP} -9 -n -f -k ${KARVENT_DOC_BUILD_DIR}/${document}
    DEPENDS ${KARVENT_DOC_BUILD_DIR}/${document}
    VERBATIM)
  list(APPEND KARVENT_COMPRESSED_DOCS ${KARVENT_DOC_BUILD_DIR}/${document}.gz)
endforeach()
add_custom_target(karvent_docs ALL DEPENDS ${KARVENT_COMPRESSED_DOCS})
file(CREATE_LINK karvent.1.gz ${KARVENT_DOC_BUILD_DIR}/karvent-cmd.1.gz SYMBOLIC)

install(TARGETS karvent karvent-cmd RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KARVENT_DOC_BUILD_DIR}/karvent.1.gz ${KARVENT_DOC_BUILD_DIR}/karvent-cmd.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${KARVENT_DOC_DIR} RENAME copyright)
install(FILES ${KARVENT_DOC_BUILD_DIR}/changelog.gz ${KARVENT_DOC_BUILD_DIR}/NEWS.gz
              ${KARVENT_DOC_BUILD_DIR}/README.md.gz
        DESTINATION ${KARVENT_DOC_DIR})
install(FILES packaging/completions/karvent.bash DESTINATION ${KARVENT_BASH_COMPLETION_DIR} RENAME karvent)
install(FILES packaging/completions/karvent-cmd.bash DESTINATION ${KARVENT_BASH_COMPLETION_DIR} RENAME karvent-cmd)
install(FILES packaging/completions/_karvent DESTINATION ${KARVENT_ZSH_COMPLETION_DIR})

# `make uninstall`: removes exactly the files the last install wrote, as its
# manifest lists them (under DESTDIR where it was given).
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/uninstall.cmake
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)

# `make deb`: a Debian package of the same install, through CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KARVENT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode catalogue of up to 999 numbered text documents")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "karvent keeps a catalogue of up to 999 numbered texts (notes, lists,\n\
recipes, chapters) in the terminal, each with a description of up to 30\n\
characters, driven by one-word commands. The texts live in a zip archive and\n\
are edited and viewed with the user's own editor and pager, through\n\
karvent-cmd, the small DOS-style command interpreter that comes with it.\n\
It is a faithful re-creation of a DOS program, and converts the catalogues\n\
copied from it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libzip and zlib are loaded only when the catalogue first reads an archive
# itself (F, --find, --show, a version kept), so no link names them for
# shlibdeps to find.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zip, unzip, libzip4, zlib1g")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "less")
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/package)
include(CPack)
