#include "gallerywindow.h"

#include "colourswatches.h"
#include "errorablewidgetframe.h"
#include "informationpopupbutton.h"
#include "korrinslider.h"
#include "korrintoolbutton.h"
#include "millisecondsinputvalidator.h"
#include "millisecondsinputwidget.h"
#include "numberwidget.h"
#include "popoverwidget.h"
#include "quorvelicons.h"
#include "semiscrollarea.h"
#include "styleclasses.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, StyleClass styleClass = StyleClass::SectionLabel)
{
    auto* label = new QLabel(text);
    label->setObjectName(styleClassName(styleClass));
    return label;
}

QToolButton* textButton(const QString& text, StyleClass styleClass, bool enabled = true)
{
    auto* button = new QToolButton;
    button->setObjectName(styleClassName(styleClass));
    button->setText(text);
    button->setEnabled(enabled);
    return button;
}

QToolButton* iconButton(const QString& baseName, StyleClass styleClass)
{
    auto* button = new QToolButton;
    button->setObjectName(styleClassName(styleClass));
    button->setAutoRaise(true);
    button->setIcon(quorvelIcon(baseName, {QIcon::Normal, QIcon::Disabled, QIcon::Active}));
    button->setToolTip(baseName);
    button->setAccessibleName(baseName);
    return button;
}

// Every base name the recorder builds icons from, and the folder icon of the welcome page.
QStringList iconNames()
{
    return quorvelIconNames() + QStringList{QStringLiteral("open_project")};
}

} // namespace

GalleryWindow::GalleryWindow(const QString& theme, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("Quorvel gallery (%1)").arg(theme));
    auto* grid = new QGridLayout(this);
    grid->setSpacing(18);
    grid->addWidget(buttons(), 0, 0);
    grid->addWidget(labelsAndFrames(), 0, 1);
    grid->addWidget(inputs(), 1, 0, 1, 2);
    grid->addWidget(kit(), 2, 0, 1, 2);
    grid->addWidget(icons(), 3, 0, 1, 2);
    grid->addWidget(heading(tr("Colour roles")), 4, 0, 1, 2);
    grid->addWidget(new ColourSwatches, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
}

QWidget* GalleryWindow::buttons()
{
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->addWidget(heading(tr("Buttons")), 0, 0, 1, 4);
    layout->addWidget(textButton(tr("Hyperlink"), StyleClass::HyperlinkButton), 1, 0);
    layout->addWidget(textButton(tr("Modal"), StyleClass::ModalButton), 1, 1);
    layout->addWidget(textButton(tr("Accent"), StyleClass::ModalAccentButton), 1, 2);
    layout->addWidget(textButton(tr("Stop"), StyleClass::StopButton), 1, 3);
    layout->addWidget(textButton(tr("Disabled"), StyleClass::ModalButton, false), 2, 1);
    layout->addWidget(textButton(tr("Accent disabled"), StyleClass::ModalAccentButton, false), 2, 2);
    layout->addWidget(textButton(tr("Plain"), StyleClass::None), 2, 3);
    layout->addWidget(iconButton(QStringLiteral("help"), StyleClass::SmallIcon), 3, 0);
    layout->addWidget(iconButton(QStringLiteral("help"), StyleClass::MediumIcon), 3, 1);
    layout->addWidget(iconButton(QStringLiteral("help"), StyleClass::LargeIcon), 3, 2);
    QToolButton* checked = iconButton(QStringLiteral("theme"), StyleClass::LargeIcon);
    checked->setCheckable(true);
    checked->setChecked(true);
    layout->addWidget(checked, 3, 3);
    return box;
}

QWidget* GalleryWindow::labelsAndFrames()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(heading(tr("Section label")));
    layout->addWidget(heading(tr("Sub-section label"), StyleClass::SubSectionLabel));
    layout->addWidget(new QLabel(tr("Plain label in the window text colour")));
    const std::pair<QFrame::Shape, QString> shapes[] = {{QFrame::Box, tr("Box frame")},
                                                        {QFrame::Panel, tr("Panel frame")}};
    for (const auto& [shape, text] : shapes) {
        auto* frame = new QFrame;
        frame->setFrameShape(shape);
        auto* inside = new QVBoxLayout(frame);
        inside->addWidget(new QLabel(text));
        layout->addWidget(frame);
    }
    layout->addStretch();
    return box;
}

QWidget* GalleryWindow::inputs()
{
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->addWidget(heading(tr("Inputs")), 0, 0, 1, 3);
    auto* placeholder = new QLineEdit;
    placeholder->setPlaceholderText(tr("Placeholder text"));
    placeholder->setAccessibleName(tr("Empty line edit"));
    layout->addWidget(placeholder, 1, 0);
    auto* filled = new QLineEdit(tr("Line edit text"));
    filled->setAccessibleName(tr("Line edit"));
    layout->addWidget(filled, 1, 1);
    auto* combo = new QComboBox;
    combo->addItems({tr("Art-Net"), tr("sACN")});
    combo->setAccessibleName(tr("Protocol"));
    layout->addWidget(combo, 1, 2);
    auto* spin = new QSpinBox;
    spin->setRange(0, 512);
    spin->setValue(42);
    spin->setAccessibleName(tr("Channel"));
    layout->addWidget(spin, 2, 0);
    auto* on = new QRadioButton(tr("Checked"));
    on->setChecked(true);
    layout->addWidget(on, 2, 1);
    layout->addWidget(new QRadioButton(tr("Unchecked")), 2, 2);
    auto* edit = new QTextEdit(tr("Text edit"));
    edit->setFixedHeight(60);
    edit->setAccessibleName(tr("Text edit"));
    layout->addWidget(edit, 3, 0);
    auto* browser = new QTextBrowser;
    browser->setHtml(tr("Text browser with a <a href=\"#\">link</a>"));
    browser->setFixedHeight(60);
    browser->setAccessibleName(tr("Text browser"));
    layout->addWidget(browser, 3, 1);
    auto* vertical = new QScrollBar(Qt::Vertical);
    vertical->setRange(0, 100);
    vertical->setPageStep(40);
    vertical->setValue(30);
    vertical->setFixedHeight(60);
    layout->addWidget(vertical, 3, 2, Qt::AlignLeft);
    auto* horizontal = new QScrollBar(Qt::Horizontal);
    horizontal->setRange(0, 100);
    horizontal->setPageStep(20);
    horizontal->setValue(60);
    layout->addWidget(horizontal, 4, 0, 1, 3);
    return box;
}

QWidget* GalleryWindow::icons()
{
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->addWidget(heading(tr("Icons: normal, hover, disabled")), 0, 0, 1, 10);
    const QList<QIcon::Mode> modes = {QIcon::Normal, QIcon::Active, QIcon::Disabled};
    const int perRow = 5;
    int index = 0;
    for (const QString& name : iconNames()) {
        const QIcon icon = quorvelIcon(name, modes);
        auto* cell = new QWidget;
        auto* row = new QHBoxLayout(cell);
        row->setContentsMargins(0, 0, 0, 0);
        for (const QIcon::Mode mode : modes) {
            auto* picture = new QLabel;
            picture->setPixmap(icon.pixmap(24, 24, mode));
            row->addWidget(picture);
        }
        auto* text = new QLabel(name);
        text->setObjectName(styleClassName(StyleClass::SubSectionLabel));
        row->addWidget(text);
        row->addStretch();
        layout->addWidget(cell, 1 + index / perRow, index % perRow);
        ++index;
    }
    auto* logo = new QLabel;
    logo->setPixmap(QIcon(QStringLiteral("tvrn:/icons/logo.svg")).pixmap(QSize(240, 72)));
    logo->setAccessibleName(tr("Logo"));
    auto* application = new QLabel;
    application->setPixmap(QIcon(QStringLiteral("tvrn:/icons/quorvel.svg")).pixmap(QSize(64, 64)));
    application->setAccessibleName(tr("Application icon"));
    auto* open = new QLabel;
    open->setPixmap(QPixmap(QStringLiteral("tvrn:/icons/32x32/open_project.png")));
    const int last = 2 + (index - 1) / perRow;
    layout->addWidget(logo, last, 0, 1, 2);
    layout->addWidget(application, last, 2);
    layout->addWidget(open, last, 3);
    return box;
}

QWidget* GalleryWindow::kit()
{
    auto* box = new QWidget;
    auto* layout = new QGridLayout(box);
    layout->addWidget(heading(tr("Widget kit")), 0, 0, 1, 7);

    layout->addWidget(new NumberWidget(1), 1, 0);
    layout->addWidget(new NumberWidget(2), 1, 1);
    auto* information = new InformationPopupButton;
    information->setText(tr("An information text shown in a popover."));
    layout->addWidget(information, 1, 2);
    m_informationButton = information;
    auto* action = new QAction(quorvelIcon(QStringLiteral("zoom_to_fit"), {QIcon::Normal, QIcon::Disabled}),
                               tr("Reset zoom"), this);
    action->setToolTip(tr("Reset zoom"));
    auto* toolButton = new KorrinToolButton;
    toolButton->setObjectName(styleClassName(StyleClass::MediumIcon));
    toolButton->setAutoRaise(true);
    toolButton->setDefaultAction(action);
    layout->addWidget(toolButton, 1, 3);

    auto* validator = new MillisecondsInputValidator(this);
    validator->setConversions({std::make_shared<HourMinuteSecondTextConversion>(),
                               std::make_shared<TimecodeTextConversion>(2, 25, false, false, false)});
    auto* time = new MillisecondsInputWidget;
    time->setValidator(validator);
    time->setPlaceholderText(tr("Duration"));
    time->setTime(std::chrono::milliseconds(83500));
    time->lineEdit()->setAccessibleName(tr("Duration"));
    layout->addWidget(time, 1, 6);

    auto* slider = new KorrinSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setDefaultValue(50);
    slider->setValue(30);
    slider->setHelpText(tr("Adjust playback rate"));
    slider->setAccessibleName(tr("Rate"));
    layout->addWidget(slider, 1, 4, 1, 2);

    auto* errors = new ErrorableWidgetFrame;
    errors->setFrameShape(QFrame::Panel);
    auto* errorLayout = new QHBoxLayout(errors);
    auto* wrong = new QLineEdit(tr("70000"));
    wrong->setAccessibleName(tr("Universe"));
    auto* right = new QLineEdit(tr("1"));
    right->setAccessibleName(tr("Channel"));
    errorLayout->addWidget(wrong);
    errorLayout->addWidget(right);
    errors->registerWidgets(1, {wrong});
    errors->setError(1, ErrorState::Active);
    layout->addWidget(errors, 2, 0, 1, 5);

    auto* scrollArea = new SemiScrollArea(Qt::Vertical);
    scrollArea->setObjectName(styleClassName(StyleClass::TransparentSemiScrollArea));
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    for (int row = 1; row <= 8; ++row)
        contentLayout->addWidget(new QLabel(tr("Scrolled row %1").arg(row)));
    scrollArea->setWidget(content);
    scrollArea->setFixedHeight(70);
    scrollArea->setAccessibleName(tr("Semi scroll area"));
    layout->addWidget(scrollArea, 2, 5, 1, 2);
    layout->setColumnStretch(4, 1);
    layout->setColumnStretch(5, 1);
    return box;
}

void GalleryWindow::openPopover()
{
    if (m_informationButton)
        m_informationButton->button()->click();
}
