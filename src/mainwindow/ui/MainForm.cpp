#include "mainwindow/ui/MainForm.h"

#include "mainwindow/AppGlobals.h"
#include "qfUnits/IniStreams.h"

#include <QAction>
#include <QEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusTipEvent>

QPointer<TMainForm> MainForm;

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(AppName);
    resize(802, 554);
    setMinimumSize(480, 350);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_mdi);

    m_xslHelp = std::make_unique<TIniStream>();
    m_cssHelp = std::make_unique<TIniStream>();
    m_htmlHelp = std::make_unique<TIniStream>();
    m_tidyHelp = std::make_unique<TIniStream>();

    // Writes the language template; never shown, reachable for maintainers through its name.
    m_internIniButton = new QPushButton(QStringLiteral("InternIniButton"), this);
    m_internIniButton->setObjectName(QStringLiteral("InternIniButton"));
    m_internIniButton->hide();
    connect(m_internIniButton, &QPushButton::clicked, this, &TMainForm::dxButton1Click);

    ApplyLanguage();
}

TMainForm::~TMainForm() = default;

QAction* TMainForm::FindAction(const QString& name) const {
    const auto actions = findChildren<QAction*>();
    for (QAction* a : actions) {
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    }
    return nullptr;
}

bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip)
        AppOnHint(static_cast<QStatusTipEvent*>(e)->tip());
    return QMainWindow::event(e);
}
