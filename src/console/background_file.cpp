/*
 * Replaces a background picture with a file the operator chose, checking in order: a name was
 * given, it is not the target itself, it is a regular file, and the target's folder exists. Only
 * then are bytes streamed through QSaveFile and committed. Every refusal returns a CopyOutcome
 * with a short kind and a cause, which is the system error text or "none". failure_line turns such
 * an outcome into the line reported to the operator.
 */
#include "console/background_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace background {

namespace {

const QString kNone = QStringLiteral("none");

CopyOutcome failed(const QString &kind, const QString &cause)
{
    return CopyOutcome{false, kind, cause};
}

QString errno_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// stat() of `path`, following symlinks; errno is kept on failure.
bool stat_path(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Device and inode are compared first, catching hard links and symlinks. If either stat fails,
// canonical paths are compared instead. An empty canonical path (a missing file) never counts as a
// match.
bool same_file(const QString &chosen, const QString &target)
{
    struct stat a{};
    struct stat b{};
    if (stat_path(chosen, a) && stat_path(target, b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
        return true;
    const QString canonical = QFileInfo(chosen).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(target).canonicalFilePath();
}

} // namespace

CopyOutcome copy_over(const QString &chosen, const QString &target)
{
    if (chosen.isEmpty())
        return failed(QStringLiteral("no file chosen"), kNone);
    if (same_file(chosen, target))
        return failed(QStringLiteral("the file is the background itself"), kNone);

    // Decided before anything is opened: opening a FIFO for reading would
    // wait for a writer.
    struct stat st{};
    // stat follows symlinks, so a link to a regular file is accepted, while a FIFO or a directory
    // is refused.
    if (!stat_path(chosen, st))
        return failed(QStringLiteral("copy failed"), errno_text(errno));
    if (!S_ISREG(st.st_mode))
        return failed(QStringLiteral("not a regular file"), kNone);

    const QString folder = QFileInfo(target).absolutePath();
    struct stat dir{};
    if (!stat_path(folder, dir))
        return failed(QStringLiteral("no Resource folder"), errno_text(errno));
    // stat succeeded here, so errno says nothing useful; ENOTDIR supplies the cause.
    if (!S_ISDIR(dir.st_mode))
        return failed(QStringLiteral("no Resource folder"), errno_text(ENOTDIR));

    QFile in(chosen);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("copy failed"), in.errorString());

    // Written beside the target and renamed over it on commit; on any
    // failure the old file stays as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failed(QStringLiteral("copy failed"), out.errorString());

    char buffer[64 * 1024];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got < 0) {
            out.cancelWriting();
            return failed(QStringLiteral("copy failed"), in.errorString());
        }
        if (got == 0)
            break;
        // A short write counts as a failure. The temporary file is discarded and the target is
        // left untouched.
        if (out.write(buffer, got) != got) {
            const QString cause = out.errorString();
            out.cancelWriting();
            return failed(QStringLiteral("copy failed"), cause);
        }
    }
    // commit renames the temporary file over the target. If it fails, the old picture remains.
    if (!out.commit())
        return failed(QStringLiteral("copy failed"), out.errorString());
    return CopyOutcome{true, QString(), QString()};
}

// The two joined literals leave two spaces before the 0. For example, a missing choice gives
// "Oops!, no file chosen, none, occured  0".
QString failure_line(const CopyOutcome &outcome)
{
    return QStringLiteral("Oops!, ") + outcome.kind + QStringLiteral(", ") + outcome.cause
           + QStringLiteral(", occured ") + QStringLiteral(" ") + QStringLiteral("0");
}

} // namespace background
