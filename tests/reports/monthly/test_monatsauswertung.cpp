// The monthly evaluation over small month files: dry-weather days and the two minimum trackers,
// foreign water with its questions, statistics and exceedances, loads and population
// equivalents, the stored result and the month text, and the faults of the month file.
#include "reports/monthly/monat_fixture.h"

#include "model/binio.h"
#include "model/monthresult.h"

using namespace monat_fixture;

namespace {

// The month of the fixture with four dry-weather days (January 2026: the 1st is a Thursday).
//   5 Mo: 20 l/s, 3000 m³/d      6 Di: 18 l/s, 2800      7 Mi: 18 l/s, 2900 (tie, larger inflow)
//  10 Sa: 10 l/s, 2500 (outside Monday … Friday)
void vierTrockentage(MonatFixture& f)
{
    // Dry days 5, 6, 7 and 10 sum to 3000 + 2800 + 2900 + 2500 = 11200 m³, a mean of 2800; days 6
    // and 7 tie at 18 l/s.
    f.trocken(5, 20, 3000);
    f.trocken(6, 18, 2800);
    f.trocken(7, 18, 2900);
    f.trocken(10, 10, 2500);
    // Maximum inflow is set on two dry days only, so the dry-weather maximum of Zulauf2 is 120, on
    // the Saturday.
    f.tag(5).setParam(Zulauf2, 100);
    f.tag(10).setParam(Zulauf2, 120);
    f.setzeAlle(FraZulBsb, 1800);
    // BSB effluent is 4 every day and 12 on day 12, the single value above the limit of 10; day 12
    // also has 6100 m³, which is 1100 above the usual 5000.
    f.setzeAlle(AblBsb, 4);
    f.tag(12).setParam(AblBsb, 12);
    f.tag(12).setParam(Zulauf3, 6100);
}

} // namespace

TEST(MonatAuswerten, FullMonthWithDryWeatherDays)
{
    MonatFixture f;
    vierTrockentage(f);
    f.schreiben();
    ScriptedPrompt p;
    nachtUndJa(p);
    const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);

    ASSERT_TRUE(a.beendet) << p.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(a.fehler);
    // 4 dry days and 31 − 4 = 27 rain days out of 31 records.
    EXPECT_EQ(a.twTage, 4);
    EXPECT_EQ(a.regenTage, 27);
    EXPECT_EQ(a.tageGelesen, 31);
    // trockenwetter is zero-based: index 4 is day 5 and index 3 is day 4.
    EXPECT_EQ(a.trockenwetter[4], true);
    EXPECT_EQ(a.trockenwetter[3], false);
    // Unrestricted minimum on the Saturday, weekday minimum on the Wednesday (tie: larger inflow).
    EXPECT_EQ(a.minimum.wert, 10.0);
    EXPECT_EQ(a.minimum.tag, 10);
    EXPECT_EQ(a.minimumWochentag.wert, 18.0);
    EXPECT_EQ(a.minimumWochentag.tag, 7);
    EXPECT_EQ(a.minimumWochentag.zulauf, 2900.0);
    // The dry-day mean of 11200 ÷ 4 = 2800, times 31 days, gives the month's wastewater.
    EXPECT_DOUBLE_EQ(a.twTagesMittel, 2800.0);
    EXPECT_DOUBLE_EQ(a.monatsschmutzwasser, 31 * 2800.0);
    // Night inflow 16 below the weekday minimum of 18 leaves 2 l/s, which over a day is 172.8 m³;
    // against the 2900 m³ of that day it is 5.96 %, shown as 6,0 % in the question.
    EXPECT_NEAR(a.fremdwasserProzent, 2.0 * 8640.0 / 2900.0, 1e-12);
    EXPECT_NEAR(a.fremdwasserMenge, 172.8, 1e-9);
    EXPECT_EQ(a.nachtzufluss, 16.0);
    EXPECT_DOUBLE_EQ(a.einwohnerwerte, 30000.0);
    EXPECT_DOUBLE_EQ(a.auslastung, 100.0);

    EXPECT_EQ(p.questions,
              QStringList{QStringLiteral("Fremdwasser = 6,0 % bei TW-Zulauf 18,0 l/s\r\nund Gesamtzulauf 2900,0 m³ am "
                                         "7.1.\r\nWollen Sie diesen Wert beibehalten ?")});
    EXPECT_EQ(a.fremdZeilen.size(), 4);
    EXPECT_EQ(a.fremdZeilen[3].tag, QStringLiteral("Sa *"));
    EXPECT_EQ(a.fremdZeilen[0].datum, QStringLiteral("5.1.2026"));
    EXPECT_EQ(a.fremdZeilen[0].zulauf, QStringLiteral("3000,0"));

    // Statistics: the weather key has no mean; a parameter without values stays empty.
    const ParamStat& wetter = a.stat[Wetter - 1];
    EXPECT_EQ(wetter.count, 31);
    EXPECT_EQ(wetter.mean, 0.0);
    // The weather key's minimum is 1 on the dry days, and day 5, the first of them, is the one
    // reported.
    EXPECT_EQ(wetter.minimum, 1.0);
    EXPECT_EQ(wetter.minDay, 5);
    // ZulCsb is configured as an inflow measurement but has no values, so its statistic stays
    // default.
    EXPECT_EQ(a.stat[ZulCsb - 1], ParamStat{});
    const ParamStat& bsb = a.stat[AblBsb - 1];
    EXPECT_EQ(bsb.exceedances, 1); // 12 > BSB limit 10
    EXPECT_EQ(bsb.maxDay, 12);
    EXPECT_EQ(bsb.maxMonth, 1);
    // (30 × 4 + 12) ÷ 31 ≈ 4.26.
    EXPECT_DOUBLE_EQ(bsb.mean, (30 * 4 + 12) / 31.0);

    const MonthResult& r = a.ergebnis;
    EXPECT_EQ(r.twTage, 4);
    // The dry-weather maxima include the Saturday: 120 on day 10 for Zulauf2, 3000 on day 5 for
    // Zulauf3.
    EXPECT_EQ(r.twMaxZulauf2, 120.0);
    EXPECT_EQ(r.tagTwMaxZulauf2, 10);
    EXPECT_EQ(r.twMaxZulauf3, 3000.0);
    EXPECT_EQ(r.tagTwMaxZulauf3, 5);
    // The stored minimum is the unrestricted one on day 10, while the day and inflow of the
    // weekday minimum are kept beside it.
    EXPECT_EQ(r.twMinimum, 10.0);
    EXPECT_EQ(r.tagTwMinimum, 10);
    EXPECT_EQ(r.tagMinimumWochentag, 7);
    EXPECT_EQ(r.zulaufAmMinimumTag, 2900.0);
    // 27 rain days at 5000, the dry days' 11200, and day 12's extra 1100.
    EXPECT_DOUBLE_EQ(r.summeZulauf3, 27 * 5000.0 + 11200.0 + 1100.0);
    EXPECT_EQ(r.twSummeZulauf3, 11200.0);
    EXPECT_EQ(r.twTageMitZulauf3, 4);
    EXPECT_EQ(r.anzahlAbl[0], 31);
    EXPECT_EQ(r.ueberschreitungenAbl[0], 1);
    EXPECT_EQ(r.maxAbl[0], 12.0);
    // mesAbl[1] is set to AblCsb, which has no values, so its maximum holds the kNoMaximum marker
    // rather than 0.
    EXPECT_EQ(r.maxAbl[1], ParamStat::kNoMaximum); // configured, no value
    // The inflow of the day with the BSB effluent maximum, day 12.
    EXPECT_EQ(r.zulaufAmMaxTagAbl[0], 6100.0);
    EXPECT_EQ(r.mittelFraZul1, 1800.0);
    EXPECT_EQ(r.anzahlFraZul1, 31);
    EXPECT_EQ(r.tageGelesen, 31);
    EXPECT_EQ(r.sb, (std::array<double, 4>{1, 1, 1, 1}));
    EXPECT_EQ(r.param[AblBsb - 1], bsb);
    // Untouched reserved ranges stay zero.
    EXPECT_EQ(r.reserve191, (std::array<uint8_t, 7>{}));
}

TEST(MonatAuswerten, TiesOfTheMinimumAndWeekdaySets)
{
    // Fremdwassertage selects the days the weekday minimum may come from: 0 Monday … Friday, 1
    // Monday … Saturday, 2 every day, and an unknown value such as 7 falls back to Monday …
    // Friday; the unrestricted minimum takes any dry day. Days 10 and 11 are Saturday and Sunday.
    struct Case {
        const char* name;
        int fremdwassertage;
        std::vector<std::tuple<int, double, double>> dry; // day, Zulauf1, Zulauf3
        int weekdayDay;
        int unrestrictedDay;
    };
    // Ties on the minimum value go to the day with the larger inflow, and stay on the earlier day
    // when the inflow is equal too.
    const Case cases[] = {
        {"equal inflow keeps the earlier day", 0, {{5, 18, 2900}, {6, 18, 2900}}, 5, 5},
        {"larger inflow takes the later day", 0, {{5, 18, 2900}, {6, 18, 2950}}, 6, 6},
        {"smaller value wins whatever the inflow", 0, {{5, 18, 2900}, {6, 17, 1000}}, 6, 6},
        {"Saturday counts with Monday … Saturday", 1, {{5, 18, 2900}, {10, 12, 2900}}, 10, 10},
        {"Sunday counts with all days", 2, {{5, 18, 2900}, {11, 12, 2900}}, 11, 11},
        {"Sunday skipped with Monday … Saturday", 1, {{5, 18, 2900}, {11, 12, 2900}}, 5, 11},
        {"unknown set reads as Monday … Friday", 7, {{5, 18, 2900}, {10, 12, 2900}}, 5, 10},
    };
    for (const Case& c : cases) {
        MonatFixture f;
        f.limits->writeInteger(QStringLiteral("Monatsbericht"), QStringLiteral("Fremdwassertage"), c.fremdwassertage);
        for (const auto& [d, z1, z3] : c.dry)
            f.trocken(d, z1, z3);
        f.schreiben();
        ScriptedPrompt p;
        nachtUndJa(p, QStringLiteral("1"));
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
        EXPECT_EQ(a.minimumWochentag.tag, c.weekdayDay) << c.name;
        EXPECT_EQ(a.minimum.tag, c.unrestrictedDay) << c.name;
    }
}

TEST(MonatAuswerten, DryDaysOnlyAtTheWeekendNeedADayPicked)
{
    MonatFixture f;
    // Both dry days lie outside Monday … Friday, so there is no weekday minimum and the first
    // share comes out impossible.
    f.trocken(10, 20, 3000); // Saturday
    f.trocken(11, 22, 3100); // Sunday
    f.schreiben();
    ScriptedPrompt p;
    // First pass: keep the impossible share; second pass: No, then the Sunday row is picked.
    p.textAnswers = {QStringLiteral("16"), QStringLiteral("16"), QStringLiteral("16")};
    p.yesNoAnswers = {true, false, true};
    const MonatsEingaben in = f.eingaben();
    QList<FremdZeile> gezeigt;
    // fragen builds decisions that ask through the prompt; only the row picker is replaced, so the
    // other answers still come from p.
    MonatsEntscheidungen e = MonatsEntscheidungen::fragen(p, in.limits, in.fenster, in.month, in.year);
    // The picker gets the dry-day rows in day order; returning 1 chooses the Sunday, day 11.
    e.fremdAuswahl = [&](const QList<FremdZeile>& z) -> std::optional<int> {
        gezeigt = z;
        return 1;
    };
    const MonatsAuswertung a = Monat_Auswerten(in, e, p);
    ASSERT_TRUE(a.beendet);
    // The unrestricted minimum stays on the Saturday's 20 l/s, while the weekday one becomes the
    // picked Sunday.
    EXPECT_EQ(a.minimum.tag, 10);
    ASSERT_EQ(gezeigt.size(), 2);
    EXPECT_EQ(gezeigt[1].tag, QStringLiteral("So *"));
    EXPECT_EQ(a.minimumWochentag.tag, 11);
    // Sunday's 22 l/s minus the night's 16 is 6 l/s, put against its 3100 m³.
    EXPECT_NEAR(a.fremdwasserProzent, 6.0 * 8640.0 / 3100.0, 1e-12);
    EXPECT_TRUE(p.messages.contains(QStringLiteral("Achtung ! Fremdwasserberechnung ergibt 9,59845E8 %  !\r\nSie "
                                                   "müssen den Wert für Nachtzulauf ändern.")))
        << p.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(p.questions[0].contains(QStringLiteral("m³ \r\nWollen Sie diesen Wert beibehalten ?")));
    // The third question, asked after the pick, names the Sunday's date.
    EXPECT_TRUE(p.questions[2].contains(QStringLiteral("am 11.1.")));
}

TEST(MonatAuswerten, AStoppedDialogueEndsUnfinished)
{
    MonatFixture f;
    f.trocken(10, 20, 3000);
    f.schreiben();
    ScriptedPrompt p;
    p.defaultYes = true;
    p.textAnswers = {QStringLiteral("16"), QStringLiteral("16")};
    const MonatsEingaben in = f.eingaben();
    int passes = 0;
    MonatsEntscheidungen e = MonatsEntscheidungen::fragen(p, in.limits, in.fenster, in.month, in.year);
    // abbrechen returns true on its third call; that call ends the evaluation unfinished, and
    // passes shows that no fourth call came.
    e.abbrechen = [&] { return ++passes > 2; };
    const MonatsAuswertung a = Monat_Auswerten(in, e, p);
    EXPECT_FALSE(a.beendet);
    EXPECT_EQ(passes, 3);
}

TEST(MonatAuswerten, NightInflowQuestionAndItsOutcomes)
{
    // 25 above the minimum of 18 is cut to 18, leaving no foreign water; a cancelled input sets
    // the night to 0 with a zero share and marks the result faulty; a rejected entry is asked
    // again, and 16,5 with a decimal comma leaves 1.5 l/s.
    struct Case {
        const char* name;
        QList<std::optional<QString>> answers;
        double night;
        double percent;
        bool fehler;
        QString message;
    };
    const Case cases[] = {
        {"night above the minimum", {QStringLiteral("25")}, 18.0, 0.0, false,
         QStringLiteral("Min.TW-Zulauf 18,0 l/s bei 2900,0 m³/d am 7.1.\r\nGeschätzter Nachtzufluß > Min. TW-Zulauf "
                        "!\r\nNachtzufluß wird auf min.TW-Zulauf gesetzt.")},
        {"cancelled", {std::nullopt}, 0.0, 0.0, true,
         QStringLiteral("Sie haben die Eingabe abgebrochen. \r\nGeschätzter Nachtzufluß wird auf 0 gesetzt !")},
        {"a typo, then a comma", {QStringLiteral("x"), QStringLiteral("16,5")}, 16.5, 1.5 * 8640.0 / 2900.0, false,
         QStringLiteral("Fehlerhafte Eingabe !")},
    };
    for (const Case& c : cases) {
        MonatFixture f;
        vierTrockentage(f);
        f.schreiben();
        ScriptedPrompt p;
        p.defaultYes = true;
        p.textAnswers = c.answers;
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
        ASSERT_TRUE(a.beendet) << c.name;
        EXPECT_DOUBLE_EQ(a.nachtzufluss, c.night) << c.name;
        EXPECT_NEAR(a.fremdwasserProzent, c.percent, 1e-12) << c.name;
        EXPECT_EQ(a.fehler, c.fehler) << c.name;
        EXPECT_TRUE(p.messages.contains(c.message)) << c.name << "\n" << p.messages.join(QLatin1Char('\n')).toStdString();
        // The question itself names the month, not only the caption.
        ASSERT_FALSE(p.inputs.isEmpty()) << c.name;
        EXPECT_EQ(p.inputs.first(), QStringLiteral("Januar 2026:\r\nGeschätzt.Nachtzufluß(EW+Ind.) l/s  ?")) << c.name;
    }
    // The monthly tables word the same message shorter.
    MonatFixture f;
    vierTrockentage(f);
    f.schreiben();
    ScriptedPrompt p;
    nachtUndJa(p, QStringLiteral("25"));
    Monat_Auswerten(f.eingaben(Fenster::Monatstabellen), p);
    EXPECT_TRUE(p.messages.contains(
        QStringLiteral("Geschätzter Nachtzufluß > Min. TW-Zulauf !\r\nNachtzufluß wird auf min.TW-Zulauf gesetzt.")));
}

TEST(MonatAuswerten, RainOnlyMonthWithAndWithoutEstimates)
{
    {
        MonatFixture f;
        // Default fixture: rain every day, so there is no dry-weather minimum.
        f.schreiben();
        ScriptedPrompt p; // No to the estimates
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
        ASSERT_TRUE(a.beendet);
        EXPECT_TRUE(p.messages.contains(QStringLiteral("Kein minimaler Zulauf [l/s] gefunden oder keine TW-Tage vorhanden !")));
        EXPECT_EQ(p.questions, QStringList{QStringLiteral("Wollen Sie Schätzwerte für den minimalen\r\nTW-Zulauf/Tages-TW-"
                                                          "Zulauf eingeben ?")});
        EXPECT_TRUE(p.inputs.isEmpty()); // no night-inflow question without a minimum
        // Without estimates, the share, the month's wastewater and the minimum all stay 0.
        EXPECT_EQ(a.ergebnis.fremdwasserProzent, 0.0);
        EXPECT_EQ(a.ergebnis.monatsschmutzwasser, 0.0);
        EXPECT_EQ(a.ergebnis.twMinimum, 0.0);
        EXPECT_EQ(a.ergebnis.twTagesMittel, 0.0);
    }
    {
        // Estimates, preset from the previous month's stored result.
        MonatFixture f;
        // December 2025 precedes the fixture's January 2026; its record must be readable, as the
        // absent read-failure message confirms.
        MonthResult dez;
        dez.twTagesMittel = 4200.0;
        dez.twMinimum = 21.5;
        ASSERT_TRUE(monatsbericht::schreiben(12, 2025, dez));
        f.schreiben();
        ScriptedPrompt p;
        p.defaultYes = true;
        // abc is rejected once, 20 becomes the minimum, 0 for the daily inflow brings the question
        // whether to enter one after all, yes leads to 3456, and 16 is the night inflow.
        p.textAnswers = {QStringLiteral("abc"), QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("3456"),
                         QStringLiteral("16")};
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(Fenster::Monatstabellen), p);
        ASSERT_TRUE(a.beendet);
        EXPECT_TRUE(a.geschaetzt);
        EXPECT_EQ(a.ergebnis.twTage, 0);
        EXPECT_EQ(a.ergebnis.tagTwMinimum, 0);
        EXPECT_EQ(a.ergebnis.twMinimum, 20.0);
        EXPECT_EQ(a.ergebnis.twTagesMittel, 3456.0);
        // With no dry day, the estimated daily inflow also stands in for the inflow on the
        // minimum's day, which is 0.
        EXPECT_EQ(a.ergebnis.zulaufAmMinimumTag, 3456.0);
        // 20 − 16 = 4 l/s against the estimated 3456 m³.
        EXPECT_NEAR(a.ergebnis.fremdwasserProzent, 4.0 * 8640.0 / 3456.0, 1e-12);
        EXPECT_EQ(p.questions.first(), QStringLiteral("Kein TW-Tag vorhanden ! Wollen Sie Schätzwerte für\r\nden "
                                                      "minimalen TW-Zulauf/Tages-TW-Zulauf eingeben ?"));
        EXPECT_TRUE(p.questions.contains(QStringLiteral("Ohne geschätzten Zulauf kann kein Monatsschmutzwasser\r\n"
                                                        "berechnet werden. Wollen Sie doch einen Wert eingeben  ?")));
        EXPECT_EQ(p.messages.count(QStringLiteral("Falsche Eingabe !")), 1);
        EXPECT_FALSE(p.messages.contains(QStringLiteral("Übersicht des Vormonats konnte nicht gelesen werden !")));
        // The preset of the first estimate came from December.
        EXPECT_EQ(p.inputs.first(), QStringLiteral("Januar 2026:\r\nGeschätzter min. TW-Zulauf [l/s]  ?"));
    }
}

TEST(MonatAuswerten, FaultsOfTheMonthFile)
{
    // Each case writes its own month file, or none; a missing file and a file short of the last
    // day end unfinished, while bad or misplaced records are reported and the evaluation still
    // finishes.
    struct Case {
        const char* name;
        std::function<std::vector<DayRecord>(const MonatFixture&)> records;
        bool beendet;
        QString message;
    };
    const Case cases[] = {
        {"no file", nullptr, false,
         QStringLiteral("Monat_Auswerten : Monatsdatei localhost_@_ANL1_DATA_1_2026.zzz nicht gefunden !")},
        {"ends before the last day", [](const MonatFixture& f) { return std::vector<DayRecord>(f.tage.begin(), f.tage.end() - 1); },
         false, QStringLiteral("Monat_Auswerten : Monatsdaten sind nicht vollständig !")},
        {"more than 31 records",
         [](const MonatFixture& f) {
             // The first day twice makes 32 records.
             std::vector<DayRecord> v{f.tage[0]};
             v.insert(v.end(), f.tage.begin(), f.tage.end());
             return v;
         },
         false, QStringLiteral("Fehler in Monat_Auswerten !\r\nMehr als 31 Monatstage.")},
        {"a record of another month",
         [](const MonatFixture& f) {
             auto v = f.tage;
             // The fourth record, dated in December, is reported by its position, 4, and by its
             // own date.
             v[3].setDate(QDate(2025, 12, 4));
             return v;
         },
         true, QStringLiteral("Monat_Auswerten : Datensatz 4 vom 4.12.2025 passt nicht in den Monat 1/2026 !")},
        {"days out of order",
         [](const MonatFixture& f) {
             auto v = f.tage;
             // Swapping days 4 and 5 puts the record of the 4th in position 5, which is what the
             // message names.
             std::swap(v[3], v[4]);
             return v;
         },
         true, QStringLiteral("Monat_Auswerten : Datensatz 5 vom 4.1.2026 passt nicht in den Monat 1/2026 !")},
        {"not a number",
         [](const MonatFixture& f) {
             auto v = f.tage;
             // NaN and infinity both count as not a number: two values are skipped, and with no
             // other BSB effluent values the count is 0.
             v[2].setParam(AblBsb, std::nan(""));
             v[3].setParam(AblBsb, std::numeric_limits<double>::infinity());
             return v;
         },
         true, QStringLiteral("Monat_Auswerten : 2 Werte der Monatsdatei sind keine Zahl und wurden übergangen.")},
        {"a record after the month ends the reading",
         [](const MonatFixture& f) {
             auto v = f.tage;
             DayRecord next;
             next.setDate(QDate(2026, 2, 1));
             // A February record before day 31 ends the reading there, so the month reads
             // incomplete but still finishes.
             v.insert(v.begin() + 30, next);
             return v;
         },
         true, QStringLiteral("Monatsdaten für1/2026 nicht vollständig.")},
    };
    for (const Case& c : cases) {
        MonatFixture f;
        if (c.records)
            f.schreiben(c.records(f));
        ScriptedPrompt p; // a month without dry-weather days: No to the estimates
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
        EXPECT_EQ(a.beendet, c.beendet) << c.name;
        // Every case must mark the result faulty except the skipped numbers, where the message
        // alone is required.
        EXPECT_TRUE(a.fehler || c.message.contains(QStringLiteral("keine Zahl"))) << c.name;
        EXPECT_TRUE(p.messages.contains(c.message)) << c.name << "\n" << p.messages.join(QLatin1Char('\n')).toStdString();
        if (std::string(c.name) == "not a number")
            EXPECT_EQ(a.stat[AblBsb - 1].count, 0);
    }
}

TEST(MonatAuswerten, LogbookStartingMidMonthKeepsDaysOnTheirDates)
{
    MonatFixture f;
    vierTrockentage(f);
    f.trocken(20, 15, 2000);
    f.tag(20).setParam(AblBsb, 9.5);
    // The file holds days 15 … 31 only; each record still lands on its date, so index 19 is day 20
    // and day 1 stays missing.
    f.schreiben(std::vector<DayRecord>(f.tage.begin() + 14, f.tage.end()));
    ScriptedPrompt p;
    nachtUndJa(p);
    const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
    ASSERT_TRUE(a.beendet);
    EXPECT_TRUE(a.fehler);
    EXPECT_TRUE(p.messages.contains(QStringLiteral("Monatsdaten für1/2026 nicht vollständig.")));
    EXPECT_EQ(a.tageGelesen, 17);
    EXPECT_EQ(a.tage[19].param(AblBsb), 9.5);
    EXPECT_TRUE(isMissing(a.tage[0].param(AblBsb)));
    EXPECT_EQ(a.stat[AblBsb - 1].maxDay, 20);
    // Days 5, 6, 7 and 10 are not in the file, so day 20 with 15 l/s is the only dry day and the
    // weekday minimum.
    EXPECT_EQ(a.twTage, 1);
    EXPECT_EQ(a.minimumWochentag.tag, 20);
    EXPECT_TRUE(a.trockenwetter[19]);
}

TEST(MonatAuswerten, ProjectionOfTheTotalInflow)
{
    for (bool yes : {false, true}) {
        MonatFixture f;
        vierTrockentage(f);
        // Days 1 … 3 without a total inflow leave 28 measured days, so the sum is 24 × 5000 +
        // 11200 + 1100 and the projection scales it by 31 ÷ 28.
        for (int d : {1, 2, 3})
            f.tag(d).setParam(Zulauf3, kMissing);
        f.schreiben();
        ScriptedPrompt p;
        p.textAnswers = {QStringLiteral("16")};
        // The first yes/no answers the projection question and the second keeps the foreign-water
        // share.
        p.yesNoAnswers = {yes, true};
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
        const double sum = 24 * 5000.0 + 11200.0 + 1100.0;
        EXPECT_DOUBLE_EQ(a.ergebnis.summeZulauf3, yes ? sum * 31 / 28 : sum);
        EXPECT_EQ(p.questions.first(), QStringLiteral("Ihre Gesamtzulauf-Messungen sind nicht vollständig.\r\nSoll der "
                                                      "Wert auf die Anzahl der Monatstage hochgerechnet werden ?"));
    }
}

TEST(MonatAuswerten, PerformanceComparisonInputsBySetting)
{
    // BSB inflow: dry days 5 and 6 with 200 and 220, rain days 1 and 2 with 300 and 500.
    struct Case {
        int rg14;
        bool cb16;
        double mean;
        int count;
        double statMean;
        double statMax;
    };
    // RG14 0 or 1 averages the dry days, (200 + 220) ÷ 2 = 210, and RG14 2 all four values, (200 +
    // 220 + 300 + 500) ÷ 4 = 305; CB16 with RG14 0 also limits the parameter's own statistic to
    // dry days, giving mean 210 and maximum 220.
    const Case cases[] = {
        {0, false, 210.0, 2, 305.0, 500.0}, {1, false, 210.0, 2, 305.0, 500.0}, {2, false, 305.0, 4, 305.0, 500.0},
        {0, true, 210.0, 2, 210.0, 220.0},  {2, true, 305.0, 4, 305.0, 500.0},
    };
    for (const Case& c : cases) {
        MonatFixture f;
        vierTrockentage(f);
        f.tag(5).setParam(ZulBsb, 200);
        f.tag(6).setParam(ZulBsb, 220);
        f.tag(1).setParam(ZulBsb, 300);
        f.tag(2).setParam(ZulBsb, 500);
        f.limits->writeInteger(QStringLiteral("Monatsbericht"), QStringLiteral("RG14"), c.rg14);
        f.limits->writeBool(QStringLiteral("Monatsbericht"), QStringLiteral("CB16"), c.cb16);
        f.schreiben();
        ScriptedPrompt p;
        nachtUndJa(p);
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
        EXPECT_DOUBLE_EQ(a.ergebnis.vergleichMittel[0], c.mean) << c.rg14 << c.cb16;
        EXPECT_EQ(a.ergebnis.vergleichAnzahl[0], c.count) << c.rg14 << c.cb16;
        EXPECT_DOUBLE_EQ(a.ergebnis.param[ZulBsb - 1].mean, c.statMean) << c.rg14 << c.cb16;
        EXPECT_DOUBLE_EQ(a.ergebnis.param[ZulBsb - 1].maximum, c.statMax) << c.rg14 << c.cb16;
        // CSB inflow is configured without any value, the others not at all.
        EXPECT_EQ(p.messages.contains(QStringLiteral("Kein TW-Meßwert für CSB-Bio-Zulauf !")), c.rg14 == 0);
        EXPECT_TRUE(p.messages.contains(QStringLiteral("Nicht vorhanden : NH4-N-Zulauf !")));
    }
    // Dry weather if any, else the other days.
    MonatFixture f;
    vierTrockentage(f);
    f.tag(1).setParam(ZulBsb, 300);
    f.tag(2).setParam(ZulBsb, 500);
    f.limits->writeInteger(QStringLiteral("Monatsbericht"), QStringLiteral("RG14"), 1);
    f.schreiben();
    ScriptedPrompt p;
    nachtUndJa(p);
    const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
    // RG14 1 with no dry-day BSB inflow falls back to the rain days: (300 + 500) ÷ 2 = 400.
    EXPECT_DOUBLE_EQ(a.ergebnis.vergleichMittel[0], 400.0);
    EXPECT_EQ(a.ergebnis.vergleichAnzahl[0], 2);
}

TEST(MonatAuswerten, StoredResultShownOrRecomputed)
{
    MonatFixture f;
    vierTrockentage(f);
    f.schreiben();
    MonthResult alt;
    // These values differ from a fresh evaluation, a reserved byte included, so the byte
    // comparison shows the stored record comes back unchanged.
    alt.twTage = 9;
    alt.fremdwasserProzent = 12.5;
    alt.param[AblBsb - 1].mean = 7.0;
    alt.sb = {2, 2, 2, 2};
    alt.reserve593[3] = 0x5A;
    ASSERT_TRUE(monatsbericht::schreiben(1, 2026, alt));

    ScriptedPrompt zeigen;
    // Yes to showing the old overview: no input is asked and the counters come from the stored
    // record.
    zeigen.yesNoAnswers = {true};
    const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), zeigen);
    ASSERT_TRUE(a.beendet);
    EXPECT_TRUE(a.nurUebersicht);
    EXPECT_FALSE(a.neu);
    EXPECT_EQ(a.ergebnis.toBytes(), alt.toBytes());
    EXPECT_EQ(a.fremdwasserProzent, 12.5);
    EXPECT_EQ(a.twTage, 9);
    EXPECT_TRUE(a.trockenwetter[4]); // flags come from the month file
    EXPECT_TRUE(zeigen.inputs.isEmpty());
    EXPECT_EQ(zeigen.questions, QStringList{QStringLiteral("Ein alter Monatsbericht ist schon vorhanden.\r\n  Wollen Sie "
                                                           "die alte Übersicht anzeigen ?\r\nBei <Nein> wird der "
                                                           "Monatsbericht neu berechnet.")});

    ScriptedPrompt neu;
    // From the monthly tables the question is worded differently; No recomputes, yes keeps the
    // share, and 16 is the night inflow.
    neu.yesNoAnswers = {false, true};
    neu.textAnswers = {QStringLiteral("16")};
    const MonatsAuswertung b = Monat_Auswerten(f.eingaben(Fenster::Monatstabellen), neu);
    EXPECT_TRUE(b.neu);
    EXPECT_EQ(b.ergebnis.twTage, 4);
    EXPECT_EQ(neu.questions.first(),
              QStringLiteral("Ein Monatsbericht ist schon vorhanden.\r\nWollen Sie nur die Übersicht anzeigen ?"));

    // A stored file of the wrong size counts as none.
    QFile broken(monatsbericht::leistDatei(1, 2026));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Four bytes cannot be a stored record, so the evaluation recomputes after the read-failure
    // message.
    broken.write("kurz");
    broken.close();
    ScriptedPrompt kaputt;
    nachtUndJa(kaputt);
    const MonatsAuswertung c = Monat_Auswerten(f.eingaben(), kaputt);
    EXPECT_TRUE(c.neu);
    EXPECT_TRUE(kaputt.messages.contains(monatsbericht::leistDatei(1, 2026) + QStringLiteral(" konnte nicht gelesen werden !")));
}

TEST(MonatAuswerten, JunkInTheMonthlyReportSettings)
{
    MonatFixture f;
    vierTrockentage(f);
    // Every setting is junk: the readers fall back to Fremdwassertage 0, RG14 2 and CB16 false,
    // and the bad night inflow setting only brings a message.
    for (const char* key : {"Fremdwassertage", "RG14", "CB16", "Nachtzufluss"})
        f.limits->writeString(QStringLiteral("Monatsbericht"), QString::fromLatin1(key), QStringLiteral("%&/x"));
    f.schreiben();
    const MonatsEinstellungen e = MonatsEinstellungen::lesen(*f.limits);
    EXPECT_EQ(e.fremdwassertage, 0);
    EXPECT_EQ(e.rg14, 2);
    EXPECT_FALSE(e.cb16);
    ScriptedPrompt p;
    nachtUndJa(p);
    const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), p);
    EXPECT_TRUE(a.beendet);
    EXPECT_TRUE(p.messages.contains(QStringLiteral("Wert für Nachtzufluss in LIMITS.INI fehlerhaft !")));
    // Fremdwassertage 0 keeps the weekday minimum on Wednesday the 7th.
    EXPECT_EQ(a.minimumWochentag.tag, 7);
}

TEST(PumpeAuswerten, StatisticsOnlyAndAMissingDayIsNoFault)
{
    MonatFixture f;
    f.setzeAlle(AblBsb, 3);
    auto v = f.tage;
    // Removing day 10 leaves 30 records; the pump evaluation takes that without fault or prompt,
    // yet a file ending before the last day is refused.
    v.erase(v.begin() + 9);
    f.schreiben(v);
    ScriptedPrompt p;
    const MonatsAuswertung a = Pumpe_Auswerten(f.eingaben(), p);
    EXPECT_TRUE(a.beendet);
    EXPECT_FALSE(a.fehler);
    EXPECT_TRUE(p.log.isEmpty());
    EXPECT_EQ(a.stat[Wetter - 1].count, 30);
    EXPECT_EQ(a.stat[Wetter - 1].mean, 3.0); // the weather key gets its mean here
    EXPECT_EQ(a.stat[AblBsb - 1].count, 30);
    // No day is flagged as dry weather by the pump evaluation.
    EXPECT_EQ(a.trockenwetter, (std::array<bool, 31>{}));

    f.schreiben(std::vector<DayRecord>(f.tage.begin(), f.tage.end() - 1));
    ScriptedPrompt q;
    const MonatsAuswertung b = Pumpe_Auswerten(f.eingaben(), q);
    EXPECT_FALSE(b.beendet);
    EXPECT_EQ(q.messages, QStringList{QStringLiteral("Pumpe_Auswerten : Monatsdaten sind nicht vollständig !")});
}

// Minimum and maximum come from the month's values whatever their size: meter readings lie far
// above the empty record's 99999, and values below −99999 are possible in principle too.
TEST(PumpeAuswerten, MinimumAndMaximumOfLargeAndNegativeValues)
{
    struct Case {
        const char* name;
        double first, step; // day d holds first + (d − 1) × step
        double minimum, maximum;
        int minDay, maxDay;
    };
    const Case cases[] = {
        {"meter readings", 2000000.0, 150.0, 2000000.0, 2000000.0 + 30 * 150.0, 1, 31},
        {"falling readings", 1500000.0, -10.0, 1500000.0 - 300.0, 1500000.0, 31, 1},
        {"far below zero", -200000.0, -1.0, -200030.0, -200000.0, 31, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonatFixture f;
        // Day d gets first + (d − 1) × step; with step 150, day 31 is 2000000 + 4500.
        for (int d = 1; d <= 31; ++d)
            f.tag(d).setParam(Zulauf3, c.first + (d - 1) * c.step);
        f.schreiben();
        ScriptedPrompt p;
        // Both evaluations must give the same minimum, maximum and their days; the monthly one
        // meets a rain-only month and takes the prompt's default answer to the estimate question.
        for (const MonatsAuswertung& a : {Pumpe_Auswerten(f.eingaben(), p), Monat_Auswerten(f.eingaben(), p)}) {
            const ParamStat& s = a.stat[Zulauf3 - 1];
            EXPECT_EQ(s.count, 31);
            EXPECT_DOUBLE_EQ(s.minimum, c.minimum);
            EXPECT_DOUBLE_EQ(s.maximum, c.maximum);
            EXPECT_EQ(s.minDay, c.minDay);
            EXPECT_EQ(s.maxDay, c.maxDay);
        }
    }
}

// A caller without a user passes its decisions as values: nothing is asked through the prompt,
// each decision sees what it is about, and the projection follows its own input alone.
TEST(MonatAuswerten, DecisionsArePassedNotAsked)
{
    // 30 of 31 days with a total inflow: the sum as measured, then projected onto 31 days.
    struct Fall {
        const char* name;
        bool hochrechnen;
    };
    const Fall faelle[] = {{"kept as measured", false}, {"projected onto the month", true}};
    // gemessen carries the first case's sum into the second, so the cases must run in this order.
    double gemessen = 0.0;
    for (const Fall& c : faelle) {
        SCOPED_TRACE(c.name);
        MonatFixture f;
        vierTrockentage(f);
        // Day 20 without a total inflow leaves 30 of 31 days, so the projection multiplies by 31 ÷
        // 30.
        f.tag(20).setParam(Zulauf3, kMissing);
        f.schreiben();
        ScriptedPrompt p;
        QList<FremdwasserVorschlag> vorgeschlagen;
        // Starts empty and gets three callbacks; the assertions below require that nothing reaches
        // the prompt.
        MonatsEntscheidungen e;
        e.zulaufHochrechnen = [&] { return c.hochrechnen; };
        e.nachtzufluss = [] { return std::optional<double>(16.0); };
        e.fremdwasserBeibehalten = [&](const FremdwasserVorschlag& v) {
            vorgeschlagen.append(v);
            return true;
        };
        const MonatsAuswertung a = Monat_Auswerten(f.eingaben(), e, p);
        ASSERT_TRUE(a.beendet) << p.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(p.questions.isEmpty());
        EXPECT_TRUE(p.inputs.isEmpty());
        ASSERT_EQ(vorgeschlagen.size(), 1);
        // The proposal carries the weekday minimum's day 7, its 18 l/s and 2900 m³, and the share
        // (18 − 16) × 8640 ÷ 2900.
        EXPECT_EQ(vorgeschlagen[0].tag, 7);
        EXPECT_EQ(vorgeschlagen[0].minimum, 18.0);
        EXPECT_EQ(vorgeschlagen[0].zulauf, 2900.0);
        EXPECT_NEAR(vorgeschlagen[0].prozent, 2.0 * 8640.0 / 2900.0, 1e-12);
        if (!c.hochrechnen)
            gemessen = a.ergebnis.summeZulauf3;
        else
            EXPECT_NEAR(a.ergebnis.summeZulauf3, gemessen * 31.0 / 30.0, 1e-6);
    }
}
