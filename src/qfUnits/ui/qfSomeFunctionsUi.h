#pragma once
#include <QString>

class QObject;
class QWidget;

// The widget-bound helpers: focus and saving/loading a control's state to a file.

// Gives `control` the focus when it is visible, enabled, can take the focus and does not have it;
// returns whether it has the focus now. False for a null control.
bool SafeSetFocus(QWidget* control);

// Item role that holds a list item's image index (QTreeWidgetItem column 0).
constexpr int qfImageIndexRole = 0x0100 + 1; // Qt::UserRole + 1

// Writes the component's state: its stored, writable properties of simple types (bool, integers,
// double, string, string list) and, for a QTreeWidget or QListWidget, its columns and items (texts
// of every column, image index, check state). The form is our own line-based text file
// (Windows-1252, CR LF). Returns false when writing failed. Throws EInOutError when the file cannot
// be created.
bool SaveComponentToFile(QObject* component, const QString& fileName);

// False when the file does not exist; otherwise reads the stored state into the component and
// returns whether that worked (a damaged file gives false; what was read before the damage stays).
// A file that exists but cannot be opened throws EInOutError.
bool ReadComponentFromFile(QObject* component, const QString& fileName);

// ReadComponentFromFile, then the control's geometry and visibility are set back to what they were,
// so a stored placement never applies.
bool LoadComponentFromFile(QWidget* control, const QString& fileName);
