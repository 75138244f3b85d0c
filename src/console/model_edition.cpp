/*
 * Keeps the panel operations as a table, built once from the three widget groups. Applying one
 * looks up each named widget under a root, enables or disables it, and stores the operation's
 * edition in basic_pro before or after the widgets. Recognition runs from firmware text to a name,
 * from the name's prefix to a model, and from that model and the edition in basic_pro to the
 * operations to run; it then sets the caption. The edition suffix is added later, and only to a
 * caption without a "-".
 */
#include "console/model_edition.h"

#include "serial/controller_link.h"

#include <QLabel>
#include <QObject>
#include <QWidget>

#include <map>

namespace model_edition {

namespace {

// One step per name, in list order, all with the same flag; a name listed twice gives two steps,
// and the later one decides the widget's state.
void add(PanelOperation &op, const QStringList &names, bool enabled)
{
    for (const QString &name : names)
        op.steps.push_back({name, enabled});
}

// The parts of the groups that the operations visit on their own.
const QStringList &blowerLabels()
{
    // Function-local statics are built once, on the first call, and live to the end of the
    // program, so the returned references stay valid.
    static const QStringList names{QStringLiteral("l_blw_header"), QStringLiteral("l_blw_unit"),
                                   QStringLiteral("l_blw")};
    return names;
}

const QStringList &blowerButtons()
{
    static const QStringList names{QStringLiteral("pb_blower_increase_3"),
                                   QStringLiteral("pb_blower_decrease_3"),
                                   QStringLiteral("pb_blower_auto")};
    return names;
}

// The converter port's label and list.
const QStringList &converterPort()
{
    // The last two entries of converter_group; the pro operation enables only these two.
    static const QStringList names{QStringLiteral("label_35"), QStringLiteral("cb_com_port_k71")};
    return names;
}

// The blower and stasis groups as hide_dru visits them: the blower row's
// labels, the stasis group, then the blower buttons.
QStringList hideDruOrder()
{
    // A fresh list of 3 + 7 + 3 = 13 names: blower_group holds the same six blower names, but here
    // the stasis group stands between its labels and its buttons.
    return blowerLabels() + stasis_group() + blowerButtons();
}

std::map<PanelOp, PanelOperation> buildOperations()
{
    std::map<PanelOp, PanelOperation> ops;

    // hide_dru disables those 13 widgets and keeps edition -1, so basic_pro stays as it was.
    PanelOperation hideDru;
    add(hideDru, hideDruOrder(), false);
    ops[PanelOp::hide_dru] = hideDru;

    PanelOperation basic;
    // basic disables all 11 converter widgets, then stores BASIC once they are done.
    add(basic, converter_group(), false);
    basic.edition = BASIC;
    ops[PanelOp::basic] = basic;

    PanelOperation pro;
    pro.edition = PRO;
    // PRO is stored before the two port widgets are enabled; every other operation stores its
    // edition last.
    pro.editionFirst = true;
    add(pro, converterPort(), true);
    ops[PanelOp::pro] = pro;

    PanelOperation showVrn;
    add(showVrn, blower_group(), true);
    ops[PanelOp::show_vrn] = showVrn;

    PanelOperation proShowVrn;
    // 7 + 11 + 3 = 21 enabled steps; the three blower labels are not visited, so they keep
    // whatever state they had.
    add(proShowVrn, stasis_group(), true);
    add(proShowVrn, converter_group(), true);
    add(proShowVrn, blowerButtons(), true);
    proShowVrn.edition = PRO;
    ops[PanelOp::pro_show_vrn] = proShowVrn;

    PanelOperation proShowDru;
    // The converter group is enabled first and the 13 blower and stasis widgets are disabled
    // after; the lists share no name, so the order changes no widget's end state.
    add(proShowDru, converter_group(), true);
    add(proShowDru, hideDruOrder(), false);
    proShowDru.edition = PRO;
    ops[PanelOp::pro_show_dru] = proShowDru;

    return ops;
}

} // namespace

const QStringList &blower_group()
{
    // 6 names: the three labels, then the three buttons.
    static const QStringList names = blowerLabels() + blowerButtons();
    return names;
}

const QStringList &stasis_group()
{
    static const QStringList names{
        QStringLiteral("pb_stasis_select"), QStringLiteral("l_exit_ip_header"), QStringLiteral("l_ip"),
        QStringLiteral("l_ip_unit"), QStringLiteral("l_entry_tp_header"), QStringLiteral("l_tp"),
        QStringLiteral("l_tp_unit")};
    return names;
}

const QStringList &converter_group()
{
    // 9 names, then the two port names, 11 in all.
    static const QStringList names =
        QStringList{QStringLiteral("label_32"), QStringLiteral("label_33"), QStringLiteral("label_36"),
                    QStringLiteral("l_dcdcv"), QStringLiteral("l_dcdca"), QStringLiteral("l_dcdcw"),
                    QStringLiteral("label_53"), QStringLiteral("label_54"), QStringLiteral("label_55")}
        + converterPort();
    return names;
}

QStringList all_group_widgets()
{
    // 6 + 7 + 11 = 24 names, copied anew at each call.
    return blower_group() + stasis_group() + converter_group();
}

const PanelOperation &panel_operation(PanelOp op)
{
    // Built on the first call; each of the six PanelOp values has an entry, so at() finds any of
    // them.
    static const std::map<PanelOp, PanelOperation> ops = buildOperations();
    return ops.at(op);
}

QStringList apply_panel_operation(QObject *root, PanelOp op, std::atomic<int> &basic_pro)
{
    const PanelOperation &operation = panel_operation(op);
    QStringList missing;
    if (operation.editionFirst && operation.edition >= 0)
        basic_pro.store(operation.edition);
    for (const WidgetStep &step : operation.steps) {
        // findChild searches the whole subtree and takes the first widget of that name; with a
        // null root every name lands in missing and only basic_pro changes.
        QWidget *w = root ? root->findChild<QWidget *>(step.name) : nullptr;
        if (w)
            w->setEnabled(step.enabled);
        else
            missing.append(step.name);
    }
    if (!operation.editionFirst && operation.edition >= 0)
        basic_pro.store(operation.edition);
    return missing;
}

std::optional<QString> firmware_name(const QString &text, bool trim)
{
    // The first ":" after the first "Firmware version": whatever the
    // controller wrote before the answer ("Status: ok") does not count.
    const int answer = text.indexOf(QLatin1String("Firmware version"));
    // Without "Firmware version" the search starts at 0, so the first ":" anywhere is taken.
    // Example: "Status: ok\nFirmware version : DRU-1.2\n" skips the ":" of "Status", takes the one
    // after "version", stops at the line feed and, blanks removed, gives "DRU-1.2".
    const int colon = text.indexOf(QLatin1Char(':'), answer < 0 ? 0 : answer);
    if (colon < 0)
        return std::nullopt;
    int end = text.size();
    for (int i = colon + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(':') || c == QLatin1Char('\n')) {
            end = i;
            break;
        }
    }
    QString name = text.mid(colon + 1, end - colon - 1);
    // Only the space character is removed, inside the name as well as around it.
    name.remove(QLatin1Char(' '));
    if (trim)
        name = trim_link_text(name);
    return name;
}

Model recognise_model(const QString &firmwareName)
{
    // Example: "VRN-2" gives VRN; "vrn-2", "DRUX" and an empty name give Unknown, since the part
    // before the first "-" must match exactly, case included.
    const int dash = firmwareName.indexOf(QLatin1Char('-'));
    const QString prefix = dash < 0 ? firmwareName : firmwareName.left(dash);
    if (prefix == QLatin1String("DRU"))
        return Model::DRU;
    if (prefix == QLatin1String("VRN"))
        return Model::VRN;
    return Model::Unknown;
}

QString model_caption(Model model)
{
    switch (model) {
    case Model::DRU: return kDruName;
    case Model::VRN: return kVrnName;
    case Model::Unknown: break;
    }
    return QString();
}

std::vector<PanelOp> recognition_ops(Model model, int edition)
{
    std::vector<PanelOp> ops;
    // DRU in PRO runs pro_show_dru and then hide_dru, leaving the converter group enabled and the
    // blower and stasis widgets disabled; VRN in PRO runs pro_show_vrn and then show_vrn, which
    // also enables the blower labels.
    switch (model) {
    case Model::DRU:
        if (edition == PRO)
            ops.push_back(PanelOp::pro_show_dru);
        ops.push_back(PanelOp::hide_dru);
        break;
    case Model::VRN:
        if (edition == PRO)
            ops.push_back(PanelOp::pro_show_vrn);
        ops.push_back(PanelOp::show_vrn);
        break;
    case Model::Unknown:
        break;
    }
    return ops;
}

Model apply_model_recognition(QObject *root, const QString &firmwareName, std::atomic<int> &basic_pro)
{
    const Model model = recognise_model(firmwareName);
    // An unknown name returns before any widget or the caption is touched.
    if (model == Model::Unknown)
        return model;
    // basic_pro is read once, before any operation stores PRO, so the choice rests on the edition
    // as it stood; the names of missing widgets are dropped here.
    for (PanelOp op : recognition_ops(model, basic_pro.load()))
        apply_panel_operation(root, op, basic_pro);
    if (QLabel *caption = root ? root->findChild<QLabel *>(kCaptionName) : nullptr)
        caption->setText(model_caption(model));
    return model;
}

QString with_edition_suffix(const QString &caption, int edition)
{
    // Example: "NAME" with PRO gives "NAME - PRO". That result holds a "-", so later calls return
    // it unchanged and suffixes never stack; a caption with a "-" of its own never gets one.
    if (caption.contains(QLatin1Char('-')))
        return caption;
    return caption + (edition == PRO ? kProSuffix : kBasicSuffix);
}

void apply_edition_suffix(QObject *root, int edition)
{
    QLabel *caption = root ? root->findChild<QLabel *>(kCaptionName) : nullptr;
    if (!caption)
        return;
    const QString text = caption->text();
    const QString updated = with_edition_suffix(text, edition);
    // setText runs only on a change, so repeated calls leave an already suffixed label alone.
    if (updated != text)
        caption->setText(updated);
}

} // namespace model_edition
