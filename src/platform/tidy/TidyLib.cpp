#include "platform/tidy/TidyLib.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

#include "qfUnits/qfCodec.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <dlfcn.h>

// The library's functions this program calls, looked up by name.
struct TLibTidy::Api {
    TidyDoc (*tidyCreate)();
    void (*tidyRelease)(TidyDoc);
    void (*tidySetAppData)(TidyDoc, void*);
    void* (*tidyGetAppData)(TidyDoc);
    Bool (*tidyOptResetAllToDefault)(TidyDoc);
    Bool (*tidySetReportFilter)(TidyDoc, TidyReportFilter);
    int (*tidySetErrorBuffer)(TidyDoc, TidyBuffer*);
    int (*tidySetCharEncoding)(TidyDoc, ctmbstr);
    Bool (*tidyOptSetValue)(TidyDoc, TidyOptionId, ctmbstr);
    int (*tidyLoadConfig)(TidyDoc, ctmbstr);
    int (*tidyParseString)(TidyDoc, ctmbstr);
    int (*tidyCleanAndRepair)(TidyDoc);
    int (*tidyRunDiagnostics)(TidyDoc);
    int (*tidySaveBuffer)(TidyDoc, TidyBuffer*);
    uint (*tidyConfigErrorCount)(TidyDoc);
    uint (*tidyErrorCount)(TidyDoc);
    uint (*tidyWarningCount)(TidyDoc);
    uint (*tidyAccessWarningCount)(TidyDoc);
    ctmbstr (*tidyLibraryVersion)();
    void (*tidyBufInit)(TidyBuffer*);
    void (*tidyBufFree)(TidyBuffer*);
    void (*tidyBufClear)(TidyBuffer*);
};

struct TidyCallbacks {
    static Bool TIDY_CALL report(TidyDoc doc, TidyReportLevel level, uint line, uint col, ctmbstr text);
};

namespace {
// The filter gets the document only; reading its app data needs the library's function table, so the
// table of the wrapper at work is kept per thread (each wrapper is used by one thread at a time).
thread_local TLibTidy::Api* CurrentApi = nullptr;
} // namespace

Bool TIDY_CALL TidyCallbacks::report(TidyDoc doc, TidyReportLevel level, uint line, uint col, ctmbstr text) {
    TLibTidy* self = CurrentApi ? static_cast<TLibTidy*>(CurrentApi->tidyGetAppData(doc)) : nullptr;
    if (self && self->m_run && level >= TidyInfo && level <= TidyFatal) {
        TTidyMessage m;
        m.Level = static_cast<int>(level) - static_cast<int>(TidyInfo);
        m.Line = static_cast<int>(line);
        m.Column = static_cast<int>(col);
        m.Text = QString::fromUtf8(text ? text : "");
        // The library's text starts with "line L column C - Warning: "; the position and level are
        // kept apart, so only the message itself stays.
        static const QRegularExpression prefix(QStringLiteral("^(line \\d+ column \\d+ - )?[A-Za-z ]+: "));
        m.Text.remove(prefix);
        self->m_run->Messages.append(m);
    }
    return no; // collected here; nothing is printed
}

std::unique_ptr<TLibTidy> TLibTidy::Load(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    void* handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    auto api = std::make_unique<Api>();
    QString missing;
    auto bind = [&](auto& fn, const char* symbol) {
        void* p = ::dlsym(handle, symbol);
        if (!p && missing.isEmpty())
            missing = QString::fromLatin1(symbol);
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
#define LV_BIND(f) bind(api->f, #f)
    LV_BIND(tidyCreate);
    LV_BIND(tidyRelease);
    LV_BIND(tidySetAppData);
    LV_BIND(tidyGetAppData);
    LV_BIND(tidyOptResetAllToDefault);
    LV_BIND(tidySetReportFilter);
    LV_BIND(tidySetErrorBuffer);
    LV_BIND(tidySetCharEncoding);
    LV_BIND(tidyOptSetValue);
    LV_BIND(tidyLoadConfig);
    LV_BIND(tidyParseString);
    LV_BIND(tidyCleanAndRepair);
    LV_BIND(tidyRunDiagnostics);
    LV_BIND(tidySaveBuffer);
    LV_BIND(tidyConfigErrorCount);
    LV_BIND(tidyErrorCount);
    LV_BIND(tidyWarningCount);
    LV_BIND(tidyAccessWarningCount);
    LV_BIND(tidyLibraryVersion);
    LV_BIND(tidyBufInit);
    LV_BIND(tidyBufFree);
    LV_BIND(tidyBufClear);
#undef LV_BIND
    if (!missing.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: %2 fehlt").arg(path, missing);
        ::dlclose(handle);
        return nullptr;
    }
    std::unique_ptr<TLibTidy> t(new TLibTidy);
    t->m_handle = handle;
    t->m_api = std::move(api);
    auto* buffer = new TidyBuffer;
    t->m_api->tidyBufInit(buffer);
    t->m_errorBuffer = buffer;
    t->Reset();
    return t;
}

TLibTidy::~TLibTidy() {
    if (m_api) {
        if (m_doc)
            m_api->tidyRelease(static_cast<TidyDoc>(m_doc));
        if (m_errorBuffer) {
            m_api->tidyBufFree(static_cast<TidyBuffer*>(m_errorBuffer));
            delete static_cast<TidyBuffer*>(m_errorBuffer);
        }
    }
    if (m_handle)
        ::dlclose(m_handle);
}

QString TLibTidy::Version() const {
    return QString::fromUtf8(m_api->tidyLibraryVersion());
}

void TLibTidy::Reset() {
    if (m_doc)
        m_api->tidyRelease(static_cast<TidyDoc>(m_doc));
    TidyDoc doc = m_api->tidyCreate();
    m_doc = doc;
    m_api->tidySetAppData(doc, this);
    m_api->tidyOptResetAllToDefault(doc);
    m_api->tidySetReportFilter(doc, &TidyCallbacks::report);
    m_api->tidySetErrorBuffer(doc, static_cast<TidyBuffer*>(m_errorBuffer));
    m_api->tidySetCharEncoding(doc, "utf8");
    m_api->tidyOptSetValue(doc, TidyOutputBOM, "no");
}

bool TLibTidy::LoadConfig(const QString& path, QList<TTidyMessage>* messages) {
    const QByteArray name = QFile::encodeName(path);
    TTidyRun sink;
    begin(sink);
    const int rc = m_api->tidyLoadConfig(static_cast<TidyDoc>(m_doc), name.constData());
    m_run = nullptr;
    if (messages) {
        for (TTidyMessage m : sink.Messages) {
            m.Level = 2; // about the configuration
            messages->append(m);
        }
        // What the library wrote to its error output rather than through the report filter.
        const auto* buf = static_cast<TidyBuffer*>(m_errorBuffer);
        if (buf->bp && buf->size > 0) {
            static const QRegularExpression prefix(QStringLiteral("^[A-Za-z ]+: "));
            for (QString line :
                 QString::fromUtf8(reinterpret_cast<const char*>(buf->bp), static_cast<qsizetype>(buf->size))
                     .split(u'\n', Qt::SkipEmptyParts)) {
                line = line.trimmed();
                if (line.isEmpty())
                    continue;
                line.remove(prefix);
                bool seen = false;
                for (const TTidyMessage& m : *messages)
                    seen = seen || m.Text == line;
                if (!seen)
                    messages->append(TTidyMessage{2, 0, 0, line});
            }
        }
    }
    // Whatever the file says, the text goes in and out as UTF-8 without a byte-order mark.
    m_api->tidySetCharEncoding(static_cast<TidyDoc>(m_doc), "utf8");
    m_api->tidyOptSetValue(static_cast<TidyDoc>(m_doc), TidyOutputBOM, "no");
    return rc >= 0;
}

void TLibTidy::begin(TTidyRun& run) {
    m_run = &run;
    CurrentApi = m_api.get();
    m_api->tidyBufClear(static_cast<TidyBuffer*>(m_errorBuffer));
}

void TLibTidy::counts(TTidyRun& run) {
    TidyDoc doc = static_cast<TidyDoc>(m_doc);
    run.ConfigErrors = m_api->tidyConfigErrorCount(doc);
    run.Errors = m_api->tidyErrorCount(doc);
    run.Warnings = m_api->tidyWarningCount(doc);
    run.AccessWarnings = m_api->tidyAccessWarningCount(doc);
    m_run = nullptr;
}

QByteArray TLibTidy::input(const QString& text, TEncoding) {
    m_api->tidySetCharEncoding(static_cast<TidyDoc>(m_doc), "utf8");
    return text.toUtf8();
}

namespace {

// The cleaned text for a Windows-1252 page: every character the code page cannot hold becomes a
// numeric character reference, everything else stays as the library wrote it.
QString heldIn1252(const QString& text) {
    if (qfCodec::canEncode(text))
        return text;
    QString held;
    held.reserve(text.size() + 64);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QStringView one = QStringView(text).mid(i, pair ? 2 : 1);
        if (text.at(i).unicode() < 0x80 || (!pair && qfCodec::canEncode(one.toString())))
            held += one;
        else
            held += QStringLiteral("&#%1;").arg(pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                                     : static_cast<uint>(text.at(i).unicode()));
        if (pair)
            ++i;
    }
    return held;
}

// The library declares the encoding it writes, UTF-8, in the page's meta element (and an XML
// declaration it adds). A Windows-1252 page is saved in its own code page: its declaration names what
// the page declared before, or Windows-1252 where it declared nothing; a page that declared UTF-8
// itself keeps that.
QString declaredAs1252(const QString& output, const QString& input) {
    static const QRegularExpression declared(
        QStringLiteral(R"((<meta\b[^>]*?\bcharset\s*=\s*["']?)([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression xmlDeclared(
        QStringLiteral(R"((<\?xml\b[^>]*?\bencoding\s*=\s*["'])([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString label = QStringLiteral("windows-1252");
    for (const QRegularExpression* re : {&declared, &xmlDeclared})
        if (const QRegularExpressionMatch own = re->match(input); own.hasMatch()) {
            if (own.captured(2).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ||
                own.captured(2).compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
                return output;
            label = own.captured(2);
            break;
        }
    QString fixed = output;
    for (const QRegularExpression* re : {&declared, &xmlDeclared}) {
        QString next;
        qsizetype at = 0;
        for (QRegularExpressionMatchIterator it = re->globalMatch(fixed); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(2).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0)
                continue;
            next += QStringView(fixed).mid(at, m.capturedStart(2) - at);
            next += label;
            at = m.capturedEnd(2);
        }
        if (at > 0) {
            next += QStringView(fixed).mid(at);
            fixed = next;
        }
    }
    return fixed;
}

} // namespace

TTidyRun TLibTidy::Analyse(const QString& text, TEncoding encoding) {
    TTidyRun run;
    begin(run);
    const QByteArray utf8 = input(text, encoding);
    TidyDoc doc = static_cast<TidyDoc>(m_doc);
    // Cleaning belongs to the analysis too: some findings (such as elements the HTML version drops)
    // are made only while the document is repaired, and the tidy command reports them as well.
    if (m_api->tidyParseString(doc, utf8.constData()) >= 0)
        m_api->tidyCleanAndRepair(doc);
    m_api->tidyRunDiagnostics(doc);
    counts(run);
    return run;
}

TTidyRun TLibTidy::Clean(const QString& text, TEncoding encoding) {
    TTidyRun run;
    begin(run);
    const QByteArray utf8 = input(text, encoding);
    TidyDoc doc = static_cast<TidyDoc>(m_doc);
    const int parsed = m_api->tidyParseString(doc, utf8.constData());
    if (parsed >= 0) {
        m_api->tidyCleanAndRepair(doc);
        m_api->tidyRunDiagnostics(doc);
        // Saved into a growing buffer in one pass (asking for the size first would lay the document
        // out twice).
        TidyBuffer out;
        m_api->tidyBufInit(&out);
        const int rc = m_api->tidySaveBuffer(doc, &out);
        if (rc >= 0 && out.bp && out.size > 0)
            run.Output =
                QString::fromUtf8(reinterpret_cast<const char*>(out.bp), static_cast<qsizetype>(out.size));
        if (encoding == TEncoding::Windows1252)
            run.Output = heldIn1252(declaredAs1252(run.Output, text));
        m_api->tidyBufFree(&out);
        // A lone line break is what the library saves for "no document".
        if (run.Output.size() < 3 && (run.Output.startsWith(u'\n') || run.Output.startsWith(u'\r')))
            run.Output.clear();
        run.HasOutput = !run.Output.isEmpty();
    }
    counts(run);
    return run;
}
