#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QCPAxis;
class QCPGraph;
class QLineEdit;
class QWidget;
class MplCanvas;
class SeriesQueues;

// The TREND tab's widgets that the plot reads.
struct TrendPlotWidgets
{
    QCheckBox *ckb_fc_v;
    QCheckBox *ckb_fc_a;
    QCheckBox *ckb_fc_w;
    QCheckBox *ckb_energy;
    QCheckBox *ckb_aux_v;
    QCheckBox *ckb_fc_t;
    QLineEdit *le_y1_min_lim;
    QLineEdit *le_y1_max_lim;
    QLineEdit *le_y2_min_lim;
    QLineEdit *le_y2_max_lim;
    QWidget *window; // the main window; its geometry places the capture area
};

// The trend plot: takes samples from the series queues at each tick of the
// plot timer, draws the checked series on the canvas's two value axes and
// handles the plot buttons (zoom, pan, auto scale, range, refresh, capture).
// GUI thread only.
class TrendPlot : public QObject
{
    Q_OBJECT

public:
    TrendPlot(MplCanvas *canvas, SeriesQueues *queues, const TrendPlotWidgets &widgets,
              QObject *parent = nullptr);
    ~TrendPlot() override;

    // Draws one series, or drops its newest entry when it is longer than the
    // time list. Returns the time list and the series list.
    std::pair<QVector<int>, QVector<double>> x_y_axis(bool state, QCPAxis *ax, QVector<int> x,
                                                      QVector<double> y, const QString &color);

    // The path the capture dialog proposes.
    QString capture_proposed_path() const;

    // Picks the capture file: given the proposed path, returns the chosen one,
    // or an empty text when the operator cancels. Unset: the save dialog.
    std::function<QString(const QString &proposedPath)> captureFileChooser;

    // Time list (sample numbers) and the series lists.
    QVector<int> x{0};
    QVector<double> yv{0.0};        // FC_V
    QVector<double> yp{0.0};        // FC_W
    QVector<double> ya{0.0};        // FC_A
    QVector<double> yenergy{0.0};   // ENERGY
    QVector<double> yauxvdata{0.0}; // AUX_V
    QVector<double> ytempdata{0.0}; // FC_T

    double x_axis = 0;           // left edge of the time range
    double y_axis = 0;           // right edge of the time range
    int auto_y_axis = 0;         // 0 the range follows the data, 1 manual
    int zoom_in_count = 0;       // 0, 5 or 95
    double shift_left_count = 0; // pan step
    double x_axis_1 = 0;

    qint64 y1_min_lim = 0;
    qint64 y1_max_lim = 120;
    qint64 y2_min_lim = 0;
    qint64 y2_max_lim = 3000;

    // The logged-in user's name, read once at construction; it fills the
    // proposed capture path.
    QString pc_username;

public slots:
    void update_plot_data();
    void zoom_in_clicked();
    void zoom_out_clicked();
    void move_left_clicked();
    void move_right_clicked();
    void zoom_auto_scale_clicked();
    void set_range();
    void clear_graph();
    void click_handler();

private:
    struct Line;

    Line &lineFor(QCPAxis *axis, const QString &color);
    // Reads the four limit fields as whole numbers and takes them, all four or,
    // when one does not read, none.
    bool readLimits();
    void applyLimits();

    MplCanvas *m_canvas;
    SeriesQueues *m_queues;
    TrendPlotWidgets m_widgets;
    QCPAxis *ax1;
    QCPAxis *ax2;
    std::vector<std::unique_ptr<Line>> m_lines;
};
