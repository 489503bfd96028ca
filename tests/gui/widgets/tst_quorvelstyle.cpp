#include "quorvelfonts.h"
#include "quorvelicons.h"
#include "quorvelstyle.h"
#include "styleclasses.h"
#include "themeresources.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

struct RoleColours
{
    const char* role;
    const char* light;
    const char* dark;
};

// The colours the shipped theme files give the recorder's roles.
const RoleColours roleColours[] = {
    {"AccentButton", "#0080FF", "#0080FF"},
    {"AccentButtonText", "#FFFFFF", "#FFFFFF"},
    {"AccentButtonTextDisabled", "#B0B8BF", "#98A0A6"},
    {"ButtonGradientStart", "#FCFCFC", "#393939"},
    {"ButtonGradientStop", "#E8E8E8", "#313131"},
    {"ChannelCellBackground", "#CDCDCD", "#414141"},
    {"ChannelCellShading", "#FFFFFF", "#181818"},
    {"ChannelSelection", "#6A3FB5", "#C8A8FF"},
    {"ComboBoxBackground", "#C0E3FF", "#004080"},
    {"ComboBoxText", "#000000", "#FFFFFF"},
    {"CustomPlaceholderText", "#000000", "#FFFFFF"},
    {"LineEditBase", "#FCFCFC", "#181818"},
    {"ListItemBase", "#F2F2F2", "#393939"},
    {"ListItemAlternate", "#FFFFFF", "#414141"},
    {"NumberWidget", "#E8E8E8", "#414141"},
    {"Outline", "#B5B5B5", "#484848"},
    {"PageBorderDark", "#E8E8E8", "#282828"},
    {"PageBorderLight", "#E8E8E8", "#393939"},
    {"ScrollBarGroove", "#D9D9D9", "#393939"},
    {"ScrollBarHandle", "#E8E8E8", "#58575B"},
    {"SectionLabel", "#111111", "#FFFFFF"},
    {"SecondaryBackground", "#FFFFFF", "#414141"},
    {"StopButton", "#F22424", "#F22424"},
    {"SubSectionLabel", "#4A4A4A", "#7DA7AC"},
    {"TabBarBackground", "#D9D9D9", "#414141"},
    {"TabBarCurrentTab", "#FFFFFF", "#181818"},
    {"TabBarDivider", "#909090", "#7DA7AC"},
    {"TabBarInactiveTab", "#E8E8E8", "#282828"},
    {"TabBarText", "#7DA7AC", "#7DA7AC"},
    {"TimelineCursor", "#000000", "#FFFFFF"},
    {"TimescaleHover", "#909090", "#A2D9E0"},
    {"Trace1", "#1F6FB4", "#5AB0FF"},
    {"Trace2", "#D62728", "#FF6B6B"},
    {"Trace3", "#2CA02C", "#6BD66B"},
    {"Trace4", "#9467BD", "#C4A0FF"},
    {"Trace5", "#D9720B", "#FFB347"},
    {"Trace6", "#8C564B", "#D7A07E"},
    {"Trace7", "#0E8A99", "#4FE0F0"},
    {"Trace8", "#C2349B", "#FF8AD8"},
    {"TrimControl", "#F2B041", "#F2B041"},
    {"WelcomeBarBackground", "#F8F8F8", "#282828"},
};

const RoleColours paletteColours[] = {
    {"Base", "#FFFFFF", "#414141"},   {"ButtonText", "#0080FF", "#0080FF"}, {"Text", "#111111", "#7DA7AC"},
    {"Window", "#F2F2F2", "#181818"}, {"WindowText", "#111111", "#7DA7AC"},
};

int styleWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void countStyleWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "quorvel.style") == 0)
        ++styleWarnings;
    previousHandler(type, context, message);
}

} // namespace

class TestQuorvelStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ThemeResources::initialise(); }
    void cleanup() { ThemeResources::apply(ThemeResources::darkTheme()); }

    void shippedPalettes_data();
    void shippedPalettes();
    void themeResourcesFirst();
    void styleClassLookups_data();
    void styleClassLookups();
    void fontSteps_data();
    void fontSteps();
    void fontsRegistered();
    void iconFiles_data();
    void iconFiles();
    void iconModes();
    void installedStyleColour();
    void polishAndMetrics();
};

void TestQuorvelStyle::shippedPalettes_data()
{
    QTest::addColumn<QString>("theme");
    for (const QString& theme : {ThemeResources::lightTheme(), ThemeResources::darkTheme()})
        QTest::newRow(qPrintable(theme)) << theme;
}

// Every role and the listed QPalette roles, in every group, without unknown names.
void TestQuorvelStyle::shippedPalettes()
{
    QFETCH(QString, theme);
    const bool light = theme == ThemeResources::lightTheme();
    ThemeResources::apply(theme);
    styleWarnings = 0;
    previousHandler = qInstallMessageHandler(countStyleWarnings);
    QuorvelStyle style;
    qInstallMessageHandler(previousHandler);
    QCOMPARE(styleWarnings, 0);

    const QuorvelStyle::Palette& palette = style.colourPalette();
    QCOMPARE(int(std::size(roleColours)), QuorvelStyle::Palette::roleCount());
    const QMetaEnum roles = QMetaEnum::fromType<QuorvelStyle::ColourRole>();
    for (int i = 0; i < QuorvelStyle::Palette::roleCount(); ++i) {
        const RoleColours& expected = roleColours[i];
        QCOMPARE(roles.key(i), expected.role); // the table is in the enum's order
        const auto role = static_cast<QuorvelStyle::ColourRole>(i);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(palette.colour(group, role), QColor(light ? expected.light : expected.dark));
    }
    for (const RoleColours& expected : paletteColours) {
        const auto role = NerritPaletteBase::qpaletteRoleFromName(QLatin1String(expected.role));
        QVERIFY(role);
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(style.standardPalette().color(group, *role),
                     QColor(light ? expected.light : expected.dark));
    }
}

void TestQuorvelStyle::themeResourcesFirst()
{
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ThemeResources::apply(ThemeResources::lightTheme());
    QCOMPARE(read(QStringLiteral("tvrn:/theme/palette.csv")),
             read(QStringLiteral(":/light/theme/palette.csv")));
    QCOMPARE(read(QStringLiteral("tvrn:/icons/help_disabled.svg")),
             read(QStringLiteral(":/light/icons/help_disabled.svg")));
    // Not in the theme folder: the common file.
    QVERIFY(!QFile::exists(QStringLiteral(":/light/icons/help_normal.svg")));
    QCOMPARE(read(QStringLiteral("tvrn:/icons/help_normal.svg")),
             read(QStringLiteral(":/icons/help_normal.svg")));
    ThemeResources::apply(ThemeResources::darkTheme());
    QCOMPARE(read(QStringLiteral("tvrn:/theme/palette.csv")),
             read(QStringLiteral(":/dark/theme/palette.csv")));
    QVERIFY(read(QStringLiteral(":/dark/theme/palette.csv")) !=
            read(QStringLiteral(":/light/theme/palette.csv")));
}

void TestQuorvelStyle::styleClassLookups_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    const char* names[] = {
        "hyperlinkButton", "modalButton", "modalAccentButton", "stopButton",   "smallIcon",
        "mediumIcon",      "largeIcon",   "subSectionLabel",   "sectionLabel", "transparentSemiScrollArea"};
    for (int i = 0; i < int(std::size(names)); ++i)
        QTest::newRow(names[i]) << i + 1 << QString::fromLatin1(names[i]);
}

void TestQuorvelStyle::styleClassLookups()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QCOMPARE(styleClassName(static_cast<StyleClass>(number)), name);
    QCOMPARE(int(styleClassFromName(name)), number);
    // Unknown in either direction, and names are case-sensitive.
    QCOMPARE(styleClassName(StyleClass::None), QString());
    QCOMPARE(styleClassName(static_cast<StyleClass>(11)), QString());
    QCOMPARE(styleClassFromName(name.toUpper()), StyleClass::None);
    QCOMPARE(styleClassFromName(QString()), StyleClass::None);
}

void TestQuorvelStyle::fontSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<double>("points"); // negative: unset
    const double sizes[] = {6, 7.5, 9, 11.25, 15.75, 24, 27};
    for (int step = 0; step < int(std::size(sizes)); ++step)
        QTest::addRow("step %d", step) << step << sizes[step];
    QTest::newRow("below") << -1 << -1.0;
    QTest::newRow("above") << 7 << -1.0;
}

void TestQuorvelStyle::fontSteps()
{
    QFETCH(int, step);
    QFETCH(double, points);
    for (const FontWeight weight : {FontWeight::Light, FontWeight::Normal, FontWeight::Bold}) {
        const QFont font = quorvelFont(weight, step);
        QCOMPARE(font.family(), QStringLiteral("Noto Sans"));
        QCOMPARE(font.weight(), int(weight));
        QCOMPARE(font.pointSizeF(), points < 0 ? QFont().pointSizeF() : points);
    }
}

void TestQuorvelStyle::fontsRegistered()
{
    QCOMPARE(ThemeResources::registerFonts(), 2);
    QVERIFY(QFontDatabase().families().contains(QStringLiteral("Noto Sans")));
    QVERIFY(QFontDatabase().bold(QStringLiteral("Noto Sans"), QStringLiteral("Bold")));
}

void TestQuorvelStyle::iconFiles_data()
{
    QTest::addColumn<QString>("theme");
    for (const QString& theme : {ThemeResources::lightTheme(), ThemeResources::darkTheme()})
        QTest::newRow(qPrintable(theme)) << theme;
}

// Each theme finds a file for every name and mode, and the files opened by name.
void TestQuorvelStyle::iconFiles()
{
    QFETCH(QString, theme);
    ThemeResources::apply(theme);
    for (const QString& name : quorvelIconNames()) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            const QString path = quorvelIconPath(name, mode);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }
    for (const char* path : {"tvrn:/icons/theme.svg", "tvrn:/icons/close.svg", "tvrn:/icons/logo.svg",
                             "tvrn:/icons/quorvel.svg", "tvrn:/icons/32x32/open_project.png"})
        QVERIFY2(QFile::exists(QLatin1String(path)), path);
}

void TestQuorvelStyle::iconModes()
{
    QCOMPARE(quorvelIconPath(QStringLiteral("play"), QIcon::Normal),
             QStringLiteral("tvrn:/icons/play_normal.svg"));
    QCOMPARE(quorvelIconPath(QStringLiteral("play"), QIcon::Disabled),
             QStringLiteral("tvrn:/icons/play_disabled.svg"));
    QCOMPARE(quorvelIconPath(QStringLiteral("play"), QIcon::Active),
             QStringLiteral("tvrn:/icons/play_hover.svg"));
    QCOMPARE(quorvelIconPath(QStringLiteral("play"), QIcon::Selected), QString());
    QVERIFY(quorvelIcon(QStringLiteral("play"), {QIcon::Selected}).isNull());

    // A mode given draws its own file; a mode left out is derived from the normal one.
    const auto image = [](const QIcon& icon, QIcon::Mode mode) {
        return icon.pixmap(24, 24, mode).toImage();
    };
    const QIcon both = quorvelIcon(QStringLiteral("save_recording"), {QIcon::Normal, QIcon::Disabled});
    const QIcon normalOnly = quorvelIcon(QStringLiteral("save_recording"), {QIcon::Normal});
    const QIcon disabledFile(QStringLiteral("tvrn:/icons/save_recording_disabled.svg"));
    QCOMPARE(image(both, QIcon::Disabled), image(disabledFile, QIcon::Normal));
    QVERIFY(image(normalOnly, QIcon::Disabled) != image(disabledFile, QIcon::Normal));
    QCOMPARE(image(both, QIcon::Normal), image(normalOnly, QIcon::Normal));
}

void TestQuorvelStyle::installedStyleColour()
{
    QVERIFY(!QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline).isValid());
    QPointer<QStyle> previous = QApplication::style();
    QApplication::setStyle(new QuorvelStyle(QStringLiteral(":/light/theme/palette.csv")));
    QCOMPARE(QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline), QColor(0xB5, 0xB5, 0xB5));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QVERIFY(!QuorvelStyle::colour(QuorvelStyle::ColourRole::Outline).isValid());
}

void TestQuorvelStyle::polishAndMetrics()
{
    QuorvelStyle style(QStringLiteral(":/dark/theme/palette.csv"));

    QLabel section;
    section.setObjectName(QStringLiteral("sectionLabel"));
    style.polish(&section);
    QCOMPARE(section.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::white));

    QLineEdit edit;
    style.polish(&edit);
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(0x00, 0x80, 0xFF));
    QColor placeholder(Qt::white);
    placeholder.setAlphaF(0.6);
    QCOMPARE(edit.palette().color(QPalette::PlaceholderText), placeholder);

    QToolButton button;
    const QStyle::PixelMetric iconSize = QStyle::PM_ButtonIconSize;
    const int fusion = style.baseStyle()->pixelMetric(iconSize, nullptr, &button);
    QCOMPARE(style.pixelMetric(iconSize, nullptr, &button), fusion);
    button.setObjectName(QStringLiteral("largeIcon"));
    QCOMPARE(style.pixelMetric(iconSize, nullptr, &button), 24); // the offscreen screen has 96 dpi
    button.setObjectName(QStringLiteral("smallIcon"));
    QCOMPARE(style.pixelMetric(iconSize, nullptr, &button), 18);

    // An icon-only tool button is exactly its icon.
    QStyleOptionToolButton option;
    option.icon = quorvelIcon(QStringLiteral("help"), {QIcon::Normal});
    option.iconSize = QSize(21, 21);
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    QCOMPARE(style.sizeFromContents(QStyle::CT_ToolButton, &option, QSize(30, 30), &button), QSize(21, 21));
    option.text = QStringLiteral("Save");
    option.toolButtonStyle = Qt::ToolButtonTextOnly;
    QCOMPARE(style.sizeFromContents(QStyle::CT_ToolButton, &option, QSize(30, 20), &button),
             QSize(30 + 18, 20 + 13));
}

QTEST_MAIN(TestQuorvelStyle)
#include "tst_quorvelstyle.moc"
