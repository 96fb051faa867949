#include "mainwindow/ui/DMLorvin.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/Messages.h"
#include "platform/syn/SynAttributes.h"
#include "platform/syn/SynCompletionProposal.h"
#include "platform/syn/SynHighlighterTable.h"
#include "platform/syn/ui/SynHighlighters.h"
#include "platform/syn/ui/lvMemo.h"
#include "qfUnits/qfCodec.h"
#include "qfUnits/qfFileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

QPointer<TDMLorvin> DMLorvin;

TDMLorvin::TDMLorvin(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMLorvin"));
    m_alive = true;
    m_schemes = CreateDefaultSchemes(this);

    // The scanner collects the PHP variables of the current PHP document; it reads the editor's text
    // in this thread and hands the results back queued.
    m_scanner = std::make_unique<TSynScannerThread>();
    m_scanner->setObjectName(QStringLiteral("Scanner"));
    m_scanner->SetFilter({QStringLiteral("Variable")});
    m_scanner->SetThrottle(false);
    m_scanner->SetMinLength(2);
    // The text is copied in pieces between other events, read where it lies in the editor's buffer.
    TSynScannerThread::TTextReader reader;
    reader.length = [](QObject* editor) -> qsizetype {
        auto* memo = qobject_cast<TSynMemo*>(editor);
        return memo ? memo->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : 0;
    };
    reader.changeStamp = [](QObject* editor) -> quint64 {
        auto* memo = qobject_cast<TSynMemo*>(editor);
        return memo ? memo->changeCount() : 0;
    };
    reader.append = [](QObject* editor, qsizetype from, qsizetype count, QByteArray& into) {
        if (auto* memo = qobject_cast<TSynMemo*>(editor))
            memo->appendUtf8Range(long(from), long(count), into);
    };
    m_scanner->SetTextReader(std::move(reader));
    // 8 MB a turn is about a millisecond of copying: a key still comes through at once, and the
    // variables of a large page just opened are known while its colouring is still under way, not
    // only after fifty turns of an event loop busy with it.
    m_scanner->SetPieceSize(8 * 1024 * 1024);
    connect(m_scanner.get(), &TSynScannerThread::ProgressChanged, this, &TDMLorvin::ScannerProgress,
            Qt::QueuedConnection);
    connect(m_scanner.get(), &TSynScannerThread::Finished, this, &TDMLorvin::ScannerFinished,
            Qt::QueuedConnection);

    createProposals();

    m_spell = std::make_unique<TSpellChecker>();
    // The program's own dictionaries first, then the system's hunspell dictionaries.
    m_spell->DictionaryFolders = {(AppDir.isEmpty() ? QCoreApplication::applicationDirPath() : AppDir) +
                                      "/Data/Dic",
                                  QStringLiteral("/usr/share/hunspell")};
    m_spell->OnCheckWord = [this](const QString& w, const QStringList& s, QString& c) {
        return SpellCheckerCheckWord(w, s, c);
    };
    m_spell->OnDone = [this] { SpellCheckerDone(); };
}

TDMLorvin::~TDMLorvin() {
    m_alive = false;
    // Join the scanner before anything it reports to goes away.
    if (m_scanner)
        m_scanner->Stop();
    m_scanner.reset();
}

QObject* TDMLorvin::FindComponent(const QString& name) const {
    const auto all = findChildren<QObject*>();
    for (QObject* o : all) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    }
    return nullptr;
}

TSynAttributeScheme* TDMLorvin::HighlighterComponent(int& index) const {
    index = SynTables::normaliseHighlighter(index);
    if (index == 0)
        return nullptr;
    return FindScheme(this, SynTables::highlighterComponentName(index));
}

bool TDMLorvin::ApplyHighlighter(TSynMemo* memo, int index) const {
    return ApplySynHighlighter(memo, index, this);
}

TSynCompletionProposal* TDMLorvin::Proposal(const QString& name) const {
    return qobject_cast<TSynCompletionProposal*>(FindComponent(name));
}

// --- Completion lists ---

QStringList TDMLorvin::LoadCompletionList(const QString& path, QString* error) {
    QString text, why;
    if (!qfCodec::readTextFile(path, text, &why)) {
        const QString line = QStringLiteral("\"%1\": %2").arg(path, why);
        if (error)
            *error = line;
        else
            LogError(QStringLiteral("Completion list could not be read: ") + line, true, false);
        return {};
    }
    return qfCodec::splitLines(text);
}

void TDMLorvin::createProposals() {
    struct Def {
        const char* name;
        const char* file;
        int width;
        const char* endChars;
        const char* triggers;
    };
    static const Def defs[] = {
        {"SynComPropXSL", "xsl", 262, "()[]. ", "<>"},  {"SynComPropCSS", "css", 262, "()[]. ", "."},
        {"SynComPropPHP", "PHP", 320, "()[]. ", ".($"}, {"SynComPropHTML", "HTML", 262, "()[]. >", "<"},
        {"SynComPropPas", "pas", 360, "()[]. ", ".("},  {"SynComPropJS", "js", 360, "()[]. ", ".("},
    };
    const QString dataDir =
        AppDir.isEmpty() ? QCoreApplication::applicationDirPath() + "/Data" : AppDir + "/Data";
    QStringList missing;
    for (const Def& d : defs) {
        auto* p = new TSynCompletionProposal(QString::fromLatin1(d.name), this);
        p->Width = d.width;
        p->EndOfTokenChr = QString::fromLatin1(d.endChars);
        p->TriggerChars = QString::fromLatin1(d.triggers);
        const QString base = dataDir + "/" + QString::fromLatin1(d.file);
        for (auto [list, suffix] :
             {std::pair{&p->ItemList, "_ItemsList.dat"}, std::pair{&p->InsertList, "_InsertList.dat"}}) {
            QString error;
            *list = LoadCompletionList(base + QLatin1String(suffix), &error);
            if (!error.isEmpty())
                missing << error;
        }
        if (qstrcmp(d.name, "SynComPropPHP") == 0) {
            m_basePHPItems = p->ItemList;
            m_basePHPInserts = p->InsertList;
            p->OnClose = [this](TSynCompletionProposal*) { SynComPropPHPClose(); };
        }
    }
    // One entry for all of them: a program folder without its lists should not count as a dozen
    // errors towards the restart question.
    if (!missing.isEmpty())
        LogError(QStringLiteral("Completion lists could not be read:\r\n") +
                     missing.join(QStringLiteral("\r\n")),
                 true, false);
}

// --- Scanner ---

// A pass on the whole text makes a pass still waiting for typing to pause superfluous.
static void cancelTypingScan(TSynMemo* memo) {
    if (auto* pause =
            memo ? memo->findChild<QTimer*>(QStringLiteral("LvScanPause"), Qt::FindDirectChildrenOnly)
                 : nullptr)
        pause->stop();
}

void TDMLorvin::ScanEditor(TSynMemo* memo) {
    if (!m_scanner || !ScanPHP)
        return;
    m_scanEditor = memo;
    m_scanner->SetEditor(memo);
    cancelTypingScan(memo);
    m_scanner->Rescan();
}

void TDMLorvin::ScanEditorText(TSynMemo* memo, const QByteArray& utf8) {
    if (!m_scanner || !ScanPHP)
        return;
    m_scanEditor = memo;
    m_scanner->SetEditor(memo);
    cancelTypingScan(memo);
    m_scanner->RescanText(utf8);
}

void TDMLorvin::SynComPropPHPClose() {
    if (QCoreApplication::closingDown() || !m_alive || !ScanPHP || !m_scanner)
        return;
    m_scanner->Rescan();
}

void TDMLorvin::ScannerFinished(const TScanResults& results) {
    if (!m_alive)
        return;
    QStringList plain;
    plain.reserve(results.size());
    for (const TScanResult& r : results)
        plain << r.text;
    if (plain == m_lastScanResult)
        return;
    m_lastScanResult = plain;
    TSynCompletionProposal* php = Proposal(QStringLiteral("SynComPropPHP"));
    if (!php)
        return;
    QStringList items;
    items.reserve(plain.size() + m_basePHPItems.size());
    for (const QString& v : plain)
        items << QStringLiteral("\\style{+B}\\color{clGreen}") + v;
    items << m_basePHPItems;
    php->SetLists(items, plain + m_basePHPInserts);
}

// --- Untitled documents ---

void TDMLorvin::NameUntitledMemo(TlvMemo* memo, const QString& prefix, QString& fileName) {
    if (!memo)
        return;
    const int n = AllocUntitledNumber();
    memo->InfoSet().SetUntitledIdx(n);
    fileName = prefix + QString::number(n);
    memo->InfoSet().SetFileName(fileName);
}

void TDMLorvin::NameMemo(TlvMemo* memo, const QString& fileName, bool setCaption) {
    if (!memo)
        return;
    QString name = fileName;
    if (name.isEmpty())
        NameUntitledMemo(
            memo, LangText(QStringLiteral("Misc"), QStringLiteral("Untitled"), QStringLiteral("Unbenannt")),
            name);
    memo->InfoSet().SetFileName(name);
    if (!setCaption)
        return;
    memo->setProperty("DocumentCaption", qfFileNames::displayName(QFileInfo(name).fileName()));
    UpdateMemoCaption(memo);
}

namespace {

// Where a memo's caption shows: the tab of a page control it sits on (a project window), else its
// document window. The walk stops there; it never reaches the main window.
struct TCaptionTarget {
    QTabWidget* tabs = nullptr;
    QWidget* page = nullptr;
    QWidget* window = nullptr;
};

TCaptionTarget captionTarget(QWidget* memo) {
    TCaptionTarget t;
    for (QWidget* w = memo; w; w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (parent && qobject_cast<QStackedWidget*>(parent))
            if (auto* tabs = qobject_cast<QTabWidget*>(parent->parentWidget()))
                if (tabs->indexOf(w) >= 0) {
                    t.tabs = tabs;
                    t.page = w;
                    return t;
                }
        if (qobject_cast<QMdiSubWindow*>(w)) {
            t.window = w;
            return t;
        }
        // A document form not (yet) in an MDI area is its own window; any other window is not ours.
        if (w->isWindow()) {
            if (!qobject_cast<QMainWindow*>(w))
                t.window = w;
            return t;
        }
    }
    return t;
}

} // namespace

void UpdateMemoCaption(TlvMemo* memo) {
    if (!memo)
        return;
    const TCaptionTarget t = captionTarget(memo);
    auto current = [&t]() -> QString {
        if (t.tabs)
            return t.tabs->tabText(t.tabs->indexOf(t.page));
        return t.window ? t.window->windowTitle() : QString();
    };
    if (!t.tabs && !t.window)
        return;
    QString base = memo->property("DocumentCaption").toString();
    QString caption;
    if (base.isEmpty()) {
        // Named by someone else: the marker is taken off or put on the caption as it stands.
        caption = current();
        const bool marked = caption.contains(QLatin1String(" *")) && caption.endsWith(u'*');
        if (memo->isModified() && !marked && !caption.endsWith(u'*'))
            caption += QStringLiteral(" *");
        else if (!memo->isModified() && marked)
            caption.chop(2);
    } else {
        caption = memo->isModified() ? base + QStringLiteral(" *") : base;
    }
    if (caption == current())
        return;
    if (t.tabs) {
        t.tabs->setTabText(t.tabs->indexOf(t.page), caption);
    } else {
        t.window->setWindowTitle(caption);
        // The form inside the frame carries the same caption, so either can be asked.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(t.window))
            if (QWidget* inner = sub->widget())
                inner->setWindowTitle(caption);
    }
}

void TDMLorvin::ReleaseUntitledNumber(TlvMemo* memo) {
    if (!memo)
        return;
    FreeUntitledNumber(memo->InfoSet().UntitledIdx());
    memo->InfoSet().SetUntitledIdx(-1);
}

// --- Spell checker ---

int TDMLorvin::SpellCheckerCheckWord(const QString& word, const QStringList& suggestions,
                                     QString& corrected) {
    if (!SpellPrompt)
        return TSpellChecker::saSkip;
    QString text;
    switch (SpellPrompt(word, suggestions, text)) {
    case saChange:
        corrected = text;
        return TSpellChecker::saCorrect;
    case saIgnore:
        return TSpellChecker::saSkip;
    case saIgnoreAll:
        return TSpellChecker::saSkipAll;
    case saAdd:
        return TSpellChecker::saAdd;
    case saAbort:
        return TSpellChecker::saAbort;
    default:
        return TSpellChecker::saSkip;
    }
}

void TDMLorvin::SpellCheckerDone() {
    ShowMessageBox(LangMessage(QStringLiteral("Messages"), QStringLiteral("spellcheck_done"),
                               QStringLiteral("Die Rechtschreibprüfung ist abgeschlossen.")),
                   AppName + QStringLiteral(" - Spell Check"), mb::OK | mb::ICONINFORMATION);
}
