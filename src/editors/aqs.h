#pragma once
// AQS values (analytical quality assurance): per plant and year up to six comparisons of the
// plant's own measurement ("EM") with the laboratory's ("LM") for six substances, each headed by
// its date, and a remark per comparison. Kept on the server as files of the plant.
#include "protocol/aqsdatei.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Grid;
class IniFile;
class PageCanvas;
class Prompt;
class ServerLink;

namespace aqs {

// The window's grid, row 0 … 13, column 0 … 7.
using Gitter = std::array<std::array<QString, kSpalten>, kZeilen>;


// Labels of the fixed columns.
void beschriften(Gitter& g);
// Empties row 0 and rows 1 … 12 of columns 2 … 7.
void werteLeeren(Gitter& g);
// A stored value as the grid shows it: empty at 0.01 or less, else one decimal with a comma.
QString wertText(double v);
void ausSatz(Gitter& g, const Jahressatz& s);
Jahressatz inSatz(const Gitter& g);
// The window's grid as the export writers take it, and back (cells outside stay as they are).
Grid alsGrid(const Gitter& g);
void ausGrid(Gitter& g, const Grid& grid);
// "AQS-Werte_{year}.XLS", the spreadsheet copy of text mode in the export folder.
QString tabellenname(int year);

// The window's logic: loading and saving a year in the chosen mode, the remarks per comparison.
class Formular {
public:
    Formular(ServerLink& link, Prompt& prompt, IniFile& tarolog);

    // Reads [AQS] Textdatei.
    void einstellungLesen();
    bool textModus() const { return m_text; }
    // Writes [AQS] Textdatei and loads the year again in the new mode. The two kinds of year
    // file are never converted into each other: unsaved changes are offered for saving in the
    // kind they were loaded from, first. False when that save failed (the mode stays).
    bool textModusSetzen(bool on);

    // Saves a changed year first, then fetches `year`.
    void laden(int year);
    // True when the server took the file. In text mode the grid then also goes as spreadsheet
    // into the export folder, when one is set.
    bool speichern();
    QString exportverzeichnis;

    // Fetches the remark of comparison k (1 … 6); nullopt when the transfer failed (a message
    // has been shown). A missing file is an empty remark.
    std::optional<QStringList> bemerkungHolen(int k);
    // Writes and sends the remark of comparison k; false after a message.
    bool bemerkungSenden(int k, const QStringList& zeilen);

    Gitter gitter;
    int jahr() const { return m_jahr; }
    bool geaendert = false;

private:
    ServerLink& m_link;
    Prompt& m_prompt;
    IniFile& m_ini;
    bool m_text = false;
    int m_jahr = 0;
};

// What the one-page print shows besides the grid.
struct Druckdaten {
    int jahr = 0;
    QString anlagenzeile;                     // plant, sub-plant and district
    std::array<QStringList, kVergleiche> bemerkungen;
};
// "{plant} -- Teilanlage {sub-plant} / Landkreis {district}", or without the sub-plant part.
QString anlagenzeile(const QString& anlage, const QString& teilanlage, const QString& landkreis);
// The page in tenths of a millimetre from the top left corner.
void AQS_Seite(PageCanvas& canvas, const Gitter& g, const Druckdaten& d);

} // namespace aqs
