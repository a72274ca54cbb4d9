/*
 * now() copies the parts of the process a test can change into a ProcessState, and changesSince()
 * compares two such copies field by field, wording each difference. EnvironmentChange records each
 * variable's earlier state before setting it, so that putBack() can restore them in reverse.
 */
#include "support/process_state.h"

#include "core/program_folder.h"

#include <QDir>
#include <QLocale>
#include <QProcessEnvironment>

#include <sys/stat.h>

#include <algorithm>

namespace testsupport {

ProcessState ProcessState::now()
{
    ProcessState s;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        s.m_environment.insert(name, environment.value(name));
    s.m_workingFolder = QDir::currentPath();
    // The mask can only be read by setting it: set back at once.
    s.m_umask = ::umask(022);
    ::umask(s.m_umask);
    s.m_locale = QLocale().name();
    s.m_programFolder = core::programFolder();
    return s;
}

QStringList ProcessState::changesSince(const ProcessState &before) const
{
    QStringList changes;
    const auto changed = [&](const QString &what, const QString &then, const QString &now) {
        if (then != now)
            changes << QStringLiteral("%1: \"%2\" before, \"%3\" after").arg(what, then, now);
    };
    // Names from both sides, so a variable added or removed shows too: FOO unset before and 1
    // after gives environment variable FOO: "(unset)" before, "1" after. Sorting puts the lines in
    // name order.
    QStringList names = before.m_environment.keys() + m_environment.keys();
    names.removeDuplicates();
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const auto shown = [&](const QMap<QString, QString> &v) {
            return v.contains(name) ? v.value(name) : QStringLiteral("(unset)");
        };
        changed(QStringLiteral("environment variable ") + name, shown(before.m_environment),
                shown(m_environment));
    }
    changed(QStringLiteral("working folder"), before.m_workingFolder, m_workingFolder);
    // In octal, as masks are written: a mask of 022 reads 22, not 18.
    changed(QStringLiteral("file mode mask"), QString::number(before.m_umask, 8),
            QString::number(m_umask, 8));
    changed(QStringLiteral("default locale"), before.m_locale, m_locale);
    changed(QStringLiteral("program folder"), before.m_programFolder, m_programFolder);
    return changes;
}

void EnvironmentChange::set(const char *name, const QByteArray &value)
{
    // Only the pointer `name` is kept, so it must stay valid until putBack() runs. Each call adds
    // one entry, even for a name set before.
    m_held.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
    qputenv(name, value);
}

void EnvironmentChange::putBack()
{
    // Latest first, so that a variable set twice ends as it was before the first.
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) {
        if (it->wasSet)
            qputenv(it->name, it->value);
        else
            qunsetenv(it->name);
    }
    // Emptied, so the destructor's putBack() after an explicit one restores nothing twice.
    m_held.clear();
}

} // namespace testsupport
