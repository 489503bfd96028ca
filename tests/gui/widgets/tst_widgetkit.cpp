#include "errorablewidgetframe.h"
#include "korrinslider.h"
#include "korrintoolbutton.h"
#include "numberwidget.h"
#include "screenscale.h"
#include "semiscrollarea.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QtTest>

#include <memory>

namespace {

// The slider of the playback rate: 0..100 with the default in the middle.
std::unique_ptr<KorrinSlider> rateSlider(bool inverted = false)
{
    auto slider = std::make_unique<KorrinSlider>(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setPageStep(10);
    slider->setInvertedAppearance(inverted);
    slider->resize(220, 24);
    slider->setDefaultValue(50);
    return slider;
}

struct Groove
{
    int start;
    int usable;
};

Groove grooveOf(const KorrinSlider& slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.upsideDown = slider.invertedAppearance();
    const QRect groove =
        slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    const int span = slider.handleRect().width();
    return {groove.x(), groove.right() - span - groove.x() + 1};
}

// The value of a plain slider at the same position: the reference without snapping.
int plainValue(const KorrinSlider& slider, int position)
{
    const Groove groove = grooveOf(slider);
    return QStyle::sliderValueFromPosition(slider.minimum(), slider.maximum(), position - groove.start,
                                           groove.usable, slider.invertedAppearance());
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// A shown vertical area 100 pixels high over content of the given height.
struct ScrolledContent
{
    explicit ScrolledContent(int contentHeight)
    {
        area.resize(120, 100);
        content->setMinimumHeight(contentHeight);
        area.setWidget(content);
        area.show();
    }

    SemiScrollArea area{Qt::Vertical};
    QWidget* content = new QWidget;
};

} // namespace

class TestWidgetKit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sliderValueFromPosition_data();
    void sliderValueFromPosition();
    void sliderDragSnapsUnlessAlt_data();
    void sliderDragSnapsUnlessAlt();
    void sliderDoubleClickResets_data();
    void sliderDoubleClickResets();
    void sliderWithoutDefault();
    void toolButtonFollowsAction();
    void scrollAreaKeepsPositionWhileContentShrinks();
    void scrollAreaEnsureVisible_data();
    void scrollAreaEnsureVisible();
    void scrollAreaAutoScrollsNearEdge();
    void frameRegistersEachWidgetOnce();
    void frameOutlinesActiveErrors();
    void numberWidgetIsSquare_data();
    void numberWidgetIsSquare();
};

void TestWidgetKit::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestWidgetKit::sliderValueFromPosition_data()
{
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<int>("fromMarker");
    QTest::addColumn<bool>("snapping");
    QTest::addColumn<bool>("expectDefault");

    const int near = ScreenScale::scaled(5) - 1;
    QTest::newRow("on the marker") << false << 0 << true << true;
    QTest::newRow("just before the snap zone's end") << false << near << true << true;
    QTest::newRow("just after the snap zone's start") << false << -near << true << true;
    QTest::newRow("at the snap distance") << false << near + 1 << true << false;
    QTest::newRow("near without snapping") << false << near << false << false;
    QTest::newRow("far before the groove") << false << -500 << true << false;
    QTest::newRow("far past the groove") << false << 500 << true << false;
    QTest::newRow("inverted, near") << true << near << true << true;
    QTest::newRow("inverted, near without snapping") << true << -near << false << false;
    QTest::newRow("inverted, past the groove") << true << 500 << true << false;
}

void TestWidgetKit::sliderValueFromPosition()
{
    QFETCH(bool, inverted);
    QFETCH(int, fromMarker);
    QFETCH(bool, snapping);
    QFETCH(bool, expectDefault);

    const auto slider = rateSlider(inverted);
    const int marker = slider->markerPosition();
    QVERIFY(marker >= 0);
    // The marker lies where a plain slider has the default value.
    QCOMPARE(plainValue(*slider, marker), 50);

    const int position = marker + fromMarker;
    const int value = slider->valueFromPosition(position, snapping ? Snapping::On : Snapping::Off);
    QCOMPARE(value, expectDefault ? 50 : plainValue(*slider, position));
    if (!expectDefault && std::abs(fromMarker) < 100)
        QVERIFY(value != 50);
}

void TestWidgetKit::sliderDragSnapsUnlessAlt_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("expectDefault");
    QTest::newRow("snaps") << Qt::KeyboardModifiers() << true;
    QTest::newRow("Alt held") << Qt::KeyboardModifiers(Qt::AltModifier) << false;
}

void TestWidgetKit::sliderDragSnapsUnlessAlt()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, expectDefault);

    const auto slider = rateSlider();
    slider->setValue(90);
    const QPoint grab = slider->handleRect().center();
    sendMouse(slider.get(), QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(slider->isSliderDown());

    // Move the handle's leading edge two pixels past the marker.
    const int dragOffset = grab.x() - slider->handleRect().x();
    const QPoint target(slider->markerPosition() + 2 + dragOffset, grab.y());
    sendMouse(slider.get(), QEvent::MouseMove, target, Qt::LeftButton, modifiers);
    QCOMPARE(slider->value() == 50, expectDefault);
    QCOMPARE(slider->value(), expectDefault ? 50 : plainValue(*slider, slider->markerPosition() + 2));

    sendMouse(slider.get(), QEvent::MouseButtonRelease, target, Qt::NoButton, modifiers);
    QVERIFY(!slider->isSliderDown());
}

void TestWidgetKit::sliderDoubleClickResets_data()
{
    QTest::addColumn<bool>("onHandle");
    QTest::addColumn<bool>("withDefault");
    QTest::addColumn<bool>("expectReset");
    QTest::newRow("handle") << true << true << true;
    QTest::newRow("groove") << false << true << false;
    QTest::newRow("handle, no default") << true << false << false;
}

void TestWidgetKit::sliderDoubleClickResets()
{
    QFETCH(bool, onHandle);
    QFETCH(bool, withDefault);
    QFETCH(bool, expectReset);

    const auto slider = rateSlider();
    if (!withDefault)
        slider->setDefaultValue(KorrinSlider::NoDefault);
    slider->setValue(80);
    // Off the handle, towards the end: each press pages up, away from the default.
    const Groove groove = grooveOf(*slider);
    const QPoint at = onHandle ? slider->handleRect().center()
                               : QPoint(groove.start + groove.usable + slider->handleRect().width() - 3, 12);
    QTest::mouseDClick(slider.get(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(slider->value() == 50, expectReset);
    if (onHandle && !expectReset)
        QCOMPARE(slider->value(), 80);
}

void TestWidgetKit::sliderWithoutDefault()
{
    const auto slider = rateSlider();
    QVERIFY(!slider->statusTip().isEmpty());
    const int oldMarker = slider->markerPosition();

    slider->setDefaultValue(KorrinSlider::NoDefault);
    QVERIFY(slider->statusTip().isEmpty());
    QCOMPARE(slider->markerPosition(), -1);
    QCOMPARE(slider->valueFromPosition(oldMarker + 1, Snapping::On), plainValue(*slider, oldMarker + 1));

    // A default outside the range has no marker either, and nothing snaps to it.
    slider->setDefaultValue(150);
    QCOMPARE(slider->markerPosition(), -1);
    QVERIFY(!slider->statusTip().isEmpty());
}

void TestWidgetKit::toolButtonFollowsAction()
{
    QWidget window;
    auto* button = new KorrinToolButton(&window);
    QAction action(QStringLiteral("Trim"));
    action.setToolTip(QStringLiteral("Trim the recording"));
    button->setDefaultAction(&action);
    window.show();
    QVERIFY(button->isVisible());
    QCOMPARE(button->accessibleName(), QStringLiteral("Trim the recording"));

    action.setVisible(false);
    QVERIFY(!button->isVisible());
    action.setVisible(true);
    QVERIFY(button->isVisible());

    // A button polished while its action is hidden starts hidden.
    action.setVisible(false);
    KorrinToolButton late(&window);
    late.setDefaultAction(&action);
    late.ensurePolished();
    QVERIFY(late.isHidden());
}

void TestWidgetKit::scrollAreaKeepsPositionWhileContentShrinks()
{
    ScrolledContent scrolled(300);
    SemiScrollArea& area = scrolled.area;
    QWidget* content = scrolled.content;
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QScrollBar* bar = area.scrollBar();
    const int viewport = area.viewport()->height();
    QCOMPARE(content->width(), area.viewport()->width());
    QCOMPARE(bar->maximum(), 300 - viewport);
    bar->setValue(bar->maximum());
    const int end = bar->value();
    QCOMPARE(content->y(), -end);

    content->setMinimumHeight(200);
    QTRY_COMPARE(content->height(), 200);
    QCOMPARE(bar->value(), end);
    QCOMPARE(content->y(), -end);
    QVERIFY(area.isOverscrolled());

    bar->setValue(end - 30);
    QCOMPARE(bar->maximum(), std::max(200, viewport + end - 30) - viewport);
    bar->setValue(0);
    QCOMPARE(bar->maximum(), 200 - viewport);
    QVERIFY(!area.isOverscrolled());
    QCOMPARE(content->y(), 0);
}

void TestWidgetKit::scrollAreaEnsureVisible_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("expected"); // -1: the viewport's length is subtracted below

    QTest::newRow("inside") << 100 << 150 << 100;
    QTest::newRow("before, scrolls back to the margin") << 100 << 105 << 95;
    QTest::newRow("before the start") << 100 << 5 << 0;
    QTest::newRow("after, scrolls forward to the margin") << 0 << 250 << -1;
    QTest::newRow("after the end") << 0 << 1000 << -2;
}

void TestWidgetKit::scrollAreaEnsureVisible()
{
    QFETCH(int, start);
    QFETCH(int, position);
    QFETCH(int, expected);

    ScrolledContent scrolled(600);
    SemiScrollArea& area = scrolled.area;
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const int viewport = area.viewport()->height();
    area.scrollBar()->setValue(start);

    area.ensureVisible(position, 10);
    if (expected == -1)
        expected = position + 10 - viewport;
    else if (expected == -2)
        expected = area.scrollBar()->maximum();
    QCOMPARE(area.scrollBar()->value(), expected);
}

void TestWidgetKit::scrollAreaAutoScrollsNearEdge()
{
    ScrolledContent scrolled(600);
    SemiScrollArea& area = scrolled.area;
    QWidget* content = scrolled.content;
    area.setAutoScroll(true);
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    const QPoint nearEnd(10, area.viewport()->height() - 4);
    sendMouse(content, QEvent::MouseMove, content->mapFrom(area.viewport(), nearEnd), Qt::LeftButton,
              Qt::NoModifier);
    QTRY_VERIFY(area.scrollBar()->value() >= 40);
    sendMouse(content, QEvent::MouseButtonRelease, content->mapFrom(area.viewport(), nearEnd), Qt::NoButton,
              Qt::NoModifier);
    const int stopped = area.scrollBar()->value();
    QTest::qWait(250);
    QCOMPARE(area.scrollBar()->value(), stopped);

    // Without buttons held a move only hovers.
    sendMouse(content, QEvent::MouseMove, content->mapFrom(area.viewport(), QPoint(10, 2)), Qt::NoButton,
              Qt::NoModifier);
    QTest::qWait(250);
    QCOMPARE(area.scrollBar()->value(), stopped);
}

void TestWidgetKit::frameRegistersEachWidgetOnce()
{
    ErrorableWidgetFrame frame;
    auto* a = new QWidget(&frame);
    auto* b = new QWidget(&frame);
    auto* c = new QWidget(&frame);

    QVERIFY(frame.registerWidgets(1, {a, b}));
    // One of the widgets is taken: the whole group is refused.
    QVERIFY(!frame.registerWidgets(2, {b, c}));
    QCOMPARE(frame.errorOf(b), std::optional<int>(1));
    QCOMPARE(frame.errorOf(c), std::optional<int>());
    QVERIFY(frame.registerWidgets(2, {c}));
    QCOMPARE(frame.errorOf(c), std::optional<int>(2));

    // A deleted widget leaves the registrations; nothing is left to outline.
    delete c;
    frame.setError(2, ErrorState::Active);
    QVERIFY(frame.outlineRects().isEmpty());
}

void TestWidgetKit::frameOutlinesActiveErrors()
{
    ErrorableWidgetFrame frame;
    frame.resize(300, 200);
    auto* a = new QWidget(&frame);
    auto* b = new QWidget(&frame);
    auto* inner = new QWidget(&frame);
    auto* c = new QWidget(inner);
    a->setGeometry(10, 10, 50, 20);
    b->setGeometry(10, 40, 80, 20);
    inner->setGeometry(100, 100, 100, 50);
    c->setGeometry(5, 5, 30, 10);
    frame.registerWidgets(1, {a, b});
    frame.registerWidgets(2, {c});
    QVERIFY(frame.outlineRects().isEmpty());

    frame.setError(1, ErrorState::Active);
    QCOMPARE(frame.outlineRects(), QList<QRect>{QRect(8, 8, 84, 54)});
    frame.setError(2, ErrorState::Active);
    frame.setError(7, ErrorState::Active);
    QCOMPARE(frame.outlineRects(), (QList<QRect>{QRect(8, 8, 84, 54), QRect(103, 103, 34, 14)}));
    frame.setError(1, ErrorState::Inactive);
    QCOMPARE(frame.outlineRects(), QList<QRect>{QRect(103, 103, 34, 14)});
    QVERIFY(!frame.isErrorActive(1));
}

void TestWidgetKit::numberWidgetIsSquare_data()
{
    QTest::addColumn<unsigned int>("number");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("one digit") << 1u << 9;
    QTest::newRow("five digits") << 12345u << 9;
    QTest::newRow("large font") << 2u << 24;
}

void TestWidgetKit::numberWidgetIsSquare()
{
    QFETCH(unsigned int, number);
    QFETCH(int, pointSize);

    NumberWidget widget(number);
    QFont font = widget.font();
    font.setPointSize(pointSize);
    widget.setFont(font);

    const QSize hint = widget.sizeHint();
    QCOMPARE(widget.minimumSizeHint(), hint);
    QCOMPARE(hint.width(), hint.height());
    const QFontMetrics metrics(font);
    const int fits = std::max(metrics.horizontalAdvance(QString::number(number)), metrics.height());
    QVERIFY(hint.width() >= fits + ScreenScale::scaled(26));
    QVERIFY(hint.width() <= fits + ScreenScale::scaled(26) + 1);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QCOMPARE(accessible->text(QAccessible::Name), QString::number(number));
}

QTEST_MAIN(TestWidgetKit)
#include "tst_widgetkit.moc"
