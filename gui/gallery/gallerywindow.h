#pragma once

#include <QPointer>
#include <QWidget>

class InformationPopupButton;

class QGridLayout;

// One window with every style class, the standard widgets the style draws, the icons in
// each mode and the kit's widgets.
class GalleryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryWindow(const QString& theme, QWidget* parent = nullptr);

    // Opens the information button's popover, so that a screenshot shows one.
    void openPopover();

private:
    QWidget* buttons();
    QWidget* labelsAndFrames();
    QWidget* inputs();
    QWidget* icons();
    QWidget* kit();

    QPointer<InformationPopupButton> m_informationButton;
};
