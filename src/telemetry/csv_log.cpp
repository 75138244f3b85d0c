/*
 * Implements the CSV log in three layers: file primitives (append, create_new, list_folder) with
 * POSIX and Windows branches that turn system errors into a FileOutcome, telling permission
 * failures from others; text helpers that build lines, bytes, safe names and paths; and CsvLog,
 * which joins them under one mutex. write_row sends the held rows plus the new row as one append
 * and keeps the row held if that fails; switch_off and write_held send only the held rows.
 * create_with_header goes through create_new, so an existing log is never truncated. Before append
 * and create_new touch a file, an optional test injector may supply an errno that is reported
 * instead.
 */
#include "telemetry/csv_log.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#  include <cstring>
#else
#  include <dirent.h>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <unistd.h>
#endif

namespace telemetry {

namespace csv_file {

namespace {

// Guards g_injector, which set_fault_injector may replace from any thread while a file call is
// reading it.
std::mutex g_injectorMutex;
std::function<std::optional<int>(const QString &)> g_injector;

std::optional<int> injectedFault(const QString &path)
{
    // The injector is copied under the lock and called outside it, so an injector that itself
    // calls set_fault_injector cannot deadlock.
    std::function<std::optional<int>(const QString &)> injector;
    {
        std::lock_guard<std::mutex> lock(g_injectorMutex);
        injector = g_injector;
    }
    if (!injector)
        return std::nullopt;
    return injector(path);
}

FileOutcome failure(FileOutcome::Status status, const QString &cause)
{
    FileOutcome outcome;
    outcome.status = status;
    outcome.cause = cause;
    return outcome;
}

QString errnoText(int error)
{
#ifdef Q_OS_WIN
    return QString::fromLocal8Bit(std::strerror(error)).trimmed();
#else
    // Plain strerror text ("No space left on device", ...).
    return qt_error_string(error);
#endif
}

FileOutcome fromErrno(int error)
{
    // EROFS is tested only where the platform defines it; a read-only file system then counts as a
    // permission failure, like EACCES and EPERM.
    const bool permission = error == EACCES || error == EPERM
#ifdef EROFS
        || error == EROFS
#endif
        ;
    return failure(permission ? FileOutcome::PermissionDenied : FileOutcome::Failed,
                   errnoText(error));
}

const QString kShortWrite = QStringLiteral("Only part of the data could be written");

#ifdef Q_OS_WIN

// FormatMessageW allocates the buffer itself, which must be freed with LocalFree; when no system
// text exists, the numeric code is reported instead.
QString windowsErrorText(DWORD error)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text;
    if (length && buffer)
        text = QString::fromWCharArray(buffer, int(length)).trimmed();
    if (buffer)
        LocalFree(buffer);
    if (text.isEmpty())
        text = QStringLiteral("Windows error %1").arg(error);
    return text;
}

FileOutcome fromWindowsError(DWORD error)
{
    const bool permission = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
        || error == ERROR_LOCK_VIOLATION;
    return failure(permission ? FileOutcome::PermissionDenied : FileOutcome::Failed,
                   windowsErrorText(error));
}

const wchar_t *nativePath(const QString &native)
{
    return reinterpret_cast<const wchar_t *>(native.utf16());
}

// Writes all of `bytes` at the handle's position in one call. A short write
// sets the end of the file back to `before`.
FileOutcome writeAll(HANDLE h, const QByteArray &bytes, LARGE_INTEGER before)
{
    if (bytes.isEmpty())
        return FileOutcome();
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
    // The error code is captured at once, before SetFilePointerEx or SetEndOfFile can overwrite
    // it.
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (ok && written == DWORD(bytes.size()))
        return FileOutcome();
    // Only a write that put some bytes in the file needs undoing; if that cut-back fails, its
    // error is returned in place of the write's.
    if (written > 0) {
        if (!SetFilePointerEx(h, before, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
            return fromWindowsError(GetLastError());
    }
    // A call that succeeded but wrote fewer bytes than asked is reported as kShortWrite; a failed
    // call reports its own error.
    return ok ? failure(FileOutcome::Failed, kShortWrite) : fromWindowsError(error);
}

#else

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// Writes all of `bytes` in one call. A short write cuts the file back to
// `before`; an error leaves it as it was.
FileOutcome writeAll(int fd, const QByteArray &bytes, off_t before)
{
    if (bytes.isEmpty())
        return FileOutcome();
    ssize_t n;
    do {
        // Retried while interrupted by a signal before writing anything, so EINTR never surfaces
        // as a failure.
        n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(bytes.size()))
        return FileOutcome();
    if (n < 0)
        return fromErrno(errno);
    // Example: a 100-byte file, 50 bytes sent, 20 taken; ftruncate returns the file to 100 bytes
    // and the result is Failed with kShortWrite.
    int rc;
    do {
        rc = ::ftruncate(fd, before);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return fromErrno(errno);
    return failure(FileOutcome::Failed, kShortWrite);
}

#endif

} // namespace

FileOutcome append(const QString &path, const QByteArray &bytes)
{
    // An injected errno takes the same path as a real one, so EACCES gives PermissionDenied and
    // ENOSPC gives Failed.
    if (const auto fault = injectedFault(path))
        return fromErrno(*fault);
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    // FILE_WRITE_DATA as well as FILE_APPEND_DATA: SetEndOfFile needs it for
    // the cut-back, so the write is placed at the end by hand.
    HANDLE h = CreateFileW(nativePath(native),
                           FILE_APPEND_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fromWindowsError(GetLastError());
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    LARGE_INTEGER before;
    FileOutcome outcome;
    // A move of zero bytes from FILE_END puts the handle at the end and stores that offset in
    // `before`, which is the cut-back point for writeAll.
    if (!SetFilePointerEx(h, zero, &before, FILE_END))
        outcome = fromWindowsError(GetLastError());
    else
        outcome = writeAll(h, bytes, before);
    CloseHandle(h);
    return outcome;
#else
    const QByteArray native = nativePath(path);
    int fd;
    do {
        // O_APPEND makes each write land at the current end; O_CLOEXEC keeps the descriptor out of
        // child processes.
        fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fromErrno(errno);
    // The size from fstat is the file's length before this write, and writeAll cuts back to it.
    struct stat st;
    FileOutcome outcome;
    if (::fstat(fd, &st) != 0)
        outcome = fromErrno(errno);
    else
        outcome = writeAll(fd, bytes, st.st_size);
    // The bytes were taken by the write; a late error of close() would make
    // the row count as unwritten and go out a second time.
    ::close(fd);
    return outcome;
#endif
}

FileOutcome create_new(const QString &path, const QByteArray &bytes, bool *created)
{
    // Cleared first, so every early return leaves *created false.
    if (created)
        *created = false;
    if (const auto fault = injectedFault(path))
        return fromErrno(*fault);
#ifdef Q_OS_WIN
    const QString native = QDir::toNativeSeparators(path);
    HANDLE h = CreateFileW(nativePath(native), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An existing file is not an error: Ok is returned with nothing written and *created left
        // false.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return FileOutcome();
        return fromWindowsError(error);
    }
    LARGE_INTEGER start;
    // A start of zero makes a short first write cut the new file back to empty before it is
    // deleted.
    start.QuadPart = 0;
    const FileOutcome outcome = writeAll(h, bytes, start);
    CloseHandle(h);
    // A file made here whose first bytes failed is not left behind.
    if (!outcome.ok())
        DeleteFileW(nativePath(native));
    else if (created)
        *created = true;
    return outcome;
#else
    const QByteArray native = nativePath(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EEXIST)
            return FileOutcome();
        return fromErrno(errno);
    }
    const FileOutcome outcome = writeAll(fd, bytes, 0);
    ::close(fd);
    // A file made here whose first bytes failed is not left behind.
    if (!outcome.ok())
        ::unlink(native.constData());
    else if (created)
        *created = true;
    return outcome;
#endif
}

FileOutcome list_folder(const QString &folder, QStringList *names)
{
    QStringList found;
#ifdef Q_OS_WIN
    // Example: "C:\logs" becomes "C:\logs\*", and an empty folder becomes ".\*".
    QString pattern = folder.isEmpty() ? QStringLiteral(".") : QDir::toNativeSeparators(folder);
    if (!pattern.endsWith(QLatin1Char('\\')))
        pattern += QLatin1Char('\\');
    pattern += QLatin1Char('*');
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(nativePath(pattern), &data);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)   // an empty drive root
            return fromWindowsError(error);
    } else {
        do {
            const QString name = QString::fromWCharArray(data.cFileName);
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                found << name;
        } while (FindNextFileW(h, &data));
        // FindNextFileW returning false ends the loop; only ERROR_NO_MORE_FILES means the listing
        // finished normally.
        const DWORD error = GetLastError();
        FindClose(h);
        if (error != ERROR_NO_MORE_FILES)
            return fromWindowsError(error);
    }
#else
    const QByteArray native = nativePath(folder.isEmpty() ? QStringLiteral(".") : folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return fromErrno(errno);
    for (;;) {
        // readdir returns null both at the end and on error, so errno is cleared before each call
        // and checked afterwards to tell the two apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                return fromErrno(error);
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            found << name;
    }
#endif
    // *names is set only on success; every failure returns before it, leaving the caller's list
    // untouched.
    if (names)
        *names = found;
    return FileOutcome();
}

// Passing an empty function turns injection off, because injectedFault tests the function before
// calling it.
void set_fault_injector(std::function<std::optional<int>(const QString &path)> injector)
{
    std::lock_guard<std::mutex> lock(g_injectorMutex);
    g_injector = std::move(injector);
}

} // namespace csv_file

const QStringList &csv_header_columns()
{
    // Built once, on first use; a function-local static is initialised safely even when several
    // threads call at once.
    static const QStringList columns{
        QStringLiteral("Date-Time"),  QStringLiteral("FC_V (V)"),    QStringLiteral("FCT1 (C)"),
        QStringLiteral("H2P1 (B)"),   QStringLiteral("FC_A (A)"),    QStringLiteral("FCT2 (C)"),
        QStringLiteral("H2P2 (B)"),   QStringLiteral("FC_W (W)"),    QStringLiteral("FAN (%)"),
        QStringLiteral("Tank-P (B)"), QStringLiteral("ENERGY (Wh)"), QStringLiteral("BLW (%)"),
        QStringLiteral("Tank-T (C)"), QStringLiteral("BattV (V)"),   QStringLiteral("IP(V)"),
        QStringLiteral("TP(V)"),      QStringLiteral("No_of_Cell"),  QStringLiteral("Remark"),
    };
    return columns;
}

QString csv_line(const QStringList &fields)
{
    QString line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        const QString &field = fields.at(i);
        // Example: a field 1,5 becomes "1,5" and a"b becomes "a""b"; fields without these
        // characters are written bare.
        const bool quote = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"'))
            || field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
        if (quote) {
            QString doubled = field;
            doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
            line += QLatin1Char('"') + doubled + QLatin1Char('"');
        } else {
            line += field;
        }
    }
    // Every line, the last included, ends in CR LF, so appended rows never run into the previous
    // one.
    line += QLatin1String("\r\n");
    return line;
}

QByteArray csv_bytes(const QString &text)
{
#ifdef Q_OS_WIN
    return text.toLocal8Bit();
#else
    return text.toUtf8();
#endif
}

QString safe_base_name(const QString &base)
{
    // Example: "Run:1/A" gives "Run1A"; a name made only of removed characters gives an empty
    // string.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString safe;
    safe.reserve(base.size());
    for (const QChar c : base) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || forbidden.contains(c))
            continue;
        safe += c;
    }
    return safe;
}

QString csv_path(const QString &folder, const QString &base)
{
    // Example: folder "/data" and base "run" give "/data/run.csv" on POSIX; an empty folder gives
    // "run.csv".
    const QString name = base + QLatin1String(".csv");
    if (folder.isEmpty())
        return name;
    // A root folder ("/") already ends with its separator.
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

ChosenPath split_chosen_path(const QString &chosen)
{
    // Example: "/home/u/log.csv" cuts at index 7 into "/home/u" and "log.csv"; "/x.csv" cuts at 0,
    // and the max with 1 keeps "/" as its folder.
    int cut = chosen.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    cut = std::max(cut, chosen.lastIndexOf(QLatin1Char('\\')));
#endif
    if (cut < 0)
        return {QString(), chosen};
    // "/x.csv" keeps "/" as its folder: an empty folder is the working directory.
    return {chosen.left(std::max(cut, 1)), chosen.mid(cut + 1)};
}

QString base_before_csv(const QString &fileName)
{
    // The first ".csv" counts, so "a.csv.csv" and "a.csvx" both give "a".
    const int at = fileName.indexOf(QLatin1String(".csv"));
    return at < 0 ? fileName : fileName.left(at);
}

QString CsvLog::path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

std::optional<QString> CsvLog::file_name() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileName;
}

void CsvLog::set_path(const QString &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = folder;
}

void CsvLog::set_file_name(const std::optional<QString> &base)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileName = base;
}

QString CsvLog::log_path() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With no file name set, the base is empty, so folder "/d" gives "/d/.csv".
    return csv_path(m_path, m_fileName.value_or(QString()));
}

namespace {

QByteArray rowsBytes(const QList<QStringList> &rows)
{
    // All rows are joined and encoded once, so append receives a single buffer and writes it in
    // one call.
    QString text;
    for (const QStringList &row : rows)
        text += csv_line(row);
    return csv_bytes(text);
}

} // namespace

void CsvLog::switch_on()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logging = 1;
}

FileOutcome CsvLog::switch_off()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The hold is flushed under the same lock that clears the switch; if the flush fails, logging
    // stays 1 and the rows stay held.
    const FileOutcome outcome = write_held_locked();
    if (outcome.ok())
        m_logging = 0;
    return outcome;
}

FileOutcome CsvLog::write_row(const QStringList &row, bool *logged)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading the switch and writing under one lock means switch_off cannot take effect between
    // the check and the append.
    const bool on = m_logging.load() == 1;
    if (logged)
        *logged = on;
    if (!on)
        return FileOutcome();
    const QString file = csv_path(m_path, m_fileName.value_or(QString()));
    // Held rows come first, keeping the oldest-first order. Example: with two rows held, one
    // append writes three lines; success empties the hold, and failure leaves three rows held.
    const FileOutcome outcome = csv_file::append(file, rowsBytes(m_held) + csv_bytes(csv_line(row)));
    if (outcome.ok())
        m_held.clear();
    else
        m_held.append(row);
    return outcome;
}

FileOutcome CsvLog::write_held()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return write_held_locked();
}

FileOutcome CsvLog::write_held_locked()
{
    if (m_held.isEmpty())
        return FileOutcome();
    // The path is worked out at call time, so after set_path or set_file_name the held rows go to
    // the new location.
    const QString file = csv_path(m_path, m_fileName.value_or(QString()));
    const FileOutcome outcome = csv_file::append(file, rowsBytes(m_held));
    if (outcome.ok())
        m_held.clear();
    return outcome;
}

FileOutcome CsvLog::create_with_header()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString file = csv_path(m_path, m_fileName.value_or(QString()));
    // No created flag is requested: a file that already exists and a newly created one both give
    // Ok.
    return csv_file::create_new(file, csv_bytes(csv_line(csv_header_columns())));
}

FileOutcome CsvLog::find_csv_file(const QString &name, bool *found)
{
    if (found)
        *found = false;
    QStringList names;
    // path() takes the lock only to copy the folder; the listing and matching run without m_mutex
    // held.
    const FileOutcome outcome = csv_file::list_folder(path(), &names);
    if (!outcome.ok())
        return outcome;
    const QLatin1String ext(".csv");
    for (const QString &entry : qAsConst(names)) {
        // Example: for name "run", "run.csv" and "run.csv.csv" match, "Run.csv" does not (the
        // comparison respects case), and "run.csv.bak" fails the ending test.
        if (entry.endsWith(ext) && base_before_csv(entry) == name) {
            if (found)
                *found = true;
            break;
        }
    }
    return outcome;
}

int CsvLog::unsaved() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reports 0 or 1, not the number of held rows.
    return m_held.isEmpty() ? 0 : 1;
}

QList<QStringList> CsvLog::unsaved_data() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

} // namespace telemetry
