// The single-instance guard: the folder choice, the first-copy lock, the
// listening first copy and the second copy's request.
#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The longest socket path the kernel takes (its buffer ends with a zero).
constexpr qsizetype kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// Room for the hidden folder in which the server makes its socket before
// it moves it into place ("/XXXXXX/s" and a little to spare).
constexpr qsizetype kServerTempRoom = 16;
// Pause between connection attempts while the first copy is still starting.
constexpr int kRetryMs = 20;

QString UserName()
{
    const uid_t uid = geteuid();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0] != '\0') {
        return QFile::decodeName(found->pw_name);
    }
    return QString::number(uid);
}

// One file-name component for any text: everything but letters, digits and
// ".-_~" percent-encoded, so different names stay different.
QString SafeComponent(const QString& text)
{
    return QString::fromLatin1(QFile::encodeName(text).toPercentEncoding());
}

QString SystemError(const QString& what, int error)
{
    return QStringLiteral("%1: %2").arg(what, qt_error_string(error));
}

// Why folder cannot hold the lock and socket; empty when it can. A private
// folder must also belong to this user and be closed to everyone else.
QString FolderProblem(const QString& folder, bool mustBePrivate)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) != 0) {
        return SystemError(folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("%1 is not a folder").arg(folder);
    }
    if (mustBePrivate && info.st_uid != geteuid()) {
        return QStringLiteral("%1 belongs to another user").arg(folder);
    }
    if (mustBePrivate && (info.st_mode & 077) != 0) {
        return QStringLiteral("%1 is open to other users").arg(folder);
    }
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        return SystemError(folder, errno);
    }
    return {};
}

// The folder of our own in the temporary folder, made when missing and
// closed to others; empty (and problem set) when it cannot be had safely.
QString OwnFolder(QString* problem)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/tarnwick-") + QString::number(geteuid());
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *problem = SystemError(folder, errno);
        return {};
    }
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0) {
        *problem = SystemError(folder, errno);
        return {};
    }
    if (!S_ISDIR(info.st_mode)) {
        *problem = QStringLiteral("%1 is not a folder").arg(folder);
        return {};
    }
    if (info.st_uid != geteuid()) {
        *problem = QStringLiteral("%1 belongs to another user").arg(folder);
        return {};
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        *problem = SystemError(folder, errno);
        return {};
    }
    *problem = FolderProblem(folder, true);
    return problem->isEmpty() ? folder : QString();
}

} // namespace

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), m_strName(SafeComponent(name) + QLatin1Char('-') + SafeComponent(UserName())),
      m_strAskFolder(folder)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
}

SingleInstance::~SingleInstance()
{
    // Requests still being read go first, so none of them reaches a half
    // destroyed guard. Closing the server removes its socket; the lock file
    // goes with m_lock.
    const QList<QLocalSocket*> sockets = m_incoming.keys();
    m_incoming.clear();
    for (QLocalSocket* socket : sockets) {
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
    m_server.close();
}

QString SingleInstance::LockPath() const
{
    return m_strFolder.isEmpty() ? QString()
                                 : m_strFolder + QLatin1Char('/') + m_strName + QStringLiteral(".lock");
}

QString SingleInstance::ServerPath() const
{
    return m_strFolder.isEmpty() ? QString()
                                 : m_strFolder + QLatin1Char('/') + m_strName + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::Claim()
{
    if (m_bClaimed) {
        return m_role;
    }
    m_bClaimed = true;
    m_role = Role::Alone;

    const auto fits = [this](const QString& folder) {
        const qsizetype socket = QFile::encodeName(folder + QLatin1Char('/') + m_strName).size() + 7;
        const qsizetype hidden = QFile::encodeName(folder).size() + kServerTempRoom;
        return std::max(socket, hidden) <= kMaxSocketPath;
    };
    const auto usable = [&](const QString& folder, bool mustBePrivate, QString* problem) {
        *problem = FolderProblem(folder, mustBePrivate);
        if (problem->isEmpty() && !fits(folder)) {
            *problem = QStringLiteral("%1: the path is too long for a local socket").arg(folder);
        }
        return problem->isEmpty();
    };

    // The choice depends only on the environment and the folders, so every
    // copy of the same user in the same session makes the same one.
    QString folder;
    QString problem;
    if (!m_strAskFolder.isEmpty()) {
        if (usable(m_strAskFolder, false, &problem)) {
            folder = m_strAskFolder;
        }
    } else {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (QDir::isAbsolutePath(runtime) && usable(QDir::cleanPath(runtime), true, &problem)) {
            folder = QDir::cleanPath(runtime);
        } else {
            const QString own = OwnFolder(&problem);
            if (!own.isEmpty() && usable(own, true, &problem)) {
                folder = own;
            }
        }
    }
    if (folder.isEmpty()) {
        m_strError = QStringLiteral("No folder for the single-instance lock: %1").arg(problem);
        return m_role;
    }
    m_strFolder = folder;

    auto lock = std::make_unique<QLockFile>(LockPath());
    // Only a lock whose process has ended is stale, however old it is.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        m_role = Role::First;
        Listen();
        return m_role;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        m_role = Role::Second;
        return m_role;
    }
    m_strError = QStringLiteral("Cannot create the lock file %1").arg(LockPath());
    m_strFolder.clear();
    return m_role;
}

bool SingleInstance::Listen()
{
    // Only the lock holder gets here, so the socket at the path, if any, is
    // a killed copy's.
    const QString path = ServerPath();
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path)) {
        m_strError = QStringLiteral("Cannot listen on %1: %2").arg(path, m_server.errorString());
        return false;
    }
    return true;
}

bool SingleInstance::SendActivation(const QStringList& paths, int msTimeout)
{
    if (m_role != Role::Second) {
        m_strError = QStringLiteral("Only a second copy sends an activation request");
        return false;
    }
    const QByteArray frame = ActivationRequest::Encode(paths);
    if (frame.isEmpty()) {
        m_strError = QStringLiteral("The paths do not fit in an activation request");
        return false;
    }

    const QDeadlineTimer deadline(std::max(msTimeout, 0));
    const auto remaining = [&deadline] {
        return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    };
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(ServerPath());
        if (socket.waitForConnected(remaining())) {
            break;
        }
        // Refused or missing: the first copy may hold the lock but not yet
        // listen.
        if (deadline.hasExpired()) {
            m_strError = QStringLiteral("The running copy does not answer: %1").arg(socket.errorString());
            return false;
        }
        socket.abort();
        QThread::msleep(static_cast<unsigned long>(std::min(kRetryMs, remaining())));
    }

    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) {
            m_strError = QStringLiteral("The activation request was not taken: %1").arg(socket.errorString());
            return false;
        }
    }
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        if (m_incoming.size() >= kMaxConnections) {
            emit RequestRejected(QStringLiteral("too many connections at once"));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_incoming.insert(socket, ActivationReader());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            ReadFrom(socket);
            if (m_incoming.contains(socket)) {
                Reject(socket, QStringLiteral("incomplete request"));
            }
        });
        QTimer::singleShot(kReadTimeoutMs, socket, [this, socket] {
            if (m_incoming.contains(socket)) {
                Reject(socket, QStringLiteral("request not delivered in time"));
            }
        });
        // Bytes and even the hang-up may have come before the signals were
        // connected.
        ReadFrom(socket);
        if (m_incoming.contains(socket) && socket->state() != QLocalSocket::ConnectedState) {
            Reject(socket, QStringLiteral("incomplete request"));
        }
    }
}

// Reads no more than the request's own frame; what follows it is never read.
void SingleInstance::ReadFrom(QLocalSocket* socket)
{
    auto found = m_incoming.find(socket);
    if (found == m_incoming.end()) {
        return;
    }
    ActivationReader& reader = found.value();
    while (reader.CurrentState() == ActivationReader::State::NeedMore && socket->bytesAvailable() > 0) {
        reader.Add(socket->read(std::min<qint64>(reader.BytesWanted(), socket->bytesAvailable())));
    }
    switch (reader.CurrentState()) {
    case ActivationReader::State::NeedMore:
        return;
    case ActivationReader::State::Malformed:
        Reject(socket, reader.Error());
        return;
    case ActivationReader::State::Complete: {
        const QStringList paths = reader.Paths();
        Finish(socket);
        Deliver(paths);
        return;
    }
    }
}

// A request that comes before anyone listens (the running copy is still
// starting, perhaps showing a message box) waits for the first receiver.
void SingleInstance::Deliver(const QStringList& paths)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::ActivationRequested))) {
        emit ActivationRequested(paths);
    } else if (m_pending.size() < kMaxPending) {
        m_pending.append(paths);
    } else {
        emit RequestRejected(QStringLiteral("too many requests before the application was ready"));
    }
}

void SingleInstance::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&SingleInstance::ActivationRequested) && !m_pending.isEmpty()) {
        // After the connecting code has finished: the receiver may still be
        // setting up when it connects.
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QList<QStringList> pending = std::exchange(m_pending, {});
                for (const QStringList& paths : pending) {
                    emit ActivationRequested(paths);
                }
            },
            Qt::QueuedConnection);
    }
}

void SingleInstance::Finish(QLocalSocket* socket)
{
    m_incoming.remove(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

// why is a copy: it may come from the reader that Finish removes.
void SingleInstance::Reject(QLocalSocket* socket, QString why)
{
    Finish(socket);
    emit RequestRejected(why);
}
