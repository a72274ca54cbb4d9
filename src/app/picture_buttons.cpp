/*
 * Provides the two painted buttons of the navigation panel and the code that skins them.
 * SkinButton paints its up or down picture over the whole button, with white made transparent,
 * then an optional glyph and the caption. PictureButton paints its normal or hover picture scaled
 * into its rectangle and draws no text. Both set a hot flag on enter and clear it on leave, and
 * their paint code reads that flag. SkinNavButtons picks a skin pair for each SkinButton by its
 * tag.
 */
#include "app/picture_buttons.h"

#include "app/shell_art.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QPainter>

namespace app {

namespace {

// The transparent colour of the skins is white.
QPixmap withWhiteTransparent(const QPixmap &source)
{
    // A null picture comes back unchanged, so the button paints no background for it and shows
    // only glyph and caption.
    if (source.isNull())
        return source;
    // The mask is applied to a copy, so the caller's picture gets no mask.
    QPixmap pm = source.copy();
    pm.setMask(pm.createMaskFromColor(Qt::white));
    return pm;
}

} // namespace

SkinButton::SkinButton(const QString &caption, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void SkinButton::setSkin(const QPixmap &up, const QPixmap &down)
{
    m_up = withWhiteTransparent(up);
    m_down = withWhiteTransparent(down);
    update();
}

void SkinButton::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    update();
}

QSize SkinButton::sizeHint() const
{
    return QSize(125, 43);
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The down face serves pressed, hovered and focused states. When no down picture exists, the
    // up picture is used for them as well.
    const bool down = isDown() || m_hot || hasFocus();
    const QPixmap &face = down && !m_down.isNull() ? m_down : m_up;
    if (!face.isNull())
        p.drawPixmap(rect(), face);
    QRect textRect = rect().adjusted(6, 0, -6, 0);
    if (!m_glyph.isNull()) {
        // The glyph is at most 24 pixels square and shrinks on short buttons. At the hinted height
        // of 43, side is min(24, 31) = 24 and its top is (43 - 24) / 2 = 9. The glyph's right edge
        // is 33, so the caption starts at x = 37.
        const int side = qMin(24, height() - 12);
        const QRect g(10, (height() - side) / 2, side, side);
        p.drawPixmap(g, m_glyph);
        textRect.setLeft(g.right() + 4);
    }
    // The caption turns grey while the button is disabled, which is how a button shows that it may
    // not run.
    p.setPen(isEnabled() ? QColor(20, 50, 90) : QColor(150, 150, 150));
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(textRect, Qt::AlignCenter | Qt::TextWordWrap, text());
}

void SkinButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

NavSkins NavSkins::standard()
{
    return NavSkins{art::picture(QStringLiteral("skin_up")),
                    art::picture(QStringLiteral("skin_down")),
                    art::picture(QStringLiteral("left_up")),
                    art::picture(QStringLiteral("left_down"))};
}

void SkinNavButtons(QWidget *form, const NavSkins &skins)
{
    // findChildren searches recursively, so buttons nested in inner containers are skinned too.
    const auto buttons = form->findChildren<SkinButton *>();
    for (SkinButton *b : buttons) {
        if (b->tag() != 0)
            b->setSkin(skins.LeftUp, skins.LeftDown);
        else
            b->setSkin(skins.imgUP, skins.imgDown);
    }
}

PictureButton::PictureButton(const QString &caption, const QPixmap &normal,
                             const QPixmap &hover, QWidget *parent)
    : QAbstractButton(parent), m_normal(normal), m_hover(hover)
{
    setText(caption);
    setToolTip(caption);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize PictureButton::sizeHint() const
{
    // Without a normal picture the button falls back to 170 by 46 pixels.
    return m_normal.isNull() ? QSize(170, 46) : m_normal.size();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &pm = (m_hot || isDown()) && !m_hover.isNull() ? m_hover : m_normal;
    if (!pm.isNull()) {
        // The picture keeps its aspect ratio and is centred. A 200 by 50 picture in a 170 by 46
        // button scales to 170 by 42 and is drawn 2 pixels down.
        const QSize s = pm.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s),
                     pm);
    }
}

void PictureButton::enterEvent(QEnterEvent *event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent *event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace app
