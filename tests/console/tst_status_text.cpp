// The status display's rules: how texts are appended, when a text clears the
// display first, and the console's own message texts.

#include "console/status_text.h"
#include "support/window_helpers.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

namespace {

// Text the console's status display holds at start; its leading line feed makes two paragraphs, an
// empty one and then the greeting.
const QString kWelcome = QStringLiteral("\nWelcome to Quorinvale");

} // namespace

class TestStatusText : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void append_data();
    void append();
    void routing_data();
    void routing();
    void clearKeepsStyleAndDropsUndo();
    void clearKeyboard();
};

void TestStatusText::messages_data()
{
    // Each row pairs a message builder with its exact text, including the leading and trailing
    // line feeds that decide which blank lines appear once the text is appended to the display.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("failure") << status_text::error_message(QStringLiteral("Device /dev/ttyUSB0 disconnected"))
                             << "\nERROR : Device /dev/ttyUSB0 disconnected\n";
    QTest::newRow("communication setting") << status_text::communication_error()
                                           << "\nERROR : In-correct Communication Setting.\nEnsure COM Port \n\n";
    QTest::newRow("stasis") << status_text::stasis_error(QStringLiteral("Port not open")) << "Error : Port not open";
    QTest::newRow("csv already open") << status_text::kCsvAlreadyOpen
                                      << "\n CSV file is already open; please close the file to save.";
    // Braces in the description are copied as they stand and are not read as placeholders to fill.
    QTest::newRow("braces in the description stay")
        << status_text::error_message(QStringLiteral("odd {} text {}")) << "\nERROR : odd {} text {}\n";
}

void TestStatusText::messages()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestStatusText::append_data()
{
    // A row gives the display's starting plain text, the texts handed one by one to update_mesg,
    // and the paragraphs expected afterwards. Each appended text starts a new paragraph, except on
    // an empty display, where the first text fills the one empty paragraph that is already there.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("line feed after text: two empty paragraphs")
        << kWelcome << QStringList{"\n"} << QStringList{"", "Welcome to Quorinvale", "", ""};
    QTest::newRow("line feed on empty display, then a text on the third line")
        << "" << QStringList{"\n", "System Off"} << QStringList{"", "", "System Off"};
    QTest::newRow("text into an empty display") << "" << QStringList{"System Off"} << QStringList{"System Off"};
    // "a\r\nb" counts as one break, giving a and b, while "c\n\rd" counts as two, leaving an empty
    // paragraph between c and d.
    QTest::newRow("CR LF starts one paragraph, LF CR two")
        << "" << QStringList{"a\r\nb", "c\n\rd"} << QStringList{"a", "b", "c", "", "d"};
    QTest::newRow("lone CR ends a paragraph") << "" << QStringList{"a\rb"} << QStringList{"a", "b"};
    QTest::newRow("trailing line end leaves an empty paragraph")
        << "" << QStringList{"System Off\n"} << QStringList{"System Off", ""};
    // Tags and entities stay as typed, so the text is treated as plain text and not as rich text.
    QTest::newRow("markup shown literally")
        << "" << QStringList{"<b>bold</b> &amp;"} << QStringList{"<b>bold</b> &amp;"};
    QTest::newRow("communication error below text")
        << kWelcome << QStringList{status_text::communication_error()}
        << QStringList{"", "Welcome to Quorinvale", "", "ERROR : In-correct Communication Setting.",
                       "Ensure COM Port ", "", ""};
}

void TestStatusText::append()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);

    QPlainTextEdit display;
    display.setPlainText(initial);
    for (const QString &text : texts)
        status_text::update_mesg(&display, text);
    QCOMPARE(paragraphs(&display), expected);
}

void TestStatusText::routing_data()
{
    // The mark clears the display only when it is the very first thing in the text. It is then
    // stripped, and the rest is handed to the append step. Anywhere else, including behind an
    // escape character or a blank, it is ordinary text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");      // what update_clear_status_display hands on
    QTest::addColumn<QStringList>("expected");   // the display afterwards, from the welcome text

    QTest::newRow("mark at start clears")
        << "[2JSystem Off\n" << QStringList{"clear", "append:System Off\n"} << QStringList{"System Off", ""};
    // The append step is still called, with an empty remainder, so the display ends empty.
    QTest::newRow("mark alone leaves an empty display")
        << "[2J" << QStringList{"clear", "append:"} << QStringList{""};
    QTest::newRow("mark further on is text")
        << "Status [2J here\n" << QStringList{"append:Status [2J here\n"}
        << QStringList{"", "Welcome to Quorinvale", "Status [2J here", ""};
    QTest::newRow("mark behind ESC is text")
        << "\x1B[2JX" << QStringList{"append:\x1B[2JX"}
        << QStringList{"", "Welcome to Quorinvale", "\x1B[2JX"};
    QTest::newRow("mark behind a blank is text")
        << " [2JX" << QStringList{"append: [2JX"} << QStringList{"", "Welcome to Quorinvale", " [2JX"};
    // Only one leading mark is removed; a second one right behind it stays in the appended text.
    QTest::newRow("only the first mark is taken")
        << "[2J[2JX" << QStringList{"clear", "append:[2JX"} << QStringList{"[2JX"};
}

void TestStatusText::routing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, expected);

    QPlainTextEdit display;
    display.setPlainText(kWelcome);
    QStringList made;
    // Both callables log their call before forwarding to the real functions, so the test compares
    // the order of calls as well as the final display.
    status_text::update_clear_status_display(
        text,
        [&] {
            made.append(QStringLiteral("clear"));
            status_text::clear_update_mesg(&display);
        },
        [&](const QString &t) {
            made.append(QStringLiteral("append:") + t);
            status_text::update_mesg(&display, t);
        });
    QCOMPARE(made, calls);
    QCOMPARE(paragraphs(&display), expected);
    // A single empty paragraph in the list also has to be a document with no content at all.
    if (expected == QStringList{""})
        QVERIFY(display.document()->isEmpty());
}

void TestStatusText::clearKeepsStyleAndDropsUndo()
{
    QPlainTextEdit display;
    const QString style = QStringLiteral(
        "border-image: url(Resource/status_display_background_on.png);background-color: rgb(30, 30,30);");
    display.setStyleSheet(style);
    display.setPlainText(kWelcome);
    status_text::update_mesg(&display, QStringLiteral("System Off"));
    // Undo is made available first, so the later check shows that clearing drops the history and
    // not merely the text.
    QVERIFY(display.document()->isUndoAvailable());

    status_text::clear_update_mesg(&display);
    QVERIFY(display.document()->isEmpty());
    QVERIFY(!display.document()->isUndoAvailable());
    QCOMPARE(display.styleSheet(), style);
}

void TestStatusText::clearKeyboard()
{
    // Text spanning two lines has to be emptied completely.
    QTextEdit keyboard;
    keyboard.setPlainText(QStringLiteral("start\nval"));
    status_text::clear_te_keyboard(&keyboard);
    QCOMPARE(keyboard.toPlainText(), QString());
}

QTEST_MAIN(TestStatusText)
#include "tst_status_text.moc"
