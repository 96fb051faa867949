#pragma once
#include <QString>

// Version comparison used by the start-up and the update check.

// True when version `a` is lower than version `b`. Each version is read as four numbers: the texts
// before the first, second and third "." (each taken off together with its "."), and what remains
// as the fourth. A part that is missing or not an integer counts as 0, so "1.2" reads as 1.0.0.2.
// The numbers are compared in order and the first difference decides; equal versions give false.
bool IsVersionLower(const QString& a, const QString& b);
