/*
 * Checks the radio traffic table, its model and the two text formatters with counters made by
 * hand. Most tests list radios with setRadios(), pass a TrafficMap to updateTraffic() and read the
 * texts back, either in the order shown or by serial number. Where time matters, ClockedView puts
 * the model on a clock that the test sets, so ages, rates and silence come out exact without
 * waiting. The default locale is shared by the whole process, so a test that sets another one puts
 * the former back.
 */
#include "RadioTraffic.h"
#include "ui_MainWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTranslator>

using kv::RadioTraffic;
using kv::TrafficCounter;
using kv::TrafficMap;
using kv::TrafficModel;

namespace {

// The two differ in the minute, as a locale's short format may leave out the seconds and would
// then show two times of one minute alike.
const QDateTime FIRST(QDate(2024, 3, 7), QTime(9, 5, 12));
const QDateTime SECOND(QDate(2024, 3, 7), QTime(9, 6, 13));

QString shortTime(const QDateTime &time)
{
    // Uses the default locale at the time of the call, so it matches a text of the view only if
    // that was made under the same locale.
    return QLocale().toString(time, QLocale::ShortFormat);
}

// Radio, Data and the time of the last packet (the tooltip of Last Rx, or
// its text, "Never", while it has none) of every row, in the order shown.
QList<QStringList> rows(const RadioTraffic &view)
{
    const QAbstractItemModel *model = view._treeView->model();
    QList<QStringList> out;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex lastRx = model->index(row, TrafficModel::LastRxColumn);
        // The Last Rx text changes with the clock, as in "3 s ago", so the fixed time in the
        // tooltip is compared instead.
        const QVariant time = lastRx.data(Qt::ToolTipRole);
        out << QStringList{model->index(row, TrafficModel::RadioColumn).data().toString(),
                           model->index(row, TrafficModel::DataColumn).data().toString(),
                           time.isValid() ? time.toString() : lastRx.data().toString()};
    }
    return out;
}

// The text shown in a column for a radio.
QString cell(const RadioTraffic &view, int32_t serial, int column, int role = Qt::DisplayRole)
{
    // Finds the row by serial number, so the result depends neither on the sort order nor on rows
    // added in between.
    return view.model()->index(view.model()->rowOf(serial), column).data(role).toString();
}

// Turns the Radio column's text back into numbers, which works because serials are shown without
// digit grouping.
QList<int32_t> shownSerials(const RadioTraffic &view)
{
    const QAbstractItemModel *model = view._treeView->model();
    QList<int32_t> serials;
    for (int row = 0; row < model->rowCount(); ++row)
        serials << model->index(row, TrafficModel::RadioColumn).data().toInt();
    return serials;
}

TrafficMap taken(std::initializer_list<std::pair<int32_t, TrafficCounter>> counters)
{
    TrafficMap map;
    for (const auto &[serial, counter] : counters)
        map.insert(serial, counter);
    return map;
}

// `bytes` in `packets` packets at `time`.
TrafficCounter counted(uint32_t bytes, const QDateTime &time = FIRST, uint64_t packets = 1)
{
    TrafficCounter counter;
    counter.bytes = bytes;
    counter.packets = packets;
    counter.lastRx = time;
    return counter;
}

// A view on a clock that the test moves.
struct ClockedView
{
    RadioTraffic view;
    // In milliseconds, like the times given to at(). Setting it directly moves the time without
    // telling the view.
    qint64 now = 100000;

    explicit ClockedView(int repaintInterval = 0)
    {
        // The clock reads this object's own member, so a ClockedView has to stay where it was
        // built.
        view.model()->setClock([this] { return now; });
        // With 0 an update shows at once. Only the test of the repaint interval passes another
        // value.
        view.setRepaintInterval(repaintInterval);
    }
    void at(qint64 milliseconds, const TrafficMap &map = {})
    {
        // The clock moves first, so the packets count as having come at the new time. Without a
        // map the call is a mere tick: time has passed, nothing came in, and ages, rates and
        // silence are brought up to date.
        now = milliseconds;
        view.updateTraffic(map);
    }
};

} // namespace

class TestRadioTraffic : public QObject
{
    Q_OBJECT

private slots:
    // Texts as the C locale writes numbers, whatever the host's locale.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void formatsBytes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<quint32>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << "C" << 0u << "0 bytes";
        QTest::newRow("512, no fraction") << "C" << 512u << "512 bytes";
        // A larger unit is used only above its size, not at it: 1024 stays in bytes and 1048576 in
        // KiB, while 1025 / 1024 already reads 1.00 KiB.
        QTest::newRow("1024 stays bytes") << "C" << 1024u << "1024 bytes";
        QTest::newRow("1025 is KiB") << "C" << 1025u << "1.00 KiB";
        QTest::newRow("1536") << "C" << 1536u << "1.50 KiB";
        QTest::newRow("1 MiB stays KiB") << "C" << 1048576u << "1024.00 KiB";
        QTest::newRow("5000000") << "C" << 5000000u << "4.77 MiB";
        QTest::newRow("3000000000") << "C" << 3000000000u << "2861.02 MiB";
        // MiB is the last unit for these 32-bit counts. 4294967295 / 1048576 lies just below 4096
        // and rounds up to it.
        QTest::newRow("largest") << "C" << 4294967295u << "4096.00 MiB";
        // Digit grouping and the decimal sign come from the locale. The unit names stay the same.
        QTest::newRow("English groups digits") << "en_US" << 3000000000u << "2,861.02 MiB";
        QTest::newRow("English bytes") << "en_US" << 1024u << "1,024 bytes";
        QTest::newRow("German decimal comma") << "de_DE" << 1536u << "1,50 KiB";
        QTest::newRow("German groups with dots") << "de_DE" << 3000000000u << "2.861,02 MiB";
        QTest::newRow("German bytes") << "de_DE" << 512u << "512 bytes";
    }

    void formatsBytes()
    {
        QFETCH(QString, locale);
        QFETCH(quint32, bytes);
        QFETCH(QString, text);
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString shown = kv::formatTrafficBytes(bytes);
        // Put back before the compare, since a failing QCOMPARE returns at once and would leave
        // the locale to the tests that follow.
        QLocale::setDefault(previous);
        QCOMPARE(shown, text);
    }

    void formatsRates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("packets");
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("C") << "C" << 10.0 << 1024.0 << "10.0 pkt/s, 1.00 KiB/s";
        // Unlike byte counts, rates keep to KiB/s at any size: 1000 / 1024 reads 0.98 and 2048000
        // / 1024 reads 2,000.00, with no change to bytes or MiB.
        QTest::newRow("one unit style") << "C" << 1.0 << 1000.0 << "1.0 pkt/s, 0.98 KiB/s";
        QTest::newRow("German") << "de_DE" << 1.0 << 1536.0 << "1,0 pkt/s, 1,50 KiB/s";
        QTest::newRow("English groups")
            << "en_US" << 1500.0 << 2048000.0 << "1,500.0 pkt/s, 2,000.00 KiB/s";
    }

    void formatsRates()
    {
        QFETCH(QString, locale);
        QFETCH(double, packets);
        QFETCH(double, bytes);
        QFETCH(QString, text);
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString shown = kv::formatRate(packets, bytes);
        QLocale::setDefault(previous);
        QCOMPARE(shown, text);
    }

    // Serial numbers and ports are names: no digit grouping in any locale.
    void serialsAndPortsAreNotGrouped()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // en_US would write 12345 as 12,345. Both texts are read while that locale is set and
        // compared after it is gone. The port is the serial on top of a base of 13000, so 12345 +
        // 13000 = 25345.
        RadioTraffic view;
        view.setRadios({12345});
        const QString radio = cell(view, 12345, TrafficModel::RadioColumn);
        const QString port = cell(view, 12345, TrafficModel::PortColumn);
        QLocale::setDefault(previous);
        QCOMPARE(radio, QStringLiteral("12345"));
        QCOMPARE(port, QStringLiteral("25345"));
    }

    void formShape()
    {
        RadioTraffic view;
        QCOMPARE(view.objectName(), QStringLiteral("RadioTrafficClass"));
        QCOMPARE(view.windowTitle(), QStringLiteral("RadioTraffic"));
        // The layout gives the table its final geometry only when the view is shown, so this comes
        // before the compare.
        view.show();
        // The table fills the view, edge to edge.
        QCOMPARE(view._treeView->geometry(), view.rect());
        QCOMPARE(view._treeView->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(view._treeView->isSortingEnabled());
        QVERIFY(view._treeView->alternatingRowColors());
        const QAbstractItemModel *model = view._treeView->model();
        QCOMPARE(model->columnCount(), 6);
        QStringList headers;
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Radio", "Data", "Last Rx", "Packets", "Rate", "UDP port"}));
        // Sorted by radio, ascending, from the start. Other tests rely on this order without
        // sorting first.
        QCOMPARE(view._treeView->header()->sortIndicatorSection(), 0);
        QCOMPARE(view._treeView->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        QVERIFY(view._treeView->header()->stretchLastSection());
        // Each column holds its longest text.
        const QFontMetrics metrics = view._treeView->fontMetrics();
        QVERIFY(view._treeView->columnWidth(1) > metrics.horizontalAdvance("4096.00 MiB"));
        QVERIFY(view._treeView->columnWidth(2) > metrics.horizontalAdvance("9999 h ago"));
        QVERIFY(view._treeView->columnWidth(4) >
                metrics.horizontalAdvance("99999.9 pkt/s, 9999.99 KiB/s"));
        // The chart stays hidden until it is asked for.
        QVERIFY(!view._chart->isVisibleTo(&view));
        view.setChartVisible(true);
        QVERIFY(view._chart->isVisibleTo(&view));
    }

    // A header saved by the three-column table of earlier versions leaves
    // every column of this one.
    void olderHeaderStateKeepsEveryColumn()
    {
        QTreeView older;
        QStandardItemModel columns(0, 3);
        older.setModel(&columns);
        RadioTraffic view;
        // A saved state describes the three sections it was made from, while this header has more.
        // Restoring it must neither reduce the number of sections nor hide those it does not know.
        view._treeView->header()->restoreState(older.header()->saveState());
        QCOMPARE(view._treeView->header()->count(), TrafficModel::COLUMN_COUNT);
        for (int column = 0; column < TrafficModel::COLUMN_COUNT; ++column)
            QVERIFY(!view._treeView->header()->isSectionHidden(column));
    }

    void columnsFitWhenThereIsRoom()
    {
        // Wide enough for the columns before the last and the last one's
        // title: no horizontal scroll bar.
        RadioTraffic view;
        view.setRadios({1, 2, 3});
        // Laid out wider than needed at first, to get real section sizes to add up.
        view.resize(1200, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QHeaderView *header = view._treeView->header();
        // Starts with what the view needs around the viewport, then adds the last column's title
        // and the full width of the columns before it. The last section stretches, so its present
        // size says nothing about the room it needs.
        int needed = view.width() - view._treeView->viewport()->width() +
                     header->sectionSizeHint(TrafficModel::PortColumn);
        for (int column = 0; column < TrafficModel::PortColumn; ++column)
            needed += header->sectionSize(column);
        view.resize(needed, 300);
        // Layout follows the resize through the event loop, so both sizes are awaited. A header as
        // long as the viewport is wide means that the last section fills exactly what the others
        // leave.
        QTRY_COMPARE(view.width(), needed);
        QTRY_COMPARE(header->length(), view._treeView->viewport()->width());
        QCOMPARE(view._treeView->horizontalScrollBar()->maximum(), 0);
    }

    // The window's form opens wide enough for every column, in the longer
    // German header texts too.
    void defaultWindowShowsEveryColumn_data()
    {
        QTest::addColumn<QString>("language");
        // The source texts are the English ones, so this row installs no translator.
        QTest::newRow("English") << "C";
        QTest::newRow("German") << "de_DE";
    }

    void defaultWindowShowsEveryColumn()
    {
        QFETCH(QString, language);
        const QLocale previous;
        QLocale::setDefault(QLocale(language));
        QTranslator translator;
        if (language != QLatin1String("C")) {
            QVERIFY(translator.load(QLocale(language), "korvane-vantix", "_", ":/i18n"));
            QCoreApplication::installTranslator(&translator);
        }
        // Runs on every way out from here on, also when a check below fails. It is declared after
        // the translator and before the window, so at the end the window goes first, then the
        // translator is removed, and only then destroyed.
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&translator);
            QLocale::setDefault(previous);
        });
        QMainWindow window;
        // The form sets the window's opening size, which is what is being checked. Nothing below
        // resizes it.
        Ui::morvik_clientClass form;
        form.setupUi(&window);
        auto *layout = new QHBoxLayout(form.centralWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        // Made without a parent. addWidget() puts it under centralWidget, which deletes it along
        // with the window.
        auto *view = new RadioTraffic;
        layout->addWidget(view);
        view->setRadios({1, 2, 3});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QHeaderView *header = view->_treeView->header();
        int needed = 0;
        // The stretched last column would always seem to fit, so it counts with the size its title
        // needs instead.
        for (int column = 0; column < TrafficModel::COLUMN_COUNT; ++column)
            needed += column == TrafficModel::PortColumn ? header->sectionSizeHint(column)
                                                         : header->sectionSize(column);
        // Both widths go into the failure message, which shows how much room is lacking.
        QVERIFY2(
            view->_treeView->viewport()->width() >= needed,
            qPrintable(
                QStringLiteral("%1 < %2").arg(view->_treeView->viewport()->width()).arg(needed)));
        QCOMPARE(view->_treeView->horizontalScrollBar()->maximum(), 0);
    }

    void emptyTeamShowsAHint()
    {
        RadioTraffic view;
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setRadios({});
        // The hint lies on the table's viewport. isVisible() is true only while every parent is
        // shown too, hence the wait for the window above.
        QLabel *hint = view._treeView->viewport()->findChild<QLabel *>();
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("No radios of this team are assigned to you."));
        // A radio that sends without being listed still gets its row.
        view.updateTraffic(taken({{7, counted(10)}}));
        QVERIFY(!hint->isVisible());
        // An empty list also removes the row of the unlisted radio 7, so the hint comes back.
        view.setRadios({});
        QVERIFY(hint->isVisible());
        view.setRadios({3});
        QVERIFY(!hint->isVisible());
    }

    void setRadiosReplacesRows()
    {
        RadioTraffic view;
        view.setRadios({5, 3});
        view.updateTraffic(taken({{5, counted(10)}}));
        // The spies start after the first fill, so they count only what the second setRadios()
        // does.
        QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
        QSignalSpy inserts(view.model(), &QAbstractItemModel::rowsInserted);
        view.setRadios({9, 2});
        // One reset fills the model; no row is inserted on its own.
        QCOMPARE(resets.size(), 1);
        QCOMPARE(inserts.size(), 0);
        QCOMPARE(rows(view),
                 (QList<QStringList>{{"2", "0 bytes", "Never"}, {"9", "0 bytes", "Never"}}));
        // Radio 2 is found in its new row, and its total starts from zero.
        view.updateTraffic(taken({{2, counted(10)}}));
        QCOMPARE(rows(view)[0][1], QStringLiteral("10 bytes"));
    }

    void addRadiosKeepsTotals()
    {
        RadioTraffic view;
        view.setRadios({5, 3});
        view.updateTraffic(taken({{5, counted(10)}}));
        // Radio 5 is known and keeps its row with the 10 bytes, so only 8 is added. setRadios()
        // would have started both from nothing.
        view.addRadios({5, 8});
        QCOMPARE(rows(view), (QList<QStringList>{{"3", "0 bytes", "Never"},
                                                 {"5", "10 bytes", shortTime(FIRST)},
                                                 {"8", "0 bytes", "Never"}}));
    }

    void repeatedSerialHasOneRow()
    {
        RadioTraffic view;
        // 5 is listed twice but gets one row, so an update has a single place to go.
        view.setRadios({5, 3, 5});
        view.updateTraffic(taken({{5, counted(10)}}));
        QCOMPARE(rows(view), (QList<QStringList>{{"3", "0 bytes", "Never"},
                                                 {"5", "10 bytes", shortTime(FIRST)}}));
    }

    // A radio outside the team's list gets a row in its place, without a sort.
    void unknownRadiosGoToTheirPlace()
    {
        RadioTraffic view;
        view.setRadios({20, 10});
        QSignalSpy inserts(view.model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy layouts(view.model(), &QAbstractItemModel::layoutChanged);
        view.updateTraffic(taken({{30, counted(1)}, {15, counted(2)}}));
        QCOMPARE(inserts.size(), 2);
        // Argument 1 of rowsInserted is the first new row. The lower serial goes in first, so
        // position 3 for radio 30 already counts radio 15.
        QCOMPARE(inserts[0][1].toInt(), 1); // 15 between 10 and 20
        QCOMPARE(inserts[1][1].toInt(), 3); // 30 after 20
        QCOMPARE(layouts.size(), 0);
        QCOMPARE(rows(view), (QList<QStringList>{{"10", "0 bytes", "Never"},
                                                 {"15", "2 bytes", shortTime(FIRST)},
                                                 {"20", "0 bytes", "Never"},
                                                 {"30", "1 bytes", shortTime(FIRST)}}));
        view._treeView->sortByColumn(TrafficModel::RadioColumn, Qt::DescendingOrder);
        // The same in a table sorted downwards: 25 lands between 30 and 20. An update of zero
        // bytes is enough to make the row.
        view.updateTraffic(taken({{25, counted(0)}}));
        QCOMPARE(shownSerials(view), (QList<int32_t>{30, 25, 20, 15, 10}));
    }

    void zeroBytesCreatesRowOnly()
    {
        RadioTraffic view;
        view.setRadios({1});
        // These counters carry one packet and a time each, but without bytes neither is taken
        // over: the packets stay at 0 and the last time at "Never".
        view.updateTraffic(taken({{1, counted(0)}, {2, counted(0)}}));
        QCOMPARE(rows(view),
                 (QList<QStringList>{{"1", "0 bytes", "Never"}, {"2", "0 bytes", "Never"}}));
        QCOMPARE(cell(view, 2, TrafficModel::PacketsColumn), QStringLiteral("0"));
    }

    void updatesAddUp()
    {
        RadioTraffic view;
        view.setRadios({7});
        // Two packets of 300 and 700 bytes counted in one period arrive as one counter.
        view.updateTraffic(taken({{7, counted(1000, SECOND, 2)}}));
        QCOMPARE(rows(view)[0], (QStringList{"7", "1000 bytes", shortTime(SECOND)}));
        // Bytes and packets add up: 1000 + 536 = 1536 bytes read 1.50 KiB, and 2 + 1 makes 3
        // packets. The time is taken from the newest update without a comparison, so it goes back
        // from SECOND to FIRST.
        view.updateTraffic(taken({{7, counted(536, FIRST)}}));
        QCOMPARE(rows(view)[0], (QStringList{"7", "1.50 KiB", shortTime(FIRST)}));
        QCOMPARE(cell(view, 7, TrafficModel::PacketsColumn), QStringLiteral("3"));
    }

    void lastRxIsShownInLocalTime()
    {
        RadioTraffic view;
        view.setRadios({7});
        // The counter holds the same instant in UTC, and the tooltip must turn it back into local
        // time.
        view.updateTraffic(taken({{7, counted(10, FIRST.toUTC())}}));
        QCOMPARE(cell(view, 7, TrafficModel::LastRxColumn, Qt::ToolTipRole), shortTime(FIRST));
    }

    void lastRxFollowsSecondsWhereTheLocaleShowsThem()
    {
        const QLocale previous;
        QLocale::setDefault(QLocale::c());
        RadioTraffic view;
        view.setRadios({7});
        view.updateTraffic(taken({{7, counted(10, FIRST)}}));
        const QString first = cell(view, 7, TrafficModel::LastRxColumn, Qt::ToolTipRole);
        // Five seconds on, still within the same minute. The C locale's short format shows
        // seconds, so the text has to change although the minute does not.
        const QDateTime later = FIRST.addSecs(5);
        view.updateTraffic(taken({{7, counted(10, later)}}));
        const QString shown = cell(view, 7, TrafficModel::LastRxColumn, Qt::ToolTipRole);
        QLocale::setDefault(previous);
        QCOMPARE(first, QLocale::c().toString(FIRST, QLocale::ShortFormat));
        QCOMPARE(shown, QLocale::c().toString(later, QLocale::ShortFormat));
    }

    void totalWrapsAt32Bits()
    {
        RadioTraffic view;
        view.setRadios({7});
        // The total is an unsigned 32-bit number: 4294967000 + 500 passes 4294967296 and leaves
        // 204.
        view.updateTraffic(taken({{7, counted(4294967000u)}}));
        view.updateTraffic(taken({{7, counted(500, SECOND)}}));
        QCOMPARE(rows(view)[0][1], QStringLiteral("204 bytes"));
    }

    void sortsByValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int32_t>>("ascending");
        // Radio 1: 2000 bytes in 1 packet, first; 2: 512 bytes in 9, last;
        // 3: nothing; 4: 600 bytes in 3.
        QTest::newRow("radio") << int(TrafficModel::RadioColumn) << QList<int32_t>{1, 2, 3, 4};
        // As text, "1.95 KiB" of radio 1 would come before "512 bytes" of radio 2. By bytes the
        // order is 0, 512, 600, 2000.
        QTest::newRow("data by bytes, not text")
            << int(TrafficModel::DataColumn) << QList<int32_t>{3, 2, 4, 1};
        QTest::newRow("last rx by time")
            << int(TrafficModel::LastRxColumn) << QList<int32_t>{3, 1, 4, 2};
        QTest::newRow("packets by number")
            << int(TrafficModel::PacketsColumn) << QList<int32_t>{3, 1, 4, 2};
        QTest::newRow("udp port") << int(TrafficModel::PortColumn) << QList<int32_t>{1, 2, 3, 4};
    }

    void sortsByValue()
    {
        QFETCH(int, column);
        QFETCH(QList<int32_t>, ascending);
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        view.setRadios({4, 3, 2, 1});
        // Radios 1 and 4 get the same lastRx and differ only in the clock at their arrival, 1000
        // against 1050. Radio 3 gets nothing and so comes first in the three columns about
        // traffic.
        clocked.at(1000, taken({{1, counted(2000, FIRST, 1)}}));
        clocked.at(1050, taken({{4, counted(600, FIRST, 3)}}));
        clocked.at(1100, taken({{2, counted(512, SECOND, 9)}}));
        view._treeView->sortByColumn(column, Qt::AscendingOrder);
        QCOMPARE(shownSerials(view), ascending);
        view._treeView->sortByColumn(column, Qt::DescendingOrder);
        // Downwards must be the exact mirror image, so the expected list is turned round.
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(shownSerials(view), ascending);
    }

    void sortingDoesNotMisdirectUpdates()
    {
        RadioTraffic view;
        view.setRepaintInterval(0);
        view.setRadios({10, 2, 9});
        view._treeView->sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(shownSerials(view), (QList<int32_t>{10, 9, 2})); // numeric, not text order
        // The table now shows 10, 9, 2. The update must still reach radio 2 and not whichever
        // radio stood in that row before the sort.
        view.updateTraffic(taken({{2, counted(100)}}));
        view._treeView->sortByColumn(1, Qt::DescendingOrder);
        // 200 bytes lift radio 9 above radio 2 at once, because the table sorts by data and the
        // repaint interval is 0.
        view.updateTraffic(taken({{9, counted(200, SECOND)}}));
        QCOMPARE(rows(view), (QList<QStringList>{{"9", "200 bytes", shortTime(SECOND)},
                                                 {"2", "100 bytes", shortTime(FIRST)},
                                                 {"10", "0 bytes", "Never"}}));
    }

    // An update reaches the views as one range per run of changed rows, and
    // re-sorts only when the sort column's values changed.
    void updateCostFollowsChangedRows()
    {
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        kv::Int32List_t team;
        for (int32_t serial = 1; serial <= 100; ++serial)
            team.push_back(serial);
        view.setRadios(team);
        clocked.at(1000); // the first second's rate pass
        // Set up after the first tick, whose own changes would otherwise be counted.
        QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(view._treeView->model(), &QAbstractItemModel::layoutChanged);

        // The updates from here to the end stay within one second of the clock, so no further rate
        // pass adds signals of its own.
        clocked.at(1050,
                   taken({{40, counted(5)}, {41, counted(5)}, {42, counted(5)}, {70, counted(5)}}));
        // 40, 41 and 42 lie in neighbouring rows and make one range, 70 makes another: two signals
        // for four radios.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), view.model()->rowOf(40));
        QCOMPARE(changed[0][1].toModelIndex().row(), view.model()->rowOf(42));
        QCOMPARE(changed[1][0].toModelIndex().row(), view.model()->rowOf(70));
        QCOMPARE(layouts.size(), 0); // sorted by radio: nothing moves

        clocked.at(1100);
        QCOMPARE(changed.size(), 2); // nothing new, nothing touched

        view._treeView->sortByColumn(TrafficModel::DataColumn, Qt::AscendingOrder);
        // Choosing the column sorts the table too, so the spy is emptied before the update's own
        // sort is counted.
        layouts.clear();
        clocked.at(1150, taken({{3, counted(5)}, {90, counted(5)}}));
        QCOMPARE(layouts.size(), 1); // one sort for the whole update
        // A tick without traffic leaves the byte totals as they are, so nothing is sorted again.
        clocked.at(1200);
        QCOMPARE(layouts.size(), 1);
    }

    // Changes between repaints are gathered: one range and one sort for them.
    void repaintsAtMostEveryInterval()
    {
        ClockedView clocked(RadioTraffic::REPAINT_INTERVAL_MS);
        RadioTraffic &view = clocked.view;
        view.setRadios({1, 2, 3});
        view._treeView->sortByColumn(TrafficModel::DataColumn, Qt::DescendingOrder);
        // This update is painted and starts the interval. The two below fall inside it.
        clocked.at(1000, taken({{1, counted(5)}}));
        QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
        QSignalSpy layouts(view._treeView->model(), &QAbstractItemModel::layoutChanged);
        clocked.at(1050, taken({{2, counted(50)}}));
        clocked.at(1100, taken({{3, counted(500)}}));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(layouts.size(), 0);
        // Only the signals are held back. Whoever reads the model gets the new total at once.
        QCOMPARE(cell(view, 3, TrafficModel::DataColumn), QStringLiteral("500 bytes"));
        // The interval is over, so even a tick without traffic sends what was gathered. Radios 2
        // and 3 are neighbours and make one range, and a single sort brings up 3, 2, 1.
        clocked.at(1000 + RadioTraffic::REPAINT_INTERVAL_MS);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(shownSerials(view), (QList<int32_t>{3, 2, 1}));
    }

    void ratesOverTheLastSeconds()
    {
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        view.setRadios({7, 8});
        // A radio not heard yet has an empty rate, not a zero.
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn), QString());
        // 10 packets of 100 bytes a second for 5 s.
        for (qint64 second = 100; second < 105; ++second)
            clocked.at(second * 1000 + 10, taken({{7, counted(1000, FIRST, 10)}}));
        clocked.at(105000);
        // Seconds 100 to 104 count, the running one does not: 50 packets / 5 = 10.0, and 5000
        // bytes / 5 = 1000 a second, which is 0.98 KiB/s.
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn), QStringLiteral("10.0 pkt/s, 0.98 KiB/s"));
        QCOMPARE(view.model()->totalByteRate(), 1000.0);
        // Two seconds later, two of the five seconds were empty.
        clocked.at(107000);
        // The window has moved on to seconds 102 to 106, with traffic in three of them: 30 / 5 =
        // 6.0 packets, and 3000 / 5 = 600 bytes or 0.59 KiB.
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn), QStringLiteral("6.0 pkt/s, 0.59 KiB/s"));
        view._treeView->sortByColumn(TrafficModel::RateColumn, Qt::DescendingOrder);
        // Radio 8 has no rate at all and sorts below the one that has.
        QCOMPARE(shownSerials(view), (QList<int32_t>{7, 8}));
    }

    void ratesOfANewRadioCountOnlyTheSecondsItSent()
    {
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        view.setRadios({7});
        // One packet of 100 bytes a second, from second 100 on.
        clocked.at(100010, taken({{7, counted(100)}}));
        // The only packet so far lies in the running second, which counts once it has ended. Until
        // then the rate is zero, though no longer empty.
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn), QStringLiteral("0.0 pkt/s, 0.00 KiB/s"));
        // The sum is divided by the full seconds since the first packet, up to five: 1 / 1 at
        // second 101, 3 / 3 at 103, 5 / 5 at 106. Dividing by five from the start would show 0.2
        // at second 101.
        for (qint64 second = 101; second < 107; ++second) {
            clocked.at(second * 1000 + 10, taken({{7, counted(100)}}));
            QCOMPARE(cell(view, 7, TrafficModel::RateColumn),
                     QStringLiteral("1.0 pkt/s, 0.10 KiB/s"));
        }
        // Once it stops, the empty seconds count again.
        clocked.at(109000);
        // The last packet came in second 106. The window is now 104 to 108 with three packets: 3 /
        // 5 = 0.6, and 300 / 5 = 60 bytes or 0.06 KiB.
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn), QStringLiteral("0.6 pkt/s, 0.06 KiB/s"));
    }

    // "Last Rx" reads how long ago, going on by itself; its tooltip says when.
    void lastRxTellsTheAgeAndItsToolTipTheTime()
    {
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        view.setRadios({7});
        clocked.at(100000, taken({{7, counted(10)}}));
        QCOMPARE(cell(view, 7, TrafficModel::LastRxColumn), QStringLiteral("0 s ago"));
        QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
        clocked.at(103400);
        // No packet came, but the age has moved on, and the views learn of it only through this
        // signal.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(cell(view, 7, TrafficModel::LastRxColumn), QStringLiteral("3 s ago"));
        QCOMPARE(cell(view, 7, TrafficModel::LastRxColumn, Qt::ToolTipRole), shortTime(FIRST));
        // Only the clock moves and no update follows, so the age must be worked out when the cell
        // is read. 125 s read as 2 min.
        clocked.now = 100000 + 125000;
        QCOMPARE(cell(view, 7, TrafficModel::LastRxColumn), QStringLiteral("2 min ago"));
    }

    void silenceIsMarkedAndSignalledOnce_data()
    {
        QTest::addColumn<int>("threshold");
        // 0 leaves the threshold unset, so the view's own default applies.
        QTest::newRow("default, 5 s") << 0;
        QTest::newRow("2 s") << 2000;
    }

    void silenceIsMarkedAndSignalledOnce()
    {
        QFETCH(int, threshold);
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        if (threshold > 0)
            view.setSilenceThreshold(threshold);
        else
            threshold = kv::Settings::DEFAULT_SILENCE_THRESHOLD_MS;
        QSignalSpy silent(&view, &RadioTraffic::radioSilent);
        QSignalSpy heardAgain(&view, &RadioTraffic::radioHeardAgain);
        view.setRadios({7});
        clocked.at(100000, taken({{7, counted(10)}}));
        // Exactly at the threshold the radio is not silent yet.
        clocked.at(100000 + threshold);
        QCOMPARE(silent.size(), 0);
        QVERIFY(view.model()->index(0, 0).data(Qt::DecorationRole).isNull());

        // The text counts from the last packet, not from the threshold: a second past the default
        // of 5 s it reads "silent 6 s", past 2 s "silent 3 s".
        clocked.at(101000 + threshold);
        QCOMPARE(silent.size(), 1);
        QCOMPARE(silent[0][0].value<int32_t>(), 7);
        const QString text = QStringLiteral("silent %1 s").arg(1 + threshold / 1000);
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn), text);
        QCOMPARE(cell(view, 7, TrafficModel::RadioColumn, Qt::ToolTipRole), text);
        // A plain index kept to the end of the test. It stays good because no row is added or
        // removed after this.
        const QModelIndex radio = view.model()->index(view.model()->rowOf(7), 0);
        QVERIFY(!radio.data(Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(radio.data(Qt::ForegroundRole).canConvert<QColor>());

        clocked.at(103000 + threshold);
        // The signal marks the start of a silence only, while the text goes on counting.
        QCOMPARE(silent.size(), 1);
        QCOMPARE(cell(view, 7, TrafficModel::RateColumn),
                 QStringLiteral("silent %1 s").arg(3 + threshold / 1000));

        // Sending again ends the silence; the next one is signalled again.
        QCOMPARE(heardAgain.size(), 0);
        clocked.at(120000, taken({{7, counted(10)}}));
        QCOMPARE(heardAgain.size(), 1);
        QCOMPARE(heardAgain[0][0].value<int32_t>(), 7);
        // The radio is no longer silent, so a further packet gives no second signal.
        clocked.at(120500, taken({{7, counted(10)}}));
        QCOMPARE(heardAgain.size(), 1);
        QVERIFY(radio.data(Qt::DecorationRole).isNull());
        QVERIFY(!cell(view, 7, TrafficModel::RateColumn).startsWith("silent"));
        // The last packet came at 120500, so this tick is 500 ms past the threshold and a new
        // silence begins.
        clocked.at(121000 + threshold);
        QCOMPARE(silent.size(), 2);
    }

    // A radio not heard since the join goes silent after the threshold like
    // one that stopped; one added later counts from when its row was made.
    void unheardRadioIsSilentAfterTheJoin_data()
    {
        QTest::addColumn<bool>("addedLater");
        QTest::newRow("listed at the join") << false;
        QTest::newRow("added to the kept view") << true;
    }

    void unheardRadioIsSilentAfterTheJoin()
    {
        QFETCH(bool, addedLater);
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        QSignalSpy silent(&view, &RadioTraffic::radioSilent);
        // The time from which radio 8 counts: the first step of the loop if it is listed at once,
        // 150000 if it is added on the way.
        const qint64 listed = addedLater ? 150000 : 100000;
        view.setRadios(addedLater ? kv::Int32List_t{7} : kv::Int32List_t{7, 8});
        // 7 keeps sending.
        const qint64 threshold = kv::Settings::DEFAULT_SILENCE_THRESHOLD_MS;
        // Ends exactly at the threshold of radio 8, where it is not silent yet. Radio 7 sends at
        // each step, so a signal could only come from 8.
        for (qint64 at = 100000; at <= listed + threshold; at += 1000) {
            // Set before addRadios(), because the new row counts its silence from the clock at
            // that moment. at() would move it only afterwards.
            clocked.now = at;
            if (at == listed)
                view.addRadios({8});
            clocked.at(at, taken({{7, counted(10)}}));
        }
        QCOMPARE(silent.size(), 0);
        QCOMPARE(cell(view, 8, TrafficModel::RateColumn), QString());

        QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
        // Radio 7 sends nothing now either, but its last packet is only 1000 ms old, so radio 8
        // alone goes silent.
        clocked.at(listed + threshold + 1000);
        QCOMPARE(silent.size(), 1);
        QCOMPARE(silent[0][0].value<int32_t>(), 8);
        // The second argument is the length of the silence in milliseconds, for an unheard radio
        // counted from when it was listed.
        QCOMPARE(silent[0][1].value<qint64>(), threshold + 1000);
        // Time alone brought the change, so the model has to report it, or a view would keep the
        // empty cell.
        QVERIFY(!changed.isEmpty());
        const QString text = QStringLiteral("silent %1 s").arg(threshold / 1000 + 1);
        QCOMPARE(cell(view, 8, TrafficModel::RateColumn), text);
        QCOMPARE(cell(view, 8, TrafficModel::RadioColumn, Qt::ToolTipRole), text);
        QCOMPARE(cell(view, 8, TrafficModel::LastRxColumn), QStringLiteral("Never"));
        const QModelIndex radio = view.model()->index(view.model()->rowOf(8), 0);
        QVERIFY(!radio.data(Qt::DecorationRole).value<QIcon>().isNull());

        clocked.at(listed + threshold + 3000);
        QCOMPARE(silent.size(), 1);
        // Its first packet ends the silence.
        clocked.at(listed + threshold + 3500, taken({{8, counted(10)}}));
        QVERIFY(radio.data(Qt::DecorationRole).isNull());
        QVERIFY(!cell(view, 8, TrafficModel::RateColumn).startsWith(QLatin1String("silent")));
    }

    void silenceShowsWhenNothingArrives()
    {
        // No update comes from the worker at all (a silent team, a drop):
        // the view's own ticks still age the rates and find the silence.
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        QSignalSpy silent(&view, &RadioTraffic::radioSilent);
        view.setRadios({7});
        clocked.at(100000, taken({{7, counted(10)}}));
        // Only the clock jumps and updateTraffic() is not called. The signal must come from the
        // view's own timer, so this test waits in real time, for up to three ticks.
        clocked.now = 100000 + kv::Settings::DEFAULT_SILENCE_THRESHOLD_MS + 2000;
        QVERIFY(silent.wait(3 * RadioTraffic::AGEING_INTERVAL_MS));
        QTRY_VERIFY(cell(view, 7, TrafficModel::RateColumn).startsWith(QLatin1String("silent")));
    }

    void udpPortFollowsTheBase()
    {
        RadioTraffic view;
        view.setRadios({7, 0});
        QCOMPARE(cell(view, 7, TrafficModel::PortColumn), QStringLiteral("13007"));
        // Serial 0 has no port and must not show the bare base of 13000.
        QCOMPARE(cell(view, 0, TrafficModel::PortColumn), QStringLiteral("none"));
        // A new base also applies to rows that exist already: 20000 + 7.
        view.setUdpBasePort(20000);
        QCOMPARE(cell(view, 7, TrafficModel::PortColumn), QStringLiteral("20007"));
    }

    void chartDrawsTotalAndSelectedRadio()
    {
        ClockedView clocked;
        RadioTraffic &view = clocked.view;
        view.setRadios({7, 8});
        view.setChartVisible(true);
        // The table starts sorted by serial, so row 0 is radio 7, the one that sends below.
        view._treeView->setCurrentIndex(view._treeView->model()->index(0, 0));
        for (qint64 second = 100; second < 110; ++second)
            clocked.at(second * 1000, taken({{7, counted(1000, FIRST, 10)}}));
        view.resize(600, 400);
        // grab() makes the chart paint into an image at once, so its drawing code runs on the ten
        // seconds of traffic gathered above.
        const QImage image = view._chart->grab().toImage();
        QVERIFY(!image.isNull());
    }
};

QTEST_MAIN(TestRadioTraffic)
#include "tst_radiotraffic.moc"
