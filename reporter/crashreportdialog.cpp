#include "crashreportdialog.h"

#include "nerritstyle.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const QString enableReportsKey = QStringLiteral("EnableReports");
const QString emailAddressKey = QStringLiteral("CrashReportEmailAddress");
const QString supportContactKey = QStringLiteral("SupportContact");

template <typename T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

CrashReportDialog::CrashReportDialog(const QString& productName, const QString& makerName,
                                     MailDelivery delivery, const ReporterSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_productName(productName), m_makerName(makerName),
      m_delivery(delivery), m_infoLabel(named(new QLabel(this), "infoLabel")),
      m_label(named(new QLabel(this), "label")),
      m_enableReportGroupBox(named(new QGroupBox(this), "enableReportGroupBox")),
      m_info2Label(named(new QLabel(m_enableReportGroupBox), "info2Label")),
      m_commentEdit(named(new QPlainTextEdit(m_enableReportGroupBox), "commentEdit")),
      m_saveProjectCheckBox(named(new QCheckBox(m_enableReportGroupBox), "saveProjectCheckBox")),
      m_fileSizeWarningLabel(named(new QLabel(m_enableReportGroupBox), "fileSizeWarningLabel")),
      m_allowContactCheckBox(named(new QCheckBox(m_enableReportGroupBox), "allowContactCheckBox")),
      m_emailAddressLabel(named(new QLabel(m_enableReportGroupBox), "emailAddressLabel")),
      m_emailAddressEdit(named(new QLineEdit(m_enableReportGroupBox), "emailAddressEdit")),
      m_line(named(new QFrame(this), "line")), m_saveButton(named(new QPushButton(this), "saveButton")),
      m_emailButton(named(new QPushButton(this), "emailButton")),
      m_closeButton(named(new QPushButton(this), "closeButton"))
{
    QFont infoFont = m_infoLabel->font();
    infoFont.setBold(true);
    m_infoLabel->setFont(infoFont);
    m_label->setWordWrap(true);
    m_info2Label->setWordWrap(true);
    m_fileSizeWarningLabel->setWordWrap(true);
    m_enableReportGroupBox->setFlat(true);
    m_enableReportGroupBox->setCheckable(true);
    m_commentEdit->setTabChangesFocus(true);
    m_emailAddressLabel->setBuddy(m_emailAddressEdit);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_saveButton->setAutoDefault(false);
    m_emailButton->setAutoDefault(false);
    m_closeButton->setAutoDefault(false);

    m_emailAddressEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,4}"),
                           QRegularExpression::CaseInsensitiveOption),
        m_emailAddressEdit));

    // Recovering the crashed program's document is not offered by this program.
    m_saveProjectCheckBox->hide();
    m_fileSizeWarningLabel->hide();

    auto* groupLayout = new QVBoxLayout(m_enableReportGroupBox);
    groupLayout->addWidget(m_info2Label);
    groupLayout->addWidget(m_commentEdit, 1);
    groupLayout->addWidget(m_saveProjectCheckBox);
    groupLayout->addWidget(m_fileSizeWarningLabel);
    groupLayout->addWidget(m_allowContactCheckBox);
    auto* emailRow = new QHBoxLayout;
    emailRow->addWidget(m_emailAddressLabel);
    emailRow->addWidget(m_emailAddressEdit, 1);
    groupLayout->addLayout(emailRow);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_emailButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_infoLabel);
    layout->addWidget(m_label);
    layout->addWidget(m_enableReportGroupBox, 1);
    layout->addWidget(m_line);
    layout->addLayout(buttons);

    setTabOrder(m_enableReportGroupBox, m_commentEdit);
    setTabOrder(m_commentEdit, m_saveProjectCheckBox);
    setTabOrder(m_saveProjectCheckBox, m_allowContactCheckBox);
    setTabOrder(m_allowContactCheckBox, m_emailAddressEdit);
    setTabOrder(m_emailAddressEdit, m_saveButton);
    setTabOrder(m_saveButton, m_emailButton);
    setTabOrder(m_emailButton, m_closeButton);

    m_enableReportGroupBox->setChecked(m_settings.value(enableReportsKey, true).toBool());
    m_emailAddressEdit->setText(m_settings.value(emailAddressKey, QString()).toString());

    connect(m_enableReportGroupBox, &QGroupBox::toggled, this, &CrashReportDialog::updateState);
    connect(m_allowContactCheckBox, &QCheckBox::toggled, this, &CrashReportDialog::updateState);
    connect(m_commentEdit, &QPlainTextEdit::textChanged, this, &CrashReportDialog::updateState);
    connect(m_emailAddressEdit, &QLineEdit::textChanged, this, &CrashReportDialog::updateState);
    connect(m_saveButton, &QPushButton::clicked, this, &CrashReportDialog::saveButtonClicked);
    connect(m_emailButton, &QPushButton::clicked, this, &CrashReportDialog::emailButtonClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    retranslate();
    updateState();
}

QString CrashReportDialog::emailAddress() const
{
    return m_emailAddressEdit->text();
}

QString CrashReportDialog::comments() const
{
    return m_commentEdit->toPlainText();
}

bool CrashReportDialog::contactRequested() const
{
    return m_allowContactCheckBox->isChecked();
}

void CrashReportDialog::setBusy(bool busy)
{
    m_busy = busy;
    updateState();
}

void CrashReportDialog::updateState()
{
    const bool enabled = m_enableReportGroupBox->isChecked();
    const bool contact = enabled && m_allowContactCheckBox->isChecked();
    m_emailAddressEdit->setEnabled(contact);
    bool canReport = enabled;
    bool emailOk = true;
    bool blank = false;
    if (contact) {
        static const QRegularExpression nonSpace(QStringLiteral("\\S"));
        emailOk = m_emailAddressEdit->hasAcceptableInput();
        blank = !m_commentEdit->toPlainText().contains(nonSpace);
        canReport = emailOk && !blank;
    }
    NerritStyle::setInvalid(m_emailAddressEdit, !emailOk);
    NerritStyle::setInvalid(m_commentEdit, blank);
    m_saveButton->setEnabled(canReport);
    m_emailButton->setEnabled(canReport && !m_busy && m_delivery == MailDelivery::Configured);
}

void CrashReportDialog::retranslate()
{
    const QString name = m_productName.isEmpty() ? tr("The application") : m_productName;
    const QString maker = m_makerName.isEmpty() ? QStringLiteral("Tavrin") : m_makerName;
    setWindowTitle(tr("Crash Reporter"));
    m_infoLabel->setText(tr("%1 had a problem and crashed.").arg(name));
    m_label->setText(tr("To help us diagnose and fix the problem, you can send us a crash report.\nThis will "
                        "contain information on where it went wrong and a copy of the project."));
    m_enableReportGroupBox->setTitle(tr("Tell %1 about this crash so we can fix it").arg(maker));
    m_info2Label->setText(tr("<html><head/><body><p>Add a comments about what you were doing when the "
                             "applications crashed, and it will be included in the crash "
                             "report.</p></body></html>"));
    m_commentEdit->setPlaceholderText(tr("Enter information about the crash here..."));
    m_saveProjectCheckBox->setText(tr("Include a copy of the project file in the crash report"));
    m_fileSizeWarningLabel->setText(
        tr("<html><head/><body><p>The project file size exceeds 5MB. It may be helpful to share a copy with "
           "Support via a file-sharing service to enable us to reproduce your problem.</p></body></html>"));
    m_allowContactCheckBox->setText(tr("Request %1 contact me about this report").arg(maker));
    m_emailAddressLabel->setText(tr("Email Address"));
    m_saveButton->setText(tr("Save Report"));
    m_emailButton->setText(tr("Email Report"));
    m_closeButton->setText(tr("Close"));
    m_emailButton->setToolTip(
        m_delivery == MailDelivery::Configured ? QString() : tr("Mail delivery is not configured."));

    m_enableReportGroupBox->setAccessibleName(m_enableReportGroupBox->title());
    m_commentEdit->setAccessibleName(tr("Comments"));
    m_emailAddressEdit->setAccessibleName(tr("Email Address"));
    m_saveProjectCheckBox->setAccessibleName(m_saveProjectCheckBox->text());
    m_allowContactCheckBox->setAccessibleName(m_allowContactCheckBox->text());
    m_saveButton->setAccessibleName(m_saveButton->text());
    m_emailButton->setAccessibleName(m_emailButton->text());
    m_closeButton->setAccessibleName(m_closeButton->text());
}

void CrashReportDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(event);
}

void CrashReportDialog::hideEvent(QHideEvent* event)
{
    m_settings.setValue(enableReportsKey, m_enableReportGroupBox->isChecked());
    m_settings.setValue(emailAddressKey, m_emailAddressEdit->text());
    m_settings.setValue(supportContactKey, m_allowContactCheckBox->isChecked());
    QDialog::hideEvent(event);
}
