/*
 * Holds the process-wide prompt port, failure recorder and program title in file-level globals.
 * When no port is installed, it falls back to one that drops messages and answers No.
 */
#include "core/prompt_port.h"

namespace core {

namespace {

class SilentPrompts : public PromptPort
{
public:
    void message(const QString &, const QString &, Icon) override {}
    // SilentPrompts keeps the base choose(), so its choices are always Cancel.
    bool ask(const QString &, const QString &, Default) override { return false; }
};

SilentPrompts g_silent;
PromptPort *g_port = &g_silent;
QString g_title;

FailureRecorder &failureRecorder()
{
    // A function-local static, so the recorder is constructed on first use whatever order globals
    // are initialised in.
    static FailureRecorder recorder;
    return recorder;
}

} // namespace

PromptPort &prompts()
{
    return *g_port;
}

void setPrompts(PromptPort *port)
{
    g_port = port ? port : &g_silent;
}

void setFailureRecorder(FailureRecorder recorder)
{
    failureRecorder() = std::move(recorder);
}

void recordFailureDetails(const QString &details)
{
    // Empty details and an unset recorder both make this a no-op.
    if (!details.isEmpty() && failureRecorder())
        failureRecorder()(details);
}

QString programTitle()
{
    return g_title.isEmpty() ? QStringLiteral("进销存") : g_title;
}

void setProgramTitle(const QString &title)
{
    g_title = title;
}

} // namespace core
