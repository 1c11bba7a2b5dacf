#include "ClusterUserSecurity.h"
#include "DialogScript.h"
#include "ModalWatcher.h"
#include "RadioEdit.h"
#include "UserEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using kv::test::ModalWatcher;

class TestUserDialogs : public QObject
{
    Q_OBJECT

private slots:
    void levelDialogPresetAcceptedUnchanged_data();
    void levelDialogPresetAcceptedUnchanged();
    void levelDialogOffersThreeLevels();

    void userEditModes();
    void toUser_data();
    void toUser();
    void runForEmail_data();
    void runForEmail();

    void radioEditLimits();
};

void TestUserDialogs::levelDialogPresetAcceptedUnchanged_data()
{
    QTest::addColumn<int>("level");
    QTest::newRow("normal") << 0;
    QTest::newRow("admin") << 1;
    QTest::newRow("supervisor") << 2;
}

void TestUserDialogs::levelDialogPresetAcceptedUnchanged()
{
    QFETCH(int, level);
    kv::ClusterUserSecurity dialog;
    dialog.setLevel(level);
    ModalWatcher watcher;
    watcher.setDialogHandler([](QWidget *widget) {
        auto *box = widget->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QMetaObject::invokeMethod(box->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        return true;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedLevel(), level);
}

void TestUserDialogs::levelDialogOffersThreeLevels()
{
    kv::ClusterUserSecurity dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("User Level"));
    QCOMPARE(dialog.selectedLevel(), 0);
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("cmbLevels"));
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("Normal"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Admin"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Supervisor"));

    // Cancel rejects.
    ModalWatcher watcher;
    watcher.setDialogHandler([](QWidget *widget) {
        auto *box = widget->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QMetaObject::invokeMethod(box->button(QDialogButtonBox::Cancel), "click",
                                  Qt::QueuedConnection);
        return true;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TestUserDialogs::userEditModes()
{
    kv::UserEdit dialog;
    auto *admin = dialog.findChild<QCheckBox *>(QStringLiteral("_chkAdmin"));
    auto *adminLabel = dialog.findChild<QLabel *>(QStringLiteral("_lblAdmin"));
    auto *security = dialog.findChild<QComboBox *>(QStringLiteral("_cmbSecurity"));
    auto *securityLabel = dialog.findChild<QLabel *>(QStringLiteral("_lblSecurity"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("User"));
    QVERIFY(!admin->isHidden() && !adminLabel->isHidden());
    QVERIFY(security->isHidden() && securityLabel->isHidden());
    QVERIFY(!admin->isChecked());
    QCOMPARE(dialog.securityLevel(), 0);
    QCOMPARE(security->count(), 3);
    QCOMPARE(security->itemText(0), QStringLiteral("Normal"));
    QCOMPARE(security->itemText(1), QStringLiteral("Admin"));
    QCOMPARE(security->itemText(2), QStringLiteral("Supervisor"));

    admin->setChecked(true);
    dialog.setTeamMode();
    QVERIFY(admin->isHidden() && adminLabel->isHidden());
    QVERIFY(!security->isHidden() && !securityLabel->isHidden());
    QVERIFY(!admin->isChecked());
    QCOMPARE(dialog.toUser().admin, uint8_t(0));

    security->setCurrentIndex(2);
    QCOMPARE(dialog.securityLevel(), 2);
}

void TestUserDialogs::toUser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QByteArray>("emailBytes");

    QTest::newRow("lower-cased address")
        << QStringLiteral("Joe Smith") << QStringLiteral("Joe.Smith@Example.COM") << false
        << QByteArray("Joe Smith") << QByteArray("joe.smith@example.com");
    QTest::newRow("UTF-8 name, admin")
        << QStringLiteral("Zoë Ångström") << QStringLiteral("zoe@example.com") << true
        << QByteArray("Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m") << QByteArray("zoe@example.com");
    QTest::newRow("empty name") << QString() << QStringLiteral("A@B.C") << false << QByteArray()
                                << QByteArray("a@b.c");
}

void TestUserDialogs::toUser()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(bool, admin);
    QFETCH(QByteArray, nameBytes);
    QFETCH(QByteArray, emailBytes);

    kv::UserEdit dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("_leName"))->setText(name);
    dialog.findChild<QLineEdit *>(QStringLiteral("_leEmail"))->setText(email);
    dialog.findChild<QCheckBox *>(QStringLiteral("_chkAdmin"))->setChecked(admin);
    const kv::user_t user = dialog.toUser();
    QCOMPARE(QByteArray::fromStdString(user.name), nameBytes);
    QCOMPARE(QByteArray::fromStdString(user.email), emailBytes);
    QCOMPARE(user.admin, uint8_t(admin ? 1 : 0));
    QCOMPARE(user.id, 0);
    QCOMPARE(user.opaqueFlag, uint8_t(0));
}

void TestUserDialogs::runForEmail_data()
{
    using Texts = QMap<QString, QString>;
    QTest::addColumn<QString>("email");
    QTest::addColumn<QList<DialogScript::Step>>("steps");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QString>("finalEmail");

    const QString dialog = QStringLiteral("User");
    const QString box = QStringLiteral("Invalid Email");
    QTest::newRow("valid address accepted")
        << QStringLiteral("Joe@Example.com") << QList<DialogScript::Step>{DialogScript::accept()}
        << true << QStringList{dialog} << QStringLiteral("Joe@Example.com");
    QTest::newRow("cancelled at once")
        << QStringLiteral("joe@example.com") << QList<DialogScript::Step>{DialogScript::reject()}
        << false << QStringList{dialog} << QStringLiteral("joe@example.com");
    QTest::newRow("invalid, then cancelled")
        << QStringLiteral("joe@localhost")
        << QList<DialogScript::Step>{DialogScript::accept(), DialogScript::reject()} << false
        << QStringList{dialog, box, dialog} << QStringLiteral("joe@localhost");
    QTest::newRow("invalid, corrected, accepted")
        << QStringLiteral("joe@example.com ")
        << QList<DialogScript::Step>{DialogScript::accept(),
                                     DialogScript::accept(Texts{{"_leEmail", "joe@example.com"}})}
        << true << QStringList{dialog, box, dialog} << QStringLiteral("joe@example.com");
}

void TestUserDialogs::runForEmail()
{
    QFETCH(QString, email);
    QFETCH(QList<DialogScript::Step>, steps);
    QFETCH(bool, result);
    QFETCH(QStringList, seen);
    QFETCH(QString, finalEmail);

    kv::UserEdit dialog;
    dialog.setTeamMode();
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("_leName"));
    name->setText(QStringLiteral("Joe"));
    ModalWatcher watcher;
    DialogScript script(watcher);
    for (const DialogScript::Step &step : steps)
        script.then(step);

    QCOMPARE(dialog.runForEmail(email), result);
    QCOMPARE(watcher.titles(), seen);
    for (const kv::test::SeenModal &box : watcher.boxes()) {
        QCOMPARE(box.kind, QStringLiteral("warning"));
        QCOMPARE(box.text, QStringLiteral("\"%1\" is not a valid email address.").arg(email));
    }
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("_leEmail"))->text(), finalEmail);
    QCOMPARE(name->text(), QStringLiteral("Joe")); // fields stay as the user left them
}

void TestUserDialogs::radioEditLimits()
{
    kv::RadioEdit dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Radio"));
    auto *serial = dialog.findChild<QSpinBox *>(QStringLiteral("_sbSerialNumber"));
    QCOMPARE(serial->value(), 1);
    serial->setValue(0);
    QCOMPARE(serial->value(), 1);
    serial->setValue(40000);
    QCOMPARE(serial->value(), 32767);
    QTest::keyClicks(serial, QStringLiteral("9"));
    QVERIFY(serial->value() <= 32767);

    const QList<QPair<QString, int>> limits{{"_leIMEI", 32}, {"_lePrefix", 10}, {"_leSuffix", 10}};
    for (const auto &[name, limit] : limits) {
        auto *edit = dialog.findChild<QLineEdit *>(name);
        QVERIFY2(edit, qPrintable(name));
        QVERIFY(edit->text().isEmpty());
        QTest::keyClicks(edit, QString(limit + 5, QLatin1Char('7')));
        QCOMPARE(edit->text().size(), limit);
    }
}

QTEST_MAIN(TestUserDialogs)
#include "tst_userdialogs.moc"
