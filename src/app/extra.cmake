# The program reaches Qt WebEngine only through its browser module (mainwindow/ui/WebEngineHost.h):
# linked as needed, the executable does not load it, Qt Quick or their OpenGL context at start.
target_link_options(lorvin PRIVATE LINKER:--as-needed)
