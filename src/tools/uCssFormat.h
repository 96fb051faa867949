#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The CSS reformatter: one pass over the text that puts blocks, declarations and comments on lines
// of their own and indents declarations by `indent` per nesting level.
//   breakNames       a line break after each "," of a selector
//   breakProperties  each declaration on its own line
//   breakComments    an empty line after a comment outside blocks
//   killTrailing     no white space at the end of the result
// Comments, strings and url(...) are copied as written; their braces and semicolons count for
// nothing. A stray "}" never takes the nesting below the top level.
QString FormatCss(const QString& text, const QString& indent, bool breakNames, bool breakProperties,
                  bool breakComments, bool killTrailing);

// The indent text of the dialog with its escapes resolved: "\TAB" (exact case) and "\t" become a TAB,
// "\n" CR LF, "\v" a vertical tab (11); the last three in either case.
QString ExpandCssIndent(const QString& text);

// The rule sets of a style sheet as the reformatter reads it: comments, strings and url(...) are
// opaque, at-rules without a block (@charset, @import) are passed over, the rules inside @media,
// @supports, @layer and @container blocks count, other at-rule blocks (@font-face, @keyframes,
// @page) are passed over. Each selector of a comma list stands alone, with its white space made one
// blank and blanks around ">", "+" and "~".
struct TCssRuleSet {
    QStringList Selectors;
    QList<QPair<QString, QString>> Declarations; // property, value (trimmed)
};
QList<TCssRuleSet> ParseCssRules(const QString& text);
