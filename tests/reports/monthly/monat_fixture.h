#pragma once
// Small month files for the monthly evaluation: a plant with a handful of parameters whose roles
// are set in code, days written straight into a month file in a temporary working directory.
//
//   MonatFixture f;                         // January 2026, every day rain, inflow 5000 m³/d
//   f.trocken(5, 20.0, 3000.0);             // day 5 dry weather, Zulauf1 20 l/s, Zulauf3 3000
//   f.schreiben();                          // the month file
//   auto a = Monat_Auswerten(f.eingaben(), prompt);
#include "model/dayrecord.h"
#include "model/inifile.h"
#include "support/scripted_prompt.h"
#include "model/workdir.h"
#include "reports/monthly/monatsauswertung.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace monat_fixture {

// Parameter indices of the fixture plant.
enum : int {
    Wetter = 1,
    Zulauf1 = 2, // minimum inflow l/s
    Zulauf2 = 3, // maximum inflow l/s
    Zulauf3 = 4, // total inflow m³/d
    ZulBsb = 10,
    ZulCsb = 11,
    AblBsb = 20,
    AblCsb = 21,
    AblNh4 = 22,
    AblPges = 25,
    AblNges = 26,
    FraZulBsb = 30,
    AbbauBsb = 40,
};

class MonatFixture {
public:
    explicit MonatFixture(int month = 1, int year = 2026) : month(month), year(year)
    {
        EXPECT_TRUE(dir.isValid());
        WorkDir::set(dir.path());
        limits = std::make_unique<IniFile>(dir.filePath(QStringLiteral("LIMITS.INI")));
        rollen.fillAll(0);
        rollen.zulauf = {Zulauf1, Zulauf2, Zulauf3};
        rollen.mesZul[0] = ZulBsb;
        rollen.mesZul[1] = ZulCsb;
        rollen.mesAbl[0] = AblBsb;
        rollen.mesAbl[1] = AblCsb;
        rollen.mesAbl[2] = AblNh4;
        rollen.mesAbl[5] = AblPges;
        rollen.mesAbl[6] = AblNges;
        rollen.fraZul[0] = FraZulBsb;
        rollen.abbau[0] = AbbauBsb;
        rollen.deriveInflowList();
        const int n = QDate(year, month, 1).daysInMonth();
        for (int d = 1; d <= n; ++d) {
            DayRecord r;
            r.setDate(QDate(year, month, d));
            r.setParam(Wetter, 3);
            r.setParam(Zulauf1, 40);
            r.setParam(Zulauf3, 5000);
            tage.push_back(r);
        }
    }

    DayRecord& tag(int d) { return tage.at(d - 1); }
    void trocken(int d, double zulauf1, double zulauf3)
    {
        tag(d).setParam(Wetter, 1);
        tag(d).setParam(Zulauf1, zulauf1);
        tag(d).setParam(Zulauf3, zulauf3);
    }
    void setzeAlle(int param, double v)
    {
        for (DayRecord& r : tage)
            r.setParam(param, v);
    }

    // Writes the records as they stand (or the given ones) as the month file.
    void schreiben() { schreiben(tage); }
    void schreiben(const std::vector<DayRecord>& records)
    {
        QByteArray b;
        for (const DayRecord& r : records)
            b += r.toBytes();
        QFile f(datei());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    QString datei() const { return dir.filePath(QStringLiteral("localhost_@_ANL1_DATA_%1_%2.zzz").arg(month).arg(year)); }

    MonatsEingaben eingaben(Fenster fenster = Fenster::Monatsbericht) const
    {
        MonatsEingaben in;
        in.month = month;
        in.year = year;
        in.monatsdatei = datei();
        in.rollen = rollen;
        in.bsbLimit = 10.0;
        in.limits = limits.get();
        in.fenster = fenster;
        return in;
    }

    int month, year;
    QTemporaryDir dir;
    std::unique_ptr<IniFile> limits;
    RoleIndices rollen;
    std::vector<DayRecord> tage;
};

// Answers: night inflow "16", then every yes/no as given (default yes).
inline void nachtUndJa(ScriptedPrompt& p, const QString& nacht = QStringLiteral("16"))
{
    p.textAnswers = {nacht};
    p.defaultYes = true;
}

} // namespace monat_fixture
