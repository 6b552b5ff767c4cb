/*
 * Paints the label's text itself in place of QLabel's own painting, using a gradient pen when the
 * text is too wide.
 */
#include "ui/gradient.h"

#include <QLinearGradient>
#include <QPainter>

Gradient::Gradient(QWidget* parent)
    : QLabel(parent) {}

void Gradient::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = contentsRect();
    const int needed = fontMetrics().horizontalAdvance(text()) + 10;
    if (needed > box.right() - box.left()) {
        QLinearGradient fade(box.left(), box.top(), box.right(), box.top());
        // With the box's edges at 0 and 200, the text keeps its colour up to 160.
        fade.setColorAt(0.8, palette().color(QPalette::WindowText));
        fade.setColorAt(1.0, palette().color(QPalette::Window));
        painter.setPen(QPen(QBrush(fade), 1));
    }
    painter.drawText(QRect(0, 0, width(), height()), Qt::TextSingleLine, text());
}
