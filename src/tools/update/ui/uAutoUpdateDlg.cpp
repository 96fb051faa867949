/*
 * Reminds the user to look for updates and, on request, hands over to the search. CheckAutoUpdate
 * decides from the settings whether a reminder is due and passes on to ShowReminder, which opens
 * the dialog. Both depend on the LastAutoUpdateRequest key: the first start seeds it, a reminder
 * renews it and DaysSinceLastRequest reads it. The search itself is a callback from the caller,
 * which Btn_AcceptClick runs from the event loop.
 */
#include "tools/update/ui/uAutoUpdateDlg.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"
#include "qfUnits/Messages.h"
#include "qfUnits/qfOptions.h"
#include "tools/update/uUpdateSupport.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("AutoUpdateDlg");

// The %n marks are still raw here: the constructor sends the text through ExpandMessageText and
// NormaliseLineBreaks before it reaches the memo.
const char* const kInfo =
    "Es wird empfohlen, das Programm in regelmäßigen Abständen zu aktualisieren.%nDadurch stellen Sie "
    "sicher, dass Sie mit der aktuellen Version arbeiten, die mit neuen Funktionen oder Verbesserungen "
    "bestehender Funktionen aufwartet.%nDes weiteren erleichtert es die Hilfestellungen bei Problemen und "
    "bei Fragen zum Programm.%n%nWas sich von Version zu Version geändert hat lässt sich als "
    "Zusammenfassung in der History Liste im \"About\" Dialog einsehen.%n%nUm nun nach Updates zu suchen "
    "klicken Sie unten auf die entsprechende Schaltfläche; wenn Sie das Programm lieber manuell "
    "aktualisieren wollen, klicken Sie auf \"Abbrechen\".%n%nWenn Sie diesen Dialog für automatische "
    "Updates nicht mehr anzeigen lassen wollen, dann deaktivieren Sie im Optionsmenü den Menüpunkt "
    "\"Automatisch nach Updates suchen\".%n%nStellen Sie sicher, das eine Verbindung zum Internet "
    "besteht, bevor sie nach Updates suchen.Falls Sie eine Proxy Verbindung verwenden, konfigurieren Sie "
    "diese bitte vor dem Update, um Fehlermeldungen zu vermeiden.";

QString text(const char* key, const char* german) {
    return LangText(kSection, QString::fromLatin1(key), QString::fromUtf8(german));
}

} // namespace

TAutoUpdateDlg::TAutoUpdateDlg(QWidget* parent, std::function<void()> searchNow)
    : QDialog(parent), m_searchNow(std::move(searchNow)) {
    setObjectName(QStringLiteral("AutoUpdateDlg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(text("head", "Automatisches Update ..."));
    auto* top = new QVBoxLayout(this);
    auto* head = new QLabel(text("head", "Automatisches Update ..."));
    head->setObjectName(QStringLiteral("lbl_head"));
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    top->addWidget(head);
    auto* description =
        new QLabel(text("description", "Halten Sie das Programm durch regelmäßige Updates auf "
                                       "dem neuesten Stand."));
    description->setObjectName(QStringLiteral("lbl_description"));
    description->setWordWrap(true);
    top->addWidget(description);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("Memo_Info"));
    memo->setReadOnly(true);
    memo->setPlainText(NormaliseLineBreaks(ExpandMessageText(text("Info", kInfo))));
    top->addWidget(memo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* accept = new QPushButton(text("BtnAccept", "Jetzt nach Updates suchen"));
    accept->setObjectName(QStringLiteral("Btn_Accept"));
    auto* cancel = new QPushButton(text("BtnCancel", "Abbrechen"));
    cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addWidget(accept);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(accept, &QPushButton::clicked, this, &TAutoUpdateDlg::Btn_AcceptClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 380);
    // The size must be set before this, because rect() supplies it. On a free area of 1920 x 1040
    // at 0,0 the centre is 959,519 and that of the 480 x 380 window 239,189, so it moves to
    // 720,330.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Without a store or a stored day the last day counts as 0, so the result is today's whole day
// number, not 0. With today at 20000 and 19993 stored it is 7.
qint64 TAutoUpdateDlg::DaysSinceLastRequest() {
    const qint64 last = SettingsStore ? SettingsStore->ReadInt64(QStringLiteral("Options"),
                                                                 QStringLiteral("LastAutoUpdateRequest"), 0)
                                      : 0;
    return DayNumber(UpdateToday()) - last;
}

TAutoUpdateDlg* TAutoUpdateDlg::CheckAutoUpdate(QWidget* parent, std::function<void()> searchNow) {
    const qint64 today = DayNumber(UpdateToday());
    // The first start: no reminder yet unless the user named an update server; the first interval
    // counts from today.
    const QString kOptions = QStringLiteral("Options");
    const bool asked =
        SettingsStore && SettingsStore->KeyExists(kOptions, QStringLiteral("LastAutoUpdateRequest"));
    const bool serverSet =
        SettingsStore &&
        !SettingsStore->ReadString(kOptions, QStringLiteral("UpdateServer"), QString()).trimmed().isEmpty();
    // Both flags are also false without a settings store; then no reminder comes and nothing is
    // recorded. With a server named but no day stored, the code goes on with a last day of 0.
    if (!asked && !serverSet) {
        if (SettingsStore)
            StoreSettings([today, kOptions](TIniStream& store) {
                store.WriteInt64(kOptions, QStringLiteral("LastAutoUpdateRequest"), today);
            });
        return nullptr;
    }
    // Subtracting the days passed from today gives back the stored day, e.g. 20000 - 7 = 19993.
    if (!ReminderDue(Options().Get(Opt::Options_AutoUpdate), Options().Get(Opt::Options_AutoUpdateDays),
                     today - DaysSinceLastRequest(), today))
        return nullptr;
    return ShowReminder(parent, std::move(searchNow));
}

TAutoUpdateDlg* TAutoUpdateDlg::ShowReminder(QWidget* parent, std::function<void()> searchNow) {
    auto* dialog = new TAutoUpdateDlg(parent, std::move(searchNow));
    const qint64 today = DayNumber(UpdateToday());
    // The day is written before the window opens, so a reminder the user cancels counts as well
    // and the interval starts anew.
    StoreSettings([today](TIniStream& store) {
        store.WriteInt64(QStringLiteral("Options"), QStringLiteral("LastAutoUpdateRequest"), today);
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// The queued call holds its own copy of m_searchNow and has qApp as context, so it does not depend
// on this dialog, which WA_DeleteOnClose frees after close(). With the dialog as context, its
// deletion could drop the call. An empty callback is skipped.
void TAutoUpdateDlg::Btn_AcceptClick() {
    hide();
    // The search opens a window of its own; start it once this one has gone.
    QTimer::singleShot(0, qApp, [run = m_searchNow] {
        if (run)
            run();
    });
    close();
}
