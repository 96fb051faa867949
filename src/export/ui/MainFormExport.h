#pragma once
#include "export/ExportDocument.h"

#include <QString>

class TlvMemo;
namespace LorvinCommands {
class TCommandHost;
}

// The settings of the export and import commands.
// The name of the archive's one stream: [Options] StreamID (AppName + "Stream_ID").
QString ArchiveStreamName();
// The archive key: [Options] ArchiveKey, stored sealed; AppName when none is set.
QString ArchiveKey();
// Stores a key the user chose (sealed); an empty key goes back to the default.
bool SetArchiveKey(const QString& key);

// The drivers: a document to a file or to the clipboard. False on failure (and for no editor).
bool ExportDocument(int kind, TlvMemo* editor, const QString& title, const QString& fileName);
bool ExportToClipboard(int kind, TlvMemo* editor, const QString& title);
// What the drivers read of an editor.
TExportInput ExportInputOf(TlvMemo* editor);

// The export and import commands (export_* and import_* of the Export and Import menus).
void ConnectExportActions(LorvinCommands::TCommandHost& host);
