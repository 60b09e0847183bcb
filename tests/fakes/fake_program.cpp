// A configurable stand-in for an outside program.
//
// It runs the script found in the file beside it named after itself plus ".fake"
// ("Fotolay" reads "Fotolay.fake"), else in the file named by the environment variable
// RAVO_FAKE_SCRIPT; without a script it ends at once with code 0.
//
// One command a line; blank lines and lines starting with "#" are skipped. A PATH may be
// put in double quotes when it holds blanks; relative paths start at the working
// directory. In PATH and TEXT, ${ARG1} stands for the first argument, ${ARGS} for all
// arguments joined by blanks, ${DIR} for the folder of this program and ${CWD} for the
// working directory; in TEXT, \n \r \t and \\ stand for their characters.
//
//   write PATH TEXT     write TEXT to the file in Shift-JIS, replacing it
//   append PATH TEXT    add TEXT to the end of the file in Shift-JIS
//   copy PATH PATH      copy a file, replacing the target
//   delete PATH         delete a file
//   mkdir PATH          create a folder and its parents
//   record PATH         write the arguments, one a line (UTF-8), replacing the file
//   recordcwd PATH      write the working directory (UTF-8)
//   waitfor PATH        wait until the file exists; after RAVO_WAIT_LIMIT_MS (60 s when
//                       not set) give up and end with code 124
//   sleep MS            pause
//   crash               end abnormally
//   exit CODE           end with the exit code

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

QStringList g_args;

QString expand(QString s) {
    s.replace(QLatin1String("${ARG1}"), g_args.value(0));
    s.replace(QLatin1String("${ARGS}"), g_args.join(u' '));
    s.replace(QLatin1String("${DIR}"), QCoreApplication::applicationDirPath());
    s.replace(QLatin1String("${CWD}"), QDir::currentPath());
    return s;
}

QString unescape(const QString& s) {
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\\' && i + 1 < s.size()) {
            const QChar c = s[++i];
            out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Takes the next word (or quoted text) off the front of rest.
QString takeWord(QString& rest) {
    rest = rest.trimmed();
    QString word;
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        word = close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
        rest = close < 0 ? QString() : rest.mid(close + 1);
        if (rest.startsWith(u' ')) rest = rest.mid(1);  // the blank after the word
    } else {
        const qsizetype blank = rest.indexOf(u' ');
        word = blank < 0 ? rest : rest.left(blank);
        rest = blank < 0 ? QString() : rest.mid(blank + 1);
    }
    return expand(word);
}

bool writeFile(const QString& path, const QByteArray& bytes, bool append) {
    QFile f(path);
    if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}

QByteArray shiftJis(const QString& text) {
    QStringEncoder enc("windows-31j");
    return enc.encode(text);
}

[[noreturn]] void fail(const QString& line) {
    std::fprintf(stderr, "fake_program: cannot carry out: %s\n", qPrintable(line));
    std::exit(99);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) g_args << QString::fromLocal8Bit(argv[i]);

    QString scriptPath = QCoreApplication::applicationFilePath();
    if (scriptPath.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) scriptPath.chop(4);
    scriptPath += QLatin1String(".fake");
    if (!QFileInfo::exists(scriptPath)) scriptPath = qEnvironmentVariable("RAVO_FAKE_SCRIPT");
    if (scriptPath.isEmpty()) return 0;
    QFile script(scriptPath);
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fake_program: cannot read %s\n", qPrintable(scriptPath));
        return 98;
    }
    const QStringList lines = QString::fromUtf8(script.readAll()).split(u'\n');

    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        QString rest = line;
        const QString command = takeWord(rest);
        if (command == u"write" || command == u"append") {
            const QString path = takeWord(rest);
            if (!writeFile(path, shiftJis(unescape(expand(rest))), command == u"append")) fail(line);
        } else if (command == u"copy") {
            const QString from = takeWord(rest);
            const QString to = takeWord(rest);
            QFile::remove(to);
            if (!QFile::copy(from, to)) fail(line);
        } else if (command == u"delete") {
            if (!QFile::remove(takeWord(rest))) fail(line);
        } else if (command == u"mkdir") {
            if (!QDir().mkpath(takeWord(rest))) fail(line);
        } else if (command == u"record") {
            QByteArray out;
            for (const QString& a : g_args) out += a.toUtf8() + '\n';
            if (!writeFile(takeWord(rest), out, false)) fail(line);
        } else if (command == u"recordcwd") {
            if (!writeFile(takeWord(rest), QDir::currentPath().toUtf8() + '\n', false)) fail(line);
        } else if (command == u"waitfor") {
            const QString path = takeWord(rest);
            bool limitOk = false;
            const int limitMs = qEnvironmentVariableIntValue("RAVO_WAIT_LIMIT_MS", &limitOk);
            QDeadlineTimer limit(limitOk && limitMs > 0 ? limitMs : 60000);
            while (!QFileInfo::exists(path)) {
                if (limit.hasExpired()) {
                    std::fprintf(stderr, "fake_program: gave up waiting for %s\n", qPrintable(path));
                    return 124;
                }
                QThread::msleep(10);
            }
        } else if (command == u"sleep") {
            QThread::msleep(takeWord(rest).toULong());
        } else if (command == u"crash") {
            std::abort();
        } else if (command == u"exit") {
            return takeWord(rest).toInt();
        } else {
            fail(line);
        }
    }
    return 0;
}
