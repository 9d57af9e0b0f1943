# tvx-convert: converts drawings as the desktop does and times each one.
# Table names come from the desktop's naming routine, so it needs the
# desktop library (a full build, not the engine-only one).
if(TARGET tvxdesk_core)
  add_executable(tvx-convert ${CMAKE_CURRENT_LIST_DIR}/convert.cpp)
  target_link_libraries(tvx-convert PRIVATE tvxdesk_core tvxengine Qt6::Core)
  set_target_properties(tvx-convert PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
else()
  message(STATUS "tvx-convert needs the desktop library; not built")
endif()
