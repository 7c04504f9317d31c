// The run's date text: short date, blank, long time without a time zone; the
// time left out at exactly midnight.
#include <QtTest>

#include "ui/run/run_date.h"

using arvento::ui::RunDateText;
using arvento::ui::WithoutTimeZone;

// Checks two run-date helpers: WithoutTimeZone strips time-zone fields from a time format, and
// RunDateText joins a locale's short date with its zone-free long time. The cases together cover
// US and German locales and the midnight rule.
class TestRunDate : public QObject {
    Q_OBJECT
private slots:
    void zoneFieldsAreTakenOut()
    {
        // Each pair is a format and what must remain; the blank next to a removed field goes with
        // it, and a quoted 't' stays as literal text.
        const std::pair<const char*, const char*> cases[] = {
            {"h:mm:ss AP t", "h:mm:ss AP"},     {"HH:mm:ss t", "HH:mm:ss"}, {"t HH:mm:ss", "HH:mm:ss"},
            {"HH:mm:ss tttt", "HH:mm:ss"},      {"HH:mm:ss", "HH:mm:ss"},   {"HH 'at' mm t", "HH 'at' mm"},
            {"HH:mm:ss 'tt'", "HH:mm:ss 'tt'"},
        };
        for (const auto& [in, out] : cases)
            QCOMPARE(WithoutTimeZone(QString::fromLatin1(in)), QString::fromLatin1(out));
    }

    void shortDateAndLongTimeOfTheLocale()
    {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // The US long format has a zone field, so the expected "11:20:33 AM" shows the zone was
        // removed.
        QVERIFY(us.timeFormat(QLocale::LongFormat).contains(QLatin1Char('t'))); // there is a zone to drop
        const QDateTime when(QDate(2009, 12, 14), QTime(11, 20, 33));
        QCOMPARE(RunDateText(when, us), QStringLiteral("12/14/09 11:20:33 AM"));
        QCOMPARE(RunDateText(when, de), QStringLiteral("14.12.09 11:20:33"));
        // 400 ms past midnight still gives the date alone, while one second past (next line) keeps
        // the time.
        QCOMPARE(RunDateText(QDateTime(QDate(2009, 12, 14), QTime(0, 0, 0, 400)), us), QStringLiteral("12/14/09"));
        QCOMPARE(RunDateText(QDateTime(QDate(2009, 12, 14), QTime(0, 0, 1)), de), QStringLiteral("14.12.09 00:00:01"));
    }
};

QTEST_MAIN(TestRunDate)
#include "run_date_test.moc"
