# tvx-convert: converts drawings as the desktop does and times each one. It is
# built and tested with the programs (it names tables through their codec);
# the program lands beside the benchmarks.
add_executable(tvx-convert ${CMAKE_CURRENT_LIST_DIR}/convert.cpp)
target_link_libraries(tvx-convert PRIVATE tvxengine tvxplatform)
set_target_properties(tvx-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# The program folder it takes the template, converter library and language from.
target_compile_definitions(tvx-convert PRIVATE TVX_DIST_DIR="${TVX_DIST_DIR}")

tvx_add_gtest(bench_convert_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/convert_test.cpp
              LIBS tvxengine)
target_compile_definitions(bench_convert_test PRIVATE
                           TVX_CONVERT_PROGRAM="$<TARGET_FILE:tvx-convert>")
set_target_properties(bench_convert_test PROPERTIES AUTOMOC OFF)
add_dependencies(bench_convert_test tvx-convert)
