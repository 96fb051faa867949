/*
 * lorvin-phprun: runs one PHP script with the PHP engine's embed library and writes its output to
 * standard output. The editor's preview starts it once per run, so a script that hangs, crashes or
 * exhausts memory takes only this process with it.
 *
 *   lorvin-phprun [--library FILE] [--ini FILE] SCRIPT [NAME VALUE]...
 *
 * Each NAME VALUE pair becomes a request variable ($_GET and $_REQUEST) exactly as given: a "," or
 * "=" inside a value arrives intact. The script runs in its own folder. The engine is loaded at run
 * time, so the program runs (and says so) on a machine without it.
 *
 * The script runs as a web server runs it for a GET of http://localhost/<file name>?<variables>:
 * the CGI server variables are set ($_SERVER), headers are not sent before the first output (so
 * header(), setcookie() and session_start() work), and the response headers stay out of the output.
 */
#include <sapi/embed/php_embed.h>

#include <dlfcn.h>
#include <errno.h>
#include <libgen.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*embed_init_fn)(int, char**);
typedef void (*embed_shutdown_fn)(void);
typedef zend_result (*eval_fn)(const char*, size_t, zval*, const char*);
typedef void (*stream_init_fn)(zend_file_handle*, const char*);
typedef bool (*execute_fn)(zend_file_handle*);
typedef void (*destroy_handle_fn)(zend_file_handle*);
typedef void (*implicit_flush_fn)(int);

static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* Appends the Base64 form of s to out (which has room: 4 * ceil(len / 3) + 1). */
static char* base64(const char* s, char* out) {
    size_t n = strlen(s), i = 0;
    const unsigned char* p = (const unsigned char*)s;
    while (i + 2 < n) {
        *out++ = kBase64[p[i] >> 2];
        *out++ = kBase64[((p[i] & 3) << 4) | (p[i + 1] >> 4)];
        *out++ = kBase64[((p[i + 1] & 15) << 2) | (p[i + 2] >> 6)];
        *out++ = kBase64[p[i + 2] & 63];
        i += 3;
    }
    if (i < n) {
        *out++ = kBase64[p[i] >> 2];
        if (i + 1 < n) {
            *out++ = kBase64[((p[i] & 3) << 4) | (p[i + 1] >> 4)];
            *out++ = kBase64[(p[i + 1] & 15) << 2];
        } else {
            *out++ = kBase64[(p[i] & 3) << 4];
            *out++ = '=';
        }
        *out++ = '=';
    }
    *out = '\0';
    return out;
}

/* Appends the URL-encoded form of s to out (room: 3 * strlen(s) + 1). */
static char* urlencode(const char* s, char* out) {
    static const char hex[] = "0123456789ABCDEF";
    for (const unsigned char* p = (const unsigned char*)s; *p; ++p) {
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '-' ||
            *p == '_' || *p == '.' || *p == '~') {
            *out++ = (char)*p;
        } else if (*p == ' ') {
            *out++ = '+';
        } else {
            *out++ = '%';
            *out++ = hex[*p >> 4];
            *out++ = hex[*p & 15];
        }
    }
    *out = '\0';
    return out;
}

/* The page goes out in pieces of up to kOutSize bytes instead of one write per echo: a script that
 * echoes many short strings would otherwise spend most of its time in writes to the pipe. flush()
 * still sends at once, and a run ended from outside (SIGTERM) sends what it had written so far. */
enum { kOutSize = 32768 };
static char outBuffer[kOutSize];
static size_t outUsed = 0;
static volatile sig_atomic_t outBusy = 0, outTerminated = 0;
static int outBroken = 0;

static void writeAll(const char* data, size_t size) {
    while (size > 0 && !outBroken) {
        const ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            outBroken = 1; /* the reader has gone: the rest is dropped */
            return;
        }
        data += n;
        size -= (size_t)n;
    }
}

static void sendBuffered(void) {
    const size_t n = outUsed;
    outUsed = 0;
    writeAll(outBuffer, n);
}

static void endRun(int sig) {
    (void)sig;
    if (outBusy) {
        outTerminated = 1; /* the write under way ends the run once the buffer is whole */
        return;
    }
    sendBuffered();
    _exit(1);
}

static size_t bufferedWrite(const char* str, size_t size) {
    outBusy = 1;
    if (outUsed + size > kOutSize)
        sendBuffered();
    if (size >= kOutSize) {
        writeAll(str, size);
    } else {
        memcpy(outBuffer + outUsed, str, size);
        outUsed += size;
    }
    outBusy = 0;
    if (outTerminated)
        endRun(SIGTERM);
    return size;
}

static void flushBuffered(void* context) {
    (void)context;
    outBusy = 1;
    sendBuffered();
    outBusy = 0;
    fflush(stdout);
    if (outTerminated)
        endRun(SIGTERM);
}

/* The engine's log lines go to standard error; the page written before them goes out first, so
 * that both keep their order where the two streams are read as one. */
static void (*engineLog)(const char*, int) = NULL;

static void logInOrder(const char* message, int syslogType) {
    flushBuffered(NULL);
    if (engineLog)
        engineLog(message, syslogType);
}

/* Response headers are the server's business, never part of the page. */
static void discardHeader(sapi_header_struct* header, void* context) {
    (void)header;
    (void)context;
}

static void* need(void* lib, const char* name) {
    void* f = dlsym(lib, name);
    if (!f) {
        fprintf(stderr, "lorvin-phprun: the PHP library lacks %s\n", name);
        exit(3);
    }
    return f;
}

int main(int argc, char** argv) {
    const char* library = "/usr/lib/libphp8.2.so";
    const char* ini = NULL;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--library") == 0)
            library = argv[i + 1];
        else if (strcmp(argv[i], "--ini") == 0)
            ini = argv[i + 1];
        else
            break;
    }
    if (i >= argc || (argc - i - 1) % 2 != 0) {
        fprintf(stderr, "usage: lorvin-phprun [--library FILE] [--ini FILE] SCRIPT [NAME VALUE]...\n");
        return 2;
    }
    char* script = realpath(argv[i], NULL);
    if (!script) {
        fprintf(stderr, "lorvin-phprun: %s: %s\n", argv[i], strerror(errno));
        return 2;
    }
    const int pairsAt = i + 1;

    void* lib = dlopen(library, RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
        fprintf(stderr, "lorvin-phprun: cannot load the PHP engine: %s\n", dlerror());
        return 3;
    }
    embed_init_fn init = (embed_init_fn)need(lib, "php_embed_init");
    embed_shutdown_fn shutdown = (embed_shutdown_fn)need(lib, "php_embed_shutdown");
    eval_fn eval = (eval_fn)need(lib, "zend_eval_stringl");
    stream_init_fn streamInit = (stream_init_fn)need(lib, "zend_stream_init_filename");
    execute_fn execute = (execute_fn)need(lib, "php_execute_script");
    destroy_handle_fn destroyHandle = (destroy_handle_fn)need(lib, "zend_destroy_file_handle");
    sapi_module_struct* module = (sapi_module_struct*)need(lib, "php_embed_module");
    if (ini)
        module->php_ini_path_override = (char*)ini;

    /* The script's folder is the current folder, as under a web server. */
    char* folderCopy = strdup(script);
    if (!folderCopy || chdir(dirname(folderCopy)) != 0) {
        fprintf(stderr, "lorvin-phprun: cannot enter the script's folder\n");
        return 2;
    }
    free(folderCopy);

    /* The request variables, handed over as Base64 so that no value can change the code. */
    size_t size = 96;
    for (int k = pairsAt; k < argc; ++k)
        size += 4 * (strlen(argv[k]) / 3 + 1) + 48;
    char* code = malloc(size);
    if (!code)
        return 4;
    char* p = code;
    p += sprintf(p, "$_GET = array();");
    for (int k = pairsAt; k + 1 < argc; k += 2) {
        p += sprintf(p, "$_GET[base64_decode('");
        p = base64(argv[k], p);
        p += sprintf(p, "')] = base64_decode('");
        p = base64(argv[k + 1], p);
        p += sprintf(p, "');");
    }
    p += sprintf(p, "$_REQUEST = $_GET;");

    /* The server variables of a GET of http://localhost/<file name>?<variables>, with the script's
     * folder as the document root. */
    {
        char* nameCopy = strdup(script);
        char* rootCopy = strdup(script);
        if (!nameCopy || !rootCopy)
            return 4;
        const char* name = basename(nameCopy);
        const char* root = dirname(rootCopy);
        size_t qsize = 1;
        for (int k = pairsAt; k < argc; ++k)
            qsize += 3 * strlen(argv[k]) + 2;
        char* query = malloc(qsize);
        char* self = malloc(strlen(name) + 2);
        char* uri = malloc(strlen(name) + qsize + 3);
        if (!query || !self || !uri)
            return 4;
        char* q = query;
        *q = '\0';
        for (int k = pairsAt; k + 1 < argc; k += 2) {
            if (q != query)
                *q++ = '&';
            q = urlencode(argv[k], q);
            *q++ = '=';
            q = urlencode(argv[k + 1], q);
        }
        sprintf(self, "/%s", name);
        sprintf(uri, "/%s%s%s", name, query[0] ? "?" : "", query);
        setenv("GATEWAY_INTERFACE", "CGI/1.1", 1);
        setenv("SERVER_SOFTWARE", "Lorvin preview", 1);
        setenv("SERVER_PROTOCOL", "HTTP/1.1", 1);
        setenv("SERVER_NAME", "localhost", 1);
        setenv("SERVER_ADDR", "127.0.0.1", 1);
        setenv("SERVER_PORT", "80", 1);
        setenv("HTTP_HOST", "localhost", 1);
        setenv("REMOTE_ADDR", "127.0.0.1", 1);
        setenv("REQUEST_SCHEME", "http", 1);
        setenv("REQUEST_METHOD", "GET", 1);
        setenv("QUERY_STRING", query, 1);
        setenv("REQUEST_URI", uri, 1);
        setenv("SCRIPT_NAME", self, 1);
        setenv("PHP_SELF", self, 1);
        setenv("SCRIPT_FILENAME", script, 1);
        setenv("DOCUMENT_ROOT", root, 1);
        setenv("CONTEXT_DOCUMENT_ROOT", root, 1);
        free(query);
        free(self);
        free(uri);
        free(nameCopy);
        free(rootCopy);
    }
    module->send_headers = NULL;
    module->send_header = discardHeader;
    module->ub_write = bufferedWrite;
    module->flush = flushBuffered;
    engineLog = module->log_message;
    module->log_message = logInOrder;
    implicit_flush_fn implicitFlush = (implicit_flush_fn)need(lib, "php_output_set_implicit_flush");

    char* args[] = {argv[0], script, NULL};
    if (init(2, args) == FAILURE) {
        fprintf(stderr, "lorvin-phprun: the PHP engine did not start\n");
        return 3;
    }
    /* The embed start marks the headers as sent; a web request sends them with the first output. */
    sapi_globals_struct* sapi = (sapi_globals_struct*)need(lib, "sapi_globals");
    sapi->headers_sent = 0;
    sapi->request_info.no_headers = 0;
    sapi->request_info.request_method = "GET";
    /* The engine flushes after every output unless told otherwise; the buffer above is then sent
     * when full, at flush() and at the end. */
    implicitFlush(0);
    struct sigaction term;
    memset(&term, 0, sizeof term);
    term.sa_handler = endRun;
    sigemptyset(&term.sa_mask);
    term.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &term, NULL);
    eval(code, (size_t)(p - code), NULL, "lorvin-phprun");
    free(code);

    zend_file_handle handle;
    streamInit(&handle, script);
    execute(&handle);
    destroyHandle(&handle);
    flushBuffered(NULL);
    shutdown();
    flushBuffered(NULL);
    free(script);
    return 0;
}
