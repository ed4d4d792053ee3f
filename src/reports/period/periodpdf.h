#pragma once
// The period reports as PDF files, page by page as the printer gets them: used by
// `tarolog-report` and by the tests that read the pages back.
#include "output/pagewriter.h"
#include "reports/period/statistik.h"
#include "reports/period/tagesprotokoll.h"

// A4 portrait printable area, for the statistics' portrait pages.
inline constexpr PaperSize kPortraitPaper{199.0, 284.0};

// Every printed page (Druckzeilen rows each, "Seite p von n"). Empty string or the German reason.
QString statistikPdf(const QString& path, const StatistikErgebnis& e, const ParameterCatalogue& catalogue,
                     const StatistikEinstellungen& einstellungen, const QString& anlagenZeile,
                     PaperSize paper = kPortraitPaper);
QString tagesprotokollPdf(const QString& path, const QList<StatZeile>& items, const ParameterCatalogue& catalogue,
                          const DayRecord& tag, QDate datum, const TagesprotokollEinstellungen& einstellungen,
                          const QString& anlagenZeile, PaperSize paper = kFallbackPaper);
// `tage` forms from `von` on, each starting on a new page.
QString vordruckPdf(const QString& path, const QList<StatZeile>& items, const ParameterCatalogue& catalogue,
                    QDate von, int tage, const VordruckEinstellungen& einstellungen, const QString& anlagenZeile,
                    PaperSize paper = kFallbackPaper);

// "{Klaerwerk} / {Landkreis} -- Teilanlage : {sub-plant}"
QString anlagenZeile(const QString& klaerwerk, const QString& landkreis, const QString& teilanlage);
// The same from the working state: SERVER.INI [Anlage] Klaerwerk and Landkreis; the sub-plant is
// the current plant's name in the server's plant list ("Pumpwerk - " in front for a pumping
// station).
class Arbeitsstand;
QString anlagenZeile(Arbeitsstand& stand);
QString teilanlage(Arbeitsstand& stand);
