#pragma once

#include "Message.h"
#include "TrafficCounter.h"
#include "TrafficModel.h"
#include "ui_RadioTraffic.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace kv {

// The traffic table: one row per radio with its totals, rate, port and the
// time of its last packet, and a chart of the rates that can be shown below.
class RadioTraffic : public QWidget, public Ui::RadioTrafficClass
{
    Q_OBJECT

public:
    // The table shows its changes at most this often; every update still
    // reaches the model.
    static constexpr int REPAINT_INTERVAL_MS = 250;
    // Rates fall and silences show even when nothing arrives at all (a
    // silent team, a dropped connection): the view ages itself this often.
    static constexpr int AGEING_INTERVAL_MS = 1000;

    explicit RadioTraffic(QWidget *parent = nullptr);

    // Replaces all rows by one per serial: the totals start again.
    void setRadios(const Int32List_t &serials);
    // Keeps the rows and their totals, adding rows for serials without one.
    void addRadios(const Int32List_t &serials);
    // Adds counts taken from the worker; unknown radios get a row first.
    void updateTraffic(const TrafficMap &taken);

    void setChartVisible(bool visible);
    void setSilenceThreshold(int milliseconds);
    void setUdpBasePort(uint16_t base);
    // For tests: 0 shows every update at once.
    void setRepaintInterval(int milliseconds) { repaintIntervalMs = milliseconds; }
    TrafficModel *model() const { return trafficModel; }

signals:
    // Once per silence of a radio that had been sending.
    void radioSilent(int32_t serial, qint64 silentMs);
    void radioHeardAgain(int32_t serial);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void sizeColumns();
    void selectedRadioChanged();
    void showEmptyHintWhileNoRows();

    TrafficModel *trafficModel;
    QLabel *emptyHint;
    int repaintIntervalMs = REPAINT_INTERVAL_MS;
    std::optional<qint64> shownAt; // the last repaint, on the model's clock
    unsigned pendingSortKeys = 0;
    int32_t selectedSerial = 0;
    bool radioSelected = false;
    QElapsedTimer filling; // from setRadios() to the first paint of the rows
    QBasicTimer ageing;
};

} // namespace kv
