// A child process for the tests of what survives a kill: it runs one job of the program that
// writes files (a backup, a restore, a new set, the template, an export) and is killed on the
// way, before a chosen call that puts files in place (file_calls.c) or at a chosen report of
// a copy's progress. The test then looks at what the files hold.
//
//     file_step_child backup  <store> <code> <file>    back set <code> up into <file>
//     file_step_child restore <store> <code> <file>    restore set <code> from <file>
//     file_step_child create  <store> <code>           make set <code> from the template
//     file_step_child template <file>                   build the template into <file>
//     file_step_child export-text <file> | export-xlsx <file>
//                                                       a grid of two rows exported to <file>
//     file_step_child export-report <file>              a print template exported to <file>
//     file_step_child start <store>                     open the store, as a start does
//     file_step_child write-and-die <store> <code>      a sale written, then killed at once
//
// <store> is "embedded:<data folder>" or "server:<master database>:<database prefix>" (the
// server of JXC_PG_HOST, JXC_PG_PORT, JXC_PG_USER, JXC_PG_PASSWORD). JXC_KILL_AT_REPORT=K
// kills the job at its Kth progress report; JXC_PEAK_FILE=F has it write into F the most
// memory it held at once (kB). Exit status 0: done; 2: the job failed (its
// error on stderr).
#include "core/grid_export.h"
#include "db/account_template.h"
#include "db/embedded_store.h"
#include "db/server_store.h"
#include "ui/report_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringListModel>

#include <csignal>
#include <cstdio>
#include <memory>

extern "C" void jxc_arm_file_calls(void);

namespace {

// The print template the report job exports: its bytes are what the file holds after it.
const QByteArray ReportBytes("{\"report\": \"导出的模板\"}");

std::unique_ptr<db::AccountSetStore> openStore(const QString &named)
{
    const QStringList parts = named.split(QLatin1Char(':'));
    if (parts.value(0) == QLatin1String("embedded"))
        return std::make_unique<db::EmbeddedStore>(named.section(QLatin1Char(':'), 1));
    db::ServerParams server;
    server.host = qEnvironmentVariable("JXC_PG_HOST", QStringLiteral("127.0.0.1"));
    server.port = qEnvironmentVariableIntValue("JXC_PG_PORT");
    server.user = qEnvironmentVariable("JXC_PG_USER", QStringLiteral("postgres"));
    server.password = qEnvironmentVariable("JXC_PG_PASSWORD");
    return std::make_unique<db::ServerStore>(server, parts.value(1), parts.value(2));
}

db::CopyProgressReport killingReport()
{
    const int killAt = qEnvironmentVariableIntValue("JXC_KILL_AT_REPORT");
    if (killAt <= 0)
        return {};
    // Counted across the copies of the report that the copy hands on.
    auto reports = std::make_shared<int>(0);
    return [killAt, reports](const db::CopyProgress &) {
        if (++*reports == killAt)
            std::raise(SIGKILL);
    };
}

bool exportGrid(const QString &file, core::ExportFormat format)
{
    QStringListModel model({QStringLiteral("甲"), QStringLiteral("乙")});
    QString error;
    jxc_arm_file_calls();
    if (core::ExportGrid(model, {{0, QStringLiteral("名称")}}, {}, format, file, &error))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return false;
}

int run(const QStringList &args)
{
    const QString job = args.value(1);
    if (job == QLatin1String("template")) {
        jxc_arm_file_calls();
        db::buildAccountSetFile(args.value(2));
        return 0;
    }
    if (job == QLatin1String("export-text"))
        return exportGrid(args.value(2), core::ExportFormat::Text) ? 0 : 2;
    if (job == QLatin1String("export-xlsx"))
        return exportGrid(args.value(2), core::ExportFormat::Excel) ? 0 : 2;
    if (job == QLatin1String("export-report")) {
        QString error;
        jxc_arm_file_calls();
        if (!ui::ReportTemplateList::writeFile(args.value(2), ReportBytes, &error).isEmpty())
            return 0;
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const std::unique_ptr<db::AccountSetStore> store = openStore(args.value(2));
    const QString code = args.value(3);
    if (job == QLatin1String("start"))
        return 0;
    if (job == QLatin1String("backup")) {
        auto conn = store->openSet(code);
        jxc_arm_file_calls();
        store->backup(*conn, code, args.value(4), killingReport());
        return 0;
    }
    if (job == QLatin1String("restore")) {
        jxc_arm_file_calls();
        store->restore(code, args.value(4), killingReport());
        return 0;
    }
    if (job == QLatin1String("create")) {
        jxc_arm_file_calls();
        store->createDatabase(code);
        return 0;
    }
    if (job == QLatin1String("write-and-die")) {
        auto conn = store->openSet(code);
        conn->execute(QStringLiteral("INSERT INTO ckbm (ckbm, ckmc) VALUES ('KILLED', '未写完')"));
        std::raise(SIGKILL);
    }
    std::fprintf(stderr, "unknown job %s\n", qPrintable(job));
    return 1;
}

// Writes the most memory this process held at once (the kernel's VmHWM line, in kB) into the
// file JXC_PEAK_FILE names, when it names one.
void notePeak()
{
    const QString to = qEnvironmentVariable("JXC_PEAK_FILE");
    QFile status(QStringLiteral("/proc/self/status"));
    if (to.isEmpty() || !status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("VmHWM:"))
            continue;
        QFile out(to);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(line.mid(6).trimmed());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 2;
    try {
        status = run(app.arguments());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    notePeak();
    return status;
}
