# The installer's shipped files made at build time, and the installer package itself:
# build/package/tvxsetup, the setup stub followed by the ZIP of the program folder.

get_directory_property(tvx_product_version DIRECTORY ${CMAKE_SOURCE_DIR}/desktop
                       DEFINITION TVXDESK_VERSION)

# The rules file, in Windows-1252 with the desktop program's version.
set(rules_source ${CMAKE_SOURCE_DIR}/resources/setup/defregtvx.ini)
add_custom_command(
  OUTPUT ${TVX_DIST_DIR}/defregtvx.ini
  COMMAND shipfiles rules ${rules_source} ${TVX_DIST_DIR}/defregtvx.ini ${tvx_product_version}
  DEPENDS shipfiles ${rules_source}
  COMMENT "Staging the install rules defregtvx.ini"
  VERBATIM)

# The file-type icons the associations show, and the desktop program's for its menu entries.
set(kind_icons ${TVX_DIST_DIR}/dwg_icon.png ${TVX_DIST_DIR}/dxf_icon.png
               ${TVX_DIST_DIR}/dwt_icon.png ${TVX_DIST_DIR}/tvxdesk.png)
add_custom_command(
  OUTPUT ${kind_icons}
  COMMAND shipfiles icons ${TVX_DIST_DIR}
  DEPENDS shipfiles
  COMMENT "Drawing the file-type and program icons"
  VERBATIM)

# The handheld files: a sample table and the catalogues naming it, in English.
set(palm_dir "${TVX_DIST_DIR}/Palm Files")
set(sample_drawing ${CMAKE_SOURCE_DIR}/resources/sample/Sample.dxf)
set(palm_files "${palm_dir}/Sample.dxf.pdb" "${palm_dir}/DbCategorias.pdb"
               "${palm_dir}/DbProjCat.pdb")
add_custom_command(
  OUTPUT ${palm_files}
  COMMAND shipfiles palm ${TVX_DIST_DIR} ${sample_drawing}
  DEPENDS shipfiles ${sample_drawing} ${CMAKE_SOURCE_DIR}/resources/language/english.txt
  COMMENT "Making the handheld sample table and catalogues"
  VERBATIM)
add_custom_target(shipped_files ALL DEPENDS ${TVX_DIST_DIR}/defregtvx.ini ${kind_icons}
                                            ${palm_files})
add_dependencies(shipped_files language_files)

# The rules test checks the staged folder against the rules.
if(TARGET setup_shipped_rules_test)
  add_dependencies(setup_shipped_rules_test shipped_files manuals tvxdesk)
  target_compile_definitions(setup_shipped_rules_test
                             PRIVATE TVX_PRODUCT_VERSION="${tvx_product_version}")
endif()

# Every target that stages into the program folder, found by its output folder.
function(tvx_dist_targets dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    foreach(prop RUNTIME_OUTPUT_DIRECTORY LIBRARY_OUTPUT_DIRECTORY)
      get_target_property(where ${t} ${prop})
      string(FIND "${where}/" "${TVX_DIST_DIR}/" at)
      if(where AND at EQUAL 0)
        list(APPEND found ${t})
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tvx_dist_targets(${sub} sub_found)
    list(APPEND found ${sub_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

if(TARGET tvxsetup-stub)
  tvx_dist_targets(${CMAKE_SOURCE_DIR} dist_targets)
  # Custom targets that stage data files.
  foreach(t language_files dxf_template manuals skins shipped_files)
    if(TARGET ${t})
      list(APPEND dist_targets ${t})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dist_targets)
  set(TVX_PACKAGE ${CMAKE_BINARY_DIR}/package/tvxsetup)
  # Runs at every build; mkpayload leaves the package alone when nothing staged changed.
  add_custom_target(installer_package ALL
    COMMAND mkpayload --if-changed --stub $<TARGET_FILE:tvxsetup-stub> ${TVX_DIST_DIR}
            ${TVX_PACKAGE}
    BYPRODUCTS ${TVX_PACKAGE}
    COMMENT "Packing build/package/tvxsetup"
    VERBATIM)
  add_dependencies(installer_package mkpayload tvxsetup-stub ${dist_targets})
endif()

# The end-to-end tests run the package and the programs it installs.
file(GLOB package_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/setup/tests/package_*_test.cpp)
foreach(src ${package_tests})
  get_filename_component(base ${src} NAME_WE)
  set(t setup_${base})
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE TVX_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                            TVX_PRODUCT_VERSION="${tvx_product_version}")
    if(TARGET installer_package)
      add_dependencies(${t} installer_package)
    endif()
    # Until the install run is built, the stub ends every install with a failure.
    if(EXISTS ${CMAKE_SOURCE_DIR}/setup/install_run.cpp)
      target_compile_definitions(${t} PRIVATE TVX_INSTALL_RUN_BUILT)
    endif()
  endif()
endforeach()

# Each program's --version names the product's version.
foreach(t tvxdesk tvxsetup-stub tvxupdate tvxremove setup_command_lines_test)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE TVX_PRODUCT_VERSION="${tvx_product_version}")
  endif()
endforeach()
# The simulator carries a version of its own.
get_directory_property(tvxsim_version DIRECTORY ${CMAKE_SOURCE_DIR}/simulator
                       DEFINITION TVXSIM_VERSION)
if(TARGET setup_command_lines_test)
  target_compile_definitions(setup_command_lines_test
                             PRIVATE TVXSIM_VERSION_TEXT="${tvxsim_version}")
endif()
