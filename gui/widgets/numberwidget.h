#pragma once

#include <QWidget>

// A filled circle with a step number in it, marking the steps of a dialog. Its size hint
// is a square that fits the number in the widget's font. GUI thread only.
class NumberWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NumberWidget(unsigned int number, QWidget* parent = nullptr);

    unsigned int number() const { return m_number; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const unsigned int m_number;
};
