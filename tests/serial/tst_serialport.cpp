// QV_THREADED_TEST
// The serial port and the controller link's line discipline, against a
// pseudo-terminal that plays the controller.

#include "controller_fixture.h"
#include "support/hang_guard.h"
#include "support/port_input_watch.h"
#include "serial/controller_link.h"
#include "serial/serialport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// Tests drive a ControllerLink and the raw SerialPort against a ControllerFixture pseudo-terminal;
// tests that feed input for the link to read send it through a PortInputWatch.
class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void decoder_data();
    void decoder();
    void trim_data();
    void trim();

    void commandBytesAndPacing_data();
    void commandBytesAndPacing();
    void loneSurrogateEndsCommand();
    void readTakesWhatWasWaiting();
    void readTrims_data();
    void readTrims();
    void characterCutAcrossReads();
    void invalidBytesFailRead_data();
    void invalidBytesFailRead();
    void pendingInputDiscardedAtOpen();
    void hangUpFailsReadsAndWrites();
    void secondOpenFails();
    void badPortsFailToOpen_data();
    void badPortsFailToOpen();
    void closedOrMissingPort();
    void concurrentCommandsNeverInterleave();
    void readDuringCommandPauses();
    void fixtureAnswersCommands();

private:
    void openLink(ControllerLink &link, const ControllerFixture &fixture);
};

// Shared setup: it fails the test unless the fixture made its pseudo-terminal and the link
// configures it at 57600 baud, given as text, and ends up open.
void TestSerialPort::openLink(ControllerLink &link, const ControllerFixture &fixture)
{
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    QString error;
    QVERIFY2(link.serial_configure(fixture.portName(), QStringLiteral("57600"), &error),
             qPrintable(error));
    QVERIFY(link.is_open());
}

// --- decoding and trimming -------------------------------------------------

void TestSerialPort::decoder_data()
{
    // Chunks go to one decoder in turn. At failingChunk the decode must fail with a message naming
    // UTF-8, and the loop stops there. A failing chunk adds none of its text: "ok" then "ab\xFF"
    // leaves only "ok".
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<int>("failingChunk");   // -1: all decode
    QTest::addColumn<QString>("expected");   // text decoded from the good chunks

    const QString smile = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("ascii") << QByteArrayList{"abc"} << -1 << "abc";
    QTest::newRow("nul byte") << QByteArrayList{QByteArray("a\0b", 3)} << -1 << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("multi-byte whole") << QByteArrayList{"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"} << -1
                                      << (QString::fromUtf8("\xC3\xA9\xE2\x82\xAC") + smile);
    QTest::newRow("largest code point") << QByteArrayList{"\xF4\x8F\xBF\xBF"} << -1
                                        << QString::fromUcs4(U"\U0010FFFF");
    // A character's bytes split over chunks are held back and joined when the rest arrives, even
    // across an empty chunk.
    QTest::newRow("2-byte cut") << QByteArrayList{"a\xC3", "\xA9" "b"} << -1 << QString::fromUtf8("a\xC3\xA9" "b");
    QTest::newRow("4-byte cut twice") << QByteArrayList{"\xF0\x9F", "\x98", "\x80!"} << -1 << (smile + "!");
    QTest::newRow("cut, empty chunk, rest") << QByteArrayList{"\xE2", "", "\x82\xAC"} << -1
                                            << QString::fromUtf8("\xE2\x82\xAC");
    QTest::newRow("invalid start byte") << QByteArrayList{"ok", "ab\xFF"} << 1 << "ok";
    QTest::newRow("stray continuation") << QByteArrayList{"x\x80y"} << 0 << "";
    // Overlong forms, surrogates, code points above U+10FFFF and lead bytes from F5 upward each
    // fail the whole chunk.
    QTest::newRow("overlong 2-byte") << QByteArrayList{"\xC0\xAF"} << 0 << "";
    QTest::newRow("overlong 3-byte") << QByteArrayList{"\xE0\x80\xAF"} << 0 << "";
    QTest::newRow("overlong 4-byte") << QByteArrayList{"\xF0\x80\x80\xAF"} << 0 << "";
    QTest::newRow("surrogate") << QByteArrayList{"\xED\xA0\x80"} << 0 << "";
    QTest::newRow("above U+10FFFF") << QByteArrayList{"\xF4\x90\x80\x80"} << 0 << "";
    QTest::newRow("F5 lead byte") << QByteArrayList{"\xF5\x80\x80\x80"} << 0 << "";
    // Two held bytes followed by a byte that is no continuation fail the second chunk, and the
    // held E2 82 is dropped with it.
    QTest::newRow("cut then no continuation") << QByteArrayList{"a\xE2\x82", "A"} << 1 << "a";
    QTest::newRow("surrogate across cut") << QByteArrayList{"\xED", "\xA0\x80"} << 1 << "";
}

void TestSerialPort::decoder()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(int, failingChunk);
    QFETCH(QString, expected);

    Utf8StreamDecoder decoder;
    QString text;
    for (int i = 0; i < chunks.size(); ++i) {
        QString error;
        const bool ok = decoder.decode(chunks.at(i), &text, &error);
        if (i == failingChunk) {
            QVERIFY(!ok);
            QVERIFY2(error.contains(QLatin1String("UTF-8")), qPrintable(error));
            break;
        }
        QVERIFY2(ok, qPrintable(error));
    }
    QCOMPARE(text, expected);
    // After a clean run no byte may be held, so no passing row ends mid-character.
    if (failingChunk < 0)
        QCOMPARE(decoder.pendingBytes(), 0);

    // Nothing of a failed chunk lingers into the next one.
    QString after;
    // A failure must clear any held bytes: after "cut then no continuation", a leftover E2 82
    // would make this call fail. The error pointer is null here, and decode must still succeed.
    QVERIFY(decoder.decode("z", &after, nullptr));
    QCOMPARE(after, QStringLiteral("z"));
}

void TestSerialPort::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // These are the characters the rows treat as space: ASCII whitespace, the separators 0x1C to
    // 0x1F, and the Unicode spaces added below. trim_link_text strips them only at the two ends.
    QString allSpace = QStringLiteral(" \t\n\x0B\x0C\r\x1C\x1D\x1E\x1F");
    for (ushort u : {0x85, 0xA0, 0x1680, 0x2000, 0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000})
        allSpace.append(QChar(u));
    QTest::newRow("every space character") << (allSpace + "x" + allSpace) << "x";
    QTest::newRow("only space") << allSpace << "";
    QTest::newRow("inner space stays") << QStringLiteral("\r\n a \r\n b \r\n") << "a \r\n b";
    // ESC counts as content, so a screen ending in the next screen's ESC keeps the line break
    // before it.
    QTest::newRow("ESC is not space") << QStringLiteral("\r\nSystem Off\r\n\x1B") << "System Off\r\n\x1B";
    QTest::newRow("other controls stay") << QStringLiteral("\x01" "a\x7F") << "\x01" "a\x7F";
    // Zero-width space and the byte-order mark are not spaces and are kept.
    QTest::newRow("zero-width space stays") << (QString(QChar(0x200B)) + "a") << (QString(QChar(0x200B)) + "a");
    QTest::newRow("BOM stays") << (QString(QChar(0xFEFF)) + "a ") << (QString(QChar(0xFEFF)) + "a");
}

void TestSerialPort::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(trim_link_text(text), expected);
}

// --- writing ---------------------------------------------------------------

void TestSerialPort::commandBytesAndPacing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("bytes");
    // writes lists the bytes each port write carries: one write per character with its whole UTF-8
    // form, then one for the carriage return. "values" gives seven one-byte writes; the non-ASCII
    // row gives 2, 3, 4 and 1.
    QTest::addColumn<QList<int>>("writes");   // bytes per write, in order

    QTest::newRow("values") << "values" << QByteArray("values\r") << QList<int>{1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("empty command") << "" << QByteArray("\r") << QList<int>{1};
    QTest::newRow("non-ASCII") << QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")
                               << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r")
                               << QList<int>{2, 3, 4, 1};
}

void TestSerialPort::commandBytesAndPacing()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, writes);

    ControllerFixture fixture;
    ControllerLink link;
    openLink(link, fixture);

    QElapsedTimer timer;
    // begun is taken on the fixture's clock so it compares with byteTimes, while timer measures
    // how long write_to_fc blocks.
    const auto begun = ControllerFixture::Clock::now();
    timer.start();
    {
        HangGuard guard("a paced command", 30000);
        link.write_to_fc(command);
    }
    const qint64 elapsed = timer.elapsed();

    // The fixture must see exactly the command's UTF-8 bytes plus CR within 20 s.
    QVERIFY(fixture.waitForBytes(bytes.size(), 20000));
    QCOMPARE(fixture.received(), bytes);

    // 50 ms after every character, the carriage return included.
    const qint64 minimum = 50 * writes.size();
    QVERIFY2(elapsed >= minimum - 2, qPrintable(QString::number(elapsed)));

    // One character per write: its bytes together, and character w not
    // before w x 50 ms into the command. (Measured from the start: a reader
    // delayed on one byte would shorten the gap to the next.)
    const auto times = fixture.byteTimes();
    QCOMPARE(int(times.size()), bytes.size());
    int at = 0;
    for (int w = 0; w < writes.size(); ++w) {
        const int first = at;
        at += writes.at(w);
        // A character cut into two writes would come 50 ms apart; one
        // write's bytes reach the fixture in one read.
        QVERIFY2(ControllerFixture::msBetween(times[first], times[at - 1]) < 45,
                 "a character's bytes came apart");
        // In the non-ASCII row, write 2 is the four-byte emoji in bytes 5 to 8, and its first byte
        // must come at least 99 ms after begun.
        const qint64 since = ControllerFixture::msBetween(begun, times[first]);
        QVERIFY2(since >= 50 * w - 1,
                 qPrintable(QStringLiteral("write %1 after %2 ms").arg(w).arg(since)));
    }
}

void TestSerialPort::loneSurrogateEndsCommand()
{
    ControllerFixture fixture;
    ControllerLink link;
    openLink(link, fixture);

    // A lone surrogate has no UTF-8 form: the command ends there, what came
    // before it has gone out, and the link writes on.
    const QString command = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    // write_to_fc must throw a SerialError naming U+D800; reaching QFAIL means it wrote past the
    // surrogate.
    try {
        link.write_to_fc(command);
        QFAIL("a lone surrogate was written");
    } catch (const SerialError &e) {
        QVERIFY2(e.message().contains(QLatin1String("U+D800")), qPrintable(e.message()));
    }
    // Only "ab" goes out, with no CR, and "cd" is never sent. The next command lands straight
    // after: a, b, p and CR make four bytes in all.
    QVERIFY(fixture.waitForBytes(2, 20000));
    link.write_to_fc(QStringLiteral("p"));
    QVERIFY(fixture.waitForBytes(4, 20000));
    QCOMPARE(fixture.received(), QByteArray("abp\r"));
}

// --- reading ---------------------------------------------------------------

void TestSerialPort::readTakesWhatWasWaiting()
{
    ControllerFixture fixture;
    PortInputWatch input(fixture.portName());
    ControllerLink link;
    openLink(link, fixture);

    // Nothing waiting: the empty text, which is no failure.
    ReadResult r = link.read_fc();
    QVERIFY(r.ok);
    QCOMPARE(r.text, QString());

    // A long screen waiting is taken whole by one read.
    QByteArray screen("\x1B[2J|");
    for (int i = 0; i < 300; ++i)
        screen += "FC_V:" + QByteArray::number(i) + " V|";
    screen += "!Running";
    QVERIFY(input.send(fixture, screen));
    QElapsedTimer timer;
    timer.start();
    r = link.read_fc();
    QVERIFY2(timer.elapsed() >= 295, "a read pauses 0.3 s first");
    QVERIFY(r.ok);
    QCOMPARE(r.text, QString::fromUtf8(screen));

    // What arrives after a read goes to the next one, once.
    QVERIFY(input.send(fixture, "System Off"));
    // The same text is not returned twice: the second read finds nothing and gives an empty text.
    r = link.read_fc();
    QVERIFY(r.ok);
    QCOMPARE(r.text, QStringLiteral("System Off"));
    r = link.read_fc();
    QVERIFY(r.ok);
    QCOMPARE(r.text, QString());
}

void TestSerialPort::readTrims_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("expected");

    QTest::newRow("line ends only") << QByteArray("\r\n") << "";
    QTest::newRow("ends with ESC of next screen")
        << QByteArray("\r\nEntering to Starting phase...\r\n\x1B")
        << "Entering to Starting phase...\r\n\x1B";
    // U+00A0 and U+0085 arrive as two-byte UTF-8 and are still trimmed, so trimming acts on the
    // decoded text, not on bytes.
    QTest::newRow("no-break space is trimmed") << QByteArray("\xC2\xA0ok\xC2\x85") << "ok";
}

void TestSerialPort::readTrims()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, expected);

    ControllerFixture fixture;
    PortInputWatch input(fixture.portName());
    ControllerLink link;
    openLink(link, fixture);
    QVERIFY(input.send(fixture, sent));
    const ReadResult r = link.read_fc();
    QVERIFY(r.ok);
    QCOMPARE(r.text, expected);
}

void TestSerialPort::characterCutAcrossReads()
{
    ControllerFixture fixture;
    PortInputWatch input(fixture.portName());
    ControllerLink link;
    openLink(link, fixture);

    // The read returns only complete characters and holds the 0xE2; the next read puts it before
    // 82 AC to form the euro sign.
    QVERIFY(input.send(fixture, "FAN:40 %\xE2"));   // first byte of a euro sign
    ReadResult r = link.read_fc();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, QStringLiteral("FAN:40 %"));

    QVERIFY(input.send(fixture, "\x82\xAC tail"));
    r = link.read_fc();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, QString::fromUtf8("\xE2\x82\xAC tail"));
}

void TestSerialPort::invalidBytesFailRead_data()
{
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("0xFF") << QByteArray("|FC_V:1\xFF V|");
    QTest::newRow("stray continuation") << QByteArray("abc\x80");
    QTest::newRow("overlong") << QByteArray("\xC0\xAF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80");
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
}

void TestSerialPort::invalidBytesFailRead()
{
    QFETCH(QByteArray, sent);

    ControllerFixture fixture;
    PortInputWatch input(fixture.portName());
    ControllerLink link;
    openLink(link, fixture);

    // Even a valid prefix such as "|FC_V:1" in the first row is not returned: the whole read fails
    // with an empty text.
    QVERIFY(input.send(fixture, sent));
    ReadResult r = link.read_fc();
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QLatin1String("Invalid UTF-8")), qPrintable(r.error));
    QVERIFY(r.text.isEmpty());

    // The read's bytes are gone; the port reads on.
    QVERIFY(input.send(fixture, "System Off"));
    r = link.read_fc();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, QStringLiteral("System Off"));
}

void TestSerialPort::pendingInputDiscardedAtOpen()
{
    ControllerFixture fixture;
    QVERIFY(fixture.isValid());
    PortInputWatch input(fixture.portName());
    // Input sent before the link opens must be discarded at open, so the first read is empty.
    QVERIFY(input.send(fixture, "stale before open"));

    ControllerLink link;
    openLink(link, fixture);
    ReadResult r = link.read_fc();
    QVERIFY(r.ok);
    QCOMPARE(r.text, QString());

    // A character cut before a close is not completed after reopening.
    QVERIFY(input.send(fixture, "x\xE2"));
    r = link.read_fc();
    QCOMPARE(r.text, QStringLiteral("x"));
    link.close();
    QVERIFY(input.send(fixture, "stale while closed"));
    QVERIFY(link.open());
    QVERIFY(input.send(fixture, "fresh"));
    r = link.read_fc();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, QStringLiteral("fresh"));
}

void TestSerialPort::hangUpFailsReadsAndWrites()
{
    ControllerFixture fixture;
    ControllerLink link;
    openLink(link, fixture);

    fixture.hangUp();

    {
        HangGuard guard("reads of a vanished port", 30000);
        // Both reads must fail naming "disconnected", so the failure persists past the first read
        // instead of turning into empty successes.
        for (int i = 0; i < 2; ++i) {
            const ReadResult r = link.read_fc();
            QVERIFY(!r.ok);
            QVERIFY2(r.error.contains(QLatin1String("disconnected")), qPrintable(r.error));
        }
    }

    // The write fails at once instead of pacing out its characters: 400 of
    // them would take 20 s.
    QElapsedTimer timer;
    timer.start();
    // 399 characters plus CR make 400 paced writes, yet the throw must come within 5 s.
    QVERIFY_EXCEPTION_THROWN(link.write_to_fc(QString(399, QLatin1Char('v'))), SerialError);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

    // The raw port: no endless empty reads either. A hundred reads that sat
    // out their 0.3 s time-out would take 30 s.
    ControllerFixture second;
    // A SerialPort used directly, without a ControllerLink, on a second fixture.
    SerialPort port(second.portName(), 57600);
    port.open();
    second.hangUp();
    // Once the other end hangs up, bytesAvailable, each read and a write must throw.
    QVERIFY_EXCEPTION_THROWN(port.bytesAvailable(), SerialError);
    timer.restart();
    for (int i = 0; i < 100; ++i)
        QVERIFY_EXCEPTION_THROWN(port.read(10), SerialError);
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY_EXCEPTION_THROWN(port.write("p"), SerialError);
}

void TestSerialPort::secondOpenFails()
{
    ControllerFixture fixture;
    PortInputWatch input(fixture.portName());
    ControllerLink first;
    openLink(first, fixture);

    ControllerLink second;
    QString error;
    // The port is held exclusively: a second link is refused with an error mentioning "in use" and
    // keeps no port at all.
    QVERIFY(!second.serial_configure(fixture.portName(), QStringLiteral("57600"), &error));
    QVERIFY2(error.contains(QLatin1String("in use")), qPrintable(error));
    QVERIFY(!second.has_port());

    // A raw SerialPort is refused the same way, by throwing, and stays closed.
    SerialPort raw(fixture.portName(), 57600);
    QVERIFY_EXCEPTION_THROWN(raw.open(), SerialError);
    QVERIFY(!raw.isOpen());

    // The same link configured again while it holds the port: refused, and
    // the port it has stays open and usable.
    QVERIFY(!first.serial_configure(fixture.portName(), QStringLiteral("57600")));
    QVERIFY(first.is_open());
    QVERIFY(input.send(fixture, "still here"));
    QCOMPARE(first.read_fc().text, QStringLiteral("still here"));

    // Once the first link closes, the second may take the port; the first then cannot reopen it
    // while the second holds it.
    first.close();
    QVERIFY2(second.serial_configure(fixture.portName(), QStringLiteral("57600"), &error),
             qPrintable(error));
    QVERIFY(!first.open(&error));
    QVERIFY2(error.contains(QLatin1String("in use")), qPrintable(error));
}

void TestSerialPort::badPortsFailToOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baud");

    QTest::newRow("empty name") << "" << "57600";
    QTest::newRow("no such device") << "/dev/no-such-serial-port" << "57600";
    QTest::newRow("not a serial port") << "/dev/null" << "57600";
    QTest::newRow("baud not a number") << "@pty" << "fast";
    QTest::newRow("unsupported baud") << "@pty" << "12345";
}

void TestSerialPort::badPortsFailToOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, baud);

    ControllerFixture fixture;
    // Rows naming "@pty" get the fixture's pseudo-terminal, so their failure comes from the baud
    // text, "fast" or "12345", not from the device.
    if (name == QLatin1String("@pty"))
        name = fixture.portName();
    ControllerLink link;
    QString error;
    // Every failure must leave an error text, no port and a closed link.
    QVERIFY(!link.serial_configure(name, baud, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!link.has_port());
    QVERIFY(!link.is_open());
}

void TestSerialPort::closedOrMissingPort()
{
    // A link never configured: reads fail, writes and set_port throw, open returns false, and
    // close does nothing.
    ControllerLink link;
    ReadResult r = link.read_fc();
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY_EXCEPTION_THROWN(link.write_to_fc(QStringLiteral("p")), SerialError);
    QVERIFY_EXCEPTION_THROWN(link.set_port(QStringLiteral("/dev/ttyS0"), 57600), SerialError);
    QVERIFY(!link.open());
    link.close();   // no effect

    ControllerFixture fixture;
    ControllerFixture other;
    openLink(link, fixture);
    // set_port on an open link throws and leaves port_name as it was.
    QVERIFY_EXCEPTION_THROWN(link.set_port(other.portName(), 57600), SerialError);
    QCOMPARE(link.port_name(), fixture.portName());

    // Closing twice is allowed, and a read afterwards fails naming "not open".
    link.close();
    link.close();
    QVERIFY(!link.is_open());
    r = link.read_fc();
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QLatin1String("not open")), qPrintable(r.error));
    QVERIFY_EXCEPTION_THROWN(link.write_to_fc(QStringLiteral("p")), SerialError);

    // Renamed while closed, it opens the other device.
    link.set_port(other.portName(), 57600);
    QVERIFY(link.open());
    link.write_to_fc(QStringLiteral("p"));
    QVERIFY(other.waitForBytes(2, 20000));
    QCOMPARE(other.received(), QByteArray("p\r"));
    QCOMPARE(fixture.received(), QByteArray());
}

// --- threads ---------------------------------------------------------------

void TestSerialPort::concurrentCommandsNeverInterleave()
{
    ControllerFixture fixture;
    ControllerLink link;
    openLink(link, fixture);

    const QStringList commands{QStringLiteral("start"), QStringLiteral("values"), QStringLiteral("help")};
    // Each thread counts itself ready and spins until all three are, so the writes start together
    // and contend for the link.
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (const QString &command : commands) {
        threads.emplace_back([&, command] {
            ++ready;
            while (ready.load() < int(commands.size()))
                std::this_thread::yield();
            try {
                link.write_to_fc(command);
            } catch (const SerialError &) {
                ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);

    // "start\r", "values\r" and "help\r" make 6 + 7 + 5 = 18 bytes. Had two commands' characters
    // mixed, splitting on CR would not give the three whole words; sorting ignores which thread
    // went first.
    QVERIFY(fixture.waitForBytes(6 + 7 + 5, 20000));
    const QByteArray all = fixture.received();
    QList<QByteArray> lines = all.split('\r');
    QCOMPARE(lines.takeLast(), QByteArray());
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (QList<QByteArray>{"help", "start", "values"}));
}

void TestSerialPort::readDuringCommandPauses()
{
    ControllerFixture fixture;
    PortInputWatch input(fixture.portName());
    ControllerLink link;
    openLink(link, fixture);

    // A 100-character line takes 5 s to write; a read on another thread
    // runs in the pauses between its characters, a 0.3 s read well inside.
    const QByteArray command = QByteArray("ABCDEFGHIJKLMNOPQRST").repeated(5);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        link.write_to_fc(QString::fromLatin1(command));
        writing = false;
    });
    // Results are kept in locals and checked after join: a QVERIFY failing earlier would return
    // with the thread still joinable, and destroying a joinable std::thread calls std::terminate.
    const bool begun = fixture.waitForBytes(1, 20000);
    const bool sent = input.send(fixture, "System Off");
    // The read starts once the first byte is out, so the write is under way; stillWriting shows
    // the read returned before the write ended.
    const ReadResult r = link.read_fc();
    const bool stillWriting = writing.load();
    writer.join();

    QVERIFY(begun);
    QVERIFY(sent);
    QVERIFY(r.ok);
    QCOMPARE(r.text, QStringLiteral("System Off"));
    QVERIFY2(stillWriting, "the read waited for the whole command");
    // The read in the middle leaves the command whole: all 100 letters and the CR arrive in order.
    QVERIFY(fixture.waitForBytes(command.size() + 1, 20000));
    QCOMPARE(fixture.received(), command + '\r');
}

void TestSerialPort::fixtureAnswersCommands()
{
    ControllerFixture fixture;
    const QByteArray answer("\x1B[2J\r\nFirmware version: DRU-2.1\r\n");
    // The responder gets each command line the fixture receives, without its CR, and returns the
    // bytes to send back; "help" gets nothing, so only the answer to "ver" becomes waiting input.
    fixture.setResponder([answer](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return answer;
        return QByteArray();
    });
    PortInputWatch input(fixture.portName());
    ControllerLink link;
    openLink(link, fixture);

    link.write_to_fc(QStringLiteral("help"));
    link.write_to_fc(QStringLiteral("ver"));
    // Wait until the whole answer is waiting, since one read takes only what is there.
    QVERIFY(input.waitFor(answer.size()));
    const ReadResult r = link.read_fc();
    QVERIFY2(r.ok, qPrintable(r.error));
    // The trailing CR LF is trimmed, but the one after the leading clear-screen sequence stays,
    // because ESC is not space.
    QCOMPARE(r.text, QStringLiteral("\x1B[2J\r\nFirmware version: DRU-2.1"));
    QCOMPARE(fixture.received(), QByteArray("help\rver\r"));
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
