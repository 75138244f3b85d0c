// Throughput of the telemetry parser on the controller's normal screen, on
// one core, for about one second. Prints the figure; asserts nothing.
#include "telemetry/telemetry_parser.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace {

const QString kScreen = QStringLiteral(
    "[2J|FC_V : 45.20 V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|FC_W: 556.0 W|"
    "FAN: 35 %|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %|Tank-T: 21.0 C|BattV: 25.10 V|IP: 5.0 V|TP: 3.3 V|"
    "Number_of_Cell: 40|stasis_selector: 0|! System Running");

} // namespace

int main()
{
    const QString stamp = telemetry::time_stamp(QDateTime::currentDateTime());
    const QString error;

    // Warm-up, and a check that the screen is the valid one it should be.
    const telemetry::ScreenResult first = telemetry::parse_screen(kScreen, stamp, error, std::nullopt);
    if (!first.row_complete)
        std::fprintf(stderr, "parser: warning: the example screen did not give a complete row\n");

    QElapsedTimer timer;
    timer.start();
    long long screens = 0;
    long long columns = 0;   // keeps the results in use
    qint64 elapsedNs = 0;
    do {
        for (int i = 0; i < 256; ++i) {
            const telemetry::ScreenResult result = telemetry::parse_screen(kScreen, stamp, error, std::nullopt);
            columns += result.row.size();
        }
        screens += 256;
        elapsedNs = timer.nsecsElapsed();
    } while (elapsedNs < 1000000000LL);

    const double perSecond = double(screens) * 1e9 / double(elapsedNs);
    std::printf("parser: %.0f screens/s (limit >= 100000)\n", perSecond);
    if (columns != screens * first.row.size())
        std::fprintf(stderr, "parser: warning: rows differ between runs\n");
    return 0;
}
