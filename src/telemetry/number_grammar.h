#pragma once

// The two number grammars of the controller's telemetry values, written by
// hand: strtod and QString::toDouble accept forms the controller never sends
// (a locale's decimal point, hex floats, "nan(...)"), so neither decides.
//
// Both allow the link's white space (see is_link_space) at either end.

#include <QString>

#include <optional>

namespace telemetry {

// A decimal number: an optional sign, digits with at most one decimal point
// before, among or after them (at least one digit), single "_" only between
// two digits, and an optional exponent (e or E, optional sign, digits, "_"
// between digits allowed). Or one of inf, infinity, nan in any letter case,
// with an optional sign. Only ASCII digits count.
std::optional<double> parse_number(const QString &text);

// An optional sign followed by ASCII digits, single "_" only between two
// digits. Any length.
bool is_whole_number(const QString &text);

} // namespace telemetry
