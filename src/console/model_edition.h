#pragma once

// Model recognition from the firmware name, the caption's edition suffix and
// the panel operations that enable or disable the blower, stasis and
// converter controls. The operations are data: which widgets (by object
// name) each one visits and whether it enables or disables them.

#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

class QObject;

namespace model_edition {

enum class Model { Unknown, DRU, VRN };

// Values of basic_pro.
constexpr int BASIC = 0;
constexpr int PRO = 1;

inline const QString kCaptionName = QStringLiteral("l_caption");
inline const QString kDruName = QStringLiteral("ZELVORN DRUMEL");
inline const QString kVrnName = QStringLiteral("ZELVORN VIRNO");
inline const QString kBasicSuffix = QStringLiteral(" - BASIC");
inline const QString kProSuffix = QStringLiteral(" - PRO");

// The three widget groups, each in the order the operations visit them.
const QStringList &blower_group();     // 6 widgets
const QStringList &stasis_group();     // 7 widgets
const QStringList &converter_group();  // 11 widgets
QStringList all_group_widgets();       // the 24, blower, stasis, converter

enum class PanelOp { hide_dru, basic, pro, show_vrn, pro_show_vrn, pro_show_dru };

struct WidgetStep
{
    QString name;
    bool enabled;
};

struct PanelOperation
{
    std::vector<WidgetStep> steps;   // in the order they are applied
    int edition = -1;                // basic_pro afterwards, -1 when unchanged
    bool editionFirst = false;       // the edition is set before the widgets
};

const PanelOperation &panel_operation(PanelOp op);

// Applies `op` to the widgets found by object name under `root` and sets
// basic_pro. Gives the names that were not found.
QStringList apply_panel_operation(QObject *root, PanelOp op, std::atomic<int> &basic_pro);

// Firmware name of a text that holds "Firmware version": what follows the
// first ":" after "Firmware version" up to the next ":" or line feed (or the end), every blank
// removed. `trim` also trims white space at both ends (the firmware-version
// request does, the polling loop does not). No ":" gives nothing.
std::optional<QString> firmware_name(const QString &text, bool trim);

// The part before the first "-" (or the whole name), compared exactly.
Model recognise_model(const QString &firmwareName);
QString model_caption(Model model);   // empty for Unknown

// The panel operations that recognising `model` runs in `edition`, in order.
std::vector<PanelOp> recognition_ops(Model model, int edition);

// Recognises the model of `firmwareName`; for DRU or VRN runs its panel
// operations and sets the caption (l_caption under `root`). Any other name
// changes nothing.
Model apply_model_recognition(QObject *root, const QString &firmwareName, std::atomic<int> &basic_pro);

// The caption with the edition appended, unless it holds a "-" already.
QString with_edition_suffix(const QString &caption, int edition);
// Reads, tests and sets l_caption under `root` in one step.
void apply_edition_suffix(QObject *root, int edition);

} // namespace model_edition
