/*
 * Tests the online feedback window Tzx_frm by pointing it at local HTTP servers instead of the
 * real feedback pages. LocalHost listens on a free loopback port and parses each request's method,
 * path, content type and body; it answers with a configurable body, or not at all. fields()
 * decodes the percent-encoded, GBK form body that the window posts. Each test builds
 * FeedbackSettings from two LocalHosts, forces the online check with a lambda, fills the form and
 * clicks send. It then checks the prompts recorded by ScriptedPrompts, the window title and what
 * each host received. Further tests cover reading settings from an ini file and downloading the
 * offer picture.
 */
#include "system/forms/feedback_window.h"
#include "core/gbk.h"
#include "support/qt_test_registry.h"
#include "support/scripted_prompts.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A web host on 127.0.0.1 that records what it is sent and answers with a fixed body,
// or, when told to keep silent, never answers at all.
class LocalHost : public QObject
{
public:
    // One parsed request. body holds exactly Content-Length bytes taken after the blank line that
    // ends the headers.
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray contentType;
        QByteArray body;
    };

    // The reply is built from these fields when a request completes, so a test sets them before it
    // clicks send.
    QByteArray replyBody = "OK";
    QByteArray replyType = "text/html";
    // When true, the request is still recorded, but no reply is ever written and the socket stays
    // open; this is how the timeout is tested.
    bool silent = false;
    // A request is appended only once its headers and its full body have arrived, in arrival
    // order.
    QList<Request> requests;

    LocalHost()
    {
        // Port 0 lets the system choose a free port; url() reads back the port it chose.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The loop takes every pending connection, since one newConnection signal can stand
            // for several.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }

private:
    // Called on each readyRead. Bytes gather per socket in m_buffers until the header terminator
    // and the whole body are in, so a request split over several reads is still parsed once.
    // Example: headers ending at index 120 with Content-Length 40 need 164 buffered bytes (120 + 4
    // + 40) before the request is recorded.
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request r;
        // Splitting on '\n' leaves the '\r' at each line end; trimmed() removes it.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        int length = 0;
        for (const QByteArray &line : lines) {
            // On the request line there is no colon, so left(-1) yields the whole line as the
            // name. It matches neither header and is ignored.
            const int colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toInt();
            else if (name == "content-type")
                r.contentType = value;
        }
        // The body is not complete yet; the next readyRead adds the rest.
        if (buffer.size() < end + 4 + length)
            return;
        r.body = buffer.mid(end + 4, length);
        requests << r;
        // The buffer is dropped so that any later data on this socket starts a new request.
        m_buffers.remove(socket);
        if (silent)
            return;
        // Content-Length and Connection: close, followed by disconnectFromHost, let the client
        // know where the reply ends.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + replyType + "\r\nContent-Length: "
                      + QByteArray::number(replyBody.size()) + "\r\nConnection: close\r\n\r\n"
                      + replyBody);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

// The posted form fields, decoded.
QMap<QString, QString> fields(const QByteArray &body)
{
    QMap<QString, QString> out;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        out.insert(QString::fromLatin1(pair.left(eq)),
                   core::fromGbk(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
    }
    return out;
}

// The software name and version become the window's read-only title field. The company decides
// whether the window fetches the offer picture; OfferCompany is the value that does.
core::forms::OemValues oem(const QString &company = QStringLiteral("某某软件"))
{
    core::forms::OemValues v;
    v.softName = QStringLiteral("小店管家");
    v.ver = QStringLiteral("V3.0");
    v.company = company;
    return v;
}

} // namespace

class FeedbackWindowTest : public QObject
{
    Q_OBJECT

private:
    // Fills the two fields the user types; the software name comes from the OemValues.
    void fill(core::forms::Tzx_frm &window)
    {
        window.contactEdit()->setText(QStringLiteral("王先生 0571-1234567"));
        window.contentEdit()->setPlainText(QStringLiteral("请问网络版多少钱？"));
    }

    // Points both feedback pages at the local hosts. The 5000 ms default timeout leaves ample time
    // for local replies.
    core::forms::FeedbackSettings settings(const LocalHost &first, const LocalHost &second,
                                           int timeoutMs = 5000)
    {
        core::forms::FeedbackSettings s;
        s.firstHost = first.url();
        s.secondHost = second.url();
        s.timeoutMs = timeoutMs;
        return s;
    }

private Q_SLOTS:
    void settingsComeFromTheIniFile()
    {
        // The values are written inside an inner scope, so the QSettings is destroyed and flushes
        // the file before load() reads it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("jxc.ini"));
        {
            QSettings ini(path, QSettings::IniFormat);
            ini.setValue(QStringLiteral("feedback/host1"), QStringLiteral("http://a.example:8080"));
            ini.setValue(QStringLiteral("feedback/host2"), QStringLiteral("http://b.example"));
            ini.setValue(QStringLiteral("feedback/timeoutMs"), 2500);
        }
        const auto s = core::forms::FeedbackSettings::load(path);
        // feedbackPage appends the zxts.asp page to a host URL and keeps the port. A missing ini
        // file gives the 10000 ms default timeout.
        QCOMPARE(core::forms::feedbackPage(s.firstHost).toString(),
                 QStringLiteral("http://a.example:8080/zxts.asp"));
        QCOMPARE(core::forms::feedbackPage(s.secondHost).toString(),
                 QStringLiteral("http://b.example/zxts.asp"));
        QCOMPARE(s.timeoutMs, 2500);
        QCOMPARE(core::forms::FeedbackSettings::load(dir.filePath("none.ini")).timeoutMs, 10000);
    }

    void postsTheFormToBothPagesAndReportsSuccess()
    {
        LocalHost first;
        LocalHost second;
        testsupport::ScriptedPrompts prompts;
        core::forms::Tzx_frm window(oem(), settings(first, second));
        // The online check is forced to true so the test does not depend on a real network.
        window.setOnlineCheck([] { return true; });
        QCOMPARE(window.windowTitle(), QStringLiteral("在线咨询购买"));
        window.show();
        QCOMPARE(window.softNameEdit()->text(), QStringLiteral("小店管家V3.0"));
        QVERIFY(window.softNameEdit()->isReadOnly());
        // No picture is shown because the company passed is not OfferCompany.
        QVERIFY(!window.picture()->isVisible());
        fill(window);

        window.sendButton()->click();
        // The sending caption is set at once when send is clicked; the replies arrive later, so
        // QTRY_COMPARE waits for the success prompt.
        QCOMPARE(window.windowTitle(), QStringLiteral("发送之中........."));
        QTRY_COMPARE(prompts.texts(), QStringList{QStringLiteral("发送成功！")});
        QCOMPARE(prompts.entries().first().caption, QStringLiteral("提示"));
        QCOMPARE(window.windowTitle(), QStringLiteral("向开发商反馈信息（在线即可发送）"));

        for (const LocalHost *host : {&first, &second}) {
            QCOMPARE(host->requests.size(), 1);
            const LocalHost::Request &r = host->requests.first();
            QCOMPARE(r.method, QByteArray("POST"));
            QCOMPARE(r.path, QByteArray("/zxts.asp"));
            QVERIFY(r.contentType.startsWith("application/x-www-form-urlencoded"));
            const auto f = fields(r.body);
            // QMap keeps keys sorted, so the capitalised Submit comes before the lowercase keys.
            QCOMPARE(f.keys(), (QStringList{"Submit", "content", "title", "writer"}));
            QCOMPARE(f.value("title"), QStringLiteral("小店管家V3.0"));
            QCOMPARE(f.value("writer"), QStringLiteral("王先生 0571-1234567"));
            QCOMPARE(f.value("content"), QStringLiteral("请问网络版多少钱？"));
            QCOMPARE(f.value("Submit"), QStringLiteral("发送"));
        }
    }

    void anErrorInTheFirstReplyMeansNotSent()
    {
        LocalHost first;
        LocalHost second;
        // The reply is still a 200 with HTML, but its body carries an error marker in GBK, and the
        // window treats that as not sent.
        first.replyBody = core::toGbk(QStringLiteral("<html>错误信息：内容太短</html>"));
        testsupport::ScriptedPrompts prompts;
        core::forms::Tzx_frm window(oem(), settings(first, second));
        window.setOnlineCheck([] { return true; });
        window.show();
        fill(window);
        window.sendButton()->click();
        QTRY_COMPARE(prompts.texts(), QStringList{QStringLiteral("发送不成功！")});
        // The second page is still posted to after the first page fails, and the title keeps the
        // sending caption.
        QCOMPARE(second.requests.size(), 1);
        QCOMPARE(window.windowTitle(), QStringLiteral("发送之中........."));
    }

    void emptyFieldsAreRefusedInOrder()
    {
        LocalHost first;
        LocalHost second;
        testsupport::ScriptedPrompts prompts;
        core::forms::OemValues nameless = oem();
        // Clearing the name and version empties the read-only title field, so the first check
        // fails on it.
        nameless.softName.clear();
        nameless.ver.clear();
        core::forms::Tzx_frm window(nameless, settings(first, second));
        window.setOnlineCheck([] { return true; });
        window.show();
        // A contact made only of spaces counts as empty.
        window.contactEdit()->setText(QStringLiteral("   "));

        // Each click stops at the first empty field in the order name, contact, content: it shows
        // that field's prompt and focuses the field. Nothing is posted and the title stays
        // unchanged.
        window.sendButton()->click();
        window.softNameEdit()->setText(QStringLiteral("小店管家"));
        window.sendButton()->click();
        QCOMPARE(window.focusWidget(), window.contactEdit());
        window.contactEdit()->setText(QStringLiteral("QQ 12345"));
        window.sendButton()->click();
        QCOMPARE(window.focusWidget(), window.contentEdit());

        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("请输入软件全称！！"),
                                               QStringLiteral("请输入您的邮件和QQ号码！！"),
                                               QStringLiteral("请输入您要反馈（或询问）的内容！！")}));
        for (const auto &e : prompts.entries())
            QCOMPARE(e.caption, QStringLiteral("提示"));
        // The short wait gives any stray post time to arrive before the test asserts that none
        // came.
        QTest::qWait(50);
        QVERIFY(first.requests.isEmpty());
        QCOMPARE(window.windowTitle(), QStringLiteral("在线咨询购买"));
    }

    void offLineNothingIsSent()
    {
        LocalHost first;
        LocalHost second;
        testsupport::ScriptedPrompts prompts;
        // OfferCompany would fetch the offer picture. Offline, the picture stays hidden, the top
        // panel shows its placeholder text, and send is refused with the offline message.
        core::forms::Tzx_frm window(oem(core::forms::Tzx_frm::OfferCompany),
                                    settings(first, second));
        window.setOnlineCheck([] { return false; });
        window.show();
        QVERIFY(!window.picture()->isVisible());
        QCOMPARE(window.topPanel()->text(),
                 QStringLiteral("如果上网，此处可以看到本软件最新的优惠价格！"));
        fill(window);
        window.sendButton()->click();
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("您的电脑没上网，不能发送，请先上网。")});
        QTest::qWait(50);
        QVERIFY(first.requests.isEmpty());
    }

    void aPageThatDoesNotAnswerIsGivenUpAfterTheTimeOut()
    {
        LocalHost first;
        LocalHost second;
        first.silent = true;
        testsupport::ScriptedPrompts prompts;
        // With a 300 ms timeout and a first host that never answers, the window must give up on
        // its own.
        core::forms::Tzx_frm window(oem(), settings(first, second, 300));
        window.setOnlineCheck([] { return true; });
        window.show();
        fill(window);

        window.sendButton()->click();
        // The window keeps working while it waits; a second send waits its turn.
        QVERIFY(!window.sendButton()->isEnabled());
        QTRY_COMPARE(first.requests.size(), 1);
        // Given up, the window takes a send again.
        QTRY_VERIFY_WITH_TIMEOUT(window.sendButton()->isEnabled(), 30000);
        // Passed over in silence: no message, the caption stays, nothing else is posted.
        QVERIFY(prompts.entries().isEmpty());
        QCOMPARE(window.windowTitle(), QStringLiteral("发送之中........."));
        // The second page is posted only after the first one answers, so a first page that times
        // out leaves the second untouched.
        QVERIFY(second.requests.isEmpty());
    }

    void offerPictureIsShownForTheMakersOwnCompany()
    {
        // A 40×20 JPEG is built in memory; the test skips when Qt cannot write JPEG.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG"))
            QSKIP("no JPEG support in this Qt");
        LocalHost pictureHost;
        pictureHost.replyBody = jpeg;
        pictureHost.replyType = "image/jpeg";
        core::forms::FeedbackSettings s;
        // Only the picture URL is set; the feedback pages keep their default values.
        s.picture = pictureHost.url().resolved(QUrl(QStringLiteral("/offer.jpg")));

        testsupport::ScriptedPrompts prompts;
        core::forms::Tzx_frm window(oem(core::forms::Tzx_frm::OfferCompany), s);
        window.setOnlineCheck([] { return true; });
        window.show();
        QTRY_VERIFY(window.picture()->isVisible());
        // The pixmap has the served image's size, so the picture was decoded from the reply and
        // not from some other source.
        QCOMPARE(window.picture()->pixmap().size(), QSize(40, 20));
        QCOMPARE(pictureHost.requests.first().path, QByteArray("/offer.jpg"));
        QVERIFY(prompts.entries().isEmpty());
    }
};

JXC_QTEST(FeedbackWindowTest)
#include "feedback_window_test.moc"
