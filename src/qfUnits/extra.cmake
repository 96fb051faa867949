# The program file carries the version record (qfVersionInfo.cpp) that FileVersionString reads back;
# pulling its anchor symbol keeps the record in the executable whatever else the program calls.
if(TARGET lorvin)
  target_link_options(lorvin PRIVATE "LINKER:--undefined=lorvin_version_record_anchor")
endif()

# The GIF writer uses giflib.
if(TARGET lv_qfUnits_core)
  target_link_libraries(lv_qfUnits_core PUBLIC gif)
endif()
