/*
 * Tests the settings readers and writers over TAROLOG.INI, SERVER.INI and LIMITS.INI: defaults for
 * absent keys, fallbacks when a value does not parse, clamping of out-of-range numbers, the order
 * in which form checks fail, write-back that keeps unrelated keys, the prompts for the
 * cumulative-frequency graph, yes/no spellings and the server options on the command line. The
 * fixture writes its files into a temporary folder, turning the UTF-8 test text into Windows-1252
 * so umlauts reach the parser as single bytes.
 */
#include "model/cp1252.h"
#include "support/scripted_prompt.h"
#include "model/settings.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // A null content only returns the path and leaves any file as it is; an empty but non-null
    // array, as "" gives, creates an empty file.
    QString file(const QString& name, const QByteArray& content = QByteArray())
    {
        const QString p = QDir(dir.path()).filePath(name);
        if (!content.isNull()) {
            QFile f(p);
            f.open(QIODevice::WriteOnly);
            f.write(cp1252::encode(QString::fromUtf8(content)));
        }
        return p;
    }
    QByteArray bytes(const QString& p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(SettingsTest, EmptyTarologIniGivesDefaults)
{
    // No file is written here, so every field below is its default; firstStart is true, and the
    // next test shows it false once [Security] PASS1=OK is present.
    IniFile ini(file("TAROLOG.INI"));
    const TarologSettings s = TarologSettings::read(ini);
    EXPECT_EQ(s.programm.maxName, 30);
    EXPECT_TRUE(s.programm.warnungen);
    EXPECT_FALSE(s.programm.schnellstop);
    EXPECT_EQ(s.programm.aendernTimeout, 10);
    EXPECT_EQ(s.programm.startverschiebung, 1);
    EXPECT_EQ(s.programm.tips, QStringLiteral("Ja"));
    EXPECT_EQ(s.programm.drucker, -1);
    EXPECT_EQ(s.programm.skalierung, QStringLiteral("Keine"));
    EXPECT_EQ(s.programm.schriftart, QStringLiteral("Arial"));
    EXPECT_EQ(s.programm.schriftgroesse, 14);
    EXPECT_EQ(s.programm.formprozent, 100);
    EXPECT_TRUE(s.firstStart());
    EXPECT_TRUE(s.farben.farbeWechseln);
    EXPECT_EQ(s.farben.block1, 33023);
    EXPECT_EQ(s.farben.block2, 16752706);
    EXPECT_EQ(s.hauptform.farbe, -2147483633);
    EXPECT_EQ(s.hauptform.farbeP5, 0x00FFFF);
    EXPECT_EQ(s.hauptform.farbeLabel, 0xFFFF00);
    EXPECT_EQ(s.hauptform.listboxZeilen, 14);
    EXPECT_EQ(s.summenIntervalle, 16);
    EXPECT_EQ(s.summenGrenze, 90);
    EXPECT_TRUE(s.fremdwasserberechnung);
    EXPECT_EQ(s.tcp.server, QStringLiteral("localhost"));
    EXPECT_EQ(s.tcp.port, 28160);
    EXPECT_EQ(s.tcp.timeoutSeconds, 20);
    EXPECT_EQ(s.tcp.aktualisierungMinutes, 0);
    EXPECT_TRUE(s.tcp.serverpfad.endsWith("vazaduvizozid"));
}

TEST_F(SettingsTest, TarologIniValuesAndWriteBack)
{
    // "MaxName=abc" does not parse, so maxName keeps its default 30; the key with Ä is matched
    // although its byte comes from Windows-1252, and "$00FF00" is read as hexadecimal.
    const QString p = file("TAROLOG.INI",
                           "[programm]\r\nÄNDERN_TIMEOUT=25\r\nWarnungen=0\r\nMaxName=abc\r\n"
                           "[Security]\r\nPASS1=OK\r\n[TCP/IP]\r\nServer=192.168.1.5\r\nPort=4000\r\n"
                           "[Hauptform]\r\nFarbe=$00FF00\r\n");
    IniFile ini(p);
    TarologSettings s = TarologSettings::read(ini);
    EXPECT_EQ(s.programm.aendernTimeout, 25);
    EXPECT_FALSE(s.programm.warnungen);
    EXPECT_EQ(s.programm.maxName, 30);
    EXPECT_FALSE(s.firstStart());
    EXPECT_EQ(s.tcp.server, QStringLiteral("192.168.1.5"));
    EXPECT_EQ(s.tcp.serverFileTag(), QStringLiteral("192_168_1_5"));
    EXPECT_EQ(s.tcp.port, 4000);
    EXPECT_EQ(s.hauptform.farbe, 0x00FF00);

    // Write-back at start adds the defaults of keys the file lacked (ListboxZeilen, Block1,
    // Startverschiebung), writes the Ä key back as the byte C4 and leaves the [Security] key in
    // place.
    s.writeBackAtStart(ini);
    const QByteArray b = bytes(p);
    EXPECT_TRUE(b.contains("ListboxZeilen=14\r\n")) << b.toStdString();
    EXPECT_TRUE(b.contains("\xC4NDERN_TIMEOUT=25\r\n"));
    EXPECT_TRUE(b.contains("Block1=33023\r\n"));
    EXPECT_TRUE(b.contains("Startverschiebung=1\r\n"));
    EXPECT_TRUE(b.contains("PASS1=OK\r\n"));

    s.programm.schnellstop = true;
    // writeAtEnd stores changed values on disk; a fresh IniFile reading the file sees schnellstop
    // set.
    s.writeAtEnd(ini);
    IniFile back(p);
    EXPECT_TRUE(TarologSettings::read(back).programm.schnellstop);
}

TEST_F(SettingsTest, ServerIniDefaultsFollowAndMissingKeysAreFilled)
{
    const QString p = file("SERVER.INI",
                           "[Personen]\r\nBetriebsleiter=Karl Klar\r\n[Anlage]\r\nKlaerwerk=Bachtal\r\n"
                           "[Multi]\r\nAnlage1=Bachtal\r\nAnlage2=Wiesengrund\r\nAnlage4=Lücke\r\n");
    // The plant list stops at the first missing number, so Anlage4 after the gap at Anlage3 is not
    // read.
    IniFile ini(p);
    const ServerSettings s = ServerSettings::read(ini);
    EXPECT_EQ(s.name1, QStringLiteral("Karl Klar"));
    EXPECT_EQ(s.name3, ServerSettings::kPlaceholderDienstvorgesetzter);
    EXPECT_EQ(s.buergermeisterText(), QString());
    EXPECT_EQ(s.landkreisText(), QString());
    EXPECT_EQ(s.unterzeichner2, QStringLiteral("Gewässerschutzbeauftragter"));
    EXPECT_EQ(s.eigenueberwachung, QStringLiteral("EigUebOnline"));
    EXPECT_EQ(s.plantBarText(), QStringLiteral("Klärwerk Bachtal"));
    EXPECT_EQ(s.anlagen, (QStringList{"Bachtal", "Wiesengrund"}));

    // Keys already present keep their values, Name1 is filled from the Betriebsleiter value read
    // above, and absent keys such as Landkreis get their default "----".
    s.fillMissingKeys(ini);
    IniFile back(p);
    EXPECT_EQ(back.readString("Personen", "Betriebsleiter"), QStringLiteral("Karl Klar"));
    EXPECT_EQ(back.readString("Personen", "Name1"), QStringLiteral("Karl Klar"));
    EXPECT_EQ(back.readString("Dateien", "Eigenüberwachung"), QStringLiteral("EigUebOnline"));
    EXPECT_EQ(back.readString("Anlage", "Landkreis"), QStringLiteral("----"));
    EXPECT_EQ(back.readString("Anlage", "Klaerwerk"), QStringLiteral("Bachtal"));
}

TEST_F(SettingsTest, PlantValuesFromLimits)
{
    struct Case {
        const char* name;
        const char* ini;
        double pLimit;
        double bsb;
        double size;
        QStringList messages;
    };
    const QString sizeMsg = PlantValues::kAusbaugroesseMissing;
    const QString limMsg = PlantValues::kLimitsReadError;
    // Traced: an empty file gives the defaults and the missing-size message; "P-Limit*10=15" is
    // divided by 10 to 1.5; P-Limit, with a decimal comma, wins over the older form, and BSB-Limit
    // accepts a point; a bad NGes-Limit stops reading the remaining limits, so BSB stays −1, while
    // the size is still read; a pumping station with size 0 leaves the size untouched without a
    // message; a negative size falls back to 30000 with the message.
    const Case cases[] = {
        {"empty file", "", 9999.0 / 10, 9999, 30000, {sizeMsg}},
        {"older P form", "[Jahresbericht]\r\nP-Limit*10=15\r\n[Anlage]\r\nAusbaugroesse=12000\r\n", 1.5, 9999, 12000, {}},
        {"P-Limit wins", "[Jahresbericht]\r\nP-Limit=2,5\r\nP-Limit*10=15\r\nBSB-Limit=15.5\r\n[Anlage]\r\nAusbaugroesse=500\r\n",
         2.5, 15.5, 500, {}},
        {"bad limit stops the rest", "[Jahresbericht]\r\nP-Limit=1\r\nNGes-Limit=x\r\nBSB-Limit=20\r\n[Anlage]\r\nAusbaugroesse=7\r\n",
         1.0, -1, 7, {limMsg}},
        {"pumping station keeps size", "[Anlage]\r\nPumpstation=1\r\nAusbaugroesse=0\r\n", 999.9, 9999, -1, {}},
        {"negative size", "[Anlage]\r\nAusbaugroesse=-5\r\n", 999.9, 9999, 30000, {sizeMsg}},
    };
    for (const Case& c : cases) {
        IniFile ini(file("LIMITS.INI", c.ini));
        PlantValues v;
        v.bsbLimit = -1; // marks "not touched"
        v.ausbaugroesse = -1;
        QStringList msgs;
        v.readFrom(ini, msgs);
        EXPECT_DOUBLE_EQ(v.pLimit, c.pLimit) << c.name;
        EXPECT_DOUBLE_EQ(v.bsbLimit, c.bsb) << c.name;
        EXPECT_DOUBLE_EQ(v.ausbaugroesse, c.size) << c.name;
        EXPECT_EQ(msgs, c.messages) << c.name;
    }
}

TEST_F(SettingsTest, PlantValuesWholeNumbersFallBack)
{
    // A value that is not a whole number falls back: "12,5" gives 16 and "viele" gives 19999,
    // while Qmax and Abgabenummer are kept as the text written.
    IniFile ini(file("LIMITS.INI", "[Monatsbericht]\r\nNachtzufluss=12,5\r\n[Anlage]\r\nEinwohner=viele\r\n"
                                   "Qmax=45,5\r\nAusbaugroesse=1000\r\nAbgabenummer=123\r\n"));
    PlantValues v;
    QStringList msgs;
    v.readFrom(ini, msgs);
    EXPECT_EQ(v.nachtzufluss, 16);
    EXPECT_EQ(v.einwohner, 19999);
    EXPECT_EQ(v.qmax, QStringLiteral("45,5"));
    EXPECT_EQ(v.abgabenummer, QStringLiteral("123"));
    EXPECT_FALSE(v.pumpstation);
}

TEST_F(SettingsTest, ExceedanceSettingsClampForeignWaterDays)
{
    // 0 and 2 are kept, while 5, −1 and text all read as 0.
    for (auto [text, want] : {std::pair{"0", 0}, {"2", 2}, {"5", 0}, {"-1", 0}, {"x", 0}}) {
        IniFile ini(file("LIMITS.INI", QByteArray("[Monatsbericht]\r\nFremdwassertage=") + text + "\r\n"));
        EXPECT_EQ(ExceedanceSettings::read(ini).fremdwassertage, want) << text;
    }
}

TEST_F(SettingsTest, PlantSettingsFormConvertsOldPLimitAndChecksInOrder)
{
    const QString lp = file("LIMITS.INI", "[Jahresbericht]\r\nP-Limit*10=15\r\n[Anlage]\r\nEinwohner=5000\r\n"
                                          "Ausbaugroesse=8000\r\n");
    IniFile limits(lp);
    IniFile tarolog(file("TAROLOG.INI"));
    // Loading already converts the older P-Limit*10=15 to "1,5" and writes P-Limit into
    // LIMITS.INI, before any save; an absent Qmax shows "nicht angegeben", and the night inflow
    // and temperature get 16 and 12.
    PlantSettingsForm f = PlantSettingsForm::load(limits, tarolog);
    EXPECT_EQ(f.pLimit, QStringLiteral("1,5"));
    EXPECT_EQ(IniFile(lp).readString("Jahresbericht", "P-Limit"), QStringLiteral("1,5"));
    EXPECT_EQ(f.qmax, QStringLiteral("nicht angegeben"));
    EXPECT_EQ(f.nachtzufluss, QStringLiteral("16"));
    EXPECT_EQ(f.ueberTemp, QStringLiteral("12"));
    // check takes a test for whether a temperature index is valid; accepting every index, the
    // loaded form passes.
    EXPECT_EQ(f.check([](int) { return true; }), std::nullopt);

    struct Case {
        const char* name;
        std::function<void(PlantSettingsForm&)> change;
        const char* message;
    };
    // Each case breaks one field of a copy of the valid form and checks with a test that accepts
    // only index 5. Checks run in a fixed order and the first failure's message is returned, so
    // the last case, which breaks both the limit and the inhabitants, reports the inhabitants.
    // "16,5" fails because the night inflow must be whole, months run from UebStart to UebEnde,
    // and "9O" holds a letter O.
    const Case cases[] = {
        {"night inflow", [](PlantSettingsForm& g) { g.nachtzufluss = "abc"; }, "Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !"},
        {"decimal night inflow", [](PlantSettingsForm& g) { g.nachtzufluss = "16,5"; }, "Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !"},
        {"temperature", [](PlantSettingsForm& g) { g.ueberTemp = ""; }, "Fehlerhafter Wert für Nachtzufluß o. Zulauf-Temperatur  !"},
        {"months", [](PlantSettingsForm& g) { g.uebStart = 6; g.uebEnde = 5; }, "Falscher Zeitraum für Ablaufwerte !"},
        {"temp index", [](PlantSettingsForm& g) { g.ueberZeit = false; g.tempIndex = 99; }, "Fehlerhafter Index für <Temperatur Zulauf Biologie> !"},
        {"inhabitants", [](PlantSettingsForm& g) { g.einwohner = "0"; }, "Einwohnerzahl fehlerhaft !"},
        {"size", [](PlantSettingsForm& g) { g.ausbaugroesse = "nicht angegeben"; }, "Ausbaugrösse fehlerhaft !"},
        {"limit", [](PlantSettingsForm& g) { g.csbLimit = "9O"; }, "Fehlerhafte Grenzwerte (BSB/CSB/N/P) !"},
        {"first failure wins", [](PlantSettingsForm& g) { g.csbLimit = "x"; g.einwohner = "x"; }, "Einwohnerzahl fehlerhaft !"},
    };
    for (const Case& c : cases) {
        PlantSettingsForm g = f;
        c.change(g);
        EXPECT_EQ(g.check([](int i) { return i == 5; }), QString::fromUtf8(c.message)) << c.name;
        // A failed index check switches ueberZeit back on in the form it checked.
        if (QByteArray(c.name) == "temp index") {
            EXPECT_TRUE(g.ueberZeit);
        }
    }

    f.teilanlage = QStringLiteral("Süd");
    f.fremdwasserberechnung = false;
    // save writes the form to LIMITS.INI, including the UebEnde default 10, and the foreign-water
    // switch to TAROLOG.INI under [Monatsbericht].
    f.save(limits, tarolog);
    IniFile back(lp);
    EXPECT_EQ(back.readString("Anlage", "Teilanlage"), QStringLiteral("Süd"));
    EXPECT_EQ(back.readString("Jahresbericht", "P-Limit"), QStringLiteral("1,5"));
    EXPECT_EQ(back.readInteger("Jahresbericht", "UebEnde", 0), 10);
    EXPECT_FALSE(IniFile(tarolog.path()).readBool("Monatsbericht", "Fremdwasserberechnung", true));
}

TEST_F(SettingsTest, ReportFormatDefaultsAndClamping)
{
    // An absent Schriftgroesse2 takes Schriftgroesse, Bildspalten 40 reads as 15, and Skalierung
    // is text with a decimal comma; Jahresbericht, with no section in the file, gets its own
    // defaults 7 and 5.
    IniFile ini(file("TAROLOG.INI", "[Statistik]\r\nSchriftgroesse=9\r\nBildspalten=40\r\n"));
    const ReportFormat s = ReportFormat::read(ini, "Statistik");
    EXPECT_EQ(s.schriftgroesse, 9);
    EXPECT_EQ(s.schriftgroesse2, 9); // follows the overview size
    EXPECT_EQ(s.bildspalten, 15);
    EXPECT_EQ(s.skalierung, QStringLiteral("1,0"));
    EXPECT_DOUBLE_EQ(s.skalierungFactor(), 1.0);
    const ReportFormat d = ReportFormat::read(ini, "Jahresbericht");
    EXPECT_EQ(d.schriftgroesse, 7);
    EXPECT_EQ(d.druckgroesse, 5);
    ReportFormat w = d;
    w.skalierung = "0,8";
    w.write(ini, "Jahresbericht");
    // The scale is stored as the text "0,8" and parsed back to 0.8 by skalierungFactor.
    EXPECT_DOUBLE_EQ(ReportFormat::read(IniFile(ini.path()), "Jahresbericht").skalierungFactor(), 0.8);
}

TEST_F(SettingsTest, WindowPlaceDefaultsAndRoundTrip)
{
    IniFile ini(file("TAROLOG.INI"));
    // With no file, left and top default to 5 and the size to the one passed in; the reread below
    // matches the section case-blind, keeps the negative top and prefers the stored width over the
    // new default size.
    WindowPlace w = WindowPlace::read(ini, "Fo_Stat", QSize(640, 480));
    EXPECT_EQ(w.left, 5);
    EXPECT_EQ(w.top, 5);
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.height, 480);
    w.left = 100;
    w.top = -20;
    w.write(ini, "Fo_Stat");
    const WindowPlace r = WindowPlace::read(IniFile(ini.path()), "FO_STAT", QSize(1, 1));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, -20);
    EXPECT_EQ(r.width, 640);
}

TEST_F(SettingsTest, SummenhaeufigkeitInputs)
{
    struct Case {
        bool grenze;
        std::optional<QString> answer;
        int want;
        QStringList messages;
    };
    const QString ki = QStringLiteral("Nur 5..30 Intervalle erlaubt! Wert wird auf 16 gesetzt.");
    const QString gr = QStringLiteral("Fehlerhafter Wert. Grenze wird auf 90 gesetzt.");
    // Intervals allow 5..30: 4 and 31 become 16 with a message, text becomes 16 silently, and a
    // cancelled prompt keeps the current 12. The limit allows up to 100: 0 and 101 become 90 with
    // a message, and cancelling keeps 80. The file starts empty, so the checks below show both
    // values are written every time, cancel included.
    const Case cases[] = {
        {false, QStringLiteral("20"), 20, {}},       {false, QStringLiteral("4"), 16, {ki}},
        {false, QStringLiteral("31"), 16, {ki}},     {false, QStringLiteral("zehn"), 16, {}},
        {false, std::nullopt, 12, {}},               {true, QStringLiteral("95"), 95, {}},
        {true, QStringLiteral("0"), 90, {gr}},       {true, QStringLiteral("101"), 90, {gr}},
        {true, QStringLiteral("100"), 100, {}},      {true, std::nullopt, 80, {}},
    };
    for (const Case& c : cases) {
        IniFile ini(file("TAROLOG.INI", ""));
        TarologSettings s;
        s.summenIntervalle = 12;
        s.summenGrenze = 80;
        ScriptedPrompt p;
        p.textAnswers = {c.answer};
        const QString caption = c.grenze ? askSummenGrenze(p, ini, s) : askSummenIntervalle(p, ini, s);
        EXPECT_EQ(c.grenze ? s.summenGrenze : s.summenIntervalle, c.want);
        EXPECT_EQ(p.messages, c.messages);
        EXPECT_EQ(caption, c.grenze ? QStringLiteral("Percentil 1 = %1 %").arg(c.want)
                                    : QStringLiteral("Anzahl der Intervalle = %1").arg(c.want));
        IniFile back(ini.path());
        EXPECT_EQ(back.readInteger("Multigrafik", "SummenIntervalle", 0), s.summenIntervalle);
        EXPECT_EQ(back.readInteger("Multigrafik", "SummenGrenze", 0), s.summenGrenze);
    }
}

// Every yes/no key reads the spellings found in the files alike; "LL7Designer=Ja" used to be
// taken for the default and the designer button stayed hidden.
TEST_F(SettingsTest, SwitchesReadJaNeinYesNoTrueFalseAndNumbers)
{
    // parseBool ignores case and surrounding blanks, reads Ja, yes, True, 1 and 2 as true and
    // Nein, no, false and 0 as false, and gives no value for empty, unknown words or "J". Without
    // a value each switch keeps its own default: false for LL7Designer and Schnellstop, true for
    // Warnungen and Farbe_wechseln.
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    const Case cases[] = {
        {"Ja", true},      {"ja", true},       {"JA", true},     {"yes", true},   {"True", true},
        {"1", true},       {"2", true},        {" Ja ", true},   {"Nein", false}, {"nein", false},
        {"no", false},     {"false", false},   {"0", false},     {"", std::nullopt},
        {"vielleicht", std::nullopt}, {"J", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniFile::parseBool(QString::fromUtf8(c.text)), c.value) << c.text;
        const QString p = file(QStringLiteral("TAROLOG.INI"),
                               QByteArray("[Programm]\r\nLL7Designer=") + c.text + "\r\nWarnungen=" + c.text +
                                   "\r\nSchnellstop=" + c.text + "\r\n[Farben]\r\nFarbe_wechseln=" + c.text + "\r\n");
        IniFile ini(p);
        const TarologSettings s = TarologSettings::read(ini);
        EXPECT_EQ(s.programm.ll7Designer, c.value.value_or(false)) << c.text;
        EXPECT_EQ(s.programm.schnellstop, c.value.value_or(false)) << c.text;
        EXPECT_EQ(s.programm.warnungen, c.value.value_or(true)) << c.text;
        EXPECT_EQ(s.farben.farbeWechseln, c.value.value_or(true)) << c.text;
    }
}

TEST(ServerOptionen, CommandLineNamesServerAndPort)
{
    struct Case {
        QStringList args;
        QString server;
        int port;
        QString fehler;
    };
    // Both "--opt value" and "--opt=value" are read, and --workdir with its value is passed over.
    // The port must be all digits in 1..65535, so 0, 70000 and "28l60" are refused. A missing
    // value, also when the next argument is another option or nothing follows "=", sets fehler and
    // leaves the port 0 even though a --port follows.
    const Case cases[] = {
        {{"tarolog"}, "", 0, ""},
        {{"tarolog", "--server", "kw-server", "--port", "29599"}, "kw-server", 29599, ""},
        {{"tarolog", "--workdir", "/tmp/x", "--port=28160"}, "", 28160, ""},
        {{"tarolog", "--server=10.0.0.5"}, "10.0.0.5", 0, ""},
        {{"tarolog", "--port", "0"}, "", 0, "Fehlerhafte Portnummer \"0\" (1..65535)."},
        {{"tarolog", "--port", "70000"}, "", 0, "Fehlerhafte Portnummer \"70000\" (1..65535)."},
        {{"tarolog", "--port", "28l60"}, "", 0, "Fehlerhafte Portnummer \"28l60\" (1..65535)."},
        {{"tarolog", "--server"}, "", 0, "Zur Option --server fehlt der Wert."},
        {{"tarolog", "--server", "--port", "1"}, "", 0, "Zur Option --server fehlt der Wert."},
        {{"tarolog", "--server="}, "", 0, "Zur Option --server fehlt der Wert."},
    };
    for (const Case& c : cases) {
        const ServerOptionen o = ServerOptionen::lesen(c.args);
        EXPECT_EQ(o.server, c.server) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.port, c.port) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.fehler, c.fehler) << c.args.join(' ').toStdString();
    }
}
