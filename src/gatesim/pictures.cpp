/*
 * Draws the simulator's PNG pictures with QPainter: captchas made of seven-segment digits, plain
 * framed blocks and the four home banners. Each one is painted into an RGB32 QImage; the painter
 * is then ended, or destroyed for plainPng, and toPng encodes the image into bytes. Captchas use
 * the global random generator for noise and placement, so the same digits give a different picture
 * each time.
 */
#include "gatesim/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace {

// Segments a..g as bits 0..6; the usual seven-segment shapes of 0..9.
constexpr std::array<int, 10> segmentMasks{63, 6, 91, 79, 102, 109, 125, 7, 127, 111};

QByteArray toPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// One digit in a cell of width w and height h with its top left corner at the origin.
void drawDigit(QPainter& painter, int digit, qreal w, qreal h)
{
    // The middle row where segments meet; with h = 32, m = 16. The table order follows the mask
    // bits: for example, 1 is 6, bits 1 and 2, the two right uprights.
    const qreal m = h / 2;
    const std::array<QLineF, 7> segments{{
        {0, 0, w, 0},
        {w, 0, w, m},
        {w, m, w, h},
        {0, h, w, h},
        {0, m, 0, h},
        {0, 0, 0, m},
        {0, m, w, m},
    }};
    // digit must be 0 to 9 to index segmentMasks. captchaPng only passes digitValue of characters
    // that pass isDigit.
    for (int s = 0; s < 7; ++s)
        if (segmentMasks[digit] & (1 << s))
            painter.drawLine(segments[s]);
}

} // namespace

QByteArray captchaPng(const QString& digits)
{
    constexpr int width = 160, height = 60, pitch = 24;
    QRandomGenerator* random = QRandomGenerator::global();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 226));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(QColor(170, 170, 190), 1));
    for (int i = 0; i < 6; ++i)
        painter.drawLine(random->bounded(width), random->bounded(height), random->bounded(width),
                         random->bounded(height));

    painter.setPen(QPen(QColor(30, 40, 110), 3.5, Qt::SolidLine, Qt::RoundCap));
    // Centres the row at 24 pixels per character, then shifts it 4 right. With four digits: (160 −
    // 96) / 2 + 4 = 36. The width uses digits.size(), so skipped non-digits still count toward
    // centring but leave no gap.
    qreal x = (width - digits.size() * pitch) / 2.0 + 4;
    for (const QChar c : digits) {
        if (!c.isDigit())
            continue;
        painter.save();
        // Jitter: x moves 0 to 2 pixels and the top sits at 12 to 17, so a 32-pixel digit ends by
        // row 49 of 60. The shear of −0.15 to −0.24 slants each digit.
        painter.translate(x + random->bounded(3), 12 + random->bounded(6));
        painter.shear(-0.15 - random->bounded(10) / 100.0, 0);
        drawDigit(painter, c.digitValue(), 14, 32);
        painter.restore();
        x += pitch;
    }
    painter.end();
    return toPng(image);
}

QByteArray plainPng(int width, int height, const QString& colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromString(colour));
    // The frame is drawn only when both sides exceed 2 pixels, so tiny blocks such as the counter
    // pixel stay one solid colour.
    if (width > 2 && height > 2) {
        QPainter painter(&image);
        painter.setPen(QColor(255, 255, 255));
        painter.drawRect(0, 0, width - 1, height - 1);
    }
    return toPng(image);
}

QByteArray bannerPng(int n)
{
    constexpr int width = 485, height = 109;
    const std::array<QColor, 4> colours{QColor(40, 90, 170), QColor(180, 60, 40),
                                        QColor(40, 140, 80), QColor(120, 60, 150)};
    // An n outside 1..4 takes the nearest colour, but the circle count still follows n: n = 0
    // gives the first colour and no circles.
    const QColor colour = colours[std::clamp(n, 1, 4) - 1];
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, colour);
    gradient.setColorAt(1, colour.lighter(170));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    for (int i = 0; i < n; ++i)
        painter.drawEllipse(QPointF(60 + i * 90, height / 2.0), 30, 30);
    painter.end();
    return toPng(image);
}
