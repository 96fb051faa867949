// FTP against the loopback test server (tests/fixtures/ftpd.py): a 100 MB download and the listing of
// a folder of 10,000 files, each a whole session (log in, transfer, done) of our client against curl on
// the same URL (for the listing, after the home folder, as the client lists it on connecting). Median of 5
// runs of each, taken in turns, after one untimed round (the loopback server is Python: single runs vary a
// lot on a busy machine). Each side's download must hold the served file's bytes, and each side's listing the
// folder's entries (MLSD on both sides). curl is asked to do what the client does on every connection:
// try to encrypt it (--ssl: AUTH SSL, then AUTH TLS, both refused by the test server) and ask for UTF-8
// names (OPTS UTF8 ON, whose refusal it is told to pass over). The client asks FEAT once and then sends
// OPTS once; curl sends OPTS before each of its transfers: for the listing's two, the same number of
// exchanges.
#include "BenchCommon.h"
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpListing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <random>

namespace {

const char* const kUser = "bench";
const char* const kPassword = "bench-pw";

int startServer(QProcess& server, const QString& root) {
    const QString script = QStringLiteral(LORVIN_SOURCE_DIR "/tests/fixtures/ftpd.py");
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

// curl's output; empty where it failed.
QByteArray curl(const QStringList& args) {
    QByteArray out;
    const QStringList asTheClient = {"--ssl", "-Q", "*OPTS UTF8 ON"};
    return bench::runTool("curl", asTheClient + args, {}, {}, &out) ? out : QByteArray();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList names(const QList<TFtpEntry>& entries) {
    QStringList n;
    for (const TFtpEntry& e : entries)
        n << e.name;
    n.sort();
    return n;
}

QList<TFtpEntry> byName(QList<TFtpEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const TFtpEntry& a, const TFtpEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + "/site";
    QDir().mkpath(root + "/many");
    QByteArray served(100 * 1024 * 1024, Qt::Uninitialized);
    {
        std::mt19937 rng(4711);
        for (qsizetype i = 0; i < served.size(); ++i)
            served[i] = char(rng() & 0xFF);
        if (!bench::writeBytes(root + "/big.bin", served))
            return 1;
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
    const QString peerLocal = dir.path() + "/big-curl.bin";

    int errors = 0; // sessions of ours that ended in an error
    auto oursDownload = [&] {
        QFile::remove(local);
        FtpClient client;
        bool done = false;
        QObject::connect(&client, &FtpClient::FileReceived, &client, [&] { done = true; });
        QObject::connect(&client, &FtpClient::Error, &client, [&] {
            ++errors;
            done = true;
        });
        client.Connect(settings(port));
        client.Download("big.bin", local);
        bench::waitFor([&] { return done; }, 5);
    };
    auto peerDownload = [&] {
        QFile::remove(peerLocal);
        curl({"-s", "--user", userPw, "-o", peerLocal, url + "big.bin"});
    };
    oursDownload();
    peerDownload();
    const auto d = bench::interleaved(5, oursDownload, peerDownload);
    if (errors > 0 || readAll(local) != served)
        bench::reportMismatch("ftpDownload", "our download is not the served file");
    else if (readAll(peerLocal) != served)
        bench::reportMismatch("ftpDownload", "curl's download is not the served file");
    else
        bench::report(
            "ftpDownload", d.ours, d.peer,
            "curl (trying encryption and UTF-8 names as the client does) on the same 100 MB file, both "
            "downloads byte-identical to the served one");

    QStringList expected;
    for (int i = 0; i < 10000; ++i)
        expected << QStringLiteral("file-%1.html").arg(i, 5, 10, QLatin1Char('0'));
    QList<TFtpEntry> listed;
    auto oursList = [&] {
        listed.clear();
        FtpClient client;
        bool done = false;
        QObject::connect(&client, &FtpClient::Listing,
                         [&](const QStringList& path, const QList<TFtpEntry>& e) {
                             if (!path.isEmpty()) {
                                 listed = e;
                                 done = true;
                             }
                         });
        QObject::connect(&client, &FtpClient::Error, &client, [&] { done = true; });
        client.Connect(settings(port));
        client.ChangeDir("many");
        bench::waitFor([&] { return done; }, 5);
    };
    // The client needs types, sizes and times and asks for MLSD; curl asking for the same (not for names
    // only, which costs the server less) does the same job. A connection lists the home folder first,
    // then the folder changed into: curl lists both too, in one session (the home folder's reply goes
    // nowhere). Its reply for the folder, read by the same parser, must give the entries ours shows.
    QByteArray mlsd;
    auto peerMlsd = [&] {
        mlsd = curl({"-s", "--user", userPw, "-X", "MLSD", "-o", "/dev/null", url, url + "many/"});
    };
    oursList();
    peerMlsd();
    const auto m = bench::interleaved(5, oursList, peerMlsd);
    const QList<TFtpEntry> curlEntries = byName(FtpListing::ParseMlsd(mlsd));
    if (names(listed) != expected || byName(listed) != curlEntries)
        bench::reportMismatch("ftpList", QByteArray("ours " + QByteArray::number(listed.size()) +
                                                    " entries, curl's MLSD " +
                                                    QByteArray::number(curlEntries.size()) + ", not the same")
                                             .constData());
    else
        bench::report("ftpList", m.ours, m.peer,
                      "curl (trying encryption and UTF-8 names as the client does) -X MLSD on the home "
                      "folder and then the same folder of 10,000 files in one "
                      "session, as the client lists them; the same entries on both sides");

    server.closeWriteChannel();
    server.waitForFinished(5000);
    return 0;
}
