// The desktop shell over "xdg-open" and the freedesktop file-manager
// interface on the session bus, both asked without waiting.
#include "DesktopShell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <utility>

namespace {

using Result = DesktopShell::Result;

// What the seam and the request count keep; touched on the UI thread only.
struct ShellRecord
{
    std::deque<Result> nextAnswers;
    DesktopShell::Request lastRequest;
    int requests = 0;
    int running = 0;
};

ShellRecord& Record()
{
    static ShellRecord record;
    return record;
}

// Requests under way belong to one object below the application object, so
// one still running when the application goes is ended with it.
QObject* Owner()
{
    static QPointer<QObject> owner;
    if (!owner) {
        Q_ASSERT(QCoreApplication::instance());
        owner = new QObject(QCoreApplication::instance());
    }
    return owner;
}

// "xdg-open" exits with 3 when no tool to open the item was found and with 4
// when the opening failed, which is also how a missing association ends.
Result FromOpenerStatus(int status)
{
    switch (status) {
    case 0:
        return Result::Opened;
    case 3:
    case 4:
        return Result::NoApplication;
    default:
        return Result::Failed;
    }
}

QString ContainingFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString FileUri(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

// One request: its opener process or file-manager call, and the caller's
// callback, which runs once, later, and only while the caller's context
// lives. The request deletes itself when the caller was told and nothing of
// it runs any more.
class ShellRequest : public QObject
{
public:
    ShellRequest(QObject* context, DesktopShell::Callback done)
        : QObject(Owner()), m_context(context), m_done(std::move(done))
    {
        ++Record().running;
    }

    ~ShellRequest() override
    {
        if (!m_bFinished) {
            --Record().running;
        }
    }

    // Keeps the first answer and tells the caller from the event loop, so the
    // callback never runs inside the request's own call.
    void Answer(Result result)
    {
        if (m_bAnswered) {
            return;
        }
        m_bAnswered = true;
        QMetaObject::invokeMethod(
            this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
    }

    // Runs "xdg-open argument"; its exit status is the answer.
    void RunOpener(const QString& argument)
    {
        m_bBusy = true;
        auto* process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                OpenerEnded(process, Result::Failed);
            }
        });
        connect(process, &QProcess::finished, this, [this, process](int status, QProcess::ExitStatus how) {
            OpenerEnded(process, how == QProcess::NormalExit ? FromOpenerStatus(status) : Result::Failed);
        });
        // An opener that runs the application itself has found one.
        QTimer::singleShot(DesktopShell::kSettleMs, process, [this] { Answer(Result::Opened); });
        process->start(QStringLiteral("xdg-open"), {argument});
    }

    // Calls method of the file manager with the items' addresses; when no file
    // manager takes it, opens fallbackFolder instead.
    void AskFileManager(const QString& method, const QStringList& paths, const QString& fallbackFolder)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            RunOpener(fallbackFolder);
            return;
        }
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service, method);
        QStringList uris;
        for (const QString& path : paths) {
            uris << FileUri(path);
        }
        call << uris << QString(); // no start-up notification id
        m_bBusy = true;
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(call, DesktopShell::kFileManagerTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, fallbackFolder] {
            watcher->deleteLater();
            m_bBusy = false;
            if (watcher->isError()) {
                RunOpener(fallbackFolder);
            } else {
                Answer(Result::Shown);
            }
        });
    }

private:
    void OpenerEnded(QProcess* process, Result result)
    {
        process->deleteLater();
        m_bBusy = false;
        Answer(result);
        FinishIfIdle();
    }

    void Deliver(Result result)
    {
        if (m_context && m_done) {
            m_done(result);
        }
        m_bDelivered = true;
        FinishIfIdle();
    }

    void FinishIfIdle()
    {
        if (!m_bDelivered || m_bBusy || m_bFinished) {
            return;
        }
        m_bFinished = true;
        --Record().running;
        deleteLater();
    }

    QPointer<QObject> m_context;
    DesktopShell::Callback m_done;
    bool m_bAnswered = false;
    bool m_bDelivered = false;
    bool m_bBusy = false;
    bool m_bFinished = false;
};

// Records the request; answers it from the seam's queue when an answer waits
// there and returns null, else returns the request to run.
ShellRequest* Begin(DesktopShell::Action action, const QStringList& targets, QObject* context,
                    DesktopShell::Callback done)
{
    ShellRecord& record = Record();
    record.lastRequest = DesktopShell::Request{action, targets};
    ++record.requests;
    auto* request = new ShellRequest(context, std::move(done));
    if (record.nextAnswers.empty()) {
        return request;
    }
    request->Answer(record.nextAnswers.front());
    record.nextAnswers.pop_front();
    return nullptr;
}

} // namespace

void DesktopShell::OpenPath(const QString& path, QObject* context, Callback done)
{
    if (ShellRequest* request = Begin(Action::Open, {path}, context, std::move(done))) {
        if (path.isEmpty()) {
            request->Answer(Result::Failed);
        } else {
            // Absolute, so that no name is taken for an option of the opener.
            request->RunOpener(QFileInfo(path).absoluteFilePath());
        }
    }
}

void DesktopShell::OpenUrl(const QUrl& url, QObject* context, Callback done)
{
    ShellRequest* request = Begin(Action::Open, {url.toString(QUrl::FullyEncoded)}, context, std::move(done));
    if (!request) {
        return;
    }
    if (url.isLocalFile()) {
        request->RunOpener(QFileInfo(url.toLocalFile()).absoluteFilePath());
    } else if (url.isValid() && !url.isRelative()) {
        request->RunOpener(url.toString(QUrl::FullyEncoded));
    } else {
        request->Answer(Result::Failed);
    }
}

void DesktopShell::ShowItems(const QStringList& paths, QObject* context, Callback done)
{
    if (ShellRequest* request = Begin(Action::ShowItems, paths, context, std::move(done))) {
        if (paths.isEmpty() || paths.first().isEmpty()) {
            request->Answer(Result::Failed);
        } else {
            request->AskFileManager(QStringLiteral("ShowItems"), paths, ContainingFolder(paths.first()));
        }
    }
}

void DesktopShell::ShowProperties(const QString& path, QObject* context, Callback done)
{
    if (ShellRequest* request = Begin(Action::ShowProperties, {path}, context, std::move(done))) {
        if (path.isEmpty()) {
            request->Answer(Result::Failed);
        } else {
            request->AskFileManager(QStringLiteral("ShowItemProperties"), {path}, ContainingFolder(path));
        }
    }
}

int DesktopShell::RunningRequests()
{
    return Record().running;
}

void DesktopShell::SetNextAnswer(Result answer)
{
    Record().nextAnswers.push_back(answer);
}

void DesktopShell::ClearNextAnswers()
{
    Record().nextAnswers.clear();
}

int DesktopShell::PendingAnswers()
{
    return static_cast<int>(Record().nextAnswers.size());
}

DesktopShell::Request DesktopShell::LastRequest()
{
    return Record().lastRequest;
}

int DesktopShell::RequestCount()
{
    return Record().requests;
}
