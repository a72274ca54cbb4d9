/*
 * start() lays out a private server root in the temporary folder (config files, spool folders, and
 * a bin folder that links the system's filters and helpers beside a shell backend). It then
 * launches cupsd in the foreground on a Unix socket and retries lpadmin against that socket until
 * the queue is accepted. A job printed to the queue ends as raw bytes in output(), and log() shows
 * the tail of the scheduler's error log. The destructor ends the process before the folder is
 * removed.
 */
#pragma once

// A real print scheduler for tests: a private cupsd in a temporary folder with one queue
// whose backend writes each job's bytes to a file. Usable only where cupsd can run (root,
// the scheduler installed); tests skip elsewhere.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

namespace testsupport {

inline const QString Cupsd = QStringLiteral("/usr/sbin/cupsd");
inline const QString Lpadmin = QStringLiteral("/usr/sbin/lpadmin");

inline bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrintScheduler
{
public:
    // Whether a scheduler can be started on this machine at all.
    static bool usable()
    {
        return QFile::exists(Cupsd) && QFile::exists(Lpadmin) && geteuid() == 0
               && QFile::exists(QStringLiteral("/usr/lib/cups/filter"));
    }

    // Starts the scheduler with the queue "jxcraw"; false when it does not come up.
    bool start()
    {
        const QString d = m_dir.path();
        QDir(d).mkpath(QStringLiteral("bin/backend"));
        for (const char *sub : {"state", "cache", "spool", "tmp", "out"})
            QDir(d).mkpath(QString::fromLatin1(sub));
        // The scheduler's own helpers and filters, beside a backend of ours.
        for (const char *sub : {"filter", "daemon"}) {
            QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub),
                        d + QStringLiteral("/bin/") + QString::fromLatin1(sub));
        }
        const QString backend = d + QStringLiteral("/bin/backend/jxcfile");
        // Run without arguments, a backend lists the device it serves. For a job it gets the file
        // as argument 6, or the bytes on standard input, and writes them to DEVICE_URI minus its
        // jxcfile: prefix, so jxcfile:/x/out/receipt.bin writes /x/out/receipt.bin.
        writeFile(backend, "#!/bin/sh\n"
                           "[ $# -eq 0 ] && { echo 'direct jxcfile \"Unknown\" \"test\"'; exit 0; }\n"
                           "out=\"${DEVICE_URI#jxcfile:}\"\n"
                           "if [ -n \"$6\" ]; then cat \"$6\" > \"$out\"; else cat > \"$out\"; fi\n");
        QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
        m_socket = d + QStringLiteral("/cups.sock");
        writeFile(d + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                      .arg(m_socket)
                      .toUtf8());
        // Every folder cupsd writes to lies in the temporary folder; only DataDir reads system
        // data. With FileDevice No, file: device URIs are refused, so the queue writes through the
        // jxcfile backend.
        QString files = QStringLiteral("FileDevice No\nServerRoot %1\nStateDir %1/state\n"
                                       "CacheDir %1/cache\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                       "ErrorLog %1/error_log\nAccessLog %1/access_log\n"
                                       "PageLog %1/page_log\nServerBin %1/bin\n"
                                       "DataDir /usr/share/cups\n")
                            .arg(d);
        writeFile(d + QStringLiteral("/cups-files.conf"), files.toUtf8());
        // -f keeps cupsd in the foreground as this QProcess's child, so terminate() in the
        // destructor reaches the scheduler itself; -c and -s name the two files just written.
        m_cupsd.start(Cupsd, {QStringLiteral("-f"), QStringLiteral("-c"),
                              d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                              d + QStringLiteral("/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            return false;
        // Ready once it accepts the queue.
        const QDeadlineTimer ready(15000);
        // Up to 15 s in all: each try waits up to 5 s for lpadmin and then 100 ms, and fails while
        // cupsd does not yet listen on the socket.
        while (!ready.hasExpired()) {
            QProcess lpadmin;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("CUPS_SERVER"), m_socket);
            lpadmin.setProcessEnvironment(env);
            lpadmin.start(Lpadmin, {QStringLiteral("-p"), QStringLiteral("jxcraw"),
                                    QStringLiteral("-E"), QStringLiteral("-v"),
                                    QStringLiteral("jxcfile:") + output()});
            if (lpadmin.waitForFinished(5000) && lpadmin.exitCode() == 0)
                return true;
            // A scheduler that has exited will not come up, so waiting stops at once.
            if (m_cupsd.state() != QProcess::Running)
                return false;
            QThread::msleep(100);
        }
        return false;
    }
    ~PrintScheduler()
    {
        // m_dir, declared first, is destroyed last, so the folder goes only after the process has
        // ended.
        m_cupsd.terminate();
        m_cupsd.waitForFinished(5000);
    }
    QString socket() const { return m_socket; }
    QString log() const { return QString::fromUtf8(readFile(m_dir.path() + QStringLiteral("/error_log")).right(3000)); }
    QString output() const { return m_dir.path() + QStringLiteral("/out/receipt.bin"); }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QProcess m_cupsd;
};

} // namespace testsupport
