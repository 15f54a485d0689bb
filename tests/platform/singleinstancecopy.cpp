// A stand-in copy of the application for the single-instance tests. It
// claims the guard and reports each step as one line on standard output:
//   First | Second | Alone <why>
//   delivered | undelivered <why>         (a second copy, which then ends)
//   activation <n>[\t<path>]...           (the first copy, for each request)
// A first copy serves until it is killed.
// Usage: singleinstancecopy NAME [--folder F] [--go] [--timeout MS] [PATH...]
//   --go waits for a line on standard input before claiming, so that several
//   copies can be let loose at once.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {
void Say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: singleinstancecopy NAME [--folder F] [--go] [--timeout MS] [PATH...]\n", stderr);
        return 2;
    }
    const QString name = args.takeFirst();
    QString folder;
    bool waitForGo = false;
    int timeoutMs = 30000;
    QStringList paths;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QStringLiteral("--folder") && !args.isEmpty()) {
            folder = args.takeFirst();
        } else if (arg == QStringLiteral("--timeout") && !args.isEmpty()) {
            timeoutMs = args.takeFirst().toInt();
        } else if (arg == QStringLiteral("--go")) {
            waitForGo = true;
        } else {
            paths << arg;
        }
    }
    if (waitForGo) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) {
            return 2;
        }
    }

    SingleInstance guard(name, folder);
    switch (guard.Claim()) {
    case SingleInstance::Role::Alone:
        Say(QStringLiteral("Alone ") + guard.LastError());
        return 0;
    case SingleInstance::Role::Second:
        Say(QStringLiteral("Second"));
        if (guard.SendActivation(paths, timeoutMs)) {
            Say(QStringLiteral("delivered"));
            return 0;
        }
        Say(QStringLiteral("undelivered ") + guard.LastError());
        return 1;
    case SingleInstance::Role::First:
        break;
    }
    QObject::connect(&guard, &SingleInstance::ActivationRequested, [](const QStringList& got) {
        QString line = QStringLiteral("activation ") + QString::number(got.size());
        for (const QString& path : got) {
            line += QLatin1Char('\t') + path;
        }
        Say(line);
    });
    Say(QStringLiteral("First"));
    return QCoreApplication::exec();
}
