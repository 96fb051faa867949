// FTP against the loopback test server (tests/fixtures/ftpd.py): a 100 MB download and the listing of
// a folder of 10,000 files, each a whole session (log in, transfer, done) of our client against curl on
// the same URL. Median of 5 runs of each after one untimed round
// (the loopback server is Python: single runs vary a lot on a busy machine).
#include "BenchCommon.h"
#include "platform/ftp/FtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const char* const kUser = "bench";
const char* const kPassword = "bench-pw";

int startServer(QProcess& server, const QString& root) {
    const QString script =
        QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../tests/fixtures/ftpd.py";
    server.start("/usr/bin/python3", {script, "--root", root, "--user", kUser, "--password", kPassword});
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        server.waitForReadyRead(1000);
        out += server.readAllStandardOutput();
        const qsizetype at = out.indexOf("PORT ");
        if (at >= 0 && out.indexOf('\n', at) > at)
            return out.mid(at + 5, out.indexOf('\n', at) - at - 5).trimmed().toInt();
        if (server.state() != QProcess::Running)
            break;
    }
    return 0;
}

TFtpSettings settings(int port) {
    TFtpSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.user = kUser;
    s.password = kPassword;
    s.passive = true; // as curl does by default
    return s;
}

void curl(const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("curl", args);
    p.waitForFinished(-1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + "/site";
    QDir().mkpath(root + "/many");
    {
        QFile big(root + "/big.bin");
        if (!big.open(QIODevice::WriteOnly))
            return 1;
        std::mt19937 rng(4711);
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (int mb = 0; mb < 100; ++mb) {
            for (qsizetype i = 0; i < chunk.size(); ++i)
                chunk[i] = char(rng() & 0xFF);
            big.write(chunk);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        QFile f(root + QStringLiteral("/many/file-%1.html").arg(i, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    QProcess server;
    const int port = startServer(server, root);
    if (port <= 0) {
        std::printf(
            "bench ftpDownload: skipped (the test server did not start; python3-pyftpdlib missing?)\n");
        std::printf("bench ftpList: skipped\n");
        return 0;
    }
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(port);
    const QString userPw = QString::fromLatin1(kUser) + ':' + QString::fromLatin1(kPassword);
    const QString local = dir.path() + "/big.bin";

    auto oursDownload = [&] {
        FtpClient client;
        bool done = false;
        QObject::connect(&client, &FtpClient::FileReceived, &client, [&] { done = true; });
        QObject::connect(&client, &FtpClient::Error, &client, [&] { done = true; });
        client.Connect(settings(port));
        client.Download("big.bin", local);
        bench::waitFor([&] { return done; }, 5);
    };
    auto peerDownload = [&] { curl({"-s", "--user", userPw, "-o", local, url + "big.bin"}); };
    oursDownload();
    if (QFileInfo(local).size() != 100 * 1024 * 1024)
        std::fprintf(stderr, "ftpDownload: incomplete download\n");
    peerDownload();
    bench::compare("ftpDownload", 5, oursDownload, peerDownload, "curl on the same 100 MB file");

    qsizetype listed = 0;
    auto oursList = [&] {
        FtpClient client;
        bool done = false;
        QObject::connect(&client, &FtpClient::Listing,
                         [&](const QStringList& path, const QList<TFtpEntry>& e) {
                             if (!path.isEmpty()) {
                                 listed = e.size();
                                 done = true;
                             }
                         });
        QObject::connect(&client, &FtpClient::Error, &client, [&] { done = true; });
        client.Connect(settings(port));
        client.ChangeDir("many");
        bench::waitFor([&] { return done; }, 5);
    };
    auto peerList = [&] { curl({"-s", "--user", userPw, "--list-only", url + "many/"}); };
    oursList();
    if (listed != 10000)
        std::fprintf(stderr, "ftpList: %lld entries\n", static_cast<long long>(listed));
    peerList();
    const double l1 = bench::compare("ftpList", 5, oursList, peerList,
                                     "curl --list-only on the same folder of 10,000 files");
    // curl --list-only asks for names only (NLST); the client needs types, sizes and times and asks for
    // MLSD, which costs the server more. The same request from curl shows what is ours.
    auto peerMlsd = [&] { curl({"-s", "--user", userPw, "-X", "MLSD", url + "many/"}); };
    peerMlsd();
    const double l3 = bench::medianOf(5, peerMlsd);
    bench::report("ftpListMlsd", l1, l3, "curl -X MLSD on the same folder of 10,000 files");

    server.closeWriteChannel();
    server.waitForFinished(5000);
    return 0;
}
