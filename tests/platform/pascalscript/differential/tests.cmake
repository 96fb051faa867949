# The differential suite starts a Free Pascal compiler per sample program, several at once: it runs
# alone, so it neither slows the other tests nor times out under their load.
include(${CMAKE_CURRENT_LIST_DIR}/../tests.cmake)
list(APPEND _test_props RUN_SERIAL TRUE)
