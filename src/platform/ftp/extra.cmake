# The FTP client runs on libcurl, loaded on first use (CurlLibrary.cpp): only its headers are needed
# here. Its TLS checks work on the OpenSSL context libcurl hands over; libcrypto is linked by every
# layer, the few libssl calls are found through libcurl.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
target_include_directories(lv_platform_ftp_core PUBLIC ${CURL_INCLUDE_DIRS} ${OPENSSL_INCLUDE_DIR})
target_link_libraries(lv_platform_ftp_core PUBLIC OpenSSL::Crypto ${CMAKE_DL_LIBS})
