# Installation layout and the Debian package (cpack -G DEB in the build folder).
include(GNUInstallDirs)

# Debian keeps a package's documents under the package's own name, which is lower case;
# a DOCDIR chosen on the command line is left alone.
if(CMAKE_INSTALL_DOCDIR STREQUAL "${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME}")
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/lunavue")
  GNUInstallDirs_get_absolute_install_dir(CMAKE_INSTALL_FULL_DOCDIR CMAKE_INSTALL_DOCDIR DOCDIR)
endif()

# The installed program finds its pages relative to its own executable, so the tree
# works wherever it is unpacked. PUBLIC: main.cpp, in the lunavue target, needs them too.
file(RELATIVE_PATH LUNAVUE_PAGES_FROM_BIN
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/lunavue")
target_compile_definitions(lunavue_lib PUBLIC
  LUNAVUE_PAGES_FROM_BIN="${LUNAVUE_PAGES_FROM_BIN}" LUNAVUE_VERSION="${PROJECT_VERSION}")

# debian/ holds what the package says of itself, for dpkg-buildpackage and for CPack alike:
# the maintainer and the description in control, the version's entries in changelog, the
# licence in copyright (machine-readable), and lintian's overrides.
set(DEBIAN_DIR ${CMAKE_SOURCE_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DEBIAN_DIR}/control ${DEBIAN_DIR}/changelog)
file(STRINGS ${DEBIAN_DIR}/control LUNAVUE_CONTROL_LINES)
set(LUNAVUE_PACKAGE_DESCRIPTION "")
set(in_description FALSE)
foreach(line IN LISTS LUNAVUE_CONTROL_LINES)
  if(line MATCHES "^Maintainer: (.+)$")
    set(LUNAVUE_PACKAGE_MAINTAINER "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Section: (.+)$")
    set(LUNAVUE_PACKAGE_SECTION "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Description: (.+)$")
    set(LUNAVUE_PACKAGE_SUMMARY "${CMAKE_MATCH_1}")
    set(in_description TRUE)
  elseif(in_description AND line MATCHES "^ (.*)$")
    # " ." is an empty line of the extended description.
    set(text "${CMAKE_MATCH_1}")
    if(text STREQUAL ".")
      set(text "")
    endif()
    string(APPEND LUNAVUE_PACKAGE_DESCRIPTION "${text}\n")
  else()
    set(in_description FALSE)
  endif()
endforeach()
string(STRIP "${LUNAVUE_PACKAGE_DESCRIPTION}" LUNAVUE_PACKAGE_DESCRIPTION)
file(STRINGS ${DEBIAN_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^lunavue \\(${PROJECT_VERSION}\\) ")
  message(WARNING "debian/changelog begins \"${changelog_head}\", not with version ${PROJECT_VERSION}: "
    "add the new version's entry (dch -v ${PROJECT_VERSION})")
endif()

# Debian wants manual pages and changelogs compressed, without a time stamp inside.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
foreach(doc_source ${CMAKE_SOURCE_DIR}/man/lunavue.1 ${DEBIAN_DIR}/changelog)
  get_filename_component(doc_name ${doc_source} NAME)
  add_custom_command(OUTPUT ${PACKAGING_DIR}/gz/${doc_name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGING_DIR}/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${doc_source} ${PACKAGING_DIR}/gz/${doc_name}
    COMMAND ${GZIP_PROGRAM} -9nf ${PACKAGING_DIR}/gz/${doc_name}
    DEPENDS ${doc_source})
  list(APPEND COMPRESSED_DOCS ${PACKAGING_DIR}/gz/${doc_name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${COMPRESSED_DOCS})

install(TARGETS lunavue RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack, cmake --install --strip) also drops what strip keeps by
# default and a package does not want: the compilers' .comment and the .note section, as
# dh_strip does for dpkg-buildpackage.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/lunavue\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
file(GLOB PACKAGED_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pages/*.txt)
install(FILES ${PACKAGED_PAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/lunavue)
install(FILES ${PACKAGING_DIR}/gz/lunavue.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/samples/SAMPLE.DAT ${CMAKE_SOURCE_DIR}/README.md
  ${DEBIAN_DIR}/copyright ${PACKAGING_DIR}/gz/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told to pass over, each with its reason.
install(FILES ${DEBIAN_DIR}/lunavue.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME lunavue)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lunavue)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${LUNAVUE_PACKAGE_SUMMARY}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${LUNAVUE_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUNAVUE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "${LUNAVUE_PACKAGE_SECTION}")
# The architecture is left to CPack, which asks dpkg --print-architecture.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)

# The completions where each shell looks for a packaged command's: bash-completion by the
# command's name, zsh and fish in the folders they keep for the distribution's packages.
install(FILES ${CMAKE_SOURCE_DIR}/completion/lunavue DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/completion/_lunavue DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/completion/lunavue.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
