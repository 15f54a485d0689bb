// The options dialog.
#include "COption.h"

#include "CFolderDialog.h"
#include "MessageBox.h"
#include "SettingKeys.h"
#include "Settings.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The frequency list drops down at least this wide, so its long first item
// shows whole.
constexpr int kFreqDropWidth = 256;
// About the dialog's width on the system it was first drawn for.
constexpr int kMinimumWidth = 474;

QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text format means a label's text is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QComboBox* DropDownList(const QString& name, const QStringList& items, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    // AdjustToContents sizes the closed combo to its widest item and recomputes when items change.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// A stored index, or the row's default when it lies outside the list (a
// value set in memory; Config.ini values are checked when loaded).
int IndexWithin(int value, const QComboBox* combo, SettingIndex row)
{
    // A value outside 0..count-1 falls back to the row's default, clamped into the list. With 5
    // items, a value of 7 gives the default, and a default of 9 would become 4.
    return value >= 0 && value < combo->count()
               ? value
               : std::clamp(k_aSettingKeys[row].nDefault, 0, combo->count() - 1);
}

} // namespace

QStringList COption::FrequencyItems()
{
    // The position is the stored value: index 0 is Automatic and index 1 the first frequency.
    // Reordering these items changes what stored values mean.
    return {QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)"),
            QStringLiteral("   8000 Hertz"),
            QStringLiteral(" 11025 Hertz"),
            QStringLiteral(" 12000 Hertz"),
            QStringLiteral(" 16000 Hertz"),
            QStringLiteral(" 22050 Hertz"),
            QStringLiteral(" 24000 Hertz"),
            QStringLiteral(" 32000 Hertz"),
            QStringLiteral(" 44100 Hertz"),
            QStringLiteral(" 48000 Hertz")};
}

QStringList COption::ChannelItems()
{
    // The same rule holds here: 0 is Automatic, then Mono as 1 through Dual Channel as 4.
    return {QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)"), QStringLiteral(" Mono"),
            QStringLiteral(" Stereo"), QStringLiteral(" Joint Stereo"), QStringLiteral(" Dual Channel")};
}

QStringList COption::BitrateItems()
{
    QStringList items;
    for (const int rate : k_aBitrateTable) {
        // arg(rate, 4) right-aligns the number in four characters, so 32 becomes "  32 kbits per
        // second" and 320 " 320 kbits per second", and the list reads as a column.
        items << QStringLiteral("%1 kbits per second").arg(rate, 4);
    }
    return items;
}

COption::COption(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("COption"));
    setWindowTitle(QStringLiteral("Options"));

    // Where the joined file goes.
    auto* output = new QGroupBox(QStringLiteral("Output Folder"), this);
    m_pAlwaysAsk = new QRadioButton(QStringLiteral("Always Ask Me Where to Save File"), output);
    m_pAlwaysAsk->setObjectName(QStringLiteral("alwaysAskRadio"));
    m_pSaveTo = new QRadioButton(QStringLiteral("Save Files to"), output);
    m_pSaveTo->setObjectName(QStringLiteral("saveToRadio"));
    // The group is exclusive, so checking one radio unchecks the other.
    m_pWhereGroup = new QButtonGroup(this);
    m_pWhereGroup->addButton(m_pAlwaysAsk);
    m_pWhereGroup->addButton(m_pSaveTo);
    // Only the folder button changes the folder.
    m_pFolder = new QLineEdit(output);
    m_pFolder->setObjectName(QStringLiteral("folderEdit"));
    // The edit stays disabled; OnBrowse writes its text and OnOK reads it.
    m_pFolder->setEnabled(false);
    m_pBrowse = new QPushButton(QStringLiteral("..."), output);
    m_pBrowse->setObjectName(QStringLiteral("browseButton"));
    // Without autoDefault off, the focused browse button would take Enter away from OK.
    m_pBrowse->setAutoDefault(false);
    m_pBrowse->setAccessibleName(QStringLiteral("Choose the output folder"));
    // As narrow as its text, beside the folder it changes.
    m_pBrowse->setFixedWidth(m_pBrowse->fontMetrics().horizontalAdvance(m_pBrowse->text()) +
                             2 * m_pBrowse->fontMetrics().height());
    m_pName = new QLineEdit(output);
    m_pName->setObjectName(QStringLiteral("nameEdit"));
    auto* nameLabel = PlainLabel(QStringLiteral("Default File Name:"), output);
    nameLabel->setBuddy(m_pName);

    auto* outputGrid = new QGridLayout(output);
    // The first radio spans all three columns. Column 1 stretches, so the folder and name edits
    // take any extra width.
    outputGrid->addWidget(m_pAlwaysAsk, 0, 0, 1, 3);
    outputGrid->addWidget(m_pSaveTo, 1, 0);
    outputGrid->addWidget(m_pFolder, 1, 1);
    outputGrid->addWidget(m_pBrowse, 1, 2);
    outputGrid->addWidget(nameLabel, 2, 0);
    outputGrid->addWidget(m_pName, 2, 1, 1, 2);
    outputGrid->setColumnStretch(1, 1);

    // The encoder.
    auto* encoder = new QGroupBox(QStringLiteral("Encoder Settings"), this);
    m_pFreq = DropDownList(QStringLiteral("freqCombo"), FrequencyItems(), encoder);
    // The view's minimum width widens only the popup; the closed combo keeps its content size.
    m_pFreq->view()->setMinimumWidth(kFreqDropWidth);
    m_pChannel = DropDownList(QStringLiteral("channelCombo"), ChannelItems(), encoder);
    m_pBitrate = DropDownList(QStringLiteral("bitrateCombo"), BitrateItems(), encoder);
    auto* form = new QFormLayout(encoder);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(PlainLabel(QStringLiteral("Sampling Frequency:"), encoder), m_pFreq);
    form->addRow(PlainLabel(QStringLiteral("Channel Mode:"), encoder), m_pChannel);
    form->addRow(PlainLabel(QStringLiteral("Bits per Second:"), encoder), m_pBitrate);
    for (QComboBox* combo : {m_pFreq, m_pChannel, m_pBitrate}) {
        // labelForField returns the label that PlainLabel made in addRow, so the cast yields a
        // QLabel. Its buddy makes a click on the label focus the combo.
        qobject_cast<QLabel*>(form->labelForField(combo))->setBuddy(combo);
    }
    auto* note = PlainLabel(QStringLiteral("NOTE: The Bitrate is Estimated  for Stereo 44100 Hz."), encoder);
    note->setObjectName(QStringLiteral("noteLabel"));
    // A row with one widget spans both form columns.
    form->addRow(note);

    // Reset on its own side, OK and Cancel in the desktop's order; OK is the
    // default button, so Enter presses it.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* reset = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("resetButton"));
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(output);
    layout->addWidget(encoder);
    layout->addStretch();
    layout->addWidget(buttons);
    setMinimumWidth(kMinimumWidth);

    // toggled fires on both check and uncheck, so one connection to m_pSaveTo covers either radio
    // being chosen.
    connect(m_pSaveTo, &QRadioButton::toggled, this, &COption::UpdateEnabling);
    connect(m_pBrowse, &QPushButton::clicked, this, &COption::OnBrowse);
    connect(reset, &QPushButton::clicked, this, &COption::OnReset);
    // accepted goes to the overridden accept, which closes only when OnOK agrees.
    connect(buttons, &QDialogButtonBox::accepted, this, &COption::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COption::reject);

    FillFromSettings();
}

void COption::FillFromSettings()
{
    // A nonzero SameAsSrc means Always Ask.
    const bool alwaysAsk = g_Settings.SameAsSrc != 0;
    m_pAlwaysAsk->setChecked(alwaysAsk);
    m_pSaveTo->setChecked(!alwaysAsk);
    m_pFolder->setText(g_Settings.DesDir);
    m_pName->setText(g_Settings.Name);
    m_pFreq->setCurrentIndex(IndexWithin(g_Settings.Freq, m_pFreq, SETTING_FREQ));
    m_pChannel->setCurrentIndex(IndexWithin(g_Settings.LameChannel, m_pChannel, SETTING_LAMECHANNEL));
    m_pBitrate->setCurrentIndex(IndexWithin(g_Settings.LameBits, m_pBitrate, SETTING_LAMEBITS));
    // The explicit call is needed because setChecked emits toggled only when the state changes; an
    // unchanged radio would leave the enabling stale.
    UpdateEnabling();
}

void COption::UpdateEnabling()
{
    const bool saveTo = m_pSaveTo->isChecked();
    m_pBrowse->setEnabled(saveTo);
    // The folder edit is not touched here, so it stays disabled in both modes.
    m_pName->setEnabled(saveTo);
}

void COption::OnBrowse()
{
    // Starts at the stored folder, not at a folder chosen since.
    CFolderDialog chooser(QStringLiteral("Specify the Output Folder"), g_Settings.DesDir, this,
                          CFolderDialog::BIF_RETURNONLYFSDIRS | CFolderDialog::BIF_EDITBOX |
                              CFolderDialog::BIF_NEWDIALOGSTYLE);
    // Cancelling the chooser leaves the folder text as it was.
    if (chooser.DoModal() == CFolderDialog::kChosen) {
        m_pFolder->setText(chooser.GetFolderPath());
    }
}

void COption::OnReset()
{
    // Any answer but Yes leaves both the controls and g_Settings unchanged.
    if (MessageBox::Show(this, QStringLiteral("Reset ALL Options, Are You Sure?"), MessageIcon::Warning,
                         MessageBox::YesNo) != MessageBox::kYes) {
        return;
    }
    // The defaults are in force even when the file stays.
    const bool deleted = ResetSettings();
    // The controls are refilled from the defaults that ResetSettings put in g_Settings.
    FillFromSettings();
    ShowOutputSummary();
    if (!deleted) {
        MessageBox::Show(this,
                         QStringLiteral("The options are reset to their defaults, but the settings file "
                                        "could not be deleted:\n%1")
                             .arg(ConfigFilePath()),
                         MessageIcon::Error);
    }
}

bool COption::OnOK()
{
    // The name, the choice and the folder are written before the check below, so a refusal leaves
    // them stored while the combo values are not.
    g_Settings.Name = CleanFileName(m_pName->text());
    g_Settings.SameAsSrc = m_pAlwaysAsk->isChecked() ? 1 : 0;
    g_Settings.DesDir = m_pFolder->text();
    // An empty folder passes with Always Ask and is refused only with Save Files to.
    if (g_Settings.DesDir.isEmpty()) {
        if (g_Settings.SameAsSrc == 0) {
            MessageBox::Show(this, QStringLiteral("Invalidate Output Folder!"), MessageIcon::Error);
            return false;
        }
    } else if (g_Settings.SameAsSrc == 0 && !g_Settings.DesDir.endsWith(QLatin1Char('/'))) {
        // Only a Save Files to folder gets a slash, so "/music" is stored as "/music/"; with
        // Always Ask the text is stored as typed.
        g_Settings.DesDir += QLatin1Char('/');
    }
    // Each index is cast to int16_t; the lists have few items, so the index fits.
    g_Settings.Freq = static_cast<int16_t>(m_pFreq->currentIndex());
    g_Settings.LameChannel = static_cast<int16_t>(m_pChannel->currentIndex());
    g_Settings.LameBits = static_cast<int16_t>(m_pBitrate->currentIndex());
    return true;
}

void COption::accept()
{
    // When OnOK refuses, QDialog::accept is skipped and the dialog stays open for a correction.
    if (OnOK()) {
        QDialog::accept();
    }
}
