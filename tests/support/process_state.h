#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace testsupport {

// What a test may change for the whole process and has to put back before it ends, so that
// a test program run whole in one process works as its tests do one at a time: the
// environment, the working folder, the mask of new files' modes, the default locale and the
// program's folder. The test programs take it before each test (a window test's class) and
// fail the test that leaves it changed.
class ProcessState
{
public:
    static ProcessState now();
    // One line for each thing that differs from `before`: what it is, then and now.
    QStringList changesSince(const ProcessState &before) const;

private:
    QMap<QString, QString> m_environment;
    QString m_workingFolder;
    mode_t m_umask = 0;
    QString m_locale;
    QString m_programFolder;
};

// Sets environment variables for a while; putBack() (or the end of its life) gives each
// the value it held before, or unsets it where it had none.
class EnvironmentChange
{
public:
    EnvironmentChange() = default;
    EnvironmentChange(const EnvironmentChange &) = delete;
    EnvironmentChange &operator=(const EnvironmentChange &) = delete;
    ~EnvironmentChange() { putBack(); }

    void set(const char *name, const QByteArray &value);
    void putBack();

private:
    struct Held
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Held> m_held;
};

} // namespace testsupport
