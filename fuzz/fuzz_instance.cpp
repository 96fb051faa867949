// The hand-over frames of the single-instance socket: any byte stream sent by a later start. The
// receiver must answer each complete, well-formed frame with 1 and hand its text on in order, refuse
// the first bad frame with 0 and close, and wait for the rest of an incomplete frame.
#include "FuzzSupport.h"
#include "platform/instance/InstanceManager.h"
#include "qfUnits/qfFileNames.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtEndian>

namespace {

struct Expected {
    QList<qint32> answers;
    QStringList texts;
};

// What a receiver following the wire format (see InstanceManager.h) must do with `in`.
Expected expect(const QByteArray& in) {
    Expected e;
    qsizetype at = 0;
    while (in.size() - at >= 8) {
        const quint32 tag = qFromLittleEndian<quint32>(in.constData() + at);
        const quint32 length = qFromLittleEndian<quint32>(in.constData() + at + 4);
        if ((tag != InstanceTag && !(tag == 0 && length == 0)) || length > InstanceMaxTextBytes) {
            e.answers << 0;
            break;
        }
        if (in.size() - at - 8 < qsizetype(length))
            break;
        e.answers << 1;
        e.texts << qfFileNames::fromNative(QByteArray(in.constData() + at + 8, qsizetype(length)));
        at += 8 + qsizetype(length);
    }
    return e;
}

QStringList g_received;

TInstanceGuard& guard() {
    static TInstanceGuard* g = [] {
        fuzz::app();
        auto* guard = new TInstanceGuard(fuzz::tempDir());
        if (!guard->StartServer([](const QString& text) { g_received << text; }))
            fuzz::fail("the instance server does not start");
        return guard;
    }();
    return *g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInstanceGuard& g = guard();
    const QByteArray in = fuzz::bytes(data, size);
    const Expected want = expect(in);
    g_received.clear();

    QLocalSocket client;
    client.connectToServer(g.SocketPath());
    FUZZ_CHECK(client.waitForConnected(5000));
    client.write(in);
    QByteArray answers;
    QElapsedTimer hang;
    hang.start();
    // Until every expected answer is in and every text handed on (or the receiver closed after a
    // refusal); a hang guard far above the normal few milliseconds.
    while (hang.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        answers += client.readAll();
        const bool answered = answers.size() >= 4 * want.answers.size();
        const bool delivered = g_received.size() >= want.texts.size();
        if (answered && delivered)
            break;
        if (client.state() == QLocalSocket::UnconnectedState && answered)
            break;
    }
    QList<qint32> got;
    for (qsizetype i = 0; i + 4 <= answers.size(); i += 4)
        got << qFromLittleEndian<qint32>(answers.constData() + i);
    if (got != want.answers || g_received != want.texts) {
        fprintf(stderr, "answers %d (want %d), texts %d (want %d)\n", int(got.size()),
                int(want.answers.size()), int(g_received.size()), int(want.texts.size()));
        fuzz::fail("the receiver does not follow the wire format");
    }
    client.abort();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return 0;
}
