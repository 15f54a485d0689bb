// The activation request's frame: writing it and reading it back strictly.
#include "ActivationRequest.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace {
constexpr char kMagic[4] = {'T', 'W', 'K', '1'};

// A zero byte inside a path would split it into two paths in the payload.
bool IsUsablePath(const QByteArray& bytes)
{
    return bytes.startsWith('/') && !bytes.contains('\0');
}
} // namespace

namespace ActivationRequest {

QByteArray Encode(const QStringList& paths)
{
    QByteArray payload;
    for (const QString& path : paths) {
        const QByteArray bytes = QFile::encodeName(path);
        if (!IsUsablePath(bytes)) {
            // One unusable path refuses the whole list, so no frame ever carries part of it.
            return {};
        }
        payload += bytes;
        payload += '\0';
        // The check runs after each path, so the loop stops as soon as the total passes 1048576
        // bytes.
        if (payload.size() > kMaxPayloadBytes) {
            return {};
        }
    }
    // For the single path "/a" the payload is 3 bytes, and the frame is "TWK1", then 00 00 00 03,
    // then "/a" and a zero: 11 bytes.
    QByteArray frame(kHeaderBytes, '\0');
    std::memcpy(frame.data(), kMagic, sizeof kMagic);
    qToBigEndian(static_cast<quint32>(payload.size()), frame.data() + sizeof kMagic);
    return frame + payload;
}

} // namespace ActivationRequest

qsizetype ActivationReader::BytesWanted() const
{
    if (m_state != State::NeedMore) {
        return 0;
    }
    // Until the header is read, only its 8 bytes are wanted, so a read never reaches the payload.
    // With a payload of 3 and 5 bytes buffered, 6 are wanted.
    const qsizetype total = ActivationRequest::kHeaderBytes + (m_nPayload < 0 ? 0 : m_nPayload);
    return total - m_buffer.size();
}

ActivationReader::State ActivationReader::Add(const QByteArray& bytes)
{
    if (m_state != State::NeedMore) {
        return m_state;
    }
    // Extra bytes are refused, not split off, because they would belong to whatever follows the
    // frame.
    if (bytes.size() > BytesWanted()) {
        return Refuse(QStringLiteral("more bytes than the request holds"));
    }
    m_buffer += bytes;
    // A header announcing a zero-length payload completes the request in the check just below.
    if (m_nPayload < 0 && m_buffer.size() == ActivationRequest::kHeaderBytes) {
        if (TakeHeader() != State::NeedMore) {
            return m_state;
        }
    }
    if (m_nPayload >= 0 && BytesWanted() == 0) {
        return TakePayload();
    }
    return m_state;
}

ActivationReader::State ActivationReader::Refuse(const QString& why)
{
    m_state = State::Malformed;
    m_strError = why;
    // Every later Add returns Malformed without looking at its bytes.
    m_buffer.clear();
    return m_state;
}

ActivationReader::State ActivationReader::TakeHeader()
{
    if (std::memcmp(m_buffer.constData(), kMagic, sizeof kMagic) != 0) {
        return Refuse(QStringLiteral("not an activation request"));
    }
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + sizeof kMagic);
    // The length is checked before it is kept, so no header can make the reader wait for more than
    // kMaxPayloadBytes.
    if (length > static_cast<quint32>(ActivationRequest::kMaxPayloadBytes)) {
        return Refuse(QStringLiteral("request of %1 bytes is over the limit").arg(length));
    }
    m_nPayload = static_cast<qsizetype>(length);
    return m_state;
}

// The payload: zero-terminated absolute paths, nothing after the last zero.
ActivationReader::State ActivationReader::TakePayload()
{
    const QByteArray payload = m_buffer.mid(ActivationRequest::kHeaderBytes);
    m_buffer.clear();
    // With a zero as the last byte, indexOf below always finds one. An empty payload yields no
    // paths, which is a plain activation.
    if (!payload.isEmpty() && !payload.endsWith('\0')) {
        return Refuse(QStringLiteral("unterminated path"));
    }
    QStringList paths;
    qsizetype start = 0;
    while (start < payload.size()) {
        const qsizetype end = payload.indexOf('\0', start);
        const QByteArray bytes = payload.mid(start, end - start);
        // This also refuses the empty path that two zeros in a row produce.
        if (!IsUsablePath(bytes)) {
            return Refuse(QStringLiteral("not an absolute path"));
        }
        paths << QFile::decodeName(bytes);
        start = end + 1;
    }
    m_arrPaths = paths;
    m_state = State::Complete;
    return m_state;
}
