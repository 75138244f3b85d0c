// The CSV log and the telemetry screens on the real console window: the save
// button's action and its dialog, rows held back while the log cannot be
// written (and the operator told after each one), the telemetry parser
// applied to the window, the firmware-version request and the values
// request against a controller played on a pseudo-terminal
// (console_session.h brings controller_fixture.h).
//
// QV_THREADED_TEST: the controller fixture answers from its own thread.

#include "support/console_session.h"

#include "console/edition.h"
#include "telemetry/csv_log.h"
#include "telemetry/telemetry_parser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

namespace csv_file = telemetry::csv_file;

// The three ways a log stops being writable here.
enum class Fault { Permission, DiskFull, FolderRemoved };
// Lets Fault go into a QTest data column and come out through QFETCH.
Q_DECLARE_METATYPE(Fault)

namespace {

// The header row: 18 columns, Remark last, ended by CR LF; a new log starts with exactly these
// bytes.
const QByteArray kHeader =
    "Date-Time,FC_V (V),FCT1 (C),H2P1 (B),FC_A (A),FCT2 (C),H2P2 (B),FC_W (W),FAN (%),"
    "Tank-P (B),ENERGY (Wh),BLW (%),Tank-T (C),BattV (V),IP(V),TP(V),No_of_Cell,Remark\r\n";

// The save button's sheets: grey while logging is off, red while it is on or while the dialog is
// open.
const QString kSaveOffSheet = QStringLiteral(
    "image: url(Resource/Save Transparent.png);background-color: rgb(40, 40, 40);border-radius: 7;");
const QString kSaveLoggingSheet = QStringLiteral(
    "image: url(Resource/Save Transparent.png);background-color: rgb(180, 0, 0);border-radius: 7;");
// The stasis button's sheets for stasis 1 and stasis 0.
const QString kStasisOn = QStringLiteral("background-color : rgb(180,0,0); color: white;border-radius: 5");
const QString kStasisOff = QStringLiteral("background-color : rgb(40,40,40); color: white;border-radius: 5");

// The paragraphs the operator reads for the two CSV messages (each message
// begins with a line feed, so it stands in a paragraph of its own).
const QString kAlreadyOpenLine =
    QStringLiteral(" CSV file is already open; please close the file to save.");
// cause is the system's error text, e.g. "No space left on device" for a full disk.
QString cannotWriteLine(const QString &cause)
{
    return QStringLiteral(" CSV file cannot be written: ") + cause;
}

// The controller's normal screen as the parser takes it (mark put back, no
// ESC), with its own FC_V so that rows can be told apart in the file.
QString guiScreen(const QString &fcV, const QString &stasis = QStringLiteral("0"),
                  const QString &prefix = QString())
{
    // The screen begins with the clear-screen code without its ESC; prefix goes before FC_V, e.g.
    // "Time: 0915 h|", and the text after "!" becomes the display's " System Running" paragraph.
    return QStringLiteral("[2J|") + prefix + QStringLiteral("FC_V : ") + fcV
           + QStringLiteral(" V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|"
                            "FC_W: 556.0 W|FAN: 35 %|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %|"
                            "Tank-T: 21.0 C|BattV: 25.10 V|IP: 5.0 V|TP: 3.3 V|Number_of_Cell: 40|"
                            "stasis_selector: ")
           + stasis + QStringLiteral("|! System Running");
}

// The row values of guiScreen after the time stamp, the error text not included.
QStringList screenValues(const QString &fcV)
{
    // Sixteen values in the header's order from FC_V to No_of_Cell, units dropped, as they stand
    // in columns 1 to 16 of a row.
    return {fcV,    "38.5", "0.55", "12.30", "40.1", "0.54", "556.0", "35",
            "150",  "12.5", "40",   "21.0",  "25.10", "5.0", "3.3",   "40"};
}

// Empty when the file is missing, so an absent log compares equal to an empty one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// WriteOnly truncates an existing file; true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Files and folders sorted by name, without . and .., so any stray file in a log folder shows up
// in a comparison.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}


// The records of a log file; a file that cannot be read as CSV fails the test.
#define READ_RECORDS(path, out)                                                       \
    do {                                                                               \
        QString readError_;                                                            \
        QVERIFY2(readCsv(QString::fromUtf8(fileBytes(path)), &(out), &readError_),     \
                 qPrintable(readError_));                                              \
    } while (0)

// Column `i` of each record.
QStringList column(const QList<QStringList> &records, int i)
{
    QStringList out;
    for (const QStringList &r : records)
        out << r.value(i, QStringLiteral("<none>"));
    return out;
}

int countOf(const QStringList &list, const QString &text)
{
    // Exact matches only; countStartingWith counts prefixes instead.
    return int(std::count(list.begin(), list.end(), text));
}

int countStartingWith(const QStringList &list, const QString &prefix)
{
    int n = 0;
    for (const QString &s : list)
        n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

int signalsWith(const QSignalSpy &spy, const QString &text)
{
    // Compares the first argument of each recorded emission with text.
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.value(0).toString() == text ? 1 : 0;
    return n;
}

// CSV messages among the texts sig_update_mesg carried.
int csvMessages(const QSignalSpy &spy)
{
    int n = 0;
    // A CSV message is recognised by its leading line feed followed by " CSV file".
    for (const QList<QVariant> &args : spy)
        n += args.value(0).toString().startsWith(QLatin1String("\n CSV file")) ? 1 : 0;
    return n;
}

// A base name as text, "<unset>" when there is none.
QString nameText(const std::optional<QString> &name)
{
    // "<unset>" keeps an unset name apart from an empty one.
    return name ? *name : QStringLiteral("<unset>");
}

std::function<std::optional<int>(const QString &)> failWith(int error)
{
    // The injector fails every file operation, whatever its path, with this errno; returning
    // nullopt instead lets an operation go ahead.
    return [error](const QString &) -> std::optional<int> { return error; };
}

void applyFault(Fault fault, const QString &folder)
{
    switch (fault) {
    // Permission and disk-full faults are injected; removing the folder gives a real missing-file
    // failure instead.
    case Fault::Permission: csv_file::set_fault_injector(failWith(EACCES)); break;
    case Fault::DiskFull: csv_file::set_fault_injector(failWith(ENOSPC)); break;
    case Fault::FolderRemoved: QDir(folder).removeRecursively(); break;
    }
}

void liftFault(Fault fault, const QString &folder)
{
    // An empty function clears the injector; a removed folder comes back empty, so the log is made
    // anew there.
    csv_file::set_fault_injector({});
    if (fault == Fault::FolderRemoved)
        QDir().mkpath(folder);
}

QString faultLine(Fault fault)
{
    switch (fault) {
    // EACCES reads as the file being open elsewhere, the other faults as a write failure with the
    // system's text.
    case Fault::Permission: return kAlreadyOpenLine;
    case Fault::DiskFull: return cannotWriteLine(QStringLiteral("No space left on device"));
    case Fault::FolderRemoved: return cannotWriteLine(QStringLiteral("No such file or directory"));
    }
    // Reached only for a value outside the three.
    return QString();
}

void addFaultRows()
{
    // Shared by both held-row tests, so they run the same three faults.
    QTest::addColumn<Fault>("fault");
    QTest::newRow("permission (EACCES)") << Fault::Permission;
    QTest::newRow("disk full (ENOSPC)") << Fault::DiskFull;
    QTest::newRow("folder removed") << Fault::FolderRemoved;
}

// Answers "ver" with `verAnswer` and "values" with `valuesAnswer` (empty:
// no answer at all).
void answer(ConsoleSession &s, const QByteArray &verAnswer, const QByteArray &valuesAnswer = QByteArray())
{
    // Copies of both answers go into the responder, which outlives this call; any line other than
    // "ver" or "values" gets nothing back.
    s.controller.setResponder([verAnswer, valuesAnswer](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return verAnswer;
        if (line == "values")
            return valuesAnswer;
        return QByteArray();
    });
}

} // namespace

class TestCsvWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // The save button's action.
    void proposal_data();
    void proposal();
    void cancelRestoresName_data();
    void cancelRestoresName();
    void chosenName_data();
    void chosenName();
    void existingFileGetsNoSecondHeader_data();
    void existingFileGetsNoSecondHeader();
    void switchOffAndOnProposesSameFile();
    void defaultNameAsksFirmwareAgain();
    void headerNotWritten_data();
    void headerNotWritten();

    // Rows held back.
    void heldRowsLandInOrder_data();
    void heldRowsLandInOrder();
    void saveWithHeldRows_data();
    void saveWithHeldRows();

    // The telemetry parser on the GUI thread.
    void updateValuesOnWindow();
    void fullQueuesTakeNoSample();
    void rowReadBack();

    // The firmware-version request.
    void createFileName_data();
    void createFileName();

    // The values request.
    void valuesRequest_data();
    void valuesRequest();
    void valuesRequestWithoutPort();
};

void TestCsvWindow::initTestCase()
{
    // Cleared so every session starts in the edition chosen without the variable.
    qunsetenv(kEditionVariable);
}

void TestCsvWindow::cleanup()
{
    // Runs after every row, a failed one too, so an injected fault cannot reach the next row.
    csv_file::set_fault_injector({});
}

// --- the save button's action ------------------------------------------------

void TestCsvWindow::proposal_data()
{
    QTest::addColumn<bool>("openPort");
    QTest::addColumn<QByteArray>("verAnswer");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("nameAfterRequest");

    // Without a port no request is sent and the name falls back to "default".
    QTest::newRow("no port ever opened") << false << QByteArray() << "default.csv" << "default";
    QTest::newRow("firmware from the controller")
        << true << QByteArray("\r\nFirmware version: VRN-1.0\r\n") << "VRN-1.0.csv" << "VRN-1.0";
    QTest::newRow("firmware after other text")
        << true << QByteArray("Status: ok\r\nFirmware version: VRN-1.0\r\n") << "VRN-1.0.csv"
        << "VRN-1.0";
    // Characters a Windows file name cannot hold are left out of a name from
    // the controller.
    QTest::newRow("firmware name with / * < >")
        << true << QByteArray("\r\nFirmware version: VRN-1/2*<3>\r\n") << "VRN-123.csv"
        << "VRN-123";
    QTest::newRow("answer without a firmware line")
        << true << QByteArray("Unknown command\r\n") << "default.csv" << "default";
}

void TestCsvWindow::proposal()
{
    QFETCH(bool, openPort);
    QFETCH(QByteArray, verAnswer);
    QFETCH(QString, proposal);
    QFETCH(QString, nameAfterRequest);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    if (openPort) {
        // The port is opened at 57600 only in rows that have one, so only those rows send "ver".
        QVERIFY(s.tw.serial_configure(s.controller.portName(), QStringLiteral("57600")));
        answer(s, verAnswer);
    }
    QString sheetDuringDialog;
    std::optional<QString> nameDuringDialog;
    const auto inner = s.tw.save_file_dialog;
    // The wrapper records the button's sheet and the name as they are while the dialog is open,
    // then calls the original dialog.
    s.tw.save_file_dialog = [&, inner](const QString &caption, const QString &prop, const QString &filter) {
        sheetDuringDialog = s.tw.pb_save->styleSheet();
        nameDuringDialog = s.tw.file_name();
        return inner(caption, prop, filter);
    };
    s.chosenCsv.clear();   // cancel: only the proposal matters here

    s.tw.save();
    QCOMPARE(s.dialogProposals, QStringList{proposal});
    QCOMPARE(sheetDuringDialog, kSaveLoggingSheet);   // red while the dialog is open
    QCOMPARE(nameText(nameDuringDialog), nameAfterRequest);
    // The request is "ver" ended by a carriage return, sent only over an open port.
    QCOMPARE(s.controller.received(), openPort ? QByteArray("ver\r") : QByteArray());
}

void TestCsvWindow::cancelRestoresName_data()
{
    QTest::addColumn<QString>("before");   // "": how the name is set before the cancel
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<QString>("nextProposal");

    QTest::newRow("name never set") << "" << "default" << "default.csv";
    // The request found a firmware name; the cancel still gives "default".
    QTest::newRow("firmware found, then cancel") << "firmware" << "default" << "default.csv";
    QTest::newRow("name remembered from an earlier choice") << "run" << "run" << "run.csv";
}

void TestCsvWindow::cancelRestoresName()
{
    QFETCH(QString, before);
    QFETCH(QString, nameAfter);
    QFETCH(QString, nextProposal);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    // "firmware" only sets the answer; the request itself is made by the save below.
    if (before == QLatin1String("firmware")) {
        QVERIFY(s.tw.serial_configure(s.controller.portName(), QStringLiteral("57600")));
        answer(s, "\r\nFirmware version: VRN-1.0\r\n");
    } else if (before == QLatin1String("run")) {
        // "run": one save on and off leaves "run" remembered as the name.
        s.chosenCsv = s.csvPath(QStringLiteral("run.csv"));
        s.tw.save();   // on
        QCOMPARE(s.tw.file_save.load(), 1);
        s.tw.save();   // off
        QCOMPARE(s.tw.file_save.load(), 0);
    }

    s.chosenCsv.clear();
    s.tw.save();
    QCOMPARE(nameText(s.tw.file_name()), nameAfter);
    QCOMPARE(s.tw.path(), QString());   // a cancel empties the folder
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_file_name_csv->text(), QString());
    QCOMPARE(s.tw.pb_save->styleSheet(), kSaveOffSheet);

    // The next proposal has no folder part.
    s.controller.setResponder({});
    // With no responder left, the request this save makes finds no firmware name.
    s.tw.save();
    // Traced: "default" or "run" gives "default.csv" or "run.csv", with no folder in front.
    QCOMPARE(s.dialogProposals.last(), nextProposal);
    QCOMPARE(s.tw.file_save.load(), 0);
}

void TestCsvWindow::chosenName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("logFile");

    // The name is cut before its first ".csv" and ".csv" appended: "a.csvx.csv" gives "a", then
    // "a.csv"; "run.txt" has no ".csv" and becomes "run.txt.csv".
    QTest::newRow("run, no extension") << "run" << "run.csv";
    QTest::newRow("run.txt") << "run.txt" << "run.txt.csv";
    QTest::newRow("run.csv") << "run.csv" << "run.csv";
    QTest::newRow("a.csvx.csv: before the first .csv") << "a.csvx.csv" << "a.csv";
    QTest::newRow("x.csv.csv") << "x.csv.csv" << "x.csv";
    // A name the operator picks is written as it stands.
    QTest::newRow("colon in the name") << "bench:7.csv" << "bench:7.csv";
    QTest::newRow("backslash in the name") << "a\\b.csv" << "a\\b.csv";
}

void TestCsvWindow::chosenName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, logFile);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.chosenCsv = s.csvPath(chosen);
    s.tw.save();

    QCOMPARE(s.tw.file_save.load(), 1);
    QCOMPARE(s.tw.l_file_name_csv->text(), logFile);
    QCOMPARE(s.tw.pb_save->styleSheet(), kSaveLoggingSheet);
    // The folder is that of the chosen file.
    QCOMPARE(s.tw.path(), s.dir.path());
    // Only the log is made, e.g. "x.csv" for "x.csv.csv", never a file named as chosen.
    QCOMPARE(entries(s.dir.path()), QStringList{logFile});
    QCOMPARE(fileBytes(s.csvPath(logFile)), kHeader);

    // With logging on, each screen appends one row.
    s.tw.update_values(guiScreen(QStringLiteral("41.00")));
    QList<QStringList> records;
    READ_RECORDS(s.csvPath(logFile), records);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).value(1), QStringLiteral("41.00"));
    QCOMPARE(entries(s.dir.path()), QStringList{logFile});
}

void TestCsvWindow::existingFileGetsNoSecondHeader_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("logFile");

    QTest::newRow("the chosen file exists") << "run.csv" << "run.csv" << "run.csv";
    QTest::newRow("chosen without extension, run.csv exists") << "run.csv" << "run" << "run.csv";
    // x.csv.csv counts as a log named x: no header, rows go to a new x.csv.
    QTest::newRow("x.csv.csv exists, x chosen") << "x.csv.csv" << "x" << "x.csv";
    QTest::newRow("bench:7.csv exists and is chosen") << "bench:7.csv" << "bench:7.csv" << "bench:7.csv";
}

void TestCsvWindow::existingFileGetsNoSecondHeader()
{
    QFETCH(QString, existing);
    QFETCH(QString, chosen);
    QFETCH(QString, logFile);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    // A log holding the header and one old row.
    const QByteArray old = kHeader + "01/01/24-00:00:00,1,2,3\r\n";
    QVERIFY(writeFile(s.csvPath(existing), old));

    s.chosenCsv = s.csvPath(chosen);
    s.tw.save();
    QCOMPARE(s.tw.file_save.load(), 1);
    QCOMPARE(s.tw.l_file_name_csv->text(), logFile);
    // The existing file keeps its bytes, even when it is not the log.
    QCOMPARE(fileBytes(s.csvPath(existing)), old);
    const QByteArray before = fileBytes(s.csvPath(logFile));   // empty when absent
    QCOMPARE(before, existing == logFile ? old : QByteArray());

    s.tw.update_values(guiScreen(QStringLiteral("42.00")));
    const QByteArray after = fileBytes(s.csvPath(logFile));
    QVERIFY(after.startsWith(before));
    QList<QStringList> added;
    QString error;
    // Only the bytes after the old content are parsed, so the new part must hold one row and no
    // header.
    QVERIFY2(readCsv(QString::fromUtf8(after.mid(before.size())), &added, &error), qPrintable(error));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).value(1), QStringLiteral("42.00"));
    // Only a log that already existed carries the header, once; an x.csv made anew has none.
    QCOMPARE(after.count(kHeader), existing == logFile ? 1 : 0);
}

void TestCsvWindow::switchOffAndOnProposesSameFile()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.chosenCsv = s.csvPath(QStringLiteral("run"));
    s.tw.save();
    QCOMPARE(s.tw.file_save.load(), 1);
    s.tw.update_values(guiScreen(QStringLiteral("43.01")));

    s.tw.save();   // off
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_file_name_csv->text(), QString());
    QCOMPARE(s.tw.pb_save->styleSheet(), kSaveOffSheet);
    // Switching off keeps the folder and the name.
    QCOMPARE(s.tw.path(), s.dir.path());
    QCOMPARE(nameText(s.tw.file_name()), QStringLiteral("run"));
    s.tw.update_values(guiScreen(QStringLiteral("43.02")));   // not logged

    // The dialog gives back what it proposed.
    s.tw.save_file_dialog = [&](const QString &, const QString &proposal, const QString &) {
        // Gives back the proposal, as an operator accepting it would.
        s.dialogProposals << proposal;
        return proposal;
    };
    s.tw.save();   // on again
    // The proposal now joins the remembered folder and name.
    QCOMPARE(s.dialogProposals.last(), s.dir.path() + QStringLiteral("/run.csv"));
    QCOMPARE(s.tw.file_save.load(), 1);
    QCOMPARE(s.tw.l_file_name_csv->text(), QStringLiteral("run.csv"));
    QCOMPARE(s.controller.received(), QByteArray());   // a remembered name asks nothing
    s.tw.update_values(guiScreen(QStringLiteral("43.03")));

    QList<QStringList> records;
    READ_RECORDS(s.csvPath(QStringLiteral("run.csv")), records);
    // 43.02 arrived while logging was off and is absent.
    QCOMPARE(column(records, 1), (QStringList{"FC_V (V)", "43.01", "43.03"}));
}

void TestCsvWindow::defaultNameAsksFirmwareAgain()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    QVERIFY(s.tw.serial_configure(s.controller.portName(), QStringLiteral("57600")));
    answer(s, "Unknown command\r\n");   // no firmware name: "default"
    s.chosenCsv = s.csvPath(QStringLiteral("default.csv"));
    s.tw.save();
    QCOMPARE(s.dialogProposals, QStringList{"default.csv"});
    QCOMPARE(s.tw.file_save.load(), 1);
    s.tw.save();   // off
    QCOMPARE(s.tw.file_save.load(), 0);

    // "default" is asked for again; this time the controller names itself.
    answer(s, "\r\nFirmware version: VRN-1.0\r\n");
    s.chosenCsv.clear();
    s.tw.save();
    // One request for each switch-on that started from "default"; switching off sends nothing.
    QCOMPARE(s.controller.received(), QByteArray("ver\rver\r"));
    QCOMPARE(s.dialogProposals.last(), s.dir.path() + QStringLiteral("/VRN-1.0.csv"));
    // The VRN firmware name also sets the caption.
    QCOMPARE(s.tw.l_caption->text(), QStringLiteral("ZELVORN VIRNO"));
}

void TestCsvWindow::headerNotWritten_data()
{
    QTest::addColumn<QString>("chosen");   // relative to the session's folder
    QTest::addColumn<int>("injected");     // errno for the header's file work, 0: none
    QTest::addColumn<QString>("message");  // the paragraph expected; "": any CSV message

    // "missing/run.csv" fails without any injection because its folder does not exist.
    QTest::newRow("missing folder") << "missing/run.csv" << 0
                                    << cannotWriteLine(QStringLiteral("No such file or directory"));
    QTest::newRow("disk full") << "run.csv" << int(ENOSPC)
                               << cannotWriteLine(QStringLiteral("No space left on device"));
    QTest::newRow("no permission") << "run.csv" << int(EACCES) << QString();
}

void TestCsvWindow::headerNotWritten()
{
    QFETCH(QString, chosen);
    QFETCH(int, injected);
    QFETCH(QString, message);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    if (injected != 0)
        csv_file::set_fault_injector(failWith(injected));
    s.chosenCsv = s.csvPath(chosen);
    s.tw.save();

    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_file_name_csv->text(), QString());
    QCOMPARE(s.tw.pb_save->styleSheet(), kSaveOffSheet);
    // The chosen folder and name are kept even though the header was not written.
    QCOMPARE(s.tw.path(), QFileInfo(s.chosenCsv).path());
    QCOMPARE(nameText(s.tw.file_name()), QStringLiteral("run"));
    // Nothing was created, not even the missing folder.
    QCOMPARE(entries(s.dir.path()), QStringList());

    const QStringList shown = paragraphs(s.tw.pte_status_message);
    if (message.isEmpty()) {
        // For EACCES any single CSV paragraph will do.
        QCOMPARE(countStartingWith(shown, QStringLiteral(" CSV file")), 1);
    } else {
        QCOMPARE(countOf(shown, message), 1);
    }

    // Logging is off: a valid screen writes nothing anywhere.
    csv_file::set_fault_injector({});
    s.tw.update_values(guiScreen(QStringLiteral("44.00")));
    QCOMPARE(entries(s.dir.path()), QStringList());
    // No rows are held while logging is off.
    QCOMPARE(s.tw.unsaved(), 0);
}

// --- rows held back ------------------------------------------------------------

void TestCsvWindow::heldRowsLandInOrder_data()
{
    addFaultRows();
}

void TestCsvWindow::heldRowsLandInOrder()
{
    QFETCH(Fault, fault);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    const QString folder = s.csvPath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/run.csv");
    s.chosenCsv = log;
    s.tw.save();
    QCOMPARE(s.tw.file_save.load(), 1);
    QSignalSpy messages(&s.tw, &TestWindow::sig_update_mesg);
    const QString line = faultLine(fault);

    // Written before the fault; its bytes are the reference the held screens must leave alone.
    s.tw.update_values(guiScreen(QStringLiteral("1.01")));
    QCOMPARE(s.tw.unsaved(), 0);
    const QByteArray written = fileBytes(log);

    applyFault(fault, folder);
    const QStringList held{"1.02", "1.03", "1.04"};
    for (int i = 0; i < held.size(); ++i) {
        s.tw.update_values(guiScreen(held.at(i)));
        // The operator is told after this screen: once in the display,
        // which the screen's own status text emptied first.
        const QStringList shown = paragraphs(s.tw.pte_status_message);
        QVERIFY2(countOf(shown, line) == 1, qPrintable(shown.join(QLatin1String(" / "))));
        QVERIFY(shown.contains(QStringLiteral(" System Running")));
        QCOMPARE(signalsWith(messages, QLatin1Char('\n') + line), i + 1);
        // unsaved() reads 1 whatever the number of rows held, while unsaved_data() lists them in
        // arrival order.
        QCOMPARE(s.tw.unsaved(), 1);
        QCOMPARE(column(s.tw.unsaved_data(), 1), held.mid(0, i + 1));
        QCOMPARE(s.tw.file_save.load(), 1);
        QCOMPARE(s.tw.l_file_name_csv->text(), QStringLiteral("run.csv"));
        // The file keeps its bytes, or stays absent while its folder is gone.
        if (fault != Fault::FolderRemoved)
            QCOMPARE(fileBytes(log), written);
        else
            QVERIFY(!QFile::exists(log));
    }

    liftFault(fault, folder);
    // The held rows and the new one go out in one write.
    int appends = 0;
    // Counts each file operation and lets it pass; a count of one means the three held rows and
    // 1.05 went out in a single append.
    csv_file::set_fault_injector([&appends](const QString &) -> std::optional<int> {
        ++appends;
        return std::nullopt;
    });
    s.tw.update_values(guiScreen(QStringLiteral("1.05")));
    csv_file::set_fault_injector({});
    QCOMPARE(appends, 1);
    QCOMPARE(s.tw.unsaved(), 0);
    QVERIFY(s.tw.unsaved_data().isEmpty());
    const QStringList shown = paragraphs(s.tw.pte_status_message);
    QCOMPARE(countStartingWith(shown, QStringLiteral(" CSV file")), 0);
    // The successful write adds no message: still one per held screen.
    QCOMPARE(csvMessages(messages), held.size());

    QList<QStringList> records;
    READ_RECORDS(log, records);
    if (fault == Fault::FolderRemoved) {
        // The folder came back empty: the log is made anew, without a header.
        QCOMPARE(column(records, 1), (QStringList{"1.02", "1.03", "1.04", "1.05"}));
    } else {
        QVERIFY(fileBytes(log).startsWith(written));
        QCOMPARE(column(records, 1), (QStringList{"FC_V (V)", "1.01", "1.02", "1.03", "1.04", "1.05"}));
    }
    // Every record, held ones included, has all 18 fields.
    for (const QStringList &r : qAsConst(records))
        QCOMPARE(r.size(), 18);

    // Writing goes on normally; no message.
    s.tw.update_values(guiScreen(QStringLiteral("1.06")));
    READ_RECORDS(log, records);
    QCOMPARE(records.last().value(1), QStringLiteral("1.06"));
    QCOMPARE(csvMessages(messages), held.size());
}

void TestCsvWindow::saveWithHeldRows_data()
{
    addFaultRows();
}

void TestCsvWindow::saveWithHeldRows()
{
    QFETCH(Fault, fault);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    const QString folder = s.csvPath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    const QString log = folder + QStringLiteral("/run.csv");
    s.chosenCsv = log;
    s.tw.save();
    QCOMPARE(s.tw.file_save.load(), 1);
    const QString line = faultLine(fault);

    applyFault(fault, folder);
    s.tw.update_values(guiScreen(QStringLiteral("2.01")));
    s.tw.update_values(guiScreen(QStringLiteral("2.02")));
    // Both rows are held while the fault lasts.
    QCOMPARE(column(s.tw.unsaved_data(), 1), (QStringList{"2.01", "2.02"}));

    // Still unwritable: the operator is told, logging stays on, nothing joins the hold.
    QSignalSpy messages(&s.tw, &TestWindow::sig_update_mesg);
    // The spy was made just before, so it counts only what this save emits.
    const int before = countOf(paragraphs(s.tw.pte_status_message), line);
    s.tw.save();
    QCOMPARE(signalsWith(messages, QLatin1Char('\n') + line), 1);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(countOf(paragraphs(s.tw.pte_status_message), line), before + 1);
    // The message is the last paragraph in the display.
    QCOMPARE(paragraphs(s.tw.pte_status_message).last(), line);
    QCOMPARE(s.tw.file_save.load(), 1);
    QCOMPARE(s.tw.l_file_name_csv->text(), QStringLiteral("run.csv"));
    QCOMPARE(s.tw.pb_save->styleSheet(), kSaveLoggingSheet);
    QCOMPARE(column(s.tw.unsaved_data(), 1), (QStringList{"2.01", "2.02"}));
    // Only the first switch-on opened the dialog.
    QCOMPARE(s.dialogProposals.size(), 1);   // no dialog for switching off

    // Writable again: the rows go out and logging goes off.
    liftFault(fault, folder);
    // This save writes the held rows first, then switches logging off.
    s.tw.save();
    // No message this time.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(s.tw.unsaved(), 0);
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_file_name_csv->text(), QString());
    QCOMPARE(s.tw.pb_save->styleSheet(), kSaveOffSheet);
    QList<QStringList> records;
    READ_RECORDS(log, records);
    // A folder recreated empty gets a log without a header.
    if (fault == Fault::FolderRemoved)
        QCOMPARE(column(records, 1), (QStringList{"2.01", "2.02"}));
    else
        QCOMPARE(column(records, 1), (QStringList{"FC_V (V)", "2.01", "2.02"}));

    // Off now: a screen writes nothing more.
    s.tw.update_values(guiScreen(QStringLiteral("2.03")));
    READ_RECORDS(log, records);
    // 2.03 was not written.
    QCOMPARE(records.last().value(1), QStringLiteral("2.02"));
}

// --- the telemetry parser on the GUI thread --------------------------------------

void TestCsvWindow::updateValuesOnWindow()
{
    ConsoleSession s;
    s.tw.timer->stop();   // the plot timer would take the samples
    QVERIFY(!s.tw.stasis_mode_status);
    QCOMPARE(s.tw.queues.size(), 0);

    const QString error = QStringLiteral("Error: E7");
    // A Time field and stasis 1, with error text that becomes the row's remark.
    s.tw.update_values(guiScreen(QStringLiteral("45.20"), QStringLiteral("1"),
                                 QStringLiteral("Time: 0915 h|")),
                       error);
    QCOMPARE(s.tw.l_fc_v->text(), QStringLiteral("45.20"));
    QCOMPARE(s.tw.l_tank_p->text(), QStringLiteral("150"));
    QCOMPARE(s.tw.l_time->text(), QStringLiteral("0915"));
    // Stasis 1 turns the stasis button red.
    QCOMPARE(s.tw.stasis_mode_status, std::optional<int>(1));
    QCOMPARE(s.tw.pb_stasis_select->styleSheet(), kStasisOn);

    QCOMPARE(s.tw.queues.size(), 1);
    const std::optional<SeriesQueues::Sample> sample = s.tw.queues.take();
    QVERIFY(sample);
    QCOMPARE(sample->v, 45.2);
    QCOMPARE(sample->p, 556.0);
    QCOMPARE(sample->a, 12.3);
    QCOMPARE(sample->energy, 12.5);
    QCOMPARE(sample->auxv, 25.1);
    QCOMPARE(sample->temp, 40.1);   // FCT2, the greater

    // The display holds only the text after "!".
    QCOMPARE(paragraphs(s.tw.pte_status_message), QStringList{" System Running"});

    // The row: stamp, the Time value in its place, the values, the error text.
    const QStringList row = s.tw.formatted_data;
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d$"))
                 .match(row.value(0))
                 .hasMatch(),
             qPrintable(row.value(0)));
    // The row is the stamp, "0915", the sixteen screen values and the error text: 19 fields in
    // all.
    QCOMPARE(row.mid(1), QStringList{"0915"} + screenValues("45.20") + QStringList{error});

    // The next screen reports stasis 0.
    s.tw.update_values(guiScreen(QStringLiteral("45.30")), error);
    QCOMPARE(s.tw.stasis_mode_status, std::optional<int>(0));
    QCOMPARE(s.tw.pb_stasis_select->styleSheet(), kStasisOff);
    QCOMPARE(s.tw.l_fc_v->text(), QStringLiteral("45.30"));
    // The first sample was taken above, so this one is the second screen's.
    QCOMPARE(s.tw.queues.size(), 1);

    // A screen without "!": only the row in progress is begun anew.
    s.tw.update_values(QStringLiteral("[2J|FC_V : 9.99 V|Tank-P: 1 Bar"), error);
    // The row in progress holds one field, while labels, queue and display keep the last full
    // screen.
    QCOMPARE(s.tw.formatted_data.size(), 1);
    QCOMPARE(s.tw.l_fc_v->text(), QStringLiteral("45.30"));
    QCOMPARE(s.tw.queues.size(), 1);
    QCOMPARE(paragraphs(s.tw.pte_status_message), QStringList{" System Running"});
}

void TestCsvWindow::fullQueuesTakeNoSample()
{
    ConsoleSession s;
    s.tw.timer->stop();
    // Fills the queue to capacity, 10 as the size check shows.
    for (int i = 0; i < SeriesQueues::Capacity; ++i)
        QVERIFY(s.tw.queues.tryPut({double(i), 0, 0, 0, 0, 0}));
    QCOMPARE(s.tw.queues.size(), 10);

    // On the GUI thread the parser must not wait for the plot timer (which
    // runs on this thread).
    {
        // Fails the test if the parser has not returned within 30 s.
        HangGuard guard("the parser on the GUI thread", 30000);
        s.tw.update_values(guiScreen(QStringLiteral("46.50")), QString());
    }
    QCOMPARE(s.tw.l_fc_v->text(), QStringLiteral("46.50"));
    // The new screen's sample is dropped, yet its labels are still applied.
    QCOMPARE(s.tw.queues.size(), 10);
    for (int i = 0; i < SeriesQueues::Capacity; ++i) {
        const auto sample = s.tw.queues.take();
        QVERIFY(sample);
        QCOMPARE(sample->v, double(i));   // the old sets, none of the new screen
    }
    // After the ten old samples the queue is empty.
    QVERIFY(!s.tw.queues.take());
}

void TestCsvWindow::rowReadBack()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.chosenCsv = s.csvPath(QStringLiteral("run"));
    s.tw.save();
    QCOMPARE(s.tw.file_save.load(), 1);

    // The latest read's error text, with a comma and a quote.
    const QString error = QStringLiteral("Error: E7, \"low\" H2");
    // With no second argument, update_values takes the remark from error_data; the second call
    // passes an empty one explicitly.
    s.tw.error_data = error;
    s.tw.update_values(guiScreen(QStringLiteral("47.25")));
    s.tw.update_values(guiScreen(QStringLiteral("47.26")), QString());   // empty remark

    const QByteArray bytes = fileBytes(s.csvPath(QStringLiteral("run.csv")));
    QVERIFY(bytes.startsWith(kHeader));
    // The remark is quoted and its inner quotes doubled, as CSV needs for a field holding a comma
    // or a quote.
    QVERIFY(bytes.contains(",\"Error: E7, \"\"low\"\" H2\"\r\n"));
    QVERIFY(bytes.endsWith(",40,\r\n"));   // an empty remark: the line ends in a comma

    QList<QStringList> records;
    READ_RECORDS(s.csvPath(QStringLiteral("run.csv")), records);
    QCOMPARE(records.size(), 3);
    // Remark is the 18th column, index 17.
    const int remark = records.at(0).indexOf(QStringLiteral("Remark"));
    QCOMPARE(remark, 17);
    QCOMPARE(records.at(1).size(), 18);
    QCOMPARE(records.at(1).at(remark), error);
    QCOMPARE(records.at(1).mid(1, 16), screenValues("47.25"));
    QCOMPARE(records.at(2).size(), 18);
    QCOMPARE(records.at(2).at(remark), QString());
    QCOMPARE(records.at(2), s.tw.formatted_data);   // the last screen's row, read back whole
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d$"))
                .match(records.at(1).at(0))
                .hasMatch());
}

// --- the firmware-version request ------------------------------------------------

void TestCsvWindow::createFileName_data()
{
    QTest::addColumn<QString>("port");         // "open", "closed" or "none"
    QTest::addColumn<QByteArray>("verAnswer");
    QTest::addColumn<QString>("preset");       // "": the name is not set beforehand
    QTest::addColumn<QString>("name");         // "": not set afterwards
    QTest::addColumn<QString>("caption");      // "": unchanged

    // VRN and DRU names set both the name and the caption, another model only the name; the last
    // row shows "/" dropped, so "../../etc/x" becomes "....etcx".
    QTest::newRow("VRN firmware") << "open" << QByteArray("\r\nFirmware version: VRN-1.0\r\n") << ""
                                  << "VRN-1.0" << "ZELVORN VIRNO";
    QTest::newRow("firmware after a status line")
        << "open" << QByteArray("Status: ok\r\nFirmware version: VRN-1.0\r\n") << "run" << "VRN-1.0"
        << "ZELVORN VIRNO";
    QTest::newRow("DRU firmware") << "open" << QByteArray("\r\nFirmware version: DRU-2.3\r\n") << ""
                                  << "DRU-2.3" << "ZELVORN DRUMEL";
    QTest::newRow("unknown model: name only")
        << "open" << QByteArray("\r\nFirmware version: XYZ-9\r\n") << "" << "XYZ-9" << "";
    QTest::newRow("no Firmware version, name not set")
        << "open" << QByteArray("Unknown command\r\n") << "" << "" << "";
    // A reply without a firmware line, or no reply, keeps a preset name; the words without a colon
    // after them, a closed port or no port at all reset it to "default".
    QTest::newRow("no Firmware version, name kept")
        << "open" << QByteArray("Unknown command\r\n") << "run" << "run" << "";
    QTest::newRow("no answer, name kept") << "open" << QByteArray() << "run" << "run" << "";
    QTest::newRow("Firmware version without a colon")
        << "open" << QByteArray("Firmware version unknown\r\n") << "run" << "default" << "";
    QTest::newRow("colon only before Firmware version")
        << "open" << QByteArray("Status: ok\r\nFirmware version VRN-1.0\r\n") << "run" << "default"
        << "";
    QTest::newRow("closed port") << "closed" << QByteArray() << "run" << "default" << "";
    QTest::newRow("no port ever opened") << "none" << QByteArray() << "run" << "default" << "";
    // A name from the controller never leads outside the log's folder.
    QTest::newRow("firmware name with a path")
        << "open" << QByteArray("\r\nFirmware version: ../../etc/x\r\n") << "" << "....etcx" << "";
}

void TestCsvWindow::createFileName()
{
    QFETCH(QString, port);
    QFETCH(QByteArray, verAnswer);
    QFETCH(QString, preset);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    if (port != QLatin1String("none")) {
        QVERIFY(s.tw.serial_configure(s.controller.portName(), QStringLiteral("57600")));
        answer(s, verAnswer);
        // Closed after opening, so the port has been open once but is not open now.
        if (port == QLatin1String("closed"))
            s.tw.ser.close();
    }
    // The name is set in the log object directly, before the request.
    if (!preset.isEmpty())
        s.tw.csv_log.set_file_name(preset);
    const QString captionBefore = s.tw.l_caption->text();

    s.tw.create_file_name();

    QCOMPARE(nameText(s.tw.file_name()), name.isEmpty() ? QStringLiteral("<unset>") : name);
    QCOMPARE(s.tw.l_caption->text(), caption.isEmpty() ? captionBefore : caption);
    // Only an open port receives the request.
    if (port == QLatin1String("open"))
        QCOMPARE(s.controller.received(), QByteArray("ver\r"));
    else
        QCOMPARE(s.controller.received(), QByteArray());
}

// --- the values request ----------------------------------------------------------

void TestCsvWindow::valuesRequest_data()
{
    QTest::addColumn<QByteArray>("valuesAnswer");
    QTest::addColumn<QStringList>("rows");   // FC_V of each row written, in order
    QTest::addColumn<int>("on");             // sig_update_image_on emitted
    QTest::addColumn<int>("off");            // sig_update_image_off emitted

    // Each row gives the reply to "values", the FC_V of every row it must log, and how many on and
    // off background signals it must cause.
    QTest::newRow("example screen") << ConsoleSession::screen("45.20") << QStringList{"45.20"} << 0 << 0;
    QTest::newRow("two screens") << ConsoleSession::screen("46.00") + ConsoleSession::screen("47.00")
                                 << QStringList{"46.00", "47.00"} << 0 << 0;
    QTest::newRow("Entering to Starting phase...")
        << QByteArray("Entering to Starting phase...\r\n") + ConsoleSession::screen("48.00")
        << QStringList{"48.00"} << 1 << 0;
    QTest::newRow("System Off before the screen")
        << QByteArray("System Off\r\n") + ConsoleSession::screen("49.00") << QStringList{"49.00"} << 0
        << 1;
    // Without the dots the message is not taken as the starting phase.
    QTest::newRow("Entering to Starting phase without the dots")
        << QByteArray("Entering to Starting phase\r\n") + ConsoleSession::screen("50.00")
        << QStringList{"50.00"} << 0 << 0;
    // Both phase messages in one reply give one signal of each kind and no row.
    QTest::newRow("both phase messages")
        << QByteArray("Entering to Starting phase...\r\nSystem Off\r\n") << QStringList{} << 1 << 1;
    QTest::newRow("empty answer") << QByteArray() << QStringList{} << 0 << 0;
}

void TestCsvWindow::valuesRequest()
{
    QFETCH(QByteArray, valuesAnswer);
    QFETCH(QStringList, rows);
    QFETCH(int, on);
    QFETCH(int, off);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    // Stopped so that the queue size counts the screens parsed.
    s.tw.timer->stop();
    // Logging on before any port: the firmware request fails, "run" is chosen.
    s.chosenCsv = s.csvPath(QStringLiteral("run"));
    // No port yet, so the firmware request cannot be sent and the log is named from the choice.
    s.tw.save();
    QCOMPARE(s.tw.file_save.load(), 1);
    QVERIFY(s.tw.serial_configure(s.controller.portName(), QStringLiteral("57600")));
    // "ver" goes unanswered; "values" gets this row's reply.
    answer(s, QByteArray(), valuesAnswer);

    const QString labelBefore = s.tw.l_fc_v->text();
    const QStringList displayBefore = paragraphs(s.tw.pte_status_message);
    const QString backgroundBefore = s.tw.pte_status_message->styleSheet();
    QSignalSpy imageOn(&s.tw, &TestWindow::sig_update_image_on);
    QSignalSpy imageOff(&s.tw, &TestWindow::sig_update_image_off);

    // Sends "values" and handles whatever comes back.
    s.tw.file_save_process();

    QCOMPARE(s.controller.received(), QByteArray("values\r"));
    QCOMPARE(imageOn.size(), on);
    QCOMPARE(imageOff.size(), off);
    // One sample per screen in the reply.
    QCOMPARE(s.tw.queues.size(), rows.size());
    QCOMPARE(s.tw.l_fc_v->text(), rows.isEmpty() ? labelBefore : rows.last());
    if (rows.isEmpty()) {
        QCOMPARE(paragraphs(s.tw.pte_status_message), displayBefore);
    } else {
        QCOMPARE(s.tw.l_tank_p->text(), QStringLiteral("150"));
        QCOMPARE(paragraphs(s.tw.pte_status_message).value(0), QStringLiteral(" System Running"));
    }
    // When both phase messages came, off was applied last and its background shows.
    if (off > 0)
        QVERIFY(s.tw.pte_status_message->styleSheet().contains(QLatin1String("background_off")));
    else if (on > 0)
        QVERIFY(s.tw.pte_status_message->styleSheet().contains(QLatin1String("background_on")));
    else
        QCOMPARE(s.tw.pte_status_message->styleSheet(), backgroundBefore);

    QList<QStringList> records;
    READ_RECORDS(s.csvPath(QStringLiteral("run.csv")), records);
    // The header, then one row per screen in the reply's order.
    QCOMPARE(column(records, 1), QStringList{"FC_V (V)"} + rows);
    for (int i = 1; i < records.size(); ++i)
        QCOMPARE(records.at(i).size(), 18);
}

void TestCsvWindow::valuesRequestWithoutPort()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.tw.timer->stop();
    QSignalSpy imageOn(&s.tw, &TestWindow::sig_update_image_on);
    QSignalSpy imageOff(&s.tw, &TestWindow::sig_update_image_off);
    const QString label = s.tw.l_fc_v->text();

    s.tw.file_save_process();   // no port: the write fails, nothing else happens
    QVERIFY(s.tw.serial_configure(s.controller.portName(), QStringLiteral("57600")));
    answer(s, QByteArray(), ConsoleSession::screen("51.00"));
    // Closed after opening, so the second call meets a port that was open once.
    s.tw.ser.close();
    s.tw.file_save_process();   // closed port: likewise

    QCOMPARE(s.tw.l_fc_v->text(), label);
    QCOMPARE(s.tw.queues.size(), 0);
    QCOMPARE(imageOn.size(), 0);
    QCOMPARE(imageOff.size(), 0);
    // Neither call sent "values".
    QCOMPARE(s.controller.received(), QByteArray());
}

QTEST_MAIN(TestCsvWindow)
#include "tst_csv_window.moc"
