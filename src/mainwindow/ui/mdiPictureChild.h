#pragma once
#include <QByteArray>
#include <QImage>
#include <QMdiSubWindow>
#include <QString>

#include "qfUnits/ui/qfImagesUi.h"

class QLabel;
class QScrollArea;
class QStatusBar;

// A document window showing one picture, read through the picture loader, with a status bar of its
// own: "Ladezeit:", the load time, the file name and the size grip.
class TMDIPictureChild : public QMdiSubWindow {
    Q_OBJECT
    // The picture, for features that only know the window as a document window (export).
    Q_PROPERTY(QImage Picture READ Picture)
public:
    explicit TMDIPictureChild(QWidget* parent = nullptr);
    ~TMDIPictureChild() override;

    // Shows the picture of `path`. Cursor files (".ani", ".cur") are drawn as a 32 x 32 cursor image
    // first; everything else, or a cursor that could not be read, goes through the picture loader. On
    // failure the picture is emptied, LastError() tells why, and the result is false.
    bool LoadPicture(const QString& path);
    // Draws the cursor or animated cursor (its first frame) at 0,0 on a transparent 32 x 32 image.
    static bool LoadCursorImage(const QString& path, QImage& bitmap);
    // Reads a picture into an image label (the options' background preview): the label is unchanged
    // for a missing file and emptied when the file cannot be read.
    static bool LoadPictureIntoImage(const QString& path, QLabel* image);
    // The first frame of an animated cursor file's bytes (RIFF "ACON"), as the icon or cursor file
    // it holds; empty when the data is no animated cursor or is damaged.
    static QByteArray FirstAniFrame(const QByteArray& riff);

    QString FileName() const { return m_fileName; }
    QImage Picture() const { return m_picture; }
    // Takes a picture that comes from elsewhere (the clipboard).
    void SetPicture(const QImage& image);
    void ClearPicture();

    TqfPicture* QuenfordPicture() const { return m_image; }
    QString LastError() const { return m_lastError; }
    QStatusBar* StatusBar() const { return m_status; }
    QString LoadTimeText() const;
    QString NamePanelText() const;

    void FormActivate();

    // How the picture is shown, as the picture control's layout: 0 normal (top left), 1 centred,
    // 2 fitted, 3 centred and fitted into the window, 4 tiled, 5 tiled and fitted, 6 tiled and
    // stretched, 7 stretched over the window. Other values are kept but shown centred.
    int DisplayMode() const { return m_mode; }
    void SetDisplayMode(int mode);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void showPicture();

    QScrollArea* m_scroll = nullptr;
    TqfPicture* m_image = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_loadTime = nullptr;
    QLabel* m_name = nullptr;
    QImage m_picture;
    QString m_fileName;
    QString m_lastError;
    int m_mode = 1;
};
