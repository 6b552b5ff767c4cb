#pragma once

#include <QLabel>

/// A one-line label whose text fades into the background over its last fifth when it is
/// wider than the label, so long folder and file names end softly instead of being cut.
class Gradient : public QLabel {
    Q_OBJECT
public:
    explicit Gradient(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
