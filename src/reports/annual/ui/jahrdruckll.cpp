/*
 * A modal dialog that prints the annual overview through the report engine and opens its designer.
 * Each time it is shown, it fetches the year's statistics, reads the column list and counts the
 * pages, and it disables printing when either is missing. Printing and adjusting both open a job
 * and define the variables plus one sample table row. Printing then selects a project, prints one
 * field row per column and shows the preview. Adjusting makes sure a per-year project copy exists,
 * opens the designer and records the project in the TAROLOG settings when the file changed.
 */
#include "reports/annual/ui/jahrdruckll.h"

#include "session/arbeitsstand.h"
#include "model/meldungen.h"
#include "model/prompt.h"
#include "model/settings.h"
#include "output/reportengine.h"
#include "output/ui/reportwindow.h"
#include "reports/annual/jahresseite.h"
#include "serverlink/serverlink.h"

#include "model/inifile.h"
#include "model/workdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
const QString kProjekt = QStringLiteral("Jahresüberblick.lst");
const QString kSektion = QStringLiteral("Jahresüberblick");
const QString kSchluessel = QStringLiteral("Projekt");

// What the designer leaves behind: a save changes the content or at least the time stamp.
std::pair<QByteArray, QDateTime> stand(const QString& pfad)
{
    QFile f(pfad);
    // A file that cannot be opened gives an empty pair, so a project missing before the designer
    // compares unequal to a saved one afterwards.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return {f.readAll(), QFileInfo(pfad).lastModified()};
}
} // namespace

QString TFo_JahrDruckLL::druckProjekt() const
{
    IniFile& ini = m_stand.tarologIni();
    // Reloaded so that an entry written by anpassen is seen; a stored project whose file no longer
    // exists falls back to the general project.
    ini.reload();
    const QString zuletzt = ini.readString(kSektion, kSchluessel).trimmed();
    if (!zuletzt.isEmpty() && QFileInfo(LlEngine::projectPath(zuletzt)).isFile())
        return zuletzt;
    return kProjekt;
}

TFo_JahrDruckLL::TFo_JahrDruckLL(Arbeitsstand& stand, ReportEngine& engine, QWidget* parent)
    : QDialog(parent), m_stand(stand), m_engine(engine)
{
    setObjectName(QStringLiteral("Fo_JahrDruckLL"));
    setWindowTitle(QStringLiteral("Jahresübersicht drucken"));
    setModal(true);
    auto* row = new QHBoxLayout(this);
    btDrucken = new QPushButton(QStringLiteral("Drucken"), this);
    btDrucken->setObjectName(QStringLiteral("btDrucken"));
    btAnpassen = new QPushButton(QStringLiteral("Anpassen"), this);
    btAnpassen->setObjectName(QStringLiteral("btAnpassen"));
    auto* zurueck = new QPushButton(QStringLiteral("Zurück"), this);
    row->addWidget(btDrucken);
    row->addWidget(btAnpassen);
    row->addWidget(zurueck);
    connect(btDrucken, &QPushButton::clicked, this, &TFo_JahrDruckLL::drucken);
    connect(btAnpassen, &QPushButton::clicked, this, &TFo_JahrDruckLL::anpassen);
    connect(zurueck, &QPushButton::clicked, this, &QDialog::reject);
    // Room for the title and the three buttons side by side.
    resize(sizeHint().expandedTo(QSize(fontMetrics().horizontalAdvance(windowTitle()) + 160, 80)));
    keineStandardknoepfe(this); // Enter starts nothing here
}

void TFo_JahrDruckLL::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Loading on every show refreshes the statistics, columns and page count each time the dialog
    // opens.
    laden();
}

void TFo_JahrDruckLL::laden()
{
    try {
        btDrucken->setEnabled(true);
        // Cleared first so that a failed fetch leaves no earlier statistic behind.
        m_statistik.reset();
        ServerLink& link = m_stand.link();
        if (const Ergebnis<YearStatistics> e = link.jahresstatistikHolen(m_jahr); e.ok)
            m_statistik = e.wert;
        if (!m_statistik) {
            m_stand.prompt().message(QStringLiteral("Jahres-Statistik ist noch nicht vorhanden !"));
            btDrucken->setEnabled(false);
        }
        // A failed read also disables printing; its messages have already gone through the prompt.
        if (!jparm::lesen(ServerLink::localPath(jparm::kDateiname), m_spalten, m_stand.prompt()))
            btDrucken->setEnabled(false);
        // The page count uses the print columns per page, so 20 columns at 13 gives 2; it feeds
        // Seitenzahl and Text1.
        m_seitenzahl = jahresbericht::seitenzahl(static_cast<int>(m_spalten.size()),
                                                 JahresFormat::lesen(m_stand.tarologIni()).druckspalten);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! TFo_JahrDruckLL.FormShow"));
    }
}

QList<std::pair<QString, QString>> TFo_JahrDruckLL::variablen() const
{
    const TarologSettings& t = m_stand.einstellungen();
    const ServerSettings& s = m_stand.serverEinstellungen();
    const PlantValues& p = m_stand.anlagenwerte();
    const JahresKopf kopf = JahresKopf::aus(m_stand);
    const QString ort = t.anlage.ort;
    const auto zeile = [&](const QString& name, const QString& rolle) {
        return QStringLiteral("%1, den ___________, %2  - %3 : ______________________").arg(ort, name, rolle);
    };
    const QString buergermeister = s.buergermeisterText();
    // The annual dirty water of the year's record, when there is one.
    const QString sw = m_statistik ? QStringLiteral("Jahresschmutzwasser %1 m³").arg(jahresbericht::zahl(m_statistik->slot(183).sum, 0))
                                   : QStringLiteral("Jahresschmutzwasser: noch nicht gespeichert");
    return {
        {QStringLiteral("Zeitraum"), QString::number(m_jahr)},
        {QStringLiteral("Seitenzahl"), QString::number(m_seitenzahl)},
        {QStringLiteral("Betreiber_Gemeinde"), t.anlage.gemeinde},
        {QStringLiteral("Betreiber_Strasse"), t.anlage.adresse},
        {QStringLiteral("Betreiber_PLZ"), t.anlage.plz},
        {QStringLiteral("Betreiber_Ort"), ort},
        {QStringLiteral("Betreiber_Tel"), t.anlage.tel},
        {QStringLiteral("Betreiber_Fax"), t.anlage.fax},
        {QStringLiteral("Betreiber_Klärwerk"), kopf.anlagenzeile},
        {QStringLiteral("Anlage_Einwohner_Aktuell"), QStringLiteral("Angeschlossene Einwohner ca. %1").arg(p.einwohner)},
        {QStringLiteral("Anlage_Einwohner_Vorjahr"), QStringLiteral("Ausbaugröße %1 EW").arg(p.ausbaugroesse)},
        {QStringLiteral("Anlage_Abgabenummer"), QStringLiteral("Abgabe-Nr. %1").arg(p.abgabenummer)},
        {QStringLiteral("Jahresschmutzwasser_Aktuell"), sw},
        {QStringLiteral("Text1"),
         QStringLiteral("Die Unterzeichner bestätigen die Kenntnisnahme der maschinell erstellten Protokolle bis Seite %1.")
             .arg(m_seitenzahl)},
        {QStringLiteral("Text2"), zeile(s.betriebsleiter, QStringLiteral("Betriebsleiter"))},
        {QStringLiteral("Text3"), zeile(s.gewaesserschutz, QStringLiteral("Gewässerschutzbeauftragter"))},
        {QStringLiteral("Text4"), buergermeister.isEmpty() ? zeile(s.dienstvorgesetzter, QStringLiteral("Dienstvorgesetzter"))
                                                           : zeile(buergermeister, QStringLiteral("Bürgermeister"))},
    };
}

void TFo_JahrDruckLL::defineVariables(int job)
{
    // The variables come first, then the field definitions; the sample row lets the designer see
    // the four table fields.
    m_engine.LlDefineVariableStart(job);
    for (const auto& [name, text] : variablen())
        m_engine.LlDefineVariableA(job, name, text);
    m_engine.LlDefineFieldStart(job);
    // Sample row so the designer knows the table fields.
    AnnualColumnDef probe;
    probe.heading1 = QStringLiteral("Zulauf");
    probe.kind = QStringLiteral("Sum");
    probe.index = 1;
    defineRow(job, probe);
}

void TFo_JahrDruckLL::defineRow(int job, const AnnualColumnDef& c)
{
    // The headings are joined and their whitespace simplified, so "Zulauf", "" and "" give
    // "Zulauf".
    const QString name = QStringList{c.heading1, c.heading2, c.heading3}.join(QLatin1Char(' ')).simplified();
    QString wert;
    // Without a statistic, the year value stays empty.
    if (m_statistik) {
        const ParamStat& p = m_statistik->slot(c.index);
        const QString& k = c.kind;
        // The kind picks the figure, and an absent maximum or minimum gives 0; any kind not listed
        // falls through to the exceedances.
        const double v = k == QLatin1String("Sum") ? p.sum
                         : k == QLatin1String("Mit") ? p.mean
                         : k == QLatin1String("Max") ? (p.maximum <= ParamStat::kNoMaximum ? 0.0 : p.maximum)
                         : k == QLatin1String("Min") ? (p.minimum >= ParamStat::kNoMinimum ? 0.0 : p.minimum)
                         : k == QLatin1String("Anz") ? p.count
                                                     : p.exceedances;
        // Counts and exceedances use 0 decimals; every other kind uses 2, whatever the catalogue
        // says.
        const int d = (k == QLatin1String("Anz") || k == QLatin1String("Ueb")) ? 0 : 2;
        wert = jahresbericht::zahl(v, d);
    }
    m_engine.LlDefineFieldExtA(job, QStringLiteral("Bezeichnung"), name, ll::kText);
    m_engine.LlDefineFieldExtA(job, QStringLiteral("Einheit"), c.unit, ll::kText);
    m_engine.LlDefineFieldExtA(job, QStringLiteral("Statistik"), c.kind, ll::kText);
    m_engine.LlDefineFieldExtA(job, QStringLiteral("Jahreswert"), wert, ll::kText);
}

void TFo_JahrDruckLL::drucken()
{
    try {
        const int job = m_engine.LlJobOpen(-1);
        // A job handle of 0 or below means no job was created.
        if (job <= 0) {
            m_stand.prompt().message(QStringLiteral("Job kann nicht erzeugt werden !"));
            return;
        }
        defineVariables(job);
        // "Anpassen" works on the year's own copy: proposing the general project would print
        // without the change just made.
        QString projekt = druckProjekt();
        // Cancelling the project selection closes the job before anything is printed.
        if (m_engine.LlSelectFileDlgTitleExA(job, this, QStringLiteral("Jahresüberblick drucken"), ll::kProjectList, projekt)
            == ll::kErrUserAborted) {
            m_engine.LlJobClose(job);
            return;
        }
        m_engine.LlPrintWithBoxStartA(job, ll::kProjectList, projekt, ll::kPrintUserSelect, 0, this, QStringLiteral("Optionen"));
        m_engine.LlPrintSetOption(job, 13, 2);
        m_engine.LlPrintSetOption(job, 0, -32768);
        // Cancelling the options ends the print that was already started, then closes the job.
        if (m_engine.LlPrintOptionsDialogA(job, this, QStringLiteral("Drucker einstellen")) == ll::kErrUserAborted) {
            m_engine.LlPrintEnd(job, 0);
            m_engine.LlJobClose(job);
            return;
        }
        // The variables are defined again from variablen before LlPrint, with the same values as
        // in defineVariables.
        m_engine.LlDefineVariableStart(job);
        for (const auto& [name, text] : variablen())
            m_engine.LlDefineVariableA(job, name, text);
        m_engine.LlPrintEnableObjectA(job, QStringLiteral(":Parameternamen"), -1);
        m_engine.LlPrintEnableObjectA(job, QStringLiteral(":Monat"), -1);
        m_engine.LlPrint(job);
        // One field row per column in list order, each printed right after its definition.
        for (const AnnualColumnDef& c : m_spalten) {
            defineRow(job, c);
            m_engine.LlPrintFields(job);
        }
        m_engine.LlPrintEnd(job, 0);
        // The preview is displayed only after LlPrintEnd.
        m_engine.LlPreviewDisplayA(job, projekt, QString(), this);
        m_engine.LlJobClose(job);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! TFo_JahrDruckLL.btDruckenClick"));
    }
}

void TFo_JahrDruckLL::anpassen()
{
    try {
        const int job = m_engine.LlJobOpen(-1);
        if (job <= 0) {
            m_stand.prompt().message(QStringLiteral("Job kann nicht erzeugt werden !"));
            return;
        }
        defineVariables(job);
        // Each year has its own project file, named after the year.
        QString projekt = QStringLiteral("Jahresüberblick_%1.lst").arg(m_jahr);
        QStringList vars, fields{QStringLiteral("Bezeichnung"), QStringLiteral("Einheit"), QStringLiteral("Statistik"),
                                 QStringLiteral("Jahreswert")};
        for (const auto& v : variablen())
            vars << v.first;
        // The per-year copy is made from the general project with these variable and field names;
        // an error is shown, but the designer can still open.
        const QString err = LlEngine::ensureProjectCopy(LlEngine::projectPath(projekt), LlEngine::projectPath(kProjekt), vars, fields);
        if (!err.isEmpty())
            m_stand.prompt().message(err);
        if (m_engine.LlSelectFileDlgTitleExA(job, this, QStringLiteral("Jahresüberblick anpassen"), ll::kProjectList, projekt)
            != ll::kErrUserAborted) {
            const QString pfad = LlEngine::projectPath(projekt);
            const auto vorher = stand(pfad);
            m_engine.LlDefineLayoutA(job, this, QStringLiteral("Jahresüberblick einrichten"), ll::kProjectList, projekt);
            const auto nachher = stand(pfad);
            // The project is recorded only when the file can be read after the designer and its
            // content or time stamp changed.
            if (!nachher.first.isNull() && nachher != vorher) {
                // Kept as the name in the working directory where it lies there, so that a
                // moved installation still finds it.
                const QString name = QFileInfo(pfad).absolutePath() == QDir(WorkDir::path()).absolutePath()
                                         ? QFileInfo(pfad).fileName()
                                         : pfad;
                IniFile& ini = m_stand.tarologIni();
                ini.reload();
                ini.writeString(kSektion, kSchluessel, name);
            }
        }
        // The job is closed whether or not the designer ran.
        m_engine.LlJobClose(job);
    } catch (...) {
        MeldungInfo(QStringLiteral("Fehler ! TFo_JahrDruckLL.btAnpassenClick"));
    }
}
