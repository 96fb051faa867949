#pragma once
#include "platform/syn/SynEditPrint.h"

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QFont>

class TSynMemo;

// The printer the print engine prints on: the text is laid out page by page (plain text by
// TSynPrintText, other text by Scintilla), we draw header, footer and frames around it. Hand this
// printer to the print dialog and the preview widget, so the pages go wherever the user chose (a
// printer or a PDF file).
class TSynPrinter : public QsciPrinter {
public:
    explicit TSynPrinter(QPrinter::PrinterMode mode = QPrinter::ScreenResolution) : QsciPrinter(mode) {}
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override;
    // Set by the engine for one print run.
    const TSynEditPrint* print = nullptr;
    int pageCount = 0;
    QDateTime now;
    int pagesSeen = 0;
    // The line numbers' font (the printed number column is five digits and three blanks of it wide).
    QFont numberFont;
};

// Prints the editor's whole text with the print object's settings on `printer`. A counting pass
// runs first so that $PAGECOUNT$ is known. Highlight off prints a copy without lexer; colours off
// prints black on white. Returns the number of pages, 0 when nothing was printed (an empty document,
// or margins, header and footer that leave no room for a line).
int SynPrintDocument(TSynMemo* memo, const TSynEditPrint& print, TSynPrinter& printer,
                     const QDateTime& now = QDateTime::currentDateTime());
// The number of pages the document takes on a printer like `like` (the counting pass alone).
int SynCountPages(TSynMemo* memo, const TSynEditPrint& print, const QPrinter& like);
