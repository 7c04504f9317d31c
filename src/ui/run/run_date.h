#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace arvento::ui {

// The text of a run's date: the locale's short date, a blank and its long time
// without any time-zone part; only the date when the time is exactly 00:00:00.
QString RunDateText(const QDateTime& when, const QLocale& locale = QLocale::system());

// A time format with its time-zone fields (and the blanks that set them off)
// taken out; quoted text is kept as it is.
QString WithoutTimeZone(const QString& timeFormat);

} // namespace arvento::ui
