#pragma once

#include <QTimer>
#include <QWidget>

// A circle that lights up when data arrives for a universe and fades out over about two
// seconds without it. GUI thread only.
class UniverseBlobWidget : public QWidget
{
    Q_OBJECT
public:
    // side is the circle's diameter in unscaled pixels.
    explicit UniverseBlobWidget(int side = 75, QWidget* parent = nullptr);

    int opacity() const { return m_opacity; }
    bool isFading() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

public slots:
    // Data arrived: full opacity, fading from the next 250 ms step.
    void pulse();
    // One fade step; public so the fade can be driven without waiting.
    void fade();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_opacity = 0;
};
