#pragma once

#include "translatablewidget.h"

#include <QWidget>

#include <memory>

class QStackedWidget;
class QuorvelAppEngine;
class QuorvelPopoverWidgetDelegate;
class RecordingPage;

// The recorder's one top-level window: shows one page at a time (0 welcome, 1 recording,
// 2 timeline) and hands the recording events to the recording page. Commands belong to
// the engine. GUI thread only.
class QuorvelGui : public TranslatableWidget<QWidget>
{
    Q_OBJECT
public:
    explicit QuorvelGui(QuorvelAppEngine* engine);
    ~QuorvelGui() override;

    // Creates the three pages and restores the window's place.
    void buildPages();
    void setPage(int page);
    int currentPage() const;
    QWidget* page(int page) const;
    // Puts widget in place of the page at index (the pages replace their stand-ins);
    // the window takes ownership and deletes the widget it replaces.
    void setPageWidget(int page, QWidget* widget);

    // The open recording's file name (or that it has none) before the program's name; the
    // modified mark follows the recording's unsaved changes.
    void updateWindowTitle();

    // Null until the pages are built.
    RecordingPage* recordingPage() const;

signals:
    // The timeline page was shown with the models set to the open recording.
    void timelinePageShown();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void retranslate() override;

private:
    void raiseTestCrash();

    QuorvelAppEngine* m_engine;
    QStackedWidget* m_pages;
    std::unique_ptr<QuorvelPopoverWidgetDelegate> m_popoverDelegate;
};
