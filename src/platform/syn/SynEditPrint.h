#pragma once
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

// The print object's settings: margins (kept in millimetres, shown in one of four units), options,
// header and footer. The print engine (ui/SynEditPrintEngine.h) prints an editor with them.

enum TUnitSystem : int { usMM = 0, usCM = 1, usInches = 2, usThousandthsOfInches = 3 };

// Margins in millimetres; Get/Set convert from and to the unit system.
struct TSynEditPrintMargins {
    TUnitSystem UnitSystem = usMM;
    double Left = 25, Right = 15, Top = 25, Bottom = 30, Gutter = 0;
    double Header = 15, Footer = 22.5;
    double LeftHFTextIndent = 2, RightHFTextIndent = 2, HFInternalMargin = 0.5;
    bool MirrorMargins = false;

    // The ten values in the order of the page-setup dialog: left, right, top, bottom, gutter, header,
    // footer, left and right header/footer indent, internal header/footer margin.
    static constexpr int Count = 10;
    double& ValueMM(int i);
    double ValueMM(int i) const { return const_cast<TSynEditPrintMargins*>(this)->ValueMM(i); }
    double Get(int i) const { return FromMM(ValueMM(i), UnitSystem); }
    void Set(int i, double v) { ValueMM(i) = ToMM(v, UnitSystem); }
    static double FromMM(double mm, TUnitSystem u);
    static double ToMM(double v, TUnitSystem u);
};

enum TFrameType : int { ftLine = 1, ftBox = 2, ftShaded = 4 };
enum TSynAlignment : int { taLeftJustify = 0, taCenter = 1, taRightJustify = 2 };

struct TSynHeaderFooterItem {
    QString Text;
    QFont Font;
    TSynAlignment Alignment = taLeftJustify;
    int LineNumber = 1; // counted from 1
};

struct TSynHeaderFooter {
    int FrameTypes = ftBox | ftShaded;
    QColor LineColor = Qt::black;
    QColor ShadedColor = QColor(0xC0, 0xC0, 0xC0);
    bool MirrorPosition = false;
    QFont DefaultFont;
    QList<TSynHeaderFooterItem> Items;
    TSynHeaderFooter();
    void Add(const QString& text, const QFont& font, TSynAlignment alignment, int lineNumber);
    void Clear() { Items.clear(); }
    // Line numbers made consecutive from 1 in their order, keeping which items share a line.
    void FixLines();
    int LineCount() const;
};

struct TSynEditPrint {
    int Copies = 1;
    TSynEditPrintMargins Margins;
    TSynHeaderFooter Header, Footer;
    bool LineNumbers = false;
    bool LineNumbersInMargin = false;
    bool Highlight = true;
    bool Colors = true;
    bool Wrap = true;
    QString Title;
    int TabWidth = 8;
    QColor Color = Qt::white;
    // The paper: the page setup's (printer setup's) choice, A4 unless the locale measures in inches.
    QPageSize PageSize = DefaultPrintPageSize();
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;

    static QPageSize DefaultPrintPageSize();
};

// Header and footer macros: $PAGENUM$, $PAGECOUNT$, $TIME$, $DATE$, $TITLE$ (without case).
QString ExpandHeaderMacros(const QString& text, int page, int pageCount, const QString& title,
                           const QDateTime& now);
