# solmere_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [PROCESSORS <n>]
#                  [TIMED_TESTS <patterns...>])
# One GoogleTest program per library or subsystem, registered with CTest.
# Tests run with a private HOME, offscreen Qt and the C.UTF-8 locale; those labelled "gl" run
# under Xvfb, one at a time. Label "gl_timed_window" (instead of "gl"): window tests whose waits a
# loaded machine can stretch; scripts/test runs such a test again after a failure (and lists it),
# and no other. (One label per test: the test discovery cannot carry a list of labels.)
# TIMED_TESTS (GoogleTest filter patterns, e.g. "Suite.Test" or "Suite.*") label only the matching
# tests of a "gl" program "gl_timed_window": the program is discovered twice, once without them and
# once with only them.
function(solmere_add_test name)
  cmake_parse_arguments(T "" "PROCESSORS" "SOURCES;LIBS;LABELS;TIMED_TESTS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_bin)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${SOLMERE_GENERATED_DIR})
  # The user's language never reaches a test (messages, the decimal comma): the tests that need a
  # locale of their own make it themselves.
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ENVIRONMENT_MODIFICATION "LC_ALL=set:C.UTF-8")
  if(T_PROCESSORS)
    # Programs whose tests render on every core: CTest counts each as that many of its -j slots,
    # so a parallel run does not start more of them than the machine can carry.
    list(APPEND props PROCESSORS ${T_PROCESSORS})
  endif()
  if("gl" IN_LIST T_LABELS OR "gl_timed_window" IN_LIST T_LABELS)
    # Windows on the one shared X server see each other's pointer and focus: one at a time.
    list(APPEND props RESOURCE_LOCK x_display)
  endif()
  if(T_TIMED_TESTS)
    list(JOIN T_TIMED_TESTS ":" timed)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "-${timed}"
      PROPERTIES ${props} LABELS "${T_LABELS}")
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${timed}"
      TEST_LIST ${name}_TIMED_TESTS
      PROPERTIES ${props} LABELS gl_timed_window)
  else()
    if(T_LABELS)
      list(APPEND props LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${props})
  endif()
endfunction()

# solmere_add_plugin(<name> SOURCES <files...> [LIBS <targets...>])
# Renderer plug-ins are modules without the "lib" prefix, loaded by file name from bin/.
function(solmere_add_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${name} PRIVATE vornrender ${P_LIBS})
endfunction()

# solmere_find_openimageio()
# OpenImageIO's imported target for the calling folder. Debian's target names an OpenCV include
# folder that is not installed; it is left out.
macro(solmere_find_openimageio)
  find_package(OpenImageIO CONFIG REQUIRED)
  get_target_property(_solmere_oiio_includes OpenImageIO::OpenImageIO INTERFACE_INCLUDE_DIRECTORIES)
  if(_solmere_oiio_includes)
    list(FILTER _solmere_oiio_includes EXCLUDE REGEX "opencv")
    set_target_properties(OpenImageIO::OpenImageIO PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${_solmere_oiio_includes}")
  endif()
endmacro()
