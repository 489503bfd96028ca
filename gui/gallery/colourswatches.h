#pragma once

#include <QWidget>

// The colour roles of the installed style as labelled swatches.
class ColourSwatches : public QWidget
{
    Q_OBJECT
public:
    explicit ColourSwatches(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize swatchSize() const;
};
