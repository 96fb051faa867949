/*
 * Turns a snapshot of the main window's state into a yes or no for one action. EnableRuleHolds
 * picks the case of the given rule and combines flags of the context; it reads nothing else and
 * changes nothing, so the answer is only as fresh as the context handed in. A default-constructed
 * context describes a window with nothing open and nothing connected.
 */
#include "mainwindow/MainFormEnabling.h"

using MainFormCommands::TEnableRule;

bool EnableRuleHolds(TEnableRule rule, const QString& action, const TEnableContext& c) {
    // Read-only is false by default, so the flag alone would make a missing editor look writable;
    // hasEditor has to be part of the test.
    const bool writable = c.hasEditor && !c.editorReadOnly;
    switch (rule) {
    case TEnableRule::Always:
        return true;
    case TEnableRule::Editor:
        return c.hasEditor;
    case TEnableRule::WritableEditor:
        return writable;
    case TEnableRule::EditorWindow:
        return c.hasEditor && c.editorInWindow;
    case TEnableRule::EditorWindowNoScript:
        return c.hasEditor && c.editorInWindow && !c.scriptWindow;
    case TEnableRule::ProjectWindow:
        return c.projectWindow;
    case TEnableRule::Children:
        return c.children;
    case TEnableRule::CanUndo:
        return c.hasEditor && c.canUndo;
    case TEnableRule::CanRedo:
        return c.hasEditor && c.canRedo;
    case TEnableRule::Selection:
        return c.selection;
    case TEnableRule::WritableSelection:
        return c.selection && writable;
    case TEnableRule::CanPaste:
        return c.canPaste;
    case TEnableRule::ClipboardContent:
        return c.clipboardContent;
    case TEnableRule::Signature:
        return writable && c.signature;
    case TEnableRule::FtpConnected:
        return c.hasEditor && c.editorInWindow && c.ftpConnected;
    case TEnableRule::FtpDisconnected:
        return !c.ftpConnected;
    case TEnableRule::FtpLive:
        return c.ftpConnected;
    // A running download blocks this rule and the two list rules below, while FtpLive keeps
    // holding during it.
    case TEnableRule::FtpIdle:
        return c.ftpConnected && !c.ftpDownloading;
    case TEnableRule::FtpFiles:
        return c.ftpFiles && !c.ftpDownloading;
    case TEnableRule::FtpFolders:
        return c.ftpFolders && !c.ftpDownloading;
    case TEnableRule::FtpLog:
        return c.ftpLog;
    case TEnableRule::FtpTransfer:
        return c.ftpTransfer;
    case TEnableRule::ExportText:
        return c.hasEditor && c.textNotBlank;
    case TEnableRule::ExportHighlighted:
        return c.hasEditor && c.textNotBlank && c.hasHighlighter;
    case TEnableRule::ExportPicture:
        return c.pictureWindow;
    case TEnableRule::AssistantAvailable:
        return c.assistantAvailable;
    case TEnableRule::AssistantLoaded:
        return c.assistantLoaded;
    case TEnableRule::AssistantVisible:
        return c.assistantLoaded && c.assistantVisible;
    // Not the plain opposite of AssistantVisible: while the assistant is not loaded, both rules
    // fail.
    case TEnableRule::AssistantHidden:
        return c.assistantLoaded && !c.assistantVisible;
    // The limits apply to the size before the step: at 59 points zooming in is still offered, at
    // 60 no longer; at 3 zooming out is offered, at 2 not. Any other action name under this rule
    // needs just an editor.
    case TEnableRule::Zoom:
        if (!c.hasEditor)
            return false;
        if (action.compare(QLatin1String("zm_ZoomIn"), Qt::CaseInsensitive) == 0)
            return c.fontSize < 60;
        if (action.compare(QLatin1String("zm_ZoomOut"), Qt::CaseInsensitive) == 0)
            return c.fontSize > 2;
        return true;
    case TEnableRule::HelpFile:
        return c.helpFile;
    case TEnableRule::ColourAtCaret:
        return c.hasEditor && c.colourAtCaret;
    case TEnableRule::EditorOrProjectWindow:
        return (c.hasEditor && c.editorInWindow) || c.projectWindow;
    case TEnableRule::RecentFiles:
        return c.recentFiles;
    case TEnableRule::RecentProjects:
        return c.recentProjects;
    case TEnableRule::Preview:
        return c.hasEditor && c.previewAvailable;
    case TEnableRule::ProjectTab:
        return c.projectTab;
    case TEnableRule::ProjectFileTab:
        return c.projectTab && c.projectFileTab;
    case TEnableRule::Never:
        return false;
    }
    // Reached only by a value outside the cases above, which leaves the action unavailable.
    return false;
}
