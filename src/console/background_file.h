#pragma once

// The status display's two background pictures, chosen by the operator and
// copied into Resource/ so the choice outlives the run. Widget-free.

#include <QString>

namespace background {

struct CopyOutcome
{
    bool ok = false;
    QString kind;    // what went wrong, e.g. "no file chosen"
    QString cause;   // the failure behind it, or "none"
};

// Copies `chosen` over `target` safely: only a regular file is copied; the
// target itself (also through another path) is refused; the bytes go to a
// temporary file beside the target, which is then renamed over it, so the
// old picture survives any failure. The target's folder is never created.
CopyOutcome copy_over(const QString &chosen, const QString &target);

// "Oops!, {kind}, {cause}, occured  0": the line written to standard output
// when a choice fails.
QString failure_line(const CopyOutcome &outcome);

} // namespace background
