// Tests of the file dialogs: queued answers, the default suffix, our own
// overwrite question, patterns in both cases, and the real dialog answered
// while it is up.
#include "FileDialog.h"
#include "MessageBox.h"
#include "TestGuiMain.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

const QString kAddFilter = QStringLiteral("Mp3 File ( *.mp3)| *.mp3||");
const QString kSaveFilter = QStringLiteral("MP3 Files (*.mp3)|*.mp3||");

bool Touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1;
}

// What the real dialog looked like while it ran.
struct DialogView
{
    bool found = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QStringList nameFilters;
    bool confirmsOverwrite = true;
    QString directory;
    bool toolkitAskedToReplace = false;
};

// Once the dialog is up: records it, types name into its file name box and
// accepts. A box the toolkit dialog raises itself is closed and noted, so a
// fault fails the test instead of hanging it.
void AnswerWhenShown(DialogView& view, const QString& name)
{
    QTimer::singleShot(0, [&view, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        view.found = true;
        view.mode = dialog->fileMode();
        view.accept = dialog->acceptMode();
        view.nameFilters = dialog->nameFilters();
        view.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        view.directory = QDir::cleanPath(dialog->directory().absolutePath());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            dialog->reject();
            return;
        }
        edit->setText(name);
        // Owned by the dialog, so it never outlives the run it looks at.
        auto* guard = new QTimer(dialog);
        guard->setSingleShot(true);
        QObject::connect(guard, &QTimer::timeout, [&view] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                view.toolkitAskedToReplace = true;
                box->reject();
            }
        });
        guard->start(0);
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace

class TestFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        FileDialog::ClearNextAnswers();
        MessageBox::ClearNextAnswers();
    }

    // Queued answers are taken in order, one per dialog, paths made
    // absolute; an empty answer is Cancel. The request is recorded.
    void queuedAnswersInOrder()
    {
        const QString a = m_dir.filePath(QStringLiteral("a.mp3"));
        const QString b = m_dir.filePath(QStringLiteral("b.mp3"));
        FileDialog::SetNextAnswer({b, a});
        FileDialog::SetNextAnswer({m_dir.filePath(QStringLiteral("sub/../c.mp3"))});
        FileDialog::SetNextAnswer({});
        FileDialog::SetNextAnswer({});
        const int before = FileDialog::ShownCount();

        QCOMPARE(FileDialog::OpenFiles(nullptr, QString(), m_dir.path(), kAddFilter), (QStringList{b, a}));
        QCOMPARE(FileDialog::LastStart(), m_dir.path());
        QCOMPARE(FileDialog::LastNameFilters(),
                 QStringList{QStringLiteral("Mp3 File ( *.mp3) (*.mp3 *.MP3)")});
        QCOMPARE(FileDialog::OpenFile(nullptr, QStringLiteral("Pick"), QString(), kAddFilter),
                 m_dir.filePath(QStringLiteral("c.mp3")));
        QCOMPARE(FileDialog::LastCaption(), QStringLiteral("Pick"));
        QVERIFY(FileDialog::OpenFiles(nullptr, QString(), QString(), kAddFilter).isEmpty());
        QVERIFY(FileDialog::SaveFile(nullptr, QString(), QString(), kSaveFilter, QStringLiteral("mp3"))
                    .isEmpty());
        QCOMPARE(FileDialog::ShownCount(), before + 4);
        QCOMPARE(FileDialog::PendingAnswers(), 0);
    }

    // A name without a suffix of its own gets the default one; a new file
    // is returned without any question.
    void defaultSuffix_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare name") << "mix"
                                   << "mix.mp3";
        QTest::newRow("has suffix") << "mix.mp3"
                                    << "mix.mp3";
        QTest::newRow("upper-case suffix") << "MIX.MP3"
                                           << "MIX.MP3";
        QTest::newRow("other suffix") << "mix.wav"
                                      << "mix.wav";
        QTest::newRow("dotted folder") << "set.d/mix"
                                       << "set.d/mix.mp3";
        QTest::newRow("trailing dot") << "mix."
                                      << "mix.";
    }
    void defaultSuffix()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        FileDialog::SetNextAnswer({m_dir.filePath(answer)});
        const int boxes = MessageBox::ShownCount();
        QCOMPARE(FileDialog::SaveFile(nullptr, QString(), QString(), kSaveFilter, QStringLiteral("mp3")),
                 m_dir.filePath(expected));
        QCOMPARE(MessageBox::ShownCount(), boxes);
    }

    // "mix" where mix.mp3 exists asks about mix.mp3; Yes takes it, No goes
    // back to the dialog at that name, where another name or Cancel ends it.
    void overwriteQuestion_data()
    {
        QTest::addColumn<QStringList>("answers"); // one per dialog; "" is Cancel
        QTest::addColumn<QList<int>>("boxAnswers");
        QTest::addColumn<QString>("expected");
        QTest::newRow("yes") << QStringList{QStringLiteral("mix")} << QList<int>{MessageBox::kYes}
                             << "mix.mp3";
        QTest::newRow("no, other name") << QStringList{QStringLiteral("mix"), QStringLiteral("other")}
                                        << QList<int>{MessageBox::kNo} << "other.mp3";
        QTest::newRow("no, then cancel")
            << QStringList{QStringLiteral("mix"), QString()} << QList<int>{MessageBox::kNo} << QString();
        QTest::newRow("no, then yes") << QStringList{QStringLiteral("mix"), QStringLiteral("mix.mp3")}
                                      << QList<int>{MessageBox::kNo, MessageBox::kYes} << "mix.mp3";
    }
    void overwriteQuestion()
    {
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, boxAnswers);
        QFETCH(QString, expected);
        const QString existing = m_dir.filePath(QStringLiteral("mix.mp3"));
        QVERIFY(Touch(existing));
        for (const QString& answer : answers)
            FileDialog::SetNextAnswer(answer.isEmpty() ? QStringList() : QStringList{m_dir.filePath(answer)});
        for (const int box : boxAnswers)
            MessageBox::SetNextAnswer(box);
        const int boxes = MessageBox::ShownCount();

        const QString chosen = FileDialog::SaveFile(nullptr, QStringLiteral("Save the Join"), m_dir.path(),
                                                    kSaveFilter, QStringLiteral("mp3"));
        QCOMPARE(chosen, expected.isEmpty() ? QString() : m_dir.filePath(expected));
        QCOMPARE(MessageBox::ShownCount(), boxes + boxAnswers.size());
        QCOMPARE(MessageBox::LastText(),
                 QStringLiteral("mix.mp3 already exists.\nDo you want to replace it?"));
        QCOMPARE(MessageBox::LastCaption(), QStringLiteral("Save the Join"));
        QCOMPARE(MessageBox::LastIcon(), MessageIcon::Warning);
        QCOMPARE(MessageBox::LastButtons(), MessageBox::YesNo);
        if (answers.size() > 1)
            QCOMPARE(FileDialog::LastStart(), existing); // shown again at the refused name
        QCOMPARE(FileDialog::PendingAnswers(), 0);
        QCOMPARE(MessageBox::PendingAnswers(), 0);
        QFile::remove(existing);
    }

    // Every pattern in its lower- and upper-case form, descriptions kept as
    // given, the closing "||" ignored.
    void nameFilters_data()
    {
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("add files") << kAddFilter
                                   << QStringList{QStringLiteral("Mp3 File ( *.mp3) (*.mp3 *.MP3)")};
        QTest::newRow("save") << kSaveFilter
                              << QStringList{QStringLiteral("MP3 Files (*.mp3) (*.mp3 *.MP3)")};
        QTest::newRow("several patterns and filters")
            << QStringLiteral("Audio|*.mp3;*.Wav|All Files|*.*||")
            << QStringList{QStringLiteral("Audio (*.mp3 *.MP3 *.Wav *.wav *.WAV)"),
                           QStringLiteral("All Files (*.*)")};
        QTest::newRow("blank-separated, no closing bars")
            << QStringLiteral("Lists|*.m3u  *.PLS")
            << QStringList{QStringLiteral("Lists (*.m3u *.M3U *.PLS *.pls)")};
        QTest::newRow("empty") << QString() << QStringList();
    }
    void nameFilters()
    {
        QFETCH(QString, filters);
        QFETCH(QStringList, expected);
        QCOMPARE(FileDialog::NameFilters(filters), expected);
    }

    // The toolkit's own dialog, answered while it is up: several files in
    // the order typed, with the filters, mode and start folder asked for.
    void realOpenDialog()
    {
        QVERIFY(Touch(m_dir.filePath(QStringLiteral("a.mp3"))));
        QVERIFY(Touch(m_dir.filePath(QStringLiteral("B.MP3"))));
        DialogView view;
        AnswerWhenShown(view, QStringLiteral("\"B.MP3\" \"a.mp3\""));
        const QStringList chosen = FileDialog::OpenFiles(nullptr, QString(), m_dir.path(), kAddFilter);
        QVERIFY(view.found);
        QCOMPARE(view.mode, QFileDialog::ExistingFiles);
        QCOMPARE(view.accept, QFileDialog::AcceptOpen);
        QCOMPARE(view.nameFilters, FileDialog::NameFilters(kAddFilter));
        QCOMPARE(view.directory, QDir::cleanPath(m_dir.path()));
        QCOMPARE(chosen, (QStringList{m_dir.filePath(QStringLiteral("B.MP3")),
                                      m_dir.filePath(QStringLiteral("a.mp3"))}));
    }

    // The real save dialog leaves the overwrite question to us: "mix" over
    // an existing mix.mp3 is asked about once, by our box.
    void realSaveDialog()
    {
        const QString existing = m_dir.filePath(QStringLiteral("mix.mp3"));
        QVERIFY(Touch(existing));
        MessageBox::SetNextAnswer(MessageBox::kYes);
        const int boxes = MessageBox::ShownCount();
        DialogView view;
        AnswerWhenShown(view, QStringLiteral("mix"));
        const QString chosen =
            FileDialog::SaveFile(nullptr, QString(), m_dir.path(), kSaveFilter, QStringLiteral("mp3"));
        QVERIFY(view.found);
        QCOMPARE(view.accept, QFileDialog::AcceptSave);
        QVERIFY(!view.confirmsOverwrite);
        QVERIFY(!view.toolkitAskedToReplace);
        QCOMPARE(chosen, existing);
        QCOMPARE(MessageBox::ShownCount(), boxes + 1);
        QCOMPARE(MessageBox::LastCaption(), QStringLiteral("Save As"));
        QFile::remove(existing);
    }

private:
    QTemporaryDir m_dir;
};

TARNWICK_TEST_GUI_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
