/*
 * Checks that the installed translators reach the application's dialogs and Qt's standard buttons,
 * and that longer German labels keep the password fields aligned. Qt Test runs initTestCase first,
 * and the German tests rely on the translators it leaves on the shared application. The English
 * test installs again on that same application, so it stands last.
 */
#include "ChangePassword.h"
#include "LoginDialog.h"
#include "Translators.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using kv::LoginDialog;

// Runs under LANG=de_DE.UTF-8 (set by the build): the German translation and
// Qt's own are loaded for the system locale, as main does.
class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginDialogIsGerman();
    void qtsOwnTextsAreGerman();
    void passwordFieldsLineUp();
    void englishLocaleLoadsNothingOfOurs();
};

void TestTranslations::initTestCase()
{
    // A failure in initTestCase skips the remaining tests, so a wrong locale is reported here once
    // and not as many text mismatches.
    QCOMPARE(QLocale::system().name(), QStringLiteral("de_DE"));
    const QStringList loaded = kv::installTranslators(*qApp, QLocale::system());
    // The size check also guards at(0) below. Qt's catalogue must come first, which leaves the
    // second place to the application's own.
    QCOMPARE(loaded.size(), 2);
    QVERIFY(loaded.contains(QStringLiteral(":/i18n/korvane-vantix_de.qm")));
    QVERIFY(loaded.at(0).endsWith(QStringLiteral("qtbase_de.qm")));
}

void TestTranslations::loginDialogIsGerman()
{
    LoginDialog dialog(nullptr);
    dialog.setServiceEndpoint(QStringLiteral("relay.example:13000"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Anmeldung"));
    // text() returns the raw string, so the & marking each shortcut is part of what is compared.
    QCOMPARE(dialog.label->text(), QStringLiteral("&Benutzername:"));
    QCOMPARE(dialog.label_2->text(), QStringLiteral("&Passwort:"));
    QCOMPARE(dialog.label_3->text(), QStringLiteral("&Schnittstelle:"));
    QCOMPARE(dialog.label_4->text(), QStringLiteral("&Q7 öffnen:"));
    QCOMPARE(dialog.cancelButton->text(), QStringLiteral("Abbre&chen"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("_lblService"))->text(),
             QStringLiteral("Dienst: relay.example:13000"));
    QVERIFY(dialog._chkQ7->toolTip().contains(QStringLiteral("Q7-Server")));
}

void TestTranslations::qtsOwnTextsAreGerman()
{
    // The box is never shown; its standard buttons have their texts as soon as it is constructed.
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("&Nein"));
}

// "Aktuell" is shorter than the new password's labels: the fields still
// start in one column.
void TestTranslations::passwordFieldsLineUp()
{
    kv::ChangePassword dialog(nullptr);
    dialog.show();
    // Positions are meaningful only after the layout has run, hence the wait for the shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto left = [&dialog](const char *name) {
        // Maps each field's own origin into the dialog's coordinates, so the x values compare even
        // if the fields have different parents.
        return dialog.findChild<QLineEdit *>(QLatin1String(name))->mapTo(&dialog, QPoint()).x();
    };
    QCOMPARE(left("_leNewPW"), left("_leOldPW"));
    QCOMPARE(left("_leConfirmPW"), left("_leOldPW"));
}

void TestTranslations::englishLocaleLoadsNothingOfOurs()
{
    QCoreApplication *app = QCoreApplication::instance();
    const QStringList loaded = kv::installTranslators(*app, QLocale(QLocale::English));
    QVERIFY(!loaded.contains(QStringLiteral(":/i18n/korvane-vantix_en.qm")));
    // Wider than the check above: no file under the :/i18n/ prefix may be loaded, while Qt's own
    // files elsewhere, or an empty list, are accepted.
    for (const QString &file : loaded)
        QVERIFY2(!file.startsWith(QStringLiteral(":/i18n/")), qPrintable(file));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
