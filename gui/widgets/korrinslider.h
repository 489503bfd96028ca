// KorrinSlider: the widget kit's slider, with a default value that it marks and snaps to.
#pragma once

#include <QSlider>

#include <climits>

// Whether a position near the default value's marker reads as the default value.
enum class Snapping
{
    Off,
    On,
};

// A slider with an optional default value: a marker line shows it, a double-click on the
// handle returns to it and dragging snaps to it unless Alt is held. An optional help text
// shows as a tooltip over the handle only. GUI thread only.
class KorrinSlider : public QSlider
{
    Q_OBJECT

public:
    static constexpr int NoDefault = INT_MIN;

    explicit KorrinSlider(QWidget* parent = nullptr);
    explicit KorrinSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // NoDefault removes the default, its marker, the snapping and the reset.
    void setDefaultValue(int value);
    int defaultValue() const { return m_defaultValue; }
    bool hasDefaultValue() const { return m_defaultValue != NoDefault; }

    void setHelpText(const QString& text);
    QString helpText() const { return m_helpText; }

    // Draws only the groove until the value next changes, which also switches tracking on.
    void hideHandleUntilValueChange();
    bool isHandleHidden() const { return m_handleHidden; }

    // The value for the handle's leading edge at pixel position (along the slider).
    int valueFromPosition(int position, Snapping snapping) const;
    // Pixel position of the handle's leading edge at the default value; -1 without one.
    int markerPosition() const;

    QRect handleRect() const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    enum class Control
    {
        None,
        Groove,
        Handle,
    };

    struct Geometry
    {
        int start;
        int end;
        int span;
    };

    Geometry geometry() const;
    int along(const QPoint& point) const;
    bool isUpsideDown() const;
    void grabHandle(const QPoint& pointer);
    void updateStatusTip();

    QString m_helpText;
    int m_defaultValue = NoDefault;
    bool m_handleHidden = false;
    Control m_pressedControl = Control::None;
    int m_dragOffset = 0;
    mutable int m_markerPosition = -1;
};
