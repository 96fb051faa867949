#pragma once
// The main window with one document open in its editor under a chosen highlighter: the fixture of the
// window tests that work on what the editor holds (completion, inspector, code tools, ...).
#include "MainWindowUi.h"
#include "platform/syn/ui/lvMemo.h"

class DocumentUi : public MainFormUi {
protected:
    // Writes `text` to root/name, opens it and switches its editor to highlighter `parser`; the editor,
    // or null where the file did not open in one.
    TlvMemo* open(const QString& name, const QByteArray& text, int parser) {
        const QString p = file(name, text);
        EXPECT_TRUE(MainForm->OpenAnyFile(p));
        settle();
        TlvMemo* memo = MainForm->ActiveSynMemo();
        if (memo) {
            MainForm->SetParser(memo, parser);
            settle();
        }
        return memo;
    }
    // Undoes all the editor holds to undo (at most 100 steps); how many steps that took.
    static int undoSteps(TlvMemo* memo) {
        int n = 0;
        while (memo->isUndoAvailable() && n < 100) {
            memo->undo();
            ++n;
        }
        return n;
    }
};
