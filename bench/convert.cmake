# tvx-convert: converts drawings as the desktop does and times each one.
add_executable(tvx-convert ${CMAKE_CURRENT_LIST_DIR}/convert.cpp)
target_link_libraries(tvx-convert PRIVATE tvxengine)
set_target_properties(tvx-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
# The program folder it takes the template, converter library and language from.
target_compile_definitions(tvx-convert PRIVATE TVX_DIST_DIR="${TVX_DIST_DIR}")
