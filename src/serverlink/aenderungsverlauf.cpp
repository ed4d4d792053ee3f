// Fetching the change history of a day from the data server. The reply is text, one change a
// line: "Nr;Zeit;Tag;Index;Alt;Neu;Benutzer;Adresse;Vorgang" with the time in seconds since the
// epoch (UTC), values with a decimal point and empty when missing. A long history comes in
// several replies, each of whole writes; "MEHR" in Name asks for the next one after the last
// number received.
#include "model/cp1252.h"
#include "model/meldungen.h"
#include "serverlink/serverlink.h"

#include <QTimeZone>
#include <cmath>

namespace {

bool readValue(const QString& text, double& out)
{
    if (text.isEmpty()) {
        out = kMissing;
        return true;
    }
    bool ok = false;
    out = text.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

bool ServerLink::verlaufLesen(const QByteArray& payload, std::vector<VerlaufEintrag>& out)
{
    for (const QString& line : cp1252::decode(payload).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() != 9)
            return false;
        VerlaufEintrag e;
        bool okNr = false, okTime = false, okIndex = false;
        e.nummer = f[0].toLongLong(&okNr);
        const qint64 secs = f[1].toLongLong(&okTime);
        e.zeit = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
        e.tag = wire::parseDate(f[2]);
        e.index = f[3].toInt(&okIndex);
        if (!okNr || !okTime || !okIndex || !e.tag.isValid() || e.index < 1 || e.index > DayRecord::kValues
            || !readValue(f[4], e.alt) || !readValue(f[5], e.neu))
            return false;
        e.benutzer = f[6];
        e.adresse = f[7];
        e.vorgang = f[8];
        out.push_back(std::move(e));
    }
    return true;
}

ServerLink::Verlauf ServerLink::Verlauf_Holen(const QDate& day, int index)
{
    Verlauf v;
    qint64 after = 0;
    // A day changed every minute for a year would still take fewer pages.
    for (int page = 0; page < 1000; ++page) {
        const QString query = QStringLiteral("%1;%2;%3")
                                  .arg(wire::formatDate(day), index > 0 ? QString::number(index) : QString())
                                  .arg(after);
        const Antwort a = anfrage(req::kHistory, m_plant, day, {}, query);
        if (!a.gesendet || (a.fehlgeschlagen && !a.abgelehnt)) {
            v.status = VerlaufStatus::Fehler;
            v.grund = QStringLiteral("Netzwerkfehler ! Der Änderungsverlauf konnte nicht gelesen werden.");
            return v;
        }
        if (a.abgelehnt) {
            // A server without history answers the code it does not know like any unknown one.
            const bool unknown = a.name.isEmpty() || a.name.startsWith(QLatin1String("Unbekannter Befehl"));
            v.status = unknown ? VerlaufStatus::NichtGefuehrt : VerlaufStatus::Fehler;
            v.grund = unknown ? QStringLiteral("Der Server führt keinen Änderungsverlauf.")
                              : QStringLiteral("Der Server lehnt die Anfrage ab: %1").arg(a.name);
            v.eintraege.clear();
            return v;
        }
        const size_t before = v.eintraege.size();
        if (!verlaufLesen(a.daten, v.eintraege)) {
            MeldungFehler(QStringLiteral("Änderungsverlauf fehlerhaft !"));
            v.status = VerlaufStatus::Fehler;
            v.grund = QStringLiteral("Der Änderungsverlauf des Servers ist fehlerhaft.");
            v.eintraege.clear();
            return v;
        }
        if (a.name != QLatin1String("MEHR")) {
            v.status = VerlaufStatus::Ok;
            return v;
        }
        // A continuation that brings nothing new would ask forever.
        if (v.eintraege.size() == before || v.eintraege.back().nummer <= after)
            break;
        after = v.eintraege.back().nummer;
    }
    v.status = VerlaufStatus::Fehler;
    v.grund = QStringLiteral("Der Änderungsverlauf des Servers ist fehlerhaft.");
    v.eintraege.clear();
    return v;
}
