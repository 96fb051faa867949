#include "platform/ftp/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace lvCurl {
namespace {

QString g_error;

// What stands in for libcurl when it is not there: no handle is made and every request fails.
CURLcode noInit(long) {
    return CURLE_FAILED_INIT;
}
CURL* noHandle() {
    return nullptr;
}
void noCleanup(CURL*) {}
CURLcode noPerform(CURL*) {
    return CURLE_FAILED_INIT;
}
CURLcode noSetopt(CURL*, CURLoption, ...) {
    return CURLE_FAILED_INIT;
}
const char* noStrerror(CURLcode) {
    return "libcurl could not be loaded";
}
curl_slist* noAppend(curl_slist*, const char*) {
    return nullptr;
}
void noFree(curl_slist*) {}

TApi stand_in() {
    TApi a{};
    a.global_init = noInit;
    a.easy_init = noHandle;
    a.easy_cleanup = noCleanup;
    a.easy_reset = noCleanup;
    a.easy_perform = noPerform;
    a.easy_setopt = noSetopt;
    a.easy_strerror = noStrerror;
    a.slist_append = noAppend;
    a.slist_free_all = noFree;
    return a;
}

template <class F> bool take(void* lib, const char* name, F& slot) {
    void* f = ::dlsym(lib, name);
    if (!f)
        return false;
    slot = reinterpret_cast<F>(f);
    return true;
}

TApi load() {
    // The library's ABI name: the one the headers above were written for.
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        g_error = QString::fromLocal8Bit(why ? why : "libcurl.so.4");
        return stand_in();
    }
    TApi a{};
    const bool all =
        take(lib, "curl_global_init", a.global_init) && take(lib, "curl_easy_init", a.easy_init) &&
        take(lib, "curl_easy_cleanup", a.easy_cleanup) && take(lib, "curl_easy_reset", a.easy_reset) &&
        take(lib, "curl_easy_perform", a.easy_perform) && take(lib, "curl_easy_setopt", a.easy_setopt) &&
        take(lib, "curl_easy_strerror", a.easy_strerror) && take(lib, "curl_slist_append", a.slist_append) &&
        take(lib, "curl_slist_free_all", a.slist_free_all);
    if (!all) {
        g_error = QStringLiteral("libcurl.so.4: curl_easy_*");
        ::dlclose(lib);
        return stand_in();
    }
    // Looked up in libcurl's dependencies; a libcurl on another TLS library leaves them null and the
    // TLS context callback is then refused by libcurl anyway.
    take(lib, "SSL_CTX_set_ex_data", a.ssl_ctx_set_ex_data);
    take(lib, "SSL_CTX_get_ex_data", a.ssl_ctx_get_ex_data);
    take(lib, "SSL_CTX_set_verify", a.ssl_ctx_set_verify);
    take(lib, "SSL_CTX_get0_param", a.ssl_ctx_get0_param);
    take(lib, "SSL_get_SSL_CTX", a.ssl_get_ssl_ctx);
    take(lib, "SSL_get_ex_data_X509_STORE_CTX_idx", a.ssl_get_ex_data_x509_store_ctx_idx);
    if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        g_error = QStringLiteral("curl_global_init");
        return stand_in();
    }
    return a;
}

} // namespace

const TApi& Api() {
    static const TApi api = load();
    return api;
}

bool Loaded() {
    Api();
    return g_error.isEmpty();
}

QString Error() {
    Api();
    return g_error;
}

} // namespace lvCurl
