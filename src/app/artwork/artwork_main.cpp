// Draws the program's pictures at build time: the splash and login pictures of the
// resource library and the pictures of the navigation panel, its launchers and the report
// centre. Run headless: QT_QPA_PLATFORM=offscreen jxc_artwork <output folder>.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// The shared palette: Deep and Mid make the blue gradients, Light the pale fills, Accent the
// orange arrows, dots and hover faces, and Leaf is used only for the arrow of the "in" glyph.
const QColor Deep(22, 78, 138);
const QColor Mid(44, 120, 190);
const QColor Light(214, 232, 248);
const QColor Accent(240, 150, 40);
const QColor Leaf(70, 160, 90);

// g_out is set once in main before anything is drawn, and save joins each file name onto it. g_ok
// is cleared by any failed write, but drawing goes on, so every other picture is still written and
// main still exits with 1.
QString g_out;
bool g_ok = true;

// Pixel size, not point size, so captions keep the same number of pixels whatever resolution the
// platform reports, which keeps the fixed text rectangles below lined up.
QFont cjkFont(int pixelSize, bool bold = false)
{
    QFont f;
    // Qt tries these families in order, so the first one installed draws the Chinese captions.
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

void save(const QImage &img, const QString &name)
{
    // Qt takes '/' as the separator on every platform. A failed write is reported and recorded,
    // not fatal.
    const QString path = g_out + QLatin1Char('/') + name;
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "jxc_artwork: cannot write %s\n", qPrintable(path));
        g_ok = false;
    }
}

// Premultiplied ARGB32 is the format QPainter draws fastest. The fill defaults to transparent so
// glyphs keep their alpha; skins passes white instead.
QImage canvas(int w, int h, const QColor &fill = Qt::transparent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// The program's mark: three stacked boxes and a rising arrow.
void drawMark(QPainter &p, const QRectF &r, const QColor &box, const QColor &arrow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate is a multiple of u, a tenth of the width, so the mark scales with its
    // rectangle. Only the width is read, and every caller passes a square. At 120 px, u = 12: each
    // box is 43.2 × 36 px, the lower two start at 1u and 5u, and the upper one at 3u sits centred
    // over them (centres 4.8u).
    const qreal u = r.width() / 10.0;
    p.setPen(QPen(box.darker(130), u * 0.25));
    p.setBrush(box);
    p.drawRoundedRect(QRectF(r.left() + u, r.bottom() - 3.2 * u, 3.6 * u, 3 * u), u * 0.4, u * 0.4);
    p.drawRoundedRect(QRectF(r.left() + 5 * u, r.bottom() - 3.2 * u, 3.6 * u, 3 * u), u * 0.4,
                      u * 0.4);
    p.drawRoundedRect(QRectF(r.left() + 3 * u, r.bottom() - 6.4 * u, 3.6 * u, 3 * u), u * 0.4,
                      u * 0.4);
    // The arrow's line zigzags up to (9u, 0.6u). The filled head reaches past it to the corner
    // point (9.6u, top), and the brush is cleared first so the open path is stroked, not filled.
    QPainterPath path;
    path.moveTo(r.left() + 0.5 * u, r.top() + 5 * u);
    path.lineTo(r.left() + 4 * u, r.top() + 2 * u);
    path.lineTo(r.left() + 6 * u, r.top() + 3.4 * u);
    path.lineTo(r.left() + 9 * u, r.top() + 0.6 * u);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(arrow, u * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    QPolygonF head;
    head << QPointF(r.left() + 9.6 * u, r.top()) << QPointF(r.left() + 7.4 * u, r.top() + 0.3 * u)
         << QPointF(r.left() + 9.3 * u, r.top() + 2.2 * u);
    p.setBrush(arrow);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
    p.restore();
}

void splash()
{
    // Unlike most pictures here, the splash is fully painted, so its transparent start never
    // shows.
    QImage img = canvas(422, 207);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 422, 207);
    g.setColorAt(0, Mid.lighter(120));
    g.setColorAt(1, Deep.darker(120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    // Six translucent discs, each 20 px smaller in radius, 9 px further right, 6 px lower and
    // slightly more opaque: from (330, −30) with r 150 and alpha 18 to (375, 0) with r 50 and
    // alpha 38. They are cut by the top edge and brighten toward the corner.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 18 + i * 4));
        p.drawEllipse(QPointF(330 + i * 9, -30 + i * 6), 150 - i * 20, 150 - i * 20);
    }
    drawMark(p, QRectF(40, 40, 120, 120), Light, Accent);
    p.setPen(QColor(255, 255, 255, 230));
    p.setFont(cjkFont(30, true));
    // The title's box starts at x 200, right of the mark, which ends at x 160; the rule and the
    // starting message below share its left edge.
    p.drawText(QRectF(200, 40, 210, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("进 销 存"));
    p.setPen(QColor(255, 255, 255, 150));
    p.drawLine(QPointF(204, 100), QPointF(400, 100));
    p.setFont(cjkFont(12));
    p.drawText(QRectF(204, 170, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("正在启动，请稍候……"));
    save(img, QStringLiteral("splash.png"));
}

void login()
{
    // A 70 px gradient band for the title, then the body fills the remaining 184 px (254 − 70).
    QImage img = canvas(369, 254);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient top(0, 0, 0, 70);
    top.setColorAt(0, Mid);
    top.setColorAt(1, Deep);
    p.fillRect(QRect(0, 0, 369, 70), top);
    QLinearGradient body(0, 70, 0, 254);
    body.setColorAt(0, QColor(246, 250, 254));
    body.setColorAt(1, Light);
    p.fillRect(QRect(0, 70, 369, 184), body);
    drawMark(p, QRectF(16, 10, 50, 50), Light, Accent);
    p.setPen(Qt::white);
    p.setFont(cjkFont(20, true));
    p.drawText(QRectF(80, 10, 280, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("操作员登录"));
    save(img, QStringLiteral("login.png"));
}

// Small pictures, drawn in a square of side `s`.
void drawGlyph(QPainter &p, const QString &kind, int s, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Glyphs are designed on a 16-unit grid: u is 3 at 48 px, 2 for the 32 px page pictures and 1
    // at 16 px.
    const qreal u = s / 16.0;
    // The default outline is a darker shade of the glyph colour, one unit wide. Branches that
    // change the pen for a detail either restore this one or draw last.
    QPen pen(c.darker(140), u);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(c);
    // A white page of 9 × 12 units with four ruled lines in the glyph colour. It leaves the brush
    // white and resets the pen, so shapes drawn after it in the same branch are white unless they
    // set a brush; "report" relies on the second page covering the first.
    auto docShape = [&](qreal x, qreal y) {
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(x, y, 9 * u, 12 * u), u, u);
        p.setPen(QPen(c, u * 0.9));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(x + 2 * u, y + (3 + 2.2 * i) * u),
                       QPointF(x + 7 * u, y + (3 + 2.2 * i) * u));
        p.setPen(pen);
    };
    // Draws a shaft from a to b, then two 3.5-unit strokes from the tip b at ±35° off the reversed
    // line b→a, which forms the head. save/restore keeps the caller's pen.
    auto arrow = [&](QPointF a, QPointF b, const QColor &col) {
        p.save();
        p.setPen(QPen(col, 1.6 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
        const QLineF l(b, a);
        QLineF h1 = l;
        h1.setAngle(l.angle() + 35);
        h1.setLength(3.5 * u);
        QLineF h2 = l;
        h2.setAngle(l.angle() - 35);
        h2.setLength(3.5 * u);
        p.drawLine(h1);
        p.drawLine(h2);
        p.restore();
    };
    // An unknown kind draws nothing, and glyph still saves the empty transparent square.
    if (kind == QLatin1String("doc")) {
        docShape(3.5 * u, 2 * u);
    } else if (kind == QLatin1String("order")) {
        docShape(2 * u, 2 * u);
        p.setBrush(Accent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12 * u, 12 * u), 3 * u, 3 * u);
    } else if (kind == QLatin1String("in") || kind == QLatin1String("out")) {
        // Both share the tray. Since y grows downward, "in" points from 1u down to 7u into the
        // tray in Leaf, and "out" points up and away in Accent.
        p.drawRoundedRect(QRectF(2 * u, 8 * u, 12 * u, 6.5 * u), u, u);
        if (kind == QLatin1String("in"))
            arrow(QPointF(8 * u, 1 * u), QPointF(8 * u, 7 * u), Leaf);
        else
            arrow(QPointF(8 * u, 7 * u), QPointF(8 * u, 1 * u), Accent);
    } else if (kind == QLatin1String("return")) {
        docShape(2 * u, 2 * u);
        QPainterPath path;
        path.moveTo(14 * u, 6 * u);
        path.cubicTo(14 * u, 14 * u, 6 * u, 14 * u, 6 * u, 12 * u);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Accent, 1.6 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
        arrow(QPointF(7.5 * u, 12.5 * u), QPointF(5.5 * u, 11.5 * u), Accent);
    } else if (kind == QLatin1String("stock")) {
        // Row 0 holds two boxes at x 2u and 8u on y 9u; row 1 holds one box at x 5u on y 3u: a
        // pyramid of three.
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2 - r; ++k)
                p.drawRoundedRect(QRectF((2 + k * 6 + r * 3) * u, (9 - r * 6) * u, 5.5 * u,
                                         5.5 * u),
                                  0.6 * u, 0.6 * u);
    } else if (kind == QLatin1String("chart")) {
        p.drawLine(QPointF(2 * u, 14 * u), QPointF(14.5 * u, 14 * u));
        // Bar heights in units, standing on the baseline at y 14u.
        const qreal h[] = {5, 9, 7, 11};
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF((3 + i * 3) * u, (14 - h[i]) * u, 2 * u, h[i] * u));
    } else if (kind == QLatin1String("money")) {
        p.setBrush(QColor(250, 200, 60));
        // A gold coin with a Y-shaped mark and a crossbar drawn over it in brown.
        p.drawEllipse(QPointF(8 * u, 8 * u), 6 * u, 6 * u);
        p.setPen(QPen(QColor(150, 100, 0), 1.2 * u));
        p.drawLine(QPointF(5.5 * u, 5 * u), QPointF(8 * u, 8 * u));
        p.drawLine(QPointF(10.5 * u, 5 * u), QPointF(8 * u, 8 * u));
        p.drawLine(QPointF(8 * u, 8 * u), QPointF(8 * u, 12 * u));
        p.drawLine(QPointF(5.5 * u, 9 * u), QPointF(10.5 * u, 9 * u));
    } else if (kind == QLatin1String("people")) {
        p.drawEllipse(QPointF(6 * u, 5 * u), 2.5 * u, 2.5 * u);
        // Chord angles are in sixteenths of a degree, so 0 to 180 × 16 keeps the upper half of the
        // ellipse as shoulders. The second figure is lighter and drawn on top.
        p.drawChord(QRectF(1.5 * u, 8.5 * u, 9 * u, 11 * u), 0, 180 * 16);
        p.setBrush(c.lighter(140));
        p.drawEllipse(QPointF(11 * u, 6 * u), 2.2 * u, 2.2 * u);
        p.drawChord(QRectF(7 * u, 9.5 * u, 8 * u, 9 * u), 0, 180 * 16);
    } else if (kind == QLatin1String("gear")) {
        p.setPen(QPen(c.darker(140), 2.2 * u, Qt::SolidLine, Qt::FlatCap));
        // Eight flat-capped spokes 6.5 units long (8 − 1.5), every 45°. The body circle of radius
        // 4.5 is drawn over them, so only their outer ends stay visible as teeth, and a white hub
        // is added last.
        for (int i = 0; i < 8; ++i) {
            QLineF l(QPointF(8 * u, 8 * u), QPointF(8 * u, 1.5 * u));
            l.setAngle(90 + i * 45);
            p.drawLine(l);
        }
        p.setPen(pen);
        p.drawEllipse(QPointF(8 * u, 8 * u), 4.5 * u, 4.5 * u);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8 * u, 8 * u), 1.8 * u, 1.8 * u);
    } else if (kind == QLatin1String("search")) {
        docShape(1.5 * u, 1.5 * u);
        p.setBrush(QColor(255, 255, 255, 160));
        // A half-transparent lens over the page, so the ruled lines show through.
        p.setPen(QPen(Deep, 1.4 * u));
        p.drawEllipse(QPointF(9.5 * u, 9.5 * u), 3.2 * u, 3.2 * u);
        p.setPen(QPen(Deep, 2 * u, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11.8 * u, 11.8 * u), QPointF(14.5 * u, 14.5 * u));
    } else if (kind == QLatin1String("pos")) {
        p.drawRoundedRect(QRectF(2 * u, 7 * u, 12 * u, 7.5 * u), u, u);
        p.setBrush(Light);
        p.drawRect(QRectF(4 * u, 2 * u, 8 * u, 4 * u));
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF((4 + i * 3) * u, 9 * u, 2 * u, 1.6 * u));
    } else if (kind == QLatin1String("transfer")) {
        p.drawRoundedRect(QRectF(1 * u, 8 * u, 5 * u, 6 * u), 0.6 * u, 0.6 * u);
        p.drawRoundedRect(QRectF(10 * u, 8 * u, 5 * u, 6 * u), 0.6 * u, 0.6 * u);
        arrow(QPointF(4 * u, 4 * u), QPointF(12 * u, 4 * u), Accent);
    } else if (kind == QLatin1String("alarm")) {
        QPainterPath bell;
        bell.moveTo(3 * u, 12 * u);
        bell.cubicTo(5 * u, 10 * u, 4 * u, 3 * u, 8 * u, 3 * u);
        bell.cubicTo(12 * u, 3 * u, 11 * u, 10 * u, 13 * u, 12 * u);
        bell.closeSubpath();
        p.setBrush(QColor(250, 190, 50));
        p.drawPath(bell);
        p.drawEllipse(QPointF(8 * u, 13.5 * u), 1.5 * u, 1.5 * u);
    } else if (kind == QLatin1String("calendar")) {
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(2 * u, 3 * u, 12 * u, 11 * u), u, u);
        p.setBrush(Accent);
        p.drawRect(QRectF(2 * u, 3 * u, 12 * u, 3 * u));
        p.setPen(QPen(c, u));
        // Two rows of three dots under the accent header strip.
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 3; ++k)
                p.drawPoint(QPointF((5 + k * 3) * u, (9 + r * 3) * u));
    } else if (kind == QLatin1String("exit")) {
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(3 * u, 2 * u, 8 * u, 12 * u));
        arrow(QPointF(7 * u, 8 * u), QPointF(15 * u, 8 * u), QColor(200, 50, 40));
    } else if (kind == QLatin1String("report")) {
        docShape(5 * u, 1.5 * u);
        docShape(2 * u, 3.5 * u);
    } else if (kind == QLatin1String("key")) {
        p.setBrush(QColor(250, 200, 60));
        p.drawEllipse(QPointF(5 * u, 8 * u), 3.5 * u, 3.5 * u);
        p.drawRect(QRectF(8 * u, 7 * u, 7 * u, 2 * u));
        p.drawRect(QRectF(12 * u, 9 * u, 1.6 * u, 2.5 * u));
    } else if (kind == QLatin1String("database")) {
        // Drawn from the bottom slab (i = 2) upward, so each higher slab and its elliptical top
        // cover the one below, and the top ellipse stays whole.
        for (int i = 2; i >= 0; --i) {
            p.drawRect(QRectF(3 * u, (3 + i * 3.5) * u, 10 * u, 3.5 * u));
            p.drawEllipse(QRectF(3 * u, (1.8 + i * 3.5) * u, 10 * u, 2.6 * u));
        }
    } else if (kind == QLatin1String("calc")) {
        p.drawRoundedRect(QRectF(3 * u, 1.5 * u, 10 * u, 13 * u), u, u);
        p.setBrush(Light);
        p.drawRect(QRectF(4.5 * u, 3 * u, 7 * u, 3 * u));
        p.setBrush(Qt::white);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                p.drawRect(QRectF((4.5 + k * 2.5) * u, (7.5 + r * 2.3) * u, 1.8 * u, 1.6 * u));
    } else if (kind == QLatin1String("note")) {
        p.setBrush(QColor(255, 240, 150));
        p.drawRect(QRectF(2.5 * u, 2 * u, 11 * u, 12 * u));
        p.setPen(QPen(QColor(160, 130, 40), 0.8 * u));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(4 * u, (5 + 2.2 * i) * u), QPointF(12 * u, (5 + 2.2 * i) * u));
    } else if (kind == QLatin1String("chat")) {
        p.setBrush(Light);
        p.drawRoundedRect(QRectF(1.5 * u, 2 * u, 13 * u, 9 * u), 2 * u, 2 * u);
        QPolygonF tail;
        tail << QPointF(4 * u, 10.5 * u) << QPointF(4 * u, 14.5 * u) << QPointF(8 * u, 10.5 * u);
        p.drawPolygon(tail);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF((5 + i * 3) * u, 6.5 * u), u, u);
    } else if (kind == QLatin1String("folder")) {
        p.setBrush(QColor(250, 205, 90));
        p.drawRoundedRect(QRectF(1.5 * u, 4 * u, 13 * u, 9.5 * u), u, u);
        p.drawRect(QRectF(1.5 * u, 2.5 * u, 5 * u, 2 * u));
    } else if (kind == QLatin1String("folder-open")) {
        // The lid is a slanted quadrilateral drawn over the body in a lighter yellow, so the
        // folder reads as open.
        p.setBrush(QColor(250, 205, 90));
        p.drawRoundedRect(QRectF(1.5 * u, 4 * u, 12 * u, 9.5 * u), u, u);
        p.setBrush(QColor(255, 225, 130));
        QPolygonF lid;
        lid << QPointF(3.5 * u, 7 * u) << QPointF(15 * u, 7 * u) << QPointF(13 * u, 13.5 * u)
            << QPointF(1.5 * u, 13.5 * u);
        p.drawPolygon(lid);
    } else if (kind == QLatin1String("arrow")) {
        // A filled triangle pointing right, with no outline.
        p.setBrush(Accent);
        p.setPen(Qt::NoPen);
        QPolygonF tri;
        tri << QPointF(5 * u, 3 * u) << QPointF(12 * u, 8 * u) << QPointF(5 * u, 13 * u);
        p.drawPolygon(tri);
    }
    p.restore();
}

void glyph(const QString &kind, int size, const QString &name, const QColor &color = Mid)
{
    // Each glyph gets its own transparent square. The painter is ended before saving so all
    // drawing reaches the image first.
    QImage img = canvas(size, size);
    QPainter p(&img);
    drawGlyph(p, kind, size, color);
    p.end();
    save(img, name);
}

// The up and down pictures of the bitmap buttons (white is their transparent colour).
void skins()
{
    // White around the rounded face becomes transparent on the buttons. Offsetting the 122 × 40
    // outline by 1.5 px centres its 1 px pen on a pixel row, so the edge stays crisp inside the
    // 125 × 43 image.
    auto face = [](const QColor &top, const QColor &bottom, const QColor &edge) {
        QImage img = canvas(125, 43, Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 43);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setBrush(g);
        p.setPen(QPen(edge, 1));
        p.drawRoundedRect(QRectF(1.5, 1.5, 122, 40), 7, 7);
        return img;
    };
    save(face(QColor(250, 252, 255), QColor(208, 226, 244), QColor(120, 160, 205)),
         QStringLiteral("skin_up.png"));
    save(face(QColor(255, 236, 200), QColor(248, 196, 120), QColor(210, 140, 50)),
         QStringLiteral("skin_down.png"));
    save(face(QColor(236, 244, 252), QColor(170, 200, 232), QColor(90, 130, 180)),
         QStringLiteral("left_up.png"));
    save(face(QColor(255, 240, 210), QColor(240, 180, 100), QColor(200, 120, 40)),
         QStringLiteral("left_down.png"));
}

// The left column: background and one picture per page, with the page name drawn in it.
void leftColumn()
{
    // The faint lines fall every 6 px, 89 of them from y 0 to y 528. The inner block ends the
    // painter before the image is saved.
    QImage bg = canvas(193, 534);
    {
        QPainter p(&bg);
        QLinearGradient g(0, 0, 193, 0);
        g.setColorAt(0, Deep);
        g.setColorAt(1, Mid);
        p.fillRect(bg.rect(), g);
        p.setPen(QColor(255, 255, 255, 40));
        for (int y = 0; y < 534; y += 6)
            p.drawLine(0, y, 193, y);
    }
    save(bg, QStringLiteral("left_bg.png"));

    // Pages and glyphs pair by index, and both lists have seven entries. Each pair gives
    // page<n>.png and page<n>_hover.png, with n from 1.
    const QStringList pages = {QStringLiteral("采购管理"), QStringLiteral("销售管理"),
                               QStringLiteral("库存管理"), QStringLiteral("财务管理"),
                               QStringLiteral("统计报表"), QStringLiteral("基本资料"),
                               QStringLiteral("系统设置")};
    const QStringList glyphs = {QStringLiteral("in"),     QStringLiteral("out"),
                                QStringLiteral("stock"),  QStringLiteral("money"),
                                QStringLiteral("chart"),  QStringLiteral("folder"),
                                QStringLiteral("gear")};
    for (int i = 0; i < pages.size(); ++i) {
        for (int hover = 0; hover < 2; ++hover) {
            QImage img = canvas(170, 46);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, 0, 0, 46);
            g.setColorAt(0, hover ? QColor(255, 214, 150) : QColor(236, 244, 252));
            g.setColorAt(1, hover ? Accent : QColor(176, 206, 236));
            p.setBrush(g);
            p.setPen(QPen(hover ? Accent.darker(130) : Deep, 1));
            p.drawRoundedRect(QRectF(1, 1, 168, 44), 8, 8);
            // Moving the origin to (12, 7) centres the 32 px glyph in the 46 px height (7 + 32 +
            // 7). The transform is reset before the text, whose box starts at x 52, 8 px past the
            // glyph.
            p.translate(12, 7);
            drawGlyph(p, glyphs.at(i), 32, hover ? Deep : Mid);
            p.resetTransform();
            p.setPen(hover ? QColor(90, 40, 0) : Deep);
            p.setFont(cjkFont(17, true));
            p.drawText(QRectF(52, 0, 112, 46), Qt::AlignVCenter | Qt::AlignLeft, pages.at(i));
            p.end();
            save(img, QStringLiteral("page%1%2.png").arg(i + 1).arg(hover ? "_hover" : ""));
        }
    }
}

void topBar()
{
    QImage img = canvas(800, 105);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 105);
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(1, Light);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(44, 120, 190, 30));
    p.drawEllipse(QPointF(700, -20), 160, 90);
    p.setPen(QPen(Mid, 2));
    p.drawLine(0, 103, 800, 103);
    // The mark sits at the left end of the bar, under the same accent arrow as the splash.
    drawMark(p, QRectF(10, 20, 60, 60), Mid, Accent);
    p.end();
    save(img, QStringLiteral("top_bg.png"));
}

void titleStrip()
{
    // The mark alone, with a 2 px transparent margin on each side.
    QImage img = canvas(48, 48);
    QPainter p(&img);
    drawMark(p, QRectF(2, 2, 44, 44), Light, Accent);
    p.end();
    save(img, QStringLiteral("rc_title.png"));
}

} // namespace

int main(int argc, char **argv)
{
    // A GUI application object is needed for fonts and text drawing. The header's offscreen
    // platform lets it run without a display.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: jxc_artwork <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Missing parent folders are created too. If creation fails, each save below reports its own
    // failure and clears g_ok.
    QDir().mkpath(g_out);

    splash();
    login();
    skins();
    leftColumn();
    topBar();
    titleStrip();
    // Each kind is written at 48 and 16 px, as g48_<kind>.png and g16_<kind>.png: 50 files for
    // these 25 kinds.
    const QStringList glyphs = {
        QStringLiteral("doc"),      QStringLiteral("order"),    QStringLiteral("in"),
        QStringLiteral("out"),      QStringLiteral("return"),   QStringLiteral("stock"),
        QStringLiteral("chart"),    QStringLiteral("money"),    QStringLiteral("people"),
        QStringLiteral("gear"),     QStringLiteral("search"),   QStringLiteral("pos"),
        QStringLiteral("transfer"), QStringLiteral("alarm"),    QStringLiteral("calendar"),
        QStringLiteral("exit"),     QStringLiteral("report"),   QStringLiteral("key"),
        QStringLiteral("database"), QStringLiteral("calc"),     QStringLiteral("note"),
        QStringLiteral("chat"),     QStringLiteral("folder"),   QStringLiteral("folder-open"),
        QStringLiteral("arrow")};
    for (const QString &kind : glyphs) {
        glyph(kind, 48, QStringLiteral("g48_%1.png").arg(kind));
        glyph(kind, 16, QStringLiteral("g16_%1.png").arg(kind));
    }
    // 1 if any picture could not be written. A missing folder argument returned 2 before anything
    // was drawn.
    return g_ok ? 0 : 1;
}
