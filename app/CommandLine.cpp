// The window program's command line, read with QCommandLineParser before any
// window or display is needed.
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>

namespace {

QCommandLineOption HelpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help and exit."));
}

QCommandLineOption VersionOption()
{
    return QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                              QStringLiteral("Show the version and exit."));
}

// The parser's message quotes the argument: control characters in it are
// shown as '?', so a name cannot move the terminal's cursor or add lines.
QString Printable(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return text;
}

} // namespace

CommandLine CommandLine::Parse(const QStringList& arguments, const QString& currentFolder)
{
    CommandLine result;
    QCommandLineParser parser;
    const QCommandLineOption help = HelpOption();
    const QCommandLineOption version = VersionOption();
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("paths"), QString());
    // "-platform" is named as one unknown option, not as eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The parser skips the first argument as the program's name.
    const QStringList all = arguments.isEmpty() ? QStringList{QStringLiteral("tarnwick")} : arguments;
    if (!parser.parse(all)) {
        result.action = Action::Refuse;
        result.error = Printable(parser.errorText());
        return result;
    }
    if (parser.isSet(help)) {
        result.action = Action::ShowHelp;
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::ShowVersion;
        return result;
    }
    const QDir current(currentFolder);
    for (const QString& argument : parser.positionalArguments()) {
        // An empty argument names no file; taking it as the current folder
        // would load a whole tree nobody asked for.
        if (argument.isEmpty())
            continue;
        result.paths << QDir::cleanPath(current.absoluteFilePath(argument));
    }
    return result;
}

QString CommandLine::HelpText()
{
    return QStringLiteral("Usage: tarnwick [OPTION]... [--] [FILE_OR_FOLDER]...\n"
                          "Join MP3 files into one newly encoded MP3 file.\n"
                          "\n"
                          "The files and folders given are added to the list: files with the .mp3\n"
                          "extension, folders with their subfolders. When Tarnwick already runs, they\n"
                          "are handed to the running window, which adds them once it is not busy, and\n"
                          "this copy ends at once.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Show this help and exit.\n"
                          "  -v, --version  Show the version and exit.\n"
                          "  --             End of options: every later argument is a file or folder,\n"
                          "                 also one whose name starts with '-'.\n"
                          "\n"
                          "Exit status 2: the command line could not be used.\n");
}

QString CommandLine::VersionText()
{
    return QStringLiteral("tarnwick " TARNWICK_VERSION "\n");
}
