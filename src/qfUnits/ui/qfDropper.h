#pragma once
// Makes a window a target for files and folders dragged from a file manager: every accepted item
// of a drop is reported through one event. The window's child widgets (editors included) hand such
// drops to it instead of taking the file names as text.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QWidget;

// An extension as the drop filter lists it: without leading dots and wildcards ("*.tpl", ".phtml"
// give "tpl", "phtml"); empty when nothing usable is left or it holds a blank or a path character.
QString NormalisedDropExtension(const QString& extension);

enum class TAcceptFolders { afSkipFolders, afAddPath, afAddContent, afAddRecursedContent };

class TqfDropper : public QObject {
public:
    // Throws std::runtime_error when `owner` is null or already has a dropper.
    explicit TqfDropper(QWidget* owner);
    ~TqfDropper() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);

    bool AcceptFiles = true;
    TAcceptFolders AcceptFolders = TAcceptFolders::afAddPath;

    int DropCount() const { return m_dropCount; }         // items in the last drop
    QString LastDropped() const { return m_lastDropped; } // the item reported last
    int ItemsAdded() const { return m_itemsAdded; }       // items reported for the last drop

    std::function<void()> OnStartDrop;
    std::function<void()> OnEndDrop;
    // One call per reported item: the item, its index (within the drop, or within its folder's
    // files for an expanded folder) and the item reported before it.
    std::function<void(const QString& item, int index, const QString& lastItem)> OnNewItem;

    // Before the files of a dropped folder are reported (all of them, sorted): may thin out the
    // list; false skips the folder.
    std::function<bool(const QString& folder, QStringList& files)> OnFolderContent;

    // Handles one drop of these local paths, as a drop event does.
    void DropFiles(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(const QString& item, int index, int& counter);

    QPointer<QWidget> m_owner;
    bool m_enabled = true;
    int m_dropCount = 0;
    int m_itemsAdded = 0;
    QString m_lastDropped;
};
