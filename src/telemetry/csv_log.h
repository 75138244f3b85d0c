#pragma once

// The CSV log: file format, location, whether logging is on, and the rows
// held back while the file cannot be written. Thread-safe: one lock guards
// the location, the switch and the hold, held from the open to the close of
// every write. Never held across a dialog or a serial exchange (nothing here
// does either).

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace telemetry {

// Outcome of one file operation.
struct FileOutcome
{
    enum Status { Ok, PermissionDenied, Failed } status = Ok;
    QString cause;   // short, plain description when not Ok
    bool ok() const { return status == Ok; }
};

// File work that tells a lack of permission (EACCES, EPERM, EROFS; on
// Windows access denied, sharing and lock violations) from other failures.
namespace csv_file {
// Appends `bytes` in one write, creating the file when missing (no header).
// A short write is cut back to the file's earlier size.
FileOutcome append(const QString &path, const QByteArray &bytes);
// Creates the file only when none exists (O_EXCL / CREATE_NEW) and writes
// `bytes`; an existing file is left untouched and gives Ok with *created false.
FileOutcome create_new(const QString &path, const QByteArray &bytes, bool *created = nullptr);
// Names of the folder's entries; empty folder name means the working directory.
FileOutcome list_folder(const QString &folder, QStringList *names);
// Test seam: when set, every append and create_new first asks it; a value
// is an errno to fail with instead of touching the file.
void set_fault_injector(std::function<std::optional<int>(const QString &path)> injector);
} // namespace csv_file

// The 18 column names of the header row.
const QStringList &csv_header_columns();
// One line: fields joined by ",", quoted only when holding , " CR or LF
// ("" inside), ending with CR LF.
QString csv_line(const QStringList &fields);
// The bytes of a text in the log: UTF-8; the system code page on Windows.
QByteArray csv_bytes(const QString &text);

// A name from the controller as it may stand in a path: \ / : * ? " < > |
// and control characters removed.
QString safe_base_name(const QString &base);
// folder + the platform separator + base + ".csv"; an empty folder gives the
// bare name. The base is used as it stands: a name from the controller is
// made safe before it becomes the log's base name.
QString csv_path(const QString &folder, const QString &base);

// A path from the save dialog cut at its last separator ("/", and also a
// backslash on Windows): the folder ("" when there is none; "/" keeps its
// separator) and the file name.
struct ChosenPath
{
    QString folder;
    QString file;
};
ChosenPath split_chosen_path(const QString &chosen);

// The part of a chosen file name before its first ".csv" (the whole name
// when it holds none).
QString base_before_csv(const QString &fileName);

class CsvLog
{
public:
    CsvLog() = default;
    CsvLog(const CsvLog &) = delete;
    CsvLog &operator=(const CsvLog &) = delete;

    // Location: folder and base name (not set until first given).
    QString path() const;
    std::optional<QString> file_name() const;
    void set_path(const QString &folder);
    void set_file_name(const std::optional<QString> &base);
    QString log_path() const;   // csv_path(path, file_name or "")

    // Logging on (1) or off (0). Switched only under the lock, so that rows
    // are held only while logging is on; read anywhere without waiting.
    const std::atomic<int> &logging() const { return m_logging; }
    void switch_on();
    // One step: writes the held rows, then switches logging off. While rows
    // stay held, logging stays on and the failure is returned.
    FileOutcome switch_off();

    // One step: while logging is on, writes the held rows and `row` in one
    // write, and on any failure `row` joins the hold (nothing is written in
    // part); held rows leave the hold only after the write succeeded. While
    // logging is off nothing is written or held (Ok, *logged false).
    FileOutcome write_row(const QStringList &row, bool *logged = nullptr);
    // Writes only the held rows (nothing to do: Ok). On failure the hold
    // stays exactly as it was.
    FileOutcome write_held();
    // Creates the log with its header row unless a file exists under its
    // path; an existing file is never emptied.
    FileOutcome create_with_header();
    // Whether the folder holds an entry ending in ".csv" whose part before
    // its first ".csv" equals `name` (letter case respected).
    FileOutcome find_csv_file(const QString &name, bool *found);

    int unsaved() const;                      // 1 while rows are held
    QList<QStringList> unsaved_data() const;  // the held rows, oldest first

private:
    FileOutcome write_held_locked();

    mutable std::mutex m_mutex;
    std::atomic<int> m_logging{0};
    QString m_path;
    std::optional<QString> m_fileName;
    QList<QStringList> m_held;
};

} // namespace telemetry
