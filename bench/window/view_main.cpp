// kv-traffic-view-bench [RADIOS,...] [TICKS]: the traffic view's cost on the
// GUI thread, offscreen, against an item-per-cell baseline in the same run.
// Each 50 ms tick brings 1,000 packets (20k msg/s) round the team's radios,
// as the flood service sends them; a tick is the update plus the repaints it
// asks for.
#include "ItemTrafficView.h"
#include "RadioTraffic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int TICK_MS = 50;
constexpr int PACKETS_PER_TICK = 1000;
constexpr uint32_t PACKET_BYTES = 64;

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Sorts its own copy and takes the value at share times the count: 200 values and 0.5 give index
// 100. The cap keeps a share of 1 in range. The list must not be empty, as size() - 1 would wrap.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

struct Figures
{
    double fillMs = 0;
    double updateP50 = 0;
    double tickP99 = 0;
    double guiShare = 0; // of the time the ticks span
    double newRadioP50 = 0;
    double newRadioUpdateP50 = 0;
};

// Fills the view and runs `ticks` ticks; `update` hands one tick's counts on.
Figures measure(QTreeView *tree, QWidget *shown, const std::vector<int32_t> &serials, int ticks,
                const std::function<void(const std::vector<int32_t> &)> &fill,
                const std::function<void(const kv::TrafficMap &)> &update)
{
    Figures figures;
    // shown is the top-level widget and tree the view that paints the rows; for the baseline they
    // are the same object.
    shown->resize(800, 600);
    shown->show();
    // Handles the events of showing the window first, so that they stay out of the fill time.
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    fill(serials);
    // repaint() paints at once, where update() would only queue the paint and leave it out of the
    // figure.
    tree->viewport()->repaint();
    figures.fillMs = milliseconds(timer);

    std::vector<double> updateMs;
    std::vector<double> tickMs;
    // Carries over from tick to tick, so packets go round the radios evenly. With 100 radios a
    // tick gives each 10 packets or 640 bytes; with 4000 it reaches only a quarter of them.
    size_t next = 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int tick = 0; tick < ticks; ++tick) {
        kv::TrafficMap taken;
        for (int packet = 0; packet < PACKETS_PER_TICK; ++packet) {
            kv::TrafficCounter &counter = taken[serials[next]];
            counter.bytes += PACKET_BYTES;
            ++counter.packets;
            counter.lastRx = now;
            next = (next + 1) % serials.size();
        }
        // Started after the map is built, so that making up the load is not measured.
        timer.start();
        update(taken);
        updateMs.push_back(milliseconds(timer));
        QApplication::processEvents(); // the repaints the update asked for
        // The timer was not restarted, so this reading includes the update as well as the
        // repaints.
        tickMs.push_back(milliseconds(timer));
    }
    figures.updateP50 = percentile(updateMs, 0.5);
    figures.tickP99 = percentile(tickMs, 0.99);
    // The ticks are run back to back but stand for TICK_MS each: 200 ticks span 10000 ms, so 5 ms
    // of work in each gives 0.1.
    for (const double ms : tickMs)
        figures.guiShare += ms / (double(ticks) * TICK_MS);

    // Telemetry of radios outside the team: one new serial per tick.
    std::vector<double> newRadioMs;
    std::vector<double> newRadioUpdateMs;
    for (int tick = 0; tick < ticks; ++tick) {
        kv::TrafficMap taken;
        // The serials passed in run from 1 to their count, so these lie beyond them. With 100
        // radios, tick 0 gives 101, tick 1 gives 8020 and tick 13 gives 3048. 7919 has no factor
        // in common with 100000, so no serial repeats within 100000 ticks, and each update meets a
        // new radio.
        kv::TrafficCounter &counter = taken[int32_t(serials.size()) + 1 + tick * 7919 % 100000];
        counter.bytes = PACKET_BYTES;
        counter.packets = 1;
        counter.lastRx = now;
        timer.start();
        update(taken);
        newRadioUpdateMs.push_back(milliseconds(timer));
        QApplication::processEvents();
        newRadioMs.push_back(milliseconds(timer));
    }
    figures.newRadioP50 = percentile(newRadioMs, 0.5);
    figures.newRadioUpdateP50 = percentile(newRadioUpdateMs, 0.5);
    shown->hide();
    return figures;
}

// The widths and the column order must match the heading that main() prints; the new radio's
// update comes before its whole tick.
void print(const char *view, const char *sort, size_t radios, const Figures &f)
{
    std::printf("%-6s %-6s %7zu %9.1f %10.3f %9.3f %7.1f %10.3f %10.3f\n", view, sort, radios,
                f.fillMs, f.updateP50, f.tickP99, 100.0 * f.guiShare, f.newRadioUpdateP50,
                f.newRadioP50);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin from it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<size_t> sizes{100, 1000, 4000};
    if (argc > 1) {
        sizes.clear();
        for (const QString &size : QString::fromLocal8Bit(argv[1]).split(','))
            sizes.push_back(size.toULong());
    }
    // At least one tick, because percentile() needs a value.
    const int ticks = argc > 2 ? std::max(1, atoi(argv[2])) : 200;

    std::printf("%-6s %-6s %7s %9s %10s %9s %7s %10s %10s\n", "view", "sort", "radios", "fill ms",
                "update p50", "tick p99", "GUI %", "new update", "new tick");
    for (const size_t radios : sizes) {
        std::vector<int32_t> serials(radios);
        for (size_t i = 0; i < radios; ++i)
            serials[i] = int32_t(i + 1);
        for (const int column : {kv::TrafficModel::RadioColumn, kv::TrafficModel::DataColumn}) {
            const char *sort = column == kv::TrafficModel::RadioColumn ? "radio" : "data";
            {
                // The block destroys this view before the next one is measured.
                kv::ItemTrafficView baseline;
                baseline.sortByColumn(column, Qt::AscendingOrder);
                print("items", sort, radios,
                      measure(
                          &baseline, &baseline, serials, ticks,
                          [&](const std::vector<int32_t> &s) { baseline.setRadios(s); },
                          [&](const kv::TrafficMap &t) { baseline.updateTraffic(t); }));
            }
            {
                kv::RadioTraffic view;
                // Simulated time: it moves on by TICK_MS with each update, so the model is given
                // the time the ticks stand for, not the time the run takes.
                qint64 clock = 0;
                view.model()->setClock([&clock] { return clock; });
                view._treeView->sortByColumn(column, Qt::AscendingOrder);
                print("view", sort, radios,
                      measure(
                          view._treeView, &view, serials, ticks,
                          [&](const std::vector<int32_t> &s) { view.setRadios(s); },
                          [&](const kv::TrafficMap &t) {
                              clock += TICK_MS;
                              view.updateTraffic(t);
                          }));
            }
        }
    }
    std::printf("\nfill = the team's rows and one paint; a tick = one update and the repaints "
                "it asks for (800 x 600 view); GUI %% = the ticks' time as a share of the time "
                "they span; new update / new tick = p50 of the update / the whole tick that brings "
                "one radio outside the team\n");
    return 0;
}
