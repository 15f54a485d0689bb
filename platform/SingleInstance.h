// The single-instance guard: one running copy of the application per
// executable name and user. The first copy holds a lock file and listens on
// a local socket beside it; a later copy finds the lock taken, sends the
// running copy one activation request and ends.
#pragma once

#include "ActivationRequest.h"

#include <QHash>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // name: the executable's base name; the user's name is added to the
    // lock and socket names, so each user has a guard of their own.
    // folder: where the lock and the socket live. Empty: $XDG_RUNTIME_DIR
    // when it is a folder of this user that nobody else may enter; else
    // "tarnwick-<uid>" in the temporary folder ($TMPDIR, else /tmp),
    // created with mode 0700 and refused when another user owns it. A
    // folder given is used as it is.
    explicit SingleInstance(const QString& name, const QString& folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Role
    {
        First,
        Second,
        Alone,
    };

    // Takes the first-copy lock (a lock file whose holder is judged only by
    // whether its process still lives). First: this copy holds it, removed
    // a socket a killed copy left and listens on it, user access only; when
    // listening fails it stays first (LastError says why). Second: another
    // live copy holds it. Alone: no usable folder or lock file: run without
    // the guard; LastError says why. Never waits; a second call returns the
    // first answer.
    Role Claim();
    // Second copy: sends one activation request carrying paths (absolute
    // paths; none for a plain activation) and waits up to msTimeout for the
    // running copy to take the connection and the request to be written
    // (retrying while that copy has the lock but does not listen yet). True
    // when delivered.
    bool SendActivation(const QStringList& paths = {}, int msTimeout = 2000);
    QString LastError() const { return m_strError; }

    // Where the lock and the socket are; empty before Claim or when Alone.
    QString Folder() const { return m_strFolder; }
    QString LockPath() const;
    QString ServerPath() const;

    // How long a connection may take to deliver its request before it is
    // dropped, and how many may be under way at once.
    static constexpr int kReadTimeoutMs = 3000;
    static constexpr int kMaxConnections = 16;
    // Requests kept while nothing is connected to ActivationRequested; they
    // are sent, in order, once something is.
    static constexpr int kMaxPending = 64;

signals:
    // First copy: a well-formed request arrived (or, one that arrived before
    // anything was connected, right after the first connection).
    void ActivationRequested(const QStringList& paths);
    // First copy: a connection's input was dropped (malformed, oversized,
    // incomplete or too slow); why says which.
    void RequestRejected(const QString& why);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void OnNewConnection();
    void Deliver(const QStringList& paths);
    void ReadFrom(QLocalSocket* socket);
    void Finish(QLocalSocket* socket);
    void Reject(QLocalSocket* socket, QString why);
    bool Listen();

    QString m_strName;      // "<name>-<user>", made safe for a file name
    QString m_strFolder;    // chosen by Claim
    QString m_strAskFolder; // the folder the caller gave, if any
    Role m_role = Role::Alone;
    bool m_bClaimed = false;
    QString m_strError;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    QHash<QLocalSocket*, ActivationReader> m_incoming;
    QList<QStringList> m_pending; // requests that came before a receiver
};
