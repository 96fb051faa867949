// A colour chooser that fails leaves the colour as it was and writes the fault to the error log,
// without a box: the click is not lost silently.
#include "MainWindowUi.h"
#include "OptionsDialogUi.h"
#include "mainwindow/ErrorLog.h"
#include "mainwindow/ui/OptionsDialog.h"
#include "qfUnits/ui/qfColorPreview.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>

#include <stdexcept>

namespace {

class TFailingColourChooser : public TFakeChoosers {
public:
    QColor Color(QWidget*, const QColor&, const QString&) override {
        throw std::runtime_error("the colour chooser broke");
    }
};

class ChooserFault : public MainFormUi {};

TEST_F(ChooserFault, AFailingColourChooserIsLoggedAndChangesNothing) {
    MainWindowUi::state()->UseChoosers(std::make_unique<TFailingColourChooser>());
    TDlgOptions* d = MainWindowUi::openOptionsDialog();
    ASSERT_TRUE(d);
    const TColor before = d->ColorPanel(6)->Color();
    const int errors = ErrorCount();
    auto* button = d->findChild<QToolButton*>("ClrBtn6");
    ASSERT_TRUE(button);
    button->click();
    settle();
    EXPECT_EQ(d->ColorPanel(6)->Color(), before);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.value(0).text);
    EXPECT_EQ(ErrorCount(), errors + 1);
    QFile log(ErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << qPrintable(ErrorLogFile());
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("TDlgOptions.ClrBtnClick")) << text.toStdString();
    EXPECT_TRUE(text.contains("the colour chooser broke")) << text.toStdString();
    d->findChild<QPushButton*>("Btn_Cancel")->click();
}

} // namespace
