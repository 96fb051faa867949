#pragma once
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// File, folder, colour, font and text choosers. Every window asks through TChoosers::instance(), so
// tests replace the dialogs by answers of their own (SetChoosers).
class TChoosers {
public:
    virtual ~TChoosers() = default;
    // Empty result (or empty list) when the user cancels.
    virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr);
    virtual QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter, QString* selectedFilter = nullptr);
    virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr);
    // A save dialog that adds `defaultSuffix` to a name typed without one before it checks whether
    // the file exists, so the question to replace a file is asked about the name that is written.
    virtual QString SaveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter, const QString& defaultSuffix,
                                           QString* selectedFilter = nullptr);
    virtual QString ExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // Invalid colour when cancelled.
    virtual QColor Color(QWidget* parent, const QColor& initial, const QString& caption);
    // `ok` tells whether a font was chosen. With `fixedPitchOnly` only monospaced fonts are offered.
    virtual QFont Font(QWidget* parent, const QFont& initial, const QString& caption, bool* ok,
                       bool fixedPitchOnly = false);
    // `ok` tells whether the text was accepted.
    virtual QString Text(QWidget* parent, const QString& caption, const QString& label,
                         const QString& initial, bool* ok);

    static TChoosers& instance();
};
// Replaces the choosers; returns the previous ones (null restores the dialogs).
std::unique_ptr<TChoosers> SetChoosers(std::unique_ptr<TChoosers> choosers);
