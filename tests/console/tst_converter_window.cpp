// The PRO edition's DC/DC converter link and the status display's two
// backgrounds on the real console window: the controller and the converter
// are each played on a pseudo-terminal.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "support/console_session.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Relative paths, so they resolve against the working directory that WorkingDir moves into a
// temporary folder and never touch the repository's pictures.
const QString kOnFile = QStringLiteral("Resource/status_display_background_on.png");
const QString kOffFile = QStringLiteral("Resource/status_display_background_off.png");
// The exact sheets the status display must carry after a choice; they are compared whole, so any
// change in spacing or colour text fails the comparison.
const QString kOnSheet = QStringLiteral(
    "border-image: url(Resource/status_display_background_on.png);background-color: rgb(30, 30,30);");
const QString kOffSheet = QStringLiteral(
    "border-image: url(Resource/status_display_background_off.png);background-color: rgb(30, 30,30);");
// Bytes put into a background file before a choice; they differ from every picture pngOf makes, so
// reading the file afterwards shows whether the choice replaced it.
const QByteArray kOldPicture = QByteArrayLiteral("\x89PNG the picture chosen last time\r\n\0");

// A missing or unreadable file reads as an empty array, so it compares equal to an empty file.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening with WriteOnly truncates an existing file; the result is true only when the open
// succeeded and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A solid 64 by 48 image encoded as PNG in memory; red and blue give different bytes, so a file's
// contents tell which picture was copied into it, and the colour can be found again in a
// screenshot.
QByteArray pngOf(QColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What `f` writes to standard output (file descriptor 1).
QByteArray capturedStdout(const std::function<void()> &f)
{
    // The output goes to a temporary file that takes the place of descriptor 1 while f runs; if
    // that file cannot be opened, the marker text returned makes any comparison with an empty
    // result fail.
    QTemporaryFile file;
    if (!file.open())
        return QByteArrayLiteral("(no capture file)");
    // Both the C++ and the C stream buffers are flushed first, so text written before the capture
    // cannot land in the file.
    std::cout.flush();
    std::fflush(stdout);
    // A copy of the real standard output, kept so that descriptor 1 can be put back afterwards.
    const int saved = ::dup(1);
    ::dup2(file.handle(), 1);
    f();
    // Flushed again before restoring, so text that f left in the buffers goes into the file
    // instead of reaching the real output later.
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    // Writes through descriptor 1 moved the shared file offset to the end; rewinding lets readAll
    // return everything from the start.
    file.seek(0);
    return file.readAll();
}

// The working directory for one test: a folder of its own, so that the
// repository's own pictures are never written.
class WorkingDir
{
public:
    // The current directory is recorded before the change so the destructor can return to it; ok()
    // stays false when the folder cannot be entered.
    explicit WorkingDir(const QString &path)
        : m_home(QDir::currentPath())
    {
        m_ok = QDir::setCurrent(path);
    }
    // Runs even when a QVERIFY returns early; declared after the QTemporaryDir it enters, it is
    // destroyed first, so the process leaves the folder before the folder is removed.
    ~WorkingDir() { QDir::setCurrent(m_home); }
    bool ok() const { return m_ok; }

private:
    QString m_home;
    bool m_ok = false;
};

// Opens a FIFO's writing end and closes it again after `ms`, unless
// cancelled: a reader stuck in opening it then gets an empty file instead of
// hanging the test.
class FifoUnblocker
{
public:
    // The thread waits up to ms for cancellation; wait_for with a predicate returns true only when
    // cancelled, and otherwise the write end is opened without blocking and closed at once. A
    // nonblocking write-only open of a FIFO fails while no reader holds it, so the open only has
    // an effect when a reader is waiting, which then sees end of file.
    FifoUnblocker(const QString &path, int ms)
        : m_thread([this, path = QFile::encodeName(path), ms] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancelled; }))
                  return;
              const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    // The flag is set under the mutex, then the thread is woken and joined; if the timed open has
    // already happened, join only waits for the thread to end.
    ~FifoUnblocker()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_cancelled = false;
    // Declared last: members are initialised in declaration order, so the mutex, the condition and
    // the flag exist before the thread starts using them.
    std::thread m_thread;
};

// The colour shown well inside the status display, away from its text.
QRgb displayColour(TestWindow &tw)
{
    // The widget is rendered into an image and sampled at three quarters of its width and height,
    // e.g. at (150, 75) on a 200 by 100 display.
    const QImage shot = tw.pte_status_message->grab().toImage();
    return shot.pixel(shot.width() * 3 / 4, shot.height() * 3 / 4);
}

// Each channel must lie within 15 of the colour's, e.g. rgb(250, 6, 3) counts as red.
bool isColour(QRgb rgb, QColor colour)
{
    return qAbs(qRed(rgb) - colour.red()) < 16 && qAbs(qGreen(rgb) - colour.green()) < 16
           && qAbs(qBlue(rgb) - colour.blue()) < 16;
}

// The texts of the three converter labels: volts, amps and watts.
struct Readings
{
    QString v, a, w;
    bool operator==(const Readings &o) const { return v == o.v && a == o.a && w == o.w; }
};

// Found by QTest when a QCOMPARE of two Readings fails, so the message shows both as "v / a / w";
// QTest::toString returns a heap copy that QTest frees.
char *toString(const Readings &r)
{
    return QTest::toString(QStringLiteral("%1 / %2 / %3").arg(r.v, r.a, r.w));
}

// What the labels show when a converter read yields no reading, as the steps table below expects.
const Readings kPlaceholders{QStringLiteral("xx.xx"), QStringLiteral("xx.xx"), QStringLiteral("xxxx.xx")};

} // namespace

class TestConverterWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void converterReadingsAndPlaceholders();
    void converterPortThatCannotOpenHalts();

    void choosingBackground_data();
    void choosingBackground();
    void failedChoiceChangesNothing_data();
    void failedChoiceChangesNothing();
    void phaseMessagesInOrder_data();
    void phaseMessagesInOrder();

private:
    // Made by the first phaseMessagesInOrder row and kept, so later rows meet a console that is
    // already polling.
    std::unique_ptr<ConsoleSession> m_polling;   // shared by the phase message rows
};

void TestConverterWindow::cleanupTestCase()
{
    // Releases the shared session, and with it its polling, after the last row.
    m_polling.reset();
}

// --- Converter link --------------------------------------------------------

void TestConverterWindow::converterReadingsAndPlaceholders()
{
    // Two pseudo-terminals: the session's controller and a second one that plays the converter.
    ConsoleSession s;
    ControllerFixture converter;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    QVERIFY2(converter.isValid(), qPrintable(converter.errorString()));
    TestWindow &tw = s.tw;
    s.answerVerAndValues();
    // The save dialog's answer; logging then goes to pro.csv in the session folder, which is read
    // further down.
    s.chosenCsv = s.csvPath(QStringLiteral("pro"));
    tw.pro();
    tw.cb_com_port_k71->clear();
    tw.cb_com_port_k71->addItem(converter.portName());
    // The two ports must differ, or converter text could be read as controller text.
    QVERIFY(tw.cb_com_port->currentText() != tw.cb_com_port_k71->currentText());

    tw.start();
    QVERIFY(tw.polling_thread_running());
    // Starting the PRO console switched logging on with the chosen file.
    QCOMPARE(tw.file_save.load(), 1);

    // Every converter read sets the three labels; a mark on them shows when
    // the next read has been applied.
    Readings read;
    // Each label gets a mark first, so a stale text cannot pass for a new read; only the volts
    // label is watched, and all three are read once it changes or after 20 s, when false is
    // returned.
    auto nextRead = [&] {
        const QString mark = QStringLiteral("-");
        tw.l_dcdcv->setText(mark);
        tw.l_dcdca->setText(mark);
        tw.l_dcdcw->setText(mark);
        const bool applied = ConsoleSession::spinUntil([&] { return tw.l_dcdcv->text() != mark; }, 20000);
        read = Readings{tw.l_dcdcv->text(), tw.l_dcdca->text(), tw.l_dcdcw->text()};
        return applied;
    };
    const Readings first{QStringLiteral("48.12"), QStringLiteral("3.50"), QStringLiteral("168.4")};
    const Readings second{QStringLiteral("47.50"), QStringLiteral("2.25"), QStringLiteral("106.9")};

    // Failed, good, failed, failed, good, failed: each text is sent before
    // the pass that reads it.
    struct Step
    {
        QByteArray text;   // sent before the read ("" none)
        Readings shown;
    };
    // Traced: the first failure, with no earlier reading, shows placeholders; one failure after a
    // good read keeps that read; a second failure in a row shows placeholders again.
    const Step steps[] = {
        {"", kPlaceholders},
        {"V_out: 48.12 V\r\nI_out: 3.50 A\r\nP_out: 168.4 W\r\n", first},
        {"", first},
        {"", kPlaceholders},
        {"V_out: 47.50 V\r\nI_out: 2.25 A\r\nP_out: 106.9 W\r\n", second},
        {"", second},
    };
    int n = 0;
    for (const Step &step : steps) {
        ++n;
        if (!step.text.isEmpty())
            QVERIFY(converter.send(step.text));
        QVERIFY2(nextRead(), qPrintable(QStringLiteral("read %1: none applied within 20 s").arg(n)));
        // Names the step before QCOMPARE ends the test.
        if (!(read == step.shown))
            qWarning("read %d shows other readings", n);
        QCOMPARE(read, step.shown);
    }

    // The next screen's row carries the reading before the controller's own
    // converter value, which its label shows. The labels are sampled right
    // after each call the polling thread hands to the GUI thread (queued
    // after the console's own slot): a converter read applied in the same
    // round of events cannot hide the screen's value.
    std::optional<QString> dcdcvWithScreen;
    // The connection lives only as long as sampler, so it ends with this test.
    QObject sampler;
    connect(&tw, &TestWindow::sig_gui_call, &sampler, [&] {
        // Only the first time the screen's FC_V is on show is the volts label sampled.
        if (!dcdcvWithScreen && tw.l_fc_v->text() == QLatin1String("41.41"))
            dcdcvWithScreen = tw.l_dcdcv->text();
    }, Qt::QueuedConnection);
    QByteArray screen = ConsoleSession::screen("41.41");
    // The screen gains a dcdcv field of 47.0, the controller's own converter value.
    screen.replace("Number_of_Cell: 40|", "Number_of_Cell: 40|dcdcv: 47.0 V|");
    QVERIFY(s.controller.send(screen));
    QStringList row;
    const bool logged = ConsoleSession::spinUntil(
        [&] {
            // The file is read again on each spin; the last record with 41.41 in its FC_V column
            // is kept.
            for (const QStringList &r : csvRecords(s.csvPath(QStringLiteral("pro.csv")))) {
                if (r.value(1) == QLatin1String("41.41"))
                    row = r;
            }
            return !row.isEmpty() && dcdcvWithScreen;
        },
        20000);
    QVERIFY2(logged, qPrintable(QStringLiteral("row: %1; FC_V shown: %2")
                                    .arg(row.join(QLatin1Char(',')), tw.l_fc_v->text())));
    QCOMPARE(*dcdcvWithScreen, QStringLiteral("47.0"));
    // Column 0 is the time stamp and columns 1 to 16 the screen's values; column 17 holds the last
    // converter read (47.50) and column 18 the screen's dcdcv (47.0).
    QCOMPARE(row.mid(1, 16), screenRowValues("41.41"));
    QCOMPARE(row.mid(17, 2), (QStringList{QStringLiteral("47.50"), QStringLiteral("47.0")}));

    // Only read, never written.
    QCOMPARE(converter.received(), QByteArray());

    // The stop closes the controller port only.
    tw.start();
    QVERIFY(!tw.polling_thread_running());
    QVERIFY(!tw.ser.is_open());
    // The converter port stays open after the stop, and read_k71 still reads it directly.
    QVERIFY(tw.ser_k71.is_open());
    QVERIFY(converter.send("V_out: 1.00 V"));
    QCOMPARE(tw.read_k71(), QStringLiteral("V_out: 1.00 V"));
    QCOMPARE(converter.received(), QByteArray());
}

void TestConverterWindow::converterPortThatCannotOpenHalts()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    TestWindow &tw = s.tw;
    // Watches the bytes waiting unread on the controller's port, so it can tell whether anything
    // read the screen sent below.
    PortInputWatch input(s.controller.portName());
    QVERIFY(input.isValid());
    s.answerVerAndValues();
    tw.pro();
    tw.cb_com_port_k71->clear();
    // A path that does not exist, so the converter port cannot open.
    tw.cb_com_port_k71->addItem(QStringLiteral("/dev/qv-no-such-converter"));
    // The reads of the start sequence, all made before its dialog.
    int startReads = -1;
    // The wrapper holds a copy of the original dialog and calls it, after recording how many
    // controller reads had begun when the dialog opened.
    const auto dialog = tw.save_file_dialog;
    tw.save_file_dialog = [&, dialog](const QString &caption, const QString &proposal, const QString &filter) {
        startReads = tw.ser.reads_begun();
        return dialog(caption, proposal, filter);
    };

    tw.start();
    const QString message = QStringLiteral("\nERROR : In-correct Communication Setting.\nEnsure COM Port \n");
    QVERIFY(ConsoleSession::spinUntil(
        [&] { return tw.pte_status_message->toPlainText().contains(message); }, 20000));

    // Halted: the polling thread ended before its first pass, so nothing
    // reads the controller or sends a typed line.
    QVERIFY(ConsoleSession::spinUntil([&] { return !tw.polling_thread_running(); }, 20000));
    // A typed line and a full screen check that after the halt nothing is written and nothing is
    // read.
    tw.te_keyboard->setPlainText(QStringLiteral("typed\n"));
    const QByteArray screen = ConsoleSession::screen("77.77");
    QVERIFY(input.send(s.controller, screen));
    QVERIFY(startSequenceTaken(s.controller));
    // No read began after the dialog, and every byte of the screen is still waiting.
    QCOMPARE(tw.ser.reads_begun(), startReads);
    QCOMPARE(input.waiting(), screen.size());
    QVERIFY(tw.l_fc_v->text() != QLatin1String("77.77"));
    // Only the start sequence reached the controller; the typed line was not sent.
    QCOMPARE(s.controller.received(), kStartSequence);
    // The console still counts as running: read_continue stays set and the controller port open,
    // so quit and the light buttons stay disabled until the stop.
    QVERIFY(tw.read_continue.load());
    QVERIFY(tw.ser.is_open());
    QVERIFY(!tw.ser_k71.is_open());
    QVERIFY(!tw.pb_quit->isEnabled());
    QVERIFY(!tw.pb_light_on->isEnabled());

    // The start/stop button stops the console as usual.
    tw.start();
    QVERIFY(!tw.ser.is_open());
    QVERIFY(!tw.read_continue.load());
    QVERIFY(!tw.polling_thread_running());
    QVERIFY(tw.pb_quit->isEnabled());
    QVERIFY(tw.pb_light_on->isEnabled());
    QVERIFY(tw.pb_light_off->isEnabled());
    // The start/stop button's sheet returns to the grey of a stopped console.
    QVERIFY(tw.pb_start_stop->styleSheet().contains(QLatin1String("rgb(40, 40, 40)")));
    QCOMPARE(s.controller.received(), kStartSequence);
}

// --- Status-display backgrounds -------------------------------------------

void TestConverterWindow::choosingBackground_data()
{
    // One row per phase: true chooses the running background, false the standby one.
    QTest::addColumn<bool>("on");
    QTest::newRow("running phase") << true;
    QTest::newRow("standby phase") << false;
}

void TestConverterWindow::choosingBackground()
{
    QFETCH(bool, on);
    const QString target = on ? kOnFile : kOffFile;

    QTemporaryDir work;
    QVERIFY(work.isValid());
    // The folder is entered before any file is made, so every relative path below lands in it.
    WorkingDir cwd(work.path());
    QVERIFY(cwd.ok());
    QVERIFY(QDir().mkpath(QStringLiteral("Resource")));
    QVERIFY(QDir().mkpath(QStringLiteral("pictures")));
    // The target already holds a picture, which the choice must replace.
    QVERIFY(writeFile(target, kOldPicture));
    const QByteArray red = pngOf(Qt::red);
    const QByteArray blue = pngOf(Qt::blue);
    QVERIFY(writeFile(QStringLiteral("pictures/red.png"), red));
    // Blue is written, and later chosen, by absolute path, red by relative path, so both forms of
    // a chosen path are covered.
    QVERIFY(writeFile(work.filePath(QStringLiteral("pictures/blue.png")), blue));

    Console c;
    TestWindow &tw = c.tw;
    QString chosen;
    QStringList asked;
    // Takes the file dialog's place: records the caption and folder it was asked with and returns
    // chosen.
    tw.open_file_dialog = [&](const QString &caption, const QString &folder) {
        asked << caption << folder;
        return chosen;
    };
    // Shown so that grab renders the laid-out display with its background.
    c.window.show();

    chosen = QStringLiteral("pictures/red.png");
    // A successful choice prints nothing.
    QByteArray out = capturedStdout([&] { (on ? tw.pb_light_on : tw.pb_light_off)->click(); });
    QCOMPARE(out, QByteArray());
    const QStringList dialog = on ? QStringList{QStringLiteral("Select Running phase Background Image"),
                                                QStringLiteral("Light ON")}
                                  : QStringList{QStringLiteral("Select Standby phase Background Image"),
                                                QStringLiteral("Light OFF")};
    // The dialog is asked with the phase's caption and its "Light ON" or "Light OFF" folder.
    QCOMPARE(asked, dialog);
    QCOMPARE(contents(target), red);
    QCOMPARE(tw.pte_status_message->styleSheet(), on ? kOnSheet : kOffSheet);
    // On failure the message gives the sampled colour in hex.
    QVERIFY2(isColour(displayColour(tw), Qt::red), qPrintable(QString::number(displayColour(tw), 16)));

    // Another picture for the phase on show replaces it at once.
    chosen = work.filePath(QStringLiteral("pictures/blue.png"));
    out = capturedStdout([&] { (on ? tw.pb_light_on : tw.pb_light_off)->click(); });
    QCOMPARE(out, QByteArray());
    QCOMPARE(contents(target), blue);
    QCOMPARE(tw.pte_status_message->styleSheet(), on ? kOnSheet : kOffSheet);
    QVERIFY2(isColour(displayColour(tw), Qt::blue), qPrintable(QString::number(displayColour(tw), 16)));

    // Nothing left beside it; the other phase's file was not made.
    QCOMPARE(QDir(QStringLiteral("Resource")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QFileInfo(target).fileName()});
    // The source picture is copied, not moved or changed.
    QCOMPARE(contents(QStringLiteral("pictures/red.png")), red);
}

void TestConverterWindow::failedChoiceChangesNothing_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("chosen");   // relative to the working directory; "" cancels
    QTest::addColumn<bool>("resourceFolder");

    // The ways a choice must fail: a cancel, a path that resolves to the target itself, a link to
    // the background being replaced, a FIFO, and a missing Resource folder.
    QTest::newRow("cancelled") << false << QString() << true;
    QTest::newRow("the background itself") << true << QStringLiteral("./Resource/../Resource/status_display_background_on.png") << true;
    QTest::newRow("the background through a link") << false << QStringLiteral("pictures/link.png") << true;
    QTest::newRow("a FIFO") << true << QStringLiteral("pictures/pipe.png") << true;
    QTest::newRow("no Resource folder") << false << QStringLiteral("pictures/red.png") << false;
}

void TestConverterWindow::failedChoiceChangesNothing()
{
    QFETCH(bool, on);
    QFETCH(QString, chosen);
    QFETCH(bool, resourceFolder);
    const QString target = on ? kOnFile : kOffFile;

    QTemporaryDir work;
    QVERIFY(work.isValid());
    WorkingDir cwd(work.path());
    QVERIFY(cwd.ok());
    QVERIFY(QDir().mkpath(QStringLiteral("pictures")));
    QVERIFY(writeFile(QStringLiteral("pictures/red.png"), pngOf(Qt::red)));
    // The FIFO exists in every row, but only the "a FIFO" row chooses it.
    QVERIFY(::mkfifo("pictures/pipe.png", 0600) == 0);
    if (resourceFolder) {
        QVERIFY(QDir().mkpath(QStringLiteral("Resource")));
        // The two backgrounds differ by a suffix, so copying one onto the other would change the
        // target.
        QVERIFY(writeFile(kOnFile, kOldPicture + "on"));
        QVERIFY(writeFile(kOffFile, kOldPicture + "off"));
        // The link reaches Resource/status_display_background_off.png from pictures through "../";
        // the row that chooses it is the standby phase, whose target is that very file.
        QVERIFY(QFile::link(QStringLiteral("../") + kOffFile, QStringLiteral("pictures/link.png")));
    }
    const QByteArray before = contents(target);

    Console c;
    TestWindow &tw = c.tw;
    tw.open_file_dialog = [&](const QString &, const QString &) { return chosen; };
    // The other phase's background on show.
    if (on)
        tw.update_image_off();
    else
        tw.update_image_on();
    // The other phase's background is on show; a failed choice must leave this sheet as it stands.
    const QString sheet = tw.pte_status_message->styleSheet();

    QByteArray out;
    {
        // Bounds a blocked FIFO open to 5 s; the scope ends right after the click, so the
        // destructor cancels and joins before the temporary folder goes.
        FifoUnblocker unblocker(work.filePath(QStringLiteral("pictures/pipe.png")), 5000);
        out = capturedStdout([&] { (on ? tw.pb_light_on : tw.pb_light_off)->click(); });
    }

    // Every failure prints exactly one line of this form and nothing more.
    QVERIFY2(out.startsWith("Oops!, ") && out.endsWith(", occured  0\n") && out.count('\n') == 1,
             out.constData());
    QCOMPARE(tw.pte_status_message->styleSheet(), sheet);
    if (resourceFolder) {
        QCOMPARE(contents(target), before);
        // Both backgrounds are still there and nothing else beside them.
        QCOMPARE(QDir(QStringLiteral("Resource")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    } else {
        // A failed choice does not create the folder.
        QVERIFY(!QFileInfo::exists(QStringLiteral("Resource")));
    }
}

void TestConverterWindow::phaseMessagesInOrder_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QStringList>("applied");

    // Each phase message begins with a clear-screen sequence; the rows cover both orders across
    // two pieces and within one.
    QTest::newRow("starting, then off in a later piece")
        << QByteArray("\x1b[2JEntering to Starting phase...\r\n\x1b[2JSystem Off\r\n")
        << QStringList{"on", "off"};
    QTest::newRow("off, then starting in a later piece")
        << QByteArray("\x1b[2JSystem Off\r\n\x1b[2JEntering to Starting phase...\r\n")
        << QStringList{"off", "on"};
    // Within a single piece the messages are applied starting first, then off, whatever order the
    // text has.
    QTest::newRow("one piece, starting first")
        << QByteArray("\x1b[2JEntering to Starting phase... System Off\r\n") << QStringList{"on", "off"};
    QTest::newRow("one piece, off first")
        << QByteArray("\x1b[2JSystem Off. Entering to Starting phase\r\n") << QStringList{"on", "off"};
}

void TestConverterWindow::phaseMessagesInOrder()
{
    QFETCH(QByteArray, read);
    QFETCH(QStringList, applied);

    // The first row creates and starts the shared session; later rows reuse its polling thread.
    if (!m_polling) {
        m_polling = std::make_unique<ConsoleSession>();
        QVERIFY2(m_polling->controller.isValid(), qPrintable(m_polling->controller.errorString()));
        m_polling->answerVerAndValues();
        m_polling->tw.start();
    }
    ConsoleSession &s = *m_polling;
    TestWindow &tw = s.tw;
    QVERIFY(tw.polling_thread_running());

    // The backgrounds in the order they are applied on the GUI thread.
    QStringList seen;
    // The lambdas capture this row's locals; tying them to context disconnects them when the row
    // ends, so a later row's emissions cannot reach a list that no longer exists.
    QObject context;
    connect(&tw, &TestWindow::sig_update_image_on, &context, [&] { seen << QStringLiteral("on"); });
    connect(&tw, &TestWindow::sig_update_image_off, &context, [&] { seen << QStringLiteral("off"); });

    QVERIFY(s.controller.send(read));
    // Waits for as many backgrounds as expected, then spins 800 ms more so any extra one would be
    // seen.
    QVERIFY(ConsoleSession::spinUntil([&] { return seen.size() >= applied.size(); }, 20000));
    ConsoleSession::spin(800);
    QCOMPARE(seen, applied);
    // The sheet left is that of the last background applied.
    QCOMPARE(tw.pte_status_message->styleSheet(), applied.last() == QLatin1String("on") ? kOnSheet : kOffSheet);
}

QTEST_MAIN(TestConverterWindow)
#include "tst_converter_window.moc"
