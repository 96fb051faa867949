#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

// A text that scrolls upwards line by line, over and over, while it is started.
class TScrollingText : public QWidget {
    Q_OBJECT
public:
    explicit TScrollingText(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    void start();
    void stop();
    bool isRunning() const;
    int offset() const { return m_offset; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QStringList m_lines;
    QTimer* m_timer = nullptr;
    int m_offset = 0;
};

// The information window: product, version, authors and web address, facts about the computer, and
// the scrolling credits, history and component pages; a hidden page opens with a word typed while Ctrl
// is held. Shown modally for one showing.
class TDlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit TDlgAbout(QWidget* owner);

    void ApplyLanguage();
    // Shows the page of that name ("p_About", "p_Credits", "p_History", "p_Egg", "p_Components").
    void ShowPage(const QString& name);
    QString CurrentPage() const;
    // A released key while Ctrl is held: the hidden word's letters.
    void TypedLetter(QChar letter);
    bool EggButtonVisible() const;
    TScrollingText* Scroller(const QString& page) const;

protected:
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    void NotebookPageChanged();
    void WinTimerTimer();

    QStackedWidget* m_notebook = nullptr;
    QPushButton* m_egg = nullptr;
    QLabel* m_uptime = nullptr;
    QTimer* m_timer = nullptr;
    QString m_hiddenWord;
    QString m_typed;
};

// The texts of the three scrolling pages.
QStringList AboutCreditsText();
QStringList AboutHistoryText();
QStringList AboutComponentsText();
