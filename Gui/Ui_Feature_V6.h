// Form of the console's main window.
//
// Ui_MainWindow builds the whole widget tree on a given QMainWindow: the
// header bar, the west-side tab widget with the UI tab (gauge, status and
// command panels) and the TREND tab (limit bar, series box, plot frame and
// plot button bar). Every object it creates is kept as a member named after
// its object name; the main window owns the widgets.

#ifndef UI_FEATURE_V6_H
#define UI_FEATURE_V6_H

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QWidget>

class Ui_MainWindow
{
public:
    // Central widget and header bar.
    QWidget *centralwidget;
    QGridLayout *gridLayout_2;
    QPushButton *pb_company;
    QLabel *l_time;
    QTabWidget *tabWidget;

    // UI tab.
    QWidget *tab_5;
    QGridLayout *gridLayout_6;

    // Gauge panel.
    QFrame *frame_10;
    QGridLayout *gridLayout_5;
    // power rows (0-3) and the fuel-cell image
    QLabel *label_37;
    QLabel *l_fc_v;
    QLabel *label_38;
    QLabel *label_4;
    QLabel *l_fc_a;
    QLabel *label_39;
    QLabel *label_5;
    QLabel *l_fc_w;
    QLabel *label_41;
    QLabel *label_3;
    QLabel *l_energy;
    QLabel *label_40;
    QLabel *l_fc_img;
    // temperature, fan and blower rows (4-7), line in row 8
    QLabel *label_16;
    QLabel *l_fct1;
    QLabel *label_44;
    QLabel *label_14;
    QLabel *l_fct2;
    QLabel *label_45;
    QLabel *label_12;
    QLabel *l_fan;
    QLabel *label_43;
    QLabel *l_blw_header;
    QLabel *l_blw;
    QLabel *l_blw_unit;
    QFrame *line;
    // stasis rows (9-10), line in row 11
    QPushButton *pb_stasis_select;
    QLabel *l_exit_ip_header;
    QLabel *l_ip;
    QLabel *l_ip_unit;
    QLabel *l_entry_tp_header;
    QLabel *l_tp;
    QLabel *l_tp_unit;
    QFrame *line_2;
    // hydrogen rows (12-14), line in row 15
    QLabel *label_23;
    QLabel *l_h2p1;
    QLabel *label_48;
    QLabel *l_hydrogen_img;
    QLabel *label_20;
    QLabel *l_h2p2;
    QLabel *label_49;
    QLabel *label_21;
    QLabel *l_tank_p;
    QLabel *label_47;
    QFrame *line_3;
    // auxiliary-voltage and converter rows (16-19), line in row 20
    QLabel *label_31;
    QLabel *l_battv;
    QLabel *label_50;
    QLabel *l_battery_img;
    QLabel *label_32;
    QLabel *l_dcdcv;
    QLabel *label_53;
    QLabel *label_33;
    QLabel *l_dcdca;
    QLabel *label_54;
    QLabel *label_36;
    QLabel *l_dcdcw;
    QLabel *label_55;
    QFrame *line_4;

    // Status panel.
    QFrame *frame;
    QGridLayout *gridLayout_4;
    QComboBox *cb_com_port;
    QLabel *l_file_name_csv;
    QLabel *label;
    QPushButton *pb_light_on;
    QTextEdit *te_keyboard;
    QPlainTextEdit *pte_status_message;
    QLabel *label_35;
    QPushButton *pb_start_stop;
    QPushButton *pb_save;
    QLabel *label_34;
    QComboBox *cb_com_port_k71;
    QPushButton *pb_light_off;

    // Command panel.
    QFrame *frame_4;
    QGridLayout *gridLayout_3;
    QPushButton *pb_start;
    QPushButton *pb_purge;
    QPushButton *pb_blower_increase_3;
    QPushButton *pb_blower_decrease_3;
    QPushButton *pb_fan_auto;
    QPushButton *pb_blower_auto;
    QPushButton *pb_fan_speed_increase_5;
    QPushButton *pb_fan_speed_decrease_5;
    QPushButton *pb_fan_speed_increase_1;
    QPushButton *pb_fan_speed_decrease_1;
    QPushButton *pb_end;
    QPushButton *pb_version;
    QPushButton *pb_help;
    QPushButton *pb_refresh;

    // TREND tab.
    QWidget *tab_6;
    QGridLayout *gridLayout_15;
    // plot frame
    QFrame *frame_6;
    QGridLayout *gridLayout_12;
    QGridLayout *gridLayout;
    // limit bar
    QFrame *frame_9;
    QGridLayout *gridLayout_14;
    QLineEdit *le_y1_max_lim;
    QLineEdit *le_y2_min_lim;
    QLabel *label_15;
    QLineEdit *le_y2_max_lim;
    QLabel *label_17;
    QLabel *label_18;
    QLabel *label_11;
    QLineEdit *le_y1_min_lim;
    // plot button bar
    QFrame *frame_8;
    QGridLayout *gridLayout_13;
    QPushButton *pb_zoom_out;
    QPushButton *pb_move_right;
    QPushButton *pb_set_range;
    QPushButton *pb_zoom_auto_scale;
    QPushButton *pb_screenshot;
    QPushButton *pb_move_left;
    QPushButton *pb_zoom_in;
    QPushButton *pb_clear_graph;
    // series box
    QFrame *frame_7;
    QGridLayout *gridLayout_10;
    QCheckBox *ckb_fc_v;
    QCheckBox *ckb_fc_a;
    QCheckBox *ckb_fc_w;
    QCheckBox *ckb_energy;
    QCheckBox *ckb_aux_v;
    QCheckBox *ckb_fc_t;
    // empty frame at the top left
    QFrame *frame_11;

    // Rest of the header bar, menu bar and status bar.
    QLabel *l_date;
    QPushButton *pb_quit;
    QLabel *l_caption;
    QMenuBar *menubar;
    QStatusBar *statusbar;

    void setupUi(QMainWindow *MainWindow);
    void retranslateUi(QMainWindow *MainWindow);

    // Builds the gauge panel frame_10 on tab_5 with all its content and puts
    // it into cell (0, 0) of gridLayout_6. Called by setupUi once tab_5 and
    // gridLayout_6 exist. Defined in Ui_Feature_V6_gauge.cpp.
    void setupGaugePanel(QMainWindow *MainWindow);
    // Sets the texts of the gauge panel's header, value and unit labels.
    // Called by retranslateUi. Defined in Ui_Feature_V6_gauge.cpp.
    void retranslateGaugePanel(QMainWindow *MainWindow);
};

namespace Ui {
class MainWindow : public Ui_MainWindow {};
} // namespace Ui

#include "quorinvael_log_rc.h"

#endif // UI_FEATURE_V6_H
