#pragma once
#include <QColor>

class TlvMemo;

// The colour picker as a service (host.Services().Get<IColorPicker>()): the Extras menu and the
// editor's "#RRGGBB" pop-up entry open it. Not modal, on top; "Einfügen" writes into `editor`.
class IColorPicker {
public:
    virtual ~IColorPicker() = default;
    virtual void ShowFor(TlvMemo* editor, const QColor& colour) = 0;
};
