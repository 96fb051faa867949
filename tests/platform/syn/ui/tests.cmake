# The editor's tests run with the program's own allocation policy (whole 2 MB pages where the
# colouring on threads asks for them), as the program does.
target_sources(${_tn} PRIVATE ${CMAKE_SOURCE_DIR}/src/app/LargeBlocks.cpp)
