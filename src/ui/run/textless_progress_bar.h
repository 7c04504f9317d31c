#pragma once
// The run window's bars: progress bars that show no text.
#include <QProgressBar>

namespace arvento::ui {

// QProgressBar formats its percentage text (three locale conversions) on every
// change of value, also when the text is hidden, to decide whether to paint;
// that is most of what a change costs, and the per-file bar changes with every
// chunk copied. A bar whose text is hidden has no text to format.
class TextlessProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    QString text() const override { return isTextVisible() ? QProgressBar::text() : QString(); }
};

} // namespace arvento::ui
