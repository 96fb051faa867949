# The program reaches Qt WebEngine only through its browser module (mainwindow/ui/WebEngineHost.h), so
# the start loads neither it, Qt Quick nor their OpenGL context. (The sanitizer build has no program.)
if(TARGET lorvin)
  set_target_properties(lorvin PROPERTIES LORVIN_WITHOUT_WEBENGINE ON)
endif()
