// Selections on the page "Auswahl": the record formats, and storing and reading them back
// through the real data server from a second workstation.
#include "session/auswahl.h"
#include "session/katalogquelle.h"
#include "model/catalogueload.h"
#include "session/ui/auswahlseite.h"
#include "logbook/workstation_fixture.h"
#include "support/printers.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Builds n display entries whose selection indices follow 40 + (k * 7) % 23, so the tests see
// indices that are out of step with the list rows. For example, k = 0, 1, 2, 3, 4 give 40, 47, 54,
// 61, 45. Because 7 and 23 share no factor, the indices stay distinct for up to 23 entries and
// fall in 40..62.
QList<std::pair<int, QString>> items(int n)
{
    // Indices out of their natural order, as the day list shows them group by group.
    QList<std::pair<int, QString>> out;
    for (int k = 0; k < n; ++k) {
        // With k = 4, 28 % 23 = 5, so the index is 45. Row 4 of the list therefore carries index
        // 45, while row 1 carries 47.
        const int index = 40 + (k * 7) % 23;
        out.append({index, QStringLiteral("Wert %1").arg(index)});
    }
    return out;
}

// Sets the list's selection directly, without mouse events. This is why the tests call the page's
// mouse-up handler afterwards to make the marks follow the rows.
void selectRows(QListWidget* list, const QList<int>& rows)
{
    // Clears first, so the rows given become the whole selection and are not added to an earlier
    // one.
    list->clearSelection();
    for (int r : rows)
        list->item(r)->setSelected(true);
}

} // namespace

// Each of the 253 graphic records takes 28 bytes: a 4-byte mode followed by three 8-byte doubles.
// That gives 253 * 28 = 7084 bytes, and record i starts at (i - 1) * 28.
TEST(AuswahlFormat, GraphicRecordsAreLittleEndianAtTheirOffsets)
{
    auswahl::GraphicSettings g{};
    g[1] = {2, 0.5, 250.0, 25.0};
    // Index 253 is the last record, at offset 252 * 28 = 7056, which checks that the top index is
    // written.
    g[253] = {1, 0, 0, 0};
    const QByteArray bytes = auswahl::encodeGraphic(g);
    ASSERT_EQ(bytes.size(), 7084);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray::fromHex("02000000"));
    EXPECT_EQ(bytes.mid(4, 8), QByteArray::fromHex("000000000000e03f"));   // 0.5
    EXPECT_EQ(bytes.mid(12, 8), QByteArray::fromHex("0000000000406f40"));  // 250
    EXPECT_EQ(bytes.mid(20, 8), QByteArray::fromHex("0000000000003940"));  // 25
    EXPECT_EQ(bytes.mid(252 * 28, 4), QByteArray::fromHex("01000000"));
    // Offset 28 is record 2, which the test never set, so it shows the value an untouched record
    // is encoded with.
    EXPECT_EQ(bytes.mid(28, 4), QByteArray::fromHex("ffffffff"));          // default mode -1

    // Decodes into a fresh array, so the equality checks show that mode and all three doubles
    // survive the round trip.
    auswahl::GraphicSettings back{};
    ASSERT_TRUE(auswahl::decodeGraphic(bytes, back));
    EXPECT_EQ(back[1], g[1]);
    EXPECT_EQ(back[253], g[253]);
}

// A report file has exactly 253 bytes, one per index, and a graphic file exactly 7084. Any other
// size is refused and leaves the target array as it was.
TEST(AuswahlFormat, WrongSizesLeaveTheMarksAlone)
{
    auswahl::ReportMarks marks{};
    marks.fill(1);
    auswahl::GraphicSettings g{};
    g[5].mode = 0;
    // Covers 252 and 254 on either side of the report size, and 7084, the graphic size, which must
    // not pass for a report.
    for (int size : {0, 252, 254, 7084}) {
        EXPECT_FALSE(auswahl::decodeReport(QByteArray(size, '\0'), marks)) << size;
    }
    // 7112 is 254 records of 28 bytes, one record too many.
    for (int size : {0, 253, 7083, 7085, 7112}) {
        EXPECT_FALSE(auswahl::decodeGraphic(QByteArray(size, '\0'), g)) << size;
    }
    EXPECT_EQ(marks[17], 1);
    EXPECT_EQ(g[5].mode, 0);

    // Byte i - 1 holds the mark of index i, so byte 16 is the mark of index 17.
    QByteArray report(253, '\0');
    report[16] = 1; // index 17
    ASSERT_TRUE(auswahl::decodeReport(report, marks));
    EXPECT_EQ(marks[17], 1);
    // Index 18 was 1 from fill(1) and is 0 now, so a valid decode overwrites every mark, not only
    // the nonzero bytes.
    EXPECT_EQ(marks[18], 0);
    // Encoding the decoded marks gives back the same 253 bytes.
    EXPECT_EQ(auswahl::encodeReport(marks), report);
}

// What a catalogue load does for the page: the selections of the plant fetched afresh (step
// of the load itself), then the page rebuilt from the catalogue.
static void loaded(Workstation& ws, Auswahl& sel, AuswahlSeite& page, const QList<std::pair<int, QString>>& list)
{
    // Makes this workstation's link the current one before the load talks to the server.
    ws.activate();
    KatalogQuelle(ws.link, ws.prompt, sel).afterLoad();
    page.setParameter(list);
}

// The fixture adds nothing to WorkstationTest. Workstations, log-on, server file reads and the
// admin runs used below all come from it.
class AuswahlServer : public WorkstationTest {};

TEST_F(AuswahlServer, ReportSelectionStoredAndReadOnASecondWorkstation)
{
    Workstation& a = workstation();
    Auswahl selA(a.link, a.prompt);
    selA.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite pageA(selA, nullptr);
    loaded(a, selA, pageA, items(10));
    // A fresh catalogue load leaves the choice on "Alle".
    EXPECT_EQ(pageA.CB_Auswahl->currentText(), QStringLiteral("Alle"));
    EXPECT_EQ(pageA.LB_Auswahl->selectedItems().size(), 10) << "after a catalogue load every mark is 1";

    // A real mouse click on the list: the marks follow the selection at release.
    pageA.CB_Auswahl->setCurrentIndex(pageA.CB_Auswahl->findText("Keine"));
    // The handler applies the chosen entry. With "Keine", every mark becomes 0 and the list
    // selection empties.
    pageA.CB_AuswahlChange();
    EXPECT_TRUE(pageA.LB_Auswahl->selectedItems().isEmpty());
    for (int row : {1, 4}) {
        // Clicks the centre of each row's rectangle on the viewport, the way a mouse does. Both
        // rows end up marked, so a plain click adds to the selection on this list.
        const QRect r = pageA.LB_Auswahl->visualItemRect(pageA.LB_Auswahl->item(row));
        QTest::mouseClick(pageA.LB_Auswahl->viewport(), Qt::LeftButton, {}, r.center());
    }
    // With items(10), row 1 holds index 47 and row 4 holds index 45.
    const int idx1 = items(10)[1].first, idx4 = items(10)[4].first;
    // Checks the whole index range 1..253, so no mark outside the shown rows may be set either.
    for (int i = 1; i <= 253; ++i)
        EXPECT_EQ(selA.marks[i], (i == idx1 || i == idx4) ? 1 : 0) << i;

    // The queued text answers the name question that the save button asks.
    a.prompt.textAnswers = {QStringLiteral("Zulaufwerte")};
    pageA.Bt_SpeichernClick();
    EXPECT_EQ(a.prompt.inputs, QStringList{"Auswahl speichern als ?"});
    // Report selections are stored as files named after the entered name with the suffix ".CxP".
    EXPECT_EQ(a.prompt.messages, QStringList{"Auswahl als Datei Zulaufwerte.CxP gespeichert."});
    EXPECT_GE(pageA.CB_Auswahl->findText("Zulaufwerte"), 0);

    // Second workstation: the name is offered, choosing it selects the same rows.
    Workstation& b = workstation();
    Auswahl selB(b.link, b.prompt);
    selB.anmelden = [&] { logon(b, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite pageB(selB, nullptr);
    loaded(b, selB, pageB, items(10));
    // Positions 0 and 1 hold the built-in "Alle" and "Keine", so a stored name can only appear
    // from index 2 onwards.
    ASSERT_GE(pageB.CB_Auswahl->findText("Zulaufwerte"), 2) << "after the built-in choices";
    EXPECT_EQ(pageB.CB_Auswahl->itemText(0), QStringLiteral("Alle"));
    EXPECT_EQ(pageB.CB_Auswahl->itemText(1), QStringLiteral("Keine"));
    pageB.CB_Auswahl->setCurrentIndex(pageB.CB_Auswahl->findText("Zulaufwerte"));
    pageB.CB_AuswahlChange();
    // The marks went through the server as a file and arrive unchanged on the second workstation.
    EXPECT_EQ(selB.marks, selA.marks);
    QList<int> rows;
    for (int r = 0; r < pageB.LB_Auswahl->count(); ++r)
        if (pageB.LB_Auswahl->item(r)->isSelected())
            rows << r;
    EXPECT_EQ(rows, (QList<int>{1, 4}));
    // The second workstation received no message, so loading and choosing the name reported no
    // error.
    EXPECT_TRUE(b.prompt.messages.isEmpty()) << b.prompt.messages.join('\n').toStdString();
}

TEST_F(AuswahlServer, NamesWithFullStopAndReservedNamesStoreNothing)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite page(sel, nullptr);
    loaded(a, sel, page, items(5));
    // The name list before any save attempt, compared again after the page reloads.
    const QStringList before = sel.choiceItems(Auswahl::Art::Berichte);

    struct Case {
        QString name;
        QStringList messages;
    };
    // A full stop or slash gets a message, and a full stop is reported before a slash, as
    // "../Zulauf" shows. The built-in names "Alle", "Keine" and "Variabel" are refused without any
    // message.
    const Case cases[] = {
        {"Zu.lauf", {"Name mit . nicht erlaubt !"}},
        {"../Zulauf", {"Name mit . nicht erlaubt !"}},
        {"Zu/lauf", {"Name mit / nicht erlaubt !"}},
        {"Alle", {}},
        {"Keine", {}},
        {"Variabel", {}},
    };
    for (const Case& c : cases) {
        a.prompt.messages.clear();
        a.prompt.textAnswers = {c.name};
        page.Bt_SpeichernClick();
        EXPECT_EQ(a.prompt.messages, c.messages) << c.name.toStdString();
        // No local file under the refused name remains in the working directory either.
        EXPECT_FALSE(QFile::exists(WorkDir::file(c.name + ".CxP"))) << c.name.toStdString();
    }
    // A cancelled question stores nothing either.
    a.prompt.messages.clear();
    // The loop used up the queued answers, so the name question now gets no answer and counts as
    // cancelled.
    page.Bt_SpeichernClick();
    EXPECT_TRUE(a.prompt.messages.isEmpty());

    // Refetches the names, so the check below sees the server's list and not only the page's own.
    page.neuLaden();
    EXPECT_EQ(sel.choiceItems(Auswahl::Art::Berichte), before);
    EXPECT_EQ(page.CB_Auswahl->count(), before.size());

    // Graphic names: the same rules, through the export question.
    page.rbWahl[2]->setChecked(true);
    page.RgWahlClick();
    selectRows(page.lb_wahlgraf, {0});
    page.lb_wahlgrafMouseUp();
    // Each of these names breaks a rule: a full stop in "A.B", and the reserved names "Keine" and
    // "Variabel".
    for (const QString& name : {QStringLiteral("A.B"), QStringLiteral("Keine"), QStringLiteral("Variabel")}) {
        a.prompt.textAnswers = {name};
        page.Bt_SpeichernClick();
    }
    // Clicking the kind again refetches the names for the combo, so a stored name would show here.
    page.RgWahlClick();
    EXPECT_EQ(page.CB_Auswahl->count(), sel.choiceItems(Auswahl::Art::Export).size());
    EXPECT_EQ(page.CB_Auswahl->findText("A.B"), -1);
}

TEST_F(AuswahlServer, GraphicLimitOfSevenAndExportWithoutLimit)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite page(sel, nullptr);
    loaded(a, sel, page, items(10));
    int dialogs = 0;
    // Replaces the graphic dialog, counts its calls and names the group. An empty group argument
    // means a new group is being saved.
    page.grafikDialog = [&](const QString& group) -> std::optional<QString> {
        ++dialogs;
        EXPECT_TRUE(group.isEmpty());
        return QStringLiteral("Sieben");
    };

    // Radio button 1 is the graphic kind. It swaps the report list for the graphic list and starts
    // from "Keine".
    page.rbWahl[1]->setChecked(true);
    page.RgWahlClick();
    EXPECT_TRUE(page.lb_wahlgraf->isVisibleTo(&page));
    EXPECT_FALSE(page.LB_Auswahl->isVisibleTo(&page));
    EXPECT_EQ(page.CB_Auswahl->currentText(), QStringLiteral("Keine"));

    selectRows(page.lb_wahlgraf, {0, 1, 2, 3, 4, 5, 6, 7});
    page.lb_wahlgrafMouseUp();
    // A selection made by hand switches the choice to "Variabel".
    EXPECT_EQ(page.CB_Auswahl->currentText(), QStringLiteral("Variabel"));
    page.Bt_SpeichernClick();
    // Eight graphic values are refused before the dialog opens, as the dialog count of 0 shows.
    EXPECT_EQ(a.prompt.messages, QStringList{"Mehr als 7 Werte für Grafik ausgewählt !"});
    EXPECT_EQ(dialogs, 0);

    a.prompt.messages.clear();
    selectRows(page.lb_wahlgraf, {0, 1, 2, 3, 4, 5, 6});
    page.lb_wahlgrafMouseUp();
    page.Bt_SpeichernClick();
    // Seven values are accepted, so the dialog opens once and its answer names the ".CxG" file.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(a.prompt.messages, QStringList{"Auswahl als Datei Sieben.CxG gespeichert."});

    // The same eight for export are stored.
    a.prompt.messages.clear();
    page.rbWahl[2]->setChecked(true);
    page.RgWahlClick();
    selectRows(page.lb_wahlgraf, {0, 1, 2, 3, 4, 5, 6, 7});
    page.lb_wahlgrafMouseUp();
    // The export kind asks for its name by text and not through the graphic dialog.
    a.prompt.textAnswers = {QStringLiteral("Acht")};
    page.Bt_SpeichernClick();
    EXPECT_EQ(a.prompt.messages, QStringList{"Auswahl als Datei Acht.CxG gespeichert."});
    auswahl::GraphicSettings stored{};
    // Reads the file back from the server. A mode of 0 or more marks a chosen value, and -1 marks
    // one not chosen.
    ASSERT_TRUE(auswahl::decodeGraphic(serverFile(a, a.link.plant(), "Acht.CxG"), stored));
    int count = 0;
    for (int i = 1; i <= 253; ++i)
        count += stored[i].mode >= 0;
    // All eight chosen values were stored, so export has no limit of seven.
    EXPECT_EQ(count, 8);
}

TEST_F(AuswahlServer, StoredGraphicModesSelectItemsAndAClickMakesThemVariable)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite page(sel, nullptr);
    const auto list = items(3);
    loaded(a, sel, page, list);
    page.rbWahl[1]->setChecked(true);
    page.RgWahlClick();

    // Sets the graphic records directly: list[0] with mode 2 and its three numbers, list[1] with
    // mode 0. list[2] keeps the default mode.
    sel.graphic[list[0].first] = {2, 10.0, 90.0, 5.0};
    sel.graphic[list[1].first] = {0, 0, 0, 0};
    page.grafikDialog = [](const QString&) -> std::optional<QString> { return QStringLiteral("Gemischt"); };
    page.Bt_SpeichernClick();
    ASSERT_EQ(a.prompt.messages, QStringList{"Auswahl als Datei Gemischt.CxG gespeichert."});

    Workstation& b = workstation();
    Auswahl selB(b.link, b.prompt);
    selB.anmelden = [&] { logon(b, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite pageB(selB, nullptr);
    loaded(b, selB, pageB, list);
    pageB.rbWahl[1]->setChecked(true);
    pageB.RgWahlClick();
    pageB.CB_Auswahl->setCurrentIndex(pageB.CB_Auswahl->findText("Gemischt"));
    pageB.CB_AuswahlChange();
    // Choosing the stored group selects each row whose mode is 0 or more, and leaves the row with
    // the default mode unselected.
    EXPECT_TRUE(pageB.lb_wahlgraf->item(0)->isSelected());
    EXPECT_TRUE(pageB.lb_wahlgraf->item(1)->isSelected());
    EXPECT_FALSE(pageB.lb_wahlgraf->item(2)->isSelected());
    // The mode and its three numbers come back from the server unchanged.
    EXPECT_EQ(selB.graphic[list[0].first], (GraphicSetting{2, 10.0, 90.0, 5.0}));

    // Export shares the records; switching refetches the names but keeps the modes.
    pageB.rbWahl[2]->setChecked(true);
    pageB.RgWahlClick();
    // Switching the kind resets the choice to "Keine" but, as the next check shows, does not touch
    // the stored modes.
    EXPECT_EQ(pageB.CB_Auswahl->currentText(), QStringLiteral("Keine"));
    EXPECT_EQ(selB.graphic[list[0].first].mode, 2);

    const QRect r = pageB.lb_wahlgraf->visualItemRect(pageB.lb_wahlgraf->item(2));
    // A click on the third row selects it too. All three selected rows then have mode 0, so a
    // click turns list[0]'s mode 2 into 0 as well.
    QTest::mouseClick(pageB.lb_wahlgraf->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(pageB.CB_Auswahl->currentText(), QStringLiteral("Variabel"));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(selB.graphic[list[k].first].mode, 0) << k;

    // "Keine" clears every mode.
    pageB.CB_Auswahl->setCurrentIndex(pageB.CB_Auswahl->findText("Keine"));
    pageB.CB_AuswahlChange();
    // graphicCount counts the records that are set, and after "Keine" there are none.
    EXPECT_EQ(selB.graphicCount(), 0);
    EXPECT_TRUE(pageB.lb_wahlgraf->selectedItems().isEmpty());
}

TEST_F(AuswahlServer, SelectionsBelongToTheirPlant)
{
    Workstation& a = workstation(1);
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    a.prompt.textAnswers = {QStringLiteral("NurMusterstadt")};
    // Saves straight through Auswahl without the page. The name comes from the queued text answer.
    ASSERT_TRUE(sel.speichern(Auswahl::Art::Berichte, {}));

    // Plant index 1 is the second plant. AuswahlHolen then fetches the name list of the plant now
    // current.
    a.link.Anlage_wechseln(1);
    ASSERT_EQ(a.link.plant(), QStringLiteral("@_ANL2"));
    sel.AuswahlHolen();
    EXPECT_FALSE(sel.choiceItems(Auswahl::Art::Berichte).contains("NurMusterstadt"));
    a.prompt.textAnswers = {QStringLiteral("NurPumpwerk")};
    ASSERT_TRUE(sel.speichern(Auswahl::Art::Berichte, {}));

    // Back on the first plant, its own name is offered and the other plant's is not.
    a.link.Anlage_wechseln(0);
    sel.AuswahlHolen();
    const QStringList names = sel.choiceItems(Auswahl::Art::Berichte);
    EXPECT_TRUE(names.contains("NurMusterstadt"));
    EXPECT_FALSE(names.contains("NurPumpwerk"));
}

// A selection the server did not take is not reported as saved: here nobody logs on.
TEST_F(AuswahlServer, ARefusedSaveIsReportedAsFailed)
{
    Workstation& a = workstation(1);
    Auswahl sel(a.link, a.prompt);
    bool asked = false;
    // The hook records the request but does not log on, so the server refuses the file.
    sel.anmelden = [&] { asked = true; }; // the operator cancels the log-on
    a.prompt.textAnswers = {QStringLiteral("OhneAnmeldung")};
    sel.speichern(Auswahl::Art::Berichte, {}); // kept locally only
    EXPECT_TRUE(asked);
    EXPECT_EQ(a.prompt.messages, QStringList{"Auswahldatei konnte nicht übertragen werden !"});
    // Refetches from the server, so a name kept only on the workstation does not count as offered.
    sel.AuswahlHolen();
    EXPECT_FALSE(sel.choiceItems(Auswahl::Art::Berichte).contains("OhneAnmeldung"));
}

// The selections are the plant's: every catalogue load (start, change of plant) fetches the
// plant's name lists and starts the page over with reports and every mark set, whether or not
// the selection page is ever opened.
TEST_F(AuswahlServer, EveryCatalogueLoadFetchesTheSelectionsOfItsPlant)
{
    Workstation& a = workstation(1);
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite page(sel, nullptr);
    a.prompt.textAnswers = {QStringLiteral("NurMusterstadt")};
    // A yes answers the replace question in case the name is already stored on the server.
    a.prompt.yesNoAnswers = {true}; // stored already when the suite ran the test before
    ASSERT_TRUE(sel.speichern(Auswahl::Art::Berichte, {}));
    ParameterCatalogue cat;
    PlantValues plant;
    RoleIndices roles;
    // Runs the full catalogue load for a plant and then rebuilds the page from the catalogue's
    // display items, as a plant switch does.
    auto load = [&](int plantIndex) {
        a.activate();
        a.link.Anlage_wechseln(plantIndex);
        KatalogQuelle source(a.link, a.prompt, sel);
        CatalogueLoadContext ctx{cat, plant, roles, a.prompt, source};
        ctx.warnungen = false;
        ctx.year = a.link.currentDay().year();
        EXPECT_EQ(Init_Names_und_Groups(ctx).status, CatalogueStatus::Loaded) << plantIndex;
        page.setParameter(auswahl::displayItems(cat));
    };
    struct Step {
        int plantIndex;
        bool offered;
    };
    // First plant, then the second, then the first again. The saved name must appear only on the
    // second of these.
    for (const Step& s : {Step{1, false}, Step{0, true}, Step{1, false}}) {
        // Before each load, the graphic kind is chosen and the first shown item's mark is cleared.
        // This lets the checks show that the load resets both.
        page.rbWahl[1]->click(); // the graphic kind was being edited
        sel.marks[cat.indexAtDisplay(1)] = 0;
        load(s.plantIndex);
        EXPECT_EQ(sel.choiceItems(Auswahl::Art::Berichte).contains("NurMusterstadt"), s.offered) << s.plantIndex;
        EXPECT_EQ(page.CB_Auswahl->findText("NurMusterstadt") >= 0, s.offered) << s.plantIndex;
        EXPECT_TRUE(page.rbWahl[0]->isChecked()) << s.plantIndex;
        EXPECT_EQ(sel.marks[cat.indexAtDisplay(1)], 1) << s.plantIndex;
    }
}

// The server stores a file under the 40 characters of the request's name field: a longer
// "{name}.CxP" would arrive cut ("MMM….C") while the operator read that it was saved.
TEST_F(AuswahlServer, NamesThatDoNotFitTheFileNameAreRefusedWithTheirLimit)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite page(sel, nullptr);
    loaded(a, sel, page, items(5));
    // 36 characters plus ".CxP" or ".CxG" make exactly the 40 characters of the name field.
    const QString tooLong = QStringLiteral("Der Name ist zu lang: höchstens 36 Zeichen sind erlaubt !");

    struct Case {
        Auswahl::Art art;
        QString name;
        bool stored;
    };
    const Case cases[] = {
        {Auswahl::Art::Berichte, QString(36, 'M'), true},
        {Auswahl::Art::Berichte, QString(36, QChar(0x00C4)), true}, // "Ä" is one byte on the wire
        {Auswahl::Art::Berichte, QString(37, 'N'), false},
        {Auswahl::Art::Berichte, QString(40, 'O'), false},
        {Auswahl::Art::Berichte, QString(300, 'P'), false},
        {Auswahl::Art::Export, QString(36, 'G'), true},
        {Auswahl::Art::Export, QString(38, 'H'), false},
    };
    for (const Case& c : cases) {
        const bool report = c.art == Auswahl::Art::Berichte;
        const QString file = c.name + (report ? ".CxP" : ".CxG");
        // The kind's enum value is used as the index of its radio button: Berichte is 0 and Export
        // is 2.
        page.rbWahl[static_cast<int>(c.art)]->setChecked(true);
        page.RgWahlClick();
        if (!report) {
            // Export needs values selected before it saves, so two rows are selected first.
            selectRows(page.lb_wahlgraf, {0, 1});
            page.lb_wahlgrafMouseUp();
        }
        a.prompt.messages.clear();
        a.prompt.textAnswers = {c.name};
        page.Bt_SpeichernClick();
        // Failure output shows only the first three characters and the length, because the names
        // can be up to 300 characters long.
        const QString what = QStringLiteral("%1 (%2)").arg(c.name.left(3)).arg(c.name.size());
        EXPECT_EQ(a.prompt.messages,
                  QStringList{c.stored ? QStringLiteral("Auswahl als Datei %1 gespeichert.").arg(file) : tooLong})
            << what.toStdString();
        EXPECT_EQ(page.CB_Auswahl->findText(c.name) >= 0, c.stored) << what.toStdString();
        // Switching the kind again refetches the names, so the second check sees the server's
        // list.
        page.RgWahlClick();
        EXPECT_EQ(page.CB_Auswahl->findText(c.name) >= 0, c.stored) << "after a refresh: " << what.toStdString();
    }
    // Nothing stray on the server under a cut name.
    const auto list = server->runAdmin({"file", "list", "--plant", "1"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    for (const QString& f : list.out.split('\n', Qt::SkipEmptyParts))
        for (const char* cut : {"NNNN", "OOOO", "PPPP", "HHHH"})
            EXPECT_FALSE(f.startsWith(QLatin1String(cut))) << f.toStdString();

    // The link itself never sends a file name the field would cut.
    a.activate();
    // Writes a valid 253-byte report under a 44-character name directly into the working
    // directory, without the page's checks.
    QFile f(WorkDir::file(QString(40, 'Q') + ".CxP"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(253, '\1'));
    f.close();
    // The link refuses to send this name itself. The listing after it shows the server received
    // nothing.
    EXPECT_FALSE(a.link.ArbeitsdateiSenden(QString(40, 'Q') + ".CxP").ok);
    EXPECT_FALSE(server->runAdmin({"file", "list", "--plant", "1"}).out.contains("QQQQ"));
}

// A failed transfer is no save: the name must not appear as if it were stored.
TEST_F(AuswahlServer, AFailedTransferAnnouncesNothingAndOffersNoName)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    AuswahlSeite page(sel, nullptr);
    loaded(a, sel, page, items(5));
    // Quick stop and the dead port make the next transfer fail. No log-on hook is set, so nothing
    // tries to log on.
    a.link.setQuickStop(true);
    a.link.close();
    TcpIpSettings gone = a.link.settings();
    gone.port = 1; // nothing listens there
    a.link.setSettings(gone);

    a.prompt.messages.clear();
    a.prompt.textAnswers = {QStringLiteral("Verloren")};
    page.Bt_SpeichernClick();
    EXPECT_EQ(a.prompt.messages, QStringList{"Auswahldatei konnte nicht übertragen werden !"});
    // The failed name is not added to the choices.
    EXPECT_EQ(page.CB_Auswahl->findText("Verloren"), -1);
}

TEST_F(AuswahlServer, SavingUnderAStoredNameAsksBeforeReplacing)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite page(sel, nullptr);
    const auto list = items(5);
    loaded(a, sel, page, list);
    // Marks only the first item's index, so this file differs from the colleague's file, which
    // marks only list[3].
    sel.reportFromSelection({list[0].first});
    a.prompt.textAnswers = {QStringLiteral("Zulauf")};
    page.Bt_SpeichernClick();
    ASSERT_EQ(a.prompt.messages, QStringList{"Auswahl als Datei Zulauf.CxP gespeichert."});
    const QByteArray first = serverFile(a, a.link.plant(), "Zulauf.CxP");

    // A colleague stores the other choice under the same name, in another spelling.
    Workstation& b = workstation();
    Auswahl selB(b.link, b.prompt);
    selB.anmelden = [&] { logon(b, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    AuswahlSeite pageB(selB, nullptr);
    loaded(b, selB, pageB, list);
    selB.reportFromSelection({list[3].first});
    struct Step {
        bool yes;
        QByteArray expected;
        QStringList messages;
    };
    // The bytes that workstation B's save would store.
    const QByteArray second = auswahl::encodeReport(selB.marks);
    // A no answer keeps A's file and gives no message. A yes replaces it and reports the spelling
    // B typed.
    for (const Step& s : {Step{false, first, {}}, Step{true, second, {"Auswahl als Datei zulauf.CxP gespeichert."}}}) {
        b.activate();
        b.prompt.questions.clear();
        b.prompt.messages.clear();
        b.prompt.yesNoAnswers = {s.yes};
        b.prompt.textAnswers = {QStringLiteral("zulauf")};
        pageB.Bt_SpeichernClick();
        // The question uses the stored spelling "Zulauf" although "zulauf" was typed, so the
        // existing name is matched without regard to case.
        EXPECT_EQ(b.prompt.questions, QStringList{"Auswahl Zulauf ersetzen ?"}) << s.yes;
        EXPECT_EQ(b.prompt.messages, s.messages) << s.yes;
        EXPECT_EQ(serverFile(b, b.link.plant(), "Zulauf.CxP"), s.expected) << s.yes;
    }

    // Editing a graphic group and saving it under its own name replaces it without a question.
    pageB.rbWahl[1]->setChecked(true);
    pageB.RgWahlClick();
    selectRows(pageB.lb_wahlgraf, {0});
    pageB.lb_wahlgrafMouseUp();
    // A new group gets the name "Linien", and editing an existing group keeps the group's own
    // name.
    pageB.grafikDialog = [](const QString& group) -> std::optional<QString> {
        return group.isEmpty() ? QStringLiteral("Linien") : group;
    };
    b.prompt.questions.clear();
    pageB.Bt_SpeichernClick();
    pageB.CB_Auswahl->setCurrentIndex(pageB.CB_Auswahl->findText("Linien"));
    // Editing and saving the stored group under its own name asks nothing, unlike a report save
    // under a stored name.
    pageB.bt_bearbClick();
    EXPECT_TRUE(b.prompt.questions.isEmpty()) << b.prompt.questions.join('\n').toStdString();
}

TEST_F(AuswahlServer, StoredSelectionsAreDeletedAndRenamedByALoggedOnUser)
{
    {
        // A colleague, logged on, has stored them.
        Workstation& kollege = workstation();
        // The colleague stores the three names while logged on. Workstation a below is not logged
        // on.
        ASSERT_TRUE(logon(kollege, "agrclrv", "kiwam"));
        Auswahl selK(kollege.link, kollege.prompt);
        for (const QString& n : {QStringLiteral("Alt"), QStringLiteral("Weg"), QStringLiteral("Bleibt")}) {
            kollege.prompt.textAnswers = {n};
            ASSERT_TRUE(selK.speichern(Auswahl::Art::Berichte, {}));
        }
    }
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    AuswahlSeite page(sel, nullptr);
    loaded(a, sel, page, items(5));
    page.neuLaden();
    auto choose = [&](const QString& n) { page.CB_Auswahl->setCurrentIndex(page.CB_Auswahl->findText(n)); };
    // Other tests of the suite store their own selections on the same plant.
    const QStringList mine{"Alt", "Bleibt", "Neu", "Weg"};
    auto stored = [&] {
        a.activate();
        QStringList out;
        for (const QString& n : sel.choiceItems(Auswahl::Art::Berichte))
            if (mine.contains(n))
                out << n;
        return out;
    };
    auto offered = [&] {
        QStringList out;
        for (int i = 0; i < page.CB_Auswahl->count(); ++i)
            if (mine.contains(page.CB_Auswahl->itemText(i)))
                out << page.CB_Auswahl->itemText(i);
        return out;
    };
    ASSERT_EQ(stored(), (QStringList{"Alt", "Bleibt", "Weg"}));

    // Not logged on: the log-on is offered as for saving; cancelled, the deletion is refused and
    // nothing changes.
    bool logonOffered = false;
    // The hook only records that it was called, which stands for an operator who cancels the
    // log-on.
    sel.anmelden = [&] { logonOffered = true; };
    a.prompt.messages.clear();
    // Confirms the deletion, so the refusal below comes from missing rights and not from a
    // declined question.
    a.prompt.yesNoAnswers = {true};
    choose("Weg");
    page.bt_LoeschenClick();
    EXPECT_TRUE(logonOffered);
    EXPECT_EQ(a.prompt.messages, QStringList{"Sie haben keine ausreichenden Rechte !"});
    page.neuLaden();
    EXPECT_EQ(stored(), (QStringList{"Alt", "Bleibt", "Weg"}));

    ASSERT_TRUE(logon(a, "agrclrv", "kiwam"));
    struct Step {
        QString choice;
        bool rename;
        QList<bool> yes;
        QList<std::optional<QString>> text;
        QStringList messages;
        QStringList after;
    };
    // Each step gives the chosen entry, whether it is a rename, the yes/no and text answers, the
    // expected messages and the names left. A rename to an existing or reserved name, a name with
    // a full stop, or a 37-character name is refused with a message. An empty text answer cancels
    // without a message.
    const Step steps[] = {
        {"Weg", false, {false}, {}, {}, {"Alt", "Bleibt", "Weg"}},
        {"Weg", false, {true}, {}, {"Auswahl Weg gelöscht."}, {"Alt", "Bleibt"}},
        {"Alle", false, {true}, {}, {"Wählen Sie zuerst eine gespeicherte Auswahl !"}, {"Alt", "Bleibt"}},
        {"Alt", true, {}, {QStringLiteral("Bleibt")}, {"Eine Auswahl Bleibt gibt es schon !"}, {"Alt", "Bleibt"}},
        {"Alt", true, {}, {QStringLiteral("Keine")}, {"Der Name Keine ist für die festen Einträge reserviert !"},
         {"Alt", "Bleibt"}},
        {"Alt", true, {}, {QStringLiteral("A.B")}, {"Name mit . nicht erlaubt !"}, {"Alt", "Bleibt"}},
        {"Alt", true, {}, {QString(37, 'L')}, {"Der Name ist zu lang: höchstens 36 Zeichen sind erlaubt !"},
         {"Alt", "Bleibt"}},
        {"Alt", true, {}, {std::nullopt}, {}, {"Alt", "Bleibt"}},
        {"Alt", true, {}, {QStringLiteral("Neu")}, {"Auswahl Alt heißt jetzt Neu."}, {"Bleibt", "Neu"}},
    };
    const QByteArray bleibt = serverFile(a, a.link.plant(), "Bleibt.CxP");
    const QByteArray alt = serverFile(a, a.link.plant(), "Alt.CxP");
    for (const Step& s : steps) {
        a.activate();
        choose(s.choice);
        // Both buttons are disabled only for "Alle". The step for "Alle" calls the handler
        // directly and gets a message instead.
        EXPECT_EQ(page.bt_Loeschen->isEnabled(), s.choice != "Alle") << s.choice.toStdString();
        EXPECT_EQ(page.bt_Umbenennen->isEnabled(), s.choice != "Alle") << s.choice.toStdString();
        a.prompt.messages.clear();
        a.prompt.yesNoAnswers = s.yes;
        a.prompt.textAnswers = s.text;
        s.rename ? page.bt_UmbenennenClick() : page.bt_LoeschenClick();
        EXPECT_EQ(a.prompt.messages, s.messages) << s.choice.toStdString();
        EXPECT_EQ(stored(), s.after) << s.choice.toStdString();
        EXPECT_EQ(offered(), s.after) << s.choice.toStdString();
    }
    // The renamed file has the bytes "Alt" had before, and "Bleibt" stays untouched through every
    // step.
    EXPECT_EQ(serverFile(a, a.link.plant(), "Neu.CxP"), alt) << "a renamed selection keeps its marks";
    EXPECT_EQ(serverFile(a, a.link.plant(), "Bleibt.CxP"), bleibt);
}

// The server's own guard: deleting and renaming need a log-on, a selection that exists and a
// new name that neither is taken nor changes the kind.
TEST_F(AuswahlServer, TheServerGuardsDeletingAndRenaming)
{
    Workstation& a = workstation();
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    // Saving both names first, with a log-on, gives the cases below files to act on.
    for (const QString& n : {QStringLiteral("Eins"), QStringLiteral("Zwei")}) {
        a.prompt.textAnswers = {n};
        ASSERT_TRUE(sel.speichern(Auswahl::Art::Berichte, {}));
    }
    struct Case {
        bool logon;
        QString file;
        QString target; // empty: delete
        bool accepted;
    };
    // An empty target means delete. Refusals cover: no log-on, a missing file, a file that is not
    // a selection, a taken target, a change from ".CxP" to ".CxG", a path, and an extra full stop.
    // A change of case only is accepted, and the deletion that follows finds the file under its
    // new spelling.
    const Case cases[] = {
        {false, "Eins.CxP", "", false},
        {false, "Eins.CxP", "Drei.CxP", false},
        {true, "Fehlt.CxP", "", false},
        {true, "LIMITS.INI", "", false},
        {true, "Eins.CxP", "Zwei.CxP", false},
        {true, "Eins.CxP", "Eins.CxG", false},
        {true, "Eins.CxP", "../Eins.CxP", false},
        {true, "Eins.CxP", "Ei.ns.CxP", false},
        {true, "Eins.CxP", "EINS.CxP", true},
        {true, "EINS.CxP", "", true},
    };
    for (const Case& c : cases) {
        // Each case runs on a workstation of its own, so a log-on from an earlier case cannot
        // carry over.
        Workstation& w = workstation();
        if (c.logon) {
            ASSERT_TRUE(logon(w, "agrclrv", "kiwam"));
        }
        const bool ok = (c.target.isEmpty() ? w.link.AuswahlLoeschen(c.file) : w.link.AuswahlUmbenennen(c.file, c.target)).ok;
        EXPECT_EQ(ok, c.accepted) << c.file.toStdString() << " -> " << c.target.toStdString();
    }
    const auto list = server->runAdmin({"file", "list", "--plant", "1"});
    // Neither spelling of "Eins" is left after the rename and delete, while "Zwei" and the
    // non-selection file stay.
    EXPECT_FALSE(list.out.contains("Eins", Qt::CaseInsensitive)) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("Zwei.CxP")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("LIMITS.INI")) << list.out.toStdString();
    a.activate();
    sel.AuswahlHolen();
    const QStringList names = sel.choiceItems(Auswahl::Art::Berichte);
    EXPECT_TRUE(names.contains("Zwei"));
    EXPECT_FALSE(names.contains("Eins", Qt::CaseInsensitive));
}

TEST_F(AuswahlServer, AdministratorDeletesASelectionAndItsNameLeavesTheList)
{
    Workstation& a = workstation(2);
    Auswahl sel(a.link, a.prompt);
    sel.anmelden = [&] { logon(a, "agrclrv", "kiwam"); }; // the server stores selections of logged-on users
    a.prompt.textAnswers = {QStringLiteral("Pumpen")};
    ASSERT_TRUE(sel.speichern(Auswahl::Art::Berichte, {}));
    struct Case {
        QStringList args;
        int exitCode;
    };
    // A missing file, a missing name and a path each fail, and only the plain existing name is
    // deleted.
    const Case cases[] = {
        {{"file", "del", "--plant", "2", "Fehlt.CxP"}, 1},
        {{"file", "del", "--plant", "2"}, 1},
        {{"file", "del", "--plant", "2", "../Pumpen.CxP"}, 1},
        {{"file", "del", "--plant", "2", "Pumpen.CxP"}, 0},
    };
    for (const Case& c : cases) {
        const auto r = server->runAdmin(c.args);
        // Only success versus failure is compared, not the exact exit code.
        EXPECT_EQ(r.exitCode != 0, c.exitCode != 0) << c.args.join(' ').toStdString() << r.err.toStdString();
    }
    a.activate();
    // After the admin deletion, a fresh fetch no longer offers the name.
    sel.AuswahlHolen();
    EXPECT_FALSE(sel.choiceItems(Auswahl::Art::Berichte).contains("Pumpen"));
    EXPECT_FALSE(server->runAdmin({"file", "list", "--plant", "2"}).out.contains("Pumpen"));
}
