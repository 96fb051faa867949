#pragma once
#include <QDialog>

// Base of the tool dialogs that stand on their own: a top-level window with a task-bar entry of its
// own, independent of the main window (minimising the main window leaves it), placed over it.
class TTTBButtonForm : public QDialog {
    Q_OBJECT
public:
    explicit TTTBButtonForm(QWidget* placeOver = nullptr);

    // Centres the window over `owner` (or the screen when there is none).
    void CenterOn(QWidget* owner);
};
