/*
 * Reads the feedback settings from the ini, builds the GBK form body and posts it without
 * blocking, in two steps. send stores the body and posts to the first host. replyFinished keeps
 * the first reply and posts the same body to the second host, and after the second reply it
 * decides the outcome from the first reply's text. An invalid host or a network error ends the
 * sequence at once through finish, which resets the step and emits finished.
 */
#include "system/forms/feedback_post.h"

#include "core/gbk.h"
#include "core/ini_settings.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>

namespace core::forms {

FeedbackSettings FeedbackSettings::load()
{
    return load(IniSettings().iniPath());
}

FeedbackSettings FeedbackSettings::load(const QString &iniPath)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    FeedbackSettings s;
    s.firstHost = QUrl(ini.value(QStringLiteral("feedback/host1")).toString().trimmed());
    s.secondHost = QUrl(ini.value(QStringLiteral("feedback/host2")).toString().trimmed());
    s.picture = QUrl(ini.value(QStringLiteral("feedback/picture")).toString().trimmed());
    const int timeout = ini.value(QStringLiteral("feedback/timeoutMs")).toInt();
    // A missing, non-numeric or non-positive timeoutMs keeps the 10000 ms default; toInt returns 0
    // in the first two cases.
    if (timeout > 0)
        s.timeoutMs = timeout;
    return s;
}

QUrl feedbackPage(const QUrl &host)
{
    QUrl page = host;
    page.setPath(QStringLiteral("/zxts.asp"));
    return page;
}

QByteArray encodeFeedbackForm(const FeedbackForm &form)
{
    const auto field = [](const char *name, const QString &value) {
        return QByteArray(name) + '=' + toGbk(value).toPercentEncoding();
    };
    return field("title", form.title) + '&' + field("writer", form.writer) + '&'
           + field("content", form.content) + '&' + field("Submit", QStringLiteral("发送"));
}

FeedbackPoster::FeedbackPoster(const FeedbackSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{}

void FeedbackPoster::send(const FeedbackForm &form)
{
    if (isBusy())
        return;
    m_body = encodeFeedbackForm(form);
    m_firstReply.clear();
    m_step = 1;
    post(m_settings.firstHost);
}

void FeedbackPoster::post(const QUrl &host)
{
    if (!host.isValid() || host.host().isEmpty()) {
        finish(Outcome::Failed);
        return;
    }
    QNetworkRequest request(feedbackPage(host));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(m_settings.timeoutMs);
    m_reply = m_network.post(request, m_body);
    connect(m_reply, &QNetworkReply::finished, this, &FeedbackPoster::replyFinished);
}

void FeedbackPoster::replyFinished()
{
    QNetworkReply *reply = m_reply;
    // m_reply is cleared first, so that isBusy turns false once this reply is handled, and the
    // step-2 post can store the next reply.
    m_reply.clear();
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        finish(Outcome::Failed);
        return;
    }
    if (m_step == 1) {
        m_firstReply = reply->readAll();
        m_step = 2;
        post(m_settings.secondHost);
        return;
    }
    // The pages answer in GBK; a page that answers in UTF-8 is understood as well.
    const QString marker = QStringLiteral("错误信息");
    const bool refused = m_firstReply.contains(toGbk(marker))
                         || m_firstReply.contains(marker.toUtf8());
    finish(refused ? Outcome::Refused : Outcome::Accepted);
}

void FeedbackPoster::finish(Outcome outcome)
{
    m_step = 0;
    Q_EMIT finished(outcome);
}

} // namespace core::forms
