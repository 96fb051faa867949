#pragma once
// libcurl (and the few libssl calls made on the TLS context it hands over) loaded when the FTP
// client is first used instead of at every start of the program: libcurl brings two dozen libraries
// with it that nothing else needs. Where the library cannot be loaded every call fails the way
// libcurl fails on a handle it could not make, and Error() says why.
#include <curl/curl.h>

#include <QString>

struct ssl_ctx_st;
struct ssl_st;
struct x509_store_ctx_st;
struct X509_VERIFY_PARAM_st;

namespace lvCurl {

struct TApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    void (*easy_reset)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMcode (*multi_timeout)(CURLM*, long*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    // libssl, found through libcurl's own dependencies; null where libcurl does not use OpenSSL.
    int (*ssl_ctx_set_ex_data)(ssl_ctx_st*, int, void*);
    void* (*ssl_ctx_get_ex_data)(const ssl_ctx_st*, int);
    void (*ssl_ctx_set_verify)(ssl_ctx_st*, int, int (*)(int, x509_store_ctx_st*));
    X509_VERIFY_PARAM_st* (*ssl_ctx_get0_param)(ssl_ctx_st*);
    ssl_ctx_st* (*ssl_get_ssl_ctx)(const ssl_st*);
    int (*ssl_get_ex_data_x509_store_ctx_idx)();
};

// The library, loaded (and curl_global_init run) on the first call; thread-safe.
const TApi& Api();
// Whether the library was loaded, and why not: the loader's or the library's own detail, empty
// when it was loaded.
bool Loaded();
QString Error();

inline CURL* easy_init() {
    return Api().easy_init();
}
inline void easy_cleanup(CURL* h) {
    Api().easy_cleanup(h);
}
inline void easy_reset(CURL* h) {
    Api().easy_reset(h);
}
template <class T> CURLcode easy_setopt(CURL* h, CURLoption option, T value) {
    return Api().easy_setopt(h, option, value);
}
inline const char* easy_strerror(CURLcode code) {
    return Api().easy_strerror(code);
}
inline curl_slist* slist_append(curl_slist* list, const char* s) {
    return Api().slist_append(list, s);
}
inline void slist_free_all(curl_slist* list) {
    Api().slist_free_all(list);
}
inline CURLM* multi_init() {
    return Api().multi_init();
}
inline void multi_cleanup(CURLM* m) {
    Api().multi_cleanup(m);
}

// One request on `easy` driven through `multi` (which keeps the connections between requests),
// waiting at most `maxWaitMs` for activity before libcurl is asked again; the request's result.
CURLcode perform(CURLM* multi, CURL* easy, int maxWaitMs);

} // namespace lvCurl
