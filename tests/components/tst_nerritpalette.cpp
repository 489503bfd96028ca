#include "nerritpalette.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// Roles of a palette under test, named in the files below.
class TestRoles : public QObject
{
    Q_OBJECT
public:
    enum class Role
    {
        Outline,
        Accent,
    };
    Q_ENUM(Role)
};
using Role = TestRoles::Role;

namespace {

int styleWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void countStyleWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "quorvel.style") == 0)
        ++styleWarnings;
    else
        previousHandler(type, context, message);
}

} // namespace

class TestNerritPalette : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        styleWarnings = 0;
        previousHandler = qInstallMessageHandler(countStyleWarnings);
    }
    void cleanup() { qInstallMessageHandler(previousHandler); }

    void lines_data();
    void lines();
    void missingFileKeepsPalette();
    void withoutOwnRoles();

private:
    QString writeFile(const QByteArray& content)
    {
        const QString path = m_dir.filePath(QStringLiteral("palette.csv"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(content);
        return path;
    }

    QTemporaryDir m_dir;
};

// Each row loads one file and checks one colour: an own role's (name "Outline" or
// "Accent") or a QPalette role's. An empty expectation means the colour as before loading.
void TestNerritPalette::lines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("warnings");

    const int active = QPalette::Active;
    const int disabled = QPalette::Disabled;
    const int inactive = QPalette::Inactive;
    QTest::newRow("named colour") << QByteArray("#0080FF, accent\nAccent, accent\n") << "Accent" << active
                                  << "#0080ff" << 0;
    QTest::newRow("named colour, every group")
        << QByteArray("#0080FF, accent\nAccent, accent\n") << "Accent" << disabled << "#0080ff" << 0;
    QTest::newRow("colour written out")
        << QByteArray("Outline, #123456\n") << "Outline" << inactive << "#123456" << 0;
    QTest::newRow("disabled part: disabled group")
        << QByteArray("Outline, #111111, #222222\n") << "Outline" << disabled << "#222222" << 0;
    QTest::newRow("disabled part: active group")
        << QByteArray("Outline, #111111, #222222\n") << "Outline" << active << "#111111" << 0;
    QTest::newRow("disabled part only changes disabled")
        << QByteArray("Outline, #111111\nOutline, nothing, #222222\n") << "Outline" << inactive << "#111111"
        << 0;
    QTest::newRow("comment and empty lines")
        << QByteArray("# light theme\n\n\nAccent, #123456\n\n") << "Accent" << active << "#123456" << 0;
    QTest::newRow("carriage return") << QByteArray("#ABCDEF, sky\r\nAccent, sky\r\n") << "Accent" << active
                                     << "#abcdef" << 0;
    QTest::newRow("bad colour") << QByteArray("Accent, notacolour\n") << "Accent" << active << "" << 0;
    QTest::newRow("first definition wins")
        << QByteArray("#111111, c\n#222222, c\nAccent, c\n") << "Accent" << active << "#111111" << 0;
    QTest::newRow("name before its definition is read as a colour")
        << QByteArray("Accent, sky\n#ABCDEF, sky\n") << "Accent" << active << "" << 0;
    QTest::newRow("comma without white space does not split")
        << QByteArray("Accent,#123456\n") << "Accent" << active << "" << 0;
    QTest::newRow("QPalette role") << QByteArray("Text, #123456\n") << "Text" << inactive << "#123456" << 0;
    QTest::newRow("QPalette role, disabled part")
        << QByteArray("Text, #123456, #654321\n") << "Text" << disabled << "#654321" << 0;
    QTest::newRow("unknown names: one warning")
        << QByteArray("Nonsense, #123456\nBogus, #123456\nAccent, #010203\n") << "Accent" << active
        << "#010203" << 1;
}

void TestNerritPalette::lines()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, role);
    QFETCH(int, group);
    QFETCH(QString, expected);
    QFETCH(int, warnings);

    NerritPalette<Role> palette;
    const auto ownRole = palette.roleFromName(role);
    const auto paletteRole = NerritPaletteBase::qpaletteRoleFromName(role);
    QVERIFY(ownRole || paletteRole);
    const auto colourGroup = static_cast<QPalette::ColorGroup>(group);
    const auto current = [&] {
        return ownRole ? palette.colour(colourGroup, *ownRole)
                       : palette.qpalette().color(colourGroup, *paletteRole);
    };
    const QColor before = current();

    palette.load(writeFile(content));

    QCOMPARE(current(), expected.isEmpty() ? before : QColor(expected));
    QCOMPARE(styleWarnings, warnings);
}

void TestNerritPalette::missingFileKeepsPalette()
{
    NerritPalette<Role> palette;
    const QPalette before = palette.qpalette();
    palette.load(m_dir.filePath(QStringLiteral("absent.csv")));
    QVERIFY(palette.qpalette() == before);
    QVERIFY(!palette.colour(Role::Outline).isValid());
    QCOMPARE(styleWarnings, 0);
}

// The reporter's palette has no roles of its own: only the QPalette rows count.
void TestNerritPalette::withoutOwnRoles()
{
    NerritPalette<int> palette;
    palette.load(writeFile("Outline, #111111\nWindow, #222222\n"));
    QVERIFY(!palette.roleFromName(QStringLiteral("Outline")));
    QCOMPARE(palette.qpalette().color(QPalette::Active, QPalette::Window), QColor(0x22, 0x22, 0x22));
}

QTEST_MAIN(TestNerritPalette)
#include "tst_nerritpalette.moc"
