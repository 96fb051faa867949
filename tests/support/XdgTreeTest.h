#pragma once
// A private XDG tree below a temporary folder, and a stand-in program to register: the file
// associations and every desktop tool the test runs look only there.
#include "TestEnv.h"
#include "platform/shell/qfIconStuff.h"

#include <QDir>
#include <QFile>
#include <QPair>
#include <QProcess>

#include <gtest/gtest.h>

class XdgTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = TestEnv::tempDir();
        tree.dataHome = root + "/data";
        tree.configHome = root + "/config";
        tree.recordFile = root + "/lorvin/Associations.ini";
        QDir().mkpath(tree.dataHome + "/applications");
        QDir().mkpath(tree.configHome);
        saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_CONFIG_HOME")};
        qputenv("XDG_DATA_HOME", tree.dataHome.toUtf8());
        qputenv("XDG_CONFIG_HOME", tree.configHome.toUtf8());
        program = root + "/bin/lorvin";
        QDir().mkpath(root + "/bin");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QFile::setPermissions(program,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", saved.first);
        qputenv("XDG_CONFIG_HOME", saved.second);
    }
    // Runs `tool` to its end; its output and errors, trimmed.
    QString run(const QString& tool, const QStringList& args, int* exitCode = nullptr) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(30000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    }

    QString root, program;
    TXdgTree tree;
    QPair<QByteArray, QByteArray> saved;
};
