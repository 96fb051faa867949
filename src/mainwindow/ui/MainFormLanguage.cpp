// The main window's language handling: loading a language file, renaming the main window's items and
// writing the language template.
#include "mainwindow/ui/MainForm.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/LanguageFiles.h"
#include "mainwindow/MainFormCommandTable.h"
#include "qfUnits/IniStreams.h"

#include "platform/commands/ShellServices.h"
#include "qfUnits/ui/qfLanguageClients.h"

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

bool TMainForm::ChangeLanguageFile(const QString& name) {
    bool loaded = false;
    try {
        loaded = LoadLanguageFile(name);
        if (loaded) {
            if (MainForm)
                MainForm->ApplyLanguage();
            ApplyLanguageToClients();
        }
    } catch (...) {
        ReportCurrentException(QStringLiteral("Error in \"ChangeLanguageFile()\"."), nullptr, false);
    }
    if (MainForm)
        if (auto* options = MainForm->Services().Get<LorvinCommands::IOptionsDialog>())
            options->ShowLanguageFlag();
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
    m_notYetText.clear(); // read again in the new language
    if (!LanguageStore)
        return;
    loadHelpTables();

    // The command surface's own texts whose keys the file lacks get their built-in German texts first:
    // after a language change they would otherwise keep the previous language's.
    using namespace MainFormCommands;
    for (TLanguageSection section : {TLanguageSection::TBItemsCaptions, TLanguageSection::ActionsCaptions,
                                     TLanguageSection::ActionsHint}) {
        const QString name = sectionName(section);
        for (const auto& [key, german] : languageSection(section, TLanguage::German)) {
            if (LanguageStore->KeyExists(name, key))
                continue;
            if (section == TLanguageSection::TBItemsCaptions)
                m_commands.setItemCaption(key, german);
            else if (section == TLanguageSection::ActionsCaptions)
                m_commands.setActionCaption(key, german);
            else
                m_commands.setActionHint(key, german);
        }
    }

    QStringList keys;
    const QString items = QStringLiteral("TBItemsCaptions");
    LanguageStore->ReadSectionEx(items, keys);
    for (const QString& k : keys) {
        const QString v = LanguageStore->ReadString(items, k, QString());
        // The command surface's own items first: it knows a spin field's caption label and the
        // drop-down faces that have no caption of their own.
        if (!k.isEmpty() && m_commands.setItemCaption(k, v))
            continue;
        QObject* o = k.isEmpty() ? nullptr : FindNamedObject(this, k);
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
            SetNamedText(o, o->objectName(), v);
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

    // A key the language file lacks (or leaves empty) shows the built-in German text, never nothing.
    const QString panels = QStringLiteral("PanelsAndLabels");
    static const struct {
        const char* key;
        const char* builtIn;
    } panelTexts[] = {{"Inspector_Panel", "Inspektor"},
                      {"Path_Panel", "Aufgabenbereich"},
                      {"page_files", "Dateien"},
                      {"page_ftp", "FTP"},
                      {"lbl_usefilter", "Filter:"}};
    for (const auto& p : panelTexts) {
        const QString v = LanguageStore->ReadString(panels, QString::fromLatin1(p.key), QString());
        SetNamedText(this, QString::fromLatin1(p.key), v.isEmpty() ? QString::fromUtf8(p.builtIn) : v);
    }
    // The file panel's filter names ("Alle unterstützten Dateien") come from the language too.
    FillFilterBox();
}

void TMainForm::dxButton1Click() {
    WriteLanguageTemplate();
}
