#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Finds the variables of a PHP document the way PHP's own lexer does: text outside "<?php", "<?=" and
// "<?" ... "?>" is inline HTML; inside, comments, single-quoted strings and nowdocs hold no variables;
// double-quoted strings, backtick strings and heredocs hold interpolated ones ("$a", "$a[$i]",
// "{$a->b}", "${expr}"). Every T_VARIABLE token PHP would report is reported once, in text order,
// with its leading "$".
//
// Works on UTF-8 bytes (bytes >= 0x80 are name characters, as in PHP). Damaged input (an open string
// or comment at the end, absurd nesting) ends quietly: nesting deeper than MaxNesting is read as plain
// text, so no input can exhaust the stack.
namespace PhpVarTokenizer {

constexpr int MaxNesting = 256;

// Called for every variable: byte offset and length in `data`.
using TVariableSink = std::function<void(qsizetype pos, qsizetype len)>;
// Asked now and then (about every 64 KiB and at every variable) with the current offset; returning
// false ends the scan early.
using TContinue = std::function<bool(qsizetype pos)>;

// Returns false when `keepGoing` stopped the scan.
bool scan(const char* data, qsizetype size, const TVariableSink& sink, const TContinue& keepGoing = {});

// Convenience for tests and small texts: the variables in text order.
QList<QByteArray> variables(const QByteArray& utf8);

} // namespace PhpVarTokenizer
