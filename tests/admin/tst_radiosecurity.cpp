#include "BackKeys.h"
#include "RadioSecurity.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>

#include <memory>

using kv::Int32List_t;
using kv::RadioSecurity;

class TestRadioSecurity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loading_data();
    void loading();
    void reloadForAnotherUserReplacesEverything();
    void askingLeavesListsUnchanged();
    void nothingSelectedAsksNothing();
    void confirmationsMoveEntries();
    void ignoredConfirmations_data();
    void ignoredConfirmations();
    void duplicateMovesFirstOnly();
    void backActionOnToolBarWhileShown();
    void doubleClickAsks();
    void buttonsShowIconsAndTooltips();
    void keysGoBack_data();
    void keysGoBack();

private:
    static QStringList entries(const QListWidget *list);
    QListWidget *available() const { return _view->findChild<QListWidget *>("lstAvailable"); }
    QListWidget *assigned() const { return _view->findChild<QListWidget *>("lstAssigned"); }
    void select(QListWidget *list, const QString &text);

    std::unique_ptr<QWidget> _host;
    QToolBar *_toolBar = nullptr;
    RadioSecurity *_view = nullptr;
};

void TestRadioSecurity::init()
{
    _host = std::make_unique<QWidget>();
    _toolBar = new QToolBar(_host.get());
    _toolBar->addAction(QStringLiteral("Existing"));
    _view = new RadioSecurity(_toolBar, _host.get());
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host.get()));
}

void TestRadioSecurity::cleanup()
{
    _host.reset();
}

QStringList TestRadioSecurity::entries(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->text());
    return result;
}

void TestRadioSecurity::select(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    list->setCurrentItem(found.first());
}

void TestRadioSecurity::loading_data()
{
    QTest::addColumn<QList<int>>("all");
    QTest::addColumn<QList<int>>("mine");
    QTest::addColumn<QStringList>("availableEntries");
    QTest::addColumn<QStringList>("assignedEntries");

    QTest::newRow("split in received order") << QList<int>{30, 4, 1000, 7} << QList<int>{7, 4}
                                             << QStringList{"30", "1000"} << QStringList{"7", "4"};
    QTest::newRow("assigned but not in the team list")
        << QList<int>{1, 2} << QList<int>{99} << QStringList{"1", "2"} << QStringList{"99"};
    QTest::newRow("repeated serial shown twice")
        << QList<int>{5, 6, 5} << QList<int>{} << QStringList{"5", "6", "5"} << QStringList{};
    QTest::newRow("repeated but assigned")
        << QList<int>{5, 5} << QList<int>{5} << QStringList{} << QStringList{"5"};
    QTest::newRow("nothing") << QList<int>{} << QList<int>{} << QStringList{} << QStringList{};
}

void TestRadioSecurity::loading()
{
    QFETCH(QList<int>, all);
    QFETCH(QList<int>, mine);
    QFETCH(QStringList, availableEntries);
    QFETCH(QStringList, assignedEntries);

    _view->setUserRadios(12, QStringLiteral("Mira Olsen"), Int32List_t(all.begin(), all.end()),
                         Int32List_t(mine.begin(), mine.end()));
    QCOMPARE(_view->findChild<QLabel *>("lblUsername")->text(), QStringLiteral("Mira Olsen"));
    QCOMPARE(entries(available()), availableEntries);
    QCOMPARE(entries(assigned()), assignedEntries);
}

void TestRadioSecurity::reloadForAnotherUserReplacesEverything()
{
    _view->setUserRadios(12, QStringLiteral("Mira"), {1, 2, 3}, {2});
    _view->setUserRadios(13, QStringLiteral("Tomas"), {8, 9}, {9});
    QCOMPARE(_view->findChild<QLabel *>("lblUsername")->text(), QStringLiteral("Tomas"));
    QCOMPARE(entries(available()), QStringList{"8"});
    QCOMPARE(entries(assigned()), QStringList{"9"});

    // A late confirmation for the previous user changes nothing.
    _view->radioAssigned(12, 8);
    QCOMPARE(entries(available()), QStringList{"8"});
    QCOMPARE(entries(assigned()), QStringList{"9"});
}

void TestRadioSecurity::askingLeavesListsUnchanged()
{
    QSignalSpy assignSpy(_view, &RadioSecurity::assign);
    QSignalSpy unassignSpy(_view, &RadioSecurity::unassign);
    _view->setUserRadios(12, QStringLiteral("Mira"), {101, 102}, {103});

    select(available(), QStringLiteral("102"));
    auto *add = _view->findChild<QPushButton *>("btnAdd");
    QTest::mouseClick(add, Qt::LeftButton);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(assignSpy.count(), 2);
    QCOMPARE(assignSpy.at(1), (QList<QVariant>{12, 102}));

    select(assigned(), QStringLiteral("103"));
    QTest::mouseClick(_view->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
    QCOMPARE(unassignSpy.count(), 1);
    QCOMPARE(unassignSpy.at(0), (QList<QVariant>{12, 103}));

    QCOMPARE(entries(available()), (QStringList{"101", "102"}));
    QCOMPARE(entries(assigned()), QStringList{"103"});

    // Two requests, two confirmations: the second finds nothing left to move.
    _view->radioAssigned(12, 102);
    _view->radioAssigned(12, 102);
    QCOMPARE(entries(available()), QStringList{"101"});
    QCOMPARE(entries(assigned()), (QStringList{"103", "102"}));
}

void TestRadioSecurity::nothingSelectedAsksNothing()
{
    QSignalSpy assignSpy(_view, &RadioSecurity::assign);
    QSignalSpy unassignSpy(_view, &RadioSecurity::unassign);
    _view->setUserRadios(12, QStringLiteral("Mira"), {1, 2}, {3});
    QTest::mouseClick(_view->findChild<QPushButton *>("btnAdd"), Qt::LeftButton);
    QTest::mouseClick(_view->findChild<QPushButton *>("btnRemove"), Qt::LeftButton);
    QCOMPARE(assignSpy.count(), 0);
    QCOMPARE(unassignSpy.count(), 0);
}

void TestRadioSecurity::confirmationsMoveEntries()
{
    _view->setUserRadios(12, QStringLiteral("Mira"), {1, 2, 3, 4}, {4});
    _view->radioAssigned(12, 2);
    QCOMPARE(entries(available()), (QStringList{"1", "3"}));
    QCOMPARE(entries(assigned()), (QStringList{"4", "2"}));

    _view->radioUnassigned(12, 4);
    QCOMPARE(entries(available()), (QStringList{"1", "3", "4"}));
    QCOMPARE(entries(assigned()), QStringList{"2"});

    // Confirmations apply while hidden too.
    _view->hide();
    _view->radioAssigned(12, 1);
    QCOMPARE(entries(assigned()), (QStringList{"2", "1"}));
}

void TestRadioSecurity::ignoredConfirmations_data()
{
    QTest::addColumn<bool>("assign");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("serial");

    QTest::newRow("assign, other user") << true << 13 << 1;
    QTest::newRow("assign, radio not available") << true << 12 << 3;
    QTest::newRow("assign, unknown radio") << true << 12 << 77;
    QTest::newRow("unassign, other user") << false << 13 << 3;
    QTest::newRow("unassign, radio not assigned") << false << 12 << 1;
}

void TestRadioSecurity::ignoredConfirmations()
{
    QFETCH(bool, assign);
    QFETCH(int, user);
    QFETCH(int, serial);

    _view->setUserRadios(12, QStringLiteral("Mira"), {1, 2, 3}, {3});
    if (assign)
        _view->radioAssigned(user, serial);
    else
        _view->radioUnassigned(user, serial);
    QCOMPARE(entries(available()), (QStringList{"1", "2"}));
    QCOMPARE(entries(assigned()), QStringList{"3"});
}

void TestRadioSecurity::duplicateMovesFirstOnly()
{
    _view->setUserRadios(12, QStringLiteral("Mira"), {5, 6, 5}, {});
    _view->radioAssigned(12, 5);
    QCOMPARE(entries(available()), (QStringList{"6", "5"}));
    QCOMPARE(entries(assigned()), QStringList{"5"});
}

void TestRadioSecurity::backActionOnToolBarWhileShown()
{
    QSignalSpy backSpy(_view, &RadioSecurity::back);
    QCOMPARE(_toolBar->actions().size(), 2);
    QAction *back = _toolBar->actions().at(1);
    QCOMPARE(back->text(), QStringLiteral("Back"));
    back->trigger();
    QCOMPARE(backSpy.count(), 1);

    _view->hide();
    QCOMPARE(_toolBar->actions().size(), 1);
    back->trigger();
    QCOMPARE(backSpy.count(), 1);

    // Hidden, the buttons emit nothing either.
    QSignalSpy assignSpy(_view, &RadioSecurity::assign);
    _view->setUserRadios(12, QStringLiteral("Mira"), {1}, {});
    available()->setCurrentRow(0);
    QMetaObject::invokeMethod(_view->findChild<QPushButton *>("btnAdd"), "click");
    QCOMPARE(assignSpy.count(), 0);

    _view->show();
    QCOMPARE(_toolBar->actions().size(), 2);
}

void TestRadioSecurity::doubleClickAsks()
{
    QSignalSpy assignSpy(_view, &RadioSecurity::assign);
    QSignalSpy unassignSpy(_view, &RadioSecurity::unassign);
    _view->setUserRadios(12, QStringLiteral("Mira"), {1, 2}, {3});

    const auto doubleClick = [](QListWidget *list, int row) {
        const QRect rect = list->visualItemRect(list->item(row));
        // An item view takes a double click only on the item that was pressed.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    };
    doubleClick(available(), 1);
    QCOMPARE(assignSpy.count(), 1);
    QCOMPARE(assignSpy.at(0), (QList<QVariant>{12, 2}));
    doubleClick(assigned(), 0);
    QCOMPARE(unassignSpy.count(), 1);
    QCOMPARE(unassignSpy.at(0), (QList<QVariant>{12, 3}));
    // Asking only: the lists wait for the confirmation.
    QCOMPARE(entries(available()), (QStringList{"1", "2"}));
}

void TestRadioSecurity::buttonsShowIconsAndTooltips()
{
    auto *add = _view->findChild<QPushButton *>("btnAdd");
    auto *remove = _view->findChild<QPushButton *>("btnRemove");
    QVERIFY(!add->icon().isNull());
    QVERIFY(!remove->icon().isNull());
    QCOMPARE(add->toolTip(), QStringLiteral("Assign"));
    QCOMPARE(remove->toolTip(), QStringLiteral("Unassign"));
}

void TestRadioSecurity::keysGoBack_data()
{
    addBackKeyRows();
}

void TestRadioSecurity::keysGoBack()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    _view->setUserRadios(12, QStringLiteral("Mira"), {1, 2}, {3});
    _host->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_host.get()));
    available()->setFocus();
    QSignalSpy backSpy(_view, &RadioSecurity::back);
    QTest::keyClick(available(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(backSpy.count(), 1);

    // Hidden, the keys do nothing.
    _view->hide();
    QTest::keyClick(_host.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(backSpy.count(), 1);
}

QTEST_MAIN(TestRadioSecurity)
#include "tst_radiosecurity.moc"
