// Copying a chosen picture over a status-display background, and the line
// written when that fails.

#include "console/background_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds a CR LF pair and a NUL byte; the literal keeps the embedded NUL, so comparing against it
// checks that the bytes survive unchanged.
const QByteArray kOldPicture = QByteArrayLiteral("\x89PNG old picture\r\n\0 bytes");

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opens and every byte is written; WriteOnly truncates a file that already
// exists.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Bytes of every value, longer than one read chunk.
QByteArray picture_bytes(int size)
{
    // Each byte is (i*131 + i/256) & 0xff. Because 131 is odd, every run of 256 bytes holds all
    // 256 values. The i/256 term shifts each run by one: i=1 gives 131, i=2 gives 262&0xff = 6,
    // and i=256 gives 33537&0xff = 1.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 256) & 0xff);
    return bytes;
}

} // namespace

class TestBackgroundFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copies_data();
    void copies();
    void refused_data();
    void refused();
    void unreadableChosenFile();
    void failureLine_data();
    void failureLine();

private:
    std::unique_ptr<QTemporaryDir> resource_;   // plays "Resource"
    std::unique_ptr<QTemporaryDir> elsewhere_;  // where the operator's files are
    QString target_;
};

// QtTest runs init before every test function and data row. Replacing the unique_ptrs deletes the
// previous temporary folders, so no row sees another row's files.
void TestBackgroundFile::init()
{
    resource_ = std::make_unique<QTemporaryDir>();
    elsewhere_ = std::make_unique<QTemporaryDir>();
    QVERIFY(resource_->isValid() && elsewhere_->isValid());
    // Only a path: whether the background exists is set by each test or row.
    target_ = resource_->filePath(QStringLiteral("status_display_background_on.png"));
}

void TestBackgroundFile::copies_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QByteArray>("picture");

    // 204817 bytes is odd, so it is not a whole number of any power-of-two chunk and the copy must
    // handle a short last block.
    QTest::newRow("replaces the old picture") << true << picture_bytes(200 * 1024 + 17);
    QTest::newRow("creates a missing background") << false << picture_bytes(3000);
    QTest::newRow("empty file") << true << QByteArray();
}

void TestBackgroundFile::copies()
{
    QFETCH(bool, targetExists);
    QFETCH(QByteArray, picture);

    if (targetExists)
        QVERIFY(write_file(target_, kOldPicture));
    const QString chosen = elsewhere_->filePath(QStringLiteral("sunrise.jpg"));
    QVERIFY(write_file(chosen, picture));

    // The copy must leave the chosen file as it was and make the background equal to it byte for
    // byte.
    const background::CopyOutcome outcome = background::copy_over(chosen, target_);
    QVERIFY2(outcome.ok, qPrintable(outcome.kind + QLatin1String(": ") + outcome.cause));
    QCOMPARE(contents(target_), picture);
    QCOMPARE(contents(chosen), picture);
    // No temporary file left beside it.
    QCOMPARE(QDir(resource_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("status_display_background_on.png")});
}

void TestBackgroundFile::refused_data()
{
    QTest::addColumn<QString>("chosenCase");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("noCause");

    // noCause: the outcome's cause must be exactly "none"; otherwise it must be some other,
    // non-empty text.
    QTest::newRow("cancelled dialog") << "cancel" << "no file chosen" << true;
    QTest::newRow("the background itself") << "target" << "the file is the background itself" << true;
    QTest::newRow("itself through a symlink") << "symlink" << "the file is the background itself" << true;
    QTest::newRow("itself through dir/../file") << "dotdot" << "the file is the background itself" << true;
    QTest::newRow("itself through a hard link") << "hardlink" << "the file is the background itself" << true;
    QTest::newRow("FIFO") << "fifo" << "not a regular file" << true;
    QTest::newRow("folder") << "folder" << "not a regular file" << true;
    QTest::newRow("device") << "device" << "not a regular file" << true;
    QTest::newRow("chosen file gone") << "missing" << "copy failed" << false;
    QTest::newRow("no Resource folder") << "noFolder" << "no Resource folder" << false;
}

void TestBackgroundFile::refused()
{
    QFETCH(QString, chosenCase);
    QFETCH(QString, kind);
    QFETCH(bool, noCause);

    QVERIFY(write_file(target_, kOldPicture));
    // A local copy, because only the noFolder case points the copy at a different target.
    QString target = target_;
    QString chosen = elsewhere_->filePath(QStringLiteral("picture.png"));
    QVERIFY(write_file(chosen, QByteArrayLiteral("new picture")));

    if (chosenCase == QLatin1String("cancel")) {
        chosen.clear();
    } else if (chosenCase == QLatin1String("target")) {
        chosen = target_;
    } else if (chosenCase == QLatin1String("symlink")) {
        chosen = elsewhere_->filePath(QStringLiteral("link.png"));
        QVERIFY(QFile::link(target_, chosen));
    } else if (chosenCase == QLatin1String("dotdot")) {
        QVERIFY(QDir(resource_->path()).mkdir(QStringLiteral("sub")));
        // sub/.. resolves only when sub exists, so the folder is made first; the path text differs
        // from target_ but names the same file.
        chosen = resource_->path() + QStringLiteral("/sub/../status_display_background_on.png");
    } else if (chosenCase == QLatin1String("hardlink")) {
        chosen = elsewhere_->filePath(QStringLiteral("hard.png"));
        // A hard link shares the target's inode under another path, so comparing paths alone does
        // not catch it.
        QCOMPARE(::link(QFile::encodeName(target_).constData(), QFile::encodeName(chosen).constData()), 0);
    } else if (chosenCase == QLatin1String("fifo")) {
        chosen = elsewhere_->filePath(QStringLiteral("pipe.png"));
        // A FIFO opened for reading waits for a writer, so it has to be turned away before any
        // read.
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    } else if (chosenCase == QLatin1String("folder")) {
        chosen = elsewhere_->path();
    } else if (chosenCase == QLatin1String("device")) {
        chosen = QStringLiteral("/dev/null");
    } else if (chosenCase == QLatin1String("missing")) {
        chosen = elsewhere_->filePath(QStringLiteral("gone.png"));
    } else if (chosenCase == QLatin1String("noFolder")) {
        // The target lies in a Resource folder that does not exist; the checks below require that
        // copy_over does not create it.
        target = resource_->filePath(QStringLiteral("Resource/status_display_background_on.png"));
    }

    const background::CopyOutcome outcome = background::copy_over(chosen, target);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.kind, kind);
    if (noCause)
        QCOMPARE(outcome.cause, QStringLiteral("none"));
    else
        QVERIFY(!outcome.cause.isEmpty() && outcome.cause != QLatin1String("none"));

    // Whatever the refusal, the old background keeps its bytes.
    QCOMPARE(contents(target_), kOldPicture);
    QVERIFY(!QFileInfo::exists(resource_->filePath(QStringLiteral("Resource"))));
    QStringList expected{QStringLiteral("status_display_background_on.png")};
    if (chosenCase == QLatin1String("dotdot"))
        expected.append(QStringLiteral("sub"));
    // Sorting by name makes the list order fixed, so "sub" comes after the background's name in
    // the dotdot row.
    QCOMPARE(QDir(resource_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             expected);
}

void TestBackgroundFile::unreadableChosenFile()
{
    // Root ignores permission bits, so the open would succeed and the test would prove nothing.
    if (::geteuid() == 0)
        QSKIP("root reads files whatever their permissions");

    QVERIFY(write_file(target_, kOldPicture));
    const QString chosen = elsewhere_->filePath(QStringLiteral("locked.png"));
    QVERIFY(write_file(chosen, QByteArrayLiteral("new picture")));
    // An empty permission set removes every read bit, so opening the chosen file fails.
    QVERIFY(QFile::setPermissions(chosen, QFileDevice::Permissions()));

    const background::CopyOutcome outcome = background::copy_over(chosen, target_);
    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.kind, QStringLiteral("copy failed"));
    QVERIFY(!outcome.cause.isEmpty());
    QCOMPARE(contents(target_), kOldPicture);
}

void TestBackgroundFile::failureLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("line");

    // The line is "Oops!, kind, cause, occured  0", with two spaces before the 0.
    QTest::newRow("cancelled") << "no file chosen" << "none" << "Oops!, no file chosen, none, occured  0";
    QTest::newRow("with a cause") << "copy failed" << "Permission denied"
                                  << "Oops!, copy failed, Permission denied, occured  0";
    // Braces in the cause come out as written, not treated as placeholders.
    QTest::newRow("braces stay") << "no Resource folder" << "odd {} text"
                                 << "Oops!, no Resource folder, odd {} text, occured  0";
}

void TestBackgroundFile::failureLine()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QFETCH(QString, line);
    // CopyOutcome is built in member order: ok, kind, cause.
    QCOMPARE(background::failure_line(background::CopyOutcome{false, kind, cause}), line);
}

// Runs the tests under a QCoreApplication; no window system is needed.
QTEST_GUILESS_MAIN(TestBackgroundFile)
#include "tst_background_file.moc"
