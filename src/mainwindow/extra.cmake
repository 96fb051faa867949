# The spell checker of the data module uses hunspell (libhunspell-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
if(TARGET lv_mainwindow_core)
  target_link_libraries(lv_mainwindow_core PUBLIC PkgConfig::HUNSPELL)
endif()
