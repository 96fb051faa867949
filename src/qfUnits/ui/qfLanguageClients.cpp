/*
 * Keeps one list of windows with their callbacks, and replaces the texts of named objects while
 * remembering the text each one had first. A language change runs ApplyLanguageToClients, which
 * calls the callbacks in order; a callback can use ApplyNamedTexts to work through a section of
 * LanguageStore. The first texts are stored as dynamic properties on the objects themselves, so
 * they disappear with the object and need no cleanup. The list has no lock and the texts belong to
 * widgets, so all of this belongs on the GUI thread.
 */
#include "qfUnits/ui/qfLanguageClients.h"

#include "qfUnits/AppGlobals.h"
#include "qfUnits/IniStreams.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

#include <vector>

namespace {
struct LanguageClient {
    // Turns null by itself when the window is destroyed, which is how a dead entry is recognised
    // later.
    QPointer<QObject> window;
    std::function<void()> apply;
};
std::vector<LanguageClient>& clients() {
    static std::vector<LanguageClient> c;
    return c;
}

// Tests root first, then its descendants at every depth. When several objects share a name, the
// first one found wins and the others stay untouched.
QObject* findNamed(QObject* root, const QString& name) {
    if (!root)
        return nullptr;
    if (root->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return root;
    const auto all = root->findChildren<QObject*>();
    for (QObject* o : all) {
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    }
    return nullptr;
}

// A tab page sits in a QStackedWidget inside its QTabWidget.
QTabWidget* tabOwnerOf(QWidget* page, int& index) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// Must test the types in the same order as setItemText, or a text recorded from one property would
// later be restored into another. The tab test comes after the specific types: a group box used as
// a tab page gives its own title, not the tab's text.
QString itemText(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return {};
    int tab = -1;
    if (auto* m = qobject_cast<QMenu*>(w))
        return m->title();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (QTabWidget* tabs = tabOwnerOf(w, tab))
        return tabs->tabText(tab);
    return w->windowTitle();
}

void setItemText(QObject* o, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setText(text);
        return;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return;
    int tab = -1;
    if (auto* m = qobject_cast<QMenu*>(w))
        m->setTitle(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (QTabWidget* tabs = tabOwnerOf(w, tab))
        tabs->setTabText(tab, text);
    else
        w->setWindowTitle(text); // docks, windows
}
} // namespace

void RegisterLanguageClient(QObject* window, std::function<void()> applyLanguage) {
    clients().push_back({window, std::move(applyLanguage)});
}

QObject* FindNamedObject(QObject* root, const QString& name) {
    return findNamed(root, name);
}

bool SetNamedText(QObject* root, const QString& name, const QString& text) {
    QObject* o = findNamed(root, name);
    if (!o)
        return false;
    setItemText(o, text);
    return true;
}

void ApplyNamedTexts(QObject* root, const QString& section) {
    if (!LanguageStore || !root)
        return;
    const QByteArray slot = "section:" + section.toUtf8();
    QList<QObject*> all = root->findChildren<QObject*>();
    all.prepend(root);
    // Restoring comes before renaming. An object without a recorded text was not renamed by this
    // section and is left alone.
    for (QObject* o : std::as_const(all)) {
        const QVariant builtIn = o->property(("lvBuiltIn:" + slot).constData());
        if (builtIn.isValid() && !LanguageStore->KeyExists(section, o->objectName()))
            setItemText(o, builtIn.toString());
    }
    QStringList keys;
    LanguageStore->ReadSectionEx(section, keys);
    for (const QString& k : keys) {
        QObject* o = k.isEmpty() ? nullptr : findNamed(root, k);
        if (!o)
            continue;
        // Recording must come before the text is replaced. With "Datei" shown first and "File"
        // then "Fichier" loaded, the later call finds "Datei" recorded and leaves it so.
        BuiltInText(o, slot.constData(), itemText(o));
        setItemText(o, LanguageStore->ReadString(section, k, QString()));
    }
}

QString BuiltInText(QObject* owner, const char* slot, const QString& current) {
    if (!owner)
        return current;
    const QByteArray name = QByteArray("lvBuiltIn:") + slot;
    const QVariant recorded = owner->property(name.constData());
    // An empty recorded text is still a valid QVariant, so it counts as recorded.
    if (recorded.isValid())
        return recorded.toString();
    owner->setProperty(name.constData(), current);
    return current;
}

void ApplyLanguageToClients() {
    auto& list = clients();
    std::erase_if(list, [](const LanguageClient& c) { return c.window.isNull(); });
    // A copy: a window may register another one while it re-reads its texts.
    const auto snapshot = list;
    for (const LanguageClient& c : snapshot) {
        // Checked again because an earlier callback in this loop may have destroyed this window.
        if (c.window && c.apply)
            c.apply();
    }
}
