#pragma once
#include <QDialog>

#include <functional>

// The start-up reminder to look for updates, shown when automatic checks are on and their interval
// has passed. "Jetzt nach Updates suchen" runs `searchNow`.
class TAutoUpdateDlg : public QDialog {
    Q_OBJECT
public:
    TAutoUpdateDlg(QWidget* parent, std::function<void()> searchNow);

    // Whole days since the last reminder (today from the update clock).
    static qint64 DaysSinceLastRequest();
    // Shows the reminder when it is due; returns the window shown, or null.
    static TAutoUpdateDlg* CheckAutoUpdate(QWidget* parent, std::function<void()> searchNow);
    // Records today as the last reminder, saves the settings and shows the window modally; it frees
    // itself when closed.
    static TAutoUpdateDlg* ShowReminder(QWidget* parent, std::function<void()> searchNow);

    void Btn_AcceptClick();

private:
    std::function<void()> m_searchNow;
};
