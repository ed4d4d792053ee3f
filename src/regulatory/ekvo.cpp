#include "regulatory/ekvo.h"

#include "model/catalogue.h"
#include "model/cp1252.h"

#include <QtEndian>

namespace ekvo {

namespace {
const QString kFehlt = QStringLiteral("$n");

bool zulaufAblauf(int n) { return (n >= 1 && n <= 12) || (n >= 13 && n <= 24); }
bool betrieb(int n) { return n >= 49 && n <= 54; }
bool zusatz(int n) { return n >= 61 && n <= 65; }
bool abfall(int n) { return n >= 71 && n <= 82; }

QString* feldVon(EkvoZeile& z, Feld f)
{
    switch (f) {
    case Label: return &z.label;
    case Index1: return &z.index1;
    case Wahl: return &z.wahl;
    case Index2: return &z.index2;
    case Index3: return &z.index3;
    }
    return nullptr;
}
} // namespace

bool feldVorhanden(int n, Feld f)
{
    switch (f) {
    case Label:
    case Index1: return zulaufAblauf(n) || betrieb(n) || zusatz(n) || abfall(n);
    case Wahl: return zulaufAblauf(n) || abfall(n);
    case Index2: return zulaufAblauf(n) || zusatz(n) || abfall(n);
    case Index3: return abfall(n);
    }
    return false;
}

QString gruppe(int n)
{
    if (n >= 1 && n <= 12)
        return QStringLiteral("Zulauf");
    if (n >= 13 && n <= 24)
        return QStringLiteral("Ablauf");
    if (betrieb(n))
        return QStringLiteral("Betrieb / Verbrauch");
    if (zusatz(n))
        return QStringLiteral("Zusatzstoffe");
    if (abfall(n))
        return QStringLiteral("Abfälle");
    return QString();
}

QStringList auswahl(int n)
{
    if (zulaufAblauf(n))
        return {QStringLiteral("DIN"), QStringLiteral("v.V."), QStringLiteral("Moni.")};
    if (abfall(n))
        return {QStringLiteral("1.0 Deponie"),          QStringLiteral("2.0 Verbrennung"),
                QStringLiteral("3.0 Landwirtschaft"),   QStringLiteral("3.1 Kompostierung"),
                QStringLiteral("3.2 Garten/Landschaftsbau"), QStringLiteral("3.3 Rekultivierung"),
                QStringLiteral("3.4 Erdwerke"),         QStringLiteral("4.0 Wasserpfad"),
                QStringLiteral("4.1 Schlammpfad"),      QStringLiteral("5.0 Sonstiges")};
    return {};
}

EkvoKonfiguration voreinstellung()
{
    EkvoKonfiguration k;
    const QStringList analysen = {QStringLiteral("BSB5"), QStringLiteral("CSB"), QStringLiteral("NH4-N"),
                                  QStringLiteral("N-Ges"), QStringLiteral("P-Ges"), QStringLiteral("TKN"),
                                  QStringLiteral("AOX"), QStringLiteral("Hg"), QStringLiteral("Cd")};
    for (int i = 0; i < analysen.size(); ++i) {
        k.zeile(1 + i).label = analysen[i];
        k.zeile(13 + i).label = analysen[i];
    }
    for (int n = 1; n <= 24; ++n)
        k.zeile(n).wahl = QStringLiteral("DIN");
    const QStringList betriebe = {QStringLiteral("Stromverbrauch incl. Heizung"), QStringLiteral("davon Strom aus Eigenerzeugung"),
                                  QStringLiteral("Heizölverbrauch"), QStringLiteral("Erdgasverbrauch"),
                                  QStringLiteral("Klärgasanfall"), QStringLiteral("Klärgasverbrauch")};
    for (int i = 0; i < betriebe.size(); ++i)
        k.zeile(49 + i).label = betriebe[i];
    const QStringList zusaetze = {QStringLiteral("Kalk"), QStringLiteral("Eisen, Aluminium"),
                                  QStringLiteral("sonst. anorgan. Stoffe"), QStringLiteral("organische Stoffe")};
    for (int i = 0; i < zusaetze.size(); ++i)
        k.zeile(61 + i).label = zusaetze[i];
    const QStringList abfaelle = {QStringLiteral("Rechengut nass"), QStringLiteral("Rechengut gepresst"),
                                  QStringLiteral("Sandfanggut"), QStringLiteral("Klärschlamm"), QStringLiteral("Altöl"),
                                  QStringLiteral("Annahme Klärschlamm v. anderen Anlagen"),
                                  QStringLiteral("Annahme Fäkalschlamm"), QStringLiteral("Annahme Sickerwasser"),
                                  QStringLiteral("Annahme Rückstände aus Kanalreingung"),
                                  QStringLiteral("Annahme Fettabscheiderückstände"),
                                  QStringLiteral("Annahme Reststoffe aus Nahrungsmittelind."),
                                  QStringLiteral("Annahme Reststoffe aus anderen Bereichen")};
    for (int i = 0; i < abfaelle.size(); ++i) {
        k.zeile(71 + i).label = abfaelle[i];
        k.zeile(71 + i).wahl = QStringLiteral("1.0 Deponie");
    }
    for (int n = 1; n <= 100; ++n)
        for (Feld f : {Label, Index1, Wahl, Index2, Index3})
            if (!feldVorhanden(n, f))
                *feldVon(k.zeile(n), f) = f == Index1 || f == Index2 || f == Index3 ? QStringLiteral("0") : QString();
    return k;
}

bool lesen(const QByteArray& data, EkvoKonfiguration& k)
{
    if (data.isEmpty() || static_cast<uint8_t>(data[0]) != 0x0E)
        return false;
    EkvoKonfiguration neu = k;
    qsizetype pos = 1;
    for (int f = 0; f < 5; ++f) {
        for (int n = 1; n <= 100; ++n) {
            if (pos >= data.size())
                return false;
            const uint8_t art = static_cast<uint8_t>(data[pos++]);
            qint64 len = 0;
            if (art == 0x06) {
                if (pos >= data.size())
                    return false;
                len = static_cast<uint8_t>(data[pos++]);
            } else if (art == 0x0C) {
                if (pos + 4 > data.size())
                    return false;
                len = qFromLittleEndian<quint32>(data.constData() + pos);
                pos += 4;
            } else {
                return false;
            }
            if (len > data.size() - pos)
                return false;
            QString text = cp1252::decode(data.constData() + pos, len);
            pos += len;
            const Feld feld = static_cast<Feld>(f);
            if (!feldVorhanden(n, feld))
                continue;
            if ((feld == Index2 || feld == Index3) && text == kFehlt)
                text = QStringLiteral("0");
            *feldVon(neu.zeile(n), feld) = text;
        }
    }
    if (pos >= data.size() || data[pos] != 0x00)
        return false;
    k = neu;
    return true;
}

QByteArray schreiben(const EkvoKonfiguration& k)
{
    QByteArray out;
    out.append(char(0x0E));
    EkvoKonfiguration kopie = k;
    for (int f = 0; f < 5; ++f) {
        for (int n = 1; n <= 100; ++n) {
            const Feld feld = static_cast<Feld>(f);
            const QByteArray text = feldVorhanden(n, feld) ? cp1252::encode(*feldVon(kopie.zeile(n), feld)) : QByteArray("$n");
            if (text.size() < 256) {
                out.append(char(0x06));
                out.append(char(text.size()));
            } else {
                out.append(char(0x0C));
                char len[4];
                qToLittleEndian<quint32>(static_cast<quint32>(text.size()), len);
                out.append(len, 4);
            }
            out.append(text);
        }
    }
    out.append(char(0x00));
    return out;
}

int parameter(const QString& feld)
{
    bool ok = false;
    const int n = feld.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 249 ? n : 0;
}

namespace {
// A whole number above 0 that the catalogue does not know.
bool unbekannt(const QString& feld, const ParameterCatalogue& cat)
{
    bool ok = false;
    const int n = feld.trimmed().toInt(&ok);
    return ok && n > 0 && (n > ParameterCatalogue::kMaxIndex || !cat.exists(n));
}
QString fehlGruppe(int n)
{
    if (n <= 48)
        return QStringLiteral("Zulauf / Ablauf ");
    if (n <= 70)
        return QStringLiteral("Betrieb / Verbr. ");
    return QStringLiteral("Abfäl. / Behandl. ");
}
} // namespace

QStringList fehlendeIndizes(const EkvoKonfiguration& k, const ParameterCatalogue& cat)
{
    QStringList out;
    for (int n = 1; n <= 100; ++n)
        if (feldVorhanden(n, Index1) && unbekannt(k.zeile(n).index1, cat))
            out << QStringLiteral("%1, Index : %2").arg(fehlGruppe(n), k.zeile(n).index1.trimmed());
    return out;
}

std::optional<QString> speichernPruefen(EkvoKonfiguration& k, const ParameterCatalogue& cat, bool aufNull)
{
    EkvoKonfiguration neu = k;
    const bool fehlen = !fehlendeIndizes(k, cat).isEmpty();
    for (int n = 1; n <= 100; ++n) {
        EkvoZeile& z = neu.zeile(n);
        if (!feldVorhanden(n, Index1))
            continue;
        if (fehlen && aufNull && unbekannt(z.index1, cat))
            z.index1 = QStringLiteral("0");
        bool ok = false;
        const int i = z.index1.trimmed().toInt(&ok);
        if (ok && i >= 181 && i <= 189)
            return QStringLiteral("Indizes %1..%2 sind reserviert !").arg(181).arg(189);
    }
    k = neu;
    return std::nullopt;
}

} // namespace ekvo

#include "model/prompt.h"
#include "serverlink/serverlink.h"

#include <QFile>
#include <QSaveFile>

namespace ekvo {

Dateiergebnis holen(ServerLink& link)
{
    return link.DateiHolen(QString::fromLatin1(kDatei));
}

Dateiergebnis senden(ServerLink& link)
{
    return link.ArbeitsdateiSenden(QString::fromLatin1(kDatei));
}

std::optional<EkvoKonfiguration> laden(const QString& path, Prompt& prompt, bool* vorhanden)
{
    EkvoKonfiguration k = voreinstellung();
    QFile f(path);
    if (vorhanden)
        *vorhanden = f.exists();
    if (!f.exists())
        return k;
    if (!f.open(QIODevice::ReadOnly) || !lesen(f.readAll(), k)) {
        prompt.message(QStringLiteral("Fehler beim Laden der EKVO-Konfigurationsdatei !"), QString(), Prompt::Icon::Warning);
        return std::nullopt;
    }
    return k;
}

bool speichern(const EkvoKonfiguration& k, const QString& path, Prompt& prompt)
{
    QSaveFile f(path);
    const QByteArray b = schreiben(k);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
        prompt.message(QStringLiteral("Kann Einstellungen nicht in >%1< speichern !").arg(path), QString(),
                       Prompt::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace ekvo
