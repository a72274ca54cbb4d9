/*
 * Inquiry dialog that shows the program's title, possibly an offer picture, and a form posted
 * through a FeedbackPoster that the dialog owns. On each non-spontaneous show it fills in the
 * title and decides about the picture: hidden unless the OEM company is OfferCompany, replaced by
 * a text when offline, and fetched otherwise. 发送 checks the online state and the three fields,
 * disables itself and starts the post. postFinished re-enables the button and reports Accepted or
 * Refused. ShowInquiryForm runs the dialog modally with oemValues() and settings loaded from the
 * ini.
 */
#include "system/forms/feedback_window.h"

#include "core/prompt_port.h"
#include "core/window_registry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace core::forms {

namespace {

const QString SendingCaption = QStringLiteral("发送之中.........");

} // namespace

Tzx_frm::Tzx_frm(const OemValues &oem, const FeedbackSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_oem(oem)
    , m_settings(settings)
    , m_online(&Tzx_frm::systemOnline)
    , m_poster(new FeedbackPoster(settings, this))
    , m_panel(new QLabel(QStringLiteral("在线咨询"), this))
    , m_picture(new QLabel(this))
    , m_softName(new QLineEdit(this))
    , m_contact(new QLineEdit(this))
    , m_content(new QPlainTextEdit(this))
    , m_send(new QPushButton(QStringLiteral("发送"), this))
    , m_close(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName(QStringLiteral("Tzx_frm"));
    setWindowTitle(QStringLiteral("在线咨询购买"));
    resize(460, 440);

    m_panel->setAlignment(Qt::AlignCenter);
    m_panel->setMinimumHeight(30);
    m_picture->setAlignment(Qt::AlignCenter);
    m_softName->setReadOnly(true);
    m_contact->setPlaceholderText(QStringLiteral("区号/电话/邮件/QQ号码"));
    m_contact->setToolTip(QStringLiteral("区号/电话/邮件/QQ号码"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("软件全称："), m_softName);
    form->addRow(QStringLiteral("联系人："), m_contact);
    form->addRow(QStringLiteral("咨询内容："), m_content);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("请您在近期保持您的联系方式畅通。"), this));
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    layout->addWidget(m_picture);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(
        QStringLiteral("提示：只要您在线，就可以通过此功能咨询。您将在24小时内得到回复。"), this));

    connect(m_send, &QPushButton::clicked, this, &Tzx_frm::sendClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_poster, &FeedbackPoster::finished, this, &Tzx_frm::postFinished);
}

bool Tzx_frm::systemOnline()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    // The default network-information backend is loaded the first time it is needed. Without a
    // backend, or with one that cannot report reachability, the machine counts as online, so only
    // a reported Disconnected state blocks.
    if (!info && QNetworkInformation::loadDefaultBackend())
        info = QNetworkInformation::instance();
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return true;
    return info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

void Tzx_frm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when the window is restored from
    // minimized; skipping them avoids a new picture request and a title reset each time.
    if (event->spontaneous())
        return;
    m_softName->setText(m_oem.title());
    if (m_oem.company != OfferCompany) {
        m_picture->hide();
    } else if (!m_online()) {
        m_picture->hide();
        m_panel->setText(QStringLiteral("如果上网，此处可以看到本软件最新的优惠价格！"));
    } else {
        loadPicture();
    }
}

void Tzx_frm::loadPicture()
{
    // Shown once it has arrived.
    m_picture->hide();
    if (!m_settings.picture.isValid() || m_settings.picture.isEmpty())
        return;
    // The manager is created on first use and parented to the dialog, so later shows reuse it.
    if (!m_pictureNetwork)
        m_pictureNetwork = new QNetworkAccessManager(this);
    QNetworkRequest request(m_settings.picture);
    request.setTransferTimeout(m_settings.timeoutMs);
    QNetworkReply *reply = m_pictureNetwork->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        QImage image;
        // A network error shows the reply's errorString, and data that QImage cannot decode shows
        // a fixed text instead; in both cases the picture stays hidden.
        if (reply->error() != QNetworkReply::NoError || !image.loadFromData(reply->readAll())) {
            m_picture->hide();
            const QString text = reply->error() != QNetworkReply::NoError
                                     ? reply->errorString()
                                     : QStringLiteral("JPEG error");
            prompts().message(programTitle(), text, PromptPort::Icon::Error);
            return;
        }
        m_picture->setPixmap(QPixmap::fromImage(image));
        m_picture->show();
    });
}

// Returns true only after warning about the empty field and moving focus to it, so the || chain in
// sendClicked stops at the first empty field.
bool Tzx_frm::warnEmpty(bool empty, QWidget *field, const QString &text)
{
    if (!empty)
        return false;
    prompts().message(QStringLiteral("提示"), text, PromptPort::Icon::Warning);
    field->setFocus();
    return true;
}

void Tzx_frm::sendClicked()
{
    if (m_poster->isBusy())
        return;
    if (!m_online()) {
        prompts().message(m_oem.title(), QStringLiteral("您的电脑没上网，不能发送，请先上网。"),
                          PromptPort::Icon::Information);
        return;
    }
    // Only the contact is trimmed before its check, so content made only of spaces passes.
    if (warnEmpty(m_softName->text().isEmpty(), m_softName, QStringLiteral("请输入软件全称！！"))
        || warnEmpty(m_contact->text().trimmed().isEmpty(), m_contact,
                     QStringLiteral("请输入您的邮件和QQ号码！！"))
        || warnEmpty(m_content->toPlainText().isEmpty(), m_content,
                     QStringLiteral("请输入您要反馈（或询问）的内容！！")))
        return;

    setWindowTitle(SendingCaption);
    // The window stays usable while the pages answer; only a second send waits.
    m_send->setEnabled(false);
    m_poster->send({m_softName->text(), m_contact->text(), m_content->toPlainText()});
}

void Tzx_frm::postFinished(FeedbackPoster::Outcome outcome)
{
    // The button is re-enabled for every outcome, but the title is restored only on Accepted;
    // after Refused or Failed it keeps SendingCaption.
    m_send->setEnabled(true);
    switch (outcome) {
    case FeedbackPoster::Outcome::Accepted:
        prompts().message(QStringLiteral("提示"), QStringLiteral("发送成功！"),
                          PromptPort::Icon::Warning);
        setWindowTitle(QStringLiteral("向开发商反馈信息（在线即可发送）"));
        break;
    case FeedbackPoster::Outcome::Refused:
        prompts().message(QStringLiteral("提示"), QStringLiteral("发送不成功！"),
                          PromptPort::Icon::Warning);
        break;
    case FeedbackPoster::Outcome::Failed:
        // A page that cannot be reached is passed over in silence; the caption still
        // says the message is on its way.
        break;
    }
}

void ShowInquiryForm()
{
    Tzx_frm window(oemValues(), FeedbackSettings::load());
    window.exec();
}

} // namespace core::forms

JXC_REGISTER_WINDOW(Tzx_frm, [] { core::forms::ShowInquiryForm(); })
JXC_REGISTER_WINDOW(ShowInquiryForm, [] { core::forms::ShowInquiryForm(); })
