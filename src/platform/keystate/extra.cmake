# The lock keys are read from the X display's keyboard extension and switched through its test
# extension: only this layer links Xlib and Xtst.
find_library(X11_LIB NAMES X11 REQUIRED)
find_library(XTST_LIB NAMES Xtst REQUIRED)
target_link_libraries(lv_platform_keystate_core PUBLIC ${XTST_LIB} ${X11_LIB})
