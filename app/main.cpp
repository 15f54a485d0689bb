// tarnwick: the window application. The command line is read before the
// application object exists, so --help and --version need no display and no
// file name is ever taken for one of Qt's own options.
#include "CKovaApp.h"
#include "CommandLine.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLine command = CommandLine::Parse(arguments, QDir::currentPath());
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(CommandLine::HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs(CommandLine::VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "tarnwick: %s\nTry 'tarnwick --help' for more information.\n",
                     command.error.toLocal8Bit().constData());
        return CommandLine::kUsageStatus;
    case CommandLine::Action::Run:
        break;
    }

    // Qt sees the program's name only.
    int qtArgc = 1;
    CKovaApp app(qtArgc, argv);
    return app.Run(command.paths);
}
