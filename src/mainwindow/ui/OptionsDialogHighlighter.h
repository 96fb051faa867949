#pragma once
#include "mainwindow/HighlighterSchemes.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TlvMemo;
class TqfColorPreview;

// The highlighter colours page. It edits the data module's schemes directly, so every open editor
// follows at once; the dialog's accept writes the colour files, cancel goes back to the colours the
// page found when the dialog was shown.
class THighlighterPage : public QWidget {
    Q_OBJECT
public:
    explicit THighlighterPage(QWidget* parent = nullptr);

    void ApplyLanguage();
    // Takes the snapshot that cancel returns to.
    void PrepareShow();
    // Writes every colour file when something changed; false when a file could not be written.
    bool Accept();
    // Restores the snapshot.
    void Cancel();
    bool Modified() const { return m_modified; }

    // Shows highlighter index (1..14) and selects an element by name.
    void ShowHighlighter(int index);
    bool SelectElement(const QString& name);
    TSynAttributeScheme* CurrentEditable() const { return m_editable; }
    // The swatch changes as the buttons make them (tests and the buttons alike).
    void SetForeground(TColor c);
    void SetBackground(TColor c);
    void SetStyleBit(int bit, bool on);

private:
    void namesChanged();
    void elementChanged();
    void chooseColour(bool foreground);
    QList<TSynAttributeScheme*> schemes() const;

    THighlighterSnapshot m_snapshot;
    bool m_modified = false;
    bool m_updating = false;
    TSynAttributeScheme* m_editable = nullptr;
    QComboBox* m_names = nullptr;
    QComboBox* m_elements = nullptr;
    TqfColorPreview* m_fore = nullptr;
    TqfColorPreview* m_back = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_italic = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    TlvMemo* m_sample = nullptr;
};
