// The request a second copy of the application sends to the running one:
// a length-prefixed frame that carries absolute paths (none for a plain
// activation), and a reader that takes one frame from a stream without
// reading past it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Frame layout: the 4 bytes "TWK1", the payload's length as a big-endian
// 32-bit number, then the payload: each path's bytes (the file-name
// encoding) followed by a zero byte.
namespace ActivationRequest {
inline constexpr qsizetype kHeaderBytes = 8;
// The most payload a request may carry; anything longer is refused.
inline constexpr qsizetype kMaxPayloadBytes = 1 << 20;

// The frame for paths; empty when a path is not absolute, holds a zero
// character, or the whole does not fit in kMaxPayloadBytes.
QByteArray Encode(const QStringList& paths);
} // namespace ActivationRequest

// Takes one request in pieces as they arrive.
class ActivationReader
{
public:
    enum class State
    {
        NeedMore,
        Complete,
        Malformed,
    };

    // How many more bytes the frame needs now (never more than the frame
    // itself holds); 0 once complete or malformed.
    qsizetype BytesWanted() const;
    // Adds bytes (at most BytesWanted() of them) and returns the new state.
    State Add(const QByteArray& bytes);
    State CurrentState() const { return m_state; }
    // The paths of a complete request.
    const QStringList& Paths() const { return m_arrPaths; }
    // Why the request was refused.
    const QString& Error() const { return m_strError; }

private:
    State Refuse(const QString& why);
    State TakeHeader();
    State TakePayload();

    QByteArray m_buffer;
    qsizetype m_nPayload = -1; // -1 until the header is read
    State m_state = State::NeedMore;
    QStringList m_arrPaths;
    QString m_strError;
};
