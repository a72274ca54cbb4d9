#pragma once

#include "system/forms/oem_values.h"

#include <QDialog>

class QLabel;

namespace core::forms {

// The about box (关于): the splash picture with the maker's home page as a link. A click
// on the link opens the page in the web browser; a click on the picture closes the box.
class TAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TAbout(const OemValues &oem, QWidget *parent = nullptr);

    QLabel *picture() const { return m_picture; }
    QLabel *link() const { return m_link; }
    // The address the link opens: the home page behind the web scheme.
    QUrl homepageUrl() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_homepage;
    QLabel *m_picture;
    QLabel *m_link;
};

} // namespace core::forms
