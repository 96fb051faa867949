# The shipped Data/settings.ini is written from the options table by a small generator, and the
# program folder takes the generated file, so the defaults are kept in the table alone (the copy in
# data/ is checked against it by the options tests). The table lives in the qfUnits library, which
# changes without the generator being relinked, so the file depends on both.
if(TARGET appdir)
  add_executable(lorvin-settings-gen ${CMAKE_SOURCE_DIR}/src/qfUnits/gen/GenerateSettings.cpp)
  target_link_libraries(lorvin-settings-gen PRIVATE lorvin_qfunits_core)
  set_target_properties(lorvin-settings-gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
  set(LORVIN_SHIPPED_SETTINGS ${CMAKE_BINARY_DIR}/generated/settings.ini)
  add_custom_command(OUTPUT ${LORVIN_SHIPPED_SETTINGS}
    COMMAND lorvin-settings-gen ${LORVIN_SHIPPED_SETTINGS}
    DEPENDS lorvin-settings-gen lorvin_qfunits_core
    COMMENT "Writing the shipped settings.ini from the options table")
  add_custom_target(shipped_settings DEPENDS ${LORVIN_SHIPPED_SETTINGS})
  add_dependencies(appdir shipped_settings)
  add_custom_command(TARGET appdir POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LORVIN_APPDIR}/Data
    COMMAND ${CMAKE_COMMAND} -E copy ${LORVIN_SHIPPED_SETTINGS} ${LORVIN_APPDIR}/Data/settings.ini)
endif()

# The GIF writer uses giflib.
if(TARGET lv_qfUnits_core)
  target_link_libraries(lv_qfUnits_core PUBLIC gif)
endif()

# The stamps that tell another program's change of a file hash its bytes with xxHash.
if(TARGET lv_qfUnits_core)
  target_link_libraries(lv_qfUnits_core PUBLIC xxhash)
endif()
