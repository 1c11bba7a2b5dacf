/*
 * Builds the Help menu and the texts and boxes behind it. The constructor ties each entry to a
 * method here or to Qt's own box; aboutText() and helpText() compose their HTML when called, so
 * folders, service and keys are those of that moment. The help page is one window reused while
 * open, whereas each About or warning box is new. Page and boxes belong to the window reached
 * through parentWidget(), which must not be null, as helpText() searches its children unchecked.
 */
#include "HelpMenu.h"

#include "AppLog.h"
#include "ConfigDirectory.h"
#include "KvVersion.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

namespace {

QString paragraph(const QString &text)
{
    return QStringLiteral("<p>%1</p>").arg(text);
}

QString heading(const QString &text)
{
    return QStringLiteral("<h3>%1</h3>").arg(text);
}

// Escapes the path because it goes into HTML, where an ampersand or angle bracket in a folder name
// would be read as markup.
QString folderText(const QString &folder)
{
    return QDir::toNativeSeparators(folder).toHtmlEscaped();
}

} // namespace

HelpMenu::HelpMenu(const QString &serviceEndpoint, QWidget *window)
    : QMenu(tr("&Help"), window), _serviceEndpoint(serviceEndpoint)
{
    setObjectName(QStringLiteral("menuHelp"));
    addAction("actHelp", tr("Korvane Vantix &Help"), &HelpMenu::showHelp)
        ->setShortcut(QKeySequence::HelpContents);
    addAction("actOpenLogFolder", tr("Open &Log Folder"), &HelpMenu::openLogFolder);
    addSeparator();
    addAction("actAbout", tr("&About Korvane Vantix"), &HelpMenu::showAbout)
        ->setMenuRole(QAction::AboutRole);
    // Needs the QMenu:: prefix: this class's own addAction() hides the base overloads and accepts
    // only methods of HelpMenu as slots.
    QAction *aboutQt = QMenu::addAction(tr("About &Qt"), qApp, &QApplication::aboutQt);
    aboutQt->setObjectName(QStringLiteral("actAboutQt"));
    aboutQt->setMenuRole(QAction::AboutQtRole);
}

// Follows the places the action was added to. A menu counts through its own menuAction(),
// recursively: an action in Export inside File asks Export, then File, then the menu bar, which
// must be visible, and a disabled or hidden menu on the way gives false. An action added nowhere
// gives false too, as any_of() finds nothing in an empty list.
bool HelpMenu::isReachable(const QAction *action)
{
    if (!action->isEnabled() || !action->isVisible())
        return false;
    const QList<QObject *> places = action->associatedObjects();
    return std::any_of(places.cbegin(), places.cend(), [](QObject *place) {
        // Tested before QWidget, since a QMenu is a QWidget too and a closed one would fail
        // isVisible().
        if (const auto *menu = qobject_cast<QMenu *>(place))
            return isReachable(menu->menuAction());
        const auto *widget = qobject_cast<QWidget *>(place);
        return widget && widget->isVisible();
    });
}

QAction *HelpMenu::addAction(const char *objectName, const QString &text, void (HelpMenu::*slot)())
{
    QAction *action = QMenu::addAction(text, this, slot);
    action->setObjectName(QLatin1String(objectName));
    return action;
}

QString HelpMenu::aboutText() const
{
    return QStringLiteral("<h3>Korvane Vantix %1</h3>").arg(QStringLiteral(KV_VERSION)) +
           paragraph(tr("Relays the telemetry of your team's radios from the service to the "
                        "local telemetry server.")) +
           paragraph(tr("Service: %1").arg(_serviceEndpoint.toHtmlEscaped()) +
                     QStringLiteral("<br>") +
                     tr("Configuration folder: %1").arg(folderText(configDirectory())) +
                     QStringLiteral("<br>") + tr("Log folder: %1").arg(folderText(logDirectory())) +
                     QStringLiteral("<br>") + tr("Qt version: %1").arg(QLatin1String(qVersion()))) +
           paragraph(tr("Licensed under the MIT License."));
}

QString HelpMenu::helpText() const
{
    QString keys;
    QList<QAction *> actions = parentWidget()->findChildren<QAction *>();
    // Only the keys that work now: not those of a hidden menu or view.
    actions.removeIf([](const QAction *action) { return !isReachable(action); });
    // Compares the portable text of each action's first shortcut as a plain string: Ctrl+Q comes
    // before F1, and F10 before F2. Actions without a shortcut sort first and are skipped in the
    // loop.
    std::sort(actions.begin(), actions.end(), [](const QAction *a, const QAction *b) {
        return a->shortcut().toString() < b->shortcut().toString();
    });
    for (const QAction *action : qAsConst(actions)) {
        QStringList shortcuts;
        for (const QKeySequence &shortcut : action->shortcuts())
            shortcuts.append(shortcut.toString(QKeySequence::NativeText));
        if (shortcuts.isEmpty())
            continue;
        // One arg() call fills both markers in a single pass, so text from the first value is
        // never taken for the second marker. Unless an icon text was set, iconText() is the
        // action's text without the mnemonic, so &Help is listed as Help.
        keys += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                    .arg(shortcuts.join(QStringLiteral(", ")).toHtmlEscaped(),
                         action->iconText().toHtmlEscaped());
    }
    return QStringLiteral("<h2>Korvane Vantix</h2>") +
           paragraph(tr("Korvane Vantix receives the telemetry of your team's radios from the "
                        "service and re-sends each packet unchanged as one UDP datagram on the "
                        "network interface you choose, to one port per radio: 13000 plus the "
                        "radio's serial number. The Q7 telemetry server listens there.")) +
           heading(tr("Logging in")) +
           paragraph(tr("Enter your user name and password and choose the interface. Tick Open Q7 "
                        "to have the Q7 server configured for your team's radios and started. "
                        "If your account belongs to several teams, choose one.")) +
           heading(tr("While connected")) +
           paragraph(tr("The traffic view shows one row per radio with the data received and the "
                        "time of its last packet. The status bar shows the connection, the UDP "
                        "sender, the team, the interface and the service. After a drop the "
                        "program reconnects and joins the team again by itself.")) +
           heading(tr("Team administration")) +
           paragraph(tr("Team administrators invite users by email, remove them, reset their "
                        "passwords, set their security level and choose the radios that users "
                        "of level Normal may use.")) +
           heading(tr("Keys")) + QStringLiteral("<table cellspacing=\"4\">%1</table>").arg(keys) +
           heading(tr("Logs")) +
           paragraph(tr("The connection log logwc.txt and the sender's log log.txt are in the "
                        "log folder %1. Help > Open Log Folder opens it.")
                         .arg(folderText(logDirectory())));
}

// Closing deletes the page and the QPointer turns null, so the next call builds a new one; a page
// still open is refilled and brought to the front.
void HelpMenu::showHelp()
{
    if (!_helpPage) {
        _helpPage = new QDialog(parentWidget());
        _helpPage->setObjectName(QStringLiteral("helpPage"));
        _helpPage->setWindowTitle(tr("Korvane Vantix Help"));
        _helpPage->setAttribute(Qt::WA_DeleteOnClose);
        auto *text = new QTextBrowser(_helpPage);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, _helpPage);
        connect(buttons, &QDialogButtonBox::rejected, _helpPage, &QDialog::close);
        auto *layout = new QVBoxLayout(_helpPage);
        layout->addWidget(text);
        layout->addWidget(buttons);
        _helpPage->resize(560, 520);
    }
    // The window's actions, and so the keys, change as views come and go.
    _helpPage->findChild<QTextBrowser *>()->setHtml(helpText());
    _helpPage->show();
    _helpPage->raise();
    _helpPage->activateWindow();
}

void HelpMenu::showAbout()
{
    QMessageBox *box =
        messageBox(QMessageBox::Information, tr("About Korvane Vantix"), aboutText());
    // The program's icon instead of the information sign.
    const QIcon icon = box->windowIcon();
    // actualSize() never exceeds the size asked for: an icon whose largest picture is 48 by 48 is
    // shown at 48, not stretched to 64.
    box->setIconPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
    box->open();
}

void HelpMenu::openLogFolder()
{
    const QString folder = logDirectory();
    // Before the first log line the folder may not be there yet.
    ensureLogDirectory();
    qCDebug(lcApp).noquote() << "opening the log folder" << folder;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        messageBox(
            QMessageBox::Warning, tr("Open Log Folder"),
            tr("The log folder %1 could not be opened.").arg(QDir::toNativeSeparators(folder)))
            ->open();
}

// The box deletes itself on closing, so a caller opens it once and keeps no pointer; one never
// opened would stay until its parent goes.
QMessageBox *HelpMenu::messageBox(QMessageBox::Icon icon, const QString &title,
                                  const QString &text) const
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parentWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

} // namespace kv
