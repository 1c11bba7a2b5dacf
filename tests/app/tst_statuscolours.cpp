/*
 * Checks that the colours from StatusColours can be read on their backgrounds. The contrast
 * function is tested first against known ratios, since the other tests use it to judge the status
 * labels and the warning text. Ratios run from 1 for equal colours to 21 for black on white; 4.5
 * is the least that WCAG asks for text of normal size.
 */
#include "StatusColours.h"

#include <QPalette>
#include <QTest>

using namespace kv;

// Lets QVariant carry a ColourPair, which addColumn() and QFETCH need for the colours column.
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
    // Black has luminance 0 and white 1, which gives (1 + 0.05) / (0 + 0.05) = 21.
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
    // The tolerance takes up the rounding in the table: the green 0x80 has a luminance of about
    // 0.1544, so against black the ratio is 0.2044 / 0.05 = 4.088, listed as 4.09.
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
    // name() gives the form #rrggbb, so the style has to spell its colours that way.
    QVERIFY(style.contains(colours.background.name()));
    QVERIFY(style.contains(colours.text.name()));
}

void TestStatusColours::warningTextIsReadableOnEitherBase_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("alternateBase");
    QTest::newRow("white") << QColor(Qt::white) << QColor(0xf7, 0xf7, 0xf7);
    QTest::newRow("light grey") << QColor(0xf0, 0xf0, 0xf0) << QColor(0xe9, 0xe7, 0xe3);
    // The rows of the dark theme in the screenshots: the alternate is lighter.
    QTest::newRow("dark grey") << QColor(0x3d, 0x3d, 0x3d) << QColor(0x5c, 0x5b, 0x5a);
    QTest::newRow("black") << QColor(Qt::black) << QColor(0x20, 0x20, 0x20);
}

void TestStatusColours::warningTextIsReadableOnEitherBase()
{
    QFETCH(QColor, base);
    QFETCH(QColor, alternateBase);
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternateBase);
    const QColor text = StatusColours::warningText(palette);
    // One text colour serves both kinds of row, so it has to pass on the worse one. On the dark
    // grey theme that is the lighter alternate for a light text.
    for (const QColor &row : {base, alternateBase}) {
        const double ratio = StatusColours::contrastRatio(text, row);
        QVERIFY2(ratio >= 4.5, qPrintable(row.name() + QLatin1Char(' ') + QString::number(ratio)));
    }
}

// Colours are computed and nothing is shown, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestStatusColours)
#include "tst_statuscolours.moc"
