#pragma once
// The forms unit of the script engine: TForm and the standard controls (TButton, TLabel, TEdit,
// TMemo, TCheckBox, TRadioButton, TListBox, TComboBox, TPanel, TMainMenu, TMenuItem) as Qt widgets.
//
// The script runs on the engine's thread; every property and method of a control runs on the UI
// thread through the engine's marshaller. Events (OnClick, OnChange) call the script's routine on
// the script's thread while it waits in ShowModal or Application.ProcessMessages; events of a form
// shown with Show that arrive while the script is busy wait for the next of those calls. Forms the
// script still holds when it ends are closed and freed then.
class QWidget;

namespace ps {
class Engine;

// Registers the unit for the next compile (call it from the engine's compile event). Forms are
// windows of `dialogParent` when it is given.
void RegisterFormsUnit(Engine& engine, QWidget* dialogParent = nullptr);

} // namespace ps
