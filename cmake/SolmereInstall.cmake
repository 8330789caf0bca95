# The installed tree and the Debian package (included last by the top-level CMakeLists.txt).
#
#   bin/obrant                  -> ../lib/solmere/obrant (a relative link)
#   lib/solmere/                the program's folder, as build/bin: the program, the converters,
#                               gendaymtx, the shared libraries and the renderer plug-ins, each
#                               finding the others beside itself (RUNPATH $ORIGIN)
#   share/solmere/examples/     the example project and weather file
#   share/doc/solmere/          README, LICENSE, third-party notices and docs/
#
# The program finds its plug-ins, converters and gendaymtx in its own folder (the real one, after
# the link is followed), so the tree works wherever it is put: `cmake --install build --prefix
# <folder>`, or scripts/package for a Debian package of the same tree under /usr.

set(SOLMERE_INSTALL_PROGRAM_DIR lib/solmere)

# Programs of the build that are no part of the delivery.
set(SOLMERE_BUILD_TOOLS make_product_models ptx_pack)

# Every program, shared library and plug-in under src/ that lands in build/bin: the delivered
# ones, whatever folder adds them (test doubles land elsewhere).
function(solmere_collect_delivered dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(where ${t} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(where ${t} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    if(where STREQUAL SOLMERE_BIN_DIR AND NOT t IN_LIST SOLMERE_BUILD_TOOLS)
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    solmere_collect_delivered(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(SOLMERE_DELIVERED_TARGETS)
foreach(dir IN LISTS SOLMERE_SOURCE_DIRS)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    solmere_collect_delivered(${CMAKE_CURRENT_SOURCE_DIR}/${dir} found)
    list(APPEND SOLMERE_DELIVERED_TARGETS ${found})
  endif()
endforeach()
list(REMOVE_DUPLICATES SOLMERE_DELIVERED_TARGETS)

# In the build they find each other through build/bin; installed, beside themselves.
# IFC++ lives in a library folder of its own on Debian, but Debian links its libraries into
# /usr/lib as well, where the loader looks anyway: the converter needs no search path to it.
set_target_properties(${SOLMERE_DELIVERED_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
# The program reads files from anywhere (IFC, EPW, projects): every delivered binary is linked
# with read-only relocations resolved at start.
foreach(t IN LISTS SOLMERE_DELIVERED_TARGETS)
  target_link_options(${t} PRIVATE "LINKER:-z,relro" "LINKER:-z,now")
endforeach()
install(TARGETS ${SOLMERE_DELIVERED_TARGETS}
  RUNTIME DESTINATION ${SOLMERE_INSTALL_PROGRAM_DIR}
  LIBRARY DESTINATION ${SOLMERE_INSTALL_PROGRAM_DIR})

# The links: the program on the search path, and gendaymtx under the name the program starts it by.
install(CODE [[
  set(solmere_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${solmere_root}/bin")
  file(CREATE_LINK ../lib/solmere/obrant "${solmere_root}/bin/obrant" SYMBOLIC)
  file(CREATE_LINK gendaymtx "${solmere_root}/lib/solmere/gendaymtx.exe" SYMBOLIC)
]])

install(FILES examples/house.vuo examples/weather.epw DESTINATION share/solmere/examples)
install(FILES README.md LICENSE THIRD_PARTY_NOTICES.md packaging/copyright DESTINATION share/doc/solmere)
install(DIRECTORY docs/ DESTINATION share/doc/solmere/docs)

# The manual page, written from the built program's own help, and the changelog, both compressed
# as Debian keeps them (no time stamp in the gzip header: the same bytes every build).
set(SOLMERE_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(OUTPUT ${SOLMERE_PACKAGING_DIR}/obrant.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SOLMERE_PACKAGING_DIR}
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_manpage $<TARGET_FILE:obrant>
          ${SOLMERE_PACKAGING_DIR}/obrant.1
  COMMAND gzip -9nf ${SOLMERE_PACKAGING_DIR}/obrant.1
  DEPENDS obrant ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_manpage
  COMMENT "Writing the manual page obrant.1 from the program's help")
add_custom_command(OUTPUT ${SOLMERE_PACKAGING_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SOLMERE_PACKAGING_DIR}
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${SOLMERE_PACKAGING_DIR}/changelog.gz
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
add_custom_target(solmere_packaging_files ALL
  DEPENDS ${SOLMERE_PACKAGING_DIR}/obrant.1.gz ${SOLMERE_PACKAGING_DIR}/changelog.gz)
install(FILES ${SOLMERE_PACKAGING_DIR}/obrant.1.gz DESTINATION share/man/man1)
install(FILES ${SOLMERE_PACKAGING_DIR}/changelog.gz DESTINATION share/doc/solmere)

# The desktop's menu entry, the icon in the hicolor theme and the project files' type, so that the
# program is in the menu and a project opens by double-click.
install(FILES packaging/solmere.desktop DESTINATION share/applications)
install(FILES src/app/shell/res/pelk_icon_128.png DESTINATION share/icons/hicolor/128x128/apps
  RENAME solmere.png)
install(FILES packaging/solmere-mime.xml DESTINATION share/mime/packages RENAME solmere.xml)
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME solmere)
if(SOLMERE_BUILD_TESTS)
  add_test(NAME package_manual_page_is_the_programs_help
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_manpage --check $<TARGET_FILE:obrant>
            ${SOLMERE_PACKAGING_DIR}/obrant.1.gz)
  add_test(NAME package_desktop_entry_is_valid
    COMMAND desktop-file-validate ${CMAKE_CURRENT_SOURCE_DIR}/packaging/solmere.desktop)
endif()

# The Debian package (scripts/package): the same tree under /usr. Its library dependencies are
# found by dpkg-shlibdeps; those it cannot find (IFC++ ships no shlibs file) and the programs and
# drivers it starts or loads by name are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Skorbel)
# The maintainer's address is a setting: the default is a placeholder of the reserved .invalid
# domain, which no mail reaches.
set(SOLMERE_PACKAGE_MAINTAINER "Skorbel Solmere developers <solmere@skorbel.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${SOLMERE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Daylight design of buildings")
set(CPACK_PACKAGE_DESCRIPTION
    "Solmere draws or imports a building, places it at a site with a weather\n\
year and computes the daylight in its rooms: renderings, daylight factors,\n\
sensor points, zones and annual climate-based metrics with reports.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Mesa's drivers give OpenGL where no GPU driver does.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, libifcplusplus")
# Reports and folders open in the desktop's browser and file manager; ffmpeg serves only movies
# and video frames (the program names the package when it is missing).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, ffmpeg")
# The program's libraries are private (its own folder, RUNPATH $ORIGIN): these scripts replace the
# ones that would call ldconfig for them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
