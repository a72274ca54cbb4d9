#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace core::forms {

// Where the feedback window posts and what it shows, from section [feedback] of the
// program's ini file:
//     host1=http://first.example    the first feedback page's host (path /zxts.asp)
//     host2=http://second.example   the second one
//     picture=http://.../offer.jpg  the offer picture shown above the form
//     timeoutMs=10000               how long a page may take to answer
struct FeedbackSettings
{
    QUrl firstHost;
    QUrl secondHost;
    QUrl picture;
    int timeoutMs = 10000;

    // From the program's ini file (beside the program).
    static FeedbackSettings load();
    static FeedbackSettings load(const QString &iniPath);
};

// The feedback page on `host`: its address with the path "/zxts.asp".
QUrl feedbackPage(const QUrl &host);

struct FeedbackForm
{
    QString title;    // 软件全称
    QString writer;   // 联系人
    QString content;  // 咨询内容
};

// The form as posted: title, writer, content and Submit=发送, URL-encoded in the Chinese
// code page the feedback pages read (GBK).
QByteArray encodeFeedbackForm(const FeedbackForm &form);

// Posts the feedback form to the first page and then to the second, without blocking.
// The outcome depends on the first page's reply; a page that fails or does not answer
// within the time-out ends the post as Failed.
class FeedbackPoster : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Accepted, // both pages answered and the first reply reports no error
        Refused,  // the first reply contains "错误信息"
        Failed,   // a page could not be reached, failed or did not answer in time
    };
    Q_ENUM(Outcome)

    explicit FeedbackPoster(const FeedbackSettings &settings, QObject *parent = nullptr);

    bool isBusy() const { return !m_reply.isNull(); }
    void send(const FeedbackForm &form);

Q_SIGNALS:
    void finished(core::forms::FeedbackPoster::Outcome outcome);

private:
    void post(const QUrl &host);
    void replyFinished();
    void finish(Outcome outcome);

    FeedbackSettings m_settings;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QByteArray m_firstReply;
    int m_step = 0;
};

} // namespace core::forms
