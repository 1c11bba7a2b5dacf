/*
 * Tests team administration end to end: listing, removing and inviting users, resetting passwords,
 * changing levels and assigning radios. A test first scripts the answers to the dialogs it
 * expects, then triggers a command of the real window, waits for the visible result and compares
 * the requests that the service logged. Answers arrive through the event loop, and the views show
 * a change once the service confirms it, so several tests check the old state before they wait for
 * the new one. To claim that something was not sent, a test calls flushRequests() first, because
 * the log lags behind the window. User ids and radio numbers in the expected requests come from
 * the seed and have to change with it.
 */
#include "ClusterAdmin.h"
#include "DialogScript.h"
#include "LoginDialog.h"
#include "LoginForm.h"
#include "MainWindow.h"
#include "ModalWatcher.h"
#include "RadioSecurity.h"
#include "RadioTraffic.h"
#include "ServiceProcess.h"
#include "Session.h"
#include "Settings.h"
#include "TempConfigDir.h"
#include "WaitUntil.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>

using namespace kv;
using namespace kv::test;

namespace {

// The session's keepalives mark how far the requests have come (flushRequests).
constexpr int MARKING_KEEPALIVE_MS = 40;
// Has to match the seed: this is the account of Ada Admin, whose level lets the window offer the
// commands tested here.
const QString ADMIN = QStringLiteral("ada@team.example");
const QString ADMIN_PASSWORD = QStringLiteral("Pw-ada-1");

// A request the service received: its fields by name.
using Request = QVariantMap;

// Keeps the order of the list, so that comparisons also check where a moved radio lands.
QStringList entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The dialog step that types text into an input dialog and accepts it;
// offered collects the text the dialog came up with, labels its label.
DialogScript::Step enterText(const QString &text, QStringList *offered = nullptr,
                             QStringList *labels = nullptr)
{
    // The step runs later, when the dialog comes up, so offered and labels have to point to lists
    // that live until then. Either may be null.
    return [text, offered, labels](QDialog *dialog) {
        auto *input = qobject_cast<QInputDialog *>(dialog);
        QVERIFY(input);
        // Text and label are taken before setTextValue() overwrites what the dialog offered.
        if (offered)
            *offered << input->textValue();
        if (labels)
            *labels << input->labelText();
        input->setTextValue(text);
        // Queued, so that the dialog closes from the event loop after this step has returned, not
        // in the middle of it.
        QMetaObject::invokeMethod(input, "accept", Qt::QueuedConnection);
    };
}

// The dialog step that picks an item of the named combo box, then accepts.
DialogScript::Step chooseLevel(const char *comboBox, int level,
                               const QMap<QString, QString> &texts = {})
{
    // Holds the bare pointer to the combo box's name; callers pass string literals, which outlive
    // the step.
    return [comboBox, level, texts](QDialog *dialog) {
        auto *levels = dialog->findChild<QComboBox *>(QLatin1String(comboBox));
        QVERIFY(levels);
        // The value of the security level serves as the index, so the box has to list the levels
        // in the order of their values. SecuritySupervisor picked here ends in a request with
        // "sec" 2.
        levels->setCurrentIndex(level);
        // accept() returns a step, which is run at once on this dialog. It fills in the line edits
        // named by the keys of texts before it accepts.
        DialogScript::accept(texts)(dialog);
    };
}

// The level dialog's label into subject, then the step.
DialogScript::Step readingSubject(QString &subject, const DialogScript::Step &step)
{
    // subject is held by reference and has to outlive the dialog. The label is read before the
    // step, which may close the dialog.
    return [&subject, step](QDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblSubject"));
        QVERIFY(label);
        subject = label->text();
        step(dialog);
    };
}

} // namespace

// An administrator logged in through the window to kv-devservice, with the
// team users view open; what the window sends is read from the service's
// event file.
class TestTeamAdministration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void usersViewShowsMembersAndInvitations();
    void usersCommandToggles();
    void removeShowsOnlyAfterNotice();
    void resetPasswordShowsNewPassword();
    void levelChangeShownOnNotice();
    void radioAssignment();
    void inviteInvalidAddressAsksAgain();
    void inviteUnknownAddressRegisters();
    void registrationRefusedShowsFailure();
    void inviteMemberAlreadyInTeam();
    void inviteExistingAccount_data();
    void inviteExistingAccount();
    void lookupsInARowEachAnswered_data();
    void lookupsInARowEachAnswered();

private:
    Session *session() const { return window->findChild<Session *>(); }
    ClusterAdmin *usersView() const { return window->findChild<ClusterAdmin *>(); }
    RadioSecurity *radioView() const { return window->findChild<RadioSecurity *>(); }
    QAbstractItemModel *rows() const;
    int rowOf(const QString &name) const;
    QVariant cell(const QString &name, int column, int role = Qt::DisplayRole) const;
    void select(const QString &name);
    // Triggers the tool bar's action with this text.
    void triggerTool(const QString &text);
    void triggerMenu(const char *action);
    // Returns once every request sent so far is in the event file.
    bool flushRequests();
    QList<Request> requests(const QString &type) const;

    std::unique_ptr<TempConfigDir> config;
    // Holds the event file, so each test starts with an empty log.
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<ServiceProcess> service;
    std::unique_ptr<ModalWatcher> modals;
    // Works on *modals and therefore has to go before it.
    std::unique_ptr<DialogScript> dialogs;
    std::unique_ptr<MainWindow> window;
};

void TestTeamAdministration::initTestCase()
{
    // Keeps a proxy of the system's settings out of the connection to the service on 127.0.0.1.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
}

// When a check in here fails, Qt Test does not run the test function, so the tests may rely on a
// logged-in window and a filled users view.
void TestTeamAdministration::init()
{
    config = std::make_unique<TempConfigDir>();
    QVERIFY(config->isValid());
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
    // A new process for each test: a user removed or registered in one test is back to the seed's
    // state in the next.
    service = std::make_unique<ServiceProcess>();
    // The later --seed replaces the runner's default seed.
    QVERIFY(service->start({QStringLiteral("--seed"), QStringLiteral(KV_TEAM_ADMIN_SEED),
                            QStringLiteral("--events"), work->filePath(QStringLiteral("events")),
                            QStringLiteral("--telemetry-interval"), QStringLiteral("600000")}));
    // The port is known once the service has started, and the window finds host and port in the
    // environment, so these lines stand between the two.
    qputenv(Settings::SERVICE_HOST_ENV, "127.0.0.1");
    qputenv(Settings::SERVICE_PORT_ENV, QByteArray::number(service->port()));
    modals = std::make_unique<ModalWatcher>();

    MainWindow::Options options;
    options.keepaliveInterval = MARKING_KEEPALIVE_MS;
    options.hostInterfaces = QList<HostInterface>{}; // no telemetry sender
    window = std::make_unique<MainWindow>(options);
    window->show();
    auto *login = window->findChild<LoginDialog *>();
    loginForm(*login)._leUsername->setText(ADMIN);
    loginForm(*login)._lePassword->setText(ADMIN_PASSWORD);
    QTest::mouseClick(loginForm(*login).okButton, Qt::LeftButton);
    // The traffic view is the sign that the login went through; until it exists there is no users
    // view to open.
    QVERIFY(waitUntil([&] { return window->findChild<RadioTraffic *>() != nullptr; }, 20000));
    // Scripted from here: the login dialog stays up while it connects.
    dialogs = std::make_unique<DialogScript>(*modals);

    triggerMenu("actClusterUsers");
    QVERIFY(usersView() && usersView()->isVisible());
    // The seed's seven members and one invitation, listed in
    // usersViewShowsMembersAndInvitations().
    QVERIFY(waitUntil([&] { return rows()->rowCount() == 8; }));
    // The tests count dialogs from zero: waitForCount(2) means two since this point, so a box left
    // over from the login would shift their numbers.
    QVERIFY(modals->seen().isEmpty());
}

void TestTeamAdministration::cleanup()
{
    // The window goes first, while the service still runs and the dialogs are still watched. The
    // script follows before the watcher it refers to, and the event file's folder goes after the
    // service that writes to it.
    window.reset();
    dialogs.reset();
    modals.reset();
    service.reset();
    work.reset();
    qunsetenv(Settings::SERVICE_HOST_ENV);
    qunsetenv(Settings::SERVICE_PORT_ENV);
    config.reset();
}

// Looks the model up at each call instead of keeping it. Works once the users view exists, which
// init() sees to.
QAbstractItemModel *TestTeamAdministration::rows() const
{
    return usersView()->findChild<QTreeView *>(QStringLiteral("_tvUsers"))->model();
}

// Compares the whole name in column 0 and returns the first match, or -1 when nobody has that
// name. Tests wait on that -1 to see a row go.
int TestTeamAdministration::rowOf(const QString &name) const
{
    const QAbstractItemModel *model = rows();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == name)
            return row;
    }
    return -1;
}

// The columns are name, email address, level, password reset pending and Invited or Member. A
// missing user gives an invalid QVariant, so a wait for a certain text goes on instead of reading
// a row that is not there.
QVariant TestTeamAdministration::cell(const QString &name, int column, int role) const
{
    const int row = rowOf(name);
    return row < 0 ? QVariant() : rows()->index(row, column).data(role);
}

// Makes the row current, which is what the tools act on. A failed check ends just this function:
// the test counts as failed, but its caller goes on.
void TestTeamAdministration::select(const QString &name)
{
    const int row = rowOf(name);
    QVERIFY2(row >= 0, qPrintable(name));
    usersView()
        ->findChild<QTreeView *>(QStringLiteral("_tvUsers"))
        ->setCurrentIndex(rows()->index(row, 0));
}

void TestTeamAdministration::triggerTool(const QString &text)
{
    // The text has to match in full, the "…" of "Invite…" included. The tool bar changes with the
    // view, so a tool is found only while its view is open.
    for (QAction *action :
         window->findChild<QToolBar *>(QStringLiteral("mainToolBar"))->actions()) {
        if (action->text() == text)
            return action->trigger();
    }
    QFAIL(qPrintable(QStringLiteral("no tool \"%1\"").arg(text)));
}

void TestTeamAdministration::triggerMenu(const char *action)
{
    window->findChild<QAction *>(QLatin1String(action))->trigger();
}

bool TestTeamAdministration::flushRequests()
{
    // The service writes each request to the file before it answers, and
    // reads them in order. A keepalive sent after this call, the second
    // from now, comes behind every request sent so far.
    const qsizetype sent = requests(QStringLiteral("KEEPALIVE")).size();
    // One more keepalive would not do: it may have left before the last request and not be logged
    // yet. With 5 in the file the wait ends at 7, after about 80 ms at the marking interval.
    return waitUntil([&] { return requests(QStringLiteral("KEEPALIVE")).size() >= sent + 2; },
                     10000);
}

// Reads the file anew from its start at each call, so the result grows with the log. A file that
// cannot be opened counts as no requests.
QList<Request> TestTeamAdministration::requests(const QString &type) const
{
    QList<Request> found;
    QFile file(work->filePath(QStringLiteral("events")));
    if (!file.open(QIODevice::ReadOnly))
        return found;
    while (!file.atEnd()) {
        // One JSON object stands on each line. A last line still being written does not parse,
        // gives an empty object and is passed over; the next call reads it whole.
        const QJsonObject event = QJsonDocument::fromJson(file.readLine()).object();
        if (event.value(QLatin1String("event")) != QLatin1String("message") ||
            event.value(QLatin1String("type")) != type)
            continue;
        Request request;
        // A map sorts the fields by name, so their order in the message does not matter to a
        // comparison. Numbers compare by value, whether JSON gave them back as integers or
        // doubles.
        for (const QJsonValue &field : event.value(QLatin1String("fields")).toArray())
            request.insert(field[QLatin1String("name")].toString(),
                           field[QLatin1String("value")].toVariant());
        found << request;
    }
    return found;
}

void TestTeamAdministration::usersViewShowsMembersAndInvitations()
{
    struct Row
    {
        const char *name;
        const char *email;
        const char *level;
        bool reset;
        bool invite;
    };
    const Row expected[] = {
        {"Ada Admin", "ada@team.example", "Admin", false, false},
        {"Nora Normal", "nora@team.example", "Normal", false, false},
        {"Sam Super", "sam@team.example", "Supervisor", false, false},
        {"Rex Remove", "rex@team.example", "Normal", false, false},
        {"Rita Reset", "rita@team.example", "Normal", true, false},
        {"Leo Level", "leo@team.example", "Normal", false, false},
        {"Abe Admin", "abe@team.example", "Admin", false, false},
        {"Ivy Invited", "ivy@team.example", "Normal", false, true},
    };
    for (const Row &row : expected) {
        const QString name = QLatin1String(row.name);
        QVERIFY2(rowOf(name) >= 0, row.name);
        QCOMPARE(cell(name, 1).toString(), QLatin1String(row.email));
        QCOMPARE(cell(name, 2).toString(), QLatin1String(row.level));
        QCOMPARE(cell(name, 3).toString(),
                 row.reset ? QStringLiteral("Yes") : QStringLiteral("No"));
        QCOMPARE(cell(name, 4).toString(),
                 row.invite ? QStringLiteral("Invited") : QStringLiteral("Member"));
        // The whole row of an invitation is cyan. For a member, a missing background and one of
        // another colour both pass.
        for (int column = 0; column < 5; ++column) {
            const QVariant background = cell(name, column, Qt::BackgroundRole);
            QCOMPARE(background.isValid() && background.value<QBrush>().color() == Qt::cyan,
                     row.invite);
        }
    }
    // Opening the view in init() asked for the list once, and that answer filled all the rows.
    QCOMPARE(requests(QStringLiteral("CLUSTER_USERS")).size(), 1);
}

void TestTeamAdministration::usersCommandToggles()
{
    // The tool bar holds the users view's actions: no empty strip above the traffic.
    const auto *toolBar = window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    QVERIFY(toolBar->isVisible());
    triggerMenu("actClusterUsers");
    QVERIFY(!usersView()->isVisible());
    QVERIFY(window->findChild<RadioTraffic *>()->isVisible());
    QVERIFY(!toolBar->isVisible());
    triggerMenu("actClusterUsers");
    QVERIFY(usersView()->isVisible());
    QVERIFY(!window->findChild<RadioTraffic *>()->isVisible());
    QVERIFY(toolBar->isVisible());
    // The two requests are the opening in init() and the reopening here. Without the flush, a
    // request sent by hiding the view could still be on its way and go unnoticed.
    QVERIFY(flushRequests());
    QCOMPARE(requests(QStringLiteral("CLUSTER_USERS")).size(), 2);
}

void TestTeamAdministration::removeShowsOnlyAfterNotice()
{
    modals.reset(); // answered here, so that the row is read right after the answer
    select(QStringLiteral("Rex Remove"));
    triggerTool(QStringLiteral("Remove"));
    QVERIFY(waitUntil([&] { return usersView()->findChild<QMessageBox *>() != nullptr; }));
    auto *box = usersView()->findChild<QMessageBox *>();
    QCOMPARE(box->windowTitle(), QStringLiteral("Remove User"));
    box->button(QMessageBox::Yes)->click();
    // The test has not gone back to the event loop since the click, so the service's notice cannot
    // have been read here. A row already gone would mean the view did not wait for it.
    QVERIFY(rowOf(QStringLiteral("Rex Remove")) >= 0);
    QVERIFY(waitUntil([&] { return rowOf(QStringLiteral("Rex Remove")) < 0; }));
    QCOMPARE(rows()->rowCount(), 7);
    // User 4 is Rex Remove in the seed.
    QCOMPARE(requests(QStringLiteral("CLUSTER_USER_REMOVE")), (QList<Request>{{{"user", 4}}}));
}

void TestTeamAdministration::resetPasswordShowsNewPassword()
{
    select(QStringLiteral("Leo Level"));
    // Checked beforehand, so that the Yes further down can only come from the reset.
    QCOMPARE(cell(QStringLiteral("Leo Level"), 3).toString(), QStringLiteral("No"));
    // Queued before the tool is triggered, because the confirmation comes up as a result of it.
    modals->queueBoxAnswer(QMessageBox::Yes);
    triggerTool(QStringLiteral("Reset Password"));
    // The confirmation and the box with the new password.
    QVERIFY(modals->waitForCount(2));
    QCOMPARE(modals->titles(), (QStringList{"Reset Password", "Password Reset"}));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    // The service makes up the password, so the test takes it from between the quotes in the box
    // and expects the same text on the clipboard.
    const QRegularExpressionMatch password = quoted.match(modals->seen().last().text);
    QVERIFY(password.hasMatch());
    QVERIFY(
        modals->seen().last().text.startsWith(QStringLiteral("The password of leo@team.example")));
    QCOMPARE(QGuiApplication::clipboard()->text(), password.captured(1));
    QCOMPARE(cell(QStringLiteral("Leo Level"), 3).toString(), QStringLiteral("Yes"));
    QCOMPARE(requests(QStringLiteral("RESET_PW")), (QList<Request>{{{"user", 6}}}));
}

void TestTeamAdministration::levelChangeShownOnNotice()
{
    const QString leo = QStringLiteral("Leo Level");
    select(leo);
    QString subject;
    QString levelAtAnswer;
    const DialogScript::Step choose = chooseLevel("cmbLevels", SecuritySupervisor);
    // Qt calls slots in the order they were connected. This one is added when the dialog is
    // already up, so it runs after a handler that the view connected before showing it.
    dialogs->then(readingSubject(subject, [&](QDialog *dialog) {
        // Read right after the view has acted on the answer.
        connect(dialog, &QDialog::finished, this, [&] { levelAtAnswer = cell(leo, 2).toString(); });
        // Comes last because it accepts the dialog, and the connection above has to be in place by
        // then.
        choose(dialog);
    }));
    triggerTool(QStringLiteral("Team Security…"));
    QVERIFY(waitUntil([&] { return !levelAtAnswer.isEmpty(); }));
    QCOMPARE(dialogs->shown(), 1);
    // The & marks the label's keyboard shortcut and is part of the text that is read.
    QCOMPARE(subject, QStringLiteral("Security &level of Leo Level (leo@team.example) in the "
                                     "team Gamma:"));
    // Still the old level after the dialog was accepted: the view waits for the service's notice,
    // which the next wait sees arrive.
    QCOMPARE(levelAtAnswer, QStringLiteral("Normal"));
    QVERIFY(waitUntil([&] { return cell(leo, 2).toString() == QLatin1String("Supervisor"); }));
    QCOMPARE(requests(QStringLiteral("CLUSTER_USER_UPDATE")),
             (QList<Request>{{{"user", 6}, {"sec", 2}}}));
}

void TestTeamAdministration::radioAssignment()
{
    // Confirmations before the view exists have nowhere to go.
    QSignalSpy unassigned(session(), &Session::radioUnassigned);
    // Assigning and then taking away radio 12 leaves Nora's radios as the seed has them, so the
    // lists further down start with 11 assigned and 12 to 14 available.
    session()->assignRadio(2, 12);
    session()->unassignRadio(2, 12);
    // The service handles requests in order, so once the second confirmation is in, the first has
    // been through as well.
    QVERIFY(unassigned.wait());
    QVERIFY(!radioView());

    // Levels above Normal see every radio: the action is disabled and says why.
    select(QStringLiteral("Sam Super"));
    triggerTool(QStringLiteral("Radios"));
    QVERIFY(modals->seen().isEmpty());

    select(QStringLiteral("Nora Normal"));
    triggerTool(QStringLiteral("Radios"));
    QVERIFY(waitUntil([&] { return radioView() && radioView()->isVisible(); }));
    QVERIFY(!usersView()->isVisible());
    QCOMPARE(radioView()->findChild<QLabel *>(QStringLiteral("lblUsername"))->text(),
             QStringLiteral("Nora Normal"));
    auto *available = radioView()->findChild<QListWidget *>(QStringLiteral("lstAvailable"));
    auto *assigned = radioView()->findChild<QListWidget *>(QStringLiteral("lstAssigned"));
    QCOMPARE(entries(available), (QStringList{"12", "13", "14"}));
    QCOMPARE(entries(assigned), QStringList{"11"});

    // Row 1 of 12, 13 and 14 is radio 13.
    available->setCurrentRow(1);
    QTest::mouseClick(radioView()->findChild<QPushButton *>(QStringLiteral("btnAdd")),
                      Qt::LeftButton);
    // The click has sent the request, but the lists stay as they are until the confirmation comes
    // in.
    QCOMPARE(entries(assigned), QStringList{"11"});
    QVERIFY(waitUntil([&] { return entries(assigned) == QStringList{"11", "13"}; }));
    QCOMPARE(entries(available), (QStringList{"12", "14"}));

    assigned->setCurrentRow(0);
    QTest::mouseClick(radioView()->findChild<QPushButton *>(QStringLiteral("btnRemove")),
                      Qt::LeftButton);
    QCOMPARE(entries(assigned), (QStringList{"11", "13"}));
    QVERIFY(waitUntil([&] { return entries(assigned) == QStringList{"13"}; }));
    // Radio 11 goes to the end of the list; it is not sorted back in before 12.
    QCOMPARE(entries(available), (QStringList{"12", "14", "11"}));
    // The first pair comes from the direct calls at the start, the second from the two buttons. In
    // this log "cmd" 30 assigns a radio and 44 takes it away.
    QCOMPARE(requests(QStringLiteral("CLUSTER_USER_RADIO_SEC")),
             (QList<Request>{{{"user", 2}, {"radio", 12}, {"cmd", 30}},
                             {{"user", 2}, {"radio", 12}, {"cmd", 44}},
                             {{"user", 2}, {"radio", 13}, {"cmd", 30}},
                             {{"user", 2}, {"radio", 11}, {"cmd", 44}}}));

    triggerTool(QStringLiteral("Back"));
    QVERIFY(usersView()->isVisible());
    QVERIFY(!radioView()->isVisible());
    QVERIFY(flushRequests());
    // Going back shows the users view as it was, without asking for the list again.
    QCOMPARE(requests(QStringLiteral("CLUSTER_USERS")).size(), 1);
    // A single request, for Nora: the tool triggered on Sam Super asked for nothing.
    QCOMPARE(requests(QStringLiteral("CLUSTER_USER_RADIOS")), (QList<Request>{{{"user", 2}}}));
    QVERIFY(modals->seen().isEmpty());
}

void TestTeamAdministration::inviteInvalidAddressAsksAgain()
{
    QStringList offered;
    QStringList labels;
    // The first address has no dot after the @, the second has a domain part that starts with a
    // hyphen. The third dialog is rejected, which ends the asking.
    dialogs->then(enterText(QStringLiteral("no-dot@team"), &offered, &labels))
        .then(enterText(QStringLiteral("joe@-team.example"), &offered, &labels))
        .then(DialogScript::reject());
    triggerMenu("actClusterInviteUser");
    QVERIFY(waitUntil([&] { return dialogs->shown() == 3; }));
    // The dialog starts out empty, then comes back with the refused address so that it can be
    // corrected. The third dialog is not recorded, hence two entries for three dialogs.
    QCOMPARE(offered, (QStringList{"", "no-dot@team"}));
    // The question again, after the reason the address was not taken.
    const QString question = QStringLiteral("Email address of the user to invite:");
    QCOMPARE(labels, (QStringList{question, QStringLiteral("\"no-dot@team\" is not a valid email "
                                                           "address.\n") +
                                                question}));
    QCOMPARE(modals->titles(), (QStringList{"Invite User", "Invite User", "Invite User"}));
    // The client refuses these addresses itself. The flush makes sure that a lookup sent all the
    // same would be in the log by now.
    QVERIFY(flushRequests());
    QVERIFY(requests(QStringLiteral("USER_EXISTS")).isEmpty());
}

void TestTeamAdministration::inviteUnknownAddressRegisters()
{
    QString offeredEmail;
    // Meant for the "No Such User" question, the first message box to come; a yes opens the
    // registration dialog.
    modals->queueBoxAnswer(QMessageBox::Yes);
    dialogs->then(enterText(QStringLiteral("Nia.New@Team.example")))
        .then([&offeredEmail](QDialog *dialog) {
            // Read before the step below fills in the form and accepts it.
            offeredEmail = dialog->findChild<QLineEdit *>(QStringLiteral("_leEmail"))->text();
            chooseLevel("_cmbSecurity", SecuritySupervisor,
                        {{QStringLiteral("_leName"), QStringLiteral("Nia New")}})(dialog);
        });
    // The view's own Invite action leads to the same command.
    triggerTool(QStringLiteral("Invite…"));
    // Two dialogs to fill in and three message boxes, in the order compared next.
    QVERIFY(modals->waitForCount(5));
    QCOMPARE(modals->titles(),
             (QStringList{"Invite User", "No Such User", "User", "User Created", "Success"}));
    // The address travels in lower case and comes back so.
    QCOMPARE(offeredEmail, QStringLiteral("nia.new@team.example"));

    const QString created = modals->seen().at(3).text;
    static const QRegularExpression pattern(
        QStringLiteral("^User nia\\.new@team\\.example has been created\\. The password for the "
                       "first login is \"([^\"]+)\" and has been copied to the clipboard\\. The "
                       "user will now be invited to join this team\\.$"));
    const QRegularExpressionMatch password = pattern.match(created);
    QVERIFY2(password.hasMatch(), qPrintable(created));
    QCOMPARE(QGuiApplication::clipboard()->text(), password.captured(1));
    QCOMPARE(modals->seen().at(4).text, QStringLiteral("User has been invited to the team."));

    QCOMPARE(requests(QStringLiteral("USER_EXISTS")),
             (QList<Request>{{{"email", "nia.new@team.example"}}}));
    // This request registers the account, whatever its name suggests; the invitation itself is
    // USER_ADD. inviteExistingAccount() sends USER_ADD alone.
    QCOMPARE(requests(QStringLiteral("USER_JOIN_CLUSTER")),
             (QList<Request>{{{"a", 0}, {"n", "Nia New"}, {"e", "nia.new@team.example"}}}));
    // The service picks the new user's id, so the test does not spell it out but compares it with
    // the id behind the new row below. The size is checked first because first() needs an entry.
    const QList<Request> added = requests(QStringLiteral("USER_ADD"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().value(QStringLiteral("_")).toInt(), int(SecuritySupervisor));

    // The refresh before the "Success" box brings the new invitation.
    QVERIFY(waitUntil([&] { return rowOf(QStringLiteral("Nia New")) >= 0; }));
    QCOMPARE(cell(QStringLiteral("Nia New"), 0, Qt::UserRole), added.first().value("user"));
    QCOMPARE(cell(QStringLiteral("Nia New"), 1).toString(), QStringLiteral("nia.new@team.example"));
    QCOMPARE(cell(QStringLiteral("Nia New"), 0, Qt::BackgroundRole).value<QBrush>().color(),
             QColor(Qt::cyan));
    // The opening in init() and the refresh after the invitation.
    QCOMPARE(requests(QStringLiteral("CLUSTER_USERS")).size(), 2);
}

// The service may refuse an address that the client takes; here the address
// typed into the registration dialog belongs to an account already.
void TestTeamAdministration::registrationRefusedShowsFailure()
{
    // Agrees to register the unknown address. The apostrophe in it is valid, so the client has to
    // take it and look it up.
    modals->queueBoxAnswer(QMessageBox::Yes);
    dialogs->then(enterText(QStringLiteral("o'brien@team.example")))
        .then(DialogScript::accept(
            {{QStringLiteral("_leName"), QStringLiteral("Nora Again")},
             {QStringLiteral("_leEmail"), QStringLiteral("nora@team.example")}}));
    triggerMenu("actClusterInviteUser");
    QVERIFY(modals->waitForCount(4));
    QCOMPARE(modals->titles(), (QStringList{"Invite User", "No Such User", "User", "Failed"}));
    QCOMPARE(modals->seen().last().text,
             QStringLiteral("An account with this e-mail address already exists."));
    QCOMPARE(requests(QStringLiteral("USER_EXISTS")),
             (QList<Request>{{{"email", "o'brien@team.example"}}}));
    // The request carries the address from the registration dialog, not the one looked up before.
    QCOMPARE(requests(QStringLiteral("USER_JOIN_CLUSTER")),
             (QList<Request>{{{"a", 0}, {"n", "Nora Again"}, {"e", "nora@team.example"}}}));
    // A refused registration must end the matter: there is no account to invite, so no USER_ADD
    // may follow even later.
    QVERIFY(flushRequests());
    QVERIFY(requests(QStringLiteral("USER_ADD")).isEmpty());
}

void TestTeamAdministration::inviteMemberAlreadyInTeam()
{
    dialogs->then(enterText(QStringLiteral("nora@team.example")));
    triggerMenu("actClusterInviteUser");
    QVERIFY(modals->waitForCount(2));
    QCOMPARE(modals->seen().last().title, QStringLiteral("Already in the Team"));
    QCOMPARE(modals->seen().last().text,
             QStringLiteral("The account nora@team.example is already a member of this team."));
    QVERIFY(flushRequests());
    // The one lookup is enough to tell that Nora is a member; neither a registration nor an
    // invitation goes out.
    QCOMPARE(requests(QStringLiteral("USER_EXISTS")).size(), 1);
    QVERIFY(requests(QStringLiteral("USER_ADD")).isEmpty());
    QVERIFY(requests(QStringLiteral("USER_JOIN_CLUSTER")).isEmpty());
}

void TestTeamAdministration::inviteExistingAccount_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled") << false;
    QTest::newRow("accepted as Admin") << true;
}

void TestTeamAdministration::inviteExistingAccount()
{
    QFETCH(bool, accept);
    QString subject;
    // Both rows get as far as the level dialog; accept decides whether it is answered with Admin
    // or rejected.
    dialogs->then(enterText(QStringLiteral("otto@team.example")))
        .then(readingSubject(subject, accept ? chooseLevel("cmbLevels", SecurityAdmin)
                                             : DialogScript::reject()));
    triggerMenu("actClusterInviteUser");
    QVERIFY(waitUntil([&] { return dialogs->shown() == 2; }));
    QCOMPARE(modals->titles().at(1), QStringLiteral("User Level"));
    // The invited account and the joined team.
    QCOMPARE(subject, QStringLiteral("Security &level of otto@team.example in the team Gamma:"));
    if (!accept) {
        // Cancelling sends nothing and shows no further box, so two modals remain: the address and
        // the level.
        QVERIFY(flushRequests());
        QVERIFY(requests(QStringLiteral("USER_ADD")).isEmpty());
        QCOMPARE(modals->seen().size(), 2);
        return;
    }
    QVERIFY(modals->waitForCount(3));
    QCOMPARE(modals->seen().last().title, QStringLiteral("Success"));
    // User 8 is Otto Outside in the seed, and 1 is the value sent for Admin, the level picked
    // above.
    QCOMPARE(requests(QStringLiteral("USER_ADD")), (QList<Request>{{{"user", 8}, {"_", 1}}}));
    QVERIFY(waitUntil([&] { return rowOf(QStringLiteral("Otto Outside")) >= 0; }));
    QCOMPARE(cell(QStringLiteral("Otto Outside"), 2).toString(), QStringLiteral("Admin"));
    // The account exists already, so nothing is registered.
    QVERIFY(requests(QStringLiteral("USER_JOIN_CLUSTER")).isEmpty());
}

void TestTeamAdministration::lookupsInARowEachAnswered_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("answers"); // title: text of the box, or of the dialog's label
    QTest::newRow("two unknown addresses")
        << QStringList{"una@team.example", "uwe@team.example"}
        << QStringList{"No Such User: No account uses the email address una@team.example. Do you "
                       "want to register one?",
                       "No Such User: No account uses the email address uwe@team.example. Do you "
                       "want to register one?"};
    QTest::newRow("an account, then a member")
        << QStringList{"otto@team.example", "nora@team.example"}
        << QStringList{"User Level: Security &level of otto@team.example in the team Gamma:",
                       "Already in the Team: The account nora@team.example is already a member "
                       "of this team."};
}

// Two invitations asked for before either is answered: each answer gets its
// own box or dialog, for its own address, in order.
void TestTeamAdministration::lookupsInARowEachAnswered()
{
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, answers);
    QString subject;
    // Holds for all boxes of the test, unlike a queued answer: both unknown addresses are
    // declined, and no registration dialog comes in between.
    modals->setBoxAnswer(QMessageBox::No);
    // The third step is used by the row that brings up a level dialog; in the other row both
    // answers are message boxes.
    dialogs->then(enterText(addresses.at(0)))
        .then(enterText(addresses.at(1)))
        .then(readingSubject(subject, DialogScript::reject()));
    triggerMenu("actClusterInviteUser");
    triggerMenu("actClusterInviteUser");
    // Two address dialogs and one answer for each lookup.
    QVERIFY(modals->waitForCount(4));
    QVERIFY(flushRequests());
    QCOMPARE(requests(QStringLiteral("USER_EXISTS")).size(), 2);
    QStringList seen;
    // Skips the two address dialogs. A message box brings its own text; the level dialog has none,
    // so the label read into subject takes its place.
    for (const SeenModal &modal : modals->seen().mid(2))
        seen << modal.title + QStringLiteral(": ") + (modal.text.isEmpty() ? subject : modal.text);
    QCOMPARE(seen, answers);
    // Declining and rejecting must not invite anybody. The flush above makes sure that the log is
    // complete for this check.
    QVERIFY(requests(QStringLiteral("USER_ADD")).isEmpty());
}

// Needs a full application: the tests show real widgets, click on them and read the clipboard.
QTEST_MAIN(TestTeamAdministration)
#include "tst_teamadministration.moc"
