// The reporter's style: its palette file, metrics and hints, icons, the tinting rule and
// the pixmap cache.

#include "nerritpixmaps.h"
#include "nerritstyle.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QStyleOption>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestNerritStyle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void paletteFromThemeFile();
    void metricsAndHints();
    void standardIcons();
    void colourisePixel_data();
    void colourisePixel();
    void pixmapsRotatedAndCached();
    void polishedWidgets();
    void focusColour_data();
    void focusColour();

private:
    std::unique_ptr<NerritStyle> m_style;
};

void TestNerritStyle::initTestCase()
{
    QDir::setSearchPaths(QStringLiteral("tvrn"), {QStringLiteral(":/light"), QStringLiteral(":/")});
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
    m_style = std::make_unique<NerritStyle>();
}

void TestNerritStyle::paletteFromThemeFile()
{
    const QPalette palette = m_style->standardPalette();
    QCOMPARE(palette.color(QPalette::Active, QPalette::Window), QColor(QStringLiteral("#F2F2F2")));
    QCOMPARE(palette.color(QPalette::Active, QPalette::Text), QColor(QStringLiteral("#111111")));
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(QStringLiteral("#A0A0A0")));
    QCOMPARE(palette.color(QPalette::Highlight), QColor(QStringLiteral("#0080FF")));
    QVERIFY(m_style->colour(NerritStyle::ColourRole::InvalidInput).isValid());
}

void TestNerritStyle::metricsAndHints()
{
    const QList<QPair<QStyle::PixelMetric, int>> metrics = {
        {QStyle::PM_DefaultFrameWidth, 1},   {QStyle::PM_ScrollBarExtent, 14},
        {QStyle::PM_ScrollBarSliderMin, 10}, {QStyle::PM_TabBarTabOverlap, -2},
        {QStyle::PM_TabBarTabHSpace, 12},    {QStyle::PM_TabCloseIndicatorWidth, 12},
        {QStyle::PM_TabBarTabVSpace, 17},    {QStyle::PM_TabBarBaseHeight, 0},
        {QStyle::PM_TabBarBaseOverlap, 4},   {QStyle::PM_SplitterWidth, 4},
        {QStyle::PM_CustomBase, 14},         {QStyle::PixelMetric(QStyle::PM_CustomBase + 1), 8},
    };
    for (const auto& [metric, value] : metrics)
        QCOMPARE(m_style->pixelMetric(metric), value);
    QCOMPARE(m_style->pixelMetric(QStyle::PM_IndicatorWidth),
             m_style->baseStyle()->pixelMetric(QStyle::PM_IndicatorWidth));

    QCOMPARE(m_style->styleHint(QStyle::SH_EtchDisabledText), 0);
    QCOMPARE(m_style->styleHint(QStyle::SH_Menu_SubMenuPopupDelay), 0);
    QCOMPARE(m_style->styleHint(QStyle::SH_TabBar_Alignment), int(Qt::AlignHCenter | Qt::AlignBottom));
    QCOMPARE(m_style->styleHint(QStyle::SH_TabBar_PreferNoArrows), 1);
    QCOMPARE(m_style->styleHint(QStyle::SH_Slider_AbsoluteSetButtons), 1);

    QDoubleSpinBox spinBox;
    QStyleOptionSpinBox option;
    option.initFrom(&spinBox);
    const QSize contents(40, 20);
    QCOMPARE(
        m_style->sizeFromContents(QStyle::CT_SpinBox, &option, contents, &spinBox).height(),
        m_style->baseStyle()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, &spinBox).height() - 1);
}

void TestNerritStyle::standardIcons()
{
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
          QStyle::SP_MessageBoxQuestion, QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ArrowLeft,
          QStyle::SP_ArrowRight})
        QVERIFY2(!m_style->standardIcon(icon).pixmap(32, 32).isNull(), qPrintable(QString::number(icon)));

    // The arrow image points down: turned +90 it points left, so its filled side is on the right.
    const QImage left = m_style->standardIcon(QStyle::SP_ArrowLeft).pixmap(16, 16).toImage();
    const auto alphaAt = [&left](int x) { return qAlpha(left.pixel(x, left.height() / 2)); };
    QVERIFY(alphaAt(left.width() - 7) > alphaAt(6));
}

void TestNerritStyle::colourisePixel_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("pure blue takes the colour")
        << qRgba(0, 0, 255, 255) << QColor(0x12, 0x80, 0xFF) << qRgba(0x12, 0x80, 0xFF, 255);
    QTest::newRow("grey stays grey") << qRgba(100, 100, 100, 255) << QColor(0x12, 0x80, 0xFF)
                                     << qRgba(100, 100, 100, 255);
    QTest::newRow("half blue, rounded")
        << qRgba(0, 0, 128, 255) << QColor(255, 101, 0) << qRgba(128, 51, 0, 255);
    QTest::newRow("colour alpha scales and caps")
        << qRgba(0, 0, 255, 255) << QColor(255, 255, 255, 128) << qRgba(128, 128, 128, 128);
    QTest::newRow("transparent stays transparent")
        << qRgba(0, 0, 0, 0) << QColor(255, 0, 0) << qRgba(0, 0, 0, 0);
    QTest::newRow("red above blue darkens, never below 0")
        << qRgba(200, 50, 0, 255) << QColor(255, 0, 0) << qRgba(0, 50, 50, 255);
}

void TestNerritStyle::colourisePixel()
{
    QFETCH(QRgb, pixel);
    QFETCH(QColor, colour);
    QFETCH(QRgb, expected);
    QCOMPARE(QString::number(NerritPixmaps::colourisePixel(pixel, colour), 16),
             QString::number(expected, 16));
}

void TestNerritStyle::pixmapsRotatedAndCached()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("bar.png"));
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int x = 0; x < 8; ++x)
        image.setPixel(x, 0, qRgba(0, 0, 255, 255)); // a blue bar along the top
    QVERIFY(image.save(file));

    const QImage turned = NerritPixmaps::rotatedPixmap(file, 90).toImage();
    QCOMPARE(qAlpha(turned.pixel(7, 4)), 255); // along the right edge now
    QCOMPARE(qAlpha(turned.pixel(4, 0)), 0);
    const QImage tinted = NerritPixmaps::colourisedPixmap(file, QColor(255, 0, 0), 180).toImage();
    QCOMPARE(tinted.pixel(3, 7), qRgba(255, 0, 0, 255));

    // Served from the cache afterwards, even when the file is gone.
    QPixmap cached;
    QVERIFY(QPixmapCache::find(QStringLiteral("$nerrit-rotated-") + file + QStringLiteral("90"), &cached));
    QVERIFY(QPixmapCache::find(QStringLiteral("$nerrit-colourised-") + file + QStringLiteral("ffff0000180"),
                               &cached));
    QVERIFY(QFile::remove(file));
    QVERIFY(!NerritPixmaps::rotatedPixmap(file, 90).isNull());
}

void TestNerritStyle::polishedWidgets()
{
    QToolButton button;
    m_style->polish(&button);
    QCOMPARE(button.focusPolicy(), Qt::StrongFocus);
    QTabBar tabs;
    m_style->polish(&tabs);
    QVERIFY(tabs.testAttribute(Qt::WA_Hover));
    m_style->unpolish(&tabs);
    QVERIFY(!tabs.testAttribute(Qt::WA_Hover));

    QLineEdit edit;
    edit.setStyle(m_style.get());
    NerritStyle::setInvalid(&edit, true);
    QCOMPARE(edit.palette().color(QPalette::Text), m_style->colour(NerritStyle::ColourRole::InvalidInput));
    NerritStyle::setInvalid(&edit, false);
    QCOMPARE(edit.palette().color(QPalette::Text), m_style->standardPalette().color(QPalette::Text));

    // A click on a spin box's special-value text selects all of it, so typing replaces it.
    QDoubleSpinBox spinBox;
    spinBox.setSpecialValueText(QStringLiteral("Auto"));
    spinBox.setStyle(m_style.get());
    spinBox.resize(120, 30);
    spinBox.show();
    QVERIFY(QTest::qWaitForWindowExposed(&spinBox));
    auto* lineEdit = spinBox.findChild<QLineEdit*>();
    QCOMPARE(lineEdit->text(), QStringLiteral("Auto"));
    QTest::mouseClick(lineEdit, Qt::LeftButton, {}, QPoint(5, lineEdit->height() / 2));
    QCOMPARE(lineEdit->selectedText(), QStringLiteral("Auto"));
    spinBox.setValue(2);
    lineEdit->deselect();
    QTest::mouseClick(lineEdit, Qt::LeftButton, {}, QPoint(5, lineEdit->height() / 2));
    QVERIFY(lineEdit->selectedText().isEmpty());
}

void TestNerritStyle::focusColour_data()
{
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("dark enough: 25 % darker") << QColor(0, 64, 128) << QColor(0, 64, 128).darker(125);
    const QColor bright = QColor(0, 128, 255).darker(125); // value 204
    QTest::newRow("too bright: lightness 160")
        << QColor(0, 128, 255) << QColor::fromHsl(bright.hslHue(), bright.hslSaturation(), 160);
}

void TestNerritStyle::focusColour()
{
    QFETCH(QColor, highlight);
    QFETCH(QColor, expected);
    QPalette palette;
    palette.setColor(QPalette::Highlight, highlight);
    QCOMPARE(NerritStyle::focusColour(palette), expected);
}

QTEST_MAIN(TestNerritStyle)
#include "tst_nerritstyle.moc"
