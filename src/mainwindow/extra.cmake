# The spell checker of the data module uses hunspell (libhunspell-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
if(TARGET lv_mainwindow_core)
  target_link_libraries(lv_mainwindow_core PUBLIC PkgConfig::HUNSPELL)
endif()

# The embedded browser is a module of its own in the program folder, loaded when the first browser
# view is made (mainwindow/ui/WebEngineHost.h); the program itself does not link Qt WebEngine
# (src/app/extra.cmake). Not executable, so the test's copies of the program folder take it along as
# a shipped file.
if(NOT LORVIN_SANITIZE)
  add_library(LorvinWebEngine MODULE ${CMAKE_SOURCE_DIR}/src/mainwindow/ui/webengine/WebEngineModule.cpp
    ${CMAKE_SOURCE_DIR}/src/mainwindow/ui/WebEngineHost.h)
  target_link_libraries(LorvinWebEngine PRIVATE Qt6::Widgets Qt6::WebEngineWidgets)
  set_target_properties(LorvinWebEngine PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LORVIN_APPDIR} PREFIX "lib")
  add_custom_command(TARGET LorvinWebEngine POST_BUILD COMMAND chmod 0644 $<TARGET_FILE:LorvinWebEngine>)
  add_dependencies(lorvin LorvinWebEngine)
endif()

# The command sections of the shipped language files (data/Language) are written from the command
# tables by a generator. After a change of the tables, build the target "language_files"
# (`make language-files`): it rewrites those sections in the source tree and keeps the rest of each file.
add_executable(lorvin-language-gen ${CMAKE_SOURCE_DIR}/src/mainwindow/gen/GenerateLanguageFiles.cpp)
target_link_libraries(lorvin-language-gen PRIVATE lorvin_mainwindow_core)
set_target_properties(lorvin-language-gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
add_custom_target(language_files COMMAND lorvin-language-gen ${CMAKE_SOURCE_DIR}
  COMMENT "Writing the command sections of data/Language from the command tables")
