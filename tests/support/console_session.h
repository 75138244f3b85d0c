#pragma once

// One console window wired to a controller played on a pseudo-terminal:
// the port lists name the fixture's port, the CSV dialog answers from
// `chosenCsv` (and records what it was shown), and helpers build the
// controller's screens.

#include "controller_fixture.h"
#include "support/hang_guard.h"
#include "support/port_input_watch.h"
#include "support/read_gate.h"
#include "support/wait_until.h"
#include "support/csv_reader.h"
#include "support/window_helpers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// What a start writes to a controller that gives its firmware name.
inline const QByteArray kStartSequence = "ver\rvalues\rver\r";

// A start has written its commands when it returns; the fixture's thread
// may still be taking them.
inline bool startSequenceTaken(const ControllerFixture &c)
{
    return c.waitForBytes(kStartSequence.size(), 20000);
}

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
        return waitUntil(done, ms, GuiEvents::Run);
    }
    static void spin(int ms)
    {
        spinUntil([] { return false; }, ms);
    }
};

// The data rows of a CSV log (header dropped; fields split at "," since the
// console's values hold none), or none while the file is missing.
inline QList<QStringList> csvDataRows(const QString &file)
{
    QList<QStringList> rows;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty())
            rows.append(lines.at(i).split(QLatin1Char(',')));
    }
    return rows;
}



// A controller whose valid screens are numbered: each carries its own FC_V
// (fcV(n)), and sentScreens() lists them in the order their last byte went
// out, the answers to "values" included. While a hold() lives no answer goes
// out, so a screen written in parts is never split by one. Never hang the
// controller up while holding one (its answers run on the fixture's thread).
class NumberedScreens
{
public:
    explicit NumberedScreens(ControllerFixture &controller)
        : m_controller(controller)
    {
    }

    static QByteArray fcV(int n) { return QByteArray::number(n) + ".25"; }

    // "ver" gets a firmware line, "values" the next numbered screen.
    void answerVerAndValues(const QByteArray &firmware = "VRN-1.0")
    {
        std::shared_ptr<State> state = m_state;
        ControllerFixture *controller = &m_controller;   // alive while its thread answers
        m_controller.setResponder([state, controller, firmware](const QByteArray &line) -> QByteArray {
            if (line == "ver")
                return "\r\nFirmware version: " + firmware + "\r\n";
            if (line == "values") {
                std::lock_guard<std::mutex> hold(state->sending);
                if (state->silent)
                    return QByteArray();
                const QByteArray v = takeNumber(*state);
                if (controller->send(ConsoleSession::screen(v, " Values")))
                    noteSent(*state, v);
            }
            return QByteArray();
        });
    }

    std::unique_lock<std::mutex> hold() { return std::unique_lock<std::mutex>(m_state->sending); }
    // "values" gets no answer from now on; once this returns, none is being
    // sent either.
    void stopAnswering()
    {
        std::lock_guard<std::mutex> lock(m_state->sending);
        m_state->silent = true;
    }
    // The FC_V of the next screen (taken: never used twice).
    QByteArray next() { return takeNumber(*m_state); }
    bool send(const QByteArray &bytes) { return m_controller.send(bytes); }
    // The screen with this FC_V went out whole.
    void sent(const QByteArray &v) { noteSent(*m_state, v); }
    QList<QByteArray> sentScreens() const
    {
        std::lock_guard<std::mutex> lock(m_state->data);
        return m_state->sent;
    }

private:
    struct State
    {
        std::mutex sending;
        mutable std::mutex data;
        int next = 1;
        QList<QByteArray> sent;
        bool silent = false;   // guarded by `sending`
    };
    static QByteArray takeNumber(State &s)
    {
        std::lock_guard<std::mutex> lock(s.data);
        return fcV(s.next++);
    }
    static void noteSent(State &s, const QByteArray &v)
    {
        std::lock_guard<std::mutex> lock(s.data);
        s.sent << v;
    }

    ControllerFixture &m_controller;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// The 16 values of the CSV row that ConsoleSession::screen(fcV) gives (after
// the time stamp, before the Remark).
inline QStringList screenRowValues(const QByteArray &fcV)
{
    return QStringList{QString::fromUtf8(fcV), QStringLiteral("38.5"), QStringLiteral("0.55"),
                       QStringLiteral("12.30"), QStringLiteral("40.1"), QStringLiteral("0.54"),
                       QStringLiteral("556.0"), QStringLiteral("35"), QStringLiteral("150"),
                       QStringLiteral("12.5"), QStringLiteral("40"), QStringLiteral("21.0"),
                       QStringLiteral("25.10"), QStringLiteral("5.0"), QStringLiteral("3.3"),
                       QStringLiteral("40")};
}
