/*
 * Puts a HelpMenu into a bare main window and checks its entries, the About box, the log folder
 * action and the help page that F1 opens. Before each test, init() builds a temporary
 * configuration and a new window with extra shortcuts, some usable and some not, which the F1 test
 * then looks for in the page's text. The tests reach the menu's actions by object name and read
 * the outcome from a modal watcher, a URL handler or the page itself. cleanup() takes the window
 * down before the configuration it was built in.
 */
#include "ConfigDirectory.h"
#include "HelpMenu.h"
#include "KvVersion.h"
#include "ModalWatcher.h"
#include "TempConfigDir.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>

#include <memory>

using kv::HelpMenu;

// Stands in for the desktop's file manager.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Kept in call order, so comparing with a one-element list also catches a folder opened twice.
    QList<QUrl> opened;

public slots:
    // Has to be a slot: QDesktopServices calls the handler by the name "open" through the
    // meta-object system.
    void open(const QUrl &url) { opened.append(url); }
};

class TestHelpMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void actionsInOrder();
    void aboutNamesVersionServiceFolderAndLicence();
    void openLogFolderOpensTheLogFolder();
    void f1OpensTheHelpPage();

private:
    // The name must belong to an existing action: findChild() gives null otherwise, and the
    // callers use the result directly.
    QAction *action(const char *name) const
    {
        return _menu->findChild<QAction *>(QLatin1String(name));
    }

    std::unique_ptr<kv::test::TempConfigDir> _config;
    std::unique_ptr<QMainWindow> _window;
    // Not owned through this pointer. It is set anew by init() and must not be used once cleanup()
    // has reset the window.
    HelpMenu *_menu = nullptr;
};

void TestHelpMenu::init()
{
    // Made before the window and released after it, so the menu spends its whole life inside the
    // temporary configuration.
    _config = std::make_unique<kv::test::TempConfigDir>();
    _window = std::make_unique<QMainWindow>();
    auto *quit = new QAction(QStringLiteral("&Quit"), _window.get());
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    _window->addAction(quit);
    auto *back = new QAction(QStringLiteral("Back"), _window.get());
    // Two keys on one action: the page must list them together and in this order, as "Esc,
    // Backspace".
    back->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Backspace)});
    _window->addAction(back);
    _menu = new HelpMenu(QStringLiteral("relay.example:13000"), _window.get());
    _window->menuBar()->addMenu(_menu);
    // Keys that would do nothing: in a hidden menu, disabled, on a hidden bar.
    QMenu *hidden = _window->menuBar()->addMenu(QStringLiteral("&Admin"));
    hidden->addAction(QStringLiteral("Radios"))->setShortcut(QKeySequence(Qt::Key_F2));
    // The F2 action itself stays visible and enabled; just the menu that holds it is hidden. The
    // same goes for F4 on the hidden bar below, so looking at the action alone would not be
    // enough.
    hidden->menuAction()->setVisible(false);
    auto *disabled = new QAction(QStringLiteral("Users"), _window.get());
    disabled->setShortcut(QKeySequence(Qt::Key_F3));
    disabled->setEnabled(false);
    _window->addAction(disabled);
    auto *bar = _window->addToolBar(QStringLiteral("tools"));
    bar->addAction(QStringLiteral("Teams"))->setShortcut(QKeySequence(Qt::Key_F4));
    bar->hide();
}

void TestHelpMenu::cleanup()
{
    _window.reset();
    _config.reset();
}

void TestHelpMenu::actionsInOrder()
{
    QCOMPARE(_menu->title(), QStringLiteral("&Help"));
    QStringList texts;
    // Separators become "-", so the one comparison below fixes their place as well as the order of
    // the texts.
    for (const QAction *item : _menu->actions())
        texts.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(texts, (QStringList{"Korvane Vantix &Help", "Open &Log Folder", "-",
                                 "&About Korvane Vantix", "About &Qt"}));
    QCOMPARE(action("actHelp")->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestHelpMenu::aboutNamesVersionServiceFolderAndLicence()
{
    // Has to exist before the trigger, to catch the box that the action opens.
    kv::test::ModalWatcher watcher;
    action("actAbout")->trigger();
    QVERIFY(watcher.waitForCount(1));
    QCOMPARE(watcher.titles(), QStringList{"About Korvane Vantix"});
    const QString text = watcher.seen().at(0).text;
    // Two dots mean three parts, as in 1.2.3.
    QVERIFY(QStringLiteral(KV_VERSION).count(QLatin1Char('.')) == 2);
    for (const QString &part :
         {QStringLiteral("Korvane Vantix " KV_VERSION),
          QStringLiteral("Service: relay.example:13000"),
          QStringLiteral("Qt version: %1").arg(QLatin1String(qVersion())),
          QStringLiteral("Configuration folder: %1")
              .arg(QDir::toNativeSeparators(kv::configDirectory())),
          QStringLiteral("Log folder: %1").arg(QDir::toNativeSeparators(kv::logDirectory())),
          QStringLiteral("MIT License")})
        QVERIFY2(text.contains(part), qPrintable(part));
}

void TestHelpMenu::openLogFolderOpensTheLogFolder()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    action("actOpenLogFolder")->trigger();
    // Unset ahead of the checks: a failing QCOMPARE returns from the function at once and would
    // skip it, leaving the handler registered beyond this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(kv::logDirectory(), _config->appStateDir());
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(kv::logDirectory())});
    QVERIFY(QDir(kv::logDirectory()).exists());
}

void TestHelpMenu::f1OpensTheHelpPage()
{
    _window->show();
    _window->activateWindow();
    // Shortcuts are matched for the active window, so F1 sent earlier could go nowhere.
    QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    QTest::keyClick(_window.get(), Qt::Key_F1);
    // The page must not block: keyClick() has returned while the page is still open.
    auto *page = _window->findChild<QDialog *>(QStringLiteral("helpPage"));
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QCOMPARE(page->windowTitle(), QStringLiteral("Korvane Vantix Help"));
    const QString text = page->findChild<QTextBrowser *>()->toPlainText();
    // The window's own shortcuts, read from its actions.
    QVERIFY(text.contains(QStringLiteral("Ctrl+Q")));
    QVERIFY(text.contains(QStringLiteral("Esc, Backspace")));
    QVERIFY(text.contains(QStringLiteral("F1")));
    // The three keys that init() put out of reach. The search is for plain substrings, so the page
    // may not contain "F2" in another context either.
    for (const char *key : {"F2", "F3", "F4"})
        QVERIFY2(!text.contains(QLatin1String(key)), key);
    QVERIFY(text.contains(QDir::toNativeSeparators(kv::logDirectory())));

    // A second F1 raises the same page.
    QTest::keyClick(_window.get(), Qt::Key_F1);
    QCOMPARE(_window->findChildren<QDialog *>(QStringLiteral("helpPage")).size(), 1);
}

QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
