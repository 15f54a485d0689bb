// Tests of the options dialog: what OK stores and when it refuses, the
// lists and the values it opens with, the folder chooser's start, Reset
// (answered No, Yes, and with a Config.ini that cannot be deleted), and the
// Options command of the main window with the status bar's summary.
#include "CFolderDialog.h"
#include "CKovaApp.h"
#include "CKovaDlg.h"
#include "COption.h"
#include "KovaCommands.h"
#include "MainStatusBar.h"
#include "MessageBox.h"
#include "Settings.h"
#include "TestGuiMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <memory>

namespace {

// Returns an empty string when the file cannot be opened, so a missing Config.ini gives no keys in
// KeysOf rather than a failure here.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The key names of an INI file's value lines, in order.
QStringList KeysOf(const QString& text)
{
    // Lines without '=' add nothing, so a section header such as "[General]" or a blank line is
    // skipped. For "Name=Untitled" the text before the first '=' gives "Name".
    QStringList keys;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('=')))
            keys << line.section(QLatin1Char('='), 0, 0);
    return keys;
}

// QCOMPARE checks KeysOf against this list as a whole, so a written file must hold exactly these
// value lines in exactly this order, with no extra or repeated key.
const QStringList kSevenKeys{QStringLiteral("SameAsSrc"), QStringLiteral("DesDir"),
                             QStringLiteral("LastDir"),   QStringLiteral("Name"),
                             QStringLiteral("LameBits"),  QStringLiteral("LameChannel"),
                             QStringLiteral("Freq")};

// The dialog's controls, found by name as a user finds them by place.
struct Controls
{
    // findChild returns null for any name the dialog lacks, so AllFound must pass before a member
    // is used. The pointers belong to the dialog and are valid only while it lives.
    explicit Controls(const QWidget& dialog)
        : alwaysAsk(dialog.findChild<QRadioButton*>(QStringLiteral("alwaysAskRadio"))),
          saveTo(dialog.findChild<QRadioButton*>(QStringLiteral("saveToRadio"))),
          folder(dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"))),
          browse(dialog.findChild<QPushButton*>(QStringLiteral("browseButton"))),
          name(dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"))),
          freq(dialog.findChild<QComboBox*>(QStringLiteral("freqCombo"))),
          channel(dialog.findChild<QComboBox*>(QStringLiteral("channelCombo"))),
          bitrate(dialog.findChild<QComboBox*>(QStringLiteral("bitrateCombo"))),
          reset(dialog.findChild<QPushButton*>(QStringLiteral("resetButton"))),
          ok(dialog.findChild<QPushButton*>(QStringLiteral("okButton"))),
          cancel(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton")))
    {
    }
    bool AllFound() const
    {
        return alwaysAsk && saveTo && folder && browse && name && freq && channel && bitrate && reset && ok &&
               cancel;
    }

    QRadioButton* alwaysAsk;
    QRadioButton* saveTo;
    QLineEdit* folder;
    QPushButton* browse;
    QLineEdit* name;
    QComboBox* freq;
    QComboBox* channel;
    QComboBox* bitrate;
    QPushButton* reset;
    QPushButton* ok;
    QPushButton* cancel;
};

// Values set in memory that differ from every default.
void SetEditedValues()
{
    // LameBits 16, LameChannel 4 and Freq 9 are the last items of their lists (the "highest" row
    // of opensWithStoredValues shows 320 kbps, Dual Channel and 48000 Hertz).
    g_Settings.SameAsSrc = 0;
    g_Settings.DesDir = QStringLiteral("/edited/");
    g_Settings.Name = QStringLiteral("Edited");
    g_Settings.LameBits = 16;
    g_Settings.LameChannel = 4;
    g_Settings.Freq = 9;
}

void ExpectDefaults()
{
    // A failing QCOMPARE in a helper returns only from the helper, so the calling test goes on
    // after recording the failure.
    QCOMPARE(g_Settings.SameAsSrc, 0);
    QCOMPARE(g_Settings.DesDir, DefaultOutputFolder());
    QCOMPARE(g_Settings.Name, QStringLiteral("Untitled"));
    // Index 11 is the bitrate list's " 128 kbits per second" item, as ExpectControlsShowDefaults
    // checks on the dialog.
    QCOMPARE(g_Settings.LameBits, int16_t(11));
    QCOMPARE(g_Settings.LameChannel, int16_t(0));
    QCOMPARE(g_Settings.Freq, int16_t(0));
}

void ExpectControlsShowDefaults(const Controls& c)
{
    // SameAsSrc 0 checks "Save Files to", which enables Browse and the name edit;
    // opensWithStoredValues checks the same mapping.
    QVERIFY(c.saveTo->isChecked());
    QVERIFY(!c.alwaysAsk->isChecked());
    QVERIFY(c.browse->isEnabled());
    QVERIFY(c.name->isEnabled());
    QCOMPARE(c.folder->text(), DefaultOutputFolder());
    QCOMPARE(c.name->text(), QStringLiteral("Untitled"));
    QCOMPARE(c.freq->currentIndex(), 0);
    QCOMPARE(c.channel->currentIndex(), 0);
    QCOMPARE(c.bitrate->currentText(), QStringLiteral(" 128 kbits per second"));
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

    int m_nExits = 0;

    std::unique_ptr<CKovaDlg> OpenWindow()
    {
        // The window is shown and activated so that keyboard shortcuts such as Ctrl+O reach it.
        // Both waits only warn on timeout, so a slow start leads to later failures rather than a
        // stop here.
        auto window = std::make_unique<CKovaDlg>();
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("the main window did not become active");
        if (!QTest::qWaitFor([&window] { return !window->IsLoading(); }, 10000))
            qWarning("the start folder's load did not end");
        return window;
    }

    // Runs check on the modal options dialog once it is up (the command's
    // exec() does not return before the dialog closes).
    static void WhenOptionsOpen(std::function<void(COption&)> check)
    {
        // A zero-delay timer fires from the next event loop, which here is the modal dialog's own
        // exec() loop, so the dialog is already the active modal widget.
        QTimer::singleShot(0, [check = std::move(check)] {
            auto* dialog = qobject_cast<COption*>(QApplication::activeModalWidget());
            // If this fails, the lambda returns before check runs and there is no dialog left to
            // close.
            QVERIFY2(dialog, "no options dialog");
            check(*dialog);
            // Rejects a dialog that check left open, so the command's exec() returns and the test
            // does not hang.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

private slots:
    void initTestCase()
    {
        CKovaApp::StartServices();
        CKovaDlg::SetExitFunction([this](int) { ++m_nExits; });
        // The "chosen folder gets one slash" row of okStores picks this folder, so it must exist.
        QVERIFY(QDir().mkpath(QDir::homePath() + QStringLiteral("/Music")));
    }

    void init()
    {
        // Each test starts from empty stored settings, no Config.ini and a default-constructed
        // g_Settings before StartSettings runs.
        QSettings().clear();
        QFile::remove(ConfigFilePath());
        g_Settings = CSettings{};
        StartSettings();
        // Answers that an earlier test queued but did not use would otherwise answer boxes in this
        // test.
        MessageBox::ClearNextAnswers();
        CFolderDialog::ClearNextAnswers();
    }

    void cleanup()
    {
        // A queued answer still pending means a box the test expected was never shown.
        QCOMPARE(MessageBox::PendingAnswers(), 0);
        MessageBox::ClearNextAnswers();
    }

    // OK: the name cleaned, the choice, the folder with one trailing '/'
    // for "Save Files to", the three lists; an empty folder refused for
    // "Save Files to" with the first three values stored all the same.
    void okStores_data()
    {
        QTest::addColumn<bool>("alwaysAsk"); // the radio clicked before OK
        QTest::addColumn<QString>("desDir"); // stored when the dialog opens
        QTest::addColumn<QString>("chosen"); // picked with "...", null: not browsed
        QTest::addColumn<QString>("typed");  // the default file name typed
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");   // Name afterwards
        QTest::addColumn<QString>("stored"); // DesDir afterwards

        const QString music = QDir::homePath() + QStringLiteral("/Music");
        // ':', '*' and '?' each become '_', so "a:b*c?.mp3" is stored as "a_b_c_.mp3".
        QTest::newRow("forbidden characters")
            << false << "/out/" << QString() << "a:b*c?.mp3" << true << "a_b_c_.mp3"
            << "/out/";
        QTest::newRow("backslash kept") << false << "/out/" << QString() << "a\\b" << true << "a\\b"
                                        << "/out/";
        // The line break, carriage return, NUL and tab are removed and the outer spaces trimmed,
        // so "  one\ntwo\r", NUL, "x\t " gives "onetwox".
        QTest::newRow("line break, NUL and outer blanks")
            << false << "/out/" << QString()
            << QStringLiteral("  one\ntwo\r") + QChar(0) + QStringLiteral("x\t ") << true << "onetwox"
            << "/out/";
        QTest::newRow("only forbidden characters") << false << "/out/" << QString() << "<>?" << true << "___"
                                                   << "/out/";
        QTest::newRow("chosen folder gets one slash")
            << false << "/out/" << music << "n" << true << "n" << music + QLatin1Char('/');
        QTest::newRow("root stays one slash") << false << "/out/"
                                              << "/"
                                              << "n" << true << "n"
                                              << "/";
        // For "Save Files to", the stored "/out" is written back with one trailing '/', as
        // "/out/".
        QTest::newRow("stored folder without slash") << false << "/out" << QString() << "n" << true << "n"
                                                     << "/out/";
        // With "Always Ask" an empty folder is accepted, and a folder is stored without any '/'
        // being added.
        QTest::newRow("always ask, empty folder") << true << "" << QString() << "n" << true << "n"
                                                  << "";
        QTest::newRow("always ask, no slash added") << true << "/out" << QString() << "n" << true << "n"
                                                    << "/out";
        // The refused case: the box appears, but the cleaned name "kept_" is still stored.
        QTest::newRow("save to, empty folder") << false << "" << QString() << "kept?" << false << "kept_"
                                               << "";
    }

    void okStores()
    {
        QFETCH(bool, alwaysAsk);
        QFETCH(QString, desDir);
        QFETCH(QString, chosen);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        QFETCH(QString, stored);

        g_Settings.SameAsSrc = alwaysAsk ? 0 : 1; // the click below changes it
        g_Settings.DesDir = desDir;
        COption dialog;
        const Controls c(dialog);
        QVERIFY(c.AllFound());
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // A click on the radio's circle.
        QRadioButton* radio = alwaysAsk ? c.alwaysAsk : c.saveTo;
        // The point (height/2, height/2) lies in the radio's indicator at its left edge, where a
        // user would click.
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->height() / 2, radio->height() / 2));
        QCOMPARE(c.browse->isEnabled(), !alwaysAsk);
        QCOMPARE(c.name->isEnabled(), !alwaysAsk);
        // The folder edit stays disabled in both modes, so it changes only through the chooser.
        QVERIFY(!c.folder->isEnabled());
        if (!chosen.isNull()) {
            // The chooser answers with the queued result instead of opening, and the click returns
            // once the edit holds the chosen folder.
            CFolderDialog::SetNextAnswer(CFolderDialog::kChosen, chosen);
            QTest::mouseClick(c.browse, Qt::LeftButton);
            QCOMPARE(c.folder->text(), chosen);
        }
        c.name->setText(typed);
        // These indexes differ from the defaults (0, 0, 11), so an accepted OK is seen to store
        // the lists.
        c.freq->setCurrentIndex(8);
        c.channel->setCurrentIndex(3);
        c.bitrate->setCurrentIndex(16);

        // A baseline count, because earlier steps may already have shown boxes.
        const int boxes = MessageBox::ShownCount();
        // Queues the OK that dismisses the "Invalidate Output Folder!" box, which cleanup then
        // expects to have been used.
        if (!accepted)
            MessageBox::SetNextAnswer(MessageBox::kOk);
        QTest::mouseClick(c.ok, Qt::LeftButton);

        // These three are checked on both paths, since a refused OK has stored the name, the
        // choice and the folder before it tests the folder.
        QCOMPARE(g_Settings.Name, name);
        QCOMPARE(g_Settings.SameAsSrc, alwaysAsk ? 1 : 0);
        QCOMPARE(g_Settings.DesDir, stored);
        if (accepted) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(MessageBox::ShownCount(), boxes);
            QCOMPARE(g_Settings.Freq, int16_t(8));
            QCOMPARE(g_Settings.LameChannel, int16_t(3));
            QCOMPARE(g_Settings.LameBits, int16_t(16));
            // Whatever was typed, the close writes every key.
            QCOMPARE(SaveSettings(QString()), 1);
            // The file read back must hold exactly the seven keys in kSevenKeys order.
            QCOMPARE(KeysOf(ReadAll(ConfigFilePath())), kSevenKeys);
            return;
        }

        QCOMPARE(MessageBox::ShownCount(), boxes + 1);
        QCOMPARE(MessageBox::LastText(), QStringLiteral("Invalidate Output Folder!"));
        QCOMPARE(MessageBox::LastIcon(), MessageIcon::Error);
        QVERIFY(dialog.isVisible());
        // The lists were not reached.
        QCOMPARE(g_Settings.LameBits, int16_t(11));
        // Cancel keeps what the refused OK stored.
        QTest::mouseClick(c.cancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(g_Settings.Name, name);
        // Every refused row uses "Save Files to", so the stored choice is 0.
        QCOMPARE(g_Settings.SameAsSrc, 0);
    }

    // The lists' items, and the items selected for the stored values; a
    // value outside its list (set in memory) selects the default.
    void opensWithStoredValues_data()
    {
        QTest::addColumn<int>("sameAsSrc");
        QTest::addColumn<int>("lameBits");
        QTest::addColumn<int>("freq");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("bitrateText");
        QTest::addColumn<QString>("freqText");
        QTest::addColumn<QString>("channelText");
        const QString automatic = QStringLiteral(" Automatic (Fastest & Optimal Way, Recommended)");
        QTest::newRow("start values")
            << 0 << 11 << 0 << 0 << " 128 kbits per second" << automatic << automatic;
        // Index 0 of the frequency and channel lists is Automatic, so values of 1 select the first
        // real items: 8000 Hertz and Mono.
        QTest::newRow("lowest") << 1 << 0 << 1 << 1 << "   8 kbits per second"
                                << "   8000 Hertz"
                                << " Mono";
        // A SameAsSrc of 7 checks "Always Ask" just as 1 does, since the checks below only compare
        // it with zero.
        QTest::newRow("highest") << 7 << 16 << 9 << 4 << " 320 kbits per second"
                                 << " 48000 Hertz"
                                 << " Dual Channel";
        // 17 is one past the 17 bitrate items, -1 is below the frequency list, and 5 is past the
        // five channel items. Each of them selects its list's default.
        QTest::newRow("outside the lists")
            << 0 << 17 << -1 << 5 << " 128 kbits per second" << automatic << automatic;
    }

    void opensWithStoredValues()
    {
        QFETCH(int, sameAsSrc);
        QFETCH(int, lameBits);
        QFETCH(int, freq);
        QFETCH(int, channel);
        QFETCH(QString, bitrateText);
        QFETCH(QString, freqText);
        QFETCH(QString, channelText);
        g_Settings.SameAsSrc = sameAsSrc;
        g_Settings.LameBits = int16_t(lameBits);
        g_Settings.Freq = int16_t(freq);
        g_Settings.LameChannel = int16_t(channel);

        COption dialog;
        const Controls c(dialog);
        QVERIFY(c.AllFound());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(c.freq->count(), 10);
        QCOMPARE(c.channel->count(), 5);
        QCOMPARE(c.bitrate->count(), 17);
        QCOMPARE(c.bitrate->itemText(9), QStringLiteral("  96 kbits per second"));
        QCOMPARE(c.freq->itemText(2), QStringLiteral(" 11025 Hertz"));
        QCOMPARE(c.channel->itemText(3), QStringLiteral(" Joint Stereo"));
        QCOMPARE(c.bitrate->currentText(), bitrateText);
        QCOMPARE(c.freq->currentText(), freqText);
        QCOMPARE(c.channel->currentText(), channelText);
        QCOMPARE(c.alwaysAsk->isChecked(), sameAsSrc != 0);
        QCOMPARE(c.saveTo->isChecked(), sameAsSrc == 0);
        QCOMPARE(c.browse->isEnabled(), sameAsSrc == 0);
        QCOMPARE(c.name->isEnabled(), sameAsSrc == 0);
        QVERIFY(!c.folder->isEnabled());

        // OK stores indexes within the lists.
        g_Settings.DesDir = QStringLiteral("/out/");
        c.folder->setText(g_Settings.DesDir);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // For " 128 kbits per second" the text before the first 'k' gives 128, so the bitrate
        // table entry at the stored index must equal the number shown.
        QCOMPARE(k_aBitrateTable[g_Settings.LameBits], bitrateText.section(QLatin1Char('k'), 0, 0).toInt());
        // For the out-of-range rows, OK stores the index of the default shown, not the value set
        // in memory.
        QVERIFY(g_Settings.Freq >= 0 && g_Settings.Freq < 10);
        QVERIFY(g_Settings.LameChannel >= 0 && g_Settings.LameChannel < 5);
    }

    // The chooser starts at the stored folder each time, not at the folder
    // picked since; a cancelled chooser changes nothing.
    void browseStartsAtStoredFolder()
    {
        g_Settings.DesDir = QStringLiteral("/stored/");
        COption dialog;
        const Controls c(dialog);
        CFolderDialog::SetNextAnswer(CFolderDialog::kChosen, QStringLiteral("/picked"));
        QTest::mouseClick(c.browse, Qt::LeftButton);
        // The chooser opens at the stored DesDir and not at the folder edit's text, so a folder
        // picked earlier does not become the next starting point.
        QCOMPARE(CFolderDialog::LastTitle(), QStringLiteral("Specify the Output Folder"));
        QCOMPARE(CFolderDialog::LastInitialFolder(), QStringLiteral("/stored/"));
        QCOMPARE(c.folder->text(), QStringLiteral("/picked"));
        // Picking a folder fills only the edit; DesDir keeps its stored value until OK.
        QCOMPARE(g_Settings.DesDir, QStringLiteral("/stored/"));

        // A cancelled chooser leaves the edit as it was, still "/picked", and the next start is
        // still the stored folder.
        CFolderDialog::SetNextAnswer(CFolderDialog::kCancelled);
        QTest::mouseClick(c.browse, Qt::LeftButton);
        QCOMPARE(CFolderDialog::LastInitialFolder(), QStringLiteral("/stored/"));
        QCOMPARE(c.folder->text(), QStringLiteral("/picked"));
    }

    void resetAnsweredNoChangesNothing()
    {
        SetEditedValues();
        // init removed Config.ini, so this check needs the setup that follows that removal to have
        // written it again.
        QVERIFY(QFileInfo::exists(ConfigFilePath()));
        COption dialog;
        const Controls c(dialog);
        c.name->setText(QStringLiteral("typed"));
        // No answers the confirmation; after that, the file, the values in memory (LameBits 16)
        // and the typed name must all be unchanged.
        MessageBox::SetNextAnswer(MessageBox::kNo);
        QTest::mouseClick(c.reset, Qt::LeftButton);
        QCOMPARE(MessageBox::LastText(), QStringLiteral("Reset ALL Options, Are You Sure?"));
        QCOMPARE(MessageBox::LastIcon(), MessageIcon::Warning);
        QCOMPARE(MessageBox::LastButtons(), MessageBox::YesNo);
        QVERIFY(QFileInfo::exists(ConfigFilePath()));
        QCOMPARE(g_Settings.LameBits, int16_t(16));
        QCOMPARE(c.name->text(), QStringLiteral("typed"));
    }

    // Reset with Config.ini a folder (it cannot be unlinked): the defaults
    // are in force and shown, and the failure is reported.
    void resetWhenConfigCannotBeDeleted()
    {
        // Removing the file must succeed, since init's setup left a Config.ini at this path.
        QVERIFY(QFile::remove(ConfigFilePath()));
        // A directory at Config.ini's path cannot be removed as a file, so Reset's delete step
        // fails.
        QVERIFY(QDir().mkpath(ConfigFilePath()));
        SetEditedValues();
        COption dialog;
        dialog.open();
        const Controls c(dialog);
        const int boxes = MessageBox::ShownCount();
        // The answers are used in order: Yes confirms the reset, and OK dismisses the error box
        // that follows.
        MessageBox::SetNextAnswer(MessageBox::kYes);
        MessageBox::SetNextAnswer(MessageBox::kOk);
        QTest::mouseClick(c.reset, Qt::LeftButton);
        QCOMPARE(MessageBox::ShownCount(), boxes + 2);
        QCOMPARE(MessageBox::LastIcon(), MessageIcon::Error);
        // The error text must name the path that could not be deleted; on failure the actual text
        // is printed.
        QVERIFY2(MessageBox::LastText().contains(ConfigFilePath()), qPrintable(MessageBox::LastText()));
        ExpectDefaults();
        ExpectControlsShowDefaults(c);
        QVERIFY(dialog.isVisible());
        dialog.reject();
        // Removes the directory so that the next test's init can start without a Config.ini.
        QDir(ConfigFilePath()).removeRecursively();
    }

    // Ctrl+O opens the dialog over the main window; however it closes (Esc
    // cancels, Enter presses OK), pane 2 and its tooltip are rewritten.
    void optionsCommandRewritesSummary_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    }

    void optionsCommandRewritesSummary()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        auto window = OpenWindow();
        const QString before = window->StatusBar()->PaneText(2);
        // Before the command runs, pane 2 already holds the summary of the settings in force.
        QCOMPARE(before, OutputSummaryText());
        QCOMPARE(window->Commands()->Action(ID_OPTIONS)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        // A change in memory the pane does not show yet.
        g_Settings.LameBits = 16;

        bool seen = false;
        int finished = -1;
        WhenOptionsOpen([&](COption& dialog) {
            seen = true;
            QCOMPARE(dialog.parentWidget(), window.get());
            // Records the dialog's result code so the test can check whether Esc rejected it or
            // Enter accepted it.
            connect(&dialog, &QDialog::finished, [&finished](int r) { finished = r; });
            // Esc rejects the dialog. Enter in the name edit presses OK, which is accepted here
            // because init's default folder is not empty.
            QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit")), Qt::Key(key));
        });
        // The shortcut runs the Options command, whose exec() returns only after the dialog has
        // closed, so seen and finished are already set when this line returns.
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
        QVERIFY(seen);
        QCOMPARE(finished, result);
        // 320 kbps comes from LameBits 16, which was set before the dialog opened. The same text
        // after Esc shows that Cancel does not restore what was in memory before the dialog.
        const QString after = QStringLiteral("  MP3:  CBR 320 kbps; Automatic Frequency; Automatic Channel;");
        QCOMPARE(window->StatusBar()->PaneText(2), after);
        QCOMPARE(window->StatusBar()->PaneToolTip(2), after);
        // Destroys the window before the next test's init clears the settings.
        window.reset();
    }

    // Reset answered Yes and then Cancel: the defaults stay in force, the
    // pane shows them at once, and Config.ini is gone until the window's
    // close writes it with the defaults.
    void resetThenCancel()
    {
        auto window = OpenWindow();
        // The edited values are set after the window's load has ended. ShowOutputSummary then puts
        // them in pane 2, so the refresh after Reset can be seen.
        SetEditedValues();
        window->ShowOutputSummary();
        QVERIFY(QFileInfo::exists(ConfigFilePath()));
        const QString defaults =
            QStringLiteral("  MP3:  CBR 128 kbps; Automatic Frequency; Automatic Channel;");

        bool seen = false;
        WhenOptionsOpen([&](COption& dialog) {
            seen = true;
            const Controls c(dialog);
            // The dialog opens showing the edited LameBits 16, which is the last bitrate item.
            QCOMPARE(c.bitrate->currentIndex(), 16);
            MessageBox::SetNextAnswer(MessageBox::kYes);
            QTest::mouseClick(c.reset, Qt::LeftButton);
            // Reset leaves the dialog open; it shows the defaults and deletes Config.ini at once.
            QVERIFY(dialog.isVisible());
            ExpectControlsShowDefaults(c);
            QVERIFY(!QFileInfo::exists(ConfigFilePath()));
            // Refreshed while the dialog is still open.
            QCOMPARE(window->StatusBar()->PaneText(2), defaults);
            QTest::mouseClick(c.cancel, Qt::LeftButton);
        });
        // Calls the command's slot directly instead of using the shortcut. It returns after the
        // lambda has pressed Cancel.
        window->OnOptions();
        QVERIFY(seen);
        // Cancel does not bring back the values that were in force before the reset.
        ExpectDefaults();
        QVERIFY(!QFileInfo::exists(ConfigFilePath()));
        QCOMPARE(window->StatusBar()->PaneText(2), defaults);

        const int exits = m_nExits;
        // Closing the window calls the replaced exit function once; the file is then read only
        // after the window has been destroyed.
        window->close();
        QCOMPARE(m_nExits, exits + 1);
        window.reset();
        const QString saved = ReadAll(ConfigFilePath());
        QCOMPARE(KeysOf(saved), kSevenKeys);
        // The newlines on both sides mean LameBits must be neither the file's first nor its last
        // line.
        QVERIFY(saved.contains(QStringLiteral("\nLameBits=11\n")));
        QVERIFY(saved.contains(QStringLiteral("\nName=Untitled\n")));
    }
};

TARNWICK_TEST_GUI_MAIN(TestOptions)
#include "tst_options.moc"
