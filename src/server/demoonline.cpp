// The demonstration plant's online source: Musterstadt's process control system writes its
// 15-minute readings into a drop folder. The demo lays out the folder, the mapping of a dozen
// measuring points and, beside the folder, an example file of the month up to today 6:00 for the
// user to drop in. Its readings are plausible for the plant; on the days the demo already holds
// typed values those stay (the import log names them), while the weekends (the lab does not
// measure oxygen, sludge and effluent pH then), the values nobody wrote down and today get the
// readings' day values.
#include "model/cp1252.h"
#include "model/inifile.h"
#include "server/demo.h"
#include "server/demo_rng.h"
#include "server/settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <numbers>

namespace server {

namespace {

const char* const kZuordnung =
    "# Messstellen des Prozessleitsystems und die Parameter, die aus ihnen gebildet werden.\r\n"
    "# Parameter: Nummer oder Name aus dem Katalog der Anlage. Bildung: Mittel, Summe, Minimum,\r\n"
    "# Maximum, letzter Wert, Anzahl über Schwelle. Faktor (Standard 1) wird auf den Tageswert\r\n"
    "# angewandt; Schwelle nur für Anzahl über Schwelle.\r\n"
    "Messstelle;Parameter;Bildung;Faktor;Schwelle\r\n"
    "Q_ZULAUF;Zulauf minimal;Minimum\r\n"
    "Q_ZULAUF;Zulauf maximal;Maximum\r\n"
    "PH_ZULAUF;pH-Wert Zulauf;Mittel\r\n"
    "LF_ZULAUF;11;Mittel\r\n"
    "T_ZULAUF_BIO;5;Mittel\r\n"
    "O2_BB1;20;Mittel\r\n"
    "O2_BB2;21;Mittel\r\n"
    "TS_BB;22;Mittel\r\n"
    "PH_ABLAUF;14;Mittel\r\n"
    "T_ABLAUF;15;Mittel\r\n"
    "REGEN;2;Summe\r\n"
    "T_LUFT;3;Mittel\r\n"
    "T_FAULTURM;90;Mittel\r\n"
    "GEBLAESE_KW;100;Anzahl über Schwelle;0,25;5\r\n";

const char* const kMessstellen[] = {"Q_ZULAUF", "PH_ZULAUF", "LF_ZULAUF", "T_ZULAUF_BIO", "O2_BB1",    "O2_BB2",
                                    "TS_BB",    "PH_ABLAUF", "T_ABLAUF",  "REGEN",        "T_LUFT", "T_FAULTURM",
                                    "GEBLAESE_KW"};

QString zahl(double v, int stellen) { return QString::number(v, 'f', stellen).replace(QLatin1Char('.'), QLatin1Char(',')); }

// The readings of one quarter hour; `regen` carries a shower on into the next ones.
QString zeile(Rng& rng, const QDateTime& t, double& regen)
{
    const double h = t.time().hour() + t.time().minute() / 60.0;
    const double season = std::sin(2.0 * std::numbers::pi * (t.date().dayOfYear() - 110) / 365.25);
    const double tag = std::sin(2.0 * std::numbers::pi * (h - 8) / 24.0); // peak in the early afternoon
    if (regen > 0)
        regen = rng.chance(0.9) ? std::max(0.0, regen + rng.normal(0, 0.1)) : 0;
    else if (rng.chance(0.004))
        regen = rng.uniform() * 1.2;
    const double q = std::max(15.0, 68 + 30 * tag + 40 * regen + rng.normal(0, 4));
    const double wasser = 12.5 + 6.0 * season;
    QStringList f;
    f << t.toString(QStringLiteral("dd.MM.yyyy HH:mm")) << zahl(q, 1) << zahl(7.6 + 0.08 * tag + rng.normal(0, 0.05), 2)
      << zahl(1150 - 60 * regen + rng.normal(0, 25), 0) << zahl(wasser + 0.3 * tag + rng.normal(0, 0.1), 1)
      << zahl(std::max(0.2, 1.8 - 0.4 * tag + rng.normal(0, 0.2)), 2)
      << zahl(std::max(0.2, 1.9 - 0.4 * tag + rng.normal(0, 0.2)), 2) << zahl(3.4 + rng.normal(0, 0.05), 2)
      << zahl(7.2 + rng.normal(0, 0.04), 2) << zahl(wasser - 0.4 + 0.2 * tag + rng.normal(0, 0.1), 1)
      << zahl(regen, 1) << zahl(5 + 8 * season + 4 * tag + rng.normal(0, 0.5), 1) << zahl(37.2 + rng.normal(0, 0.1), 1)
      << zahl(h >= 2 && h < 5 ? 0.4 : 28 + 6 * tag + rng.normal(0, 1.5), 1);
    return f.join(QLatin1Char(';'));
}

bool schreibe(const QString& path, const QByteArray& content)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.commit();
}

} // namespace

QString demoOnlineBeispiel(const QString& dataDir, const QDate& today)
{
    return QDir(dataDir).filePath(
        QStringLiteral("online/Musterstadt/Beispiel/ONDAX_%1.csv").arg(today.toString(QStringLiteral("yyyy-MM-dd"))));
}

void installDemoOnline(const QString& dataDir, const QDate& today)
{
    const QDir dir(dataDir);
    QDir().mkpath(dir.filePath(QStringLiteral("online/Musterstadt/ONDAX")));
    QDir().mkpath(dir.filePath(QStringLiteral("online/Musterstadt/Beispiel")));
    schreibe(dir.filePath(QStringLiteral("online/Musterstadt/ondax-zuordnung.csv")), cp1252::encode(QString::fromUtf8(kZuordnung)));

    QString out = QStringLiteral("Zeitstempel");
    for (const char* m : kMessstellen)
        out += QLatin1Char(';') + QLatin1String(m);
    out += QStringLiteral("\r\n");
    Rng rng(0x4F4E444158ull);
    double regen = 0;
    const QDateTime ende(today, QTime(6, 0));
    for (QDateTime t(today.addDays(-30), QTime(0, 0)); t <= ende; t = t.addSecs(15 * 60))
        out += zeile(rng, t, regen) + QStringLiteral("\r\n");
    schreibe(demoOnlineBeispiel(dataDir, today), cp1252::encode(out));

    IniFile ini(ServerSettings::iniFile(dataDir));
    ini.setAutoSave(false);
    const QString sec = QStringLiteral("Online Anlage1 ONDAX");
    if (ini.hasSection(sec))
        return;
    ini.writeString(sec, QStringLiteral("Ordner"), QStringLiteral("online/Musterstadt/ONDAX"));
    ini.writeString(sec, QStringLiteral("Zuordnung"), QStringLiteral("online/Musterstadt/ondax-zuordnung.csv"));
    ini.writeString(sec, QStringLiteral("Format"), QStringLiteral("auto"));
    ini.writeString(sec, QStringLiteral("Dezimalzeichen"), QStringLiteral("Komma"));
    ini.writeString(sec, QStringLiteral("Zeichensatz"), QStringLiteral("auto"));
    ini.writeString(sec, QStringLiteral("Tagesbeginn"), QStringLiteral("0:00"));
    ini.writeString(sec, QStringLiteral("Ruhezeit"), QStringLiteral("500"));
    ini.save();
}

} // namespace server
