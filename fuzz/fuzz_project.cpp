// The project file (".lvp") on any text, read and loaded the way the project window does it: every
// entry, its page settings and the FTP data.
#include "FuzzSupport.h"
#include "mainwindow/ProjectFiles.h"
#include "qfUnits/IniStreams.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::tempDir() + QStringLiteral("/input.lvp");
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TIniStream file;
    QString error;
    if (!TProjectModel::ReadProjectFile(path, file, &error))
        return 0;
    TProjectModel model;
    {
        TProjectLoadScope scope(model);
        const QList<TProjectEntry> entries = model.BeginLoad(file, path);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            model.PageHighlighter(entries[i].Key);
            model.PageParser(entries[i].Key);
            model.EntryDone(entries[i], i % 2 == 0);
        }
    }
    FUZZ_CHECK(!model.IsLoading());
    model.Entries();
    model.Name();
    model.Comment();
    model.ReadFtp(&error);
    const int number = model.DrawPageNumber();
    FUZZ_CHECK(number > 0);
    return 0;
}
