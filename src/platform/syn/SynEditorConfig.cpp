/*
 * Copies the editor and gutter options into a plain struct with typed fields and tells which
 * option ids belong to it. The result is a snapshot: later option changes need a new FromOptions
 * call.
 */
#include "platform/syn/SynEditorConfig.h"

TEditorConfig TEditorConfig::FromOptions(const TOptionValues& o) {
    TEditorConfig c;
    c.paper = o.get(Opt::Editor_BGColor);
    c.text = o.get(Opt::Editor_FontColor);
    c.fontName = o.get(Opt::Editor_FontName);
    c.fontSize = o.get(Opt::Editor_FontSize);
    c.wordWrap = o.get(Opt::Editor_WordWrap);
    c.tabsToSpaces = o.get(Opt::Editor_TabsToSpaces);
    c.smartTabs = o.get(Opt::Editor_SmartTabs);
    c.tabWidth = o.get(Opt::Editor_TabWidth);
    c.showSpecialChars = o.get(Opt::Editor_ShowSpecialChars);
    c.scrollPastEol = o.get(Opt::Editor_ScrollPastEOL);
    c.trimTrailingSpaces = o.get(Opt::Editor_TrimTrailingSpaces);
    c.highlightBrackets = o.get(Opt::Editor_HighlightBrackets);
    c.bracketsColor = o.get(Opt::Editor_BracketsColor);
    c.highlightActiveLine = o.get(Opt::Editor_HighlightActiveLine);
    c.activeLineColor = o.get(Opt::Editor_ActiveLineColor);
    // Compared with the value in a freshly constructed option set, so choosing that same colour by
    // hand also counts as the default.
    c.activeLineDefault = c.activeLineColor == TOptionValues().get(Opt::Editor_ActiveLineColor);
    c.gutterVisible = o.get(Opt::Gutter_Visible);
    c.gutterAutosize = o.get(Opt::Gutter_Autosize);
    c.gutterColor = o.get(Opt::Gutter_Color);
    c.gutterWidth = o.get(Opt::Gutter_Width);
    c.gutterDigits = o.get(Opt::Gutter_DigitCount);
    c.showLineNumbers = o.get(Opt::Gutter_ShowLineNumbers);
    c.leadingZeros = o.get(Opt::Gutter_LeadingZeros);
    c.zeroStart = o.get(Opt::Gutter_ZeroStart);
    return c;
}

// Goes by section name, so a new option in either section is covered at once, but FromOptions
// needs a line of its own to carry it.
bool TEditorConfig::Covers(TOptionId id) {
    const QLatin1String section(OptionDef(id).section);
    return section == QLatin1String("Editor") || section == QLatin1String("Gutter");
}
