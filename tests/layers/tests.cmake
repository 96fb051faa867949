# The probe libraries of the layer test: the same file linked as a member of the platform layer (it
# must not link) and of the main window's layer (it links). Built only by the test, with the layer
# libraries' own link rules (lorvin_link_layer).
if(LORVIN_SHARED_LAYERS)
  foreach(_probe platform:1 mainwindow:3)
    string(REPLACE ":" ";" _probe ${_probe})
    list(GET _probe 0 _pn)
    list(GET _probe 1 _pl)
    add_library(layer_probe_${_pn} SHARED EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/layers/probe/UpwardCall.cpp)
    target_link_libraries(layer_probe_${_pn} PUBLIC Qt6::Core)
    lorvin_link_layer(layer_probe_${_pn} ${_pl} core)
    target_link_libraries(layer_probe_${_pn} PUBLIC lorvin_${_pn}_core)
    set_target_properties(layer_probe_${_pn} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-probes)
  endforeach()
  target_compile_definitions(${_tn} PRIVATE LORVIN_LAYER_PROBES=1 LORVIN_CMAKE_COMMAND="${CMAKE_COMMAND}")
  # The probe builds run in the build folder: never two at once.
  list(APPEND _test_props RESOURCE_LOCK lorvin_build_folder)
endif()
