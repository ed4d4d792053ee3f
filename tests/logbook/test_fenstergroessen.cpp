// Every window of the workstation fits a small screen: none insists on a minimum size beyond it
// (with room for the title bar and a panel), and none opens larger than the screen it is shown on.
// At its first size every window shows its title, and no control is cut off by a pane too
// narrow for it.
#include "calc/ui/InterneVariablenDialog.h"
#include "comparison/ui/leistung.h"
#include "editors/ui/aqs.h"
#include <QTableWidget>
#include "editors/ui/bemerkungen.h"
#include "editors/ui/gangwerte.h"
#include "editors/ui/qgri.h"
#include "export/ui/exp.h"
#include "reports/annual/ui/jahrexport.h"
#include "graphics/ui/Grafikeinstellungen.h"
#include "graphics/ui/JGra.h"
#include "graphics/ui/Multigrafik.h"
#include "graphics/ui/Summhauf.h"
#include "logbook/ui/about.h"
#include "logbook/ui/aenderungsverlauf.h"
#include "logbook/ui/hilfe.h"
#include "logbook/ui/news.h"
#include "logbook/ui/pass.h"
#include "logbook/ui/tform1.h"
#include "support/scripted_prompt.h"
#include "model/ui/datu.h"
#include "model/ui/fo_meldungen.h"
#include "model/ui/formate.h"
#include "model/ui/ind.h"
#include "model/ui/ini2.h"
#include "model/ui/msg.h"
#include "model/ui/sdat.h"
#include "model/workdir.h"
#include "output/reportengine.h"
#include "output/ui/designer.h"
#include "output/ui/Drucker.h"
#include "output/ui/reporthost.h"
#include "output/ui/reportwindow.h"
#include "reports/annual/jahresauswertung.h"
#include "reports/annual/ui/jahrdruckll.h"
#include "reports/annual/ui/prt4.h"
#include "reports/monthly/ui/fremd.h"
#include "reports/monthly/ui/monatsberichte.h"
#include "reports/monthly/ui/monbereinstell.h"
#include "reports/monthly/ui/moprt.h"
#include "reports/period/ui/stat.h"
#include "reports/period/ui/taprt.h"
#include "regulatory/ui/eigenueberwachung.h"
#include "regulatory/ui/ekvo.h"
#include "support/bildschirm.h"
#include "support/demo_server.h"
#include "support/main_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The windows are judged on the screen plants use, 1024 x 768.
const bool kBildschirm = offscreenBildschirm(QSize(1024, 768));

// Asserts inside a void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test on
// a wrong screen.
void pruefeBildschirm()
{
    // kBildschirm is set during static initialization, before any test runs. False means the
    // offscreen screen could not be set up.
    ASSERT_TRUE(kBildschirm);
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1024, 768));
}

// The smallest screen a plant still runs the workstation on, 800 x 600, less a title bar and a
// desktop panel; what fits there fits 1024 x 768 and 1280 x 1024 as well.
const QSize kPlatz(800, 600 - 60);

// A report window with one empty page, enough to measure a report window without any report data.
class LeererBericht : public ReportWindowBase {
public:
    LeererBericht() : ReportWindowBase(QStringLiteral("Monatsbericht")) {}

protected:
    int pageCount() const override { return 1; }
    void buildFonts(int size, bool) override { fontTable().buildReportTable(QStringLiteral("Arial"), size, 2, 7); }
    void drawPage(PageCanvas&, int, bool) override {}
};

// The smallest size the window lets itself be given, the size it opens with, and what is cut at
// that size.
struct Groessen {
    QSize minimum;
    QSize geoeffnet;
    QStringList abgeschnitten;
};

// Walks the parents up to the window. It returns true when the control sits inside an item view, a
// combo box or a spin box, whose inner widgets are sized by their container and are left out of
// the cut check.
bool inListe(const QWidget* c, const QWidget* fenster)
{
    for (const QWidget* p = c->parentWidget(); p && p != fenster; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

// Gives the class name, the object name and the first 40 characters of a button's or label's text,
// so a failure names the control.
QString beschreibung(const QWidget* c)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(c))
        text = b->text();
    else if (auto* l = qobject_cast<const QLabel*>(c))
        text = l->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(c->metaObject()->className()), c->objectName(), text.left(40));
}

// Controls the operator cannot see whole at the window's first size.
QStringList abgeschnitten(QWidget& w)
{
    QStringList out;
    // The title bar leaves the title and its buttons room; a window narrower than its title has
    // opened at some accidental size.
    const int titel = w.fontMetrics().horizontalAdvance(w.windowTitle()) + 100;
    if (w.width() < titel)
        out << QStringLiteral("Fenster %1 breit, Titel braucht %2").arg(w.width()).arg(titel);
    for (QWidget* c : w.findChildren<QWidget*>()) {
        // Counted as controls are buttons, line edits, combo boxes, spin boxes, and labels that
        // neither wrap nor show a pixmap. Other labels are not checked.
        const bool steuer = qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                            qobject_cast<QComboBox*>(c) || qobject_cast<QAbstractSpinBox*>(c) ||
                            (qobject_cast<QLabel*>(c) && !qobject_cast<QLabel*>(c)->wordWrap() &&
                             qobject_cast<QLabel*>(c)->pixmap().isNull());
        // Hidden controls, those inside a list and zero-width ones are skipped.
        if (!steuer || !c->isVisibleTo(&w) || inListe(c, &w) || c->width() <= 0)
            continue;
        // The width of the part of the control left uncovered by other widgets and its parents.
        // For example, a 120 px button with 80 px visible is reported, while one with 0 px visible
        // is taken as scrolled away.
        const int sichtbar = c->visibleRegion().boundingRect().width();
        // Scrolled out of sight vertically (a long form) is no cut; a control that shows only
        // part of its width is.
        if (sichtbar > 0 && sichtbar < c->width())
            out << QStringLiteral("%1: nur %2 von %3 sichtbar").arg(beschreibung(c)).arg(sichtbar).arg(c->width());
    }
    return out;
}

Groessen messen(QWidget& w)
{
    // The order matters: the size and the cut list are taken at the first show, and only then is
    // the window shrunk. Shrinking first would look for cuts at the minimum size.
    w.show();
    QCoreApplication::processEvents();
    Groessen g;
    g.geoeffnet = w.size();
    g.abgeschnitten = abgeschnitten(w);
    // Resizing to 1 x 1 is held back by the window's minimum size and layout, so the size read
    // afterwards is the smallest the window allows.
    w.resize(1, 1);
    QCoreApplication::processEvents();
    g.minimum = w.size();
    return g;
}

// A prompt that, like a message box, keeps an event loop running while it is shown, and notes
// the size of the window the operator sees behind it.
class MeldungsfensterPrompt : public ScriptedPrompt {
public:
    void message(const QString& text, const QString& title, Icon icon, const QString& button) override
    {
        // The base records the message, and then each visible top-level window named beobachtet
        // has its size noted.
        ScriptedPrompt::message(text, title, icon, button);
        // A window that counts as shown but whose native window is not on screen yet is what
        // the operator sees as nothing at all.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == beobachtet)
                dahinter << (w->windowHandle() && w->windowHandle()->isVisible() ? w->size() : QSize());
        // A local event loop running for 20 ms lets queued events, such as a pending show of the
        // window, run while the message is up, as a real message box would.
        QEventLoop schleife;
        QTimer::singleShot(20, &schleife, &QEventLoop::quit);
        schleife.exec();
    }
    QString beobachtet;
    QList<QSize> dahinter;
};

// The modal window of type T as it first appears on screen, closed again at once.
template <typename T>
QSize ersteGroesse(const std::function<void()>& oeffnen)
{
    QSize groesse;
    bool gesehen = false;
    std::function<void()> warten;
    int versuche = 500;
    // Polls every 10 ms, up to 500 times, for an active modal window of type T. The first poll is
    // scheduled before oeffnen, because the modal window's own event loop keeps oeffnen from
    // returning while the window is open.
    warten = [&] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w) {
            if (--versuche > 0)
                QTimer::singleShot(10, warten);
            return;
        }
        gesehen = true;
        groesse = w->size();
        // The qualified call runs QDialog's own reject and skips any override in T. T must
        // therefore derive from QDialog.
        w->QDialog::reject();
    };
    QTimer::singleShot(10, warten);
    oeffnen();
    // If all 500 polls pass without the window, the size stays empty, which the callers' minimum
    // checks also flag.
    EXPECT_TRUE(gesehen) << "the window did not open";
    return groesse;
}

// Controls of a tool row or tool bar of `fenster` that do not show their whole text, and tool
// bars that hide actions behind their overflow arrow.
QStringList werkzeugzeilenAbgeschnitten(QWidget& fenster)
{
    QStringList out;
    QList<QWidget*> zeilen;
    // A row is any visible tool bar, or any visible widget whose object name starts with
    // toolPanel.
    for (QWidget* w : fenster.findChildren<QWidget*>())
        if (w->isVisible() && (qobject_cast<QToolBar*>(w) || w->objectName().startsWith(QLatin1String("toolPanel"))))
            zeilen << w;
    for (QWidget* zeile : zeilen) {
        // A Qt tool bar shows its extension button, found here by its internal object name, only
        // when its actions do not fit.
        if (auto* tb = qobject_cast<QToolBar*>(zeile))
            if (auto* pfeil = tb->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")); pfeil && pfeil->isVisible())
                out << QStringLiteral("actions of a tool bar behind its arrow");
        for (QWidget* w : zeile->findChildren<QWidget*>()) {
            // Widgets with an Ignored horizontal policy may be squeezed to any width by the
            // layout, so they are not checked.
            if (!w->isVisible() || w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
                continue;
            QString text;
            int noetig = 0;
            if (auto* l = qobject_cast<QLabel*>(w)) {
                text = l->text();
                // A label needs its text's width plus the margin on both sides. For example, a
                // text 90 px wide with margin 2 needs 94 px.
                noetig = l->fontMetrics().horizontalAdvance(text) + 2 * l->margin();
                if (text.isEmpty() || l->width() >= noetig)
                    continue;
            } else if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w)) {
                // The style's minimum width of a push button is no text that is cut ("<").
                text = qobject_cast<QAbstractButton*>(w)->text().remove(QLatin1Char('&'));
                noetig = w->fontMetrics().horizontalAdvance(text) + 6;
                if (w->width() >= noetig)
                    continue;
            } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
                text = qobject_cast<QComboBox*>(w) ? qobject_cast<QComboBox*>(w)->currentText() : qobject_cast<QAbstractButton*>(w)->text();
                // Other buttons and combo boxes are measured by their size hint, which includes
                // the indicator or arrow next to the text.
                noetig = w->sizeHint().width();
                if (w->width() >= noetig)
                    continue;
            } else {
                continue;
            }
            // Each cut control is listed with its class, its text, its actual width and the width
            // it needs.
            out << QStringLiteral("%1 \"%2\" %3 of %4 px").arg(QString::fromLatin1(w->metaObject()->className()), text).arg(w->width()).arg(noetig);
        }
    }
    return out;
}

// The demonstration installation's workstation, logged on.
struct Arbeitsplatz {
    QTemporaryDir work;
    MeldungsfensterPrompt prompt;
    std::unique_ptr<TForm1> form;

    // Fails early without a demo server or a valid folder. After the start it sizes the window to
    // 1024 x 768, shows it and runs the logon with the input from logonAs. The result is whether
    // the link is then logged on.
    bool starten()
    {
        ServerProcess* server = demoServer();
        if (!server || !work.isValid())
            return false;
        prepareWorkDir(work.path(), true);
        TForm1Options o = mainWindowOptions(work.path(), server->port(), &prompt, 1000);
        o.logonInput = logonAs();
        form = std::make_unique<TForm1>(o);
        if (!form->started())
            return false;
        form->resize(1024, 768);
        form->show();
        form->showLogon();
        return form->link().loggedIn();
    }
};

} // namespace

TEST(Fenstergroessen, ToolRowsShowEveryControlWhole)
{
    ASSERT_NO_FATAL_FAILURE(pruefeBildschirm());
    Arbeitsplatz a;
    ASSERT_TRUE(a.starten()) << demoServerLog().toStdString() << a.prompt.log.join(QLatin1Char('|')).toStdString();
    TForm1& form = *a.form;
    struct Fenster {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> bauen;
    } const fenster[] = {
        {"TFo_JGraf", [&] {
             auto w = std::make_unique<TFo_JGraf>(form);
             w->vorbereiten({form.currentIndex()}, 13, form.workingDate().year(), false);
             return w;
         }},
        {"TFo_Bemerkungen", [&] { return std::make_unique<TFo_Bemerkungen>(form); }},
    };
    for (const Fenster& f : fenster) {
        std::unique_ptr<QWidget> w = f.bauen();
        // As it opens, and on a 1024 x 768 screen.
        w->show();
        QCoreApplication::processEvents();
        // Comparing the joined list with an empty string prints every cut control on failure.
        EXPECT_EQ(werkzeugzeilenAbgeschnitten(*w).join(QStringLiteral(" | ")).toStdString(), "") << f.name << " at " << w->width() << " px";
        w->resize(1024, 768);
        QCoreApplication::processEvents();
        EXPECT_EQ(werkzeugzeilenAbgeschnitten(*w).join(QStringLiteral(" | ")).toStdString(), "") << f.name << " at 1024 px";
        w->close();
    }
}

TEST(Fenstergroessen, WindowsOpenAtTheirSizeAlsoWithAMessageWhileLoading)
{
    ASSERT_NO_FATAL_FAILURE(pruefeBildschirm());
    Arbeitsplatz a;
    ASSERT_TRUE(a.starten()) << demoServerLog().toStdString() << a.prompt.log.join(QLatin1Char('|')).toStdString();
    TForm1& form = *a.form;
    MeldungsfensterPrompt& prompt = a.prompt;

    // Each case gives the window, the object name the prompt watches, a step run beforehand, the
    // opening itself, the least size expected and whether a message must come.
    struct Fall {
        const char* name;
        const char* objekt;
        std::function<void()> vorher;
        std::function<QSize()> oeffnen;
        QSize mindestens;
        bool meldung; // a message comes up while the window loads
    } const faelle[] = {
        {"TFo_AQS, year not stored yet", "TFo_AQS", [] {},
         [&] { return ersteGroesse<TFo_AQS>([&] { AQS_oeffnen(form, &form); }); }, QSize(100 + 30 + 6 * 75, 14 * 18), true},
        {"TFo_AQS, year stored", "TFo_AQS",
         [&] {
             // Saving a value first means that the next opening finds the year stored and shows no
             // message.
             TFo_AQS f(form, &form);
             f.FormShow();
             f.GrAQS->item(1, 2)->setText(QStringLiteral("4,2"));
             f.Bt_SpeichernClick();
         },
         [&] { return ersteGroesse<TFo_AQS>([&] { AQS_oeffnen(form, &form); }); }, QSize(100 + 30 + 6 * 75, 14 * 18), false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        f.vorher();
        // The prompt watches windows with this object name. The lists are cleared so each case
        // sees only its own messages and sizes.
        prompt.beobachtet = QString::fromLatin1(f.objekt);
        prompt.dahinter.clear();
        prompt.messages.clear();
        const QSize groesse = f.oeffnen();
        EXPECT_GE(groesse.width(), f.mindestens.width()) << groesse.width() << " x " << groesse.height();
        EXPECT_GE(groesse.height(), f.mindestens.height()) << groesse.width() << " x " << groesse.height();
        EXPECT_EQ(!prompt.messages.isEmpty(), f.meldung) << prompt.messages.join(QLatin1Char('|')).toStdString();
        // A message comes before the window is shown, or over the window at its size.
        for (const QSize& d : prompt.dahinter) {
            EXPECT_GE(d.width(), f.mindestens.width()) << "behind the message";
            EXPECT_GE(d.height(), f.mindestens.height()) << "behind the message";
        }
    }
}

TEST(Fenstergroessen, EveryWindowFitsASmallScreen)
{
    ASSERT_NO_FATAL_FAILURE(pruefeBildschirm());
    ServerProcess* server = demoServer();
    ASSERT_TRUE(server) << demoServerLog().toStdString();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    prepareWorkDir(work.path(), true);
    ScriptedPrompt prompt;
    // The main window is built here without the logon and is measured first.
    TForm1 form(mainWindowOptions(work.path(), server->port(), &prompt, 1000));
    ASSERT_TRUE(form.started()) << prompt.log.join(QLatin1Char('|')).toStdString();
    const Groessen haupt = messen(form);

    auswahl::GraphicSettings grafik{};
    const QString projekt = work.filePath(QStringLiteral("Summenhäufigkeit.lst"));
    // An empty string from ensureProject means the project file is in place for the designer
    // window below.
    ASSERT_EQ(LlEngine::ensureProject(projekt, {QStringLiteral("Zeitraum")}, {QStringLiteral("ParamName")}), QString());
    struct Fenster {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> bauen;
    };
    // Each factory builds one window, with empty or default data wherever the window only needs
    // something to show.
    const Fenster fenster[] = {
        {"TAboutBox", [] { return std::make_unique<TAboutBox>(); }},
        {"TFo_Neues", [] { return std::make_unique<TFo_Neues>(); }},
        {"TFo_Hilfe", [&] { return std::make_unique<TFo_Hilfe>(nullptr, &prompt); }},
        {"TFo_Tips", [] { return std::make_unique<TFo_Tips>(); }},
        {"TPasswordDlg", [&] { return std::make_unique<TPasswordDlg>(form.benutzer(), form.link().rights, prompt); }},
        {"TFo_Meldungen", [] { return std::make_unique<TFo_Meldungen>(); }},
        {"TFo_Msg", [] { return std::make_unique<TFo_Msg>(); }},
        {"TFo_Datum", [&] { return std::make_unique<TFo_Datum>(nullptr, &prompt); }},
        {"TFo_SDat", [] { return std::make_unique<TFo_SDat>(); }},
        {"TFo_Formate", [] { return std::make_unique<TFo_Formate>(); }},
        {"TFo_ini2", [&] { return std::make_unique<TFo_ini2>(form.katalog(), nullptr, &prompt); }},
        {"TFo_Ind1", [&] { return std::make_unique<TFo_Ind1>(form.rollen(), form.katalog(), [] { return false; }, nullptr, &prompt); }},
        {"TFo_Ind2", [&] { return std::make_unique<TFo_Ind2>(form.rollen(), form.katalog(), [] { return false; }, nullptr, &prompt); }},
        {"TFo_InterneVariablen", [&] {
             return std::make_unique<TFo_InterneVariablen>(form.interneVariablen(), form.variablenGrid(),
                                                           QStringLiteral("TAROLOG_VARIABLE.VMR"), prompt);
         }},
        {"TFo_Grafikeinstellungen", [&] { return std::make_unique<TFo_Grafikeinstellungen>(grafik, nullptr, &prompt); }},
        {"TFo_Drucker", [&] { return std::make_unique<TFo_Drucker>(form.tarologIni(), prompt); }},
        {"TFo_LLOptionen", [] { return std::make_unique<TFo_LLOptionen>(QStringLiteral("Drucker einstellen"), PrintDestination{}); }},
        {"TFo_LLDesigner", [&] {
             return std::make_unique<TFo_LLDesigner>(QStringLiteral("Summenhäufigkeit"), projekt, ReportValues{}, ReportValues{});
         }},
        {"Berichtsfenster", [] { return std::make_unique<LeererBericht>(); }},
        {"TFo_Export", [&] { return std::make_unique<TFo_Export>(form, form.workingDate(), form.workingDate()); }},
        {"TFo_Fremd", [] { return std::make_unique<TFo_Fremd>(QList<FremdZeile>{}); }},
        {"TFo_MonBerEinstell", [&] {
             return std::make_unique<TFo_MonBerEinstell>(form.katalog(), form.rollen(), form.limitsIni(), nullptr, &prompt);
         }},
        {"TFo_Stat", [&] {
             return std::make_unique<TFo_Stat>(form, StatistikErgebnis{}, StatistikEinstellungen{}, QStringLiteral("Musterstadt"));
         }},
        {"TFo_TaPrt", [&] {
             return std::make_unique<TFo_TaPrt>(form, form.tagesdaten(), form.workingDate(), QStringLiteral("Musterstadt"));
         }},
        {"TFo_Aenderungsverlauf", [&] {
             return std::make_unique<TFo_Aenderungsverlauf>(form.katalog(), form.workingDate(), form.currentIndex(),
                                                            std::vector<ServerLink::VerlaufEintrag>{});
         }},
        {"TFo_MoPrt", [&] {
             return std::make_unique<TFo_MoPrt>(form, form.workingDate().month(), form.workingDate().year());
         }},
        {"TFo_Monatsberichte", [&] { return std::make_unique<TFo_Monatsberichte>(form); }},
        {"TFo_PRT4", [&] {
             // The running year evaluated as far as it goes, so that the window holds its pages.
             auto w = std::make_unique<TFo_PRT4>(form);
             const int jahr = form.workingDate().year();
             w->vorbereiten(jahr, jahresbericht::Jahresbericht_vorbereiten(form, jahr, prompt, jahresbericht::ersetzenFragen(prompt)));
             return w;
         }},
        {"TFo_JahrDruckLL", [&] { return std::make_unique<TFo_JahrDruckLL>(form, reportEngine()); }},
        {"TFo_JahrExport", [&] { return std::make_unique<TFo_JahrExport>(form); }},
        {"TFo_JGraf", [&] { return std::make_unique<TFo_JGraf>(form); }},
        {"TFo_Multigrafik", [&] { return std::make_unique<TFo_Multigrafik>(form); }},
        {"TFo_Summenhauf", [&] { return std::make_unique<TFo_Summenhauf>(form); }},
        {"TFo_Bemerkungen", [&] { return std::make_unique<TFo_Bemerkungen>(form); }},
        {"TFo_QGrid", [&] { return std::make_unique<TFo_QGrid>(form, form.workingDate()); }},
        {"TFo_AQS", [&] { return std::make_unique<TFo_AQS>(form); }},
        {"TFo_AQSDruck", [] {
             aqs::Gitter g;
             aqs::beschriften(g);
             return std::make_unique<TFo_AQSDruck>(g, aqs::Druckdaten{});
         }},
        {"TFo_Gangwerte", [&] {
             return std::make_unique<TFo_Gangwerte>(form, QStringLiteral("Q/Zulauf (m³)"), QStringLiteral("m³/h"));
         }},
        {"TFo_Ganglinie", [&] { return std::make_unique<TFo_Ganglinie>(prompt); }},
        {"TFo_Leist", [&] { return std::make_unique<TFo_Leist>(form); }},
        {"TFo_Leistung_LL", [&] { return std::make_unique<TFo_Leistung_LL>(form); }},
        {"LeistungsSeite", [] { return std::make_unique<LeistungsSeite>(leistung::LeistungsBericht{}); }},
        {"TFo_Eigenueberwachung", [&] { return std::make_unique<TFo_Eigenueberwachung>(form); }},
        {"TFo_EKVO_Hessen", [&] { return std::make_unique<TFo_EKVO_Hessen>(form); }},
        {"TFo_EKVO1ber", [&] { return std::make_unique<TFo_EKVO1ber>(form, QStringLiteral("Musterstadt")); }},
    };

    // The available area of the offscreen screen, against which the opening sizes are checked.
    const QSize bildschirm = QGuiApplication::primaryScreen()->availableGeometry().size();
    std::vector<std::pair<QString, Groessen>> alle{{QStringLiteral("TForm1"), haupt}};
    // Each window is built, measured, closed and destroyed before the next one is built, so only
    // one is on screen at a time.
    for (const Fenster& f : fenster) {
        std::unique_ptr<QWidget> w = f.bauen();
        alle.emplace_back(QString::fromUtf8(f.name), messen(*w));
        w->close();
    }
    // The main window's measurement is checked by the same rules as all the others.
    for (const auto& [name, g] : alle) {
        SCOPED_TRACE(name.toStdString());
        // The minimum must fit kPlatz, 800 x 540, while the opening size only has to fit the
        // test's screen.
        EXPECT_LE(g.minimum.width(), kPlatz.width()) << "minimum " << g.minimum.width() << " x " << g.minimum.height();
        EXPECT_LE(g.minimum.height(), kPlatz.height()) << "minimum " << g.minimum.width() << " x " << g.minimum.height();
        // Opening larger than the screen the test runs on would hide the window's edges there.
        EXPECT_LE(g.geoeffnet.width(), bildschirm.width()) << "opens " << g.geoeffnet.width() << " x " << g.geoeffnet.height();
        EXPECT_LE(g.geoeffnet.height(), bildschirm.height()) << "opens " << g.geoeffnet.width() << " x " << g.geoeffnet.height();
        // A cut control or a title too wide for the window, found at the first size, fails here,
        // listed one per line.
        EXPECT_TRUE(g.abgeschnitten.isEmpty()) << g.abgeschnitten.join(QLatin1Char('\n')).toStdString();
    }
}
