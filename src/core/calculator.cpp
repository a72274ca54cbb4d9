/*
 * Finds and starts a desktop calculator. calculatorProgram takes the program from the ini setting
 * or, without one, probes a fixed list of calculators on the search path. RunCalculator then turns
 * that name into an executable path and launches it detached.
 */
#include "core/calculator.h"

#include "core/ini_settings.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace core {

namespace {

// Probed in this order; the first one found on the search path wins.
const char *const DesktopCalculators[] = {
    "gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc",
};

QString resolve(const QString &program)
{
    // A name with a slash is a path (a relative one is taken against the current directory) and
    // must be an executable file.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo f(program);
        return f.isFile() && f.isExecutable() ? f.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

QString calculatorProgram(const QString &iniPath)
{
    const QString path = iniPath.isEmpty() ? IniSettings().iniPath() : iniPath;
    const QSettings ini(path, QSettings::IniFormat);
    // Returned as written, unchecked; RunCalculator's resolve step decides whether it can run.
    const QString named = ini.value(QStringLiteral("tools/calculator")).toString().trimmed();
    if (!named.isEmpty())
        return named;
    for (const char *name : DesktopCalculators) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool RunCalculator(const QString &program)
{
    if (program.trimmed().isEmpty())
        return false;
    const QString executable = resolve(program);
    if (executable.isEmpty())
        return false;
    // Detached and without arguments: the program outlives this call and nothing waits for it.
    return QProcess::startDetached(executable, {});
}

bool RunCalculator()
{
    return RunCalculator(calculatorProgram());
}

} // namespace core
