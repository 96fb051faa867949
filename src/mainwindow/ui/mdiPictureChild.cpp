#include "mainwindow/ui/mdiPictureChild.h"

#include "mainwindow/ui/MainForm.h"
#include "platform/syn/lvDocument.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QtEndian>

namespace {

// A file name label that shortens a long path in its middle instead of widening the window.
class TPathLabel : public QLabel {
public:
    using QLabel::QLabel;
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
        QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, width() - 4)));
    }
    QString m_full;
};

// Pictures larger than this are refused instead of allocating without bound on a damaged header.
constexpr qint64 MaxPictureBytes = qint64(1) << 30;

} // namespace

TMDIPictureChild::TMDIPictureChild(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("MDIPictureChild"));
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
    m_scroll->setWidgetResizable(true);
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("QuenfordPicture"));
    m_image->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_image);
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll, 1);

    m_status = new QStatusBar;
    m_status->setObjectName(QStringLiteral("StatusBar"));
    auto* caption = new QLabel(QStringLiteral("Ladezeit:"));
    caption->setFixedWidth(55);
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
    return static_cast<TPathLabel*>(m_name)->path();
}

void TMDIPictureChild::SetDisplayMode(int mode) {
    if (mode == m_mode)
        return;
    m_mode = mode;
    showPicture();
}

bool TMDIPictureChild::eventFilter(QObject* watched, QEvent* e) {
    // The fitted, tiled and stretched modes follow the window's size.
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize && (m_mode == 3 || m_mode == 4 || m_mode == 7))
        showPicture();
    return QMdiSubWindow::eventFilter(watched, e);
}

void TMDIPictureChild::showPicture() {
    const bool fills = m_mode == 3 || m_mode == 4 || m_mode == 7;
    // Filling modes take the window's size; the others keep the picture's own and scroll.
    m_image->setSizePolicy(fills ? QSizePolicy::Ignored : QSizePolicy::Preferred,
                           fills ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    m_image->setAlignment(m_mode == 0 ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignCenter);
    if (m_picture.isNull()) {
        m_image->clear();
        m_image->update();
        return;
    }
    const QSize area = m_scroll->viewport()->size();
    QPixmap pm = QPixmap::fromImage(m_picture);
    if (fills && area.width() > 0 && area.height() > 0) {
        if (m_mode == 3) {
            pm = pm.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } else if (m_mode == 7) {
            pm = pm.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            QPixmap tiled(area);
            tiled.fill(Qt::transparent);
            QPainter p(&tiled);
            p.drawTiledPixmap(tiled.rect(), pm);
            p.end();
            pm = tiled;
        }
    }
    m_image->setPixmap(pm);
    m_image->update();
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
    const auto* d = reinterpret_cast<const uchar*>(riff.constData());
    const qsizetype end = qMin<qsizetype>(riff.size(), 8 + qsizetype(qFromLittleEndian<quint32>(d + 4)));
    auto walk = [&](qsizetype pos, qsizetype stop, auto&& self) -> QByteArray {
        while (pos + 8 <= stop) {
            const QByteArray id = riff.mid(pos, 4);
            const qsizetype len = qFromLittleEndian<quint32>(d + pos + 4);
            const qsizetype body = pos + 8;
            if (len > stop - body)
                return {};
            if (id == "icon")
                return riff.mid(body, len);
            if (id == "LIST" && len >= 4 && riff.mid(body, 4) == "fram")
                return self(body + 4, body + len, self);
            pos = body + len + (len & 1);
        }
        return {};
    };
    return walk(12, end, walk);
}

bool TMDIPictureChild::LoadCursorImage(const QString& path, QImage& bitmap) {
    try {
        QFile f(path);
        if (!f.exists() || f.size() > MaxPictureBytes || !f.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = f.readAll();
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

namespace {

bool readPicture(const QString& path, QImage& image) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > MaxPictureBytes)
        return false;
    image = reader.read();
    return !image.isNull();
}

} // namespace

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
        if (LoadCursorImage(path, cursor)) {
            m_fileName = path;
            widget()->setProperty("DocumentFile", path);
            SetPicture(cursor);
            return true;
        }
    }
    if (!QFileInfo(path).isFile()) {
        ClearPicture();
        return false;
    }
    try {
        QElapsedTimer timer;
        timer.start();
        QImage image;
        if (!readPicture(path, image)) {
            ClearPicture();
            return false;
        }
        m_fileName = path;
        widget()->setProperty("DocumentFile", path);
        m_loadTime->setText(QString::number(timer.elapsed()) + QStringLiteral(" ms"));
        static_cast<TPathLabel*>(m_name)->setPath(path + QStringLiteral("   "));
        SetPicture(image);
        return true;
    } catch (...) {
        ClearPicture();
        return false;
    }
}

bool TMDIPictureChild::LoadPictureIntoImage(const QString& path, QLabel* image) {
    if (!image || !QFileInfo(path).isFile())
        return false;
    try {
        QImage picture;
        if (!readPicture(path, picture)) {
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
    FormActivate();
    QMdiSubWindow::closeEvent(e);
}
