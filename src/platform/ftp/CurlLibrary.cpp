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
CURLM* noMulti() {
    return nullptr;
}
CURLMcode noMultiCall(CURLM*) {
    return CURLM_BAD_HANDLE;
}

TApi stand_in() {
    TApi a{};
    a.global_init = noInit;
    a.easy_init = noHandle;
    a.easy_cleanup = noCleanup;
    a.easy_reset = noCleanup;
    a.easy_setopt = noSetopt;
    a.easy_strerror = noStrerror;
    a.slist_append = noAppend;
    a.slist_free_all = noFree;
    a.multi_init = noMulti;
    a.multi_cleanup = noMultiCall;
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
        take(lib, "curl_easy_setopt", a.easy_setopt) && take(lib, "curl_easy_strerror", a.easy_strerror) &&
        take(lib, "curl_slist_append", a.slist_append) &&
        take(lib, "curl_slist_free_all", a.slist_free_all) && take(lib, "curl_multi_init", a.multi_init) &&
        take(lib, "curl_multi_cleanup", a.multi_cleanup) &&
        take(lib, "curl_multi_add_handle", a.multi_add_handle) &&
        take(lib, "curl_multi_remove_handle", a.multi_remove_handle) &&
        take(lib, "curl_multi_perform", a.multi_perform) && take(lib, "curl_multi_poll", a.multi_poll) &&
        take(lib, "curl_multi_timeout", a.multi_timeout) &&
        take(lib, "curl_multi_info_read", a.multi_info_read);
    if (!all) {
        g_error = QStringLiteral("libcurl.so.4: curl_easy_*, curl_multi_*");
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

CURLcode perform(CURLM* multi, CURL* easy, int maxWaitMs) {
    if (!multi || !easy)
        return CURLE_FAILED_INIT;
    const TApi& a = Api();
    if (a.multi_add_handle(multi, easy) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Our own loop instead of curl_easy_perform's: when a reused control connection opens its next
    // data connection, libcurl (7.88) at times has neither a socket nor a timer to wait for, and its
    // own loop then sleeps a full second; waiting at most a few milliseconds costs nothing else.
    CURLcode code = CURLE_OK;
    bool done = false;
    for (;;) {
        int running = 0;
        CURLMcode mc = a.multi_perform(multi, &running);
        if (mc == CURLM_OK && running) {
            long wait = -1;
            a.multi_timeout(multi, &wait);
            if (wait < 0 || wait > maxWaitMs)
                wait = maxWaitMs;
            mc = a.multi_poll(multi, nullptr, 0, int(wait), nullptr);
        }
        if (mc != CURLM_OK) {
            code = mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* msg = a.multi_info_read(multi, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                code = msg->data.result;
                done = true;
            }
        if (done || !running)
            break;
    }
    a.multi_remove_handle(multi, easy);
    return code;
}

} // namespace lvCurl
