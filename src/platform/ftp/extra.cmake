# The FTP client runs on libcurl: only this layer links it. Its TLS checks work on the OpenSSL
# context libcurl hands over, so OpenSSL is linked alongside.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
target_link_libraries(lv_platform_ftp_core PUBLIC CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
