#pragma once

#include "enumcombo.h"
#include "quorveldialog.h"
#include "recordingchecks.h"
#include "recordingsettings.h"

#include <QMap>

class ErrorableWidgetFrame;
class InterfaceStateProxyModel;
class MillisecondsInputValidator;
class MillisecondsInputWidget;
class NetworkInterfaceModel;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QuorvelPreferences;
class RecordDialogSpinBox;

// The modal dialog in which a recording is set up: protocol, network interface,
// universes, and when recording starts and stops. Every edit validates the form; Record
// is enabled only while nothing is marked. Created on the stack for one use.
// GUI thread only.
class RecordDialog : public QuorvelDialog
{
    Q_OBJECT
public:
    // The error ids of the two frames: the universes and the protocol in the universe
    // frame, the rest in the condition frame.
    enum ErrorId
    {
        UniversesError = 0,
        StartUniverseError = 1,
        StartComparisonError = 2,
        StopDurationError = 3,
        StopUniverseError = 4,
        StopComparisonError = 5,
        ProtocolError = 6,
        StartChannelError = 7,
        StopChannelError = 8,
    };

    // New recording: starts from the preferences.
    RecordDialog(QuorvelPreferences* preferences, NetworkInterfaceModel* interfaces,
                 QWidget* parent = nullptr);
    // Restart: starts from the open recording's settings; the network still comes from
    // the preferences, and the preferences still receive the result.
    RecordDialog(const RecordingSettings& initial, QuorvelPreferences* preferences,
                 NetworkInterfaceModel* interfaces, QWidget* parent = nullptr);

    // The choices as settings; also stores them as the preferences for the next time.
    // Called after the dialog was accepted.
    RecordingSettings settings();

    QAction* recordAction() const { return m_recordAction; }
    QAction* exitAction() const { return m_exitAction; }
    ErrorableWidgetFrame* universeFrame() const { return m_universeFrame; }
    ErrorableWidgetFrame* conditionFrame() const { return m_conditionFrame; }
    InterfaceStateProxyModel* interfaceStates() const { return m_interfaceStates; }
    // Why each active error is one ("Universes: '1-20' names 20 universes; choose 1 to 16."),
    // as shown beside the fields and by Record.
    QMap<int, QString> errorMessages() const { return m_errorMessages; }

protected:
    bool event(QEvent* event) override;
    void retranslate() override;

private:
    // The widgets of one channel comparison (start or stop).
    struct ChannelFields
    {
        QLineEdit* universe = nullptr;
        RecordDialogSpinBox* channel = nullptr;
        EnumCombo<ChannelValueOperator>* comparison = nullptr;
        RecordDialogSpinBox* value = nullptr;
        QLabel* channelLabel = nullptr;
    };
    // The error ids of one channel comparison's fields.
    struct ChannelErrors
    {
        int universe;
        int channel;
        int comparison;
    };

    void build(NetworkInterfaceModel* interfaces);
    QWidget* buildUniverseFrame();
    QWidget* buildConditionFrame();
    QWidget* buildChannelRow(ChannelFields& fields, QAbstractButton* radio, const ChannelErrors& errors);
    QWidget* buildDurationRow();
    void fill(DmxProtocol protocol, const bitvector& universes, const StartRecordCondition& start,
              const StopRecordCondition& stop);
    void fillChannel(ChannelFields& fields, const AbstractRecordCondition& condition, DmxProtocol protocol);
    void protocolChanged();
    void validate();
    static RecordingChecks::ChannelEntry channelEntry(const ChannelFields& fields);
    // The dialog's words for a problem the engine found, and the field it marks.
    QString problemText(const RecordingChecks::Problem& problem) const;
    static ErrorId errorOf(const RecordingChecks::SettingProblem& found);
    QWidget* fieldOf(ErrorId id) const;
    void setError(int id, const QString& message);
    void showErrors();
    ErrorableWidgetFrame* frameOf(int id) const;
    DmxProtocol protocol() const;
    void readChannel(const ChannelFields& fields, AbstractRecordCondition& condition) const;
    void announceErrors();

    QuorvelPreferences* m_preferences;
    InterfaceStateProxyModel* m_interfaceStates = nullptr;
    MillisecondsInputValidator* m_durationValidator = nullptr;
    QMap<int, QString> m_errorMessages;

    QLabel* m_title = nullptr;
    ErrorableWidgetFrame* m_universeFrame = nullptr;
    ErrorableWidgetFrame* m_conditionFrame = nullptr;
    EnumCombo<DmxProtocol>* m_protocol = nullptr;
    QLabel* m_networkLabel = nullptr;
    QComboBox* m_network = nullptr;
    QLineEdit* m_universes = nullptr;
    QButtonGroup* m_startChoice = nullptr;
    QButtonGroup* m_stopChoice = nullptr;
    ChannelFields m_start;
    ChannelFields m_stop;
    MillisecondsInputWidget* m_duration = nullptr;
    // At the time limit, go on in a new recording (not for a chosen stop time).
    QCheckBox* m_takes = nullptr;
    QLabel* m_durationMeaning = nullptr;
    QLabel* m_universeMessages = nullptr;
    QLabel* m_conditionMessages = nullptr;
    QLabel* m_recordReason = nullptr;
    QAction* m_recordAction = nullptr;
    QAction* m_exitAction = nullptr;
    // While the form is filled, edits are not the user's and check no radio.
    bool m_filling = false;
};
