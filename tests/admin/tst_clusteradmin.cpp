/*
 * Drives the ClusterAdmin view from both sides: the tests call its on_ slots in place of the
 * service, and what the view requests is recorded as text in _sent. init() builds a new host
 * window, tool bar, view and ModalWatcher for each run, and cleanup() deletes them. A typical flow
 * loads a list, selects a user, triggers a tool bar action, has the box answered and compares
 * _sent. The watcher answers the boxes, except after holdDialogs(), when the test does. Users are
 * addressed by id, because the tree shows a sorted proxy whose row numbers differ from the source
 * model's.
 */
#include "AdminRequests.h"
#include "BackKeys.h"
#include "ClusterAdmin.h"
#include "ClusterUserSecurity.h"
#include "ModalWatcher.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>

using kv::cluster_security_level;
using kv::cluster_user_t;
using kv::ClusterAdmin;
using kv::test::ModalWatcher;

namespace {

// Column numbers of the source model, in the order showsMembersAndInvitations() checks the
// headers. The enum is unscoped so that the names serve directly as int arguments; the data tables
// still cast them, because a value's type has to match the type given to addColumn().
enum Column
{
    Name = 0,
    Email = 1,
    Level = 2,
    Reset = 3,
    Status = 4,
};

// Writes each request the view makes as one line.
class RecordingRequests : public kv::AdminRequests
{
public:
    // The list is not owned and has to outlive the view that owns this object. It is a member of
    // the test class, and cleanup() deletes the view long before that goes.
    explicit RecordingRequests(QStringList *sent) : _sent(sent) {}

    void requestClusterUsers() override { _sent->append(QStringLiteral("users")); }
    void removeClusterUser(int32_t user) override
    {
        _sent->append(QStringLiteral("remove %1").arg(user));
    }
    void resetPassword(int32_t user) override
    {
        _sent->append(QStringLiteral("reset %1").arg(user));
    }
    // The level is written as its number, so "update 12 1" asks for user 12 to become an Admin.
    void updateClusterUser(int32_t user, cluster_security_level sec) override
    {
        _sent->append(QStringLiteral("update %1 %2").arg(user).arg(int(sec)));
    }

private:
    QStringList *_sent;
};

cluster_user_t user(int32_t id, const char *name, int32_t level, int32_t reset = 0)
{
    cluster_user_t record;
    // Differs from userId on purpose of the lookups: a view that went by this field would miss the
    // user or hit another one, as user 12 gets 112 here.
    record.opaque1 = 100 + id;
    record.userId = id;
    record.name = name;
    record.email = std::string(name) + "@example.com";
    // The cast lets rows carry levels that have no name, such as 5 or -1, which the view has to
    // cope with.
    record.securityLevel = static_cast<cluster_security_level>(level);
    record.resetPending = reset;
    return record;
}

// The ids of the users in loadTeam(), apart from NAMELESS, which only removeFlow() lists. ME is
// the id passed to the view as the administrator's own.
constexpr int32_t ME = 1;
constexpr int32_t NORMAL = 12;
constexpr int32_t SUPERVISOR = 13;
constexpr int32_t INVITE = 20;
constexpr int32_t INVITE_ADMIN = 21;
constexpr int32_t NAMELESS = 22;

} // namespace

class TestClusterAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, but init() and cleanup() around each run of a test
    // function, and so for each data row anew. No row sees the list, the requests or the boxes of
    // another.
    void initTestCase();
    void init();
    void cleanup();

    void showsMembersAndInvitations();
    void levelOutsideRangeIsReadable();
    void sortsAscendingByNameFirst();
    void sortRoles_data();
    void sortRoles();
    void columnsFitTheirContents();
    void actionsFollowTheCurrentRow_data();
    void actionsFollowTheCurrentRow();
    void actionsFollowNotices();
    void secondListReplacesFirst();
    void removalNoticeRemovesTheRightRow();
    void updateNoticeChangesOnlyTheLevel();
    void resetNotice();
    void resetNoticeThroughNoticeBox();
    void actionsOnToolBarWhileShown();
    void refreshAsksForUsers();
    void noCurrentRowDoesNothing();

    void removeFlow_data();
    void removeFlow();
    void removeActsOnSortedRow();
    void resetFlow_data();
    void resetFlow();
    void teamSecurityRefusals_data();
    void teamSecurityRefusals();
    void teamSecurityDialog_data();
    void teamSecurityDialog();
    void teamSecurityChangeShownOnNotice();
    void radiosFlow_data();
    void radiosFlow();
    void answerGoesToTheUserTheBoxNamed_data();
    void answerGoesToTheUserTheBoxNamed();
    void levelComparedWithTheListedOne();
    void endedAdministrationSendsNothing_data();
    void endedAdministrationSendsNothing();
    void oneActionBoxAtATime();
    void viewGoneWhileBoxOpen();
    void keysGoBack_data();
    void keysGoBack();

private:
    void loadTeam();
    int sourceRow(int32_t id) const;
    int proxyRow(int32_t id) const;
    QString cell(int32_t id, int column) const;
    QList<int32_t> shownOrder() const;
    QAction *action(const QString &text) const;
    void select(int32_t id);
    void trigger(const QString &action);
    // The boxes and dialogs open on the view.
    QList<QDialog *> openDialogs() const;
    // Waits until the watcher has seen count modals and every one is answered.
    void waitAnswered(int count);
    // Leaves the view's boxes open for the test to answer.
    void holdDialogs();

    // Owns the widgets: the tool bar, the view and the watcher are its children, and the plain
    // pointers below are valid from init() until cleanup() resets it.
    std::unique_ptr<QWidget> _host;
    QToolBar *_toolBar = nullptr;
    ClusterAdmin *_view = nullptr;
    QTreeView *_tree = nullptr;
    QSortFilterProxyModel *_proxy = nullptr;
    ModalWatcher *_watcher = nullptr;
    QStringList _sent;
};

void TestClusterAdmin::initTestCase()
{
    // Sends the writable standard locations to test directories, so that nothing stored there
    // during the tests mixes with the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    kv::registerProtocolMetaTypes();
}

void TestClusterAdmin::init()
{
    // Cleared before the view is made, so a request sent by its constructor, or on being shown,
    // would turn up in the tests that expect an empty list.
    _sent.clear();
    _host = std::make_unique<QWidget>();
    _toolBar = new QToolBar(_host.get());
    // An action that is not the view's. It shows that the view adds its own actions after those
    // already there and, when hidden, takes away only its own.
    _toolBar->addAction(QStringLiteral("Existing"));
    _view = new ClusterAdmin(std::make_unique<RecordingRequests>(&_sent), _toolBar, _host.get());
    _tree = _view->findChild<QTreeView *>(QStringLiteral("_tvUsers"));
    QVERIFY(_tree);
    // The tests read the cells from the source model behind this proxy and use the proxy itself
    // for what depends on the order shown.
    _proxy = qobject_cast<QSortFilterProxyModel *>(_tree->model());
    QVERIFY(_proxy);
    _watcher = new ModalWatcher(_host.get());
    // A dialog no test expects is closed, so that the test fails instead of hanging.
    _watcher->setDialogHandler([](QWidget *dialog) {
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        return true;
    });
    // The view keeps its actions on the tool bar only while it is shown, so action() and trigger()
    // would find nothing without this.
    _host->show();
    QVERIFY(QTest::qWaitForWindowExposed(_host.get()));
    // A marker: a test that finds it unchanged knows that the view has not written to the
    // clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
}

void TestClusterAdmin::cleanup()
{
    _host.reset();
}

// The first list holds the members, the second the invitations. It covers the cases the actions
// distinguish: ada is the administrator's own row, bo a Normal member, cy a Supervisor with a
// reset pending, di a Normal invitation and ed an Admin one. No row is current afterwards.
void TestClusterAdmin::loadTeam()
{
    _view->on_clusterUsers(
        ME, {user(ME, "ada", 1), user(NORMAL, "bo", 0), user(SUPERVISOR, "cy", 2, 1)},
        {user(INVITE, "di", 0), user(INVITE_ADMIN, "ed", 1)});
}

// Finds the row by the id kept in the Name column under Qt::UserRole, since names and positions
// may change. Gives -1 when the user is not listed, which tests use to check a removal.
int TestClusterAdmin::sourceRow(int32_t id) const
{
    const QAbstractItemModel *model = _proxy->sourceModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, Name).data(Qt::UserRole).toInt() == id)
            return row;
    }
    return -1;
}

// The same user's row as shown, after sorting; -1 when the user is not listed.
int TestClusterAdmin::proxyRow(int32_t id) const
{
    const int row = sourceRow(id);
    return row < 0 ? -1 : _proxy->mapFromSource(_proxy->sourceModel()->index(row, 0)).row();
}

QString TestClusterAdmin::cell(int32_t id, int column) const
{
    return _proxy->sourceModel()->index(sourceRow(id), column).data().toString();
}

QList<int32_t> TestClusterAdmin::shownOrder() const
{
    QList<int32_t> ids;
    for (int row = 0; row < _proxy->rowCount(); ++row)
        ids.append(_proxy->index(row, Name).data(Qt::UserRole).toInt());
    return ids;
}

// Searches the tool bar, not the view, so the result is null while the view is hidden. Texts are
// compared exactly: the "…" is a single character, not three dots.
QAction *TestClusterAdmin::action(const QString &text) const
{
    for (QAction *action : _toolBar->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Makes the Email cell current rather than the Name cell that holds the id, so the view has to
// work out the user from the row. A failed check returns from this helper only; the calling test
// is marked as failed but goes on.
void TestClusterAdmin::select(int32_t id)
{
    const int row = proxyRow(id);
    QVERIFY(row >= 0);
    _tree->setCurrentIndex(_proxy->index(row, Email));
}

// The tests also call this on disabled actions and expect no effect. It returns while the box the
// action opened is still up, which lets tests with held dialogs look at it straight away.
void TestClusterAdmin::trigger(const QString &text)
{
    QAction *found = action(text);
    QVERIFY2(found, qPrintable(QStringLiteral("no action %1 on the tool bar").arg(text)));
    found->trigger();
}

// Takes only visible dialogs: one that has been answered or closed stays a child of the view until
// it is deleted, and must not count as open.
QList<QDialog *> TestClusterAdmin::openDialogs() const
{
    QList<QDialog *> open;
    for (QDialog *dialog : _view->findChildren<QDialog *>()) {
        if (dialog->isVisible())
            open.append(dialog);
    }
    return open;
}

void TestClusterAdmin::waitAnswered(int count)
{
    QVERIFY(_watcher->waitForCount(count));
    // Answered boxes are deleted once their answer has been acted on.
    QTRY_VERIFY(_view->findChildren<QDialog *>().isEmpty());
}

// Deletes the watcher, so waitAnswered() and the checks on what the watcher has seen cannot be
// used in the rest of the test. The next init() makes a new one.
void TestClusterAdmin::holdDialogs()
{
    delete _watcher;
    _watcher = nullptr;
}

void TestClusterAdmin::showsMembersAndInvitations()
{
    loadTeam();
    const QAbstractItemModel *model = _proxy->sourceModel();
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->columnCount(), 5);
    const QStringList headers{"Name", "Email", "Security Level", "Reset Password?", "Status"};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), headers.at(column));

    // Members first, then invitations, each in the order received.
    const QList<int32_t> order{ME, NORMAL, SUPERVISOR, INVITE, INVITE_ADMIN};
    for (int row = 0; row < order.size(); ++row)
        QCOMPARE(model->index(row, Name).data(Qt::UserRole).toInt(), order.at(row));

    QCOMPARE(cell(SUPERVISOR, Name), QStringLiteral("cy"));
    QCOMPARE(cell(SUPERVISOR, Email), QStringLiteral("cy@example.com"));
    QCOMPARE(cell(SUPERVISOR, Level), QStringLiteral("Supervisor"));
    QCOMPARE(cell(SUPERVISOR, Reset), QStringLiteral("Yes"));
    QCOMPARE(cell(NORMAL, Level), QStringLiteral("Normal"));
    QCOMPARE(cell(NORMAL, Reset), QStringLiteral("No"));
    QCOMPARE(cell(ME, Level), QStringLiteral("Admin"));
    QCOMPARE(cell(INVITE_ADMIN, Level), QStringLiteral("Admin"));
    QCOMPARE(cell(NORMAL, Status), QStringLiteral("Member"));
    QCOMPARE(cell(INVITE, Status), QStringLiteral("Invited"));

    // The marking has to cover the whole row, so each column is checked. For a member the roles
    // must be unset altogether, not merely hold another color or an empty text.
    for (int column = 0; column < 5; ++column) {
        for (int32_t invite : {INVITE, INVITE_ADMIN}) {
            const QModelIndex index = model->index(sourceRow(invite), column);
            QCOMPARE(index.data(Qt::BackgroundRole), QVariant(QBrush(Qt::cyan)));
            QCOMPARE(index.data(Qt::ToolTipRole).toString(),
                     QStringLiteral("Invitation sent, not yet accepted"));
        }
        const QModelIndex member = model->index(sourceRow(NORMAL), column);
        QVERIFY(!member.data(Qt::BackgroundRole).isValid());
        QVERIFY(!member.data(Qt::ToolTipRole).isValid());
    }
}

// A level without a name is shown by its number rather than as a blank or as one of the known
// levels.
void TestClusterAdmin::levelOutsideRangeIsReadable()
{
    _view->on_clusterUsers(ME, {user(30, "high", 5), user(31, "low", -1)}, {});
    QCOMPARE(cell(30, Level), QStringLiteral("Level 5"));
    QCOMPARE(cell(31, Level), QStringLiteral("Level -1"));
}

// The order has to hold without a click on a header. Ignoring case it is al, Mia, zoe, hence the
// ids 2, 1, 3; comparing case-sensitively would put Mia first, because capitals come before small
// letters.
void TestClusterAdmin::sortsAscendingByNameFirst()
{
    _view->on_clusterUsers(ME, {user(3, "zoe", 0), user(ME, "Mia", 1)}, {user(2, "al", 0)});
    QCOMPARE(_tree->header()->sortIndicatorSection(), int(Name));
    QCOMPARE(_tree->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(shownOrder(), (QList<int32_t>{2, ME, 3}));
}

void TestClusterAdmin::sortRoles_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int32_t>>("ascending");

    // Names and e-mails ignore case; levels, reset markers and status sort as numbers
    // (as text, "Admin" would come before "Normal" and "Invited" before "Member").
    QTest::newRow("name") << int(Name) << QList<int32_t>{2, ME, 4, 3};
    QTest::newRow("email") << int(Email) << QList<int32_t>{2, ME, 4, 3};
    // The levels are zoe 0, al 0, Mia 1 and Nils 2. Sorted by their texts, Mia's "Admin" would
    // come first instead.
    QTest::newRow("level") << int(Level) << QList<int32_t>{3, 2, ME, 4};
    QTest::newRow("reset") << int(Reset) << QList<int32_t>{ME, 3, 4, 2};
    QTest::newRow("status") << int(Status) << QList<int32_t>{ME, 3, 4, 2};
}

void TestClusterAdmin::sortRoles()
{
    QFETCH(int, column);
    QFETCH(QList<int32_t>, ascending);

    _view->on_clusterUsers(ME,
                               {user(3, "zoe", 0, 0), user(ME, "Mia", 1), user(4, "Nils", 2, 0)},
                               {user(2, "al", 0, 1)});
    _tree->sortByColumn(column, Qt::AscendingOrder);
    const QList<int32_t> shown = shownOrder();
    // Rows with equal keys may come in either order; compare the keys' order.
    const auto key = [&](int32_t id) {
        return _proxy->sourceModel()
            ->index(sourceRow(id), column)
            .data(_proxy->sortRole())
            .toString()
            .toLower();
    };
    for (int row = 0; row < shown.size(); ++row)
        QCOMPARE(key(shown.at(row)), key(ascending.at(row)));
    // Qt::UserRole itself holds the user's id, so the sort keys need a role of their own.
    QCOMPARE(_proxy->sortRole(), Qt::UserRole + 1);
}

void TestClusterAdmin::columnsFitTheirContents()
{
    _view->on_clusterUsers(ME, {user(ME, "Maximilian Longname-Fitzgerald", 1)},
                               {user(2, "a-very-long-mailbox-name-that-would-be-cut", 0)});
    _host->resize(1200, 400);
    _view->resize(1200, 400);
    // Lets the pending layout work run, as the column widths are settled only after the resize and
    // the new rows have been handled.
    QCoreApplication::processEvents();
    const QFontMetrics metrics(_tree->font());
    for (int column : {Name, Email}) {
        for (int32_t id : {ME, 2}) {
            const QString text = cell(id, column);
            // The text's own width is a lower bound; a narrower column would cut it off. The
            // e-mails are longer still, since user() adds the domain to the name.
            QVERIFY2(_tree->columnWidth(column) >= metrics.horizontalAdvance(text),
                     qPrintable(text));
        }
    }
    QCOMPARE(_tree->header()->sectionResizeMode(Name), QHeaderView::ResizeToContents);
    QVERIFY(_tree->header()->stretchLastSection());
}

void TestClusterAdmin::actionsFollowTheCurrentRow_data()
{
    QTest::addColumn<int>("id"); // 0: no current row
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<bool>("security");
    QTest::addColumn<QString>("radiosTip"); // empty: Radios enabled

    // Without a row there is no reason to give, so Radios is disabled with its plain name as the
    // tooltip. An empty string would mean enabled in this table.
    QTest::newRow("no row") << 0 << false << false << false << QStringLiteral("Radios");
    // ada is an Admin too, but the tooltip about oneself takes precedence over the one about Admin
    // users. Team Security stays enabled here because its flow answers with a warning box, see
    // teamSecurityRefusals().
    QTest::newRow("own row") << int(ME) << false << false << true
                             << QStringLiteral("You have access to every radio.");
    QTest::newRow("normal member") << int(NORMAL) << true << true << true << QString();
    QTest::newRow("supervisor") << int(SUPERVISOR) << true << true << true
                                << QStringLiteral("Supervisor users have access to every radio.");
    // The actions stay enabled for invitations even where the flow refuses them; Reset Password
    // then opens a box that says why, see resetFlow().
    QTest::newRow("normal invitation") << int(INVITE) << true << true << true << QString();
    QTest::newRow("admin invitation") << int(INVITE_ADMIN) << true << true << true
                                      << QStringLiteral("Admin users have access to every radio.");
}

void TestClusterAdmin::actionsFollowTheCurrentRow()
{
    QFETCH(int, id);
    QFETCH(bool, remove);
    QFETCH(bool, reset);
    QFETCH(bool, security);
    QFETCH(QString, radiosTip);

    loadTeam();
    if (id != 0)
        select(id);
    QCOMPARE(action(QStringLiteral("Back"))->isEnabled(), true);
    QCOMPARE(action(QStringLiteral("Invite…"))->isEnabled(), true);
    QCOMPARE(action(QStringLiteral("Remove"))->isEnabled(), remove);
    // Disabled on one's own row, the tooltip says why.
    QCOMPARE(action(QStringLiteral("Remove"))->toolTip(),
             id == ME ? QStringLiteral("You cannot remove yourself from the team.")
                      : QStringLiteral("Remove"));
    QCOMPARE(action(QStringLiteral("Reset Password"))->isEnabled(), reset);
    QCOMPARE(action(QStringLiteral("Team Security…"))->isEnabled(), security);
    QAction *radios = action(QStringLiteral("Radios"));
    QCOMPARE(radios->isEnabled(), radiosTip.isEmpty());
    QCOMPARE(radios->toolTip(), radiosTip.isEmpty() ? QStringLiteral("Radios") : radiosTip);
}

// The selection does not change during the first notices, so the actions have to follow the data
// of the current row and not only a change of row.
void TestClusterAdmin::actionsFollowNotices()
{
    loadTeam();
    select(NORMAL);
    QAction *radios = action(QStringLiteral("Radios"));
    QVERIFY(radios->isEnabled());
    _view->on_clusterUserUpdated(NORMAL, kv::SecurityAdmin);
    QVERIFY(!radios->isEnabled());
    _view->on_clusterUserUpdated(NORMAL, kv::SecurityNormal);
    QVERIFY(radios->isEnabled());

    // The current row's removal leaves no current row behind, or another valid one.
    _view->on_clusterUserRemoved(NORMAL);
    // By name the rows are ada, bo, cy, di, ed. If the tree moves on from bo to cy, Remove applies
    // to cy and must be enabled; if no row is current, it must be disabled. The test accepts both.
    const bool anyCurrent = _tree->selectionModel()->currentIndex().isValid();
    QCOMPARE(action(QStringLiteral("Remove"))->isEnabled(), anyCurrent);

    // A new list with no row current disables them again.
    _tree->selectionModel()->clearCurrentIndex();
    _view->on_clusterUsers(ME, {user(ME, "ada", 1)}, {});
    QVERIFY(!action(QStringLiteral("Remove"))->isEnabled());
    QVERIFY(!radios->isEnabled());
}

void TestClusterAdmin::secondListReplacesFirst()
{
    loadTeam();
    // The second list brings another own id as well, 7 instead of 1, which the check on Remove
    // below relies on.
    _view->on_clusterUsers(7, {user(7, "fay", 1)}, {user(8, "gus", 0)});
    const QAbstractItemModel *model = _proxy->sourceModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(cell(7, Name), QStringLiteral("fay"));
    QCOMPARE(cell(8, Name), QStringLiteral("gus"));
    QCOMPARE(sourceRow(NORMAL), -1);

    // Notices for ids of the old list only change nothing.
    _view->on_clusterUserUpdated(NORMAL, kv::SecurityAdmin);
    // A password for an unknown user has to be dropped entirely: no clipboard write and no box.
    _view->on_passwordReset(NORMAL, QStringLiteral("Xy7!secret"));
    _view->on_clusterUserRemoved(SUPERVISOR);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    QVERIFY(_watcher->seen().isEmpty());

    // The new own id counts: Remove is disabled on it.
    select(7);
    QVERIFY(!action(QStringLiteral("Remove"))->isEnabled());
    trigger(QStringLiteral("Remove"));
    QVERIFY(openDialogs().isEmpty());
    QVERIFY(_sent.isEmpty());
}

void TestClusterAdmin::removalNoticeRemovesTheRightRow()
{
    // The ids are chosen to be confused easily. The digit 1 also occurs in 12 and 112, so matching
    // by part of the text would remove too much, and user 12 has 112 in opaque1, which is the
    // userId of the invitation.
    _view->on_clusterUsers(ME, {user(12, "twelve", 0), user(1, "one", 1)},
                               {user(112, "invite", 0)});
    _view->on_clusterUserRemoved(1);
    const QAbstractItemModel *model = _proxy->sourceModel();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(cell(12, Name), QStringLiteral("twelve"));
    QCOMPARE(cell(112, Name), QStringLiteral("invite"));
    QCOMPARE(sourceRow(1), -1);

    // An unknown id and a repeated notice for a user already gone both leave the list alone.
    _view->on_clusterUserRemoved(99);
    _view->on_clusterUserRemoved(1);
    QCOMPARE(model->rowCount(), 2);

    _view->on_clusterUserRemoved(112);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(cell(12, Name), QStringLiteral("twelve"));
}

void TestClusterAdmin::updateNoticeChangesOnlyTheLevel()
{
    loadTeam();
    _view->on_clusterUserUpdated(NORMAL, kv::SecuritySupervisor);
    QCOMPARE(cell(NORMAL, Level), QStringLiteral("Supervisor"));
    QCOMPARE(cell(NORMAL, Name), QStringLiteral("bo"));

    // The row stays marked as an invitation when its level changes.
    _view->on_clusterUserUpdated(INVITE, kv::SecurityAdmin);
    QCOMPARE(cell(INVITE, Level), QStringLiteral("Admin"));
    QCOMPARE(_proxy->sourceModel()->index(sourceRow(INVITE), Name).data(Qt::BackgroundRole),
             QVariant(QBrush(Qt::cyan)));

    // The updated level decides the flows: Supervisor now has every radio.
    QSignalSpy radios(_view, &ClusterAdmin::radioSecurity);
    select(NORMAL);
    trigger(QStringLiteral("Radios"));
    QCOMPARE(radios.count(), 0);
    QVERIFY(openDialogs().isEmpty());
}

void TestClusterAdmin::resetNotice()
{
    loadTeam();
    // A notice for an unlisted id comes first, so the checks after it still see an unused watcher
    // and the marker on the clipboard.
    _view->on_passwordReset(99, QStringLiteral("Unknown1!"));
    QVERIFY(_watcher->seen().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

    _view->on_passwordReset(NORMAL, QStringLiteral("Fresh9#pw"));
    // The notice itself sets the marker, which was "No" for bo, and fills the clipboard; both are
    // checked before the box has been answered, so they do not depend on its being closed.
    QCOMPARE(cell(NORMAL, Reset), QStringLiteral("Yes"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Fresh9#pw"));
    waitAnswered(1);
    QCOMPARE(_watcher->boxes().size(), 1);
    const kv::test::SeenModal box = _watcher->boxes().at(0);
    QCOMPARE(box.kind, QStringLiteral("information"));
    QCOMPARE(box.title, QStringLiteral("Password Reset"));
    QCOMPARE(box.text, QStringLiteral("The password of bo@example.com has been reset to "
                                      "\"Fresh9#pw\" and copied to the clipboard. It must be "
                                      "changed at the next login."));
}

void TestClusterAdmin::resetNoticeThroughNoticeBox()
{
    loadTeam();
    QStringList shown;
    // The callback takes the place of the view's own box and gets the title and the text. It
    // refers to a local list, so the view must not call it once this test has returned.
    _view->setNoticeBox(
        [&shown](const QString &title, const QString &text) { shown << title << text; });
    _view->on_passwordReset(NORMAL, QStringLiteral("Fresh9#pw"));
    // Two strings, so the callback ran once, and it did so before on_passwordReset() returned.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.at(0), QStringLiteral("Password Reset"));
    QVERIFY(shown.at(1).contains(QStringLiteral("\"Fresh9#pw\"")));
    QVERIFY(openDialogs().isEmpty());
}

void TestClusterAdmin::actionsOnToolBarWhileShown()
{
    const QStringList shown{"Existing",       "Back",           "Invite…", "Remove",
                            "Reset Password", "Team Security…", "Radios"};
    QStringList texts;
    for (QAction *action : _toolBar->actions())
        texts.append(action->text());
    QCOMPARE(texts, shown);

    QSignalSpy back(_view, &ClusterAdmin::back);
    QSignalSpy invite(_view, &ClusterAdmin::inviteUser);
    // A copy of the list, which keeps the view's actions within reach after the tool bar has
    // dropped them. The positions are those of the texts above: 1 is Back, 2 is Invite… and 6 is
    // Radios.
    QList<QAction *> actions = _toolBar->actions();
    actions.at(1)->trigger();
    actions.at(2)->trigger();
    QCOMPARE(back.count(), 1);
    QCOMPARE(invite.count(), 1);

    // Hidden: off the tool bar, and no signals even when triggered.
    _view->hide();
    QCOMPARE(_toolBar->actions().size(), 1);
    loadTeam();
    // With a Normal member current, Radios would emit its signal if the view were shown, so being
    // hidden is the only thing that holds it back.
    select(NORMAL);
    QSignalSpy radios(_view, &ClusterAdmin::radioSecurity);
    actions.at(1)->trigger();
    actions.at(2)->trigger();
    actions.at(6)->trigger();
    QCOMPARE(back.count(), 1);
    QCOMPARE(invite.count(), 1);
    QCOMPARE(radios.count(), 0);

    // Shown again: the rows are kept and the service is not asked again.
    _view->show();
    // The existing action and the view's six.
    QCOMPARE(_toolBar->actions().size(), 7);
    QCOMPARE(_proxy->rowCount(), 5);
    QVERIFY(_sent.isEmpty());
    actions.at(1)->trigger();
    QCOMPARE(back.count(), 2);
}

void TestClusterAdmin::refreshAsksForUsers()
{
    _view->refresh();
    QCOMPARE(_sent, QStringList{"users"});
}

// Runs the flows twice, since an empty list and a list without a current row are different ways to
// have no user.
void TestClusterAdmin::noCurrentRowDoesNothing()
{
    QSignalSpy radios(_view, &ClusterAdmin::radioSecurity);
    const QStringList flows{"Remove", "Reset Password", "Team Security…", "Radios"};
    for (const QString &flow : flows)
        trigger(flow); // empty list
    loadTeam();
    for (const QString &flow : flows)
        trigger(flow); // rows, none current
    QVERIFY(openDialogs().isEmpty());
    QVERIFY(_sent.isEmpty());
    QCOMPARE(radios.count(), 0);
}

// An answer of Yes sends exactly one request, and No sends none. The own row is missing here
// because Remove is disabled on it, see actionsFollowTheCurrentRow().
void TestClusterAdmin::removeFlow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sent");

    const QString question = QStringLiteral("question");
    const QString confirm = QStringLiteral("Remove User");
    const QString bo = QStringLiteral("Remove bo (bo@example.com) from the team?");
    QTest::newRow("member, yes") << int(NORMAL) << int(QMessageBox::Yes) << question << confirm
                                 << bo << QStringList{"remove 12"};
    QTest::newRow("member, no") << int(NORMAL) << int(QMessageBox::No) << question << confirm << bo
                                << QStringList{};
    QTest::newRow("invitation, yes")
        << int(INVITE) << int(QMessageBox::Yes) << question << confirm
        << QStringLiteral("Remove di (di@example.com) from the team?") << QStringList{"remove 20"};
    // With no name the e-mail stands alone, without the parentheses that follow a name. The
    // address looks cut because user() builds it from the empty name.
    QTest::newRow("no name: the e-mail only")
        << int(NAMELESS) << int(QMessageBox::Yes) << question << confirm
        << QStringLiteral("Remove @example.com from the team?") << QStringList{"remove 22"};
}

void TestClusterAdmin::removeFlow()
{
    QFETCH(int, id);
    QFETCH(int, answer);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, sent);

    _view->on_clusterUsers(ME, {user(ME, "ada", 1), user(NORMAL, "bo", 0)},
                               {user(INVITE, "di", 0), user(NAMELESS, "", 0)});
    select(id);
    _watcher->setBoxAnswer(static_cast<QMessageBox::StandardButton>(answer));
    trigger(QStringLiteral("Remove"));
    waitAnswered(1);
    QCOMPARE(_watcher->boxes().size(), 1);
    const kv::test::SeenModal box = _watcher->boxes().at(0);
    QCOMPARE(box.kind, kind);
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    if (kind == QLatin1String("question"))
        QCOMPARE(box.defaultButton, QMessageBox::No);
    QCOMPARE(_sent, sent);
    // Nothing changes until the notice.
    QCOMPARE(_proxy->sourceModel()->rowCount(), 4);
}

void TestClusterAdmin::removeActsOnSortedRow()
{
    loadTeam();
    _tree->sortByColumn(Email, Qt::DescendingOrder);
    // Guards the test's point. Descending by e-mail the rows are ed, di, cy, bo, ada, which puts
    // bo in proxy row 3 but source row 1. Mixing the two up would pick di from source row 3 and
    // send "remove 20".
    QVERIFY(proxyRow(NORMAL) != sourceRow(NORMAL));
    select(NORMAL);
    _watcher->setBoxAnswer(QMessageBox::Yes);
    trigger(QStringLiteral("Remove"));
    waitAnswered(1);
    QCOMPARE(_sent, QStringList{"remove 12"});

    _view->on_clusterUserRemoved(NORMAL);
    QCOMPARE(_proxy->rowCount(), 4);
    QCOMPARE(sourceRow(NORMAL), -1);
    QCOMPARE(cell(SUPERVISOR, Name), QStringLiteral("cy"));
    QCOMPARE(cell(INVITE, Name), QStringLiteral("di"));
}

void TestClusterAdmin::resetFlow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sent");

    // An empty title stands for no box at all: the action is disabled on one's own row.
    QTest::newRow("own row: nothing at all")
        << int(ME) << int(QMessageBox::Yes) << QString() << QString() << QStringList{};
    // The answer Yes has no effect here, because the box only informs and no request may follow.
    QTest::newRow("invitation")
        << int(INVITE) << int(QMessageBox::Yes) << QStringLiteral("Invitation Pending")
        << QStringLiteral("This user has not accepted the team invitation yet. You can manage the "
                          "account once they have.")
        << QStringList{};
    const QString question = QStringLiteral("Reset the password of cy@example.com? They will have "
                                            "to change it at their next login.");
    QTest::newRow("member, yes") << int(SUPERVISOR) << int(QMessageBox::Yes)
                                 << QStringLiteral("Reset Password") << question
                                 << QStringList{"reset 13"};
    QTest::newRow("member, no") << int(SUPERVISOR) << int(QMessageBox::No)
                                << QStringLiteral("Reset Password") << question << QStringList{};
}

void TestClusterAdmin::resetFlow()
{
    QFETCH(int, id);
    QFETCH(int, answer);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, sent);

    loadTeam();
    select(id);
    _watcher->setBoxAnswer(static_cast<QMessageBox::StandardButton>(answer));
    trigger(QStringLiteral("Reset Password"));
    if (title.isEmpty()) {
        QVERIFY(openDialogs().isEmpty());
    } else {
        waitAnswered(1);
        QCOMPARE(_watcher->boxes().size(), 1);
        const kv::test::SeenModal box = _watcher->boxes().at(0);
        const bool asks = box.title == QLatin1String("Reset Password");
        QCOMPARE(box.kind, asks ? QStringLiteral("question") : QStringLiteral("information"));
        if (asks)
            QCOMPARE(box.defaultButton, QMessageBox::No);
        QCOMPARE(_watcher->boxes().at(0).title, title);
        QCOMPARE(_watcher->boxes().at(0).text, text);
    }
    QCOMPARE(_sent, sent);
    // Even after Yes the clipboard is untouched: the new password arrives only with the notice,
    // see resetNotice().
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

// Both rows leave the action enabled, so a click gives the reason in a box. One's own row gets a
// warning, an invitation plain information.
void TestClusterAdmin::teamSecurityRefusals_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("own row") << int(ME) << QStringLiteral("warning") << QStringLiteral("It's You")
                             << QStringLiteral("You cannot change your own security level in the "
                                               "team.");
    QTest::newRow("invitation")
        << int(INVITE) << QStringLiteral("information") << QStringLiteral("Invitation Pending")
        << QStringLiteral("This invitation has not been accepted yet. To change the user's team "
                          "access, remove the invitation and send a new one.");
}

void TestClusterAdmin::teamSecurityRefusals()
{
    QFETCH(int, id);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    loadTeam();
    select(id);
    trigger(QStringLiteral("Team Security…"));
    waitAnswered(1);
    QCOMPARE(_watcher->seen().size(), 1);
    QCOMPARE(_watcher->seen().at(0).kind, kind);
    QCOMPARE(_watcher->seen().at(0).title, title);
    QCOMPARE(_watcher->seen().at(0).text, text);
    QVERIFY(_sent.isEmpty());
}

// The "preset" column is the level selected when the dialog opens, -1 if none is. An update goes
// out only when the dialog is accepted with a level that differs from the listed one.
void TestClusterAdmin::teamSecurityDialog_data()
{
    QTest::addColumn<int>("rowLevel");
    QTest::addColumn<int>("chosen"); // -1: leave the preset
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("accepted unchanged") << 2 << -1 << true << 2 << QStringList{};
    QTest::newRow("cancelled with a change") << 2 << 0 << false << 2 << QStringList{};
    QTest::newRow("changed") << 2 << 1 << true << 2 << QStringList{"update 40 1"};
    QTest::newRow("normal to supervisor") << 0 << 2 << true << 0 << QStringList{"update 40 2"};
    // Level 5 is not among the choices, so nothing is selected. Accepting that must not send -1,
    // nor silently replace the 5 by another level.
    QTest::newRow("level outside the offered ones, unchanged")
        << 5 << -1 << true << -1 << QStringList{};
    QTest::newRow("level outside the offered ones, chosen")
        << 5 << 0 << true << -1 << QStringList{"update 40 0"};
}

void TestClusterAdmin::teamSecurityDialog()
{
    QFETCH(int, rowLevel);
    QFETCH(int, chosen);
    QFETCH(bool, accept);
    QFETCH(int, preset);
    QFETCH(QStringList, sent);

    _view->on_clusterUsers(ME, {user(ME, "ada", 1), user(40, "hal", rowLevel)}, {});
    _view->setTeamName(QStringLiteral("North"));
    // A value that no row expects, so the test fails if the handler has not run; -1 would pass for
    // "nothing selected".
    int seenPreset = -2;
    QString seenSubject;
    // Runs while the dialog is open, so the preset is read before setLevel() changes it. It refers
    // to locals of this function, which is why no dialog may be shown after the test returns.
    _watcher->setDialogHandler([&](QWidget *widget) {
        auto *dialog = qobject_cast<kv::ClusterUserSecurity *>(widget);
        if (!dialog)
            return false;
        seenPreset = dialog->selectedLevel();
        seenSubject = dialog->findChild<QLabel *>(QStringLiteral("lblSubject"))->text();
        if (chosen >= 0)
            dialog->setLevel(chosen);
        QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject", Qt::QueuedConnection);
        return true;
    });
    // Noted before the action, to prove at the end that even an accepted change leaves the row as
    // it was.
    const QString shownLevel = cell(40, Level);
    select(40);
    trigger(QStringLiteral("Team Security…"));
    waitAnswered(1);
    QCOMPARE(_watcher->seen().size(), 1);
    QCOMPARE(_watcher->seen().at(0).title, QStringLiteral("User Level"));
    QCOMPARE(seenSubject, QStringLiteral("Security &level of hal (hal@example.com) in the team "
                                         "North:"));
    QCOMPARE(seenPreset, preset);
    QCOMPARE(_sent, sent);
    // The row changes only on the service's notice.
    QCOMPARE(cell(40, Level), shownLevel);
}

void TestClusterAdmin::teamSecurityChangeShownOnNotice()
{
    loadTeam();
    _watcher->setDialogHandler([](QWidget *widget) {
        auto *dialog = qobject_cast<kv::ClusterUserSecurity *>(widget);
        dialog->setLevel(1);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    select(NORMAL);
    trigger(QStringLiteral("Team Security…"));
    waitAnswered(1);
    QCOMPARE(_sent, QStringList{"update 12 1"});
    // The request has gone out but the row still shows the old level, so a change the service
    // turns down is never displayed as made.
    QCOMPARE(cell(NORMAL, Level), QStringLiteral("Normal"));
    _view->on_clusterUserUpdated(NORMAL, kv::SecurityAdmin);
    QCOMPARE(cell(NORMAL, Level), QStringLiteral("Admin"));
}

void TestClusterAdmin::radiosFlow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("emitted");

    // Only the Normal level is limited to chosen radios, so only Normal rows emit the signal,
    // whether member or invitation.
    QTest::newRow("own row") << int(ME) << false;
    QTest::newRow("supervisor") << int(SUPERVISOR) << false;
    QTest::newRow("admin invitation") << int(INVITE_ADMIN) << false;
    QTest::newRow("normal member") << int(NORMAL) << true;
    QTest::newRow("normal invitation") << int(INVITE) << true;
}

void TestClusterAdmin::radiosFlow()
{
    QFETCH(int, id);
    QFETCH(bool, emitted);

    loadTeam();
    QSignalSpy radios(_view, &ClusterAdmin::radioSecurity);
    select(id);
    trigger(QStringLiteral("Radios"));
    QCOMPARE(radios.count(), emitted ? 1 : 0);
    // The signal names the user by id, not by row, so its receiver does not depend on the sorting.
    if (emitted)
        QCOMPARE(radios.at(0).at(0).toInt(), id);
    // Levels with every radio get a disabled action and its tooltip, never a box.
    QVERIFY(openDialogs().isEmpty());
    QVERIFY(_sent.isEmpty());
}

namespace {

// Answers a held dialog as the user would: Yes in a box, Admin and OK in the level dialog.
void answerYes(QDialog *dialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        box->button(QMessageBox::Yes)->click();
        return;
    }
    auto *levels = qobject_cast<kv::ClusterUserSecurity *>(dialog);
    QVERIFY(levels);
    levels->setLevel(kv::SecurityAdmin);
    levels->accept();
}

} // namespace

void TestClusterAdmin::answerGoesToTheUserTheBoxNamed_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("stillListed");
    QTest::addColumn<QStringList>("sent");

    // The "sent" column follows from bo's id, 12, and from answerYes(), which chooses Admin, level
    // 1. Once bo is off the list there is nobody to act on and the answer is dropped.
    QTest::newRow("remove") << "Remove" << true << QStringList{"remove 12"};
    QTest::newRow("remove, user gone meanwhile") << "Remove" << false << QStringList{};
    QTest::newRow("reset") << "Reset Password" << true << QStringList{"reset 12"};
    QTest::newRow("reset, user gone meanwhile") << "Reset Password" << false << QStringList{};
    QTest::newRow("level") << "Team Security…" << true << QStringList{"update 12 1"};
    QTest::newRow("level, user gone meanwhile") << "Team Security…" << false << QStringList{};
}

// The list is refreshed while the box is open: it is shown at once, another
// row becomes current, and the answer still goes to the user the box named.
void TestClusterAdmin::answerGoesToTheUserTheBoxNamed()
{
    QFETCH(QString, action);
    QFETCH(bool, stillListed);
    QFETCH(QStringList, sent);

    holdDialogs();
    loadTeam();
    select(NORMAL);
    trigger(action);
    const QList<QDialog *> open = openDialogs();
    QCOMPARE(open.size(), 1);
    // Window modal, so the user cannot click in the view meanwhile, yet notices and new lists from
    // the service are still handled.
    QCOMPARE(open.at(0)->windowModality(), Qt::WindowModal);

    // cy now comes first, which moves bo from source row 1 to row 2 and puts ada in row 1. A flow
    // that had kept the row number would act on ada.
    kv::ClusterUserVector_t members{user(SUPERVISOR, "cy", 2), user(ME, "ada", 1)};
    if (stillListed)
        members.push_back(user(NORMAL, "bo", 0));
    _view->on_clusterUsers(ME, members, {user(INVITE, "di", 0)});
    QCOMPARE(_proxy->rowCount(), int(members.size()) + 1);
    QCOMPARE(sourceRow(NORMAL) >= 0, stillListed);
    // A flow that looked up the current row on the answer would send its request for user 13.
    select(SUPERVISOR);
    // The refresh must not close the box, even when the user it names is no longer listed.
    QVERIFY(open.at(0)->isVisible());

    answerYes(open.at(0));
    QCOMPARE(_sent, sent);
}

// The level chosen is compared with the one listed when the dialog is answered.
void TestClusterAdmin::levelComparedWithTheListedOne()
{
    holdDialogs();
    loadTeam();
    select(NORMAL);
    trigger(QStringLiteral("Team Security…"));
    auto *dialog = qobject_cast<kv::ClusterUserSecurity *>(openDialogs().value(0));
    QVERIFY(dialog);
    QCOMPARE(dialog->selectedLevel(), int(kv::SecurityNormal));
    // Another administrator makes bo an Admin meanwhile; this one keeps Normal.
    _view->on_clusterUserUpdated(NORMAL, kv::SecurityAdmin);
    QCOMPARE(cell(NORMAL, Level), QStringLiteral("Admin"));
    // Normal, level 0, is still selected. It equals the level from when the dialog opened, so
    // comparing with that would send nothing and leave bo an Admin; compared with the level now
    // listed, 1, it is a change.
    dialog->accept();
    QCOMPARE(_sent, QStringList{"update 12 0"});
}

void TestClusterAdmin::endedAdministrationSendsNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("id");

    QTest::newRow("remove") << "Remove" << int(NORMAL);
    QTest::newRow("reset") << "Reset Password" << int(NORMAL);
    QTest::newRow("level") << "Team Security…" << int(NORMAL);
    // This box only informs, but it has to close with the rest and must not block the next click.
    QTest::newRow("refusal") << "Team Security…" << int(INVITE);
}

// The administration ends while the box is open: the box closes, nothing is
// sent, and the action asks afresh next time.
void TestClusterAdmin::endedAdministrationSendsNothing()
{
    QFETCH(QString, action);
    QFETCH(int, id);

    holdDialogs();
    loadTeam();
    select(id);
    trigger(action);
    // The guarded pointer turns null when the dialog is deleted. value(0) gives null for an empty
    // list, so a box that failed to open is caught by the check and not by a crash.
    const QPointer<QDialog> dialog = openDialogs().value(0);
    QVERIFY(dialog);
    const QString title = dialog->windowTitle();
    _view->closeActionDialog();
    // The box disappears at once, while its deletion may wait for the event loop; hence a plain
    // check here and a retrying one below.
    QVERIFY(openDialogs().isEmpty());
    QTRY_VERIFY(!dialog);
    QVERIFY(_sent.isEmpty());

    // Works only if closeActionDialog() also ended the state in which further clicks are ignored.
    trigger(action);
    QCOMPARE(openDialogs().size(), 1);
    QCOMPARE(openDialogs().at(0)->windowTitle(), title);
}

// Further clicks while an action's box is open open no second box; once it is
// answered, the next click asks again.
void TestClusterAdmin::oneActionBoxAtATime()
{
    holdDialogs();
    loadTeam();
    select(NORMAL);
    // Only the first click opens a box. The others include a repeat and two different actions,
    // since the limit is for the view as a whole and not for each action.
    for (const char *action : {"Remove", "Remove", "Reset Password", "Team Security…"})
        trigger(QString::fromUtf8(action));
    QCOMPARE(openDialogs().size(), 1);
    auto *box = qobject_cast<QMessageBox *>(openDialogs().at(0));
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Remove User"));
    answerYes(box);
    QCOMPARE(_sent, QStringList{"remove 12"});

    // Follows the answer directly, with no event loop in between, so the next box must not have to
    // wait until the answered one is deleted.
    trigger(QStringLiteral("Reset Password"));
    QCOMPARE(openDialogs().size(), 1);
    QCOMPARE(openDialogs().at(0)->windowTitle(), QStringLiteral("Reset Password"));
}

// The view goes while its box is open: the box goes with it and nothing is sent.
void TestClusterAdmin::viewGoneWhileBoxOpen()
{
    holdDialogs();
    loadTeam();
    select(NORMAL);
    trigger(QStringLiteral("Remove"));
    const QPointer<QDialog> box = openDialogs().value(0);
    QVERIFY(box);
    // Deleting the view also detaches it from the host, so cleanup() does not delete it again. The
    // box is its child and goes in the same step, which is why the check below needs no waiting.
    delete _view;
    _view = nullptr;
    QVERIFY(!box);
    // Gives any call still queued by the box or the view the chance to run before the requests are
    // checked.
    QCoreApplication::processEvents();
    QVERIFY(_sent.isEmpty());
}

// The same keys as in the radio assignment view.
void TestClusterAdmin::keysGoBack_data()
{
    addBackKeyRows();
}

void TestClusterAdmin::keysGoBack()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    loadTeam();
    _host->activateWindow();
    // Key events reach the focused widget and its shortcuts as they would for a user only in an
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(_host.get()));
    // The tree gets the focus because it is where a user's focus would be after choosing a row;
    // the keys have to go Back from there instead of being used up by the tree.
    _tree->setFocus();
    QSignalSpy backSpy(_view, &ClusterAdmin::back);
    QTest::keyClick(_tree, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(backSpy.count(), 1);
    QCOMPARE(action(QStringLiteral("Back"))->toolTip(),
             QStringLiteral("Back to the traffic view (Esc)"));

    // Hidden, the keys do nothing.
    _view->hide();
    // Sent to the host, as the hidden view can no longer have the focus. The count stays at 1 from
    // the first press.
    QTest::keyClick(_host.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(backSpy.count(), 1);
}

QTEST_MAIN(TestClusterAdmin)
#include "tst_clusteradmin.moc"
