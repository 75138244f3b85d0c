#pragma once

// A strict CSV reader for the tests that read the console's log back.

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// Reads CSV text by the common rule (RFC 4180): every record ends with CR LF;
// a field in double quotes may hold commas, CR, LF and "" for one quote.
// A bare CR or LF, a stray quote or a last record without CR LF is an error.
inline bool readCsv(const QString &text, QList<QStringList> *records, QString *error)
{
    records->clear();
    QStringList record;
    const int n = text.size();
    int i = 0;
    while (i < n) {
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            for (;;) {
                if (i >= n) {
                    *error = QStringLiteral("unterminated quoted field");
                    return false;
                }
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                   && text.at(i) != QLatin1Char('\n')) {
                if (text.at(i) == QLatin1Char('"')) {
                    *error = QStringLiteral("quote inside an unquoted field at %1").arg(i);
                    return false;
                }
                field += text.at(i++);
            }
        }
        record << field;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            continue;
        }
        if (text.midRef(i, 2) == QLatin1String("\r\n")) {
            records->append(record);
            record.clear();
            i += 2;
            continue;
        }
        *error = QStringLiteral("record not ended by CR LF at %1").arg(i);
        return false;
    }
    if (!record.isEmpty()) {
        *error = QStringLiteral("last record not ended by CR LF");
        return false;
    }
    return true;
}

// The records of a log file, as far as they read cleanly (a row being
// written may stand unfinished at the end).
inline QList<QStringList> csvRecords(const QString &file)
{
    QList<QStringList> records;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return records;
    QString error;
    readCsv(QString::fromUtf8(f.readAll()), &records, &error);
    return records;
}
