#pragma once
#include "qfUnits/qfColor.h"
#include "qfUnits/qfOptions.h"

#include <QString>

// What an editor looks like and how it behaves, as the accepted options say: the typed form of the
// [Editor] and [Gutter] sections that every text editor of the program follows. Built from the options
// model only; ranges are the options table's.
struct TEditorConfig {
    // Text and paper.
    TColor paper = clWindow;
    TColor text = clWindowText;
    QString fontName;
    int fontSize = 10;
    // Typing.
    bool wordWrap = false;
    bool tabsToSpaces = true;
    bool smartTabs = true;
    int tabWidth = 6;
    bool showSpecialChars = false;
    bool scrollPastEol = true;
    bool trimTrailingSpaces = false;
    // Marks.
    bool highlightBrackets = true;
    TColor bracketsColor = clNone;
    bool highlightActiveLine = true;
    TColor activeLineColor = clNone;
    // The current-line colour is still the shipped one, so it follows the paper instead.
    bool activeLineDefault = true;
    // Gutter: margin of line numbers and margin of bookmarks.
    bool gutterVisible = true;
    bool gutterAutosize = false;
    TColor gutterColor = clBtnFace;
    int gutterWidth = 30;
    int gutterDigits = 4;
    bool showLineNumbers = true;
    bool leadingZeros = false;
    bool zeroStart = false;

    static TEditorConfig FromOptions(const TOptionValues& options);
    // Whether an option is part of the editor configuration (a change to it reaches the editors).
    static bool Covers(TOptionId id);
    bool operator==(const TEditorConfig&) const = default;
};
