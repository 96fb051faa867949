#pragma once
// The one stand-in for the file, folder, colour, font and text choosers in UI tests: each chooser
// answers with the front of its list and is cancelled once that list is empty; every call is
// recorded with what the program proposed.
#include "qfUnits/ui/qfChoosers.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class TFakeChoosers : public TChoosers {
public:
    struct TCall {
        QString kind; // "open", "openMany", "save", "folder", "colour", "font", "text"
        QString caption;
        QString dir;    // the folder or file name proposed (the initial text for "text")
        QString filter; // the filter (the label for "text")
        QString selectedFilter;
    };
    QStringList openAnswers;            // OpenFileName
    QList<QStringList> openManyAnswers; // OpenFileNames
    QStringList saveAnswers;
    QStringList folderAnswers;
    QList<QColor> colourAnswers;
    QList<QFont> fontAnswers;
    QStringList textAnswers;
    QList<TCall> asked;

    int Count(const QString& kind) const {
        int n = 0;
        for (const TCall& c : asked)
            n += c.kind == kind;
        return n;
    }

    QString OpenFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                         QString* selected) override {
        asked.append({"open", caption, dir, filter, selected ? *selected : QString()});
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QStringList OpenFileNames(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                              QString* selected) override {
        asked.append({"openMany", caption, dir, filter, selected ? *selected : QString()});
        return openManyAnswers.isEmpty() ? QStringList() : openManyAnswers.takeFirst();
    }
    QString SaveFileName(QWidget*, const QString& caption, const QString& dir, const QString& filter,
                         QString* selected) override {
        asked.append({"save", caption, dir, filter, selected ? *selected : QString()});
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
    // As the dialog does: a name typed without a suffix gets the default one before it is handed back.
    QString SaveFileNameWithSuffix(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, const QString& defaultSuffix,
                                   QString* selected) override {
        QString name = SaveFileName(parent, caption, dir, filter, selected);
        const qsizetype slash = name.lastIndexOf(u'/');
        if (!name.isEmpty() && !defaultSuffix.isEmpty() && !name.mid(slash + 1).contains(u'.'))
            name += u'.' + defaultSuffix;
        return name;
    }
    QString ExistingDirectory(QWidget*, const QString& caption, const QString& dir) override {
        asked.append({"folder", caption, dir, {}, {}});
        return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    }
    QColor Color(QWidget*, const QColor& initial, const QString& caption) override {
        asked.append({"colour", caption, initial.name(), {}, {}});
        return colourAnswers.isEmpty() ? QColor() : colourAnswers.takeFirst();
    }
    QFont Font(QWidget*, const QFont& initial, const QString& caption, bool* ok, bool = false) override {
        asked.append({"font", caption, initial.toString(), {}, {}});
        if (ok)
            *ok = !fontAnswers.isEmpty();
        return fontAnswers.isEmpty() ? initial : fontAnswers.takeFirst();
    }
    QString Text(QWidget*, const QString& caption, const QString& label, const QString& initial,
                 bool* ok) override {
        asked.append({"text", caption, initial, label, {}});
        if (ok)
            *ok = !textAnswers.isEmpty();
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    }
};
