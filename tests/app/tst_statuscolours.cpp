#include "StatusColours.h"

#include <QPalette>
#include <QTest>

using namespace kv;

Q_DECLARE_METATYPE(kv::ColourPair)

class TestStatusColours : public QObject
{
    Q_OBJECT

private slots:
    void contrastRatio_data();
    void contrastRatio();
    void statusLabelsAreReadable_data();
    void statusLabelsAreReadable();
    void warningTextIsReadableOnEitherBase_data();
    void warningTextIsReadableOnEitherBase();
};

void TestStatusColours::contrastRatio_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("alike") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
    // The green the status bar had: too dark under black text.
    QTest::newRow("green on black") << QColor(0x00, 0x80, 0x00) << QColor(Qt::black) << 4.09;
}

void TestStatusColours::contrastRatio()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);
    QFETCH(double, ratio);
    QVERIFY2(qAbs(StatusColours::contrastRatio(first, second) - ratio) < 0.01,
             qPrintable(QString::number(StatusColours::contrastRatio(first, second))));
}

void TestStatusColours::statusLabelsAreReadable_data()
{
    QTest::addColumn<ColourPair>("colours");
    QTest::newRow("connecting") << StatusColours::connecting();
    QTest::newRow("connected") << StatusColours::connected();
    QTest::newRow("disconnected") << StatusColours::disconnected();
    QTest::newRow("out of date") << StatusColours::outOfDate();
}

void TestStatusColours::statusLabelsAreReadable()
{
    QFETCH(ColourPair, colours);
    const double ratio = StatusColours::contrastRatio(colours.background, colours.text);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    const QString style = StatusColours::labelStyle(colours);
    QVERIFY(style.contains(colours.background.name()));
    QVERIFY(style.contains(colours.text.name()));
}

void TestStatusColours::warningTextIsReadableOnEitherBase_data()
{
    QTest::addColumn<QColor>("base");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("light grey") << QColor(0xf0, 0xf0, 0xf0);
    QTest::newRow("dark grey") << QColor(0x30, 0x2f, 0x2e);
    QTest::newRow("black") << QColor(Qt::black);
}

void TestStatusColours::warningTextIsReadableOnEitherBase()
{
    QFETCH(QColor, base);
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    const double ratio = StatusColours::contrastRatio(StatusColours::warningText(palette), base);
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

QTEST_GUILESS_MAIN(TestStatusColours)
#include "tst_statuscolours.moc"
