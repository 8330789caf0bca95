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

# In the build they find each other through build/bin; installed, beside themselves. IFC++ lives
# in a library folder of its own on Debian.
set_target_properties(${SOLMERE_DELIVERED_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
if(TARGET ifcconvert)
  set_target_properties(ifcconvert PROPERTIES INSTALL_RPATH "$ORIGIN;${IFCPP_LIBRARY_DIR}")
endif()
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
install(FILES README.md LICENSE THIRD_PARTY_NOTICES.md DESTINATION share/doc/solmere)
install(DIRECTORY docs/ DESTINATION share/doc/solmere/docs)

# The Debian package (scripts/package): the same tree under /usr. Its library dependencies are
# found by dpkg-shlibdeps; those it cannot find (IFC++ ships no shlibs file) and the programs and
# drivers it starts or loads by name are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Skorbel)
set(CPACK_PACKAGE_CONTACT "Skorbel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Daylight design of buildings")
set(CPACK_PACKAGE_DESCRIPTION
    "Solmere draws or imports a building, places it at a site with a weather year and computes the \
daylight in its rooms: renderings, daylight factors, sensor points, zones and annual climate-based \
metrics with reports.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg makes the movies; Mesa's drivers give OpenGL where no GPU driver does.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, libgl1-mesa-dri, libifcplusplus")
# Reports and folders open in the desktop's browser and file manager.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
