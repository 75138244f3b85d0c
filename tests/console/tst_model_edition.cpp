// Model recognition, the caption's edition suffix and the enabled state of
// the 24 model- and edition-dependent widgets.

#include "console/model_edition.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <set>

using namespace model_edition;

namespace {

// Enabled state of one group: all disabled, all enabled, or (converter group
// in PRO before any model) only the converter port's label and list.
enum GroupState { Off, On, PortOnly };

// Named widgets outside the three groups; they are created so the tests can show that model and
// edition operations leave them enabled.
const QStringList kBystanders{"pb_start", "pb_purge", "pb_fan_auto", "cb_com_port", "l_fc_v", "l_fan"};

// The widgets under their object names, as the form creates them.
struct Panel
{
    // The root owns every widget made below, so deleting it frees them all.
    std::unique_ptr<QWidget> root{new QWidget};
    // Starts at -1, neither BASIC nor PRO, so construct's check shows that the basic operation
    // really set BASIC.
    std::atomic<int> basic_pro{-1};

    Panel()
    {
        // The name prefix chooses the widget type: pb_ a button, cb_ a combo box, anything else a
        // label reading "0".
        QStringList names = all_group_widgets() + kBystanders;
        for (const QString &name : names) {
            QWidget *w;
            if (name.startsWith(QLatin1String("pb_")))
                w = new QPushButton(name, root.get());
            else if (name.startsWith(QLatin1String("cb_")))
                w = new QComboBox(root.get());
            else
                w = new QLabel(QStringLiteral("0"), root.get());
            // Widgets are looked up by object name, so the name is all that ties a widget to its
            // group.
            w->setObjectName(name);
        }
        // Nested one level deeper, as in the form's panels.
        auto *header = new QWidget(root.get());
        auto *caption = new QLabel(header);
        caption->setObjectName(kCaptionName);
    }

    QWidget *widget(const QString &name) const { return root->findChild<QWidget *>(name); }
    // Assumes the caption exists, which the constructor guarantees.
    QString caption() const { return root->findChild<QLabel *>(kCaptionName)->text(); }

    // What the constructor does, then `pro` when the edition is PRO.
    void construct(int edition)
    {
        // Each operation returns the names it could not find; empty means every widget was
        // present.
        QVERIFY(apply_panel_operation(root.get(), PanelOp::hide_dru, basic_pro).isEmpty());
        QVERIFY(apply_panel_operation(root.get(), PanelOp::basic, basic_pro).isEmpty());
        QCOMPARE(basic_pro.load(), BASIC);
        if (edition == PRO)
            QVERIFY(apply_panel_operation(root.get(), PanelOp::pro, basic_pro).isEmpty());
    }

    // A polling pass: recognition for a screen holding "Firmware version",
    // then the edition suffix.
    void pass(const QString &screen)
    {
        // Untrimmed, as in the polling loop; a screen with no firmware name skips recognition, but
        // the suffix is still applied.
        if (const auto name = firmware_name(screen, false))
            apply_model_recognition(root.get(), *name, basic_pro);
        apply_edition_suffix(root.get(), basic_pro.load());
    }

    // Every name in group must have been created in this panel.
    void checkGroup(const QStringList &group, GroupState state, const char *what) const
    {
        for (const QString &name : group) {
            bool expected = state == On;
            if (state == PortOnly)
                expected = name == QLatin1String("label_35") || name == QLatin1String("cb_com_port_k71");
            QVERIFY2(widget(name)->isEnabled() == expected,
                     qPrintable(QStringLiteral("%1 (%2) should be %3").arg(name, QLatin1String(what),
                                                                            expected ? "enabled" : "disabled")));
        }
    }
};

} // namespace

Q_DECLARE_METATYPE(GroupState)

class TestModelEdition : public QObject
{
    Q_OBJECT

private slots:
    void groups();
    void startUpState();
    void enabledMatrix_data();
    void enabledMatrix();
    void disablingKeepsTexts();
    void missingWidgetsAreReported();
    void firmwareName_data();
    void firmwareName();
    void recogniseModel_data();
    void recogniseModel();
};

void TestModelEdition::groups()
{
    QCOMPARE(blower_group().size(), 6);
    // Together with the set of 24 below, these sizes mean no name belongs to two groups.
    QCOMPARE(stasis_group().size(), 7);
    QCOMPARE(converter_group().size(), 11);
    const QStringList all = all_group_widgets();
    QCOMPARE(int(std::set<QString>(all.begin(), all.end()).size()), 24);
}

void TestModelEdition::startUpState()
{
    Panel panel;
    panel.construct(BASIC);
    QCOMPARE(panel.caption(), QString());
    panel.checkGroup(blower_group(), Off, "blower");
    panel.checkGroup(stasis_group(), Off, "stasis");
    panel.checkGroup(converter_group(), Off, "converter");
    panel.checkGroup(kBystanders, On, "not model-dependent");
}

void TestModelEdition::enabledMatrix_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("screens");   // one polling pass each
    QTest::addColumn<GroupState>("blower");
    QTest::addColumn<GroupState>("stasis");
    QTest::addColumn<GroupState>("converter");
    QTest::addColumn<QString>("caption");

    const QString dru = QStringLiteral("Firmware version: DRU-2.1\n");
    const QString vrn = QStringLiteral("Firmware version: VRN-1.0\n");
    const QString other = QStringLiteral("Firmware version: XYZ-1\n");
    // Contains no "Firmware version", so no model is recognised.
    const QString telemetry = QStringLiteral("[2J|FC_V:48 V|FAN:40 %|!Running\n");

    QTest::newRow("no model, BASIC") << BASIC << QStringList{telemetry} << Off << Off << Off << " - BASIC";
    QTest::newRow("no model, PRO") << PRO << QStringList{telemetry} << Off << Off << PortOnly << " - PRO";
    QTest::newRow("DRU, BASIC") << BASIC << QStringList{dru} << Off << Off << Off << "ZELVORN DRUMEL - BASIC";
    QTest::newRow("DRU, PRO") << PRO << QStringList{dru} << Off << Off << On << "ZELVORN DRUMEL - PRO";
    QTest::newRow("VRN, BASIC") << BASIC << QStringList{vrn} << On << Off << Off << "ZELVORN VIRNO - BASIC";
    QTest::newRow("VRN, PRO") << PRO << QStringList{vrn} << On << On << On << "ZELVORN VIRNO - PRO";
    QTest::newRow("unknown, BASIC") << BASIC << QStringList{other} << Off << Off << Off << " - BASIC";
    QTest::newRow("unknown, PRO") << PRO << QStringList{other} << Off << Off << PortOnly << " - PRO";
    // Blanks are removed from the name, so "V RN - 7" becomes "VRN-7" and is read as VRN.
    QTest::newRow("blanks dropped, BASIC") << BASIC << QStringList{"Firmware version: V RN - 7\n"}
                                           << On << Off << Off << "ZELVORN VIRNO - BASIC";

    QTest::newRow("VRN then DRU, PRO") << PRO << QStringList{vrn, dru} << Off << Off << On << "ZELVORN DRUMEL - PRO";
    QTest::newRow("DRU then VRN, BASIC") << BASIC << QStringList{dru, vrn} << On << Off << Off
                                         << "ZELVORN VIRNO - BASIC";
    // An unknown name after VRN leaves VRN's states and caption in place.
    QTest::newRow("VRN then unknown keeps VRN, PRO") << PRO << QStringList{vrn, other} << On << On << On
                                                     << "ZELVORN VIRNO - PRO";
    QTest::newRow("suffix not doubled") << BASIC << QStringList{telemetry, other, telemetry}
                                        << Off << Off << Off << " - BASIC";
    // Two firmware answers in one screen still give VRN.
    QTest::newRow("VRN twice") << PRO << QStringList{vrn, vrn + vrn} << On << On << On << "ZELVORN VIRNO - PRO";
    // The untrimmed name is "VRN\r", which recognise_model does not accept.
    QTest::newRow("CR kept in the polling loop: not recognised")
        << BASIC << QStringList{"Firmware version: VRN\r\n"} << Off << Off << Off << " - BASIC";
}

void TestModelEdition::enabledMatrix()
{
    QFETCH(int, edition);
    QFETCH(QStringList, screens);
    QFETCH(GroupState, blower);
    QFETCH(GroupState, stasis);
    QFETCH(GroupState, converter);
    QFETCH(QString, caption);

    Panel panel;
    panel.construct(edition);
    for (const QString &screen : screens)
        panel.pass(screen);

    panel.checkGroup(blower_group(), blower, "blower");
    panel.checkGroup(stasis_group(), stasis, "stasis");
    panel.checkGroup(converter_group(), converter, "converter");
    panel.checkGroup(kBystanders, On, "not model-dependent");
    QCOMPARE(panel.caption(), caption);
    // Polling passes never change the edition.
    QCOMPARE(panel.basic_pro.load(), edition);
}

void TestModelEdition::disablingKeepsTexts()
{
    Panel panel;
    panel.construct(PRO);
    panel.pass(QStringLiteral("Firmware version: VRN-1.0\n"));
    auto *blw = qobject_cast<QLabel *>(panel.widget(QStringLiteral("l_blw")));
    auto *k71 = qobject_cast<QComboBox *>(panel.widget(QStringLiteral("cb_com_port_k71")));
    blw->setText(QStringLiteral("42"));
    k71->addItems({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")});
    k71->setCurrentIndex(1);

    // Switching to DRU disables the blower widgets but keeps their text, and keeps the converter
    // list's items and selection.
    panel.pass(QStringLiteral("Firmware version: DRU-2.1\n"));
    QVERIFY(!blw->isEnabled());
    QCOMPARE(blw->text(), QStringLiteral("42"));
    QVERIFY(blw->isVisible() == panel.root->isVisible());
    QCOMPARE(k71->count(), 2);
    QCOMPARE(k71->currentText(), QStringLiteral("/dev/ttyUSB1"));
}

void TestModelEdition::missingWidgetsAreReported()
{
    QWidget root;
    auto *label = new QLabel(&root);
    label->setObjectName(QStringLiteral("l_blw"));
    std::atomic<int> basic_pro{BASIC};
    // Only l_blw exists here: it is found and enabled, and the five other names the operation uses
    // are reported as missing.
    const QStringList missing = apply_panel_operation(&root, PanelOp::show_vrn, basic_pro);
    QCOMPARE(missing.size(), 5);
    QVERIFY(!missing.contains(QStringLiteral("l_blw")));
    QVERIFY(label->isEnabled());

    // No caption label: recognition still runs its panel operations.
    label->setEnabled(true);
    // Recognition returns DRU and applies its panel operations even though there is no caption
    // label.
    QCOMPARE(apply_model_recognition(&root, QStringLiteral("DRU-1"), basic_pro), Model::DRU);
    QVERIFY(!label->isEnabled());
    // Must also complete when there is no caption label.
    apply_edition_suffix(&root, BASIC);
}

void TestModelEdition::firmwareName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("trim");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");

    QTest::newRow("answer line") << "\r\nFirmware version: DRU-2.1\r\n" << true << true << "DRU-2.1";
    QTest::newRow("blanks removed") << "Firmware version: DRU - 7\n" << false << true << "DRU-7";
    // The name stops at the next colon, so the ":12" is dropped.
    QTest::newRow("ends at next colon") << "Firmware version: VRN-3:12\n" << false << true << "VRN-3";
    // Only a colon after "Firmware version" counts; the earlier "Status:" is ignored.
    QTest::newRow("colon before the answer does not count")
        << "Status: ok\r\nFirmware version: DRU-2.1\r\n" << true << true << "DRU-2.1";
    QTest::newRow("colon of an earlier screen does not count")
        << "|FC_V:48 V|!ok\nFirmware version: DRU-1\n" << false << true << "DRU-1";
    // Here the colon comes before the phrase and none follows it, so no name is found.
    QTest::newRow("no colon after the answer")
        << "Info: Firmware version VRN-1\n" << false << false << "";
    QTest::newRow("CR kept by the polling loop") << "Firmware version: VRN\r\n" << false << true << "VRN\r";
    QTest::newRow("CR trimmed by the request") << "Firmware version: VRN\r\n" << true << true << "VRN";
    // Only spaces are removed; a tab stays in the name.
    QTest::newRow("tab kept") << "Firmware version:\tDRU-1\n" << false << true << "\tDRU-1";
    QTest::newRow("to the end of the text") << "Firmware version: DRU-1" << false << true << "DRU-1";
    // An empty name still counts as found, unlike a missing colon.
    QTest::newRow("empty name") << "Firmware version:" << false << true << "";
    QTest::newRow("no colon") << "Firmware version DRU-1\n" << false << false << "";
}

void TestModelEdition::firmwareName()
{
    QFETCH(QString, text);
    QFETCH(bool, trim);
    QFETCH(bool, found);
    QFETCH(QString, expected);

    // An empty optional means no name was found; that is different from finding an empty name.
    const auto name = firmware_name(text, trim);
    QCOMPARE(name.has_value(), found);
    if (found)
        QCOMPARE(*name, expected);
}

void TestModelEdition::recogniseModel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("model");

    QTest::newRow("DRU-2.1") << "DRU-2.1" << int(Model::DRU);
    // The part before the first dash must be exactly DRU or VRN; a bare "DRU" or a trailing dash
    // still counts.
    QTest::newRow("DRU alone") << "DRU" << int(Model::DRU);
    QTest::newRow("DRU-") << "DRU-" << int(Model::DRU);
    QTest::newRow("VRN-1.0") << "VRN-1.0" << int(Model::VRN);
    // Matching is case-sensitive, so "dru" is unknown.
    QTest::newRow("lower case") << "dru-1" << int(Model::Unknown);
    QTest::newRow("longer prefix") << "DRUX-1" << int(Model::Unknown);
    QTest::newRow("no dash") << "VRN1" << int(Model::Unknown);
    // Here the part before the dash is empty, so the name is unknown.
    QTest::newRow("leading dash") << "-DRU" << int(Model::Unknown);
    QTest::newRow("empty") << "" << int(Model::Unknown);
}

void TestModelEdition::recogniseModel()
{
    QFETCH(QString, name);
    QFETCH(int, model);
    // Model is compared as an int because the data column is an int.
    QCOMPARE(int(recognise_model(name)), model);
}

QTEST_MAIN(TestModelEdition)
#include "tst_model_edition.moc"
