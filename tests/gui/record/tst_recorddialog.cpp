#include "errorablewidgetframe.h"
#include "interfacestateproxymodel.h"
#include "networkinterfacemodel.h"
#include "networkinterfaces.h"
#include "quorvelpreferences.h"
#include "quorvelstyle.h"
#include "recorddialog.h"
#include "versionedsettings.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const MacAddress kWiredMac{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
const MacAddress kWirelessMac{{0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5}};

NetworkInterfaceInfo interfaceInfo(int index, const QString& name, const MacAddress& mac, bool connected)
{
    NetworkInterfaceInfo info;
    info.index = index;
    info.friendlyName = name;
    info.adapterName = name;
    info.address = 0x0a000000u + quint32(index);
    info.netmask = 0xff000000u;
    info.mac = mac;
    info.connected = connected;
    return info;
}

// Preferences in a scratch settings file, and two interfaces: a connected wired one and a
// wireless one that is down.
struct Fixture
{
    Fixture()
        : settings(VersionNumber(1, 0, 2), dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat),
          preferences(settings), model(&table)
    {
    }

    template <typename W = QWidget> static W* field(QWidget* dialog, const QString& name)
    {
        for (W* w : dialog->findChildren<W*>()) {
            if (w->accessibleName() == name)
                return w;
        }
        qFatal("no field named %s", qPrintable(name));
        return nullptr;
    }

    QTemporaryDir dir;
    VersionedSettings settings;
    QuorvelPreferences preferences;
    NetworkInterfaceTable table{[](QList<NetworkInterfaceInfo>* out) {
        *out = {interfaceInfo(2, QStringLiteral("eth0"), kWiredMac, true),
                interfaceInfo(3, QStringLiteral("wlan0"), kWirelessMac, false)};
        return true;
    }};
    NetworkInterfaceModel model;
};

// The dialog over the fixture, its interface states read from the fixture's table.
std::unique_ptr<RecordDialog> openDialog(Fixture& f, const RecordingSettings* initial = nullptr)
{
    auto dialog = initial ? std::make_unique<RecordDialog>(*initial, &f.preferences, &f.model)
                          : std::make_unique<RecordDialog>(&f.preferences, &f.model);
    dialog->interfaceStates()->setConnectionQuery([&f](int index) { return f.table.isConnected(index); });
    dialog->ensurePolished();
    return dialog;
}

void choose(QWidget* dialog, const QString& protocol)
{
    auto* combo = Fixture::field<QComboBox>(dialog, QStringLiteral("Protocol"));
    combo->setCurrentIndex(combo->findText(protocol));
}

void type(QWidget* dialog, const QString& fieldName, const QString& text)
{
    auto* edit = Fixture::field<QLineEdit>(dialog, fieldName);
    edit->clear();
    QTest::keyClicks(edit, text);
}

QList<int> indexes(const bitvector& set)
{
    QList<int> list;
    for (int u = set.findFirst(); u != bitvector::npos; u = set.findNext(u))
        list.append(u);
    return list;
}

} // namespace

class TestRecordDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void recordEnabled_data();
    void recordEnabled();
    void typedAsWrittenWithReasons_data();
    void typedAsWrittenWithReasons();
    void stepsStayInRange();
    void durationMeaning_data();
    void durationMeaning();
    void protocolSwitchKeepsValidUniverseFieldsAndReopenRestores();
    void readOutWritesPreferences();
    void restartStartsFromSettings();
    void interfacesShowTheirState();
    void continueInNewRecording();
    void keyboardFocusShows();
};

void TestRecordDialog::initTestCase()
{
    registerConditionMetaTypes();
    registerDmxMetaTypes();
}

void TestRecordDialog::recordEnabled_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("universes");
    QTest::addColumn<bool>("channelStart");
    QTest::addColumn<QString>("startUniverse");
    QTest::addColumn<QString>("startComparison");
    QTest::addColumn<int>("startValue");
    QTest::addColumn<bool>("timedStop");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("invalidField");

    QTest::newRow("16 universes") << "Art-Net"
                                  << "1-16" << false << ""
                                  << "=" << 0 << false << "" << true << "";
    QTest::newRow("17 universes") << "Art-Net"
                                  << "1-16, 20" << false << ""
                                  << "=" << 0 << false << "" << false << "Universes";
    QTest::newRow("no universes") << "sACN"
                                  << "" << false << ""
                                  << "=" << 0 << false << "" << false << "Universes";
    QTest::newRow("sACN refuses 0") << "sACN"
                                    << "0" << false << ""
                                    << "=" << 0 << false << "" << false << "Universes";
    QTest::newRow("channel start") << "sACN"
                                   << "1" << true << "2"
                                   << "=" << 0 << false << "" << true << "";
    QTest::newRow("above 255") << "sACN"
                               << "1" << true << "2"
                               << ">" << 255 << false << "" << false << "Start comparison";
    QTest::newRow("below 0") << "sACN"
                             << "1" << true << "2"
                             << "<" << 0 << false << "" << false << "Start comparison";
    QTest::newRow("below 1") << "sACN"
                             << "1" << true << "2"
                             << "<" << 1 << false << "" << true << "";
    QTest::newRow("no start universe") << "sACN"
                                       << "1" << true << "0"
                                       << "=" << 0 << false << "" << false << "Start universe";
    QTest::newRow("30 minutes") << "Art-Net"
                                << "1" << false << ""
                                << "=" << 0 << true << "30:00" << true << "";
    QTest::newRow("over 30 minutes") << "Art-Net"
                                     << "1" << false << ""
                                     << "=" << 0 << true << "30:00.01" << false << "Stop after";
    QTest::newRow("zero time") << "Art-Net"
                               << "1" << false << ""
                               << "=" << 0 << true << "0" << false << "Stop after";
    QTest::newRow("no time") << "Art-Net"
                             << "1" << false << ""
                             << "=" << 0 << true << "" << false << "Stop after";
}

void TestRecordDialog::recordEnabled()
{
    QFETCH(QString, protocol);
    QFETCH(QString, universes);
    QFETCH(bool, channelStart);
    QFETCH(QString, startUniverse);
    QFETCH(QString, startComparison);
    QFETCH(int, startValue);
    QFETCH(bool, timedStop);
    QFETCH(QString, duration);
    QFETCH(bool, enabled);
    QFETCH(QString, invalidField);

    Fixture f;
    const auto dialog = openDialog(f);
    QWidget* d = dialog.get();
    choose(d, protocol);
    type(d, QStringLiteral("Universes"), universes);
    if (channelStart) {
        Fixture::field<QRadioButton>(d, QStringLiteral("Start when universe"))->setChecked(true);
        type(d, QStringLiteral("Start universe"), startUniverse);
        auto* comparison = Fixture::field<QComboBox>(d, QStringLiteral("Start comparison"));
        comparison->setCurrentIndex(comparison->findText(startComparison));
        Fixture::field<QSpinBox>(d, QStringLiteral("Start value"))->setValue(startValue);
    }
    if (timedStop) {
        Fixture::field<QRadioButton>(d, QStringLiteral("After elapsed time"))->setChecked(true);
        type(d, QStringLiteral("Stop after"), duration);
    }
    QCOMPARE(dialog->recordAction()->isEnabled(), enabled);

    // The invalid field is named to screen readers by its frame.
    const QString described =
        dialog->universeFrame()->accessibleDescription() + dialog->conditionFrame()->accessibleDescription();
    QVERIFY2(described.contains(invalidField), qPrintable(described));
    QCOMPARE(described.isEmpty(), enabled);

    // A condition that is not chosen does not count.
    if (!enabled && invalidField != QLatin1String("Universes")) {
        Fixture::field<QRadioButton>(d, QStringLiteral("Immediately"))->setChecked(true);
        Fixture::field<QRadioButton>(d, QStringLiteral("When stop is pressed"))->setChecked(true);
        QVERIFY(dialog->recordAction()->isEnabled());
    }
}

void TestRecordDialog::typedAsWrittenWithReasons_data()
{
    QTest::addColumn<QString>("protocol"); // empty: none chosen
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");

    QTest::newRow("sACN 64000") << "sACN"
                                << "Universes"
                                << "64000"
                                << "Universes: '64000' is not a list of sACN universe numbers (1 to 63999)";
    QTest::newRow("Art-Net 32768") << "Art-Net"
                                   << "Universes"
                                   << "32768"
                                   << "'32768' is not a list of Art-Net universe numbers (0 to 32767)";
    QTest::newRow("words") << "Art-Net"
                           << "Universes"
                           << "17 universes"
                           << "is not a list of Art-Net universe numbers";
    QTest::newRow("20 universes") << "sACN"
                                  << "Universes"
                                  << "1-20"
                                  << "Universes: '1-20' names 20 universes; choose 1 to 16.";
    QTest::newRow("sACN 0") << "sACN"
                            << "Universes"
                            << "0"
                            << "'0' is not a list of sACN universe numbers";
    QTest::newRow("no protocol") << ""
                                 << "Universes"
                                 << "1"
                                 << "Protocol: Choose Art-Net or sACN.";
    QTest::newRow("start universe 0")
        << "sACN"
        << "Start universe"
        << "0"
        << "Start universe: The universe must be one of the sACN universe numbers "
           "(1 to 63999).";
    QTest::newRow("channel 600") << "sACN"
                                 << "Start channel"
                                 << "600"
                                 << "Start channel: The channel must be 1 to 512.";
    QTest::newRow("value 300") << "Art-Net"
                               << "Stop value"
                               << "300"
                               << "Stop value: The value must be 0 to 255.";
    QTest::newRow("31 minutes") << "Art-Net"
                                << "Stop after"
                                << "31m"
                                << "Stop after: The time must be more than 0 and at most 30 minutes.";
}

void TestRecordDialog::typedAsWrittenWithReasons()
{
    QFETCH(QString, protocol);
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QString, reason);

    Fixture f;
    const auto dialog = openDialog(f);
    QWidget* d = dialog.get();
    if (!protocol.isEmpty()) {
        // Valid channel conditions, so that the field's reason is the only one.
        choose(d, protocol);
        type(d, QStringLiteral("Universes"), QStringLiteral("1"));
        type(d, QStringLiteral("Start universe"), QStringLiteral("1"));
        type(d, QStringLiteral("Stop universe"), QStringLiteral("1"));
    }
    QVERIFY(protocol.isEmpty() || dialog->recordAction()->isEnabled());
    QWidget* field = Fixture::field(d, fieldName);
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        spin->selectAll();
        QTest::keyClicks(spin, typed);
        QCOMPARE(spin->text(), typed);
    } else {
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed); // nothing dropped
    }

    QVERIFY(!dialog->recordAction()->isEnabled());
    // Said beside the field, in its tooltip, and by Record.
    const QStringList labels = [d] {
        QStringList texts;
        for (QLabel* label : d->findChildren<QLabel*>()) {
            if (label->isVisibleTo(d))
                texts.append(label->text());
        }
        return texts;
    }();
    QVERIFY2(labels.filter(reason).size() >= 2, qPrintable(labels.join(QLatin1Char('|'))));
    QWidget* marked = protocol.isEmpty() ? Fixture::field(d, QStringLiteral("Protocol")) : field;
    QVERIFY2(marked->toolTip().contains(reason), qPrintable(marked->toolTip()));
    QVERIFY2(dialog->recordAction()->toolTip().contains(reason),
             qPrintable(dialog->recordAction()->toolTip()));
}

void TestRecordDialog::stepsStayInRange()
{
    // Typed numbers may lie outside the range; the arrows never lead there.
    Fixture f;
    const auto dialog = openDialog(f);
    auto* channel = Fixture::field<QSpinBox>(dialog.get(), QStringLiteral("Start channel"));
    channel->stepDown();
    QCOMPARE(channel->value(), 1);
    channel->setValue(600);
    channel->stepDown();
    QCOMPARE(channel->value(), 512);
    channel->stepUp();
    QCOMPARE(channel->value(), 512);
    auto* value = Fixture::field<QSpinBox>(dialog.get(), QStringLiteral("Stop value"));
    value->setValue(255);
    value->stepUp();
    QCOMPARE(value->value(), 255);
}

void TestRecordDialog::durationMeaning_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("meaning");
    QTest::newRow("packed 130") << "130"
                                << "= 1 min 30 s";
    QTest::newRow("90 seconds") << "90"
                                << "= 1 min 30 s";
    QTest::newRow("packed hours") << "13000"
                                  << "= 1 h 30 min";
    QTest::newRow("units") << "3m30.25"
                           << "= 3 min 30.25 s";
    QTest::newRow("half a second") << ".5"
                                   << "= 0.5 s";
    QTest::newRow("nothing") << ""
                             << "";
}

void TestRecordDialog::durationMeaning()
{
    QFETCH(QString, typed);
    QFETCH(QString, meaning);
    Fixture f;
    const auto dialog = openDialog(f);
    type(dialog.get(), QStringLiteral("Stop after"), typed);
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("durationMeaning"));
    QVERIFY(label);
    QCOMPARE(label->text(), meaning);
}

void TestRecordDialog::protocolSwitchKeepsValidUniverseFieldsAndReopenRestores()
{
    Fixture f;
    {
        const auto dialog = openDialog(f);
        choose(dialog.get(), QStringLiteral("sACN"));
        type(dialog.get(), QStringLiteral("Universes"), QStringLiteral("1-3"));
        type(dialog.get(), QStringLiteral("Start universe"), QStringLiteral("2"));
        type(dialog.get(), QStringLiteral("Stop universe"), QStringLiteral("3"));
        // Typing a condition's fields chooses that condition.
        QVERIFY(
            Fixture::field<QRadioButton>(dialog.get(), QStringLiteral("Start when universe"))->isChecked());
        QVERIFY(
            Fixture::field<QRadioButton>(dialog.get(), QStringLiteral("Stop when universe"))->isChecked());
        Fixture::field<QSpinBox>(dialog.get(), QStringLiteral("Stop channel"))->setValue(12);
        QVERIFY(dialog->recordAction()->isEnabled());
        dialog->recordAction()->trigger();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        dialog->settings();
    }
    const auto dialog = openDialog(f);
    const auto text = [&dialog](const char* name) {
        return Fixture::field<QLineEdit>(dialog.get(), QLatin1String(name))->text();
    };
    QCOMPARE(Fixture::field<QComboBox>(dialog.get(), QStringLiteral("Protocol"))->currentText(),
             QStringLiteral("sACN"));
    QCOMPARE(text("Universes"), QStringLiteral("1, 2, 3"));
    QCOMPARE(text("Start universe"), QStringLiteral("2"));
    QCOMPARE(text("Stop universe"), QStringLiteral("3"));
    QCOMPARE(Fixture::field<QSpinBox>(dialog.get(), QStringLiteral("Stop channel"))->value(), 12);
    QVERIFY(Fixture::field<QRadioButton>(dialog.get(), QStringLiteral("Start when universe"))->isChecked());
    QVERIFY(Fixture::field<QRadioButton>(dialog.get(), QStringLiteral("Stop when universe"))->isChecked());
    QVERIFY(dialog->recordAction()->isEnabled());

    // Numbers the other protocol also has stay as typed; the others are cleared.
    choose(dialog.get(), QStringLiteral("Art-Net"));
    QCOMPARE(text("Universes"), QStringLiteral("1, 2, 3"));
    QCOMPARE(text("Start universe"), QStringLiteral("2"));
    QCOMPARE(text("Stop universe"), QStringLiteral("3"));
    QVERIFY(dialog->recordAction()->isEnabled());
    type(dialog.get(), QStringLiteral("Universes"), QStringLiteral("0, 5"));
    type(dialog.get(), QStringLiteral("Start universe"), QStringLiteral("0"));
    QVERIFY(dialog->recordAction()->isEnabled());
    choose(dialog.get(), QStringLiteral("sACN"));
    QCOMPARE(text("Universes"), QString());
    QCOMPARE(text("Start universe"), QString());
    QCOMPARE(text("Stop universe"), QStringLiteral("3"));
    QVERIFY(!dialog->recordAction()->isEnabled());
}

void TestRecordDialog::readOutWritesPreferences()
{
    Fixture f;
    const auto dialog = openDialog(f);
    auto* network = Fixture::field<QComboBox>(dialog.get(), QStringLiteral("Network"));
    network->setCurrentIndex(1);
    choose(dialog.get(), QStringLiteral("sACN"));
    type(dialog.get(), QStringLiteral("Universes"), QStringLiteral("5, 1-2"));
    type(dialog.get(), QStringLiteral("Start universe"), QStringLiteral("5"));
    Fixture::field<QSpinBox>(dialog.get(), QStringLiteral("Start channel"))->setValue(7);
    Fixture::field<QSpinBox>(dialog.get(), QStringLiteral("Start value"))->setValue(200);
    type(dialog.get(), QStringLiteral("Stop after"), QStringLiteral("1m30s"));
    QVERIFY(dialog->recordAction()->isEnabled());

    QList<uint> order;
    connect(&f.preferences, &Preferences::valueChanged, this, [&order](uint id) { order.append(id); });
    const RecordingSettings s = dialog->settings();

    QCOMPARE(s.protocol, DmxProtocol::Sacn);
    QCOMPARE(s.interfaceIndex, 3);
    QCOMPARE(indexes(s.universes), (QList<int>{0, 1, 4}));
    QCOMPARE(s.startCondition.kind(), ConditionType::ChannelValue);
    QCOMPARE(int(s.startCondition.triggerUniverse()), 4);
    QCOMPARE(int(s.startCondition.triggerChannel()), 6);
    QCOMPARE(int(s.startCondition.triggerValue()), 200);
    QCOMPARE(s.stopCondition.kind(), ConditionType::AfterTime);
    QCOMPARE(s.stopCondition.duration(), qint64(90000));

    using P = QuorvelPreferences;
    QCOMPARE(order, (QList<uint>{P::InterfaceMac, P::Protocol, P::UniverseNumbers, P::StartCondition,
                                 P::StopCondition}));
    QCOMPARE(f.preferences.interfaceMac(), quint64(0xa0b1c2d3e4f5));
    QCOMPARE(f.preferences.protocol(), DmxProtocol::Sacn);
    QCOMPARE(f.preferences.universeNumbers(), (QList<int>{0, 1, 4}));
    QCOMPARE(f.preferences.startCondition(), s.startCondition);
    QCOMPARE(f.preferences.stopCondition(), s.stopCondition);

    // The stored MAC chooses the network next time.
    QCOMPARE(Fixture::field<QComboBox>(openDialog(f).get(), QStringLiteral("Network"))->currentIndex(), 1);
}

void TestRecordDialog::restartStartsFromSettings()
{
    Fixture f;
    f.preferences.setProtocol(DmxProtocol::Sacn);
    f.preferences.setValue(QuorvelPreferences::UniverseNumbers, QVariant::fromValue(QList<int>{9}));
    RecordingSettings initial;
    initial.protocol = DmxProtocol::ArtNet;
    initial.universes.set(0);
    initial.universes.set(3);
    initial.stopCondition.setChannelValue(18, 0, 10, ChannelValueOperator::LessThan);
    const auto dialog = openDialog(f, &initial);
    QCOMPARE(Fixture::field<QLineEdit>(dialog.get(), QStringLiteral("Universes"))->text(),
             QStringLiteral("0, 3"));
    QCOMPARE(Fixture::field<QLineEdit>(dialog.get(), QStringLiteral("Stop universe"))->text(),
             QStringLiteral("18"));
    QCOMPARE(Fixture::field<QComboBox>(dialog.get(), QStringLiteral("Stop comparison"))->currentText(),
             QStringLiteral("<"));
    QVERIFY(Fixture::field<QRadioButton>(dialog.get(), QStringLiteral("Immediately"))->isChecked());
    QVERIFY(dialog->recordAction()->isEnabled());
    const RecordingSettings s = dialog->settings();
    QCOMPARE(s.universes, initial.universes);
    QCOMPARE(s.stopCondition, initial.stopCondition);
    QCOMPARE(f.preferences.protocol(), DmxProtocol::ArtNet);
}

void TestRecordDialog::interfacesShowTheirState()
{
    Fixture f;
    f.model.refresh(MacAddress());
    InterfaceStateProxyModel proxy;
    proxy.setConnectionQuery([&f](int index) { return f.table.isConnected(index); });
    proxy.setSourceModel(&f.model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(proxy.rowCount(), 2);
    QVERIFY(proxy.isConnected(0));
    QVERIFY(!proxy.isConnected(1));
    QVERIFY(!proxy.index(0, 0).data().toString().contains(QLatin1String("not connected")));
    QVERIFY(proxy.index(1, 0).data().toString().endsWith(QLatin1String("wlan0 (not connected)")));
    // States follow the source's refresh.
    f.model.refresh(kWiredMac);
    QCOMPARE(proxy.rowCount(), 2);
    QVERIFY(!proxy.isConnected(1));
}

void TestRecordDialog::continueInNewRecording()
{
    Fixture f;
    RecordingSettings initial;
    initial.protocol = DmxProtocol::ArtNet;
    initial.universes.set(1);
    initial.takes = TakeMode::Consecutive;
    const auto dialog = openDialog(f, &initial);
    auto* takes = Fixture::field<QCheckBox>(dialog.get(), QStringLiteral("Continue in a new recording"));
    QVERIFY(takes->isChecked() && takes->isEnabled());
    QCOMPARE(dialog->settings().takes, TakeMode::Consecutive);
    // A chosen stop time ends the recording before the limit: it has no takes.
    Fixture::field<QRadioButton>(dialog.get(), QStringLiteral("After elapsed time"))->click();
    QVERIFY(!takes->isEnabled());
    QCOMPARE(dialog->settings().takes, TakeMode::Single);
}

void TestRecordDialog::keyboardFocusShows()
{
    Fixture f;
    const auto dialog = openDialog(f);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // The first field shows the focus from the start, not only after a first Tab.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && dialog->isAncestorOf(focus));
    QStyleOption state;
    state.initFrom(focus);
    QVERIFY(state.state & QStyle::State_KeyboardFocusChange);

    // A checked radio button's indicator is filled in the focus colour: the focus shows
    // around the button instead.
    QuorvelStyle style(QStringLiteral(":/dark/theme/palette.csv"));
    const QColor accent = style.colourPalette().colour(QuorvelStyle::ColourRole::AccentButton);
    const auto accentOutsideIndicator = [&](QStyle::State extra) {
        QStyleOptionButton option;
        option.rect = QRect(0, 0, 120, 24);
        option.text = QStringLiteral("Immediately");
        option.state = QStyle::State_Enabled | QStyle::State_On | extra;
        option.palette = QApplication::palette();
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        style.drawControl(QStyle::CE_RadioButton, &option, &painter, nullptr);
        painter.end();
        const QRect indicator = style.subElementRect(QStyle::SE_RadioButtonIndicator, &option, nullptr);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += !indicator.adjusted(-2, -2, 2, 2).contains(x, y) && image.pixelColor(x, y) == accent;
        return count;
    };
    QCOMPARE(accentOutsideIndicator({}), 0);
    QVERIFY(accentOutsideIndicator(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange) > 40);
}

QTEST_MAIN(TestRecordDialog)
#include "tst_recorddialog.moc"
