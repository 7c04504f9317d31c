#include "ui/run/run_date.h"

namespace arvento::ui {

QString WithoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    bool dropBlanks = false; // after a zone field at the start: its blank goes too
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            dropBlanks = false;
            continue;
        }
        if (!quoted && c == QLatin1Char('t')) {
            while (i + 1 < format.size() && format[i + 1] == QLatin1Char('t'))
                ++i;
            // The blanks that set the field off from what stands before it.
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            dropBlanks = out.isEmpty();
            continue;
        }
        if (dropBlanks && c.isSpace())
            continue;
        dropBlanks = false;
        out += c;
    }
    return out.trimmed();
}

QString RunDateText(const QDateTime& when, const QLocale& locale)
{
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime time = when.time();
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return date;
    return date + QLatin1Char(' ') + locale.toString(time, WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

} // namespace arvento::ui
