/*
 * Shows the traffic of a team's radios in a sortable table and feeds a chart of their rates.
 * Counts go through updateTraffic() into the model at once, while resorting and publishing are
 * held to the repaint interval. The ageing timer calls the same method with no counts, so time
 * alone also moves the display, and a change held back is shown by a later tick. The selection is
 * kept by serial, since sorting moves rows.
 */
#include "RadioTraffic.h"

#include "AppLog.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

RadioTraffic::RadioTraffic(QWidget *parent)
    : QWidget(parent), trafficModel(new TrafficModel(this)),
      emptyHint(new QLabel(tr("No radios of this team are assigned to you.")))
{
    setupUi(this);
    // Over the empty table, so that an empty team does not look like a fault.
    auto *hintLayout = new QVBoxLayout(_treeView->viewport());
    // The label was made without a parent; adding it to the viewport's layout makes the viewport
    // its owner.
    hintLayout->addWidget(emptyHint, 0, Qt::AlignTop);
    emptyHint->setAlignment(Qt::AlignHCenter);
    emptyHint->setWordWrap(true);
    emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyHint->setEnabled(false);
    _treeView->setModel(trafficModel);
    setFocusProxy(_treeView);
    _treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _treeView->setAlternatingRowColors(true);
    // A flat table: every row is as high as the first, none has children.
    _treeView->setUniformRowHeights(true);
    _treeView->setRootIsDecorated(false);
    _treeView->setSortingEnabled(true);
    _treeView->sortByColumn(TrafficModel::RadioColumn, Qt::AscendingOrder);
    _treeView->viewport()->installEventFilter(this);
    // The stretched last column never gets narrower than it was when the
    // stretch began: size it first, or the columns overflow the viewport.
    sizeColumns();
    _treeView->header()->setStretchLastSection(true);

    connect(trafficModel, &TrafficModel::radioSilent, this, &RadioTraffic::radioSilent);
    connect(trafficModel, &TrafficModel::radioHeardAgain, this, &RadioTraffic::radioHeardAgain);
    connect(trafficModel, &TrafficModel::modelReset, this, &RadioTraffic::showEmptyHintWhileNoRows);
    connect(trafficModel, &TrafficModel::rowsInserted, this,
            &RadioTraffic::showEmptyHintWhileNoRows);
    // This has to follow setModel(), which gives the view a new selection model; a connection to
    // an earlier one would not see the table's selection.
    connect(_treeView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &RadioTraffic::selectedRadioChanged);
    ageing.start(AGEING_INTERVAL_MS, this);
}

void RadioTraffic::setRadios(const Int32List_t &serials)
{
    filling.start();
    trafficModel->setRadios(serials);
    // A model reset drops the current row without emitting currentRowChanged, so the selection and
    // the chart's second line are brought up to date by hand.
    selectedRadioChanged();
}

void RadioTraffic::addRadios(const Int32List_t &serials)
{
    // Counters of zero make updateTraffic() add the rows without raising a total.
    TrafficMap missing;
    for (const int32_t serial : serials) {
        if (trafficModel->rowOf(serial) < 0)
            missing.insert(serial, TrafficCounter{});
    }
    updateTraffic(missing);
}

void RadioTraffic::updateTraffic(const TrafficMap &taken)
{
    const TrafficModel::Changes changes = trafficModel->addTraffic(taken);
    // Gathers the sort keys changed by updates not yet shown, so that the next repaint sorts for
    // all of them and not just for the last update.
    pendingSortKeys |= changes.sortKeys;
    // With the interval at 250 ms and a repaint at 1000, an update at 1100 only reaches the model;
    // one at 1260 shows both.
    const qint64 now = trafficModel->now();
    // New rows are in place at once; changed values wait for the next repaint.
    if (!shownAt || now - *shownAt >= repaintIntervalMs) {
        trafficModel->resortIfChanged(pendingSortKeys);
        trafficModel->publishChanges();
        pendingSortKeys = 0;
        shownAt = now;
    }
    if (changes.ratesTaken) {
        // The row is looked up anew because a resort may have moved it. Without a row the selected
        // rate is passed as 0, which the chart ignores while no radio is selected.
        const int row = radioSelected ? trafficModel->rowOf(selectedSerial) : -1;
        _chart->addSample(trafficModel->totalByteRate(),
                          row >= 0 ? trafficModel->byteRateAt(row) : 0);
    }
}

void RadioTraffic::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == ageing.timerId())
        updateTraffic({});
    else
        QWidget::timerEvent(event);
}

void RadioTraffic::setChartVisible(bool visible)
{
    _chart->setVisible(visible);
}

void RadioTraffic::setSilenceThreshold(int milliseconds)
{
    trafficModel->setSilenceThreshold(milliseconds);
}

void RadioTraffic::setUdpBasePort(uint16_t base)
{
    trafficModel->setUdpBasePort(base);
}

void RadioTraffic::selectedRadioChanged()
{
    const QModelIndex current = _treeView->currentIndex();
    radioSelected = current.isValid();
    // The 0 is only a filler: radioSelected tells whether the serial counts.
    selectedSerial = radioSelected ? trafficModel->serialAt(current.row()) : 0;
    // Setting the name also empties the chart's line for the selected radio, so that line starts
    // again with each change of selection.
    _chart->setSelectedName(radioSelected ? tr("Radio %1").arg(selectedSerial) : QString());
}

void RadioTraffic::showEmptyHintWhileNoRows()
{
    emptyHint->setVisible(trafficModel->rowCount() == 0);
}

void RadioTraffic::sizeColumns()
{
    // Widths from the longest texts a column can hold, so that they fit
    // without measuring every row.
    const QString hours = TrafficModel::tr("%1 h").arg(9999);
    // In column order. 2147483647 and 65535 are the largest values a serial and a port can have in
    // their types. Where two texts are given, the wider one in the current font and language
    // counts.
    const QStringList widest[TrafficModel::COLUMN_COUNT] = {
        {QStringLiteral("2147483647")},
        {formatTrafficBytes(4294967295u), formatTrafficBytes(1023u)},
        {TrafficModel::tr("Never"), TrafficModel::tr("%1 ago").arg(hours)},
        {QLocale().toString(4294967295ull)},
        {formatRate(99999.9, 9999.99 * 1024), TrafficModel::tr("silent %1").arg(hours)},
        {QStringLiteral("65535")},
    };
    QHeaderView *header = _treeView->header();
    const QFontMetrics metrics = _treeView->fontMetrics();
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    for (int column = 0; column < TrafficModel::COLUMN_COUNT; ++column) {
        // Only the radio column shows an icon (a silent radio).
        const int icon = column == TrafficModel::RadioColumn
                             ? style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this)
                             : 0;
        int text = 0;
        for (const QString &candidate : widest[column])
            text = std::max(text, metrics.horizontalAdvance(candidate));
        // A text of 80 pixels with padding of 18 and an icon of 16 makes the radio column 114
        // pixels wide, unless the header's own hint is wider.
        header->resizeSection(column,
                              std::max(header->sectionSizeHint(column), text + padding + icon));
    }
}

// Logs the time from setRadios() to the first paint that has rows, then invalidates the timer so
// that later paints log nothing. While the table is empty the timer keeps running. The paint event
// is only observed and still reaches the viewport.
bool RadioTraffic::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _treeView->viewport() && event->type() == QEvent::Paint && filling.isValid() &&
        trafficModel->rowCount() > 0) {
        qCDebug(lcApp).noquote() << QStringLiteral("Traffic view filled: %1 radios in %2 ms")
                                        .arg(trafficModel->rowCount())
                                        .arg(filling.nsecsElapsed() / 1e6, 0, 'f', 1);
        filling.invalidate();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kv
