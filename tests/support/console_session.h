#pragma once

// One console window wired to a controller played on a pseudo-terminal:
// the port lists name the fixture's port, the CSV dialog answers from
// `chosenCsv` (and records what it was shown), and helpers build the
// controller's screens.

#include "controller_fixture.h"
#include "support/window_helpers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct ConsoleSession
{
    ControllerFixture controller;
    std::unique_ptr<Console> console = std::make_unique<Console>();
    TestWindow &tw = console->tw;
    QTemporaryDir dir;

    QString chosenCsv;              // what the save dialog gives back ("" cancels)
    QStringList dialogProposals;    // every proposal the dialog was shown
    QString chosenPicture;          // what the open dialog gives back

    ConsoleSession()
    {
        tw.cb_com_port->clear();
        tw.cb_com_port->addItem(controller.portName());
        tw.cb_com_port_k71->clear();
        tw.cb_com_port_k71->addItem(controller.portName());
        tw.save_file_dialog = [this](const QString &, const QString &proposal, const QString &) {
            dialogProposals << proposal;
            return chosenCsv;
        };
        tw.open_file_dialog = [this](const QString &, const QString &) { return chosenPicture; };
    }

    // The controller's normal screen, preceded by its clear-screen sequence.
    static QByteArray screen(const QByteArray &fcV = "45.20", const QByteArray &status = " System Running")
    {
        return "\x1b[2J|FC_V : " + fcV
               + " V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|"
                 "FC_W: 556.0 W|FAN: 35 %|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %|Tank-T: 21.0 C|"
                 "BattV: 25.10 V|IP: 5.0 V|TP: 3.3 V|Number_of_Cell: 40|stasis_selector: 0|!"
               + status + "\r\n";
    }

    // Answers "ver" with a firmware line and "values" with `valuesAnswer`.
    void answerVerAndValues(const QByteArray &firmware = "VRN-1.0",
                            const QByteArray &valuesAnswer = screen())
    {
        controller.setResponder([firmware, valuesAnswer](const QByteArray &line) -> QByteArray {
            if (line == "ver")
                return "\r\nFirmware version: " + firmware + "\r\n";
            if (line == "values")
                return valuesAnswer;
            return QByteArray();
        });
    }

    QString csvPath(const QString &base) const { return dir.path() + QLatin1Char('/') + base; }

    // Lets the GUI thread run until `done` holds or `ms` pass.
    template <typename F>
    static bool spinUntil(F done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    static void spin(int ms)
    {
        spinUntil([] { return false; }, ms);
    }
};
