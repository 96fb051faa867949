#pragma once
#include <QString>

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
