# A small program that runs the single-instance guard the way a second start of Lorvin would; the
# guard's tests start it as real processes.
add_executable(lorvin-instance-probe ${CMAKE_SOURCE_DIR}/src/platform/instance/probe/InstanceProbe.cpp)
target_link_libraries(lorvin-instance-probe PRIVATE lorvin_core_all)
set_target_properties(lorvin-instance-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The test executable is defined after this file is read; tie the two together at the end.
function(lorvin_instance_probe_dependency)
  if(TARGET test_platform_instance)
    add_dependencies(test_platform_instance lorvin-instance-probe)
  endif()
endfunction()
cmake_language(DEFER CALL lorvin_instance_probe_dependency)
