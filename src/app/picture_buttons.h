#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace app {

// A bitmap button: the up picture at rest, the down picture while pressed, hovered or
// focused, the caption (and an optional glyph) drawn over it. White in the pictures is
// transparent.
class SkinButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SkinButton(const QString &caption, QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The up picture; the down picture serves down, hot and up-and-focused.
    void setSkin(const QPixmap &up, const QPixmap &down);
    QPixmap upPicture() const { return m_up; }
    QPixmap downPicture() const { return m_down; }
    void setGlyph(const QPixmap &glyph);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_tag = 0;
    bool m_hot = false;
    QPixmap m_up;
    QPixmap m_down;
    QPixmap m_glyph;
};

// The four skin pictures of the navigation panel.
struct NavSkins
{
    QPixmap imgUP;
    QPixmap imgDown;
    QPixmap LeftUp;
    QPixmap LeftDown;

    static NavSkins standard();
};

// Gives every bitmap button of `form` the skin: Tag 0 the imgUP/imgDown pair, any other
// Tag the LeftUp/LeftDown pair. Other widgets are left alone.
void SkinNavButtons(QWidget *form, const NavSkins &skins);

// A picture button of the left column: a normal and a hover picture.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    PictureButton(const QString &caption, const QPixmap &normal, const QPixmap &hover,
                  QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_tag = 0;
    bool m_hot = false;
    QPixmap m_normal;
    QPixmap m_hover;
};

} // namespace app
