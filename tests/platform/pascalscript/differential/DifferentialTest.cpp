// Every program in tests/data/pascalscript runs through our engine and through the Free Pascal
// compiler in Delphi mode; the outputs must be identical. The reference binaries are built into a
// fresh temporary folder on each run, several at once; the suite runs alone (RUN_SERIAL) so that it
// neither slows the other tests nor times out under their load.
#include "TestEnv.h"
#include "platform/pascalscript/PascalScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The bytes a script writes, compared with the bytes the compiled program writes.
QByteArray runOurs(const QString& source, QString* error) {
    ps::Engine e;
    QList<QByteArray> out;
    e.onCompile = [&out](ps::Engine& en) {
        en.addFunction("procedure Writeln(S: String)", [&out](ps::CallContext& c) { out << c.toBytes(0); });
    };
    if (!e.compile(source)) {
        *error = e.formattedMessages().join('\n');
        return {};
    }
    if (!e.execute()) {
        const ps::RuntimeError& r = e.lastError();
        *error = QStringLiteral("runtime error %1 at %2:%3").arg(r.message).arg(r.pos.row).arg(r.pos.col);
    }
    QByteArray s;
    for (const QByteArray& l : out)
        s += l + '\n';
    return s;
}

} // namespace

TEST(PascalScriptDifferential, OutputMatchesFreePascal) {
    const QDir dataDir(TestEnv::dataFile("pascalscript"));
    const QStringList programs = dataDir.entryList({"*.pas"}, QDir::Files, QDir::Name);
    ASSERT_GE(programs.size(), 40);

    // Our side first: every program must compile and run without error, fpc or not.
    QMap<QString, QByteArray> ours;
    for (const QString& name : programs) {
        QString err;
        // the sources are UTF-8, which both compilers keep byte for byte in their strings
        QFile source(dataDir.filePath(name));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << name.toStdString();
        ours[name] = runOurs(QString::fromUtf8(source.readAll()), &err);
        EXPECT_TRUE(err.isEmpty()) << name.toStdString() << ": " << err.toStdString();
    }

    const QString fpc = QStandardPaths::findExecutable("fpc");
    if (fpc.isEmpty())
        GTEST_SKIP() << "fpc (Debian fp-compiler) is not installed: outputs not compared";

    const QString tmp = TestEnv::tempDir();
    // Build the reference binaries, eight compilers at a time.
    std::vector<std::unique_ptr<QProcess>> running;
    int next = 0;
    QMap<QString, QString> buildLog;
    auto startOne = [&](const QString& name) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setProperty("name", name);
        const QString unitDir = tmp + "/" + QFileInfo(name).baseName() + ".u";
        QDir().mkpath(unitDir);
        p->start(fpc, {"-Mdelphi", "-O1", "-v0", "-FU" + unitDir,
                       "-o" + tmp + "/" + QFileInfo(name).baseName(), dataDir.filePath(name)});
        running.push_back(std::move(p));
    };
    while (next < programs.size() || !running.empty()) {
        while (next < programs.size() && running.size() < 8)
            startOne(programs[next++]);
        QProcess* first = running.front().get();
        first->waitForFinished(120000);
        buildLog[first->property("name").toString()] = QString::fromLocal8Bit(first->readAll());
        running.erase(running.begin());
    }

    for (const QString& name : programs) {
        SCOPED_TRACE(name.toStdString());
        const QString exe = tmp + "/" + QFileInfo(name).baseName();
        ASSERT_TRUE(QFileInfo::exists(exe)) << "fpc failed: " << buildLog[name].toStdString();
        QProcess run;
        run.start(exe, {});
        ASSERT_TRUE(run.waitForFinished(30000));
        const QByteArray expected = run.readAllStandardOutput();
        EXPECT_EQ(ours[name].toStdString(), expected.toStdString());
    }
}
