#pragma once
// Files and folders made and read by the file system's own names, for tests of names that are not
// UTF-8 (Qt's file classes leave such names out or change them).
#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Removes `path` and everything below it by the file system's own names: Qt's removal leaves out names
// that are not UTF-8, so the temporary folder could not go.
inline void removeRawTree(const QByteArray& path) {
    ::nftw(
        path.constData(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

struct TRawTree {
    QByteArray path;
    ~TRawTree() {
        if (!path.isEmpty())
            removeRawTree(path);
    }
};

inline void createRaw(const QByteArray& path, const QByteArray& content = QByteArray()) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

// The file's bytes, or "<missing>".
inline QByteArray rawBytes(const QByteArray& path) {
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    ::close(fd);
    return out;
}

// The names in `folder` as the file system has them, sorted.
inline QList<QByteArray> namesIn(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (dirent* e = ::readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline QList<QByteArray> namesIn(const QString& folder) {
    return namesIn(QFile::encodeName(folder));
}
