#include "millisecondsinputvalidator.h"
#include "millisecondsinputwidget.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using std::chrono::milliseconds;

namespace {

// The new-recording dialog's field: timecode first, then hour-minute-second.
struct Field
{
    Field()
    {
        validator.setConversions(dialogDurationConversions());
        widget.setValidator(&validator);
    }

    // Types as a user does: every keystroke passes the validator; Return finishes.
    void type(const QString& text)
    {
        widget.lineEdit()->selectAll();
        widget.lineEdit()->del();
        QTest::keyClicks(widget.lineEdit(), text);
        QTest::keyClick(widget.lineEdit(), Qt::Key_Return);
    }

    MillisecondsInputValidator validator;
    MillisecondsInputWidget widget;
};

} // namespace

class TestMillisecondsInput : public QObject
{
    Q_OBJECT
private slots:
    void validate_data();
    void validate();
    void validatorWithoutConversions();
    void setConversionsSignals();
    void typedTextRoundTrip_data();
    void typedTextRoundTrip();
    void sameValueIsShownAgain();
    void emptyText();
    void setTimeEmitsOnChangeOnly();
    void maximumLengthFollowsConversions();
    void passesSizesThroughToTheLineEdit();
};

void TestMillisecondsInput::validate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("conversion"); // index in the list, -1 none

    const int ok = QValidator::Acceptable;
    const int bad = QValidator::Invalid;
    QTest::newRow("empty") << "" << ok << 0;
    QTest::newRow("seconds") << "90" << ok << 0;
    QTest::newRow("clock") << "1:02:03.45" << ok << 0;
    QTest::newRow("unfinished clock") << "3:" << ok << 0;
    QTest::newRow("units") << "3m30" << ok << 1;
    QTest::newRow("fraction of an hour") << "1.5h" << ok << 1;
    QTest::newRow("three decimals: units only") << ".123" << ok << 1;
    QTest::newRow("letters") << "abc" << bad << -1;
    QTest::newRow("upper-case unit") << "3M" << bad << -1;
    QTest::newRow("space") << "1 h" << bad << -1;
    QTest::newRow("too many fields") << "1:2:3:4" << bad << -1;
    QTest::newRow("am/pm not read here") << "1:30pm" << bad << -1;
}

void TestMillisecondsInput::validate()
{
    QFETCH(QString, text);
    QFETCH(int, state);
    QFETCH(int, conversion);

    MillisecondsInputValidator validator;
    const MillisecondsInputValidator::Conversions conversions = dialogDurationConversions();
    validator.setConversions(conversions);
    int pos = text.size();
    QCOMPARE(int(validator.validate(text, pos)), state);
    QCOMPARE(pos, text.size());
    QCOMPARE(validator.conversionFor(text), conversion < 0 ? nullptr : conversions.at(conversion).get());
}

void TestMillisecondsInput::validatorWithoutConversions()
{
    MillisecondsInputValidator validator;
    QString empty;
    int pos = 0;
    QCOMPARE(validator.validate(empty, pos), QValidator::Invalid);
    QCOMPARE(validator.primaryConversion(), nullptr);
}

void TestMillisecondsInput::setConversionsSignals()
{
    MillisecondsInputValidator validator;
    QSignalSpy changed(&validator, &MillisecondsInputValidator::conversionsChanged);
    QSignalSpy primaryChanged(&validator, &MillisecondsInputValidator::primaryConversionChanged);
    const MillisecondsInputValidator::Conversions first = dialogDurationConversions();

    validator.setConversions(first);
    validator.setConversions(first);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(validator.primaryConversion(), first.first().get());

    emit first.first()->conversionChanged();
    emit first.last()->conversionChanged();
    QCOMPARE(primaryChanged.count(), 1);

    // The same objects in another order are another list; the old primary is let go.
    validator.setConversions({first.last(), first.first()});
    QCOMPARE(changed.count(), 2);
    emit first.first()->conversionChanged();
    QCOMPARE(primaryChanged.count(), 1);
    emit first.last()->conversionChanged();
    QCOMPARE(primaryChanged.count(), 2);
}

void TestMillisecondsInput::typedTextRoundTrip_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("shown");

    QTest::newRow("seconds") << "90" << qint64(90000) << "1:30.00";
    QTest::newRow("packed minutes and seconds") << "210" << qint64(130000) << "2:10.00";
    QTest::newRow("units") << "3m30" << qint64(210000) << "3:30.00";
    QTest::newRow("clock") << "1:02:03.45" << qint64(3723450) << "1:02:03.45";
    QTest::newRow("refused keystrokes dropped") << "9x0" << qint64(90000) << "1:30.00";
    QTest::newRow("half a second") << ".5" << qint64(500) << "0.50";
}

void TestMillisecondsInput::typedTextRoundTrip()
{
    QFETCH(QString, typed);
    QFETCH(qint64, ms);
    QFETCH(QString, shown);

    Field field;
    QSignalSpy changed(&field.widget, &MillisecondsInputWidget::timeChanged);
    field.type(typed);
    QCOMPARE(field.widget.time(), std::optional<milliseconds>(ms));
    QCOMPARE(field.widget.lineEdit()->text(), shown);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().value<milliseconds>(), milliseconds(ms));

    // What is shown reads back as the same value.
    field.type(shown);
    QCOMPARE(field.widget.time(), std::optional<milliseconds>(ms));
    QCOMPARE(changed.count(), 1);
}

void TestMillisecondsInput::sameValueIsShownAgain()
{
    Field field;
    field.widget.setTime(milliseconds(210000));
    QCOMPARE(field.widget.lineEdit()->text(), QStringLiteral("3:30.00"));
    QSignalSpy changed(&field.widget, &MillisecondsInputWidget::timeChanged);
    field.type(QStringLiteral("3:30"));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(field.widget.lineEdit()->text(), QStringLiteral("3:30.00"));
}

void TestMillisecondsInput::emptyText()
{
    Field field;
    QSignalSpy changed(&field.widget, &MillisecondsInputWidget::timeChanged);
    field.type(QString());
    QCOMPARE(field.widget.time(), std::nullopt);
    QCOMPARE(changed.count(), 0);

    // Clearing a held value makes it zero.
    field.widget.setTime(milliseconds(5000));
    field.type(QString());
    QCOMPARE(field.widget.time(), std::optional<milliseconds>(0));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().value<milliseconds>(), milliseconds(0));
    QCOMPARE(field.widget.lineEdit()->text(), QStringLiteral("0.00"));
}

void TestMillisecondsInput::setTimeEmitsOnChangeOnly()
{
    MillisecondsInputWidget widget;
    QSignalSpy changed(&widget, &MillisecondsInputWidget::timeChanged);
    widget.setTime(milliseconds(0));
    widget.setTime(milliseconds(0));
    QCOMPARE(changed.count(), 1);
    // Without a validator there is no form to show a value in.
    QVERIFY(widget.lineEdit()->text().isEmpty());
    widget.setTime(milliseconds(-1));
    QCOMPARE(changed.count(), 2);
}

void TestMillisecondsInput::maximumLengthFollowsConversions()
{
    MillisecondsInputWidget widget;
    QCOMPARE(widget.lineEdit()->maxLength(), 0);
    MillisecondsInputValidator validator;
    widget.setValidator(&validator);
    QCOMPARE(widget.lineEdit()->maxLength(), 0);

    widget.setTime(milliseconds(65432));
    validator.setConversions(dialogDurationConversions());
    QCOMPARE(widget.lineEdit()->maxLength(), 32767);
    QCOMPARE(widget.lineEdit()->text(), QStringLiteral("1:05.43"));

    validator.setConversions({});
    QCOMPARE(widget.lineEdit()->maxLength(), 0);
    QVERIFY(widget.lineEdit()->text().isEmpty());

    // A replaced validator no longer drives the widget.
    MillisecondsInputValidator other;
    other.setConversions(dialogDurationConversions());
    widget.setValidator(&other);
    QCOMPARE(widget.lineEdit()->text(), QStringLiteral("1:05.43"));
    validator.setConversions(dialogDurationConversions());
    validator.setConversions({});
    QCOMPARE(widget.lineEdit()->maxLength(), 32767);
}

void TestMillisecondsInput::passesSizesThroughToTheLineEdit()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* widget = new MillisecondsInputWidget;
    layout->addWidget(widget);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(widget->sizeHint(), widget->lineEdit()->sizeHint());
    QCOMPARE(widget->minimumSizeHint(), widget->lineEdit()->minimumSizeHint());
    QCOMPARE(widget->lineEdit()->geometry(), widget->rect());

    window.resize(window.width() + 50, window.height());
    QTRY_COMPARE(widget->lineEdit()->size(), widget->size());

    // A change of the line edit's size hint reaches the layout through the proxy.
    const QSize before = widget->sizeHint();
    QFont font = widget->lineEdit()->font();
    font.setPointSize(font.pointSize() * 3);
    widget->lineEdit()->setFont(font);
    QTRY_VERIFY(widget->height() > before.height());

    widget->setFocus();
    QVERIFY(widget->lineEdit()->hasFocus());
}

QTEST_MAIN(TestMillisecondsInput)
#include "tst_millisecondsinput.moc"
