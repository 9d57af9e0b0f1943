include(GoogleTest)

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
