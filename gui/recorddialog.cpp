#include "recorddialog.h"

#include "errorablewidgetframe.h"
#include "informationpopupbutton.h"
#include "interfacestateproxymodel.h"
#include "korrintoolbutton.h"
#include "millisecondsinputvalidator.h"
#include "millisecondsinputwidget.h"
#include "networkinterfacemodel.h"
#include "numberwidget.h"
#include "quorvelfonts.h"
#include "quorvelpreferences.h"
#include "recorddialogspinbox.h"
#include "timetextconversion.h"
#include "universenumbers.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

constexpr int kImmediately = int(ConditionType::Immediately);
constexpr int kUserStop = int(ConditionType::WaitingUserStop);
constexpr int kChannelValue = int(ConditionType::ChannelValue);
constexpr int kAfterTime = int(ConditionType::AfterTime);

QLabel* sectionLabel()
{
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("sectionLabel"));
    label->setFont(quorvelFont(FontWeight::Light, 4));
    return label;
}

// Where a frame says why its marked fields are refused; hidden while there is nothing to say.
QLabel* messageLabel()
{
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

} // namespace

RecordDialog::RecordDialog(QuorvelPreferences* preferences, NetworkInterfaceModel* interfaces,
                           QWidget* parent)
    : QuorvelDialog(parent), m_preferences(preferences)
{
    build(interfaces);
    bitvector universes(kUniverseCount);
    for (int index : preferences->universeNumbers()) {
        if (index >= 0 && index < kUniverseCount)
            universes.set(index);
    }
    fill(preferences->protocol(), universes, preferences->startCondition(), preferences->stopCondition());
}

RecordDialog::RecordDialog(const RecordingSettings& initial, QuorvelPreferences* preferences,
                           NetworkInterfaceModel* interfaces, QWidget* parent)
    : QuorvelDialog(parent), m_preferences(preferences)
{
    build(interfaces);
    fill(initial.protocol, initial.universes, initial.startCondition, initial.stopCondition);
    m_takes->setChecked(initial.takes == TakeMode::Consecutive);
}

void RecordDialog::build(NetworkInterfaceModel* interfaces)
{
    m_durationValidator = new MillisecondsInputValidator(this);
    m_durationValidator->setConversions(dialogDurationConversions());

    m_recordAction = new QAction(this);
    m_recordAction->setObjectName(QStringLiteral("modalAccentButton"));
    m_recordAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(m_recordAction, &QAction::triggered, this, &QDialog::accept);
    m_exitAction = new QAction(this);
    m_exitAction->setObjectName(QStringLiteral("modalButton"));
    m_exitAction->setShortcut(QKeySequence::Cancel);
    connect(m_exitAction, &QAction::triggered, this, &QDialog::reject);
    addAction(m_recordAction);
    addAction(m_exitAction);

    m_title = new QLabel;
    m_title->setFont(quorvelFont(FontWeight::Light, 5));
    m_title->setAlignment(Qt::AlignCenter);

    auto* steps = new QGridLayout;
    steps->setRowStretch(0, 1);
    steps->addWidget(new NumberWidget(1), 1, 0, Qt::AlignTop);
    steps->addWidget(buildUniverseFrame(), 1, 1);
    steps->setRowStretch(2, 1);
    steps->addWidget(new NumberWidget(2), 3, 0, Qt::AlignTop);
    steps->addWidget(buildConditionFrame(), 3, 1);
    steps->setRowStretch(4, 1);
    steps->setColumnStretch(1, 1);

    auto* exit = new KorrinToolButton;
    exit->setObjectName(QStringLiteral("modalButton"));
    exit->setDefaultAction(m_exitAction);
    auto* record = new KorrinToolButton;
    record->setObjectName(QStringLiteral("modalAccentButton"));
    record->setDefaultAction(m_recordAction);
    // Says why Record is off, next to it.
    m_recordReason = messageLabel();
    m_recordReason->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exit);
    buttons->addWidget(m_recordReason, 1);
    buttons->addWidget(record);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 20);
    layout->addWidget(m_title);
    layout->addLayout(steps, 1);
    layout->addLayout(buttons);

    m_interfaceStates = new InterfaceStateProxyModel(this);
    m_interfaceStates->setSourceModel(interfaces);
    const QModelIndex preferred = interfaces->refresh(MacAddress::fromUInt64(m_preferences->interfaceMac()));
    m_network->setModel(m_interfaceStates);
    m_network->setCurrentIndex(preferred.isValid() ? preferred.row() : 0);
    m_universes->setMinimumWidth(m_network->sizeHint().width());

    connect(m_protocol, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RecordDialog::protocolChanged);
    connect(m_universes, &QLineEdit::textChanged, this, &RecordDialog::validate);
    connect(m_startChoice, qOverload<int, bool>(&QButtonGroup::idToggled), this, &RecordDialog::validate);
    connect(m_stopChoice, qOverload<int, bool>(&QButtonGroup::idToggled), this, &RecordDialog::validate);
    connect(m_duration->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_durationMeaning->setText(m_durationValidator->meaning(text));
        validate();
    });
    connect(m_duration->lineEdit(), &QLineEdit::textEdited, this,
            [this] { m_stopChoice->button(kAfterTime)->setChecked(true); });
}

QWidget* RecordDialog::buildUniverseFrame()
{
    m_universeFrame = new ErrorableWidgetFrame;
    auto* title = sectionLabel();
    auto* protocolLabel = new QLabel;
    m_protocol = new EnumCombo<DmxProtocol>;
    m_networkLabel = new QLabel;
    m_network = new QComboBox;
    // Long interface names and their state must stay readable.
    m_network->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* universesLabel = new QLabel;
    // No validator: a refused keystroke would leave another valid list (64000 as 6400);
    // what is typed stays, and validation says what is wrong with it.
    m_universes = new QLineEdit;
    m_universes->setMaxLength(1000);
    m_universeMessages = messageLabel();
    for (QWidget* w : {static_cast<QWidget*>(m_networkLabel), static_cast<QWidget*>(m_network)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    m_protocol->addValue(QString(), DmxProtocol::ArtNet);
    m_protocol->addValue(QString(), DmxProtocol::Sacn);
    protocolLabel->setBuddy(m_protocol);
    m_networkLabel->setBuddy(m_network);
    universesLabel->setBuddy(m_universes);

    auto* layout = new QGridLayout(m_universeFrame);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(title, 0, 0, 1, 2);
    layout->addWidget(protocolLabel, 1, 0);
    layout->addWidget(m_protocol, 1, 1, Qt::AlignLeft);
    layout->addWidget(m_networkLabel, 2, 0);
    layout->addWidget(m_network, 2, 1, Qt::AlignLeft);
    layout->addWidget(universesLabel, 3, 0, 1, 2);
    layout->addWidget(m_universes, 4, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(m_universeMessages, 5, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    m_universeFrame->registerWidgets(UniversesError, {m_universes});
    m_universeFrame->registerWidgets(ProtocolError, {m_protocol});

    addTranslation([=] {
        title->setText(tr("Universe"));
        protocolLabel->setText(tr("Protocol"));
        m_protocol->setItemText(0, tr("Art-Net"));
        m_protocol->setItemText(1, tr("sACN"));
        m_protocol->setAccessibleName(tr("Protocol"));
        m_networkLabel->setText(tr("Network"));
        m_network->setAccessibleName(tr("Network"));
        universesLabel->setText(tr("Which universes do you want to record?"));
        m_universes->setAccessibleName(tr("Universes"));
        m_universes->setPlaceholderText(tr("e.g. 1-4, 8, 10"));
        m_universeFrame->setAccessibleName(tr("Universe"));
    });
    return m_universeFrame;
}

QWidget* RecordDialog::buildChannelRow(ChannelFields& fields, QAbstractButton* radio,
                                       const ChannelErrors& errors)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    fields.universe = new QLineEdit;
    fields.universe->setMaxLength(16);
    fields.channelLabel = new QLabel;
    fields.channel = new RecordDialogSpinBox(1, kDmxChannels, 4);
    fields.comparison = new EnumCombo<ChannelValueOperator>;
    fields.comparison->addValue(QStringLiteral("="), ChannelValueOperator::EqualTo);
    fields.comparison->addValue(QStringLiteral(">"), ChannelValueOperator::GreaterThan);
    fields.comparison->addValue(QStringLiteral("<"), ChannelValueOperator::LessThan);
    fields.value = new RecordDialogSpinBox(0, 255, 3);
    fields.channelLabel->setBuddy(fields.channel);
    layout->addWidget(fields.universe);
    layout->addWidget(fields.channelLabel);
    layout->addWidget(fields.channel);
    layout->addWidget(fields.comparison);
    layout->addWidget(fields.value);
    layout->addStretch(1);
    m_conditionFrame->registerWidgets(errors.universe, {fields.universe});
    m_conditionFrame->registerWidgets(errors.channel, {fields.channel});
    m_conditionFrame->registerWidgets(errors.comparison, {fields.comparison, fields.value});

    // An edit of the comparison means the user wants it.
    const auto choose = [this, radio] {
        if (!m_filling)
            radio->setChecked(true);
        validate();
    };
    connect(fields.universe, &QLineEdit::textEdited, this, choose);
    connect(fields.universe, &QLineEdit::textChanged, this, &RecordDialog::validate);
    connect(fields.channel, qOverload<int>(&QSpinBox::valueChanged), this, choose);
    connect(fields.channel, &QSpinBox::textChanged, this, &RecordDialog::validate);
    connect(fields.comparison, qOverload<int>(&QComboBox::activated), this, choose);
    connect(fields.comparison, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RecordDialog::validate);
    connect(fields.value, qOverload<int>(&QSpinBox::valueChanged), this, choose);
    connect(fields.value, &QSpinBox::textChanged, this, &RecordDialog::validate);
    return row;
}

QWidget* RecordDialog::buildDurationRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_duration = new MillisecondsInputWidget;
    m_duration->setValidator(m_durationValidator);
    // Shows how the text reads as it is typed: 130 is 1 min 30 s, not 130 s.
    m_durationMeaning = new QLabel;
    m_durationMeaning->setObjectName(QStringLiteral("durationMeaning"));
    m_durationMeaning->setTextFormat(Qt::PlainText);
    layout->addWidget(m_duration);
    layout->addWidget(m_durationMeaning);
    layout->addStretch(1);
    m_conditionFrame->registerWidgets(StopDurationError, {m_duration});
    return row;
}

QWidget* RecordDialog::buildConditionFrame()
{
    m_conditionFrame = new ErrorableWidgetFrame;
    auto* title = sectionLabel();
    auto* startLabel = new QLabel;
    auto* stopLabel = new QLabel;
    auto* immediately = new QRadioButton;
    auto* startChannel = new QRadioButton;
    auto* userStop = new QRadioButton;
    auto* afterTime = new QRadioButton;
    auto* stopChannel = new QRadioButton;
    m_startChoice = new QButtonGroup(this);
    m_startChoice->addButton(immediately, kImmediately);
    m_startChoice->addButton(startChannel, kChannelValue);
    m_stopChoice = new QButtonGroup(this);
    m_stopChoice->addButton(userStop, kUserStop);
    m_stopChoice->addButton(afterTime, kAfterTime);
    m_stopChoice->addButton(stopChannel, kChannelValue);
    immediately->setChecked(true);
    userStop->setChecked(true);
    auto* immediatelyInfo = new InformationPopupButton;
    auto* startChannelInfo = new InformationPopupButton;
    auto* stopChannelInfo = new InformationPopupButton;
    m_conditionMessages = messageLabel();

    auto* layout = new QGridLayout(m_conditionFrame);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(title, 0, 0, 1, 3);
    layout->addWidget(startLabel, 1, 0, 1, 3);
    layout->addWidget(immediately, 2, 0);
    layout->addWidget(immediatelyInfo, 2, 2, Qt::AlignLeft);
    layout->addWidget(startChannel, 3, 0);
    layout->addWidget(
        buildChannelRow(m_start, startChannel, {StartUniverseError, StartChannelError, StartComparisonError}),
        3, 1);
    layout->addWidget(startChannelInfo, 3, 2, Qt::AlignLeft);
    layout->setRowMinimumHeight(4, 10);
    layout->addWidget(stopLabel, 5, 0, 1, 3);
    layout->addWidget(userStop, 6, 0);
    layout->addWidget(afterTime, 7, 0);
    layout->addWidget(buildDurationRow(), 7, 1);
    layout->addWidget(stopChannel, 8, 0);
    layout->addWidget(
        buildChannelRow(m_stop, stopChannel, {StopUniverseError, StopChannelError, StopComparisonError}), 8,
        1);
    layout->addWidget(stopChannelInfo, 8, 2, Qt::AlignLeft);
    // Beside the first stop choice, in the room the channel rows leave: the dialog keeps its size.
    m_takes = new QCheckBox;
    layout->addWidget(m_takes, 6, 1, 1, 2);
    layout->addWidget(m_conditionMessages, 9, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    addTranslation([=] {
        title->setText(tr("Recording"));
        m_conditionFrame->setAccessibleName(tr("Recording"));
        startLabel->setText(tr("Choose when to start the recording"));
        stopLabel->setText(tr("Choose when to stop the recording"));
        immediately->setText(tr("Immediately"));
        startChannel->setText(tr("When universe"));
        userStop->setText(tr("When stop is pressed"));
        afterTime->setText(tr("After elapsed time"));
        stopChannel->setText(tr("When universe"));
        m_takes->setText(tr("Continue in a new recording"));
        m_takes->setToolTip(tr("At the 30-minute limit the recording is saved to the documents folder and a "
                               "new one starts at once, without losing a frame."));
        m_takes->setAccessibleName(m_takes->text());
        immediately->setAccessibleName(immediately->text());
        userStop->setAccessibleName(userStop->text());
        afterTime->setAccessibleName(afterTime->text());
        startChannel->setAccessibleName(tr("Start when universe"));
        stopChannel->setAccessibleName(tr("Stop when universe"));
        immediatelyInfo->setText(
            tr("This option will start recording data on a given universe as soon as data is available."));
        startChannelInfo->setText(
            tr("This option will start recording as soon as the specified channel's DMX "
               "value (0-255) satisfies the condition."));
        stopChannelInfo->setText(tr("This option will stop recording as soon as the specified channel's DMX "
                                    "value (0-255) satisfies the condition."));
        m_duration->setPlaceholderText(tr("e.g. 3m30s"));
        m_duration->lineEdit()->setAccessibleName(tr("Stop after"));
        for (ChannelFields* fields : {&m_start, &m_stop}) {
            const bool start = fields == &m_start;
            fields->universe->setPlaceholderText(tr("e.g. 1"));
            fields->channelLabel->setText(tr("Channel"));
            fields->universe->setAccessibleName(start ? tr("Start universe") : tr("Stop universe"));
            fields->channel->setAccessibleName(start ? tr("Start channel") : tr("Stop channel"));
            fields->comparison->setAccessibleName(start ? tr("Start comparison") : tr("Stop comparison"));
            fields->value->setAccessibleName(start ? tr("Start value") : tr("Stop value"));
        }
    });
    return m_conditionFrame;
}

bool RecordDialog::event(QEvent* event)
{
    // The dialog is made to be filled in from the keyboard: its first field shows the focus
    // from the start, not only after a first Tab. The window's mark of a keyboard focus
    // change does not survive its showing, so it is set when the window is activated.
    const bool handled = QuorvelDialog::event(event);
    if (event->type() == QEvent::WindowActivate && !testAttribute(Qt::WA_KeyboardFocusChange)) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focus = focusWidget())
            focus->update();
    }
    return handled;
}

void RecordDialog::retranslate()
{
    QuorvelDialog::retranslate();
    setWindowTitle(tr("New Recording"));
    m_title->setText(tr("New Recording"));
    m_recordAction->setText(tr("Record"));
    m_recordAction->setToolTip(tr("Start recording"));
    m_exitAction->setText(tr("Exit"));
    m_exitAction->setToolTip(tr("Exit new recording"));
    // The reasons are texts too.
    validate();
}

void RecordDialog::fill(DmxProtocol protocol, const bitvector& universes, const StartRecordCondition& start,
                        const StopRecordCondition& stop)
{
    m_filling = true;
    {
        const QSignalBlocker blocker(m_protocol);
        m_protocol->setValue(protocol);
    }
    protocolChanged();
    m_universes->setText(UniverseNumbers::formatList(universes, protocol));

    const int startType = int(start.kind()) == kChannelValue ? kChannelValue : kImmediately;
    m_startChoice->button(startType)->setChecked(true);
    if (startType == kChannelValue)
        fillChannel(m_start, start, protocol);

    QAbstractButton* stopButton = m_stopChoice->button(int(stop.kind()));
    (stopButton ? stopButton : m_stopChoice->button(kUserStop))->setChecked(true);
    if (stop.kind() == ConditionType::ChannelValue)
        fillChannel(m_stop, stop, protocol);
    else if (stop.kind() == ConditionType::AfterTime)
        m_duration->setTime(std::chrono::milliseconds(stop.duration()));
    m_filling = false;
    validate();
}

void RecordDialog::fillChannel(ChannelFields& fields, const AbstractRecordCondition& condition,
                               DmxProtocol protocol)
{
    fields.universe->setText(UniverseNumbers::shownNumber(condition.triggerUniverse(), protocol));
    fields.channel->setValue(condition.triggerChannel() + 1);
    fields.comparison->setValue(condition.valueOperator());
    fields.value->setValue(condition.triggerValue());
}

DmxProtocol RecordDialog::protocol() const
{
    // Nothing chosen reads as None.
    return m_protocol->value();
}

void RecordDialog::protocolChanged()
{
    const DmxProtocol code = protocol();
    m_networkLabel->setVisible(code != DmxProtocol::Random);
    m_network->setVisible(code != DmxProtocol::Random);
    if (code == DmxProtocol::ArtNet || code == DmxProtocol::Sacn) {
        // Numbers that the new protocol also has stay; the rest would mean other universes.
        const auto keepIfValid = [code](QLineEdit* edit, UniverseNumbers::Form form) {
            if (!UniverseNumbers::expression(code, form).match(edit->text().trimmed()).hasMatch())
                edit->clear();
        };
        keepIfValid(m_universes, UniverseNumbers::Form::List);
        keepIfValid(m_start.universe, UniverseNumbers::Form::Single);
        keepIfValid(m_stop.universe, UniverseNumbers::Form::Single);
    }
    validate();
}

ErrorableWidgetFrame* RecordDialog::frameOf(int id) const
{
    return id == UniversesError || id == ProtocolError ? m_universeFrame : m_conditionFrame;
}

void RecordDialog::setError(int id, const QString& message)
{
    if (message.isEmpty())
        m_errorMessages.remove(id);
    else
        m_errorMessages.insert(id, message);
}

QString RecordDialog::problemText(const RecordingChecks::Problem& problem) const
{
    using Kind = RecordingChecks::ProblemKind;
    switch (problem.kind) {
    case Kind::NoProtocol:
        return tr("Choose Art-Net or sACN.");
    case Kind::NotUniverseList:
        if (problem.text.trimmed().isEmpty())
            return tr("Type 1 to 16 universes, such as 1-4, 8, 10.");
        return tr("'%1' is not a list of %2 such as 1-4, 8, 10.")
            .arg(problem.text, UniverseNumbers::rangeText(protocol()));
    case Kind::UniverseCount:
        return tr("'%1' names %2 universes; choose 1 to 16.").arg(problem.text).arg(problem.number);
    case Kind::NotUniverse:
        return tr("The universe must be one of the %1.").arg(UniverseNumbers::rangeText(protocol()));
    case Kind::ChannelRange:
        return tr("The channel must be 1 to 512.");
    case Kind::ValueRange:
        return tr("The value must be 0 to 255.");
    case Kind::NeverGreater:
        return tr("No channel value is greater than 255.");
    case Kind::NeverLess:
        return tr("No channel value is less than 0.");
    case Kind::NoDuration:
        return tr("Type a time such as 3m30s.");
    case Kind::DurationRange:
        return tr("The time must be more than 0 and at most 30 minutes.");
    }
    return QString();
}

RecordDialog::ErrorId RecordDialog::errorOf(const RecordingChecks::SettingProblem& found)
{
    using Kind = RecordingChecks::ProblemKind;
    using Setting = RecordingChecks::Setting;
    const bool start = found.setting == Setting::StartCondition;
    switch (found.problem.kind) {
    case Kind::NoProtocol:
        return ProtocolError;
    case Kind::NotUniverseList:
    case Kind::UniverseCount:
        return UniversesError;
    case Kind::NotUniverse:
        return start ? StartUniverseError : StopUniverseError;
    case Kind::ChannelRange:
        return start ? StartChannelError : StopChannelError;
    case Kind::ValueRange:
    case Kind::NeverGreater:
    case Kind::NeverLess:
        return start ? StartComparisonError : StopComparisonError;
    case Kind::NoDuration:
    case Kind::DurationRange:
        break;
    }
    return StopDurationError;
}

QWidget* RecordDialog::fieldOf(ErrorId id) const
{
    switch (id) {
    case ProtocolError:
        return m_protocol;
    case UniversesError:
        return m_universes;
    case StartUniverseError:
        return m_start.universe;
    case StartChannelError:
        return m_start.channel;
    case StartComparisonError:
        return m_start.value;
    case StopDurationError:
        return m_duration->lineEdit();
    case StopUniverseError:
        return m_stop.universe;
    case StopChannelError:
        return m_stop.channel;
    case StopComparisonError:
        return m_stop.value;
    }
    return nullptr;
}

RecordingChecks::ChannelEntry RecordDialog::channelEntry(const ChannelFields& fields)
{
    return {fields.universe->text(), fields.channel->value(), fields.comparison->value(),
            fields.value->value()};
}

void RecordDialog::validate()
{
    if (m_filling || !m_recordAction)
        return;
    RecordingChecks::SettingsEntry entry;
    entry.protocol = protocol();
    entry.universes = m_universes->text();
    entry.start = ConditionType(m_startChoice->checkedId());
    entry.startChannel = channelEntry(m_start);
    entry.stop = ConditionType(m_stopChoice->checkedId());
    entry.stopChannel = channelEntry(m_stop);
    const QString durationText = m_duration->lineEdit()->text();
    if (!durationText.isEmpty())
        entry.duration = parseDialogDuration(durationText);
    m_takes->setEnabled(entry.stop != ConditionType::AfterTime);

    m_errorMessages.clear();
    for (const RecordingChecks::SettingProblem& found : RecordingChecks::check(entry)) {
        const ErrorId id = errorOf(found);
        // The first problem of a field is the one to mend first.
        if (!m_errorMessages.contains(id))
            setError(id, tr("%1: %2").arg(fieldOf(id)->accessibleName(), problemText(found.problem)));
    }
    showErrors();
}

void RecordDialog::showErrors()
{
    for (int id = UniversesError; id <= StopChannelError; ++id)
        frameOf(id)->setError(id, m_errorMessages.contains(id) ? ErrorState::Active : ErrorState::Inactive);
    QStringList universeMessages;
    QStringList conditionMessages;
    for (auto it = m_errorMessages.cbegin(); it != m_errorMessages.cend(); ++it)
        (frameOf(it.key()) == m_universeFrame ? universeMessages : conditionMessages).append(it.value());
    m_universeMessages->setText(universeMessages.join(QLatin1Char('\n')));
    m_universeMessages->setVisible(!universeMessages.isEmpty());
    m_conditionMessages->setText(conditionMessages.join(QLatin1Char('\n')));
    m_conditionMessages->setVisible(!conditionMessages.isEmpty());

    // Record says why it is off: the first reason, top to bottom.
    const bool clean = m_errorMessages.isEmpty();
    const QString first = clean                         ? QString()
                          : !universeMessages.isEmpty() ? universeMessages.constFirst()
                                                        : conditionMessages.constFirst();
    m_recordAction->setEnabled(clean);
    m_recordAction->setToolTip(clean ? tr("Start recording") : tr("Cannot record. %1").arg(first));
    m_recordReason->setText(first);
    m_recordReason->setVisible(!clean);
    m_universeFrame->update();
    m_conditionFrame->update();
    announceErrors();
    // Wrapped messages need more height at the dialog's width than its minimum size
    // tells; the dialog grows for them (never shrinks, so it does not jump while typing).
    if (isVisible() && layout()) {
        layout()->activate();
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

void RecordDialog::announceErrors()
{
    // Screen readers cannot see the red outlines: each frame names its invalid fields, and
    // each field says why.
    for (ErrorableWidgetFrame* frame : {m_universeFrame, m_conditionFrame}) {
        if (!frame)
            continue;
        QStringList names;
        for (QWidget* field : frame->findChildren<QWidget*>()) {
            if (field->accessibleName().isEmpty())
                continue;
            // The time input registers its wrapper; the named field is the line edit in it.
            std::optional<int> error = frame->errorOf(field);
            if (!error && field->parentWidget())
                error = frame->errorOf(field->parentWidget());
            if (!error)
                continue;
            const QString message = frame->isErrorActive(*error) ? m_errorMessages.value(*error) : QString();
            field->setAccessibleDescription(message);
            field->setToolTip(message);
            if (!message.isEmpty())
                names.append(field->accessibleName());
        }
        frame->setAccessibleDescription(
            names.isEmpty() ? QString() : tr("Not valid: %1").arg(names.join(QStringLiteral(", "))));
    }
}

void RecordDialog::readChannel(const ChannelFields& fields, AbstractRecordCondition& condition) const
{
    condition.setChannelValue(UniverseNumbers::parseSingle(fields.universe->text(), protocol()),
                              quint16(fields.channel->value() - 1), quint8(fields.value->value()),
                              fields.comparison->value());
}

RecordingSettings RecordDialog::settings()
{
    RecordingSettings settings;
    settings.protocol = protocol();
    settings.interfaceIndex = m_network->currentData(NetworkInterfaceModel::InterfaceIndexRole).toInt();
    settings.universes = UniverseNumbers::parseList(m_universes->text(), settings.protocol);
    if (m_startChoice->checkedId() == kChannelValue)
        readChannel(m_start, settings.startCondition);
    else
        settings.startCondition.setImmediately();
    switch (m_stopChoice->checkedId()) {
    case kChannelValue:
        readChannel(m_stop, settings.stopCondition);
        break;
    case kAfterTime:
        settings.stopCondition.setAfterTime(parseDialogDuration(m_duration->lineEdit()->text())
                                                .value_or(std::chrono::milliseconds(0))
                                                .count());
        break;
    default:
        settings.stopCondition.setWaitingUserStop();
        break;
    }
    settings.takes = m_takes->isEnabled() && m_takes->isChecked() ? TakeMode::Consecutive : TakeMode::Single;

    const MacAddress mac = m_network->currentData(NetworkInterfaceModel::MacRole).value<MacAddress>();
    QList<int> indexes;
    for (int u = settings.universes.findFirst(); u != bitvector::npos; u = settings.universes.findNext(u))
        indexes.append(u);
    m_preferences->setValue(QuorvelPreferences::InterfaceMac, QVariant::fromValue(mac.toUInt64()));
    m_preferences->setProtocol(settings.protocol);
    m_preferences->setValue(QuorvelPreferences::UniverseNumbers, QVariant::fromValue(indexes));
    m_preferences->setValue(QuorvelPreferences::StartCondition, QVariant::fromValue(settings.startCondition));
    m_preferences->setValue(QuorvelPreferences::StopCondition, QVariant::fromValue(settings.stopCondition));
    return settings;
}
