// Reading Samba user shares.
#include "CShareEnumerator.h"

#include <QDir>
#include <QFile>

CShareEnumerator::CShareEnumerator(const QString& folder) : m_strFolder(folder)
{
    // Reads at once, so a new object already knows its shares.
    Enumerate();
}

void CShareEnumerator::Enumerate()
{
    m_arrShares.clear();
    const QDir dir(m_strFolder);
    if (m_strFolder.isEmpty() || !dir.exists()) {
        return;
    }
    for (const QString& fileName : dir.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        QFile file(dir.filePath(fileName));
        // Unreadable files and files over 64 KiB are skipped.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024) {
            continue;
        }
        Share share;
        share.strName = fileName;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            const qsizetype equals = line.indexOf('=');
            // A line needs a key before "="; lines such as "=value" and comment lines are skipped.
            if (line.startsWith('#') || equals <= 0) {
                continue;
            }
            const QByteArray key = line.left(equals).trimmed();
            const QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
            if (key == "path") {
                share.strPath = value;
            } else if (key == "comment") {
                share.strComment = value;
            } else if (key == "sharename") {
                // sharename overrides the file name as the share's name.
                share.strName = value;
            }
        }
        // Only absolute paths are kept, cleaned the way IsShared cleans its argument, so
        // "/srv/data/" and "/srv/data" then match.
        if (!share.strPath.isEmpty() && QDir::isAbsolutePath(share.strPath)) {
            share.strPath = QDir::cleanPath(share.strPath);
            m_arrShares.push_back(share);
        }
    }
}

bool CShareEnumerator::IsShared(const QString& path) const
{
    if (path.isEmpty()) {
        return false;
    }
    const QString clean = QDir::cleanPath(path);
    for (const Share& share : m_arrShares) {
        if ((share.nType == 0 || share.nType == 1) && share.strPath == clean) {
            return true;
        }
    }
    return false;
}
