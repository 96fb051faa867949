/*
 * Shows one picture, or the first frame of a cursor, in a document window with a status bar.
 * LoadPicture chooses the cursor reader or the general picture loader by the file's extension, and
 * on success stores the path and hands the image to SetPicture. SetPicture, ClearPicture and
 * SetDisplayMode meet in showPicture, which passes the stored image and layout mode to the picture
 * control. Activating or closing the window clears the main window's current text editor, because
 * a picture has none.
 */
#include "mainwindow/ui/mdiPictureChild.h"

#include "mainwindow/AppGlobals.h"
#include "mainwindow/Messages.h"
#include "mainwindow/ui/MainForm.h"
#include "platform/syn/lvDocument.h"
#include "qfUnits/qfGfxExporter.h"
#include "qfUnits/qfMetafile.h"
#include "qfUnits/ui/qfImagesUi.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

// A file name label that shortens a long path in its middle instead of widening the window.
class TPathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Keeps the full text apart from the shown one, so that each resize shortens the original
    // again and not an already shortened text. The tool tip drops the padding spaces that
    // LoadPicture appends.
    void setPath(const QString& text) {
        m_full = text;
        setToolTip(text.trimmed());
        updateText();
    }
    QString path() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        updateText();
    }

private:
    void updateText() {
        // Calls the base class directly, since the shortened text must not replace m_full. The
        // width is held at zero or more: a label 3 pixels wide would otherwise give -1.
        QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, width() - 4)));
    }
    QString m_full;
};

// Pictures larger than this are refused instead of allocating without bound on a damaged header.
constexpr qint64 MaxPictureBytes = qint64(1) << 30;

} // namespace

TMDIPictureChild::TMDIPictureChild(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("MDIPictureChild"));
    // Closing deletes the window, so a pointer to it must not be used after a successful close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(351, 305);
    setMinimumSize(200, 100);

    auto* content = new QWidget;
    content->setProperty("DocumentKind", DocumentKindName(TDocumentKind::Picture));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setAlignment(Qt::AlignCenter);
    // The control grows to fill the viewport but does not shrink below its minimum size;
    // showPicture uses that minimum to decide whether scroll bars appear.
    m_scroll->setWidgetResizable(true);
    m_image = new TqfPicture;
    m_image->setObjectName(QStringLiteral("QuenfordPicture"));
    m_image->SetFrameWidth(0);
    m_image->SetFrame(false);
    m_scroll->setWidget(m_image);
    layout->addWidget(m_scroll, 1);

    m_status = new QStatusBar;
    m_status->setObjectName(QStringLiteral("StatusBar"));
    auto* caption = new QLabel(
        LangText(QStringLiteral("MDIPictureChild"), QStringLiteral("LoadTime"), QStringLiteral("Ladezeit:")));
    caption->setMinimumWidth(55);
    m_loadTime = new QLabel(QStringLiteral("0 ms"));
    m_loadTime->setAlignment(Qt::AlignCenter);
    m_loadTime->setFixedWidth(75);
    auto* name = new TPathLabel;
    m_name = name;
    m_status->addWidget(caption);
    m_status->addWidget(m_loadTime);
    m_status->addWidget(m_name, 1);
    m_status->setSizeGripEnabled(true);
    layout->addWidget(m_status);

    setWidget(content);
}

TMDIPictureChild::~TMDIPictureChild() = default;

QString TMDIPictureChild::LoadTimeText() const {
    return m_loadTime->text();
}

QString TMDIPictureChild::NamePanelText() const {
    // The cast holds because the constructor creates m_name as a TPathLabel; the header knows it
    // just as QLabel, since the class is local here. The result is the unshortened text, including
    // trailing spaces.
    return static_cast<TPathLabel*>(m_name)->path();
}

void TMDIPictureChild::SetDisplayMode(int mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    showPicture();
}

void TMDIPictureChild::showPicture() {
    // A mode outside 0 to 7 falls back to 1 for display, while m_mode keeps its value: 9 is shown
    // centred, yet DisplayMode() still returns 9.
    const bool known = m_mode >= 0 && m_mode <= 7;
    const auto type = TPictureTyp(known ? m_mode : 1);
    // Natural-size layouts keep the picture's own size and scroll; the others fill the window.
    const bool natural = type == TPictureTyp::ptNormal || type == TPictureTyp::ptCenter;
    // For example, an 800 x 600 picture in the natural layout sets that minimum and scrolls in a
    // smaller window. The fitting layouts and an empty picture reset it to zero, or the old size
    // would keep the scroll range.
    m_image->setMinimumSize(natural && !m_picture.isNull() ? m_picture.size() : QSize(0, 0));
    m_image->SetPictureType(type);
    m_image->SetPicture(m_picture);
    m_image->update();
    // A centred picture larger than the window shows its middle first, once the scroll range
    // follows the new size.
    if (type == TPictureTyp::ptCenter)
        QTimer::singleShot(0, this, [this] {
            for (QScrollBar* bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
                bar->setValue((bar->minimum() + bar->maximum()) / 2);
        });
}

void TMDIPictureChild::SetPicture(const QImage& image) {
    m_picture = image;
    showPicture();
}

void TMDIPictureChild::ClearPicture() {
    m_picture = QImage();
    showPicture();
}

QByteArray TMDIPictureChild::FirstAniFrame(const QByteArray& riff) {
    // RIFF "ACON": chunks of a four-byte id, a little-endian length and the data padded to even size;
    // the frames are "icon" chunks inside a "LIST" chunk of type "fram".
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "ACON")
        return {};
    // The size check above guarantees the 12 header bytes, so reading the length at offset 4 stays
    // inside the data.
    const auto* d = reinterpret_cast<const uchar*>(riff.constData());
    // The search stops at the declared end or the real one, whichever comes first: 100 bytes
    // declaring a length of 60 are read up to offset 68.
    const qsizetype end = qMin<qsizetype>(riff.size(), 8 + qsizetype(qFromLittleEndian<quint32>(d + 4)));
    // A lambda cannot name itself, so it receives itself as the last argument and can descend into
    // a list with the list's own bounds.
    auto walk = [&](qsizetype pos, qsizetype stop, auto&& self) -> QByteArray {
        while (pos + 8 <= stop) {
            const QByteArray id = riff.mid(pos, 4);
            const qsizetype len = qFromLittleEndian<quint32>(d + pos + 4);
            const qsizetype body = pos + 8;
            // A chunk claiming more bytes than its container has left ends the search with an
            // empty result.
            if (len > stop - body)
                return {};
            if (id == "icon")
                return riff.mid(body, len);
            // The list's four type bytes count towards its length, hence the search inside starts
            // at body + 4. Its result is final, even when empty.
            if (id == "LIST" && len >= 4 && riff.mid(body, 4) == "fram")
                return self(body + 4, body + len, self);
            // Skips the padding byte after an odd length: a chunk at 12 with 5 data bytes has its
            // body at 20 and its successor at 26.
            pos = body + len + (len & 1);
        }
        return {};
    };
    return walk(12, end, walk);
}

// Writes `bitmap` just before returning true, so the caller's image is unchanged on failure.
bool TMDIPictureChild::LoadCursorImage(const QString& path, QImage& bitmap) {
    try {
        QFile f(path);
        if (!f.exists() || f.size() > MaxPictureBytes || !f.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = f.readAll();
        // An animated cursor is reduced to its first frame, which then takes the same path as a
        // plain cursor file. Other RIFF data become empty and fail below.
        if (bytes.startsWith("RIFF"))
            bytes = FirstAniFrame(bytes);
        if (bytes.isEmpty())
            return false;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Cursor files are icon files with a hot spot; the icon reader takes both.
        QImageReader reader(&buffer, "ico");
        QImage cursor = reader.read();
        if (cursor.isNull())
            return false;
        // The result is 32 x 32 whatever the cursor's size, without scaling: a 16 x 16 cursor
        // fills the top left quarter, and a 48 x 48 one loses 16 pixels at the right and bottom.
        QImage out(32, 32, QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        p.drawImage(0, 0, cursor);
        p.end();
        bitmap = out;
        return true;
    } catch (...) {
        return false;
    }
}

bool TMDIPictureChild::LoadPicture(const QString& path) {
    const QString ext = QFileInfo(path).suffix().trimmed().toLower();
    if (ext.isEmpty())
        return false;
    // The mask text is searched as text, as stored masks are elsewhere: ".cu" counts as a cursor too
    // and simply fails as one before the image readers try it.
    if (QStringLiteral("*.ani;*.cur;").contains(u'.' + ext)) {
        m_loadTime->setText(QStringLiteral("64 ms*"));
        static_cast<TPathLabel*>(m_name)->setPath(path);
        QImage cursor;
        // When this fails, control falls through to the general loader below, which sets the load
        // time and name again if it succeeds.
        if (LoadCursorImage(path, cursor)) {
            m_fileName = path;
            widget()->setProperty("DocumentFile", path);
            SetPicture(cursor);
            return true;
        }
    }
    m_lastError.clear();
    if (!QFileInfo(path).isFile()) {
        ClearPicture();
        return false;
    }
    try {
        QImage image;
        TPictureLoadResult result;
        LoadPictureByExtension(path, image, result);
        // An unreadable file is reported through the result; exceptions are handled separately
        // below. Both ways empty the picture.
        if (!result.Loaded) {
            m_lastError = result.Error;
            ClearPicture();
            // A metafile with drawing commands is a valid file that this program cannot draw.
            if (m_lastError == MetafileNotDisplayableText())
                ShowMessageBox(
                    u'"' + path + QStringLiteral("\".\r\n") +
                        LangText(QStringLiteral("MDIPictureChild"), QStringLiteral("metafile"), m_lastError),
                    AppName, mb::OK | mb::ICONWARNING);
            return false;
        }
        m_fileName = path;
        widget()->setProperty("DocumentFile", path);
        m_loadTime->setText(QString::number(result.LoadTime) + QStringLiteral(" ms"));
        static_cast<TPathLabel*>(m_name)->setPath(path + QStringLiteral("   "));
        SetPicture(image);
        return true;
    } catch (...) {
        ClearPicture();
        return false;
    }
}

// Needs no window: it uses the same loader as LoadPicture but leaves the result in the given label
// and shows no message.
bool TMDIPictureChild::LoadPictureIntoImage(const QString& path, QLabel* image) {
    if (!image || !QFileInfo(path).isFile())
        return false;
    try {
        QImage picture;
        TPictureLoadResult result;
        LoadPictureByExtension(path, picture, result);
        if (!result.Loaded) {
            image->clear();
            return false;
        }
        image->setPixmap(QPixmap::fromImage(picture));
        return true;
    } catch (...) {
        image->clear();
        return false;
    }
}

void TMDIPictureChild::FormActivate() {
    if (MainForm)
        MainForm->SetActiveSynMemo(nullptr, false);
}

void TMDIPictureChild::closeEvent(QCloseEvent* e) {
    // Reuses the activation step to clear the current editor before the window goes.
    FormActivate();
    QMdiSubWindow::closeEvent(e);
}
