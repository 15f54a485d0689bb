// The options dialog: where the joined file goes (ask every time, or a
// folder and a default file name) and the encoder's sampling frequency,
// channel mode and bit rate. It edits g_Settings in memory; Config.ini is
// written when the main window closes.
#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COption : public QDialog
{
    Q_OBJECT

public:
    // Builds every control once and fills them from g_Settings. Run it with
    // exec(); Enter presses OK, Esc cancels.
    explicit COption(QWidget* parent = nullptr);

    // The lists' items, index = stored value.
    static QStringList FrequencyItems();
    static QStringList ChannelItems();
    static QStringList BitrateItems();

    // OK: stores the controls' values in g_Settings and closes. An empty
    // output folder with "Save Files to" chosen is refused with a message;
    // the dialog stays open and the name, the choice and the folder stay
    // stored.
    void accept() override;

private:
    // Puts g_Settings into the controls (at the start and after Reset).
    void FillFromSettings();
    // The folder button and the file-name edit follow the radio choice.
    void UpdateEnabling();
    // Stores the controls' values; false when the output folder is refused.
    bool OnOK();
    void OnBrowse();
    void OnReset();

    QRadioButton* m_pAlwaysAsk = nullptr;
    QRadioButton* m_pSaveTo = nullptr;
    QButtonGroup* m_pWhereGroup = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pFreq = nullptr;
    QComboBox* m_pChannel = nullptr;
    QComboBox* m_pBitrate = nullptr;
};
