include(GoogleTest)

# Sample DWG drawings of several releases, kept outside the repository beside the clone. Without
# them the tests of real DWG drawings skip; say so now, with the folder looked for.
get_filename_component(TVX_DWG_SAMPLES_DEFAULT ${CMAKE_SOURCE_DIR}/../shared/data/dwg ABSOLUTE)
set(TVX_DWG_SAMPLES ${TVX_DWG_SAMPLES_DEFAULT} CACHE PATH "Folder of sample DWG drawings")
if(NOT EXISTS ${TVX_DWG_SAMPLES}/example_2000.dwg)
  message(WARNING "No sample DWG drawings in ${TVX_DWG_SAMPLES}: the tests of real DWG drawings "
                  "will be skipped. Point -DTVX_DWG_SAMPLES=<folder> at them to run those tests.")
endif()

# tvx_add_gtest(<name> SOURCES ... LIBS ... [DATA_DIR dir])
# One test program per test file, so a broken test only breaks itself.
function(tvx_add_gtest name)
  cmake_parse_arguments(T "" "DATA_DIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  if(T_DATA_DIR)
    target_compile_definitions(${name} PRIVATE TVX_TEST_DATA="${T_DATA_DIR}")
  endif()
  target_compile_definitions(${name} PRIVATE TVX_DIST_DIR="${TVX_DIST_DIR}"
                                             TVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Every <folder>/tests/*_test.cpp becomes a test program linked with LIBS.
function(tvx_add_test_folder folder)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/tests/*_test.cpp)
  get_filename_component(prefix ${folder} NAME)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    tvx_add_gtest(${prefix}_${base} SOURCES ${src} LIBS ${T_LIBS}
                  DATA_DIR ${folder}/tests/data)
  endforeach()
endfunction()
