#pragma once
// The ruler widget above the remarks editor's text.
#include "editors/lineal.h"

#include <QWidget>

class TLineal : public QWidget {
    Q_OBJECT
public:
    explicit TLineal(QWidget* parent = nullptr);
    void setzeEinzuege(const lineal::Einzuege& e);
    lineal::Einzuege einzuege() const { return m_einzuege; }
    QSize sizeHint() const override { return {400, 22}; }

signals:
    // A marker was dragged and let go.
    void geaendert(const lineal::Einzuege& e);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    lineal::Einzuege m_einzuege;
    lineal::Marken m_marken;
    int m_ziehen = -1; // 0 first, 1 left, 2 right
};
