#pragma once

#include "quorveldialog.h"

class NetworkDetailsPanel;
class QAction;
class QHBoxLayout;
class QLabel;
class QTextEdit;
struct RecordingMetadata;

// Shows a recording's metadata and lets the user edit its description. The caller reads
// description() after the dialog was accepted; the record itself is never changed here.
// GUI thread only.
class MetaDataWidget : public QuorvelDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        // The Metadata command: Save waits for the first edit.
        Editing,
        // Before a recording without a description is saved: Save is enabled at once.
        Saving,
    };

    MetaDataWidget(Mode mode, const RecordingMetadata& metadata, QWidget* parent = nullptr);

    QString description() const;
    QAction* saveAction() const { return m_saveAction; }
    QAction* cancelAction() const { return m_cancelAction; }
    // The recording's network statistics; null when the metadata has none.
    NetworkDetailsPanel* networkDetails() const { return m_network; }

    // The frame-rate text: two decimals directly followed by "Hz".
    static QString frameRateText(double framesPerSecond);

protected:
    void paintEvent(QPaintEvent* event) override;
    void retranslate() override;

private:
    QAction* m_saveAction;
    QLabel* m_title;
    QHBoxLayout* m_titleRow = nullptr;
    QTextEdit* m_description;
    QLabel* m_time;
    QLabel* m_source;
    QLabel* m_frameRate;
    QLabel* m_descriptionLabel;
    QLabel* m_timeLabel;
    QLabel* m_sourceLabel;
    QLabel* m_frameRateLabel;
    QLabel* m_meanRate;
    QLabel* m_meanRateLabel;
    QLabel* m_networkTitle = nullptr;
    NetworkDetailsPanel* m_network = nullptr;
    bool m_untrimmed = false;
    QAction* m_cancelAction;
};
