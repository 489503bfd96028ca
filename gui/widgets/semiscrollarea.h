#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

// A scroll area that scrolls its single content widget in one direction only; across it
// the content takes the viewport's extent. The range never cuts off the current position
// while the content shrinks, so the view does not jump; it shrinks back as the user
// scrolls. Optionally scrolls by itself while a drag nears an edge. GUI thread only.
class SemiScrollArea : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit SemiScrollArea(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Deletes the previous content.
    void setWidget(QWidget* widget);
    QWidget* widget() const { return m_content; }
    Qt::Orientation orientation() const { return m_orientation; }

    // The content is made at least as long as the viewport.
    void setFillViewport(bool fill);
    bool fillViewport() const { return m_fillViewport; }
    // Whether the view shows space past the content's end.
    bool isOverscrolled() const { return m_overscrolled; }

    void setAutoScroll(bool enabled);
    void setEdgeMargin(int pixels) { m_edgeMargin = pixels; }
    void setAutoScrollStep(int pixels) { m_autoScrollStep = pixels; }
    void setWheelEnabled(bool enabled) { m_wheelEnabled = enabled; }

    // Scrolls the least needed to show position (along the scroll direction, in content
    // coordinates) with margin pixels to spare.
    void ensureVisible(int position, int margin);

    QScrollBar* scrollBar() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    enum class Direction
    {
        Backward,
        Forward,
    };

    int lengthOf(const QSize& size) const;
    int viewportLength() const;
    void layoutContent();
    void updateRange();
    void moveContent();
    void autoScrollAt(const QPoint& viewportPos);
    void startAutoScroll(Direction direction);
    void stopAutoScroll();

    QPointer<QWidget> m_content;
    const Qt::Orientation m_orientation;
    bool m_fillViewport = false;
    bool m_overscrolled = false;
    bool m_autoScroll = false;
    int m_edgeMargin = 16;
    int m_autoScrollStep = 20;
    int m_timerId = -1;
    Direction m_direction = Direction::Forward;
    bool m_wheelEnabled = true;
};
