#include "RadioTraffic.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

using kv::RadioTraffic;
using kv::TrafficCounter;
using kv::TrafficMap;

namespace {

const QDateTime FIRST(QDate(2024, 3, 7), QTime(9, 5, 12));
const QDateTime SECOND(QDate(2024, 3, 7), QTime(9, 5, 13));

// Column texts of every row of the source model, in model order.
QList<QStringList> rows(const RadioTraffic &view)
{
    const auto *proxy = qobject_cast<const QSortFilterProxyModel *>(view._treeView->model());
    const QAbstractItemModel *model = proxy->sourceModel();
    QList<QStringList> out;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < model->columnCount(); ++column)
            texts << model->index(row, column).data().toString();
        out << texts;
    }
    return out;
}

TrafficMap taken(std::initializer_list<std::pair<int32_t, TrafficCounter>> counters)
{
    TrafficMap map;
    for (const auto &[serial, counter] : counters)
        map.insert(serial, counter);
    return map;
}

} // namespace

class TestRadioTraffic : public QObject
{
    Q_OBJECT

private slots:
    void formatsBytes_data()
    {
        QTest::addColumn<quint32>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0u << "0.00 bytes";
        QTest::newRow("512") << 512u << "512.00 bytes";
        QTest::newRow("1024 stays bytes") << 1024u << "1024.00 bytes";
        QTest::newRow("1025 is KB") << 1025u << "1.00 KB";
        QTest::newRow("1536") << 1536u << "1.50 KB";
        QTest::newRow("1 MiB stays KB") << 1048576u << "1024.00 KB";
        QTest::newRow("5000000") << 5000000u << "4.77 MB";
        QTest::newRow("3000000000") << 3000000000u << "2861.02 MB";
        QTest::newRow("largest") << 4294967295u << "4096.00 MB";
    }

    void formatsBytes()
    {
        QFETCH(quint32, bytes);
        QFETCH(QString, text);
        QCOMPARE(kv::formatTrafficBytes(bytes), text);
    }

    void formShape()
    {
        RadioTraffic view;
        QCOMPARE(view.objectName(), QStringLiteral("RadioTrafficClass"));
        QCOMPARE(view.windowTitle(), QStringLiteral("RadioTraffic"));
        QCOMPARE(view.size(), QSize(600, 400));
        QCOMPARE(view.horizontalLayout->spacing(), 0);
        QCOMPARE(view.horizontalLayout->contentsMargins(), QMargins());
        QCOMPARE(view._treeView->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(view._treeView->isSortingEnabled());
        QVERIFY(view._treeView->alternatingRowColors());
        const QAbstractItemModel *model = view._treeView->model();
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Radio"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Last Rx"));
        QCOMPARE(view._treeView->columnWidth(0), 80);
        QCOMPARE(view._treeView->columnWidth(1), 120);
        QCOMPARE(view._treeView->columnWidth(2), 200);
    }

    void setRadiosReplacesRows()
    {
        RadioTraffic view;
        view.setRadios({5, 3});
        view.updateTraffic(taken({{5, {10, FIRST}}}));
        view.setRadios({9, 2});
        QCOMPARE(rows(view),
                 (QList<QStringList>{{"9", "0 bytes", "Never"}, {"2", "0 bytes", "Never"}}));
        view.updateTraffic(taken({{2, {10, FIRST}}}));
        QCOMPARE(rows(view)[1][1], QStringLiteral("10.00 bytes"));
    }

    void repeatedSerialHasOneRow()
    {
        RadioTraffic view;
        view.setRadios({5, 3, 5});
        view.updateTraffic(taken({{5, {10, FIRST}}}));
        QCOMPARE(rows(view), (QList<QStringList>{{"5", "10.00 bytes", FIRST.toString(Qt::TextDate)},
                                                 {"3", "0 bytes", "Never"}}));
    }

    void unknownRadiosAppendInAscendingOrder()
    {
        RadioTraffic view;
        view.setRadios({20, 10});
        view.updateTraffic(taken({{30, {1, FIRST}}, {15, {2, FIRST}}}));
        QCOMPARE(rows(view),
                 (QList<QStringList>{{"20", "0 bytes", "Never"},
                                     {"10", "0 bytes", "Never"},
                                     {"15", "2.00 bytes", FIRST.toString(Qt::TextDate)},
                                     {"30", "1.00 bytes", FIRST.toString(Qt::TextDate)}}));
    }

    void zeroBytesCreatesRowOnly()
    {
        RadioTraffic view;
        view.setRadios({1});
        view.updateTraffic(taken({{1, {0, FIRST}}, {2, {0, FIRST}}}));
        QCOMPARE(rows(view),
                 (QList<QStringList>{{"1", "0 bytes", "Never"}, {"2", "0 bytes", "Never"}}));
    }

    void updatesAddUp()
    {
        RadioTraffic view;
        view.setRadios({7});
        // Two packets of 300 and 700 bytes counted in one period arrive as one counter.
        view.updateTraffic(taken({{7, {1000, SECOND}}}));
        QCOMPARE(rows(view)[0], (QStringList{"7", "1000.00 bytes", SECOND.toString(Qt::TextDate)}));
        view.updateTraffic(taken({{7, {536, FIRST}}}));
        QCOMPARE(rows(view)[0], (QStringList{"7", "1.50 KB", FIRST.toString(Qt::TextDate)}));
    }

    void totalWrapsAt32Bits()
    {
        RadioTraffic view;
        view.setRadios({7});
        view.updateTraffic(taken({{7, {4294967000u, FIRST}}}));
        view.updateTraffic(taken({{7, {500, SECOND}}}));
        QCOMPARE(rows(view)[0][1], QStringLiteral("204.00 bytes"));
    }

    void sortingDoesNotMisdirectUpdates()
    {
        RadioTraffic view;
        view.setRadios({10, 2, 9});
        view._treeView->sortByColumn(0, Qt::DescendingOrder);
        const QAbstractItemModel *proxy = view._treeView->model();
        QCOMPARE(proxy->index(0, 0).data().toInt(), 10); // numeric, not text order
        QCOMPARE(proxy->index(2, 0).data().toInt(), 2);
        view.updateTraffic(taken({{2, {100, FIRST}}}));
        view._treeView->sortByColumn(1, Qt::AscendingOrder);
        view.updateTraffic(taken({{9, {200, SECOND}}}));
        QCOMPARE(rows(view),
                 (QList<QStringList>{{"10", "0 bytes", "Never"},
                                     {"2", "100.00 bytes", FIRST.toString(Qt::TextDate)},
                                     {"9", "200.00 bytes", SECOND.toString(Qt::TextDate)}}));
    }
};

QTEST_MAIN(TestRadioTraffic)
#include "tst_radiotraffic.moc"
