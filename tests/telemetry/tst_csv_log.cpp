// QV_THREADED_TEST: concurrentWriters runs under ThreadSanitizer too.
#include "support/csv_reader.h"
#include "telemetry/csv_log.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <thread>

#ifdef Q_OS_UNIX
#  include <csignal>
#  include <sys/resource.h>
#endif

using telemetry::CsvLog;
using telemetry::FileOutcome;
namespace csv_file = telemetry::csv_file;

// Registers FileOutcome::Status so it can be a QFETCH column in the data tables.
Q_DECLARE_METATYPE(FileOutcome::Status)

namespace {

// The exact header bytes, ending in CR LF. Tests compare whole files byte for byte against it.
const QByteArray kHeader =
    "Date-Time,FC_V (V),FCT1 (C),H2P1 (B),FC_A (A),FCT2 (C),H2P2 (B),FC_W (W),FAN (%),"
    "Tank-P (B),ENERGY (Wh),BLW (%),Tank-T (C),BattV (V),IP(V),TP(V),No_of_Cell,Remark\r\n";

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one; tests that must tell them apart use QFile::exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// True only when the file opens and every byte is written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Builds the expected bytes with the same csv_line and csv_bytes the log uses, so the expectations
// follow the library's quoting and encoding.
QByteArray lines(const QList<QStringList> &rows)
{
    QByteArray out;
    for (const QStringList &row : rows)
        out += telemetry::csv_bytes(telemetry::csv_line(row));
    return out;
}

// A log in a fresh folder, named "run", with logging on.
struct LogFixture
{
    // dir is declared before log, so the log is destroyed before its folder is removed.
    QTemporaryDir dir;
    CsvLog log;
    LogFixture()
    {
        log.set_path(dir.path());
        log.set_file_name(QStringLiteral("run"));
        log.switch_on();
    }
    // file() follows set_path, so after a test moves the log into a subfolder it names the file
    // there.
    QString file() const { return log.log_path(); }
};

// Every file operation fails with `error`, because the injector never returns nullopt. When
// `paths` is given, each path asked for is appended to it, so a test can count the operations.
std::function<std::optional<int>(const QString &)> failWith(int error, QStringList *paths = nullptr)
{
    return [error, paths](const QString &path) -> std::optional<int> {
        if (paths)
            paths->append(path);
        return error;
    };
}

} // namespace

class TestCsvLog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void fileBytesReadBack();
    void csvLine_data();
    void csvLine();
    void safeBaseName_data();
    void safeBaseName();
    void csvPath_data();
    void csvPath();
    void baseBeforeCsv_data();
    void baseBeforeCsv();
    void splitChosenPath_data();
    void splitChosenPath();

    void createWithHeader_data();
    void createWithHeader();
    void createNewReportsWhetherItCreated();

    void findCsvFile_data();
    void findCsvFile();
    void findCsvFileInWorkingDirectory();
    void findCsvFileInMissingFolderFails();

    void heldRowsGoOutInOrder_data();
    void heldRowsGoOutInOrder();
    void missingFolderHoldsRows();
    void diskFullIsNotPermission();
    void shortWriteIsCutBack();

    void concurrentWriters_data();
    void concurrentWriters();

    void offLogsNothing();
    void switchOffWaitsForARowInFlight_data();
    void switchOffWaitsForARowInFlight();
    void switchingWhileRowsFail();
};

// Runs after every test function and every data row, so a test that fails midway leaves no
// injected faults for the next one.
void TestCsvLog::cleanup()
{
    csv_file::set_fault_injector({});
}

void TestCsvLog::fileBytesReadBack()
{
    LogFixture fx;
    QVERIFY(fx.dir.isValid());
    // The full row has an empty field and a remark with a comma, doubled quotes and a line feed,
    // so quoting is checked inside a real file.
    const QStringList full{
        "2024-05-01 12:00:00", "48.20", "35.1", "0.62", "10.5", "", "0.60", "506.1", "40",
        "150.2", "12.5", "55", "24.0", "24.1", "0.0", "0.0", "48",
        "Low H2, check \"valve\"\nthen restart"};
    // Non-ASCII letters and symbols in the short row check the file's encoding.
    const QStringList shortRow{"2024-05-01 12:00:01", QStringLiteral("Z\u00fcrich 25 \u00b0C"), ""};

    QVERIFY(fx.log.create_with_header().ok());
    QVERIFY(fx.log.write_row(full).ok());
    QVERIFY(fx.log.write_row(shortRow).ok());

#ifdef Q_OS_WIN
    // On Windows the expected bytes come from csv_bytes itself, whose encoding the file then uses.
    const QByteArray shortLine = telemetry::csv_bytes(telemetry::csv_line(shortRow));
#else
    // The literal is split before "C" because C is a hex digit: "\xB0C" would be read as one
    // escape.
    const QByteArray shortLine = "2024-05-01 12:00:01,Z\xC3\xBCrich 25 \xC2\xB0" "C,\r\n";
#endif
    const QByteArray bytes = fileBytes(fx.file());
    // The file must not start with a UTF-8 byte-order mark.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes,
             kHeader
                 + "2024-05-01 12:00:00,48.20,35.1,0.62,10.5,,0.60,506.1,40,150.2,12.5,55,24.0,"
                   "24.1,0.0,0.0,48,\"Low H2, check \"\"valve\"\"\nthen restart\"\r\n"
                 + shortLine);

    QList<QStringList> records;
    QString error;
#ifdef Q_OS_WIN
    // The text is decoded with the same encoding it was written in; readCsv must then give back
    // the header columns and both rows unchanged, the multi-line remark included.
    const QString text = QString::fromLocal8Bit(bytes);
#else
    const QString text = QString::fromUtf8(bytes);
#endif
    QVERIFY2(readCsv(text, &records, &error), qPrintable(error));
    QCOMPARE(records, (QList<QStringList>{telemetry::csv_header_columns(), full, shortRow}));
}

void TestCsvLog::csvLine_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");

    // A field is quoted only when it holds a comma, a quote, CR or LF. Spaces, semicolons and
    // apostrophes stay bare, and every line ends in CR LF, even with no fields.
    QTest::newRow("plain") << QStringList{"a", "1.5", "x y"} << "a,1.5,x y\r\n";
    QTest::newRow("empty fields") << QStringList{"", "x", ""} << ",x,\r\n";
    QTest::newRow("no fields") << QStringList{} << "\r\n";
    QTest::newRow("comma") << QStringList{"a,b", "c"} << "\"a,b\",c\r\n";
    QTest::newRow("quote doubled") << QStringList{"say \"hi\""} << "\"say \"\"hi\"\"\"\r\n";
    QTest::newRow("only a quote") << QStringList{"\""} << "\"\"\"\"\r\n";
    QTest::newRow("carriage return") << QStringList{"a\rb"} << "\"a\rb\"\r\n";
    QTest::newRow("line feed") << QStringList{"a\nb", "c"} << "\"a\nb\",c\r\n";
    QTest::newRow("spaces, semicolon, apostrophe kept bare")
        << QStringList{" a ", "b;c", "it's"} << " a ,b;c,it's\r\n";
}

void TestCsvLog::csvLine()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    QCOMPARE(telemetry::csv_line(fields), line);
}

void TestCsvLog::safeBaseName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("safe");

    // safe_base_name drops slashes, backslashes, colons, reserved and control characters and keeps
    // everything else, non-ASCII included. For example "../a/b" becomes "..ab", and the result may
    // be empty.
    QTest::newRow("firmware name") << "DRU-2.1" << "DRU-2.1";
    QTest::newRow("slashes") << "../a/b" << "..ab";
    QTest::newRow("backslashes and drive") << "C:\\Windows\\x" << "CWindowsx";
    QTest::newRow("reserved characters") << "a*b?c\"d<e>f|g" << "abcdefg";
    QTest::newRow("control characters")
        << QStringLiteral("t\tab\r\n\x01x") + QChar(0x7f) + QChar(0) << "tabx";
    QTest::newRow("non-ASCII kept") << QStringLiteral("Z\u00fcrich \u00e9t\u00e9")
                                    << QStringLiteral("Z\u00fcrich \u00e9t\u00e9");
    QTest::newRow("only forbidden") << "/\\:" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCsvLog::safeBaseName()
{
    QFETCH(QString, base);
    QFETCH(QString, safe);
    QCOMPARE(telemetry::safe_base_name(base), safe);
}

void TestCsvLog::csvPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");

    const QChar sep = QDir::separator();
    // The folder and name are joined with the native separator and nothing is cleaned. An empty
    // folder gives a bare relative name, the root "/" gets no second separator, and the name is
    // not made safe here.
    QTest::newRow("folder and name") << "/data/logs" << "run" << QString("/data/logs%1run.csv").arg(sep);
    QTest::newRow("empty folder") << "" << "default" << "default.csv";
    QTest::newRow("folder not cleaned") << "a/./b/.." << "x" << QString("a/./b/..%1x.csv").arg(sep);
    // The name stands as given (a name from the controller is made safe
    // before it becomes the base name).
    QTest::newRow("name kept as given") << "/data" << "bench:7" << QString("/data%1bench:7.csv").arg(sep);
    QTest::newRow("empty name") << "/data" << "" << QString("/data%1.csv").arg(sep);
    QTest::newRow("root folder") << "/" << "run" << "/run.csv";
}

void TestCsvLog::csvPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QFETCH(QString, path);
    QCOMPARE(telemetry::csv_path(folder, base), path);
}

void TestCsvLog::baseBeforeCsv_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("base");

    // base_before_csv cuts at the first ".csv", case-sensitively: "a.csvx.csv" gives "a" and
    // "x.csv.csv" gives "x". A name without ".csv" stays whole.
    QTest::newRow("x.csv") << "x.csv" << "x";
    QTest::newRow("a.csvx.csv") << "a.csvx.csv" << "a";
    QTest::newRow("x.csv.csv") << "x.csv.csv" << "x";
    QTest::newRow("no .csv") << "run" << "run";
    QTest::newRow("other extension") << "run.txt" << "run.txt";
    QTest::newRow(".csv only") << ".csv" << "";
    QTest::newRow("upper case not matched") << "x.CSV" << "x.CSV";
    QTest::newRow("empty") << "" << "";
}

void TestCsvLog::baseBeforeCsv()
{
    QFETCH(QString, fileName);
    QFETCH(QString, base);
    QCOMPARE(telemetry::base_before_csv(fileName), base);
}

void TestCsvLog::splitChosenPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");

    // The split falls at the last separator; the root keeps "/" as the folder, and a bare name
    // gets an empty folder. A cancelled dialog (empty string) gives two empty parts.
    QTest::newRow("folder and name") << "/data/logs/run.csv" << "/data/logs" << "run.csv";
    QTest::newRow("root folder") << "/run.csv" << "/" << "run.csv";
    QTest::newRow("bare name") << "run.csv" << "" << "run.csv";
    QTest::newRow("cancelled") << "" << "" << "";
    QTest::newRow("colon in the name") << "/data/bench:7.csv" << "/data" << "bench:7.csv";
#ifdef Q_OS_WIN
    QTest::newRow("backslashes") << "C:\\data\\run.csv" << "C:\\data" << "run.csv";
    QTest::newRow("mixed separators") << "C:/data\\run.csv" << "C:/data" << "run.csv";
#else
    // A backslash is an ordinary character of a file name here.
    QTest::newRow("backslash in the name") << "/data/a\\b.csv" << "/data" << "a\\b.csv";
#endif
}

void TestCsvLog::splitChosenPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, folder);
    QFETCH(QString, file);
    const telemetry::ChosenPath split = telemetry::split_chosen_path(chosen);
    QCOMPARE(split.folder, folder);
    QCOMPARE(split.file, file);
}

void TestCsvLog::createWithHeader_data()
{
    // A null QByteArray means no file, while QByteArray("") means an empty file; `after` follows
    // the same rule.
    QTest::addColumn<QByteArray>("existing");   // null: no file
    QTest::addColumn<bool>("removeFolder");
    QTest::addColumn<int>("injectedErrno");     // 0: none
    QTest::addColumn<FileOutcome::Status>("status");
    QTest::addColumn<QByteArray>("after");      // null: no file

    // The header is written only when no file exists; an existing file, even an empty one, is left
    // as it is. A missing folder gives Failed and no file. An injected EROFS or EACCES gives
    // PermissionDenied and leaves any file untouched.
    QTest::newRow("new file") << QByteArray() << false << 0 << FileOutcome::Ok << kHeader;
    QTest::newRow("existing file untouched")
        << QByteArray("old,row\r\n") << false << 0 << FileOutcome::Ok << QByteArray("old,row\r\n");
    QTest::newRow("existing empty file stays empty")
        << QByteArray("") << false << 0 << FileOutcome::Ok << QByteArray("");
    QTest::newRow("folder missing") << QByteArray() << true << 0 << FileOutcome::Failed << QByteArray();
    QTest::newRow("permission, no file")
        << QByteArray() << false << int(EROFS) << FileOutcome::PermissionDenied << QByteArray();
    QTest::newRow("permission, existing file")
        << QByteArray("old\r\n") << false << int(EACCES) << FileOutcome::PermissionDenied
        << QByteArray("old\r\n");
}

void TestCsvLog::createWithHeader()
{
    QFETCH(QByteArray, existing);
    QFETCH(bool, removeFolder);
    QFETCH(int, injectedErrno);
    QFETCH(FileOutcome::Status, status);
    QFETCH(QByteArray, after);

    LogFixture fx;
    const QString folder = fx.dir.filePath("logs");
    // The log moves into a "logs" subfolder, so a case can remove that folder while the temporary
    // directory stays.
    QVERIFY(QDir().mkdir(folder));
    fx.log.set_path(folder);
    if (!existing.isNull())
        QVERIFY(writeFile(fx.file(), existing));
    if (removeFolder)
        QVERIFY(QDir(folder).removeRecursively());
    if (injectedErrno)
        csv_file::set_fault_injector(failWith(injectedErrno));

    const FileOutcome outcome = fx.log.create_with_header();
    QCOMPARE(outcome.status, status);
    // The cause is empty exactly when the outcome is ok.
    QCOMPARE(outcome.cause.isEmpty(), outcome.ok());
    QCOMPARE(QFile::exists(fx.file()), !after.isNull());
    if (!after.isNull())
        QCOMPARE(fileBytes(fx.file()), after);
}

void TestCsvLog::createNewReportsWhetherItCreated()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("h.csv");
    bool created = false;
    // create_new writes only when the file is absent, and reports through `created`. The flag is
    // preset to true before the second call to prove that call sets it false; the first content
    // stays.
    QVERIFY(csv_file::create_new(file, "first\r\n", &created).ok());
    QVERIFY(created);
    created = true;
    QVERIFY(csv_file::create_new(file, "second\r\n", &created).ok());
    QVERIFY(!created);
    QCOMPARE(fileBytes(file), QByteArray("first\r\n"));
}

void TestCsvLog::findCsvFile_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    // A file counts for a name when its part before the first ".csv" equals the name exactly,
    // case-sensitively, so "xy.csv" does not count for "x".
    QTest::newRow("x.csv") << QStringList{"x.csv"} << "x" << true;
    QTest::newRow("x.csv.csv counts for x") << QStringList{"x.csv.csv"} << "x" << true;
    QTest::newRow("a.csvx.csv counts for a") << QStringList{"a.csvx.csv"} << "a" << true;
    QTest::newRow("X.csv not for x") << QStringList{"X.csv"} << "x" << false;
    QTest::newRow("x.CSV not for x") << QStringList{"x.CSV"} << "x" << false;
    QTest::newRow("x.txt no") << QStringList{"x.txt"} << "x" << false;
    QTest::newRow("x.csvx no") << QStringList{"x.csvx"} << "x" << false;
    QTest::newRow("longer name no") << QStringList{"xy.csv", "y.csv"} << "x" << false;
    QTest::newRow("among others") << QStringList{"a.txt", "b.csv", "run.csv"} << "run" << true;
    QTest::newRow("empty folder") << QStringList{} << "x" << false;
}

void TestCsvLog::findCsvFile()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, name);
    QFETCH(bool, found);

    LogFixture fx;
    for (const QString &entry : entries)
        QVERIFY(writeFile(fx.dir.filePath(entry), "x\r\n"));
    // Preset to the opposite of the expected answer, so the check shows that find_csv_file wrote
    // it.
    bool answer = !found;
    QVERIFY(fx.log.find_csv_file(name, &answer).ok());
    QCOMPARE(answer, found);
}

void TestCsvLog::findCsvFileInWorkingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("here.csv"), "x\r\n"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // With no path set, the search runs in the working directory. That directory is restored
    // before any QVERIFY, because a failing check returns early and would leave the process in the
    // temporary folder.
    CsvLog log;
    bool here = false;
    bool elsewhere = true;
    const bool ok = log.find_csv_file("here", &here).ok() && log.find_csv_file("there", &elsewhere).ok();
    QDir::setCurrent(before);
    QVERIFY(ok);
    QVERIFY(here);
    QVERIFY(!elsewhere);
}

void TestCsvLog::findCsvFileInMissingFolderFails()
{
    LogFixture fx;
    // A folder that does not exist gives Failed with a cause, and `found` is set false rather than
    // left as it was.
    fx.log.set_path(fx.dir.filePath("gone"));
    bool found = true;
    const FileOutcome outcome = fx.log.find_csv_file("run", &found);
    QCOMPARE(outcome.status, FileOutcome::Failed);
    QVERIFY(!outcome.cause.isEmpty());
    QVERIFY(!found);
}

void TestCsvLog::heldRowsGoOutInOrder_data()
{
    QTest::addColumn<int>("injectedErrno");
    QTest::addColumn<FileOutcome::Status>("status");
    QTest::addColumn<bool>("flushWithRow");   // else write_held

    // Failed rows are held for EIO as well as for permission errors; only the reported status
    // differs.
    QTest::newRow("EACCES, next row") << int(EACCES) << FileOutcome::PermissionDenied << true;
    QTest::newRow("EPERM, write_held") << int(EPERM) << FileOutcome::PermissionDenied << false;
    QTest::newRow("EROFS, next row") << int(EROFS) << FileOutcome::PermissionDenied << true;
    QTest::newRow("EIO is held too") << int(EIO) << FileOutcome::Failed << true;
}

void TestCsvLog::heldRowsGoOutInOrder()
{
    QFETCH(int, injectedErrno);
    QFETCH(FileOutcome::Status, status);
    QFETCH(bool, flushWithRow);

    LogFixture fx;
    QVERIFY(fx.log.create_with_header().ok());
    const QStringList r1{"t1", "1.0", ""};
    const QStringList r2{"t2", "2.0", "a, \"b\""};
    const QStringList r3{"t3", "3.0", ""};

    QStringList askedPaths;
    csv_file::set_fault_injector(failWith(injectedErrno, &askedPaths));
    FileOutcome outcome = fx.log.write_row(r1);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.cause, QString::fromLocal8Bit(std::strerror(injectedErrno)));
    // The test expects unsaved() to read 1 with one row held and also with two, while
    // unsaved_data() lists the held rows themselves.
    QCOMPARE(fx.log.unsaved(), 1);
    QCOMPARE(fx.log.write_row(r2).status, status);
    QCOMPARE(fx.log.unsaved_data(), (QList<QStringList>{r1, r2}));

    // A failed write_held adds nothing and loses nothing.
    QCOMPARE(fx.log.write_held().status, status);
    QCOMPARE(fx.log.unsaved(), 1);
    QCOMPARE(fx.log.unsaved_data(), (QList<QStringList>{r1, r2}));
    QCOMPARE(fileBytes(fx.file()), kHeader);
    // Three paths were asked for: two row writes and one write_held, all aimed at the log's own
    // file.
    QCOMPARE(askedPaths, (QStringList{fx.file(), fx.file(), fx.file()}));

    csv_file::set_fault_injector({});
    // Once writes succeed, held rows go out before the new row, in their original order. A
    // write_held with nothing left writes nothing.
    if (flushWithRow) {
        QVERIFY(fx.log.write_row(r3).ok());
        QCOMPARE(fileBytes(fx.file()), kHeader + lines({r1, r2, r3}));
    } else {
        QVERIFY(fx.log.write_held().ok());
        QCOMPARE(fileBytes(fx.file()), kHeader + lines({r1, r2}));
        QVERIFY(fx.log.write_held().ok());   // nothing left: nothing written
        QCOMPARE(fileBytes(fx.file()), kHeader + lines({r1, r2}));
    }
    QCOMPARE(fx.log.unsaved(), 0);
    QVERIFY(fx.log.unsaved_data().isEmpty());
}

void TestCsvLog::missingFolderHoldsRows()
{
    LogFixture fx;
    const QString folder = fx.dir.filePath("logs");
    QVERIFY(QDir().mkdir(folder));
    fx.log.set_path(folder);
    const QStringList r1{"t1", "1"};
    const QStringList r2{"t2", "2"};
    const QStringList r3{"t3", "3"};
    // Without create_with_header, the first write creates the file holding the row alone.
    QVERIFY(fx.log.write_row(r1).ok());   // no header: the row alone
    QCOMPARE(fileBytes(fx.file()), lines({r1}));

    QVERIFY(QDir(folder).removeRecursively());
    const FileOutcome outcome = fx.log.write_row(r2);
    QCOMPARE(outcome.status, FileOutcome::Failed);
    // The cause is the system's error text for a missing path, compared as the English message.
    QCOMPARE(outcome.cause, QStringLiteral("No such file or directory"));
    QCOMPARE(fx.log.write_held().status, FileOutcome::Failed);
    QCOMPARE(fx.log.unsaved_data(), QList<QStringList>{r2});

    // The folder back: the log is made anew, without a header.
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(fx.log.write_row(r3).ok());
    // The held row r2 comes first, then r3, in a fresh file without a header.
    QCOMPARE(fileBytes(fx.file()), lines({r2, r3}));
    QCOMPARE(fx.log.unsaved(), 0);
}

void TestCsvLog::diskFullIsNotPermission()
{
    // Every write to /dev/full fails with "no space", which must come out as Failed, not
    // PermissionDenied.
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full here");
    const FileOutcome outcome = csv_file::append("/dev/full", "a,b\r\n");
    QCOMPARE(outcome.status, FileOutcome::Failed);
    QCOMPARE(outcome.cause, QStringLiteral("No space left on device"));
}

void TestCsvLog::shortWriteIsCutBack()
{
#ifndef Q_OS_UNIX
    QSKIP("file size limit is a Unix facility");
#else
    LogFixture fx;
    QVERIFY(fx.log.create_with_header().ok());
    const QStringList longRow{"t1", QString(200, QLatin1Char('v'))};
    const QStringList next{"t2", "2"};

    // A file size limit a few bytes past the header makes the row's write short.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // A limit 5 bytes past the header lets the 200-character row start but not finish, so the
    // write comes back short.
    const rlim_t limit = rlim_t(kHeader.size() + 5);
    // The soft limit cannot be raised above the hard limit, so setrlimit would fail.
    if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limit)
        QSKIP("hard file size limit too low");
    rlimit tight = old;
    tight.rlim_cur = limit;
    // SIGXFSZ is ignored, so crossing the limit makes the write fail instead of ending the
    // process. The limit and the handler are restored before QVERIFY, so a failed check leaves
    // neither in place.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    const bool limited = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    const FileOutcome outcome = fx.log.write_row(longRow);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    QVERIFY(limited);

    QCOMPARE(outcome.status, FileOutcome::Failed);
    // The partial bytes are cut back, leaving only the header, and the row is held. The next write
    // then puts both rows in whole.
    QCOMPARE(fileBytes(fx.file()), kHeader);
    QCOMPARE(fx.log.unsaved_data(), QList<QStringList>{longRow});

    QVERIFY(fx.log.write_row(next).ok());
    QCOMPARE(fileBytes(fx.file()), kHeader + lines({longRow, next}));
#endif
}

void TestCsvLog::concurrentWriters_data()
{
    QTest::addColumn<int>("failEvery");   // every n-th append fails; 0: none

    QTest::newRow("all writes succeed") << 0;
    QTest::newRow("every 7th write refused") << 7;
}

void TestCsvLog::concurrentWriters()
{
    QFETCH(int, failEvery);
    constexpr int kThreads = 2;
    constexpr int kRows = 500;

    LogFixture fx;
    std::atomic<int> appends{0};
    if (failEvery) {
        // The counter is atomic because both writer threads call the injector.
        csv_file::set_fault_injector([&appends, failEvery](const QString &) -> std::optional<int> {
            if (++appends % failEvery == 0)
                return EACCES;
            return std::nullopt;
        });
    }
    // A 300-character remark with a comma and quotes makes every line long and quoted, so
    // interleaved bytes from the two threads would break readCsv.
    const QString remark = QStringLiteral("long remark, with \"quotes\" ") + QString(300, 'r');
    std::atomic<int> refused{0};
    std::atomic<int> running{kThreads};
    auto writer = [&](int t) {
        for (int i = 0; i < kRows; ++i) {
            if (!fx.log.write_row({QStringLiteral("T%1").arg(t), QString::number(i), remark}).ok())
                ++refused;
        }
        --running;
    };
    std::thread a(writer, 0);
    std::thread b(writer, 1);
    // The main thread keeps reading the shared state while both writers run, so ThreadSanitizer
    // can see any unguarded access.
    while (running > 0) {   // readers of the shared state meanwhile
        (void)fx.log.unsaved();
        (void)fx.log.log_path();
    }
    a.join();
    b.join();
    csv_file::set_fault_injector({});
    // write_held flushes whatever the refused appends left behind, so every row must end up in the
    // file.
    QVERIFY(fx.log.write_held().ok());
    QCOMPARE(fx.log.unsaved(), 0);
    if (failEvery)
        QVERIFY(refused > 0);
    else
        QCOMPARE(refused.load(), 0);

    QList<QStringList> records;
    QString error;
    QVERIFY2(readCsv(QString::fromUtf8(fileBytes(fx.file())), &records, &error), qPrintable(error));
    // No header was created, so the records are exactly the 1000 rows.
    QCOMPARE(records.size(), kThreads * kRows);
    int nextOf[kThreads] = {0, 0};
    // Rows of the two threads may interleave, but each thread's numbers must run 0 to 499 in
    // order, with no gap or repeat.
    for (const QStringList &record : qAsConst(records)) {
        QCOMPARE(record.size(), 3);
        const int t = record.at(0).mid(1).toInt();
        QVERIFY(t >= 0 && t < kThreads);
        QCOMPARE(record.at(1), QString::number(nextOf[t]++));
        QCOMPARE(record.at(2), remark);
    }
    QCOMPARE(nextOf[0], kRows);
    QCOMPARE(nextOf[1], kRows);
}

// Logging off: a row is neither written nor held, whatever the file.
void TestCsvLog::offLogsNothing()
{
    LogFixture fx;
    QVERIFY(fx.log.create_with_header().ok());
    QVERIFY(fx.log.switch_off().ok());
    // logging() reads 0 while logging is off and 1 while it is on.
    QCOMPARE(fx.log.logging().load(), 0);

    for (const int error : {0, EACCES}) {
        // A default-constructed function clears the injector. With logging off, write_row reports
        // ok with logged false and holds nothing, whether or not file operations would fail.
        csv_file::set_fault_injector(error ? failWith(error) : decltype(failWith(0)){});
        bool logged = true;
        QVERIFY(fx.log.write_row({"t1", "1"}, &logged).ok());
        QVERIFY(!logged);
        QCOMPARE(fx.log.unsaved(), 0);
    }
    csv_file::set_fault_injector({});
    QCOMPARE(fileBytes(fx.file()), kHeader);

    fx.log.switch_on();
    bool logged = false;
    QVERIFY(fx.log.write_row({"t2", "2"}, &logged).ok());
    QVERIFY(logged);
    QCOMPARE(fileBytes(fx.file()), kHeader + lines({{"t2", "2"}}));
}

// A row's write fails while logging is being switched off: the switch waits
// for the write, so the row either goes out with the switch or keeps logging
// on. It is never left held with logging off.
void TestCsvLog::switchOffWaitsForARowInFlight_data()
{
    QTest::addColumn<bool>("freeAtSwitch");   // the file can be written once the row has failed

    QTest::newRow("file free again: the switch writes the row") << true;
    QTest::newRow("file still locked: logging stays on") << false;
}

void TestCsvLog::switchOffWaitsForARowInFlight()
{
    QFETCH(bool, freeAtSwitch);

    LogFixture fx;
    QVERIFY(fx.log.create_with_header().ok());
    const QStringList row{"t1", "1.0"};

    // The row's write stops inside the file operation until released, then
    // fails for lack of permission; later operations find the file as the
    // case says.
    struct Gate
    {
        std::mutex m;
        std::condition_variable cv;
        bool entered = false;
        bool released = false;
        int calls = 0;
    };
    // Shared through a shared_ptr so the injector's copy and the releaser see the same gate. The
    // first call blocks until released and then fails with EACCES; later calls succeed or fail as
    // the case says.
    auto gate = std::make_shared<Gate>();
    csv_file::set_fault_injector([gate, freeAtSwitch](const QString &) -> std::optional<int> {
        std::unique_lock<std::mutex> lock(gate->m);
        if (gate->calls++ > 0)
            return freeAtSwitch ? std::nullopt : std::optional<int>(EACCES);
        gate->entered = true;
        gate->cv.notify_all();
        gate->cv.wait(lock, [&] { return gate->released; });
        return EACCES;
    });

    FileOutcome rowOutcome;
    std::thread writer([&] { rowOutcome = fx.log.write_row(row); });
    {
        std::unique_lock<std::mutex> lock(gate->m);
        // Waits until the writer is blocked inside the file operation; 30 s is only a hang bound.
        QVERIFY(gate->cv.wait_for(lock, std::chrono::seconds(30), [&] { return gate->entered; }));
    }
    // The switch is asked for while the row is in flight; the row fails
    // only after that.
    std::thread releaser([gate] {
        // The 50 ms pause lets switch_off() start while the row is still blocked; the switch must
        // then wait for that write to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> lock(gate->m);
        gate->released = true;
        gate->cv.notify_all();
    });
    const FileOutcome switched = fx.log.switch_off();
    releaser.join();
    writer.join();

    // When the file is free, the switch writes the held row and turns logging off. When the file
    // is still locked, the switch fails, logging stays on, and the row stays held.
    QCOMPARE(rowOutcome.status, FileOutcome::PermissionDenied);
    if (freeAtSwitch) {
        QVERIFY(switched.ok());
        QCOMPARE(fx.log.logging().load(), 0);
        QCOMPARE(fx.log.unsaved(), 0);
        QCOMPARE(fileBytes(fx.file()), kHeader + lines({row}));
    } else {
        QCOMPARE(switched.status, FileOutcome::PermissionDenied);
        QCOMPARE(fx.log.logging().load(), 1);
        QCOMPARE(fx.log.unsaved_data(), QList<QStringList>{row});
        // Once the file is free, the next switch writes the row and goes off.
        csv_file::set_fault_injector({});
        QVERIFY(fx.log.switch_off().ok());
        QCOMPARE(fx.log.logging().load(), 0);
        QCOMPARE(fileBytes(fx.file()), kHeader + lines({row}));
    }
}

// One thread writes rows while another switches logging on and off, and
// writes fail now and then. No file operation for a row happens while
// logging is off, and every row is written, or refused because logging was
// off; none is held once logging is off.
void TestCsvLog::switchingWhileRowsFail()
{
    constexpr int kRows = 2000;
    LogFixture fx;
    QVERIFY(fx.log.create_with_header().ok());
    std::atomic<int> writesWhileOff{0};
    std::atomic<unsigned> calls{0};
    csv_file::set_fault_injector([&](const QString &) -> std::optional<int> {
        // Runs inside the file operation, under the log's lock.
        if (fx.log.logging().load() == 0)
            ++writesWhileOff;
        // Every third operation fails for lack of permission.
        if (++calls % 3 == 0)
            return EACCES;
        return std::nullopt;
    });

    std::atomic<bool> done{false};
    std::atomic<int> refused{0};
    std::thread writer([&] {
        for (int i = 0; i < kRows; ++i) {
            bool logged = false;
            (void)fx.log.write_row({QStringLiteral("t"), QString::number(i)}, &logged);
            if (!logged)
                ++refused;
        }
        done = true;
    });
    int offs = 0;
    int heldWhileOff = 0;
    while (!done.load()) {
        // Each successful switch_off must leave nothing held. A failed switch keeps logging on, so
        // its held rows are allowed.
        if (fx.log.switch_off().ok()) {
            ++offs;
            if (fx.log.unsaved() != 0)
                ++heldWhileOff;
        }
        std::this_thread::yield();
        fx.log.switch_on();
        std::this_thread::yield();
    }
    writer.join();
    csv_file::set_fault_injector({});
    QVERIFY(offs > 0);
    QCOMPARE(writesWhileOff.load(), 0);
    QCOMPARE(heldWhileOff, 0);

    // The last switch_off must flush every row still held.
    QVERIFY(fx.log.switch_off().ok());
    QCOMPARE(fx.log.unsaved(), 0);
    // The rows in the file, in order, and the refused ones make up all rows.
    QList<QStringList> records;
    QString error;
    QVERIFY2(readCsv(QString::fromUtf8(fileBytes(fx.file())), &records, &error), qPrintable(error));
    // Strictly rising numbers mean no row was reordered or written twice. The written and refused
    // rows together make 2000, so no row was lost.
    records.removeFirst();   // header
    int last = -1;
    for (const QStringList &record : qAsConst(records)) {
        const int i = record.value(1).toInt();
        QVERIFY2(i > last, "rows out of order or twice");
        last = i;
    }
    QCOMPARE(records.size() + refused.load(), kRows);
}

QTEST_GUILESS_MAIN(TestCsvLog)
#include "tst_csv_log.moc"
