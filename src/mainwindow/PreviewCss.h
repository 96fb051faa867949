#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The selectors of a style sheet with their declarations, in the order the selectors first appear
// (a selector met again, compared without case, adds to its first entry).
struct TCssSelectors {
    struct TRule {
        QString selector;
        QList<QPair<QString, QString>> declarations; // property, value
    };
    QList<TRule> rules;
    TRule& rule(const QString& selector);
};

// Reads a style sheet's selectors and declarations; false when the file cannot be read.
bool ParseCssFile(const QString& path, TCssSelectors& store);
// The same for a text already read.
void ParseCssText(const QString& text, TCssSelectors& store);

// The sample page of a style sheet: the sheet itself in a <style> block and one sample element per
// selector. `productName` and `company` go into the page's head lines; `notFound` (with "%s") is the
// whole result when the file is missing.
QString BuildCssSamplePage(const QString& path, const QString& productName, const QString& company,
                           const QString& notFound);
// The sample line of one selector: its elements nested as the selector says (classes and identifier
// set), the selector as the text; empty for a link state (a:hover), which the plain link stands for.
QString SampleForSelector(const QString& selector);
// One line of the sample page for a table element: kind 0 table, 1 row, 2 cell; `attribute` 0 none,
// 1 class, 2 identifier.
QString MakeSampleTable(const QString& name, const QString& text, int kind, int attribute);
// Both texts, trimmed, equal without regard to case.
bool SameTrimmedText(const QString& a, const QString& b);

// Where the preview of a file of this extension goes: "xml" (the browser opens the file), "php",
// "css", or empty (no preview), from the raw mask lists of the file-type rows XML, HTML, PHP and CSS.
QString PreviewKindForExtension(const QString& extension, const QString& xmlMasks, const QString& htmlMasks,
                                const QString& phpMasks, const QString& cssMasks);
