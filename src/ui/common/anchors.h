#pragma once
// Keeps child widgets anchored to edges of their parent as it is resized, the
// way the layout was drawn: anchored to both sides a widget stretches, to one
// side it keeps its distance, to neither it keeps its centre at the same
// fraction of the parent's size.
#include <QObject>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

namespace arvento::ui {

class Anchors : public QObject {
public:
    // Watches parent's resizes. Call anchor() once the parent has its design size.
    explicit Anchors(QWidget* parent);
    void anchor(QWidget* child, Qt::Edges edges);
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QWidget* widget;
        Qt::Edges edges;
        QRect design;
    };
    QWidget* parent_;
    QSize designSize_;
    std::vector<Entry> entries_;
};

} // namespace arvento::ui
