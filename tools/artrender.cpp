/*
 * Turns a drawing written as text, one command per line, into a picture of pure black on pure
 * white, and can draw a puzzle's dot-to-dot lines over such a picture. Parsing and painting go
 * together: each line is checked and drawn before the next is read, so the first bad line ends the
 * run with no picture. Both routes paint without antialiasing and finish with the same pass that
 * leaves just the two colours.
 */
#include "tools/artrender.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

namespace tools {

// Any pixel that is not exactly white turns black, so even 0xfefefe does; alpha is ignored. The
// rows are read as QRgb, so the image must have 32-bit pixels.
void toBlackAndWhite(QImage& img) {
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = (row[x] & 0xffffff) == 0xffffff ? 0xffffffffu : 0xff000000u;
    }
}

QImage renderArt(const QString& art, QString* error) {
    QImage img(page::kCanvasWidth, page::kCanvasHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    int lineNo = 0;
    for (QString line : art.split(QLatin1Char('\n'))) {
        ++lineNo;
        // Cuts a comment off the end of the line. Lines left empty are skipped but still counted,
        // so error numbers match the text.
        int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        QStringList t = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (t.isEmpty())
            continue;
        QString cmd = t.takeFirst();
        QVector<double> v;
        bool ok = true;
        for (const QString& s : t) {
            v << s.toDouble(&ok);
            if (!ok)
                break;
        }
        auto fail = [&](const char* why) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(lineNo).arg(QLatin1String(why));
            return QImage();
        };
        if (!ok)
            return fail("not a number");
        auto want = [&](int n) { return v.size() == n; };
        if (cmd == QLatin1String("pen") && want(1)) {
            pen.setWidthF(v[0]);
            p.setPen(pen);
        } else if (cmd == QLatin1String("line") && want(4)) {
            p.drawLine(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
        } else if ((cmd == QLatin1String("poly") || cmd == QLatin1String("shape")) && v.size() >= 4 &&
                   v.size() % 2 == 0) {
            QPolygonF poly;
            for (int i = 0; i < v.size(); i += 2)
                poly << QPointF(v[i], v[i + 1]);
            if (cmd == QLatin1String("shape"))
                p.drawPolygon(poly);
            else
                p.drawPolyline(poly);
        } else if (cmd == QLatin1String("rect") && want(4)) {
            p.drawRect(QRectF(v[0], v[1], v[2], v[3]));
        } else if (cmd == QLatin1String("roundrect") && want(5)) {
            p.drawRoundedRect(QRectF(v[0], v[1], v[2], v[3]), v[4], v[4]);
        } else if (cmd == QLatin1String("ellipse") && want(4)) {
            p.drawEllipse(QPointF(v[0], v[1]), v[2], v[3]);
        } else if (cmd == QLatin1String("arc") && want(6)) {
            // Takes centre, radii, start angle and span; Qt counts angles in sixteenths of a
            // degree. "arc 100 80 30 20 0 90" gives a 60 by 40 box at (70, 60) and a span of 1440,
            // a quarter turn.
            p.drawArc(QRectF(v[0] - v[2], v[1] - v[3], 2 * v[2], 2 * v[3]), int(v[4] * 16), int(v[5] * 16));
        } else if (cmd == QLatin1String("curve") && want(6)) {
            QPainterPath path(QPointF(v[0], v[1]));
            path.quadTo(QPointF(v[2], v[3]), QPointF(v[4], v[5]));
            p.drawPath(path);
        } else if (cmd == QLatin1String("cubic") && want(8)) {
            QPainterPath path(QPointF(v[0], v[1]));
            path.cubicTo(QPointF(v[2], v[3]), QPointF(v[4], v[5]), QPointF(v[6], v[7]));
            p.drawPath(path);
        } else if (cmd == QLatin1String("disc") && want(3)) {
            // Save and restore keep the outline pen and empty brush for the commands that follow.
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(QPointF(v[0], v[1]), v[2], v[2]);
            p.restore();
        } else {
            return fail("unknown command or wrong number of values");
        }
    }
    p.end();
    toBlackAndWhite(img);
    return img;
}

QImage addFigure(const QImage& art, const page::PagePuzzle& puzzle) {
    QImage img = art.convertToFormat(QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Dot centres share the coordinates of puzzle.canvas, so its origin is subtracted when
    // drawing: with the canvas at (20, 30), a centre at (120, 80) lands on (100, 50).
    const QRect canvas(puzzle.canvas, QSize(page::kCanvasWidth, page::kCanvasHeight));
    for (int i = 0; i + 1 < puzzle.usedDots; ++i) {
        if (!puzzle.lineAccepted(i))
            continue;
        const page::DotData& a = puzzle.dots[i];
        const page::DotData& b = puzzle.dots[i + 1];
        // A line with either end off the canvas is left out whole, not clipped.
        if (!canvas.contains(a.centre()) || !canvas.contains(b.centre()))
            continue;
        p.drawLine(a.centre() - puzzle.canvas, b.centre() - puzzle.canvas);
    }
    p.end();
    toBlackAndWhite(img);
    return img;
}

} // namespace tools
