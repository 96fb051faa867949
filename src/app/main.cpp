#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

// Temporary program block: an empty main window until the start-up road lands.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Lorvin");
    w.setCentralWidget(new QMdiArea(&w));
    w.resize(802, 554);
    w.show();
    return app.exec();
}
