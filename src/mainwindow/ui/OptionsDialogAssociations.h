#pragma once
#include "mainwindow/FileAssociations.h"

#include <QImage>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// One association row: the icon, the masks and description of a file-type key, and whether its
// extensions are associated with the program.
class TAssFrame : public QWidget {
    Q_OBJECT
public:
    TAssFrame(const QString& key, int index, QWidget* parent = nullptr);
    const QString& Key() const { return m_key; }
    void Load();
    void Store();
    void ApplyLanguage();
    bool Associate() const;
    bool KeepIcon() const;
    QImage Icon() const { return m_icon; }
    // Sets the icon from a picture file; false when it cannot be read.
    bool SetIconFile(const QString& file);

    QLineEdit* FormatList = nullptr;
    QLineEdit* DescriptionList = nullptr;
    QCheckBox* Box_Associate = nullptr;
    QCheckBox* Box_KeepIcon = nullptr;
    QPushButton* BTN_ChangeIcon = nullptr;

private:
    void updateButtons();
    QString m_key;
    QImage m_icon;
    QLabel* m_img = nullptr;
    QGroupBox* m_box = nullptr;
};

// The associations page: twelve rows.
class TAssociationPage : public QWidget {
    Q_OBJECT
public:
    explicit TAssociationPage(QWidget* parent = nullptr);
    void ApplyLanguage();
    // Rows ← file-type table.
    // Masks and descriptions from the file-type table; with a tree, a row is ticked while one of its
    // extensions is associated with this program.
    void LoadAssociationFrames(const TXdgTree* tree = nullptr);
    // One row → file-type table (masks trimmed in place).
    void StoreAssociationFrame(const QString& key);
    void StoreAll();
    // Registers the checked rows on the desktop; the report of every extension.
    TAssociationReport ProcessFileRegistry(const TXdgTree& tree, const QString& exePath, bool notify);
    // Lets the user pick a picture for a row's icon.
    bool ChooseAssociationIcon(TAssFrame* frame);
    TAssFrame* Frame(const QString& key) const;

private:
    QList<TAssFrame*> m_frames;
};
