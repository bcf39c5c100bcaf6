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

set(LUNAVUE_PACKAGE_MAINTAINER "Lunavue developers <lunavue@example.org>"
  CACHE STRING "Maintainer named in the Debian package and its changelog")

# Debian wants manual pages and changelogs compressed, without a time stamp inside, and a
# copyright file beside the documents.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP LUNAVUE_PACKAGE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${PACKAGING_DIR}/changelog @ONLY CONTENT
"lunavue (@PROJECT_VERSION@) unstable; urgency=medium

  * Release @PROJECT_VERSION@.

 -- @LUNAVUE_PACKAGE_MAINTAINER@  @LUNAVUE_PACKAGE_DATE@
")
file(CONFIGURE OUTPUT ${PACKAGING_DIR}/copyright @ONLY CONTENT
"Lunavue
Copyright (C) 2026 the Lunavue developers.
No licence has been granted yet: all rights are reserved by the authors.
")
foreach(doc_source ${CMAKE_SOURCE_DIR}/man/lunavue.1 ${PACKAGING_DIR}/changelog)
  get_filename_component(doc_name ${doc_source} NAME)
  add_custom_command(OUTPUT ${PACKAGING_DIR}/gz/${doc_name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${doc_source} ${PACKAGING_DIR}/gz/${doc_name}
    COMMAND ${GZIP_PROGRAM} -9nf ${PACKAGING_DIR}/gz/${doc_name}
    DEPENDS ${doc_source})
  list(APPEND COMPRESSED_DOCS ${PACKAGING_DIR}/gz/${doc_name}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${COMPRESSED_DOCS})

install(TARGETS lunavue RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB PACKAGED_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pages/*.txt)
install(FILES ${PACKAGED_PAGES} DESTINATION ${CMAKE_INSTALL_DATADIR}/lunavue)
install(FILES ${PACKAGING_DIR}/gz/lunavue.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/samples/SAMPLE.DAT ${CMAKE_SOURCE_DIR}/README.md
  ${PACKAGING_DIR}/copyright ${PACKAGING_DIR}/gz/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lunavue)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Lunavue is a keyboard-driven diary for the terminal. On a calendar of the last
24 months you mark the first day of each menstrual cycle and may add each
morning's basal body temperature and five day types that you name yourself.
From these records it estimates, by the calendar method and by the temperature
method, the average cycle length, the probable day of ovulation, the probable
start of the next cycle and the potentially fertile phase.

The estimates are arithmetic on your own past cycles. They are not a method of
contraception and not medical advice.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUNAVUE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The architecture is left to CPack, which asks dpkg --print-architecture.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)

# The completions where each shell looks for a packaged command's: bash-completion by the
# command's name, zsh and fish in the folders they keep for the distribution's packages.
install(FILES ${CMAKE_SOURCE_DIR}/completion/lunavue DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/completion/_lunavue DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${CMAKE_SOURCE_DIR}/completion/lunavue.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
