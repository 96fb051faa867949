// The main window's language handling: loading a language file, renaming the main window's items and
// writing the language template.
#include "mainwindow/ui/MainForm.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/LanguageFiles.h"
#include "qfUnits/IniStreams.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>

#include <vector>

std::function<void()> ShowCurrentLanguageFlag;

namespace {
struct LanguageClient {
    QPointer<QObject> window;
    std::function<void()> apply;
};
std::vector<LanguageClient>& clients() {
    static std::vector<LanguageClient> c;
    return c;
}

QObject* findNamed(QObject* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return root;
    const auto all = root->findChildren<QObject*>();
    for (QObject* o : all) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    }
    return nullptr;
}

// A tab page sits in a QStackedWidget inside its QTabWidget.
QTabWidget* tabOwnerOf(QWidget* page, int& index) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

void setItemText(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(text);
        return;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return;
    int tab = -1;
    if (auto* m = qobject_cast<QMenu*>(w))
        m->setTitle(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (QTabWidget* tabs = tabOwnerOf(w, tab))
        tabs->setTabText(tab, text);
    else
        w->setWindowTitle(text); // docks, windows
}
} // namespace

void RegisterLanguageClient(QObject* window, std::function<void()> applyLanguage) {
    clients().push_back({window, std::move(applyLanguage)});
}

bool SetNamedText(QObject* root, const QString& name, const QString& text) {
    QObject* o = findNamed(root, name);
    if (!o)
        return false;
    setItemText(o, text);
    return true;
}

void ApplyNamedTexts(QObject* root, const QString& section) {
    if (!LanguageStore || !root)
        return;
    QStringList keys;
    LanguageStore->ReadSectionEx(section, keys);
    for (const QString& k : keys) {
        if (!k.isEmpty())
            SetNamedText(root, k, LanguageStore->ReadString(section, k, QString()));
    }
}

bool TMainForm::ChangeLanguageFile(const QString& name) {
    bool loaded = false;
    try {
        loaded = LoadLanguageFile(name);
        if (loaded) {
            if (MainForm)
                MainForm->ApplyLanguage();
            auto& list = clients();
            std::erase_if(list, [](const LanguageClient& c) { return c.window.isNull(); });
            // A copy: a window may register another one while it re-reads its texts.
            const auto snapshot = list;
            for (const LanguageClient& c : snapshot) {
                if (c.window && c.apply)
                    c.apply();
            }
        }
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"ChangeLanguageFile()\"."), nullptr, false);
    }
    if (ShowCurrentLanguageFlag)
        ShowCurrentLanguageFlag();
    return loaded;
}

void TMainForm::loadHelpTables() {
    const QString dir = LangPath + CurrentLanguage + '/';
    // After the close query the stores are gone; a late language change must not revive them.
    for (auto [store, file] :
         {std::pair{m_xslHelp.get(), "xsl_help.dat"}, std::pair{m_cssHelp.get(), "css_help.dat"},
          std::pair{m_htmlHelp.get(), "html_help.dat"}}) {
        if (store && QFileInfo(dir + file).isFile())
            store->LoadFromFile(dir + file);
    }
    // HTML tidy must not show the option help of another language.
    if (m_tidyHelp && !m_tidyHelp->LoadFromFile(dir + "tidy_help.dat"))
        m_tidyHelp->Lines.clear();
}

void TMainForm::ApplyLanguage() {
    if (!LanguageStore)
        return;
    loadHelpTables();

    QStringList keys;
    const QString items = QStringLiteral("TBItemsCaptions");
    LanguageStore->ReadSectionEx(items, keys);
    for (const QString& k : keys) {
        const QString v = LanguageStore->ReadString(items, k, QString());
        // The command surface's own items first: it knows a spin field's caption label and the
        // drop-down faces that have no caption of their own.
        if (!k.isEmpty() && m_commands.setItemCaption(k, v))
            continue;
        QObject* o = k.isEmpty() ? nullptr : findNamed(this, k);
        if (!o)
            continue;
        if (auto* label = qobject_cast<QLabel*>(o)) {
            label->setText(' ' + v + ' ');
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(o)) {
            // A spin-edit item shows its caption in front of the number.
            spin->setProperty("EditCaption", v);
            spin->setAccessibleName(v);
            spin->setToolTip(v);
        } else {
            setItemText(o, v);
        }
    }

    const QString captions = QStringLiteral("ActionsCaptions");
    const QString hints = QStringLiteral("ActionsHint");
    LanguageStore->ReadSectionEx(captions, keys);
    for (const QString& k : keys) {
        if (QAction* a = k.isEmpty() ? nullptr : FindAction(k))
            a->setText(LanguageStore->ReadString(captions, k, QString()));
    }
    LanguageStore->ReadSectionEx(hints, keys);
    for (const QString& k : keys) {
        if (QAction* a = k.isEmpty() ? nullptr : FindAction(k)) {
            const QString h = LanguageStore->ReadString(hints, k, QString());
            a->setToolTip(h);
            a->setStatusTip(h);
        }
    }

    const QString panels = QStringLiteral("PanelsAndLabels");
    if (LanguageStore->SectionExists(panels)) {
        for (const char* k : {"Inspector_Panel", "Path_Panel", "page_files", "page_ftp", "lbl_usefilter"})
            SetNamedText(this, QString::fromLatin1(k), LanguageStore->ReadString(panels, k, QString()));
    }
    // The file panel's filter names ("Alle unterstützten Dateien") come from the language too.
    FillFilterBox();
}

void TMainForm::dxButton1Click() {
    WriteLanguageTemplate();
}
