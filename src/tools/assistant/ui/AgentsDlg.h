#pragma once
// The chooser of the assistant's character: lists the actor files of the characters' folder,
// previews the chosen one in its own (docked, muted) assistant and plays its animations.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QFrame;
class TAssistant;

class TAgentsDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: the actor file of the assistant in use (empty: none).
    explicit TAgentsDialog(const QString& current, QWidget* parent = nullptr);
    ~TAgentsDialog() override;

    // The chosen actor file (empty for "no assistant").
    QString ActorLibrary() const;
    // Loads the character of the file into the preview; false when the file does not exist (the
    // preview is emptied then).
    bool LoadActor(const QString& path);
    void ApplyLanguage();

    TAssistant* Assistant() const { return m_assistant; }
    QComboBox* AgentBox() const { return m_agBox; }
    QListWidget* AnimBox() const { return m_animBox; }

    // Btn_LoadActor: loads the entry chosen in the list when it is not the one shown.
    void LoadActorClick();
    void PlayClick();
    void StopClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void animBoxClick();
    bool playAllowed(bool checkRunning) const;
    void onPlayStart();
    void onPlayStop();
    void centreCharacter();

    QString m_noAgent;
    bool m_loading = false;
    QPointer<TAssistant> m_assistant;
    QLabel* m_head = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_availAgents = nullptr;
    QLabel* m_availAnimations = nullptr;
    QComboBox* m_agBox = nullptr;
    QPushButton* m_loadButton = nullptr;
    QFrame* m_pan = nullptr;
    QLabel* m_name = nullptr;
    QPlainTextEdit* m_comments = nullptr;
    QLabel* m_language = nullptr;
    QListWidget* m_animBox = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_cancel = nullptr;
};
