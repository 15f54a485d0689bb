// A recording stand-in for "xdg-open", first on PATH while it lives: it
// notes each call's arguments and exits with the status the test chooses.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class StandInOpener
{
public:
    StandInOpener()
    {
        QFile script(FilePath("xdg-open"));
        if (!m_dir.isValid() || !script.open(QIODevice::WriteOnly)) {
            return;
        }
        script.write(QString::fromLatin1(kScript).arg(m_dir.path()).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
        Reset();
        m_bValid = true;
    }

    ~StandInOpener()
    {
        if (m_bValid) {
            qputenv("PATH", m_oldPath);
        }
    }

    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    bool IsValid() const { return m_bValid; }

    // Forgets the calls; the next ones exit with 0 at once.
    void Reset()
    {
        QFile::remove(FilePath("calls"));
        Hold(false);
        SetStatus("0");
    }

    // The exit status of the next calls, or "kill" to end them by a signal.
    void SetStatus(const QByteArray& status)
    {
        QFile file(FilePath("status"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(status);
        }
    }

    // While held, calls keep running (after noting their arguments).
    void Hold(bool hold)
    {
        QFile file(FilePath("hold"));
        if (hold) {
            file.open(QIODevice::WriteOnly);
        } else {
            file.remove();
        }
    }

    // One entry per call so far: "[arg1][arg2]...".
    QStringList Calls() const
    {
        QFile file(FilePath("calls"));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The entry of a call with one argument.
    static QString Call(const QString& argument) { return QLatin1Char('[') + argument + QLatin1Char(']'); }

private:
    static constexpr char kScript[] = R"(#!/bin/sh
dir='%1'
line=
for arg in "$@"; do line="$line[$arg]"; done
printf '%s\n' "$line" >> "$dir/calls"
while [ -e "$dir/hold" ]; do sleep 0.05; done
status=$(cat "$dir/status")
if [ "$status" = kill ]; then kill -9 $$; fi
exit "$status"
)";

    QString FilePath(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
    bool m_bValid = false;
};
