# The FTP client runs on libcurl: only this layer links it.
find_package(CURL REQUIRED)
target_link_libraries(lv_platform_ftp_core PUBLIC CURL::libcurl)
