/*
 * Builds the find-and-replace window in code and turns its controls into search requests for an
 * editor. A button press goes through go(), which reads the controls into the component's Options,
 * calls DoSearch and then refreshes the histories. DoSearch positions the caret, expands escapes,
 * tracks the "selected text only" range, runs SynSearchReplace and reports the result through
 * callbacks. The window is created by the first Execute that has an editor, then kept and reused,
 * so its texts survive hiding. Window and component share Options, the history lists and
 * m_searchTextChanged, which decides whether a search restarts at the document's edge.
 */
#include "mainwindow/ui/FindReplaceDialog.h"

#include "mainwindow/Messages.h"
#include "platform/syn/ui/SynMemo.h"
#include "platform/syn/ui/SynSearchMemo.h"
#include "qfUnits/qfBusyCursor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// ---- TDlgForm -------------------------------------------------------------------------------------

TDlgForm::TDlgForm(TSynFindReplaceDlg* component, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_component(component) {
    setObjectName(QStringLiteral("DlgForm"));
    setModal(false);
    auto* root = new QVBoxLayout(this);

    auto* panSearch = new QWidget(this);
    panSearch->setObjectName(QStringLiteral("PanSearch"));
    auto* searchRow = new QHBoxLayout(panSearch);
    searchRow->setContentsMargins(0, 0, 0, 0);
    auto* lblSearch = new QLabel(QStringLiteral("Suchen &nach:"), panSearch);
    cbSearchText = new QComboBox(panSearch);
    cbSearchText->setObjectName(QStringLiteral("cbSearchText"));
    cbSearchText->setEditable(true);
    // The combo box must not add typed text by itself: UpdateHistories rebuilds the items from the
    // history list, which sets their order and maximum number.
    cbSearchText->setInsertPolicy(QComboBox::NoInsert);
    cbSearchText->setMinimumWidth(260);
    lblSearch->setBuddy(cbSearchText);
    BtnGo = new QPushButton(QStringLiteral("&Weitersuchen"), panSearch);
    BtnGo->setObjectName(QStringLiteral("BtnGo"));
    BtnGo->setEnabled(false);
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter would then
    // click one of them.
    BtnGo->setAutoDefault(false);
    searchRow->addWidget(lblSearch);
    searchRow->addWidget(cbSearchText, 1);
    searchRow->addWidget(BtnGo);
    root->addWidget(panSearch);

    // The replace row sits in its own panel so that ApplyOptions can hide label, box and button
    // together when the window is only used for finding.
    PanReplace = new QWidget(this);
    PanReplace->setObjectName(QStringLiteral("PanReplace"));
    auto* replaceRow = new QHBoxLayout(PanReplace);
    replaceRow->setContentsMargins(0, 0, 0, 0);
    auto* lblReplace = new QLabel(QStringLiteral("Ersetzen &durch:"), PanReplace);
    cbReplaceText = new QComboBox(PanReplace);
    cbReplaceText->setObjectName(QStringLiteral("cbReplaceText"));
    cbReplaceText->setEditable(true);
    cbReplaceText->setInsertPolicy(QComboBox::NoInsert);
    lblReplace->setBuddy(cbReplaceText);
    BtnReplaceOne = new QPushButton(QStringLiteral("&Ersetzen"), PanReplace);
    BtnReplaceOne->setObjectName(QStringLiteral("BtnReplaceOne"));
    BtnReplaceOne->setEnabled(false);
    BtnReplaceOne->setAutoDefault(false);
    replaceRow->addWidget(lblReplace);
    replaceRow->addWidget(cbReplaceText, 1);
    replaceRow->addWidget(BtnReplaceOne);
    // Both labels as wide as the wider one, so the boxes line up.
    const int labelWidth = std::max(lblSearch->sizeHint().width(), lblReplace->sizeHint().width());
    lblSearch->setMinimumWidth(labelWidth);
    lblReplace->setMinimumWidth(labelWidth);
    const int buttonWidth = std::max(BtnGo->sizeHint().width(), BtnReplaceOne->sizeHint().width());
    BtnGo->setMinimumWidth(buttonWidth);
    BtnReplaceOne->setMinimumWidth(buttonWidth);
    root->addWidget(PanReplace);

    auto* panMain = new QWidget(this);
    panMain->setObjectName(QStringLiteral("PanMain"));
    auto* mainRow = new QHBoxLayout(panMain);
    mainRow->setContentsMargins(0, 0, 0, 0);
    gbSearchOptions = new QGroupBox(QStringLiteral(" Optionen "), panMain);
    gbSearchOptions->setObjectName(QStringLiteral("gbSearchOptions"));
    auto* opts = new QVBoxLayout(gbSearchOptions);
    // Takes the member pointer by reference and fills it in; the boxes appear in the order of the
    // calls below.
    const auto box = [&](QCheckBox*& b, const char* name, const QString& caption) {
        b = new QCheckBox(caption, gbSearchOptions);
        b->setObjectName(QString::fromLatin1(name));
        opts->addWidget(b);
    };
    box(cbMatchCase, "cbMatchCase", QStringLiteral("Groß- / Kleins&chreibung"));
    box(cbWholeWord, "cbWholeWord", QStringLiteral("Nu&r ganzes Wort"));
    box(cbOnlySelText, "cbOnlySelText", QStringLiteral("Nur im &markierten Text"));
    box(cbFromCursor, "cbFromCursor", QStringLiteral("ab Cursor&position"));
    box(cbRegExpr, "cbRegExpr", QStringLiteral("Reguläre Au&sdrücke"));
    box(cbEscSeq, "cbEscSeq", QStringLiteral("Escape Sequenzen (\\r\\n)"));
    mainRow->addWidget(gbSearchOptions, 1);

    rgSearchDirection = new QGroupBox(QStringLiteral(" Suchrichtung "), panMain);
    rgSearchDirection->setObjectName(QStringLiteral("rgSearchDirection"));
    auto* dir = new QVBoxLayout(rgSearchDirection);
    // Radio buttons with the same parent exclude each other, so checking one clears the other and
    // ReadOptions needs to look at rbDown only.
    rbUp = new QRadioButton(QStringLiteral("nach &oben"), rgSearchDirection);
    rbDown = new QRadioButton(QStringLiteral("nach &unten"), rgSearchDirection);
    rbDown->setChecked(true);
    dir->addWidget(rbUp);
    dir->addWidget(rbDown);
    dir->addStretch(1);
    mainRow->addWidget(rgSearchDirection);

    auto* buttons = new QVBoxLayout;
    // "&Alle ersetzen": Alt+A is what users press for it; "Abbrechen" takes the b (and Escape closes).
    BtnReplaceAll = new QPushButton(QStringLiteral("&Alle ersetzen"), panMain);
    BtnReplaceAll->setObjectName(QStringLiteral("BtnReplaceAll"));
    BtnReplaceAll->setEnabled(false);
    BtnHelp = new QPushButton(QStringLiteral("&Hilfe"), panMain);
    BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
    BtnCancel = new QPushButton(QStringLiteral("A&bbrechen"), panMain);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    for (QPushButton* b : {BtnReplaceAll, BtnHelp, BtnCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    mainRow->addLayout(buttons);
    root->addWidget(panMain);

    // The three actions differ only in the command bit they add: none for find, soReplace for one
    // replacement, soReplaceAll for all of them.
    connect(BtnGo, &QPushButton::clicked, this, [this] { go(0); });
    connect(BtnReplaceOne, &QPushButton::clicked, this, [this] { go(soReplace); });
    connect(BtnReplaceAll, &QPushButton::clicked, this, [this] { go(soReplaceAll); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        if (m_component->OnCanceled)
            m_component->OnCanceled();
        hide();
    });
    connect(BtnHelp, &QPushButton::clicked, this, [this] {
        if (m_component->OnHelpButton)
            m_component->OnHelpButton();
    });
    // These connections are the reason why code that refills the boxes blocks their signals first;
    // otherwise a refill would count as the user typing.
    connect(cbSearchText, &QComboBox::editTextChanged, this, &TDlgForm::searchTextChanged);
    connect(cbReplaceText, &QComboBox::editTextChanged, this, &TDlgForm::replaceTextChanged);
    cbSearchText->lineEdit()->installEventFilter(this);
    cbReplaceText->lineEdit()->installEventFilter(this);

    // Tab goes from the search text to the replace text, then through the options to the buttons.
    QWidget* order[] = {cbSearchText, cbReplaceText, cbMatchCase,   cbWholeWord, cbOnlySelText,
                        cbFromCursor, cbRegExpr,     cbEscSeq,      rbUp,        rbDown,
                        BtnGo,        BtnReplaceOne, BtnReplaceAll, BtnHelp,     BtnCancel};
    // Each call puts the second widget right behind the first, so the pairs have to be linked from
    // front to back.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    // The window's own Alt+letter keys come before the main window's menus: a tool window shares the
    // main window's shortcuts, and the menu bar's letters would otherwise win or make them ambiguous.
    installEventFilter(this);
    // Has to stay after the creation of all controls, since findChildren returns only what exists
    // at this moment; a control added later would not pass its keys through eventFilter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

namespace {
// The letter after the first single "&" of a caption, lower case; null when there is none.
QChar mnemonicOf(const QString& caption) {
    // Stopping one short of the end means that a trailing "&" has no letter and is ignored.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        // A doubled "&" is a literal ampersand, so both characters are skipped: "A && B &C" gives
        // 'c', not a blank or a second "&".
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toLower();
    }
    return {};
}
} // namespace

// Looks through the child widgets and stops at the first match, so the captions need distinct
// letters. eventFilter calls it twice for one key: first with `run` false, purely as a question,
// then with `run` true to act.
bool TDlgForm::triggerMnemonic(QChar letter, bool run) {
    if (letter.isNull())
        return false;
    for (QWidget* w : findChildren<QWidget*>()) {
        // Hidden and disabled controls do not claim their letter. With the replace panel hidden,
        // Alt+D is left to others, and so is Alt+W while the find button is disabled for lack of a
        // search text.
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (mnemonicOf(b->text()) != letter)
                continue;
            if (run) {
                // Check boxes and radio buttons take the focus as they would with a normal
                // shortcut; push buttons do not, so the focus stays in the text being edited.
                if (!qobject_cast<QPushButton*>(b))
                    b->setFocus(Qt::ShortcutFocusReason);
                b->click();
            }
            return true;
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // A label cannot act itself; its letter counts only when it has a buddy to pass the
            // focus to.
            if (!l->buddy() || mnemonicOf(l->text()) != letter)
                continue;
            if (run) {
                l->buddy()->setFocus(Qt::ShortcutFocusReason);
                if (auto* box = qobject_cast<QComboBox*>(l->buddy()); box && box->lineEdit())
                    box->lineEdit()->selectAll();
            }
            return true;
        }
    }
    return false;
}

// Runs for edits by the user and for texts set without a signal blocker. Besides switching the
// buttons, it sets the flag that makes the next DoSearch without soFromCursor start from the
// document's edge instead of the caret.
void TDlgForm::searchTextChanged(const QString& text) {
    BtnGo->setEnabled(!text.isEmpty());
    BtnReplaceOne->setEnabled(!text.isEmpty());
    BtnReplaceAll->setEnabled(!text.isEmpty());
    m_component->m_searchTextChanged = true;
}

void TDlgForm::replaceTextChanged() {
    BtnReplaceOne->setEnabled(true);
    BtnReplaceAll->setEnabled(true);
}

bool TDlgForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad flag is masked out so that it cannot spoil the exact comparison with Alt; Alt
        // together with Shift or Ctrl is deliberately not matched.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::AltModifier && k->key() >= Qt::Key_A && k->key() <= Qt::Key_Z) {
            // Key codes for A to Z are consecutive, so Alt+C gives an offset of 2 and the letter
            // 'c', in the lower case that mnemonicOf returns.
            const QChar letter = QChar(u'a' + (k->key() - Qt::Key_A));
            if (e->type() == QEvent::ShortcutOverride) {
                // Taken here, the key comes as a key press instead of reaching any shortcut.
                if (triggerMnemonic(letter, false)) {
                    e->accept();
                    return true;
                }
            } else if (triggerMnemonic(letter, true)) {
                return true;
            }
        }
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == cbSearchText->lineEdit()) {
                if (!cbSearchText->currentText().isEmpty())
                    go(0);
                return true;
            }
            if (watched == cbReplaceText->lineEdit()) {
                if (!cbSearchText->currentText().isEmpty())
                    go(soReplace);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Escape closes through done(), which emits the dialog's rejected and finished signals; unlike the
// cancel button, this path does not call OnCanceled. The window is only hidden, so a later Execute
// finds it with its texts.
void TDlgForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        hide();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return; // no default button closes the window
    QDialog::keyPressEvent(e);
}

void TDlgForm::go(SDlgOptions extra) {
    // The current editor may have changed while this non-modal window stayed open, so it is asked
    // for again before each action and stored in MemoControl, where FindNext will use it too.
    if (m_component->CurrentEditor)
        m_component->MemoControl = m_component->CurrentEditor();
    const SDlgOptions options = ReadOptions() | extra;
    m_component->DoSearch(options, m_component->MemoControl, cbSearchText->currentText(),
                          extra ? cbReplaceText->currentText() : QString());
    UpdateHistories();
}

// Starts from the stored options so that bits without a control, such as the soDisable ones, are
// kept, then overwrites those that have one. The result is stored back in Options, which is how
// the settings reach the next ApplyOptions.
SDlgOptions TDlgForm::ReadOptions() {
    // The two replace bits are commands for a single call; go() adds them afterwards, so they are
    // never stored and a later FindNext cannot replace anything by accident.
    SDlgOptions o = m_component->Options & ~(soReplace | soReplaceAll);
    // With the whole group disabled, the boxes are not consulted and the stored option bits stay
    // as they are.
    if (gbSearchOptions->isEnabled()) {
        const auto take = [&](QCheckBox* b, SDlgOption member) {
            o = b->isChecked() ? (o | member) : (o & ~member);
        };
        take(cbMatchCase, soMatchCase);
        take(cbWholeWord, soWholeWord);
        take(cbOnlySelText, soOnlySelText);
        take(cbFromCursor, soFromCursor);
        take(cbRegExpr, soRegExpr);
        take(cbEscSeq, soEscSeq);
    }
    o = rbDown->isChecked() ? (o | soDown) : (o & ~soDown);
    m_component->Options = o;
    return o;
}

// The counterpart of ReadOptions: sets the controls from the bits. A disabled box still shows its
// option's value, and as long as the group is enabled ReadOptions reads that value back.
void TDlgForm::ApplyOptions(SDlgOptions o) {
    gbSearchOptions->setEnabled(!(o & soDisableOptions));
    rgSearchDirection->setEnabled(!(o & soDisableUpDown));
    const auto put = [&](QCheckBox* b, SDlgOption member, SDlgOption disable) {
        b->setEnabled(!(o & disable));
        b->setChecked(o & member);
    };
    put(cbMatchCase, soMatchCase, soDisableMatchCase);
    put(cbWholeWord, soWholeWord, soDisableWholeWord);
    put(cbOnlySelText, soOnlySelText, soDisableOnlySelText);
    put(cbFromCursor, soFromCursor, soDisableFromCursor);
    put(cbRegExpr, soRegExpr, soDisableRegExpr);
    put(cbEscSeq, soEscSeq, soDisableEscSeq);
    (o & soDown ? rbDown : rbUp)->setChecked(true);
    const bool replaceForm = o & soReplaceForm;
    PanReplace->setVisible(replaceForm);
    BtnReplaceAll->setVisible(replaceForm);
    BtnHelp->setVisible(o & soShowHelp);
    BtnHelp->setEnabled(!(o & soDisableHelp));
    // Showing or hiding the replace parts changes the space needed, so the window is fitted again.
    adjustSize();
}

// Puts the current texts into the history lists and rebuilds the boxes from them. The replace
// history is touched only while its panel is visible, so plain searches leave it alone.
void TDlgForm::UpdateHistories() {
    const auto update = [&](QComboBox* box, QStringList* list) {
        const QString text = box->currentText();
        SynSearch::AddToMruList(text, *list, m_component->LastItemMaxCount);
        // clear() empties the edit field, so the text is saved above and put back below. Without
        // the blocker this would set m_searchTextChanged, and the next search without soFromCursor
        // would jump back to the document's start instead of moving on to the next match.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(*list);
        box->setCurrentText(text);
    };
    update(cbSearchText, m_component->LastSearchList);
    if (PanReplace->isVisible())
        update(cbReplaceText, m_component->LastReplaceList);
}

// ---- TSynFindReplaceDlg ---------------------------------------------------------------------------

TSynFindReplaceDlg::TSynFindReplaceDlg(QWidget* owner) : QObject(owner), m_owner(owner) {}

// The window's parent is the owner widget, not this component, so it has to be deleted here. If
// the owner has already destroyed it, the QPointer is null and the delete does nothing.
TSynFindReplaceDlg::~TSynFindReplaceDlg() {
    delete m_form.data();
}

bool TSynFindReplaceDlg::noDocument() {
    ShowMessageBox(QStringLiteral("Es wurde kein Dokument übergeben."),
                   QStringLiteral("FindReplaceDlg Fehler"), mb::OK | mb::ICONWARNING);
    return false;
}

// Prepares and shows the window: options first, then histories, then the word at the caret, and
// only then the button states, which depend on the final search text. Without an editor it shows a
// message and hides a window left open.
void TSynFindReplaceDlg::Execute() {
    if (!MemoControl) {
        noDocument();
        if (m_form)
            m_form->hide();
        return;
    }
    if (!m_form) {
        m_form = new TDlgForm(this, m_owner);
        // m_form is already set at this point, so the callback can use methods that need the
        // window, such as SetDialogCaption.
        if (OnFormCreate)
            OnFormCreate(m_form);
    }
    Options = ReplaceForm ? (Options | soReplaceForm) : (Options & ~soReplaceForm);
    m_form->ApplyOptions(Options);
    {
        // Refilling the boxes is not a new search text, so their signals are held back. The button
        // states are therefore set by hand further down.
        const QSignalBlocker a(m_form->cbSearchText), b(m_form->cbReplaceText);
        const QString search = m_form->cbSearchText->currentText();
        const QString replace = m_form->cbReplaceText->currentText();
        m_form->cbSearchText->clear();
        m_form->cbSearchText->addItems(*LastSearchList);
        // A text still in the field is kept; the newest history entry is used only when the field
        // is empty.
        m_form->cbSearchText->setCurrentText(
            search.isEmpty() && !LastSearchList->isEmpty() ? LastSearchList->first() : search);
        m_form->cbReplaceText->clear();
        m_form->cbReplaceText->addItems(*LastReplaceList);
        m_form->cbReplaceText->setCurrentText(
            replace.isEmpty() && !LastReplaceList->isEmpty() ? LastReplaceList->first() : replace);
    }
    if (UseWordAtCaret && MemoControl) {
        QString word;
        // A selection within one line is taken as it is, even if it is no whole word. One that
        // spans lines supplies nothing, and the field keeps its text.
        if (MemoControl->hasSelection()) {
            if (!MemoControl->selText().contains(u'\n') && !MemoControl->selText().contains(u'\r'))
                word = MemoControl->selText();
        } else {
            const QString line = MemoControl->lineText(MemoControl->caretLine());
            const auto isWord = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
            // The caret column counts from 1, the string from 0, and a caret beyond the text is
            // clamped to its end. For "int foo_1;" with the caret in column 6, both ends start at
            // 5; a moves back to 4 and b on to 9, which gives "foo_1".
            qsizetype a = std::clamp<qsizetype>(MemoControl->caretColumn() - 1, 0, line.size()), b = a;
            while (a > 0 && isWord(line.at(a - 1)))
                --a;
            while (b < line.size() && isWord(line.at(b)))
                ++b;
            word = line.mid(a, b - a);
        }
        // The signals are live again here, so a word that differs from the field's text counts as
        // a new search text.
        if (!word.isEmpty())
            m_form->cbSearchText->setCurrentText(word);
    }
    const bool hasText = !m_form->cbSearchText->currentText().isEmpty();
    m_form->BtnGo->setEnabled(hasText);
    m_form->BtnReplaceOne->setEnabled(hasText);
    m_form->BtnReplaceAll->setEnabled(hasText);
    m_form->show();
    m_form->raise();
    m_form->activateWindow();
    if (!m_firstShown) {
        m_firstShown = true;
        if (OnFirstShow)
            OnFirstShow();
    }
    m_form->cbSearchText->setFocus();
    m_form->cbSearchText->lineEdit()->selectAll();
    // ContinueSearch asks for one immediate search on opening. It is cleared afterwards whether or
    // not there was a text to search for.
    if (ContinueSearch && hasText)
        DoSearch(m_form->ReadOptions(), MemoControl, m_form->cbSearchText->currentText(), QString());
    ContinueSearch = false;
}

// Repeats the search without bringing up the window. When there is no window or no search text
// yet, it falls back to Execute so that the user can enter one.
void TSynFindReplaceDlg::FindNext() {
    if (!m_form || GetSearchText().isEmpty()) {
        Execute();
        return;
    }
    DoSearch(m_form->ReadOptions(), MemoControl, GetSearchText(), QString());
    ContinueSearch = false;
}

QString TSynFindReplaceDlg::GetSearchText() const {
    return m_form ? m_form->cbSearchText->currentText() : QString();
}

// Has no effect before the window exists; the caption is not remembered for later.
void TSynFindReplaceDlg::SetDialogCaption(const QString& caption) {
    if (m_form && m_form->windowTitle() != caption)
        m_form->setWindowTitle(caption);
}

// Runs one search or replacement and reports it through exactly one of the callbacks
// OnPatternError, OnNotFound or OnFoundOrReplace, if that one is set. The exception is a null
// editor, which gives only a message box and leaves the state untouched.
void TSynFindReplaceDlg::DoSearch(SDlgOptions options, TSynMemo* editor, const QString& searchText,
                                  const QString& replaceText) {
    TSynSearchRequest r;
    r.replace = options & soReplace;
    r.replaceAll = options & soReplaceAll;
    r.backwards = !(options & soDown);
    r.options.matchCase = options & soMatchCase;
    r.options.wholeWord = options & soWholeWord;
    r.options.regex = options & soRegExpr;
    r.selectedOnly = options & soOnlySelText;
    if (!editor) {
        noDocument();
        return;
    }
    // A new search text (or Replace All) without "from the caret" starts at the document's start, or
    // at its end going up, so an upward search finds something.
    if (!(options & soFromCursor) && !r.selectedOnly && (m_searchTextChanged || r.replaceAll)) {
        // Equal anchor and caret make an empty selection: in a document of length 120 an upward
        // search starts at 120, a downward one at 0.
        const long pos = r.backwards ? editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) : 0;
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(pos), pos);
    }
    // Cleared so that repeating the same search goes on from the last match instead of returning
    // to the document's edge.
    m_searchTextChanged = false;
    QString search = searchText, replace = replaceText;
    // Only these local copies are expanded. The range key below and the histories keep the text as
    // typed, while the callbacks receive the expanded search text.
    if (options & soEscSeq) {
        search = SynSearch::ExpandEscapeSequences(search);
        replace = SynSearch::ExpandEscapeSequences(replace);
    }
    // Only in the selected text: the range of the first search stays the range of the following ones
    // (the found match becomes the selection, so the selection cannot be it).
    bool inRange = false;
    long lengthBefore = 0;
    if (r.selectedOnly) {
        // The null characters keep the parts apart: "ab" with "c" and "a" with "bc" would
        // otherwise give the same key. The command bits are left out because they do not describe
        // what is searched for.
        const QString key = searchText + QChar(0) + replaceText + QChar(0) +
                            QString::number(options & ~(soReplace | soReplaceAll | soReplaceForm));
        const long selStart = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long selEnd = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        TSelRange& k = m_selRange;
        // The stored range is reused only for the same editor, texts and options, with no edits
        // since the last search and the selection still inside it. A selection reaching outside
        // the range therefore starts a new one.
        const bool goesOn = k.memo == editor && k.key == key && k.changeCount == editor->changeCount() &&
                            selStart >= k.start && selEnd <= k.end;
        if (!goesOn) {
            k = TSelRange{};
            // With an empty selection, memo stays null, so inRange becomes false and no range is
            // carried over to the next search.
            if (selEnd > selStart)
                k = TSelRange{editor, selStart, selEnd, editor->changeCount(), key};
        } else {
            r.rangeStart = k.start;
            r.rangeEnd = k.end;
        }
        inRange = k.memo == editor;
        lengthBefore = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    }
    QString error;
    {
        // The guard exists only for Replace All, and the block ends its life before any callback
        // runs.
        std::unique_ptr<TBusyCursorGuard> busy;
        if (r.replaceAll)
            busy = std::make_unique<TBusyCursorGuard>();
        Counter = SynSearchReplace(editor, search, replace, r, &error);
    }
    if (inRange) {
        // Replacements move the range's end by the change in document length: with the range 10 to
        // 50, one replacement of 3 characters by 5 makes it 10 to 52. Taking over the new change
        // count keeps the search's own edits from ending the range.
        m_selRange.end += editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) - lengthBefore;
        m_selRange.changeCount = editor->changeCount();
    }
    // A negative result stands for a pattern error. Counter is reset so that its readers see no
    // matches rather than a negative number, and the selection is not collapsed.
    if (Counter < 0) {
        Counter = 0;
        if (OnPatternError)
            OnPatternError(search, error);
        return;
    }
    if (Counter == 0) {
        if (OnNotFound)
            OnNotFound(search);
        // After a failed search the selection collapses to the side the search was heading for: a
        // selection from 10 to 14 becomes a caret at 14 going down and at 10 going up.
        const long start = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const long end = editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
        const long at = r.backwards ? start : end;
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(at), at);
        return;
    }
    if (OnFoundOrReplace)
        OnFoundOrReplace(search, Counter, r.replace || r.replaceAll);
}
