/*
 * Tests popovers, starting with the arithmetic of PopoverWidget::place, which chooses a side, size
 * and arrow offset for a panel inside a window. showPopover then reparents a content widget into a
 * panel inside its anchor's window, gives it focus and hands the widget back when the panel
 * closes. Open popovers form a stack shared by the whole application, read through current and
 * openCount, so cleanup closes everything and restores the default event routing after each test.
 * The closing tests drive a Window whose anchor clicks and Cancel shortcut are counted. The last
 * tests cover the information button and how the two delegates paint the panel and its arrow.
 */
#include "informationpopupbutton.h"
#include "popoverwidget.h"
#include "quorvelpopoverwidgetdelegate.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Registered so ArrowSide can be a data column read through QFETCH.
Q_DECLARE_METATYPE(ArrowSide)

namespace {

// A window of a fixed size with a button to anchor popovers to.
struct Window
{
    // The anchor geometry is in window coordinates. The window is shown at once, but tests that
    // need it on screen still wait for exposure.
    Window(const QRect& anchorGeometry)
    {
        widget.resize(400, 300);
        anchor = new QPushButton(QStringLiteral("Anchor"), &widget);
        anchor->setGeometry(anchorGeometry);
        QObject::connect(anchor, &QPushButton::clicked, [this] { ++anchorClicks; });
        // As a dialog's Cancel: Escape meant for a popover must not reach it.
        auto* cancel = new QAction(&widget);
        cancel->setShortcut(QKeySequence::Cancel);
        widget.addAction(cancel);
        // Every closing test expects this count to stay at zero.
        QObject::connect(cancel, &QAction::triggered, [this] { ++cancels; });
        widget.show();
    }

    QWidget widget;
    QPushButton* anchor;
    // Counts clicks that reach the anchor; a click that only closes a popover must not count here.
    int anchorClicks = 0;
    int cancels = 0;
};

} // namespace

class TestPopover : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void placement_data();
    void placement();
    void showsInsideTheWindow();
    void focusGoesToThePanelsFirstControl();
    void alreadyVisibleContentShowsNothing();
    void closingRules_data();
    void closingRules();
    void stackClosesFromTheTop();
    void applicationNotifyRouting();
    void informationButton();
    void delegatesPaintTheirPanel_data();
    void delegatesPaintTheirPanel();
};

void TestPopover::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestPopover::cleanup()
{
    // Open popovers are global, so each test starts with none and with the routing that
    // applicationNotifyRouting changes put back. The zero wait lets deferred deletions run before
    // the next test.
    PopoverWidget::closeAll();
    PopoverWidget::setEventRouting(PopoverEventRouting::OwnFilter);
    QTest::qWait(0);
}

void TestPopover::placement_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<ArrowSide>("preferred");
    QTest::addColumn<QSize>("preferredSize");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<ArrowSide>("side");
    QTest::addColumn<int>("offset");

    const QSize window(400, 300);
    const QSize size(120, 80);
    // Below the anchor (100,50,40,20) the panel starts at its bottom, y 70, and at x 120 - 60 =
    // 60, so its middle meets the anchor's middle at x 120.
    QTest::newRow("room below") << window << QRect(100, 50, 40, 20) << ArrowSide::Top << size
                                << QRect(60, 70, 120, 80) << ArrowSide::Top << 0;
    // The anchor ends at 280, leaving 20 pixels below, fewer than 80, so the panel goes above: 260
    // - 80 = 180.
    QTest::newRow("no room below: above") << window << QRect(100, 260, 40, 20) << ArrowSide::Top << size
                                          << QRect(60, 180, 120, 80) << ArrowSide::Bottom << 0;
    QTest::newRow("room above") << window << QRect(100, 150, 40, 20) << ArrowSide::Bottom << size
                                << QRect(60, 70, 120, 80) << ArrowSide::Bottom << 0;
    // Asked to go above, but only 50 pixels lie over the anchor against 230 below, so it goes
    // below.
    QTest::newRow("above too short, below roomier") << window << QRect(100, 50, 40, 20) << ArrowSide::Bottom
                                                    << size << QRect(60, 70, 120, 80) << ArrowSide::Top << 0;
    // Only 60 pixels below against 220 above, so it goes above: 220 - 80 = 140.
    QTest::newRow("below too short, above roomier")
        << window << QRect(100, 220, 40, 20) << ArrowSide::Top << size << QRect(60, 140, 120, 80)
        << ArrowSide::Bottom << 0;
    // The room below is 300 - 40 = 260 pixels, so a preferred height of 290 shrinks to 260.
    QTest::newRow("height limited to the room below")
        << window << QRect(100, 20, 40, 20) << ArrowSide::Top << QSize(120, 290) << QRect(60, 40, 120, 260)
        << ArrowSide::Top << 0;
    // The anchor's middle is x 10, so a centred panel would start at -50. It is pushed to 0 and
    // the arrow moves 50 left to keep pointing at the anchor.
    QTest::newRow("clamped left") << window << QRect(0, 50, 20, 20) << ArrowSide::Top << size
                                  << QRect(0, 70, 120, 80) << ArrowSide::Top << -50;
    // Centred at 390 the panel would start at 330; it is pulled back to 400 - 120 = 280 and the
    // arrow moves 50 right.
    QTest::newRow("clamped right") << window << QRect(380, 50, 20, 20) << ArrowSide::Top << size
                                   << QRect(280, 70, 120, 80) << ArrowSide::Top << 50;
    // The width is cut to the window's 400 from x 0; its middle at 200 lies 80 right of the
    // anchor's at 120, hence -80.
    QTest::newRow("wider than the window")
        << window << QRect(100, 50, 40, 20) << ArrowSide::Top << QSize(600, 80) << QRect(0, 70, 400, 80)
        << ArrowSide::Top << -80;
    // With 30 pixels above and 30 below, both under the 40 of the 50 by 40 size passed to place,
    // the panel takes the 77 by 33 size at the window's top-left with no arrow.
    QTest::newRow("no room either side: top-left, no arrow")
        << QSize(400, 100) << QRect(100, 30, 40, 40) << ArrowSide::Top << size << QRect(0, 0, 77, 33)
        << ArrowSide::None << 0;
    // An arrow on the left means the panel opens right of the anchor, from x 140, centred on y
    // 110: top 70.
    QTest::newRow("room right") << window << QRect(100, 100, 40, 20) << ArrowSide::Left << size
                                << QRect(140, 70, 120, 80) << ArrowSide::Left << 0;
    // Only 30 pixels remain right of x 370, so the panel opens to the left: 330 - 120 = 210.
    QTest::newRow("no room right: left") << window << QRect(330, 100, 40, 20) << ArrowSide::Left << size
                                         << QRect(210, 70, 120, 80) << ArrowSide::Right << 0;
    // Centred on y 10 the panel would start at -30; clamped to 0, the arrow moves 30 up.
    QTest::newRow("right, clamped at the top") << window << QRect(100, 0, 40, 20) << ArrowSide::Left << size
                                               << QRect(140, 0, 120, 80) << ArrowSide::Left << -30;
}

void TestPopover::placement()
{
    QFETCH(QSize, window);
    QFETCH(QRect, anchor);
    QFETCH(ArrowSide, preferred);
    QFETCH(QSize, preferredSize);
    QFETCH(QRect, geometry);
    QFETCH(ArrowSide, side);
    QFETCH(int, offset);

    // place needs only sizes and rectangles, so no widgets are made here.
    const PopoverPlacement placement =
        PopoverWidget::place(window, anchor, preferred, QSize(50, 40), preferredSize, QSize(77, 33));
    QCOMPARE(placement.geometry, geometry);
    QCOMPARE(placement.arrowSide, side);
    QCOMPARE(placement.arrowOffset, offset);
    // For top and bottom arrows, the panel's middle plus the arrow offset must land on the
    // anchor's middle.
    if (side == ArrowSide::Top || side == ArrowSide::Bottom)
        QCOMPARE(geometry.left() + geometry.width() / 2 + offset, anchor.left() + anchor.width() / 2);
}

void TestPopover::showsInsideTheWindow()
{
    // Anchored at the bottom of the window: asked to open below, the popover opens above.
    Window window(QRect(150, 270, 100, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QPointer<QLineEdit> content = new QLineEdit;
    content->setAccessibleName(QStringLiteral("Note"));

    const QPointer<PopoverWidget> popover =
        showPopover(content, window.anchor, window.anchor->rect(), Qt::BottomEdge);
    QVERIFY(popover);
    QCOMPARE(PopoverWidget::current(), popover.data());
    // The popover is a child of the anchor's window, not a window of its own, which keeps it
    // inside the window's bounds.
    QCOMPARE(popover->parentWidget(), &window.widget);
    QVERIFY(!popover->isWindow());
    QCOMPARE(popover->anchorRect(), QRect(150, 270, 100, 30));
    QCOMPARE(popover->arrowSide(), ArrowSide::Bottom);
    // QRect's bottom is inclusive, so 269 is the pixel just above the anchor's top at 270.
    QCOMPARE(popover->geometry().bottom(), 269);
    QVERIFY(QRect(0, 0, 400, 300).contains(popover->geometry()));
    QVERIFY(content->isVisible());
    QCOMPARE(content->parentWidget(), popover.data());
    QVERIFY(content->hasFocus());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(popover.data());
    QCOMPARE(accessible->role(), QAccessible::Pane);
    // The panel takes its accessible name from the content.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Note"));
    delete content;
}

void TestPopover::focusGoesToThePanelsFirstControl()
{
    // A panel that takes no focus itself: the keyboard lands on its first control.
    Window window(QRect(10, 10, 80, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    QPointer<QWidget> panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("Note")));
    auto* first = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(new QLineEdit);
    QVERIFY(showPopover(panel, window.anchor, window.anchor->rect(), Qt::BottomEdge));
    // Focus goes to the first line edit in tab order, skipping the label and leaving the second
    // edit unfocused.
    QVERIFY(first->hasFocus());
    delete panel;
}

void TestPopover::alreadyVisibleContentShowsNothing()
{
    Window window(QRect(10, 10, 80, 30));
    auto* visible = new QLabel(QStringLiteral("shown"), &window.widget);
    visible->show();
    // Content that is already visible is refused: nothing opens and the content keeps its parent.
    QVERIFY(!showPopover(visible, window.anchor, window.anchor->rect(), Qt::BottomEdge));
    QCOMPARE(PopoverWidget::openCount(), 0);
    QCOMPARE(visible->parentWidget(), &window.widget);
}

// Each way the tests try to close a popover; closingRules_data pairs each with whether it should.
enum class Action
{
    ClickOutside,
    ClickAnchor,
    ClickInside,
    Escape,
    HideAnchor,
    ResizeWindow,
};
Q_DECLARE_METATYPE(Action)

void TestPopover::closingRules_data()
{
    // anchorClicks is zero in every row: even a click on the anchor closes the popover without
    // pressing the button.
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("anchorClicks");
    QTest::newRow("click outside") << Action::ClickOutside << true << 0;
    QTest::newRow("click on the anchor is swallowed") << Action::ClickAnchor << true << 0;
    QTest::newRow("click inside") << Action::ClickInside << false << 0;
    QTest::newRow("Escape") << Action::Escape << true << 0;
    QTest::newRow("anchor hidden") << Action::HideAnchor << true << 0;
    QTest::newRow("window resized") << Action::ResizeWindow << true << 0;
}

void TestPopover::closingRules()
{
    QFETCH(Action, action);
    QFETCH(bool, closes);
    QFETCH(int, anchorClicks);

    Window window(QRect(20, 20, 80, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    // The content starts hidden under a parent of its own, so the checks after closing can see it
    // returned there, still hidden.
    auto* formerParent = new QWidget(&window.widget);
    QPointer<QLabel> content = new QLabel(QStringLiteral("Details"), formerParent);
    content->hide();
    const QPointer<PopoverWidget> popover =
        showPopover(content, window.anchor, window.anchor->rect(), Qt::BottomEdge);
    QVERIFY(popover);

    switch (action) {
    case Action::ClickOutside:
        // A corner far from the anchor at (20,20) and from the panel below it.
        QTest::mouseClick(&window.widget, Qt::LeftButton, Qt::NoModifier, QPoint(390, 290));
        break;
    case Action::ClickAnchor:
        QTest::mouseClick(window.anchor, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        break;
    case Action::ClickInside:
        QTest::mouseClick(content, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        break;
    case Action::Escape:
        // Escape goes to the content, which has focus; it must close the popover without reaching
        // the window's Cancel action, checked at the end.
        QTest::keyClick(content, Qt::Key_Escape);
        break;
    case Action::HideAnchor:
        window.anchor->hide();
        break;
    case Action::ResizeWindow:
        window.widget.resize(420, 320);
        break;
    }

    if (closes) {
        // The popover is deleted later, so its pointer is polled, while current must already be
        // empty.
        QTRY_VERIFY(popover.isNull());
        QCOMPARE(PopoverWidget::current(), nullptr);
        QVERIFY(content);
        QCOMPARE(content->parentWidget(), formerParent);
        QVERIFY(content->isHidden());
    } else {
        // A short wait gives any deferred close a chance to happen before the popover is checked
        // again.
        QTest::qWait(50);
        QVERIFY(popover);
        QCOMPARE(PopoverWidget::current(), popover.data());
    }
    QCOMPARE(window.anchorClicks, anchorClicks);
    QCOMPARE(window.cancels, 0);
}

void TestPopover::stackClosesFromTheTop()
{
    Window window(QRect(20, 20, 80, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    auto* second = new QPushButton(QStringLiteral("Second"), &window.widget);
    second->setGeometry(200, 20, 80, 30);
    second->show();
    const QPointer<PopoverWidget> first = showPopover(new QLabel(QStringLiteral("first")), window.anchor,
                                                      window.anchor->rect(), Qt::BottomEdge);
    const QPointer<PopoverWidget> top =
        showPopover(new QLabel(QStringLiteral("top")), second, second->rect(), Qt::BottomEdge);
    // Opening the second keeps the first open, and the later one is on top.
    QCOMPARE(PopoverWidget::openCount(), 2);
    QCOMPARE(PopoverWidget::current(), top.data());

    // Escape closes only the top popover; current drops to the first at once, while the top one's
    // deletion is deferred.
    QTest::keyClick(&window.widget, Qt::Key_Escape);
    QCOMPARE(PopoverWidget::current(), first.data());
    QTRY_VERIFY(top.isNull());

    const QPointer<PopoverWidget> again =
        showPopover(new QLabel(QStringLiteral("again")), second, second->rect(), Qt::BottomEdge);
    // Hiding the first anchor closes its popover and everything opened after it.
    window.anchor->hide();
    // The count reaches zero as soon as the anchor is hidden, before the deferred deletions
    // finish.
    QCOMPARE(PopoverWidget::openCount(), 0);
    QTRY_VERIFY(first.isNull() && again.isNull());
}

void TestPopover::applicationNotifyRouting()
{
    Window window(QRect(20, 20, 80, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&window.widget));
    // In this mode the popover installs no filter of its own and depends on the application
    // passing events to filterApplicationEvent.
    PopoverWidget::setEventRouting(PopoverEventRouting::ApplicationNotify);
    const QPointer<PopoverWidget> popover =
        showPopover(new QLabel(QStringLiteral("note")), window.anchor, window.anchor->rect(), Qt::BottomEdge);

    // Nothing filters on its own any more...
    QTest::keyClick(&window.widget, Qt::Key_Escape);
    QCOMPARE(PopoverWidget::current(), popover.data());
    // ...until the application hands the event over.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The true result reports that the Escape was taken, and the popover closes at once.
    QVERIFY(PopoverWidget::filterApplicationEvent(&window.widget, &escape));
    QCOMPARE(PopoverWidget::current(), nullptr);
}

void TestPopover::informationButton()
{
    QWidget window;
    window.resize(400, 300);
    auto* info = new InformationPopupButton(&window);
    info->move(20, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without text the button is disabled, yet its inner button already has an accessible name.
    QVERIFY(!info->isEnabled());
    QVERIFY(!info->button()->accessibleName().isEmpty());

    info->setText(QStringLiteral("Frames per universe since the start."));
    QVERIFY(info->isEnabled());
    QTest::mouseClick(info->button(), Qt::LeftButton);
    PopoverWidget* popover = PopoverWidget::current();
    QVERIFY(popover);
    // The popover shows the button's own label, to the button's right as the left arrow means, and
    // the button stays checked while it is open.
    QCOMPARE(popover->content(), info->label());
    QCOMPARE(popover->arrowSide(), ArrowSide::Left);
    QVERIFY(info->button()->isChecked());

    // A click on the button closes the popover instead of opening another one.
    QTest::mouseClick(info->button(), Qt::LeftButton);
    // The close is immediate: no popover is counted and the button is unchecked.
    QCOMPARE(PopoverWidget::openCount(), 0);
    QVERIFY(!info->button()->isChecked());
    // The label comes back with no parent rather than into any widget.
    QCOMPARE(info->label()->parentWidget(), nullptr);

    info->setText(QString());
    QVERIFY(!info->isEnabled());
}

void TestPopover::delegatesPaintTheirPanel_data()
{
    // The plain delegate draws an arrow; the themed one draws none.
    QTest::addColumn<bool>("themed");
    QTest::newRow("default, with an arrow") << false;
    QTest::newRow("themed, without") << true;
}

void TestPopover::delegatesPaintTheirPanel()
{
    QFETCH(bool, themed);
    WidgetDelegate plain;
    QuorvelPopoverWidgetDelegate rounded;
    const WidgetDelegate& delegate = themed ? rounded : plain;

    QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
    // A transparent start makes every untouched pixel read as alpha 0.
    image.fill(Qt::transparent);
    QPalette palette;
    const QColor window = palette.color(QPalette::Window);
    {
        // The painter lives in its own scope so painting has ended before any pixel is read.
        QPainter painter(&image);
        delegate.paint(&painter, palette, image.rect(), ArrowSide::Top, 30, HoverHighlight::Disabled,
                       HighlightState::Off);
    }
    const int depth = WidgetDelegate::arrowDepth();
    // The panel's centre is filled with the palette's Window colour.
    QCOMPARE(image.pixelColor(60, 40), window);
    // The arrow points up from the panel, 30 pixels right of the middle, towards the anchor.
    QCOMPARE(image.pixelColor(90, depth - 2).alpha() != 0, !themed);
    // Two pixels into the arrow strip, the arrow's column at x 90 = 60 + 30 is painted only by the
    // plain delegate, while the middle column at x 60 stays clear for both.
    QCOMPARE(image.pixelColor(60, depth - 2).alpha(), 0);
    // Both delegates reserve the arrow depth on the arrow's side: with a top arrow, the top margin
    // exceeds the bottom-arrow case by exactly that depth, even for the themed delegate, which
    // draws no arrow.
    QCOMPARE(delegate.contentMargins(ArrowSide::Top, HighlightState::Off).top(),
             delegate.contentMargins(ArrowSide::Bottom, HighlightState::Off).top() + depth);
}

QTEST_MAIN(TestPopover)
#include "tst_popover.moc"
