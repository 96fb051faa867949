#pragma once
#include "tools/toolsmenu/DesktopEntries.h"

#include <QList>
#include <QString>
#include <QStringList>

// The maker's programs installed on this computer: desktop entries that carry our own key
// "X-Quenford-Publisher" with the value "Quenford" (any capitals).

inline constexpr int kMaxMakerTools = 255;
inline const QString kMakerPublisherKey = QStringLiteral("X-Quenford-Publisher");
inline const QString kMakerPublisher = QStringLiteral("Quenford");

struct TMakerTool {
    QString caption;
    QString program;     // the entry's program as a path (found on PATH when the entry names it bare)
    QStringList command; // what starts it: program and the entry's own arguments
    QString icon;        // the entry's icon (theme name or path)
};

// The maker's programs of `entries` in their order, at most kMaxMakerTools: an entry of another
// publisher, a hidden one, one without a command, and this program itself (`ownProgram`, compared by
// file name) never appear. The caption is the entry's name with every "(uninstall)" removed, or the
// program's file name without extension when the name is empty.
QList<TMakerTool> MakerToolsOf(const QList<TDesktopEntry>& entries, const QString& ownProgram);
