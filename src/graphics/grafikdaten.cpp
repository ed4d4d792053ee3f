/*
 * Builds the day series a graphic draws. kurvenWaehlen picks the parameter indices and leereDaten
 * makes an all-missing period with names, units and scales. werteEintragen fills it from
 * back-to-back day records. laden fetches the month file, or the year's months joined and also
 * saved, through the server link, then calls werteEintragen.
 */
#include "graphics/grafikdaten.h"

#include "graphics/statistik.h"
#include "session/arbeitsstand.h"
#include "model/catalogue.h"
#include "model/dayrecord.h"
#include "model/helpers.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QHash>

#include <cmath>

namespace grafik {

QDate Daten::von() const
{
    return QDate(jahr, jahresModus() ? 1 : monat, 1);
}

QDate Daten::bis() const
{
    if (jahresModus())
        return QDate(jahr, 12, 31);
    return QDate(jahr, monat, helpers::daysInMonth(monat, jahr));
}

int Daten::tage() const
{
    // Counts both ends, e.g. February 2024 gives 29 and the year 2024 gives 366.
    return static_cast<int>(von().daysTo(bis())) + 1;
}

QString Daten::titel() const
{
    if (jahresModus())
        return QString::number(jahr);
    return QStringLiteral("%1 %2").arg(helpers::monthName(monat)).arg(jahr);
}

QList<int> kurvenWaehlen(const auswahl::GraphicSettings& settings, bool auswahlGrafik, int aktuellerParameter)
{
    QList<int> r;
    if (auswahlGrafik) {
        // Parameters with a graphic mode of 0 or more are taken in index order, stopping at seven.
        for (int i = 1; i <= DayRecord::kParameters && r.size() < kMaxKurven; ++i)
            if (settings[i].mode >= 0)
                r << i;
    } else if (aktuellerParameter >= 1 && aktuellerParameter <= DayRecord::kParameters) {
        r << aktuellerParameter;
    }
    return r;
}

Daten leereDaten(const ParameterCatalogue& catalogue, const auswahl::GraphicSettings& settings,
                 const QList<int>& kurven, int monat, int jahr)
{
    Daten d;
    d.monat = monat;
    d.jahr = jahr;
    const int n = d.tage();
    d.wetter.fill(0, n);
    for (int idx : kurven) {
        Kurve k;
        k.index = idx;
        if (catalogue.exists(idx)) {
            const ParameterDef& p = catalogue.byIndex(idx);
            k.name = p.name.trimmed();
            k.einheit = p.unit.trimmed();
            k.dezimalen = p.decimals;
        } else {
            k.name = QStringLiteral("Parameter %1").arg(idx);
        }
        // Scale settings exist only for indices within the selection's range; others keep the
        // default and are then clamped.
        if (idx >= 1 && idx <= auswahl::kIndices)
            k.skala = settings[idx];
        // Modes outside 0 … 2 (including −1) become 0.
        if (k.skala.mode < 0 || k.skala.mode > 2)
            k.skala.mode = 0;
        k.werte.fill(kMissing, n);
        d.kurven << k;
    }
    return d;
}

QStringList werteEintragen(Daten& d, const QByteArray& datei, const QDate& letzterDatentag)
{
    QStringList meldungen;
    const QDate von = d.von();
    const int n = d.tage();
    QHash<qint64, qsizetype> offsets; // day within the period -> record offset
    // A trailing piece shorter than one record is ignored. When a day occurs twice, the later
    // record replaces the earlier in the hash.
    for (qsizetype off = 0; off + DayRecord::kSize <= datei.size(); off += DayRecord::kSize) {
        DayRecord r;
        r.fromBytes(datei, off);
        const auto date = r.date();
        if (!date)
            continue;
        const qint64 k = von.daysTo(*date);
        if (k >= 0 && k < n)
            offsets.insert(k, off);
    }
    bool unvollstaendig = false;
    for (int k = 0; k < n; ++k) {
        const auto it = offsets.constFind(k);
        if (it == offsets.constEnd()) {
            // A lacking day up to the server's last day counts as incomplete data; later days are
            // simply not there yet.
            if (letzterDatentag.isValid() && von.addDays(k) <= letzterDatentag)
                unvollstaendig = true;
            continue;
        }
        DayRecord r;
        r.fromBytes(datei, *it);
        // The weather key comes from parameter 1 of the same record.
        d.wetter[k] = statistik::wetterschluessel(r.param(1));
        for (Kurve& c : d.kurven) {
            const double v = r.param(c.index);
            // Non-finite values are stored as missing.
            c.werte[k] = std::isfinite(v) ? v : kMissing;
        }
    }
    if (unvollstaendig)
        meldungen << QStringLiteral("Monatsdaten sind nicht vollständig !");
    return meldungen;
}

std::optional<Daten> laden(Arbeitsstand& s, const QList<int>& kurven, int monat, int jahr, QString& grund,
                           QStringList* hinweise)
{
    ServerLink& link = s.link();
    Daten d = leereDaten(s.katalog(), s.auswahl().graphic, kurven, monat, jahr);
    // A period that starts after the server's last day cannot be drawn at all.
    if (link.lastDay().isValid() && d.von() > link.lastDay()) {
        grund = QStringLiteral("Für dieses Auswahl-Datum ist keine grafische Darstellung möglich !");
        return std::nullopt;
    }
    QByteArray inhalt;
    if (!d.jahresModus()) {
        if (link.Monat_Holen(monat, jahr) < 0) {
            grund = QStringLiteral("Netzwerkfehler beim Lesen der Monatsdaten : ") + link.monthFileName(monat, jahr);
            return std::nullopt;
        }
        QFile f(ServerLink::localPath(link.monthFileName(monat, jahr)));
        if (!f.open(QIODevice::ReadOnly)) {
            grund = QStringLiteral("Monatsdaten nicht gefunden !");
            return std::nullopt;
        }
        inhalt = f.readAll();
    } else {
        // The year joined in month order, up to the first month the server has no file for.
        for (int m = 1; m <= 12; ++m) {
            // The months after the server's last day are not fetched.
            if (link.lastDay().isValid() && QDate(jahr, m, 1) > link.lastDay())
                break;
            if (link.Monat_Holen(m, jahr) < 0) {
                grund = QStringLiteral("Netzwerkfehler beim Lesen der Monatsdaten : ") + link.monthFileName(m, jahr);
                return std::nullopt;
            }
            QFile f(ServerLink::localPath(link.monthFileName(m, jahr)));
            // The first month without a local file ends the year; later months stay missing.
            if (!f.open(QIODevice::ReadOnly))
                break;
            inhalt += f.readAll();
        }
        const QString ziel = ServerLink::localPath(QStringLiteral("DATA_%1.zzz").arg(jahr));
        QFile out(ziel);
        // The joined year is kept as DATA_{year}.zzz in the working directory.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(inhalt);
        // An empty join means no month could be read.
        if (inhalt.isEmpty()) {
            grund = QStringLiteral("Monatsdaten nicht gefunden !");
            return std::nullopt;
        }
    }
    const QStringList m = werteEintragen(d, inhalt, link.lastDay());
    if (hinweise)
        *hinweise << m;
    return d;
}

} // namespace grafik
