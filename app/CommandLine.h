// The window program's command line: --help, --version and the files and
// folders to add to the list.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine
{
    enum class Action
    {
        Run,         // open the window (or hand the paths to the running copy)
        ShowHelp,    // print HelpText() to standard output, exit 0
        ShowVersion, // print VersionText() to standard output, exit 0
        Refuse,      // print error and the hint to standard error, exit kUsageStatus
    };

    // The exit status of a command line that cannot be used.
    static constexpr int kUsageStatus = 2;

    Action action = Action::Run;
    // The files and folders in the order given, made absolute against the
    // current folder and cleaned ("a/../b" is "b", as a shell's cd takes it).
    QStringList paths;
    // Refuse: what is wrong, one line.
    QString error;

    // arguments: the whole argv, the program's name first, each decoded as
    // a file name (QFile::decodeName). "--" ends the options; every later
    // argument is a path, also one that starts with '-'. Qt's own options
    // (-platform, -style, ...) are not taken: the environment sets those.
    static CommandLine Parse(const QStringList& arguments, const QString& currentFolder);

    static QString HelpText();
    static QString VersionText();
};
