#pragma once
#include "platform/syn/SynExport.h"

class TSynMemo;

// The editor's whole text as an export source: the text is colourised first (lexing is lazy), then
// each style run takes its colours and font style from the attribute scheme behind it. Without a
// highlighter every line is one token in the editor's own colours.
TSynExportSource SynExportSource(TSynMemo* memo);
// Whether the editor has a highlighter.
bool SynHasHighlighter(TSynMemo* memo);
