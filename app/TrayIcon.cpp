#include "TrayIcon.h"

#include "IconPaths.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace kv {

namespace {

constexpr int ICON_SIZE = 64;
constexpr int MARK_SIZE = 26;

QColor markColour(TrayIcon::State state)
{
    switch (state) {
    case TrayIcon::State::Connected:
        return QColor(0x2e, 0xa0, 0x43);
    case TrayIcon::State::Connecting:
    case TrayIcon::State::Reconnecting:
        return QColor(0xe0, 0xb0, 0x00);
    case TrayIcon::State::Offline:
        break;
    }
    return QColor(0xc0, 0x30, 0x30);
}

} // namespace

TrayIcon::TrayIcon(QObject *parent) : QSystemTrayIcon(parent), _menu(std::make_unique<QMenu>())
{
    _showHide = _menu->addAction(QString(), this, &TrayIcon::showHideRequested);
    _menu->addSeparator();
    _stateLine = _menu->addAction(QString());
    _stateLine->setEnabled(false);
    _menu->addSeparator();
    _switchTeam = _menu->addAction(tr("Switch Team…"), this, &TrayIcon::switchTeamRequested);
    _logOut = _menu->addAction(tr("Log Out"), this, &TrayIcon::logOutRequested);
    _menu->addAction(tr("Quit"), this, &TrayIcon::quitRequested);
    setContextMenu(_menu.get());
    setWindowShown(true);
    setLogOutEnabled(false);
    setSwitchTeamVisible(false);
    setState(State::Offline, tr("Offline"));
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setState(State state, const QString &stateText)
{
    if (state != _state || icon().isNull())
        setIcon(stateIcon(state));
    _state = state;
    _stateLine->setText(stateText);
    setToolTip(tr("Korvane Vantix") + QLatin1Char('\n') + stateText);
}

void TrayIcon::setWindowShown(bool shown)
{
    _showHide->setText(shown ? tr("Hide") : tr("Show"));
}

void TrayIcon::setLogOutEnabled(bool enabled)
{
    _logOut->setEnabled(enabled);
}

void TrayIcon::setSwitchTeamVisible(bool visible)
{
    _switchTeam->setVisible(visible);
}

void TrayIcon::notify(const QString &title, const QString &text)
{
    showMessage(title, text);
    emit notified(title, text);
}

QIcon TrayIcon::stateIcon(State state)
{
    QPixmap pixmap = QIcon(QString::fromLatin1(icons::WINDOW)).pixmap(ICON_SIZE, ICON_SIZE);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(markColour(state));
    painter.drawEllipse(ICON_SIZE - MARK_SIZE - 2, ICON_SIZE - MARK_SIZE - 2, MARK_SIZE, MARK_SIZE);
    return QIcon(pixmap);
}

} // namespace kv
