/*
 * Connects the code tool commands to dialogs that are created on first use and then reused. One
 * TCodeTools object, a child of the main window, holds the dialogs and tells the open colour and
 * HTML tidy dialogs when the current editor changes. Commands and the colour picker service reach
 * it through a QPointer, so they do nothing once the main window has taken it down.
 */
#include "tools/ui/MainFormTools.h"

#include "platform/commands/ui/CommandHost.h"
#include "platform/syn/ui/lvMemo.h"
#include "tools/ColorPickerService.h"
#include "tools/ui/uDlgColorPicker.h"
#include "tools/ui/uDlgCssTidy.h"
#include "tools/ui/uDlgFindFiles.h"
#include "tools/ui/uDlgHtmlTidy.h"
#include "tools/ui/uDlgXmlTidy.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace {

using LorvinCommands::TCommandHost;

// The tools' dialogs of one main window: made on first use, kept until the window goes.
class TCodeTools : public QObject {
public:
    // The host must already have its main window here, since it is dereferenced and becomes the
    // parent. The zero timer puts EditorChanged off until control is back in the event loop, after
    // the activation has been handled; with `this` as context, a pending call is dropped if the
    // object goes first.
    explicit TCodeTools(TCommandHost& host) : QObject(host.Window()), m_host(host) {
        if (auto* area = host.Window()->findChild<QMdiArea*>()) {
            // The tools that follow the current editor hear of every change of the active window.
            connect(area, &QMdiArea::subWindowActivated, this,
                    [this] { QTimer::singleShot(0, this, [this] { EditorChanged(); }); });
        }
    }

    // The slot turns null by itself when its dialog is destroyed, so the next call makes a new
    // one.
    template <typename T> T* Dialog(QPointer<T>& slot) {
        if (!slot)
            slot = new T(m_host.Window());
        return slot;
    }

    // The windows of their own (task-bar entry) have no parent; they go when this object goes with
    // the main window.
    template <typename T> T* OwnWindow(QPointer<T>& slot, const std::function<T*()>& make) {
        // Each newly made window is also recorded for the destructor. Entries of windows already
        // destroyed are null, and deleting null does nothing.
        if (!slot) {
            slot = make();
            m_ownWindows.append(slot.data());
        }
        return slot;
    }
    ~TCodeTools() override {
        for (const QPointer<QWidget>& w : m_ownWindows)
            delete w.data();
    }

    // Only dialogs that already exist are told; none is created here. The editor may be null when
    // no editor is current.
    void EditorChanged() {
        TlvMemo* editor = m_host.CurrentEditor();
        if (m_colour)
            m_colour->SetEditor(editor);
        if (m_tidy)
            m_tidy->UpdateEditor(editor);
    }

    TCommandHost& m_host;
    QPointer<TDlgCssTidy> m_css;
    QPointer<TDlgXmlTidy> m_xml;
    QPointer<TDlgColorPicker> m_colour;
    QPointer<TDlgFindFiles> m_find;
    QPointer<TDlgHtmlTidy> m_tidy;
    QList<QPointer<QWidget>> m_ownWindows;
};

// Uses the same dialog slot as the extra_ClrHex command, so both share one colour dialog. The
// service may be held longer than the main window lives, hence the guarded pointer.
class TColorPickerService : public IColorPicker {
public:
    explicit TColorPickerService(TCodeTools* tools) : m_tools(tools) {}
    void ShowFor(TlvMemo* editor, const QColor& colour) override {
        if (m_tools)
            m_tools->Dialog(m_tools->m_colour)->ShowFor(editor, false, colour);
    }

private:
    QPointer<TCodeTools> m_tools;
};

} // namespace

void ConnectCodeToolActions(TCommandHost& host) {
    QPointer<TCodeTools> t(new TCodeTools(host));

    host.Connect("extra_HTML_Format", [t] {
        if (t)
            t->OwnWindow<TDlgHtmlTidy>(t->m_tidy, [&t] {
                 return new TDlgHtmlTidy(t->m_host.Window());
             })->ShowFor(t->m_host.CurrentEditor(), false, true, false);
    });
    host.Connect("extra_CSS_Format", [t] {
        if (t)
            t->Dialog(t->m_css)->ShowFor(t->m_host.CurrentEditor());
    });
    host.Connect("extra_XML_format", [t] {
        if (t)
            t->Dialog(t->m_xml)->ShowFor(t->m_host.CurrentEditor());
    });

    host.Connect("ma_SearchInFiles", [t] {
        // While the main window is hidden the command is ignored and no dialog is made.
        if (!t || !t->m_host.Window()->isVisible())
            return;
        TCommandHost& h = t->m_host;
        t->OwnWindow<TDlgFindFiles>(t->m_find, [&h] {
             return new TDlgFindFiles(h, h.Window());
         })->ShowDialog(false, false);
    });

    host.Services().Provide<IColorPicker>(std::make_shared<TColorPickerService>(t));
    host.Connect("extra_ClrHex", [t] {
        // The menu command starts from pure blue, whereas the service passes its caller's colour.
        if (t)
            t->Dialog(t->m_colour)->ShowFor(t->m_host.CurrentEditor(), false, QColor(0, 0, 255));
    });
}
