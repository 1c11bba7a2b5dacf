#pragma once

#include <QLabel>

namespace kv {

// A one-line label that asks for no more width than an ellipsis: given less
// room than its text needs, it shows the text cut with "…" instead of
// widening its window. Its text (and so its accessible name) stays whole.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kv
