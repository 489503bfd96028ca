#pragma once

#include <QWidget>

class QGridLayout;

// One window with every style class, the standard widgets the style draws, the icons in
// each mode and the kit's widgets.
class GalleryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryWindow(const QString& theme, QWidget* parent = nullptr);

private:
    QWidget* buttons();
    QWidget* labelsAndFrames();
    QWidget* inputs();
    QWidget* icons();
    QWidget* kit();
};
