#pragma once
#include <QList>
#include <QString>

#include <memory>

// HTML Tidy (libtidy 5.6), bound at run time with dlopen, so the program runs without it and says why
// its tidy commands cannot work. One TLibTidy holds one library handle and one tidy document.
// Text goes in and comes out in the document's own encoding (UTF-8 or Windows-1252), whatever a
// loaded configuration says: what Windows-1252 cannot hold comes out as a numeric character
// reference. Every report message is collected (none reaches stderr).

// A report message: level 0 Info, 1 Warning, 2 Configuration, 3 Accessibility, 4 Error,
// 5 Bad document, 6 Fatal; line and column 1-based (0 when the library gives none).
struct TTidyMessage {
    int Level = 0;
    int Line = 0;
    int Column = 0;
    QString Text;
};

struct TTidyRun {
    QList<TTidyMessage> Messages;
    unsigned ConfigErrors = 0, Errors = 0, Warnings = 0, AccessWarnings = 0;
    QString Output; // Clean: the cleaned document ("" when the library produced none)
    bool HasOutput = false;
};

class TLibTidy {
public:
    // The library at `path` (a file name such as "libtidy.so.5deb1" is looked up the usual way);
    // null with `error` set when it cannot be loaded or lacks a function.
    static std::unique_ptr<TLibTidy> Load(const QString& path, QString* error = nullptr);
    ~TLibTidy();
    TLibTidy(const TLibTidy&) = delete;
    TLibTidy& operator=(const TLibTidy&) = delete;

    QString Version() const;
    // A fresh document with the library's default options.
    void Reset();
    // The option lines of a configuration file become the document's options (after Reset). False
    // when the library could not read the file. What the library says about the file's options
    // (unknown names, bad values) goes to `messages`.
    bool LoadConfig(const QString& path, QList<TTidyMessage>* messages = nullptr);
    enum class TEncoding { Utf8, Windows1252 };
    // Parses `text` and runs the diagnostics.
    TTidyRun Analyse(const QString& text, TEncoding encoding = TEncoding::Utf8);
    // Parses, cleans and repairs, runs the diagnostics and saves the document as text.
    TTidyRun Clean(const QString& text, TEncoding encoding = TEncoding::Utf8);

    struct Api;

private:
    TLibTidy() = default;
    void begin(TTidyRun& run);
    QByteArray input(const QString& text, TEncoding encoding);
    void counts(TTidyRun& run);

    void* m_handle = nullptr;
    std::unique_ptr<Api> m_api;
    const void* m_doc = nullptr;
    TTidyRun* m_run = nullptr; // the run collecting messages
    void* m_errorBuffer = nullptr;
    friend struct TidyCallbacks;
};
