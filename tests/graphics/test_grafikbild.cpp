// The graphics as pictures: a few pixels that must carry a colour (a dry-weather point, a
// rain-day point, a missing day, a band border), the labels read back from PDF with pdftotext,
// PNG and SVG files, and the pages that cannot show values saying so instead of failing.
#include "graphics/einzelgrafik.h"
#include "graphics/grafikbild.h"
#include "graphics/multigrafik.h"
#include "model/dayrecord.h"
#include "output/pdfoutput.h"
#include "output/pdftext.h"

#include <QFile>
#include <cmath>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double M = kMissing;
constexpr double kPxProMm = 4.0;

// Logical page coordinates (0.1 mm, y up) to pixels of an image made at kPxProMm.
QPoint px(double x, double y)
{
    return QPoint(qRound(x / 10 * kPxProMm), qRound(-y / 10 * kPxProMm));
}

bool farbeNahe(const QImage& img, QPoint p, const QColor& c, int radius = 2)
{
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint q = p + QPoint(dx, dy);
            if (!img.rect().contains(q))
                continue;
            const QColor f = img.pixelColor(q);
            if (std::abs(f.red() - c.red()) < 20 && std::abs(f.green() - c.green()) < 20 && std::abs(f.blue() - c.blue()) < 20)
                return true;
        }
    return false;
}

grafik::Daten februar(int kurven = 1)
{
    grafik::Daten d;
    d.monat = 2;
    d.jahr = 2024;
    d.wetter.fill(0, 29);
    for (int i = 0; i < kurven; ++i) {
        grafik::Kurve k;
        k.index = 12 + i;
        k.name = QStringLiteral("Kurve %1").arg(i + 1);
        k.einheit = QStringLiteral("mg/l");
        k.werte.fill(M, 29);
        d.kurven << k;
    }
    return d;
}

const QColor kLime(0, 255, 0);

} // namespace

TEST(GrafikBild, SingleValuePointsCarryTheDaysWeatherColour)
{
    grafik::Daten d = februar();
    d.kurven[0].werte[0] = 10; // dry day
    d.wetter[0] = 1;
    d.kurven[0].werte[1] = 20; // rain day
    d.wetter[1] = 4;
    d.kurven[0].werte[2] = 15; // no weather key
    einzelgrafik::Optionen o;
    o.druck = true;
    o.linien = false;
    o.punktstaerke = 20;
    const QImage img = grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& c) { einzelgrafik::zeichnen(c, d, o); });

    // Printer layout: left 200, plot bottom -1700; a day is (2840 - 400) / 31 wide; the scale
    // of 10 … 20 has R = 24, factor 62.5 and zero 100 above the bottom.
    const double tag = 2440.0 / 31;
    const struct {
        const char* name;
        double x, y;
        QColor farbe;
    } cases[] = {
        {"dry day lime", 200 + 1 * tag, -1700 + 725, kLime},
        {"rain day blue", 200 + 2 * tag, -1700 + 1350, Qt::blue},
        {"no weather key red", 200 + 3 * tag, -1700 + 1038, Qt::red},
        {"missing value red at zero", 200 + 4 * tag, -1700 + 100, Qt::red},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(farbeNahe(img, px(c.x, c.y), c.farbe)) << c.name;
    // Nothing where no day lies.
    EXPECT_FALSE(farbeNahe(img, px(200 + 1 * tag, -1700 + 1350), Qt::blue)) << "rain colour on the dry day's column";
}

TEST(GrafikBild, SeveralCurvesTakeTheirOwnColours)
{
    grafik::Daten d = februar(2);
    d.kurven[0].werte[4] = 10;
    d.kurven[0].werte[5] = 20;
    d.kurven[1].werte[4] = 1000; // another magnitude: each curve has its own scale
    d.kurven[1].werte[5] = 2000;
    einzelgrafik::Optionen o;
    o.druck = true;
    o.linien = false;
    const QImage img = grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& c) { einzelgrafik::zeichnen(c, d, o); });
    const double tag = 2440.0 / 31;
    // Both maxima land on the same height; curve 2 is drawn last.
    EXPECT_TRUE(farbeNahe(img, px(200 + 6 * tag, -1700 + 1350), Qt::cyan));
    EXPECT_TRUE(farbeNahe(img, px(200 + 5 * tag, -1700 + 725), Qt::cyan));
    EXPECT_EQ(einzelgrafik::legende(d).mid(0, 3),
              (QStringList{"Blau > Kurve 1", "Türkis > Kurve 2", ""}));
}

TEST(GrafikBild, MultiGraphicBandBorderAndPointColours)
{
    grafik::Daten d = februar(2);
    for (int i = 0; i < 29; ++i) {
        d.kurven[0].werte[i] = 10;
        d.kurven[1].werte[i] = 5 + i % 2;
        d.wetter[i] = 1;
    }
    d.kurven[0].werte[14] = 20;
    d.wetter[14] = 5;
    d.kurven[0].skala.mode = 1;
    multigrafik::Bild b;
    b.daten = d;
    b.anlage = QStringLiteral("Musterstadt");
    multigrafik::Skalenzustand z;
    const QImage img = grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& c) { multigrafik::zeichnen(c, b, z); }, "Arial", 5);

    // Two bands of (1990 - 200 - 200) / 2 = 795; band 1 from 100 to 895 below the top.
    EXPECT_TRUE(farbeNahe(img, px(1370, -100), Qt::blue, 1)) << "top border of band 1";
    EXPECT_TRUE(farbeNahe(img, px(100, -500), Qt::blue, 1)) << "left border of band 1";
    EXPECT_TRUE(farbeNahe(img, px(1370, -995), Qt::blue, 1)) << "top border of band 2";
    // Band 1, mode 1 over 10 … 20: factor 795 / 11, zero 1578 below the top; days 87.14 apart.
    const double s = 2440.0 / 28;
    const double y10 = 10 * 795 / 11.0 - 1578;
    const double y20 = 20 * 795 / 11.0 - 1578;
    EXPECT_TRUE(farbeNahe(img, px(150 + 0.5 * s, y10), kLime)) << "line between two dry days";
    EXPECT_TRUE(farbeNahe(img, px(150 + 13.5 * s, (y10 + y20) / 2), Qt::blue)) << "line into the rain day";
    EXPECT_TRUE(farbeNahe(img, px(150 + 14.5 * s, (y10 + y20) / 2), kLime)) << "line out of it into a dry day";
    EXPECT_EQ(z.untereGrenze, 5); // the standard scale leaves the last band's values for the input boxes
}

TEST(GrafikBild, CurveWithAMissingDayIsBlack)
{
    grafik::Daten d = februar();
    for (int i = 0; i < 29; ++i) {
        d.kurven[0].werte[i] = 10 + i % 2;
        d.wetter[i] = 1;
    }
    d.kurven[0].werte[3] = M;
    multigrafik::Bild b;
    b.daten = d;
    multigrafik::Skalenzustand z;
    const QImage img = grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& c) { multigrafik::zeichnen(c, b, z); }, "Arial", 5);
    multigrafik::Band band = multigrafik::baender(1, 2840, 1990).first();
    band.minimum = 10;
    band.maximum = 11;
    multigrafik::skalieren(band, d.kurven[0].skala, false, z);
    const double s = 2440.0 / 28;
    // The line bridges the missing 4th from the 3rd to the 5th (both 10), in black.
    EXPECT_TRUE(farbeNahe(img, px(150 + 3 * s, band.y(10)), Qt::black));
    EXPECT_FALSE(farbeNahe(img, px(150 + 0.5 * s, (band.y(10) + band.y(11)) / 2.0), kLime));
}

TEST(GrafikBild, PagesWithoutDrawableValuesSaySoAndDrawTheFrame)
{
    const struct {
        const char* name;
        QVector<double> werte;
        QString meldung;
    } cases[] = {
        {"every value missing", QVector<double>(29, M), "Daten sind nicht vorhanden ! Keine grafische Darstellung möglich."},
        {"every value zero", QVector<double>(29, 0.0),
         "Alle Werte sind Null ! Keine Anzeige möglich.\r\nWählen Sie einen anderen Monat in der Auswahl-Box (oben links)."},
    };
    for (const auto& c : cases) {
        grafik::Daten d = februar();
        d.kurven[0].werte = c.werte;
        einzelgrafik::Optionen o;
        QStringList m;
        const QImage img =
            grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& cv) { einzelgrafik::zeichnen(cv, d, o, &m); });
        EXPECT_EQ(m, QStringList{c.meldung}) << c.name;
        EXPECT_FALSE(img.isNull()) << c.name;

        multigrafik::Bild b;
        b.daten = d;
        multigrafik::Skalenzustand z;
        const QImage mb = grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& cv) { multigrafik::zeichnen(cv, b, z); });
        EXPECT_TRUE(farbeNahe(mb, px(1370, -100), Qt::blue, 1)) << c.name;
    }
}

TEST(GrafikBild, BadScalesGiveASanePicture)
{
    // A user step of zero or below, a lower limit above every value, mode 2 with lower above upper,
    // a tick spacing of zero: each must draw without dividing by zero or looping for ever.
    grafik::Daten d = februar();
    for (int i = 0; i < 29; ++i)
        d.kurven[0].werte[i] = 1e12 + i;
    d.kurven[0].skala = {2, 100, 0, 0};
    multigrafik::Bild b;
    b.daten = d;
    const struct {
        const char* name;
        bool standard;
        double untere, schritt;
        int abstand;
    } cases[] = {{"step zero", false, 0, 0, 50}, {"negative step", false, 0, -5, 50},
                 {"lower limit above all", false, 1e13, 1, 50}, {"tick spacing zero", true, 0, 1, 0},
                 {"standard", true, 0, 1, 50}};
    for (const auto& c : cases) {
        multigrafik::Skalenzustand z;
        z.standard = c.standard;
        z.untereGrenze = c.untere;
        z.schritt = c.schritt;
        z.tickAbstand = c.abstand;
        const QImage img =
            grafikbild::bild(kFallbackPaper, kPxProMm, false, [&](PageCanvas& cv) { multigrafik::zeichnen(cv, b, z); });
        EXPECT_TRUE(farbeNahe(img, px(1370, -100), Qt::blue, 1)) << c.name;
    }
}

TEST(GrafikBild, AxisLabelsInThePdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir tmp;
    grafik::Daten d;
    d.monat = grafik::kJahr;
    d.jahr = 2024;
    d.wetter.fill(1, 366);
    grafik::Kurve k;
    k.index = 61;
    k.name = QStringLiteral("Zulaufmenge");
    k.einheit = QStringLiteral("m³/d");
    for (int i = 0; i < 366; ++i)
        k.werte << 1000 + i;
    d.kurven << k;

    multigrafik::Bild b;
    b.daten = d;
    b.anlage = QStringLiteral("Musterstadt");
    PdfJob job;
    job.path = tmp.filePath(QStringLiteral("multi.pdf"));
    job.fontSize = 5;
    FontSlotTable fonts(FontSlotTable::Kind::Multigrafik);
    fonts.buildMultiGraphic(QStringLiteral("Arial"), 5);
    job.slotTable = &fonts;
    multigrafik::Skalenzustand z;
    ASSERT_EQ(writePdf(job, 1, 1, [&](PageCanvas& c, int) { multigrafik::zeichnen(c, b, z); }), QString());
    const pdftext::Document doc = pdftext::read(job.path);
    ASSERT_TRUE(doc.ok);
    const pdftext::Word* jan = doc.find(QStringLiteral("Januar"));
    const pdftext::Word* dez = doc.find(QStringLiteral("Dezember"));
    ASSERT_TRUE(jan && dez);
    // The drawing area lies centred on the A4 sheet: L mm from the left, T mm from the top.
    const double L = (297.0 - 284.0) / 2.0, T = (210.0 - 199.0) / 2.0;
    // Month names under the band (bottom 1790 → 179 mm), January left of December, 12 widths apart.
    EXPECT_NEAR(jan->yMax, T + 184, 3);
    EXPECT_LT(jan->xMax, dez->xMin);
    EXPECT_NEAR((dez->xMin + dez->xMax) / 2 - (jan->xMin + jan->xMax) / 2, 11 * 244.0 / 12, 3);
    EXPECT_TRUE(doc.find(QStringLiteral("Anzahl=366")));
    EXPECT_TRUE(doc.find(QStringLiteral("Max.=1365,00")));
    const pdftext::Word* foot = doc.find(QStringLiteral("Kläranlage"));
    ASSERT_TRUE(foot);
    EXPECT_NEAR(foot->xMin, L + 15, 1);
    EXPECT_NEAR(foot->yMax, T + 189, 2);

    // Single-value graphic of one month: day labels along the axis, the head above the plot.
    grafik::Daten m = februar();
    for (int i = 0; i < 29; ++i)
        m.kurven[0].werte[i] = i - 5;
    einzelgrafik::Optionen o;
    o.druck = true;
    job.path = tmp.filePath(QStringLiteral("einzel.pdf"));
    job.fontSize = 6;
    job.slotTable = nullptr;
    ASSERT_EQ(writePdf(job, 1, 1, [&](PageCanvas& c, int) { einzelgrafik::zeichnen(c, m, o); }), QString());
    const pdftext::Document e = pdftext::read(job.path);
    ASSERT_TRUE(e.ok);
    // Day labels lie below the plot's bottom at T + 170 mm (the head has numbers of its own).
    auto unten = [&](const QString& t) -> const pdftext::Word* {
        for (const pdftext::Word& w : e.words)
            if (w.text == t && w.yMin > T + 170)
                return &w;
        return nullptr;
    };
    const pdftext::Word* t1 = unten(QStringLiteral("1"));
    const pdftext::Word* t29 = unten(QStringLiteral("29"));
    ASSERT_TRUE(t1 && t29);
    EXPECT_NEAR((t1->xMin + t1->xMax) / 2, L + 20 + 1 * 244.0 / 31, 2);
    EXPECT_NEAR((t29->xMin + t29->xMax) / 2, L + 20 + 29 * 244.0 / 31, 2);
    EXPECT_TRUE(e.find(QStringLiteral("Ges.Zahl:")));
    EXPECT_TRUE(e.find(QStringLiteral("Februar")));
    EXPECT_TRUE(e.find(QStringLiteral("-3"))) << "negative tick below the zero line";
}

TEST(GrafikBild, SeveralCurvesCarryTheirLegendOnThePage)
{
    QTemporaryDir tmp;
    for (const bool druck : {true, false}) {
        grafik::Daten d = februar(7);
        for (int k = 0; k < 7; ++k) {
            d.kurven[k].name = QStringLiteral("Parameter%1").arg(k + 1);
            for (int i = 0; i < 29; ++i)
                d.kurven[k].werte[i] = 10 * (k + 1) + i;
        }
        einzelgrafik::Optionen o;
        o.druck = druck;
        PdfJob job;
        job.path = tmp.filePath(QStringLiteral("legende.pdf"));
        job.fontSize = 6;
        ASSERT_EQ(writePdf(job, 1, 1, [&](PageCanvas& c, int) { einzelgrafik::zeichnen(c, d, o); }), QString());
        const pdftext::Document doc = pdftext::read(job.path);
        ASSERT_TRUE(doc.ok) << pdftext::unreadable(job.path);
        const pdftext::Word* tag29 = nullptr;
        for (const pdftext::Word& w : doc.words)
            if (w.text == QStringLiteral("29") && (!tag29 || w.yMin > tag29->yMin))
                tag29 = &w;
        ASSERT_TRUE(tag29);
        const QString text = doc.texts().join(' ');
        for (int k = 1; k <= 7; ++k) {
            EXPECT_TRUE(text.contains(QStringLiteral("%1 > Parameter%2").arg(einzelgrafik::farbname(k)).arg(k)))
                << "curve " << k << (druck ? " (print)" : " (screen)") << ": " << text.toStdString();
            // Below the day labels and on the sheet.
            const pdftext::Word* name = doc.find(QStringLiteral("Parameter%1").arg(k));
            ASSERT_TRUE(name) << k;
            EXPECT_GT(name->yMin, tag29->yMax) << k;
            EXPECT_LT(name->yMax, doc.pages[0].heightMm) << k;
            EXPECT_LT(name->xMax, doc.pages[0].widthMm) << k;
        }
    }
}

TEST(GrafikBild, SelfDefinedLimitsTickAtTheirStoredStep)
{
    QTemporaryDir tmp;
    struct Fall {
        const char* was;
        GraphicSetting skala;
        double schritt; // every tick value is a multiple of it
    } const faelle[] = {
        {"step 1000 of 1000 … 5000", {2, 1000, 5000, 1000}, 1000},
        {"step 250 of 1000 … 5000", {2, 1000, 5000, 250}, 250},
    };
    for (const Fall& f : faelle) {
        grafik::Daten d = februar();
        for (int i = 0; i < 29; ++i)
            d.kurven[0].werte[i] = 1500 + 100 * i;
        d.kurven[0].skala = f.skala;
        multigrafik::Bild b;
        b.daten = d;
        PdfJob job;
        job.path = tmp.filePath(QStringLiteral("skala.pdf"));
        job.fontSize = 5;
        FontSlotTable fonts(FontSlotTable::Kind::Multigrafik);
        fonts.buildMultiGraphic(QStringLiteral("Arial"), 5);
        job.slotTable = &fonts;
        multigrafik::Skalenzustand z;
        ASSERT_EQ(writePdf(job, 1, 1, [&](PageCanvas& c, int) { multigrafik::zeichnen(c, b, z); }), QString());
        const pdftext::Document doc = pdftext::read(job.path);
        ASSERT_TRUE(doc.ok) << pdftext::unreadable(job.path);
        // The tick values stand right of the band (its right edge 20 mm from the drawing area's,
        // which stands centred on the A4 sheet).
        const double rand = (doc.pages[0].widthMm - 284.0) / 2.0;
        QList<double> ticks;
        for (const pdftext::Word& w : doc.words)
            if (w.xMin > doc.pages[0].widthMm - rand - 20)
                ticks << QString(w.text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        EXPECT_GE(ticks.size(), 3) << f.was;
        for (double t : ticks)
            EXPECT_EQ(std::fmod(t, f.schritt), 0.0) << f.was << ": tick " << t;
        EXPECT_TRUE(ticks.contains(3000.0)) << f.was;
    }
}

TEST(GrafikBild, PngAndSvgFiles)
{
    QTemporaryDir tmp;
    grafik::Daten d = februar();
    d.kurven[0].werte[0] = 3;
    einzelgrafik::Optionen o;
    auto seite = [&](PageCanvas& c) { einzelgrafik::zeichnen(c, d, o); };
    const QString png = tmp.filePath(QStringLiteral("g.png"));
    const QString svg = tmp.filePath(QStringLiteral("g.svg"));
    ASSERT_EQ(grafikbild::speichern(png, kFallbackPaper, seite), QString());
    ASSERT_EQ(grafikbild::speichern(svg, kFallbackPaper, seite), QString());
    const QImage img(png);
    EXPECT_EQ(img.size(), QSize(qRound(284 * 6.0), qRound(199 * 6.0)));
    QFile f(svg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("Februar"));
    EXPECT_FALSE(grafikbild::speichern(tmp.filePath(QStringLiteral("g.bmp")), kFallbackPaper, seite).isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("g.bmp"))));
}
