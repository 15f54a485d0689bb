// The single-instance guard: copies of the application started as child
// processes (first, second, killed, started together, under another name),
// requests that are malformed or too big, and the choice of folder when the
// runtime folder is missing or unusable.
#include "SingleInstance.h"
#include "TestMain.h"

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using Role = SingleInstance::Role;

namespace {

// One bound for every wait in these cases: reading a line, a process starting or ending, a socket
// connecting and each QTRY loop.
constexpr int kWaitMs = 60000;

// One copy of the application in a child process, read line by line.
class Copy
{
public:
    // The copy starts at once. Its standard error goes to the test's own standard error, so
    // NextLine and Kill read only its standard output.
    explicit Copy(const QStringList& args)
    {
        m_process.setProgram(QStringLiteral(TARNWICK_INSTANCE_COPY));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    // Killing before waiting means a copy still running when a case ends, for example after a
    // failed check, never outlives the case.
    ~Copy()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }

    QProcess& Process() { return m_process; }

    // The next line the copy writes; empty when it ends or stays silent.
    QString NextLine()
    {
        // One deadline covers the whole loop, so several partial reads share the sixty seconds
        // instead of each getting a full wait.
        QDeadlineTimer deadline(kWaitMs);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
                // After a timeout, or a failed wait because the process ended, data that came in
                // meanwhile may still hold a whole line, so it is checked once more before giving
                // up.
                if (!m_process.canReadLine()) {
                    return {};
                }
            }
        }
        // readLine keeps the newline and chopped(1) drops it, so "First\n" becomes "First".
        return QString::fromUtf8(m_process.readLine()).chopped(1);
    }

    // Kills the copy as a crash would (its lock and socket stay) and
    // returns whatever else it wrote.
    QString Kill()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
        // Only output still buffered is returned; lines already taken by NextLine are not included
        // again.
        return QString::fromUtf8(m_process.readAllStandardOutput());
    }

private:
    QProcess m_process;
};

// Eight bytes: the magic in the first four, then the length big-endian in the last four.
// Header("TWK1", 20) gives 'T','W','K','1',0,0,0,20. The magic must be four bytes, since nothing
// else fills bytes 0 to 3.
QByteArray Header(QByteArrayView magic, quint32 length)
{
    QByteArray header = magic.toByteArray();
    header.resize(8);
    qToBigEndian(length, header.data() + 4);
    return header;
}

// A well-formed request whose length field equals the payload size, for example 12 for
// "music/a.mp3" with its NUL.
QByteArray Frame(const QByteArray& payload)
{
    return Header("TWK1", quint32(payload.size())) + payload;
}

// Gives only the permission bits. A failed stat gives mode_t(-1), which matches neither 0700 nor
// the zero that "& 077" must yield, so a missing path fails both checks.
mode_t ModeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : mode_t(-1);
}

// Sets or unsets environment variables for one test and puts them back.
class EnvGuard
{
public:
    // A null saved value means the variable was unset before the test, so it is unset again rather
    // than set to an empty string.
    ~EnvGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.isNull()) {
                qunsetenv(name.constData());
            } else {
                qputenv(name.constData(), value);
            }
        }
    }
    void Set(const char* name, const QString& value)
    {
        // qgetenv gives a null array for an unset variable; the destructor relies on that to tell
        // unset from empty.
        m_saved.emplace_back(name, qgetenv(name));
        // A null QString unsets the variable, which the "unset" runtime row of folderChoice needs.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, QFile::encodeName(value));
        }
    }

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_saved;
};

const QString kName = QStringLiteral("tarnwick");

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

private:
    // Made anew in init(), so every case starts with an empty folder; replacing it removes the
    // previous case's folder, lock and socket.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Every copy and guard in a case gets the same folder, which is what lets them find one
    // another.
    QStringList Args(const QString& name = kName) const
    {
        return {name, QStringLiteral("--folder"), m_dir->path()};
    }

    // Runs a second copy to its end and checks that it delivered.
    void RunSecond(const QStringList& extra = {}, const QString& name = kName)
    {
        // The copy must report "Second", then "delivered", then exit with code 0; any other order
        // fails the case.
        Copy second(Args(name) + extra);
        QCOMPARE(second.NextLine(), QStringLiteral("Second"));
        QCOMPARE(second.NextLine(), QStringLiteral("delivered"));
        QVERIFY(second.Process().waitForFinished(kWaitMs));
        QCOMPARE(second.Process().exitCode(), 0);
    }

private slots:
    void init()
    {
        // The previous case's QTemporaryDir is destroyed here.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void secondCopyActivatesFirst_data()
    {
        QTest::addColumn<QStringList>("paths");
        // No paths: the first copy should report "activation 0".
        QTest::newRow("plain activation") << QStringList();
        QTest::newRow("with paths") << QStringList{QStringLiteral("/music/a b.mp3"),
                                                   QStringLiteral("/music/Grüße – \u266B.mp3")};
    }
    void secondCopyActivatesFirst()
    {
        QFETCH(QStringList, paths);
        Copy first(Args());
        QCOMPARE(first.NextLine(), QStringLiteral("First"));

        // The socket is for this user alone.
        SingleInstance probe(kName, m_dir->path());
        // With the first copy running, any other guard on the same folder and name must be Second.
        QCOMPARE(probe.Claim(), Role::Second);
        // Masking with 077 keeps the group and other bits; any of them set would let other users
        // reach the socket.
        QCOMPARE(ModeOf(probe.ServerPath()) & 077, mode_t(0));

        RunSecond(paths);
        // The first copy prints "activation N" and then each path, all tab-separated. With the
        // second row that is "activation 2\t/music/a b.mp3\t/music/Grüße – ♫.mp3", so spaces and
        // non-ASCII names must come through unchanged.
        QCOMPARE(
            first.NextLine(),
            (QStringList{QStringLiteral("activation %1").arg(paths.size())} + paths).join(QLatin1Char('\t')));
    }

    // A killed copy leaves its lock file and socket behind; the next copy
    // takes them over and is reached by the one after.
    void killedCopyIsReplaced()
    {
        // The probe outlives the killed copy, so the paths of the files it left can still be
        // checked afterwards.
        SingleInstance probe(kName, m_dir->path());
        {
            Copy killed(Args());
            QCOMPARE(killed.NextLine(), QStringLiteral("First"));
            QCOMPARE(probe.Claim(), Role::Second);
            // SIGKILL gives the copy no chance to remove its lock file or socket.
            killed.Kill();
        }
        QVERIFY(QFileInfo::exists(probe.LockPath()));
        QVERIFY(QFileInfo::exists(probe.ServerPath()));

        // Despite the stale files the new copy must become First and accept requests.
        Copy next(Args());
        QCOMPARE(next.NextLine(), QStringLiteral("First"));
        RunSecond();
        QCOMPARE(next.NextLine(), QStringLiteral("activation 0"));
    }

    void simultaneousStartsHaveOneFirst_data()
    {
        QTest::addColumn<bool>("leftovers");
        QTest::newRow("fresh folder") << false;
        QTest::newRow("a killed copy's lock and socket") << true;
    }
    void simultaneousStartsHaveOneFirst()
    {
        QFETCH(bool, leftovers);
        // This row runs the race against a stale lock and socket instead of an empty folder.
        if (leftovers) {
            Copy killed(Args());
            QCOMPARE(killed.NextLine(), QStringLiteral("First"));
            killed.Kill();
        }
        constexpr int kCopies = 5;
        std::vector<std::unique_ptr<Copy>> copies;
        for (int i = 0; i < kCopies; ++i) {
            // Each copy is started with --go and its start awaited before the next one is made.
            copies.push_back(std::make_unique<Copy>(Args() << QStringLiteral("--go")));
            QVERIFY(copies.back()->Process().waitForStarted(kWaitMs));
        }
        for (auto& copy : copies) {
            // Only after all copies run does each get its "go" line, so their claims start as
            // close together as possible.
            copy->Process().write("go\n");
        }

        Copy* first = nullptr;
        // Each copy's first line is its role, and exactly one may be "First".
        for (auto& copy : copies) {
            const QString role = copy->NextLine();
            if (role == QStringLiteral("First")) {
                QVERIFY2(!first, "two copies are first");
                first = copy.get();
            } else {
                QCOMPARE(role, QStringLiteral("Second"));
            }
        }
        QVERIFY2(first, "no copy is first");
        for (auto& copy : copies) {
            if (copy.get() != first) {
                QCOMPARE(copy->NextLine(), QStringLiteral("delivered"));
            }
        }
        // Each of the other kCopies - 1 copies, four here, delivered one request without paths.
        for (int i = 1; i < kCopies; ++i) {
            QCOMPARE(first->NextLine(), QStringLiteral("activation 0"));
        }
    }

    void otherNameIsIndependent()
    {
        const QString other = QStringLiteral("tarnwick-old");
        Copy first(Args());
        QCOMPARE(first.NextLine(), QStringLiteral("First"));
        // Same folder, different name: this copy must also be First, not find the copy above.
        Copy firstOther(Args(other));
        QCOMPARE(firstOther.NextLine(), QStringLiteral("First"));

        RunSecond({QStringLiteral("/music/x.mp3")}, other);
        QCOMPARE(firstOther.NextLine(), QStringLiteral("activation 1\t/music/x.mp3"));
        // The other name's request must not reach this copy: after "First" it wrote nothing, so
        // Kill returns an empty string.
        QCOMPARE(first.Kill(), QString());
    }

    // Each bad request is dropped without an activation, and a good one
    // after it still arrives.
    void badRequestsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("hangUp");
        // One byte over the limit. The full payload is sent and the socket stays open, so only the
        // length field can cause the rejection.
        const quint32 over = quint32(ActivationRequest::kMaxPayloadBytes) + 1;
        // 4096 bytes of 0xff, with no magic at the start.
        QTest::newRow("not a request") << QByteArray(4096, '\xff') << true;
        QTest::newRow("length over the limit")
            << Header("TWK1", over) + QByteArray(qsizetype(over), 'a') << false;
        // The 12 bytes include the literal's NUL, so the path is terminated but does not start
        // with '/'.
        QTest::newRow("relative path") << Frame(QByteArray("music/a.mp3", 12)) << false;
        // Built from a C string, the payload has no terminating NUL.
        QTest::newRow("unterminated path") << Frame("/music/a.mp3") << false;
        // A lone NUL: terminated, but the path is empty.
        QTest::newRow("empty path") << Frame(QByteArray(1, '\0')) << false;
        // Six of the eight header bytes, then the client hangs up.
        QTest::newRow("header cut short") << QByteArray("TWK1\0\0", 6) << true;
        // The header promises 20 payload bytes but only 8 follow before the hang-up.
        QTest::newRow("payload cut short") << Header("TWK1", 20) + "/music/a" << true;
        // The same bytes as the row above, but the connection stays open; the guard must give up
        // on the request by itself.
        QTest::newRow("stalled") << Header("TWK1", 20) + "/music/a" << false;
    }
    void badRequestsAreDropped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, hangUp);
        // Here the test process itself is First, so its signals can be spied on directly.
        SingleInstance first(kName, m_dir->path());
        QCOMPARE(first.Claim(), Role::First);
        QSignalSpy activations(&first, &SingleInstance::ActivationRequested);
        QSignalSpy rejections(&first, &SingleInstance::RequestRejected);

        QLocalSocket bad;
        bad.connectToServer(first.ServerPath());
        QVERIFY(bad.waitForConnected(kWaitMs));
        bad.write(bytes);
        if (hangUp) {
            bad.disconnectFromServer();
        }
        // Exactly one rejection per bad connection, with no activation.
        QTRY_COMPARE_WITH_TIMEOUT(rejections.count(), 1, kWaitMs);
        QCOMPARE(activations.count(), 0);

        SingleInstance second(kName, m_dir->path());
        QCOMPARE(second.Claim(), Role::Second);
        QVERIFY2(second.SendActivation({QStringLiteral("/music/b.mp3")}, kWaitMs),
                 qPrintable(second.LastError()));
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 1, kWaitMs);
        QCOMPARE(activations.at(0).at(0).toStringList(), QStringList{QStringLiteral("/music/b.mp3")});
        // Still one: the good request later was not counted as rejected.
        QCOMPARE(rejections.count(), 1);
    }

    // The running copy may still be starting (a message box open) when
    // requests come: they wait for the first receiver, in order.
    void requestsWaitForAReceiver()
    {
        // Claimed before any receiver is connected, as when the copy is still starting.
        SingleInstance first(kName, m_dir->path());
        QCOMPARE(first.Claim(), Role::First);
        const QList<QStringList> requests{{QStringLiteral("/music/a.mp3")},
                                          {QStringLiteral("/music/b.mp3"), QStringLiteral("/music/c.mp3")},
                                          {QStringLiteral("/music/d.mp3")}};
        // Each request comes from a fresh guard that must be Second, and sending must succeed even
        // though no one is receiving yet.
        auto send = [&](const QStringList& paths) {
            SingleInstance other(kName, m_dir->path());
            QCOMPARE(other.Claim(), Role::Second);
            QVERIFY2(other.SendActivation(paths, kWaitMs), qPrintable(other.LastError()));
        };
        send(requests[0]);
        send(requests[1]);
        // Read while nothing listens.
        QTest::qWait(300);

        // The spy is the first receiver of the signal; the two requests already read must now be
        // handed to it.
        QSignalSpy activations(&first, &SingleInstance::ActivationRequested);
        // Not during the connecting code, but right after it.
        QCOMPARE(activations.count(), 0);
        // They arrive through the event loop after the spy connects, not during its connect.
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 2, kWaitMs);
        // A request sent once a receiver exists goes straight through as the third.
        send(requests[2]);
        QTRY_COMPARE_WITH_TIMEOUT(activations.count(), 3, kWaitMs);
        // The queued requests come first and in the order sent, then the new one.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(activations.at(i).at(0).toStringList(), requests[i]);
        }
    }

    // Without a folder given: the runtime folder when it is private, else a
    // folder of our own in the temporary folder, else no guard at all.
    void folderChoice_data()
    {
        QTest::addColumn<QString>("runtime");  // "private", "unset", "missing", "file", "open"
        QTest::addColumn<QString>("temp");     // "folder", "file", "open own folder"
        QTest::addColumn<QString>("expected"); // "runtime", "own", "none"
        // The runtime folder exists with mode 0700, so it is used.
        QTest::newRow("private runtime folder") << "private"
                                                << "folder"
                                                << "runtime";
        QTest::newRow("runtime folder unset") << "unset"
                                              << "folder"
                                              << "own";
        QTest::newRow("runtime folder missing") << "missing"
                                                << "folder"
                                                << "own";
        QTest::newRow("runtime folder is a file") << "file"
                                                  << "folder"
                                                  << "own";
        QTest::newRow("runtime folder open to others") << "open"
                                                       << "folder"
                                                       << "own";
        // An own folder exists but is left at 0755. The row still expects "own", and below mode
        // 0700, so the open folder is made private rather than refused.
        QTest::newRow("own folder left open") << "missing"
                                              << "open own folder"
                                              << "own";
        // No runtime folder, and TMPDIR is a plain file, so no folder can be made at all.
        QTest::newRow("nothing usable") << "missing"
                                        << "file"
                                        << "none";
    }
    void folderChoice()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, temp);
        QFETCH(QString, expected);
        const QString base = m_dir->path();
        const QString runtimeDir = base + QStringLiteral("/run");
        const QString tempDir = base + QStringLiteral("/tmp");
        // The own folder is "tarnwick-" plus the effective user id under TMPDIR, for example
        // ".../tmp/tarnwick-1000".
        const QString ownDir = tempDir + QStringLiteral("/tarnwick-") + QString::number(geteuid());

        if (runtime == QStringLiteral("file")) {
            QVERIFY(QFile(runtimeDir).open(QIODevice::WriteOnly));
        } else if (runtime != QStringLiteral("missing") && runtime != QStringLiteral("unset")) {
            QVERIFY(QDir().mkpath(runtimeDir));
            // 0755 for "open", which other users can read; 0700 for "private".
            QVERIFY(::chmod(QFile::encodeName(runtimeDir).constData(), runtime == "open" ? 0755 : 0700) == 0);
        }
        if (temp == QStringLiteral("file")) {
            QVERIFY(QFile(tempDir).open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(tempDir));
        }
        // Runs after TMPDIR is made, so mkpath only adds the own folder inside it.
        if (temp == QStringLiteral("open own folder")) {
            QVERIFY(QDir().mkpath(ownDir));
            QVERIFY(::chmod(QFile::encodeName(ownDir).constData(), 0755) == 0);
        }
        // Made after the folders, and it puts the variables back on every return, including the
        // early one for "none".
        EnvGuard env;
        env.Set("XDG_RUNTIME_DIR", runtime == QStringLiteral("unset") ? QString() : runtimeDir);
        env.Set("TMPDIR", tempDir);

        // No folder is passed, so the guard must choose one from XDG_RUNTIME_DIR and TMPDIR.
        SingleInstance guard(kName);
        const Role role = guard.Claim();
        if (expected == QStringLiteral("none")) {
            // Alone means no guard at all: the guard gives a reason and no folder.
            QCOMPARE(role, Role::Alone);
            QVERIFY(!guard.LastError().isEmpty());
            QCOMPARE(guard.Folder(), QString());
            return;
        }
        QCOMPARE(role, Role::First);
        QCOMPARE(guard.Folder(), expected == QStringLiteral("runtime") ? runtimeDir : ownDir);
        // Whichever folder was chosen must end up private to this user.
        QCOMPARE(ModeOf(guard.Folder()), mode_t(0700));
        QVERIFY(QFileInfo::exists(guard.LockPath()));

        // A second guard in the same surroundings finds the same folder.
        SingleInstance again(kName);
        // The first guard still holds the lock, so this one must be Second, in the same folder.
        QCOMPARE(again.Claim(), Role::Second);
        QCOMPARE(again.Folder(), guard.Folder());
    }
};

TARNWICK_TEST_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
