#include "TrayIcon.h"

#include "IconPaths.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

namespace kv {

namespace {

constexpr int ICON_SIZE = 64;
constexpr int MARK_SIZE = 26;

const QColor AMBER(0xe0, 0xb0, 0x00);

QColor markColour(TrayIcon::State state, bool radiosSilent)
{
    switch (state) {
    case TrayIcon::State::Connected:
        return radiosSilent ? AMBER : QColor(0x2e, 0xa0, 0x43);
    case TrayIcon::State::Connecting:
    case TrayIcon::State::Reconnecting:
        return AMBER;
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
    _retry = _menu->addAction(tr("Retry now"), this, &TrayIcon::retryRequested);
    _logOut = _menu->addAction(tr("Log Out"), this, &TrayIcon::logOutRequested);
    _menu->addAction(tr("Quit"), this, &TrayIcon::quitRequested);
    setContextMenu(_menu.get());
    setWindowShown(true);
    setLogOutEnabled(false);
    setSwitchTeamVisible(false);
    setRetryVisible(false);
    setState(State::Offline, tr("Offline"));
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setState(State state, const QString &stateText)
{
    _state = state;
    _stateText = stateText;
    _stateLine->setText(stateText);
    render();
}

void TrayIcon::setSilentRadios(const QList<int32_t> &serials)
{
    _silentRadios = serials;
    render();
}

void TrayIcon::render()
{
    const bool silence = _state == State::Connected && !_silentRadios.isEmpty();
    const QColor mark = markColour(_state, silence);
    if (mark != _mark || icon().isNull()) {
        setIcon(markedIcon(mark));
        _mark = mark;
    }
    QString tip = tr("Korvane Vantix") + QLatin1Char('\n') + _stateText;
    if (silence) {
        QStringList serials;
        for (const int32_t serial : _silentRadios)
            serials.append(QString::number(serial));
        tip += QLatin1Char('\n') + tr("Silent radios: %1").arg(serials.join(QStringLiteral(", ")));
    }
    setToolTip(tip);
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

void TrayIcon::setRetryVisible(bool visible)
{
    _retry->setVisible(visible);
}

void TrayIcon::notify(const QString &title, const QString &text)
{
    showMessage(title, text);
    emit notified(title, text);
}

QIcon TrayIcon::markedIcon(const QColor &mark)
{
    QPixmap pixmap = QIcon(QString::fromLatin1(icons::WINDOW)).pixmap(ICON_SIZE, ICON_SIZE);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(mark);
    painter.drawEllipse(ICON_SIZE - MARK_SIZE - 2, ICON_SIZE - MARK_SIZE - 2, MARK_SIZE, MARK_SIZE);
    return QIcon(pixmap);
}

} // namespace kv
