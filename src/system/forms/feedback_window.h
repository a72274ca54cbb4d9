#pragma once

#include "system/forms/feedback_post.h"
#include "system/forms/oem_values.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;

namespace core::forms {

// The feedback window (在线咨询购买): posts the operator's question with a way to reach
// them to the maker's two feedback pages.
class Tzx_frm : public QDialog
{
    Q_OBJECT

public:
    // The company whose offer picture the window shows.
    static inline const QString OfferCompany = QStringLiteral("岚澈软件公司");

    Tzx_frm(const OemValues &oem, const FeedbackSettings &settings, QWidget *parent = nullptr);

    // Whether the computer is on line; by default what the system's network information
    // says (taken as on line when it cannot tell).
    void setOnlineCheck(std::function<bool()> check) { m_online = std::move(check); }

    QLineEdit *softNameEdit() const { return m_softName; }
    QLineEdit *contactEdit() const { return m_contact; }
    QPlainTextEdit *contentEdit() const { return m_content; }
    QPushButton *sendButton() const { return m_send; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *picture() const { return m_picture; }
    QLabel *topPanel() const { return m_panel; }
    FeedbackPoster *poster() const { return m_poster; }

    static bool systemOnline();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sendClicked();
    void postFinished(FeedbackPoster::Outcome outcome);
    void loadPicture();
    bool warnEmpty(bool empty, QWidget *field, const QString &text);

    OemValues m_oem;
    FeedbackSettings m_settings;
    std::function<bool()> m_online;
    FeedbackPoster *m_poster;
    QNetworkAccessManager *m_pictureNetwork = nullptr;
    QLabel *m_panel;
    QLabel *m_picture;
    QLineEdit *m_softName;
    QLineEdit *m_contact;
    QPlainTextEdit *m_content;
    QPushButton *m_send;
    QPushButton *m_close;
};

// Creates, shows and frees the feedback window.
void ShowInquiryForm();

} // namespace core::forms
