/*
 * Works the cut out anew at each paint from the full text(), so a label that grows wider shows
 * more of it again.
 */
#include "ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace kv {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    // Only the width is replaced; the height stays the one QLabel asks for, so a layout still
    // leaves room for the line.
    return {ellipsis + margins.left() + margins.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    // The frame as a label draws it, then the text as fits.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room =
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
    style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace kv
