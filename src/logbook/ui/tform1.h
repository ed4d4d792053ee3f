#pragma once
// The logbook window with its whole working state: one server link, the settings files, the
// catalogue of the current plant, the formulas, the user and the day being shown.
// Records, the logbook range and the log-on state live in the server link only.
#include "calc/Formel.h"
#include "calc/InterneVariablen.h"
#include "session/arbeitsstand.h"
#include "session/benutzer.h"
#include "session/linkbenutzer.h"
#include "logbook/ui/U1.h"
#include "session/ui/hauptfenster.h"
#include "model/catalogue.h"
#include "model/inifile.h"
#include "model/roleindices.h"
#include "model/settings.h"
#include "serverlink/serverlink.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class AuswahlSeite;
class QTimer;
class TAboutBox;
class TFo_Meldungen;
class TPasswordDlg;
class TFo_Datum;
class TFo_Msg;
class TFo_SDat;

struct TForm1Options {
    // Program directory; empty = WorkDir as set by main().
    QString workDir;
    // Overrides TAROLOG.INI [TCP/IP] Server/Port when set (tests talk to a server of their own).
    QString server;
    int port = 0;
    // Whether a local server may be started when none answers.
    bool startServer = true;
    // Questions and messages; null = message boxes.
    Prompt* prompt = nullptr;
    // Interval of the inactivity timer (one "minute") and of the link's reply tick.
    int inactivityIntervalMs = 60000;
    int linkTickMs = 1000;
    // Runs the log-on dialog instead of showing TPasswordDlg (tests): fills in user and password.
    std::function<bool(QString& user, QString& password, QString& newPassword)> logonInput;
    // The information window as start screen.
    TAboutBox* aboutBox = nullptr;
    TFo_Meldungen* meldungenWindow = nullptr;
    // Connects the features' menus and buttons to the window (the program's composition; tests
    // that drive a feature's menu set it as the program does). An id the window does not know
    // ends the start with a message.
    std::function<void(Hauptfenster&)> menues;
};

class TForm1 : public TForm1Layout, public Arbeitsstand, public Hauptfenster {
    Q_OBJECT
public:
    using Options = TForm1Options;

    explicit TForm1(Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // False when FormCreate ended the program (second copy, server not reachable, catalogue).
    bool started() const { return m_started; }
    // Whether this copy created "$aktiv" (and deletes it at the end).
    bool ownsMarker() const { return m_ownsMarker; }

    // --- the host of the features' menus -----------------------------------------------------------
    void anschliessen(const QString& id, std::function<void()> handler) override;
    Arbeitsstand& stand() override { return *this; }
    QWidget* fenster() override { return this; }
    QString anlagenName() const override;
    std::optional<AuswahlAnzeige> auswahlGezeigt() const override;
    void auswahlZeigen(Auswahl::Art art) override;
    bool tageslisteGezeigt() const override;
    void tageslisteFokussieren() override;
    void datumstextSetzen(const QString& text) override;
    void grafikDialogSetzen(Auswahl::GraphicDialog dialog) override;

    // --- state for the windows and dialogs of other parts ---------------------------------------
    // The log-on dialog (logs the current user off first).
    void showLogon();
    double screenScale() const override { return m_scale; }
    // Windows that live as long as the main window and are shown when needed.
    TFo_Msg* foMsg() const { return m_foMsg; }
    // The date dialogs, told the plant's logbook range and the working date as they are now.
    TFo_Datum* foDatum() override;
    TFo_SDat* foSDat() override;
    TPasswordDlg* passwordDlg() const { return m_passDlg; }
    bool quickStop() const { return m_link.quickStop(); }
    // The page "Auswahl"; null until the settings are connected.
    AuswahlSeite* auswahlSeite() const;
    bool grafikWeiss() const override;
    const DayRecord& tagesdaten() const override { return m_tag; }
    qint64 satznummer() const override { return m_satznummer; }
    bool warnungen() const { return m_settings.programm.warnungen; }
    void setWarnungen(bool on) { m_settings.programm.warnungen = on; }
    // Reloads the catalogue of the current plant (after a settings change); returns its status.
    int katalogNeuLaden();

    // --- day view ---------------------------------------------------------------------------------
    Modus modus() const override { return m_modus; }
    bool locked() const { return m_locked; }
    bool changed() const { return m_changed; }
    bool initialised() const { return m_link.initialised(); }
    int currentRow() const { return m_row; }
    int currentIndex() const override { return m_index; }
    int inactivityCount() const { return m_count; }
    QTimer* Timer_Modus = nullptr;
    // Alias texts of an index ([Textausgabe] Alias_{index} of LIMITS.INI).
    QStringList aliasTexte(int index) const;
    // One line of the day list for display position p.
    QString zeile(int index, double value) const;

    // --- handlers -----------------------------------------------------------------------------------
    void Lesen1Click();
    void Aendern1Click();
    void Neueingabe1Click();
    void BitBt_SpeiClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void KalenderClick();
    // The calendar lost the focus to another control of the window: its date is taken over.
    void KalenderExit();
    void CB_GruppeChange(int item);
    void MessnamClick();
    void MessnamDblClick();
    // Keys of the day list: Qt::Key_Return, Key_PageUp, Key_PageDown, Key_Up, Key_Down, Key_Home,
    // Key_End, Key_Left, Key_Right.
    void MessnamKeyDown(int key);
    // Esc or Enter in the entry field.
    void T_MesswertKeyPress(int key);
    void lb_AliasClick(int row);
    void Timer_ModusTimer();
    void lb_SubanlageChange(int item);
    void keineRueck1Click();
    void PasswNeuClick();
    void Hilfe1Click();
    void Neues1Click();
    void bt_BeendenClick();
    void selectRow(int row);

    void Lies_und_aktualisiere_ListBox();
    void Display_New();
    void Lies_und_Init();
    void Refresh_Anzeige();
    void Anlagen_eintragen();
    // Offers to save pending changes ("Änderungen speichern ?"). False when the operator wanted
    // them saved and the server did not take them: the caller must not replace the day.
    bool aenderungenAnbieten();
    bool speichern();

    // A termination signal (the session ends, the system or the operator stops the program),
    // whatever window is open: a changed day is saved without a question, or logged as not saved
    // when the server does not take it; the user is logged off, the connection closed, the
    // settings written and "$aktiv" removed. False while a request is running: nothing is done
    // then; call again once it has ended.
    bool aufSignalBeenden();
    // The last resort when the server does not answer in time: no request is made, a changed day
    // is logged as not saved, "$aktiv" removed and the log written.
    void notausgang();

    // FormShow's steps (run once when the window is first shown; tests may call it directly).
    void FormShow();
    void FormActivate();

signals:
    // After every catalogue load (start, change of plant, reload): selection lists, counts.
    void katalogGeladen();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bearbeitenBeginnen(Modus modus);
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void RemoveTempFiles();
    void readSettings();
    void Init_Vars_2();
    void connectHandlers();
    void buildFormulas();
    void groupCombo();
    void setModus(Modus m);
    void setEnabledForMode();
    void openRowForEditing();
    // Takes the entry field's text into the current row as Enter does. When the operator left
    // the field (Tab, a click elsewhere) the focus stays where it went and the row stays.
    void wertUebernehmen(bool beimVerlassen);
    // Takes a value typed but not confirmed before the day or the mode changes; false when it
    // was refused and is still in the field.
    bool getipptenWertNehmen();
    void schluesselwerteZeigen();
    void feldZurZeile();
    // Rows the day list shows at its present height (the stored count while it is not shown).
    int sichtbareZeilen() const;
    // Stores a changed row count in [Hauptform] ListboxZeilen.
    void listboxZeilenMerken();
    void nextRowForEntry();
    void sendLimitsIfAllowed();
    void ausTimer();
    int Such_LGrInd() const;
    int Such_Linx() const;

    Options m_opt;
    std::unique_ptr<Prompt> m_ownPrompt;
    TPasswordDlg* m_passDlg = nullptr;
    TFo_Msg* m_foMsg = nullptr;
    TFo_Datum* m_foDatum = nullptr;
    TFo_SDat* m_foSDat = nullptr;

    bool m_started = false;
    bool m_ownsMarker = false;
    bool m_signalEnde = false;
    bool m_shownOnce = false;
    double m_scale = 1.0;
    Modus m_modus = Modus::Lesen;
    bool m_neueingabe = false;
    bool m_locked = false;
    bool m_changed = false;
    // The day shown and the day before it, which the formulas read; its record number.
    DayRecord m_tag;
    DayRecord m_vortag;
    qint64 m_satznummer = 0;
    bool m_autoSwitch = false;
    int m_count = 0;
    int m_row = 0;
    int m_index = 0;
    int m_group = 0;
    int m_position = 1;
    QString m_modusText;
    QColor m_modusColor;
    // The control that had the keyboard focus when the running request disabled the window.
    QPointer<QWidget> m_fokusVorAnfrage;
};
